/*
 * Drives the sound effects library as a program does that loads it at run time: through a module
 * handle and functions looked up by name. The fixture registers and loads the library before a
 * test and frees it afterwards. Calls build on one another: init, load a sample, get a playback of
 * it, then play that playback.
 */
#include "platform/sound/effects_library.h"

#include <gtest/gtest.h>

#include "platform/sound/sound.h"
#include "tests/platform/sound/sound_log.h"
#include "tests/platform/sound/wav_fixture.h"

namespace {

using namespace platform::effects;

class EffectsLibraryTest : public testsupport::SoundLogTest {
 protected:
  void SetUp() override {
    SoundLogTest::SetUp();
    platform::RegisterEffectsLibrary();
    module = LoadLibraryA("bass.dll");
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    if (module) {
      // BASS_Free is reached through the module, so it has to run before FreeLibrary; module is
      // null here when the load in SetUp failed.
      Find<FreeFn>("BASS_Free")();
      FreeLibrary(module);
    }
    SoundLogTest::TearDown();
  }
  // The cast is unchecked: Fn must match the export's real signature, and an unknown name gives a
  // null pointer that must not be called.
  template <typename Fn>
  Fn Find(const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
  }
  HMODULE module = nullptr;
};

TEST_F(EffectsLibraryTest, HasTheNewerInterfaceOnly) {
  for (const char* name : {"BASS_Init", "BASS_Start", "BASS_SampleLoad", "BASS_SampleGetChannel",
                           "BASS_ChannelPlay", "BASS_Stop", "BASS_Free"}) {
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  }
  EXPECT_EQ(GetProcAddress(module, "BASS_SamplePlayEx"), nullptr);
}

TEST_F(EffectsLibraryTest, LoadsSamplesFromFilesAndMemoryAndLogsMissingOnes) {
  ASSERT_EQ(Find<InitFn>("BASS_Init")(-1, 44100, 0, nullptr, nullptr), TRUE);
  ASSERT_EQ(Find<StartFn>("BASS_Start")(), TRUE);
  auto load = Find<SampleLoadFn>("BASS_SampleLoad");
  dir_.Write("voices/hu.wav", testsupport::ToneWav(100));
  const std::string bytes = "junk" + testsupport::ToneWav(100);

  const DWORD fromFile = load(FALSE, "voices\\hu.wav", 0, 0, 3, 0x20000);
  // Offset 4 skips the "junk" prefix, and the length shrinks by the same 4 bytes.
  const DWORD fromMemory = load(TRUE, bytes.data(), 4, static_cast<DWORD>(bytes.size() - 4), 3, 0x20000);
  EXPECT_NE(fromFile, 0u);
  EXPECT_NE(fromMemory, 0u);
  EXPECT_NE(fromFile, fromMemory);
  EXPECT_EQ(LogText(), "");
  EXPECT_EQ(load(FALSE, "voices/none.wav", 0, 0, 3, 0x20000), 0u);
  // From offset 0 the ten bytes are "junk" and six bytes of the WAV, which is no sound.
  EXPECT_EQ(load(TRUE, bytes.data(), 0, 10, 3, 0x20000), 0u);
  EXPECT_EQ(load(FALSE, nullptr, 0, 0, 3, 0x20000), 0u);
  EXPECT_NE(LogText().find("no sound file voices/none.wav"), std::string::npos) << LogText();
}

TEST_F(EffectsLibraryTest, ASampleHasAtMostItsPlaybacksAndTheOldestIsTakenOver) {
  Find<InitFn>("BASS_Init")(-1, 44100, 0, nullptr, nullptr);
  // Five seconds of tone keep all three playbacks sounding while the checks below run.
  dir_.Write("long.wav", testsupport::ToneWav(5000));
  const DWORD sample = Find<SampleLoadFn>("BASS_SampleLoad")(FALSE, "long.wav", 0, 0, 3, 0x20000);
  ASSERT_NE(sample, 0u);
  auto get = Find<SampleGetChannelFn>("BASS_SampleGetChannel");
  auto play = Find<ChannelPlayFn>("BASS_ChannelPlay");

  std::vector<DWORD> playbacks;
  for (int i = 0; i < 3; ++i) {
    const DWORD playback = get(sample, FALSE);
    ASSERT_NE(playback, 0u);
    EXPECT_EQ(play(playback, TRUE), TRUE);
    playbacks.push_back(playback);
  }
  EXPECT_NE(playbacks[0], playbacks[1]);
  EXPECT_NE(playbacks[1], playbacks[2]);
  EXPECT_NE(playbacks[0], playbacks[2]);
  // All three play: a fourth is refused when only a new one will do, else the oldest is taken.
  EXPECT_EQ(get(sample, TRUE), 0u);
  EXPECT_EQ(get(sample, FALSE), playbacks[0]);
  // Starting it again makes it the newest, so the next one taken over is playbacks[1].
  EXPECT_EQ(play(playbacks[0], TRUE), TRUE);
  EXPECT_EQ(get(sample, FALSE), playbacks[1]);

  EXPECT_EQ(get(sample + 100, FALSE), 0u);
  EXPECT_EQ(play(0, TRUE), FALSE);
  // A number made up from the sample's, 25 for sample 1, is refused like 0.
  EXPECT_EQ(play((sample << 4) | 9, TRUE), FALSE);

  // Stopped, every playback is free again; freed, the sample is gone.
  Find<StopFn>("BASS_Stop")();
  EXPECT_NE(get(sample, TRUE), 0u);
  Find<FreeFn>("BASS_Free")();
  EXPECT_EQ(get(sample, FALSE), 0u);
}

}  // namespace
