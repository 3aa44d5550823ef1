/*
 * Checks which calls a sound object sends to the effects library, to the system's sound functions
 * and to MCI, by comparing recorded call strings in order. A fake effects library appends to
 * fakebass::calls, while RecordSystem swaps the system's functions for recorders that append to
 * the fixture's own list. The effects library is reached through ProcessAudioLibrary and outlives
 * a single sound object, so the fixture unloads it after each test. Tests clear the recorded calls
 * between phases so that each comparison covers one phase. The last test swaps the fakes for real
 * playback.
 */
#include "engine/resources/sound_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resources/audio_library.h"
#include "platform/resources/resources.h"
#include "tests/engine/resources/fake_effects_library.h"
#include "tests/platform/sound/wav_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Calls = std::vector<std::string>;

// A program folder of its own, the effects library's state reset around each test.
class SoundObjectTest : public ::testing::Test {
 protected:
  // Unloading comes first because it calls the library's Stop and Free, which need the module
  // still registered. Dropping the record functions afterwards keeps a later test from reading
  // this one's records.
  void TearDown() override {
    ProcessAudioLibrary().UnloadAudioDll();
    ProcessAudioLibrary().SetRecordAccess(nullptr, nullptr);
    platform::UnregisterModule("bass.dll");
    platform::ShutdownAudio();
  }
  // Puts the library's file into the program folder and the fake under its name.
  void InstallFake(fakebass::Kind kind, const char* missing = "") {
    // An empty file is enough: the code comes from the registered fake, but loading also wants a
    // file of that name in the program folder.
    dir.Write("bass.dll", "");
    fakebass::Register(kind, missing);
  }
  // The sound object with the system's functions recorded instead of called.
  void RecordSystem(SoundObject& sound) {
    // The recorders capture the fixture, so the sound object must not outlive it; the tests keep
    // it as a local of the test body.
    sound.SetSystemForTest(
        {[this](const char* s, HMODULE module, DWORD flags) {
           // For an embedded sound the pointer is really a resource number such as 29010, so it is
           // printed as an integer; reading it as text would follow an invalid address.
           system.push_back("PlaySound(" + std::to_string(reinterpret_cast<UINT_PTR>(s)) + "," +
                            (module == GetModuleHandleA(nullptr) ? "program" : "other") + "," +
                            std::to_string(flags) + ")");
           return TRUE;
         },
         [this](const char* s, UINT flags) {
           system.push_back("sndPlaySound(" + std::string(s) + "," + std::to_string(flags) + ")");
           return TRUE;
         },
         [this](const char* command, char* answer, UINT length) {
           system.push_back(command);
           // Every command gets the same canned reply, cut to the caller's buffer; a length of 0
           // writes nothing.
           std::snprintf(answer, length, "%s", nextAnswer.c_str());
           return MCIERROR{0};
         }});
  }
  std::string LogText() {
    std::string all;
    for (const std::string& name : platform::ListDirectory(dir.Path())) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. With no such file the result is empty, which the last test takes as nothing logged.
      if (name.rfind("Game", 0) == 0) all += dir.Read(name);
    }
    return all;
  }

  testsupport::TempProgramDir dir;
  Calls system;
  // Reply given to MCI commands; set it before the poll that is to read it.
  std::string nextAnswer;
};

TEST_F(SoundObjectTest, NewerLibraryStartsOnceLoadsEachSoundOnceAndPlaysThroughAPlayback) {
  InstallFake(fakebass::Kind::kNewer);
  SoundObject sound;
  ASSERT_NE(sound.EnableEffects(), nullptr);
  EXPECT_TRUE(sound.EffectsAvailable());
  EXPECT_EQ(ProcessAudioLibrary().GetAudioFlags(), AUDIO_LOADED);
  EXPECT_EQ(fakebass::calls, (Calls{"Init(-1,44100,0,null,null)", "Start()"}));
  // Enabling again neither loads nor starts the library a second time.
  fakebass::calls.clear();
  EXPECT_NE(sound.EnableEffects(), nullptr);
  EXPECT_EQ(fakebass::calls, Calls{});

  sound.PlaySoundFile("voices\\hu.wav");
  sound.PlaySoundFile("voices\\hu.wav");
  // One load serves both plays. Each play asks sample 100 for a channel, and the fake answers
  // 1100, which is the handle that gets played.
  EXPECT_EQ(fakebass::calls,
            (Calls{"SampleLoad(0,voices\\hu.wav,0,0,3,131072)", "SampleGetChannel(100,0)",
                   "ChannelPlay(1100,1)", "SampleGetChannel(100,0)", "ChannelPlay(1100,1)"}));
  EXPECT_EQ(ProcessAudioLibrary().SampleCount(), 1u);
}

TEST_F(SoundObjectTest, OnlyTheExactlySpelledExtensionsAreLoadedFromFiles) {
  InstallFake(fakebass::Kind::kNewer);
  // The first function finds a record's bytes by key, the second gives the record back by its id.
  // Logging the release among the library's calls lets the cases check that it comes after the
  // load from memory.
  ProcessAudioLibrary().SetRecordAccess(
      [](const std::string& key) -> std::optional<SoundRecordBytes> {
        // Static because the returned bytes only point here and are read after the lambda has
        // returned. The size of 6 leaves out the terminating zero.
        static const char kBytes[] = "RECORD";
        if (key != "tile.sound") return std::nullopt;
        return SoundRecordBytes{kBytes, 6, 77};
      },
      [](UINT id) { fakebass::calls.push_back("UnloadResource(" + std::to_string(id) + ")"); });
  SoundObject sound;
  ASSERT_NE(sound.EnableEffects(), nullptr);
  struct Case {
    const char* name;
    Calls calls;
    bool loaded;
  };
  // A name without an extension loses its folder and gains ".sound", so "sounds/tile" asks for the
  // record "tile.sound". A name already ending in ".sound" tries the file first and the record
  // second; "nofile/other.sound" fails at both. "nofile.wav" has no such second try.
  const Case cases[] = {
      {"a.wav", {"SampleLoad(0,a.wav,0,0,3,131072)"}, true},
      {"b.mp3", {"SampleLoad(0,b.mp3,0,0,3,131072)"}, true},
      {"c.ogg", {"SampleLoad(0,c.ogg,0,0,3,131072)"}, true},
      {"d.WAV", {}, false},
      {"e.flac", {}, false},
      {"dir.v2\\tile", {"SampleLoad(1,memory,0,6,3,131072)", "UnloadResource(77)"}, true},  // a folder's dot
      {"sounds/stone", {}, false},                                                          // no such record
      {"sounds/tile", {"SampleLoad(1,memory,0,6,3,131072)", "UnloadResource(77)"}, true},
      {"x/tile.sound", {"SampleLoad(0,x/tile.sound,0,0,3,131072)"}, true},
      {"nofile/tile.sound",
       {"SampleLoad(0,nofile/tile.sound,0,0,3,131072)", "SampleLoad(1,memory,0,6,3,131072)",
        "UnloadResource(77)"},
       true},
      {"nofile/other.sound", {"SampleLoad(0,nofile/other.sound,0,0,3,131072)"}, false},
      {"nofile.wav", {"SampleLoad(0,nofile.wav,0,0,3,131072)"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakebass::calls.clear();
    const DWORD sample = sound.GetSample(c.name);
    EXPECT_EQ(fakebass::calls, c.calls);
    EXPECT_EQ(sample != 0, c.loaded);
    // The sample is kept under the name as it was asked for, folder included; for a failed load
    // both sides are 0.
    EXPECT_EQ(ProcessAudioLibrary().FindSample(c.name), sample);
  }
  EXPECT_EQ(fakebass::lastMemory, "RECORD");
  EXPECT_NE(LogText().find("d.WAV"), std::string::npos) << LogText();
  // A sample that cannot be loaded plays nothing, and nothing goes to the system player.
  RecordSystem(sound);
  fakebass::calls.clear();
  sound.PlaySoundFile("d.WAV");
  EXPECT_EQ(fakebass::calls, Calls{});
  EXPECT_EQ(system, Calls{});
}

TEST_F(SoundObjectTest, OlderLibraryPlaysAtTheVolumeAndCachesEmbeddedSoundsUnderTheirKey) {
  InstallFake(fakebass::Kind::kOlder);
  SoundObject sound;
  ASSERT_NE(sound.EnableEffects(), nullptr);
  EXPECT_EQ(ProcessAudioLibrary().GetAudioFlags(), AUDIO_LOADED | AUDIO_OLDER_API);
  EXPECT_EQ(fakebass::calls, (Calls{"Init(-1,44100,0,null)", "Start()"}));

  // The expected length is read from the program's own resource, so replacing the embedded sound
  // does not break the comparison below.
  const DWORD size = SizeofResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(29010), "sound"));
  fakebass::calls.clear();
  sound.PlayResourceSound(29010, "sound");
  sound.PlayResourceSound(29010, "sound");
  // The older interface plays the sample handle directly, with no channel in between, and takes
  // the volume, here 50, as an argument of the play call.
  EXPECT_EQ(fakebass::calls,
            (Calls{"SampleLoad(1,memory,0," + std::to_string(size) + ",3,131072)",
                   "SamplePlayEx(100,0,-1,50,-101,-1)", "SamplePlayEx(100,0,-1,50,-101,-1)"}));
  EXPECT_EQ(fakebass::lastMemory.substr(0, 4), "RIFF");
  // The key joins a fixed prefix, the number, the resource type and ".sound", so equal numbers of
  // different types do not collide.
  EXPECT_EQ(ProcessAudioLibrary().FindSample("系统音效29010sound.sound"), 100u);
  EXPECT_EQ(sound.GetSystemEffectSample(29010, "sound"), 100u);

  // A sound from the music folder is loaded under its whole path.
  sound.SetMusicDirectory("sound\\putong\\");
  fakebass::calls.clear();
  sound.PlayDirSound("zimo.wav");
  EXPECT_EQ(fakebass::calls, (Calls{"SampleLoad(0,sound\\putong\\zimo.wav,0,0,3,131072)",
                                    "SamplePlayEx(101,0,-1,50,-101,-1)"}));
  // An embedded sound that does not exist loads nothing and logs.
  EXPECT_EQ(sound.GetSystemEffectSample(29999, "sound"), 0u);
  EXPECT_NE(LogText().find("29999"), std::string::npos);
}

TEST_F(SoundObjectTest, UnloadingStopsFreesAndForgetsEverySampleUntilLoadedAgain) {
  InstallFake(fakebass::Kind::kOlder);
  SoundObject sound;
  ASSERT_NE(sound.EnableEffects(), nullptr);
  ASSERT_NE(sound.GetSample("a.wav"), 0u);
  fakebass::calls.clear();
  ProcessAudioLibrary().UnloadAudioDll();
  // One Stop and one Free cover the whole library; no call is made for the single sample.
  EXPECT_EQ(fakebass::calls, (Calls{"Stop()", "Free()"}));
  // Only the loaded bit is cleared; the note of which interface the library had stays.
  EXPECT_EQ(ProcessAudioLibrary().GetAudioFlags(), AUDIO_OLDER_API);
  EXPECT_EQ(ProcessAudioLibrary().FindSample("a.wav"), 0u);
  EXPECT_EQ(ProcessAudioLibrary().SampleCount(), 0u);
  EXPECT_EQ(GetModuleHandleA("bass.dll"), nullptr);
  // The sound object still believes in effects, but nothing loads until the library is back.
  fakebass::calls.clear();
  sound.PlaySoundFile("a.wav");
  EXPECT_EQ(fakebass::calls, Calls{});
  // The fake is still registered and its file still there, so enabling can load the library again.
  // The sample has to be loaded anew, as the cache was emptied.
  ASSERT_NE(sound.EnableEffects(), nullptr);
  EXPECT_NE(sound.GetSample("a.wav"), 0u);
}

TEST_F(SoundObjectTest, NoLibraryWithoutItsFileOrWithAMissingEntryPoint) {
  SoundObject sound;
  RecordSystem(sound);
  fakebass::Register(fakebass::Kind::kNewer);  // registered, but no file in the program folder
  EXPECT_EQ(sound.EnableEffects(), nullptr);
  EXPECT_FALSE(sound.EffectsAvailable());
  EXPECT_EQ(fakebass::calls, Calls{});

  // One absent function rejects the whole library before Init is called, and the module is let go
  // again, so no half-usable library stays behind.
  InstallFake(fakebass::Kind::kNewer, "BASS_ChannelPlay");
  EXPECT_EQ(sound.EnableEffects(), nullptr);
  EXPECT_EQ(fakebass::calls, Calls{});
  EXPECT_EQ(GetModuleHandleA("bass.dll"), nullptr);
  EXPECT_NE(LogText().find("BASS_ChannelPlay"), std::string::npos) << LogText();
  // Effects then go to the system player.
  sound.PlaySoundFile("a.wav");
  EXPECT_EQ(system, Calls{"sndPlaySound(a.wav,131089)"});
}

TEST_F(SoundObjectTest, AMissingSoundIsOneLineOfTheDayLogAndPlaysNothing) {
  // No recorder is set here, so both sounds take the ordinary system path.
  SoundObject sound;
  sound.SetMusicDirectory("sound\\putong\\");
  sound.PlaySoundFile("voices/missing.wav");
  sound.PlayDirSound("gone.wav");
  const std::string log = LogText();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_NE(log.find("no sound file voices/missing.wav"), std::string::npos) << log;
  EXPECT_NE(log.find("gone.wav"), std::string::npos) << log;
}

TEST_F(SoundObjectTest, WithoutEffectsEveryEffectGoesToTheSystemPlayerWithNoStopAndMutedNothingDoes) {
  SoundObject sound;
  RecordSystem(sound);
  sound.SetMusicDirectory("sound\\putong\\");
  sound.PlaySoundFile("voices/hu.wav");
  sound.PlayResourceSound(29010, "sound");
  sound.PlayDirSound("zimo.wav");
  // Embedded sounds go out by number with the program's own module, files by path. Only
  // PlayDirSound puts the music folder in front of the name.
  EXPECT_EQ(system, (Calls{"sndPlaySound(voices/hu.wav,131089)", "PlaySound(29010,program,262165)",
                           "sndPlaySound(sound\\putong\\zimo.wav,131089)"}));
  system.clear();
  sound.SetMuted(true);
  sound.PlaySoundFile("voices/hu.wav");
  sound.PlayResourceSound(29010, "sound");
  sound.PlayDirSound("zimo.wav");
  EXPECT_EQ(system, Calls{});
  sound.SetMuted(false);
  // Just the new sound appears: those asked for while muted were dropped, not queued.
  sound.PlayResourceSound(29100, "sound");
  EXPECT_EQ(system, Calls{"PlaySound(29100,program,262165)"});
}

TEST_F(SoundObjectTest, MusicOpensClosesAndRestartsAtTheHundredAndFirstPollAfterItStopped) {
  SoundObject sound;
  RecordSystem(sound);
  sound.SetMusicDirectory("music dir/");
  // MCI splits its commands at spaces, so the path is quoted; the folder's name has a space to
  // prove it.
  const std::string one = "\"" + dir.Path() + "music dir/one.mp3\"";
  const std::string two = "\"" + dir.Path() + "music dir/two.mp3\"";
  sound.PlayMusic();  // nothing open: nothing sent
  sound.OpenMusic("one.mp3");
  EXPECT_TRUE(sound.IsMusicOpen());
  sound.OpenMusic("two.mp3");  // the second closes the first
  sound.PlayMusic();
  EXPECT_EQ(system, (Calls{"open " + one, "close " + one, "open " + two, "play " + two}));
  EXPECT_TRUE(sound.IsMusicPlaying());
  EXPECT_TRUE(sound.IsMusicLooping());

  struct Round {
    const char* answer;
    Calls expected;
  };
  // Only "stopped" leads to a restart, which must seek to the start before playing. An empty
  // answer counts as no news and leaves the music alone.
  const Round rounds[] = {
      {"playing", {"status " + two + " mode"}},
      {"stopped", {"status " + two + " mode", "seek " + two + " to start", "play " + two}},
      {"", {"status " + two + " mode"}},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.answer);
    system.clear();
    nextAnswer = round.answer;
    // A hundred silent polls open each round, which also shows that the count starts over after
    // the status question of the round before.
    for (int i = 0; i < 100; ++i) sound.PollMusic();
    EXPECT_EQ(system, Calls{});
    sound.PollMusic();
    EXPECT_EQ(system, round.expected);
    EXPECT_TRUE(sound.IsMusicPlaying());
  }

  system.clear();
  sound.CloseMusic();
  EXPECT_EQ(system, Calls{"close " + two});
  EXPECT_FALSE(sound.IsMusicOpen());
  EXPECT_FALSE(sound.IsMusicPlaying());
  EXPECT_FALSE(sound.IsMusicLooping());
  // Twice 101 polls would have asked for the status two times, had closing not ended the polling.
  for (int i = 0; i < 202; ++i) sound.PollMusic();
  sound.CloseMusic();
  EXPECT_EQ(system, Calls{"close " + two});
}

TEST_F(SoundObjectTest, MusicFolderIsKeptToItsLengthAndANameWithAQuoteIsRefused) {
  SoundObject sound;
  RecordSystem(sound);
  std::string longFolder(257, 'a');
  longFolder += "中";  // three bytes across the limit: the whole character goes
  sound.SetMusicDirectory(longFolder.c_str());
  EXPECT_EQ(sound.MusicDirectory(), std::string(257, 'a'));
  sound.SetMusicDirectory("m/");
  // A quote inside the name would end the quoted path early in the MCI command, so the name is
  // refused before anything is sent.
  sound.OpenMusic("say \"hi\".mp3");
  EXPECT_FALSE(sound.IsMusicOpen());
  EXPECT_EQ(system, Calls{});
  EXPECT_NE(LogText().find("say"), std::string::npos) << LogText();
}

// The real thing on SDL's silent driver: music in a folder with a space plays, and the program's
// own effects go through the effects library over the mixer.
TEST_F(SoundObjectTest, RealMusicAndRealEffectsPlay) {
  dir.Write("my music/song.wav", testsupport::ToneWav(3000));
  {
    // The inner scope ends the music's sound object before the effects part begins with a fresh
    // one.
    SoundObject sound;
    sound.SetMusicDirectory("my music/");
    sound.OpenMusic("song.wav");
    sound.PlayMusic();
    char answer[32] = {};
    // The device is addressed by the same quoted full path under which the sound object opened it;
    // another spelling would not find it.
    const std::string status = "status \"" + dir.Path() + "my music/song.wav\" mode";
    EXPECT_EQ(mciSendStringA(status.c_str(), answer, sizeof answer, nullptr), 0u);
    EXPECT_STREQ(answer, "playing");
  }
  dir.Write("bass.dll", "");
  platform::RegisterEffectsLibrary();
  SoundObject sound;
  ASSERT_NE(sound.EnableEffects(), nullptr);
  sound.PlayResourceSound(29010, "sound");
  sound.PlayResourceSound(29100, "sound");
  EXPECT_NE(ProcessAudioLibrary().FindSample("系统音效29010sound.sound"), 0u);
  EXPECT_NE(ProcessAudioLibrary().FindSample("系统音效29100sound.sound"), 0u);
  // Covers both halves: neither the music nor the effects left a complaint in the log.
  EXPECT_EQ(LogText(), "");
}

}  // namespace
