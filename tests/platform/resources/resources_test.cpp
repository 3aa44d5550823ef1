/*
 * Tests the lookup of resources built into the program through the Win32 calls: an entry is found
 * by number and type, and its handle then gives the size and the bytes. The first test walks the
 * sound effects and checks their WAV data; the others cover which types, numbers and modules
 * match. Two tests lay entries of their own over the built-in ones with a scope guard.
 */
#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/platform/sound/wav_fixture.h"

namespace {

// Every effect the client plays is in the program, as a WAV file that is neither silent nor
// clipped, and short.
TEST(Resources, EveryEffectTheClientPlaysIsAShortAudibleWav) {
  // The two ranges hold 16 and 9 numbers, 25 effects in all. A missing one ends the test at the
  // ASSERT, and the trace names its number.
  std::vector<int> ids;
  for (int id = 29000; id <= 29015; ++id) ids.push_back(id);
  for (int id = 29100; id <= 29108; ++id) ids.push_back(id);
  for (int id : ids) {
    SCOPED_TRACE(id);
    HRSRC found = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), "SOUND");
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(nullptr, found);
    const auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    // The samples are read from byte 44, after a plain PCM WAV header, so there must be something
    // behind it.
    ASSERT_GT(size, 44u);
    const std::string bytes(data, size);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    const auto samples = testsupport::Samples16(bytes, 44);
    // Taken as mono at 22050 samples a second, so the limits mean more than 882 and fewer than
    // 26460 samples.
    const double seconds = samples.size() / 22050.0;
    EXPECT_GT(seconds, 0.04);
    EXPECT_LT(seconds, 1.2);
    const int peak = testsupport::PeakOf(samples);
    EXPECT_GT(peak, 8000);
    // 16-bit samples reach up to 32767, so a peak below 32000 stays clear of clipping.
    EXPECT_LT(peak, 32000);
    // It ends quietly, so it never ends in a click.
    EXPECT_LT(std::abs(samples.back()), 200);
  }
}

TEST(Resources, LookupByTypeIgnoresCaseAndFindsOnlyNumberedResourcesOfTheProgram) {
  const HMODULE program = GetModuleHandleA(nullptr);
  EXPECT_NE(FindResourceA(program, MAKEINTRESOURCEA(29010), "sound"), nullptr);
  EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(29010), "Sound"), nullptr);
  EXPECT_EQ(FindResourceA(program, MAKEINTRESOURCEA(29010), "BITMAP"), nullptr);
  EXPECT_EQ(FindResourceA(program, MAKEINTRESOURCEA(29016), "SOUND"), nullptr);
  // The digits as text are a name, not a number, and must not match entry 29010.
  EXPECT_EQ(FindResourceA(program, "29010", "SOUND"), nullptr);
  EXPECT_EQ(FindResourceA(program, MAKEINTRESOURCEA(29010), nullptr), nullptr);
  // The address of a local serves as a module handle that is neither null nor the program.
  int other;
  EXPECT_EQ(FindResourceA(&other, MAKEINTRESOURCEA(29010), "SOUND"), nullptr);
  EXPECT_EQ(SizeofResource(program, nullptr), 0u);
  EXPECT_EQ(LoadResource(program, nullptr), nullptr);
}

TEST(Resources, AnOverlayIsFoundFirstAndGoesWithItsGuard) {
  static const unsigned char kBytes[] = {1, 2, 3};
  // The first entry hides a number the program has, the second adds one it lacks.
  const platform::EmbeddedResource overlay[] = {{"SOUND", 29010, kBytes, sizeof kBytes},
                                                {"SOUND", 7, kBytes, sizeof kBytes}};
  {
    platform::ScopedResources scope(overlay, 2);
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(29010), "SOUND");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), 3u);
    EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(7), "SOUND"), nullptr);
  }
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(7), "SOUND"), nullptr);
  // More than 3 bytes means the program's own sound is found again, not the overlay.
  EXPECT_GT(SizeofResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(29010), "SOUND")), 3u);
}

// Icons are the one numbered type: RT_GROUP_ICON finds the table's "GROUP_ICON" entries; any other
// number finds nothing (and is never read as a name).
TEST(Resources, GroupIconsAreFoundByTheirNumberedTypeAndTheProgramHoldsEveryResource) {
  static const unsigned char kIcon[] = {0, 0, 1, 0};
  const platform::EmbeddedResource overlay[] = {{"GROUP_ICON", 152, kIcon, sizeof kIcon}};
  platform::ScopedResources scope(overlay, 1);
  HRSRC byNumber = FindResourceA(nullptr, MAKEINTRESOURCEA(152), RT_GROUP_ICON);
  ASSERT_NE(byNumber, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, byNumber), sizeof kIcon);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(152), "group_icon"), byNumber);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(152), MAKEINTRESOURCEA(3)), nullptr);
  // 29010 exists as a SOUND, so the miss comes from the type alone.
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(29010), MAKEINTRESOURCEA(10)), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(153), RT_GROUP_ICON), nullptr);
  // The framework's search for the module that holds a resource: always the program.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEA(152), RT_GROUP_ICON), GetModuleHandleA(nullptr));
  // There is no icon 153, yet the program is still returned, so this result does not tell whether
  // a resource exists.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEA(153), RT_GROUP_ICON), GetModuleHandleA(nullptr));
}

}  // namespace
