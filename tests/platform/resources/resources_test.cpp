#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/platform/sound/wav_fixture.h"

namespace {

// Every effect the client plays is in the program, as a WAV file that is neither silent nor
// clipped, and short.
TEST(Resources, EveryEffectTheClientPlaysIsAShortAudibleWav) {
  std::vector<int> ids;
  for (int id = 29000; id <= 29015; ++id) ids.push_back(id);
  for (int id = 29100; id <= 29108; ++id) ids.push_back(id);
  for (int id : ids) {
    SCOPED_TRACE(id);
    HRSRC found = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), "SOUND");
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(nullptr, found);
    const auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_GT(size, 44u);
    const std::string bytes(data, size);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    const auto samples = testsupport::Samples16(bytes, 44);
    const double seconds = samples.size() / 22050.0;
    EXPECT_GT(seconds, 0.04);
    EXPECT_LT(seconds, 1.2);
    const int peak = testsupport::PeakOf(samples);
    EXPECT_GT(peak, 8000);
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
  EXPECT_EQ(FindResourceA(program, "29010", "SOUND"), nullptr);
  EXPECT_EQ(FindResourceA(program, MAKEINTRESOURCEA(29010), nullptr), nullptr);
  int other;
  EXPECT_EQ(FindResourceA(&other, MAKEINTRESOURCEA(29010), "SOUND"), nullptr);
  EXPECT_EQ(SizeofResource(program, nullptr), 0u);
  EXPECT_EQ(LoadResource(program, nullptr), nullptr);
}

TEST(Resources, AnOverlayIsFoundFirstAndGoesWithItsGuard) {
  static const unsigned char kBytes[] = {1, 2, 3};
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
  EXPECT_GT(SizeofResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(29010), "SOUND")), 3u);
}

}  // namespace
