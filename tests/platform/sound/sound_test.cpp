#include "platform/sound/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/fake_time.h"
#include "platform/resources/resources.h"
#include "platform/sound/audio_device.h"
#include "tests/platform/sound/sound_log.h"
#include "tests/platform/sound/wav_fixture.h"
#include "tests/support/sound_record.h"
#include "tests/support/verbose_run.h"

namespace {

int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

using SoundTest = testsupport::SoundLogTest;

TEST_F(SoundTest, SystemPlayerPlaysFilesResourcesAndMemoryAndLogsWhatItCannot) {
  dir_.Write("voice folder/tone.wav", testsupport::ToneWav(80));
  dir_.Write("broken.wav", "RIFF\x10\0\0\0WAVEnothing here");
  dir_.Write("text.wav", "not a sound at all");
  const std::string tone = testsupport::ToneWav(80);
  const std::string notWav = "OggS and more";
  struct Case {
    const char* what;
    const char* sound;
    DWORD flags;
    BOOL played;
  };
  const std::string absolute = dir_.File("voice folder/tone.wav");
  const Case cases[] = {
      {"relative file with a space and backslashes", "voice folder\\tone.wav", SND_FILENAME | SND_ASYNC,
       TRUE},
      {"absolute file, name in another case", absolute.c_str(), SND_FILENAME | SND_ASYNC, TRUE},
      {"file without the file flag", "voice folder/tone.wav", SND_ASYNC, TRUE},
      {"embedded effect", MAKEINTRESOURCEA(29010), SND_RESOURCE | SND_NOSTOP | SND_ASYNC, TRUE},
      {"WAV bytes in memory", tone.data(), SND_MEMORY | SND_ASYNC, TRUE},
      {"missing file", "voice folder/none.wav", SND_FILENAME | SND_ASYNC, FALSE},
      {"missing file, synchronous", "none.wav", SND_FILENAME, FALSE},
      {"broken file", "broken.wav", SND_FILENAME | SND_ASYNC, FALSE},
      {"file of no sound format", "text.wav", SND_FILENAME | SND_ASYNC, FALSE},
      {"missing resource", MAKEINTRESOURCEA(12345), SND_RESOURCE | SND_ASYNC, FALSE},
      {"memory that is no WAV", notWav.data(), SND_MEMORY | SND_ASYNC, FALSE},
  };
  int failures = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without no-stop each sound stops the one before, so every case gets the voice.
    HMODULE module = (c.flags & SND_RESOURCE) == SND_RESOURCE ? GetModuleHandleA(nullptr) : nullptr;
    PlaySoundA(nullptr, nullptr, 0);
    EXPECT_EQ(PlaySoundA(c.sound, module, c.flags), c.played);
    if (!c.played) ++failures;
    EXPECT_EQ(CountLines(LogText()), failures) << LogText();
  }
  EXPECT_NE(LogText().find("no sound file voice folder/none.wav"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("broken.wav"), std::string::npos) << LogText();
}

// The observer is told every request with its answer: files by name, resources by number, bytes
// by their address (the program's own bytes known by their number), stops; none once it is gone.
TEST_F(SoundTest, TheObserverIsToldEveryRequestAndWhatItAnswered) {
  using Source = platform::SoundRequest::Source;
  dir_.Write("tone.wav", testsupport::ToneWav(60));
  HRSRC effect = FindResourceA(nullptr, MAKEINTRESOURCEA(29014), "SOUND");
  ASSERT_NE(effect, nullptr);
  const auto* effectBytes = static_cast<const char*>(LockResource(LoadResource(nullptr, effect)));
  {
    testsupport::SoundRecord record;
    EXPECT_TRUE(PlaySoundA("tone.wav", nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_FALSE(PlaySoundA(MAKEINTRESOURCEA(12345), nullptr, SND_RESOURCE | SND_ASYNC));
    EXPECT_TRUE(PlaySoundA(MAKEINTRESOURCEA(29010), nullptr, SND_RESOURCE | SND_ASYNC));
    EXPECT_TRUE(sndPlaySoundA(effectBytes, SND_MEMORY | SND_ASYNC));
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
    const std::vector<platform::SoundRequest> seen = record.Requests();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].source, Source::kFile);
    EXPECT_EQ(seen[0].file, "tone.wav");
    EXPECT_EQ(seen[0].flags, SND_FILENAME | SND_ASYNC);
    EXPECT_EQ(seen[1].source, Source::kResource);
    EXPECT_EQ(seen[1].resourceId, 12345);
    EXPECT_FALSE(seen[1].played);
    EXPECT_EQ(seen[3].source, Source::kMemory);
    EXPECT_EQ(seen[3].bytes, effectBytes);
    EXPECT_EQ(seen[4].source, Source::kStop);
    EXPECT_EQ(record.PlayedIds(), (std::vector<int>{29010, 29014}));
  }
  // The record took its observer with it (the sanitizer build sees a call into a dead record).
  EXPECT_TRUE(PlaySoundA("tone.wav", nullptr, SND_FILENAME | SND_ASYNC));
}

TEST_F(SoundTest, NoStopDropsASoundWhileTheVoicePlaysAndSynchronousPlayWaitsForTheEnd) {
  dir_.Write("long.wav", testsupport::ToneWav(3000));
  dir_.Write("short.wav", testsupport::ToneWav(60));
  ASSERT_EQ(PlaySoundA("long.wav", nullptr, SND_FILENAME | SND_ASYNC), TRUE);
  // The effect asked for meanwhile does not interrupt it.
  EXPECT_EQ(sndPlaySoundA("short.wav", SND_FILENAME | SND_NOSTOP | SND_ASYNC), FALSE);
  EXPECT_EQ(PlaySoundA(MAKEINTRESOURCEA(29100), nullptr, SND_RESOURCE | SND_NOSTOP | SND_ASYNC), FALSE);
  // Without no-stop the new sound takes the voice; played synchronously it has ended on return.
  EXPECT_EQ(sndPlaySoundA("short.wav", SND_FILENAME | SND_SYNC), TRUE);
  EXPECT_EQ(sndPlaySoundA("short.wav", SND_FILENAME | SND_NOSTOP | SND_ASYNC), TRUE);
  EXPECT_EQ(CountLines(LogText()), 0) << LogText();
}

// Under a fake clock the time of a synchronous sound never passes, so the call returns at once:
// the voice still plays the sound afterwards (a no-stop sound is refused), and tests that run the
// table on a fake clock do not wait for real sound.
TEST_F(SoundTest, UnderAFakeClockASynchronousSoundReturnsWhileItStillPlays) {
  dir_.Write("long.wav", testsupport::ToneWav(5000));
  dir_.Write("short.wav", testsupport::ToneWav(60));
  {
    platform::FakeClock clock;
    platform::ScopedTimeSource time(&clock);
    EXPECT_TRUE(platform::IsFakeTimeSource());
    ASSERT_EQ(sndPlaySoundA("long.wav", SND_FILENAME | SND_SYNC), TRUE);
    EXPECT_EQ(sndPlaySoundA("short.wav", SND_FILENAME | SND_NOSTOP | SND_ASYNC), FALSE);
  }
  EXPECT_FALSE(platform::IsFakeTimeSource());
  EXPECT_EQ(PlaySoundA(nullptr, nullptr, 0), TRUE);
  EXPECT_EQ(CountLines(LogText()), 0) << LogText();
}

TEST_F(SoundTest, RelativeNamesResolveAgainstTheProgramFolderNotTheWorkingDirectory) {
  testsupport::TempDir elsewhere;
  elsewhere.Write("only-here.wav", testsupport::ToneWav(50));
  dir_.Write("Sound/Program.wav", testsupport::ToneWav(50));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(elsewhere.Path().c_str()), 0);
  const BOOL inWorkingDir = sndPlaySoundA("only-here.wav", SND_FILENAME | SND_ASYNC);
  const BOOL inProgramDir = sndPlaySoundA("sound\\program.wav", SND_FILENAME | SND_ASYNC);
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(inWorkingDir, FALSE);
  EXPECT_EQ(inProgramDir, TRUE);
}

MCIERROR Mci(const std::string& command, std::string* answer = nullptr) {
  char buffer[260];
  const MCIERROR result = mciSendStringA(command.c_str(), buffer, sizeof buffer, nullptr);
  if (answer) *answer = buffer;
  return result;
}

TEST_F(SoundTest, MusicCommandsWorkOnAQuotedPathWithSpaces) {
  dir_.Write("music dir/long song.wav", testsupport::ToneWav(3000));
  const std::string device = "\"" + dir_.File("music dir/long song.wav") + "\"";
  std::string answer;
  ASSERT_EQ(Mci("open " + device), 0u);
  EXPECT_EQ(Mci("status " + device + " mode", &answer), 0u);
  EXPECT_EQ(answer, "stopped");
  EXPECT_EQ(Mci("play " + device, &answer), 0u);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(Mci("status " + device + " mode", &answer), 0u);
  EXPECT_EQ(answer, "playing");
  EXPECT_EQ(Mci("seek " + device + " to start"), 0u);
  EXPECT_EQ(Mci("STATUS " + device + " MODE", &answer), 0u);
  EXPECT_EQ(answer, "stopped");
  EXPECT_EQ(Mci("play " + device + " repeat"), 0u);
  EXPECT_EQ(Mci("status " + device + " mode", &answer), 0u);
  EXPECT_EQ(answer, "playing");
  EXPECT_EQ(Mci("close " + device), 0u);
  EXPECT_EQ(Mci("status " + device + " mode", &answer), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_EQ(answer, "");
  // A relative name is the program folder's.
  EXPECT_EQ(Mci("open \"music dir\\long song.wav\""), 0u);
  EXPECT_EQ(Mci("close \"music dir\\long song.wav\""), 0u);
  EXPECT_EQ(CountLines(LogText()), 0) << LogText();
}

TEST_F(SoundTest, BadMusicCommandsAnswerTheirOwnErrors) {
  dir_.Write("song.wav", testsupport::ToneWav(100));
  dir_.Write("broken.ogg", "OggS but nothing after");
  ASSERT_EQ(Mci("open song.wav"), 0u);
  struct Case {
    const char* command;
    MCIERROR result;
    bool logged;
  };
  const Case cases[] = {
      {"", MCIERR_UNRECOGNIZED_COMMAND, false},
      {"dance song.wav", MCIERR_UNRECOGNIZED_COMMAND, false},
      {"play", MCIERR_MISSING_PARAMETER, false},
      {"open", MCIERR_MISSING_PARAMETER, false},
      {"play other.wav", MCIERR_INVALID_DEVICE_NAME, false},
      {"open song.wav", MCIERR_DEVICE_OPEN, false},
      {"open \"song.wav", MCIERR_UNRECOGNIZED_KEYWORD, false},
      {"open song.wav alias tune", MCIERR_UNRECOGNIZED_KEYWORD, false},
      {"play song.wav loudly", MCIERR_UNRECOGNIZED_KEYWORD, false},
      {"seek song.wav to end", MCIERR_UNRECOGNIZED_KEYWORD, false},
      {"status song.wav length", MCIERR_UNRECOGNIZED_KEYWORD, false},
      {"close song.wav now", MCIERR_UNRECOGNIZED_KEYWORD, false},
      {"open missing.mp3", MCIERR_FILE_NOT_FOUND, true},
      {"open broken.ogg", MCIERR_CANNOT_LOAD_DRIVER, true},
  };
  int lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Mci(c.command), c.result);
    if (c.logged) ++lines;
    EXPECT_EQ(CountLines(LogText()), lines) << LogText();
  }
  EXPECT_EQ(mciSendStringA(nullptr, nullptr, 0, nullptr), MCIERR_UNRECOGNIZED_COMMAND);
  // The answer is cut to its buffer, and a command may go without one.
  char small[4] = "xyz";
  EXPECT_EQ(mciSendStringA("status song.wav mode", small, sizeof small, nullptr), 0u);
  EXPECT_STREQ(small, "sto");
  EXPECT_EQ(mciSendStringA("status song.wav mode", nullptr, 0, nullptr), 0u);
  EXPECT_EQ(Mci("close song.wav"), 0u);
}

// SDL's disk driver writes what the device plays to a file: a sound played through it shows up
// there as real samples.
TEST_F(SoundTest, APlayedSoundReachesTheDeviceAsSamples) {
  dir_.Write("tone.wav", testsupport::ToneWav(250));
  const std::string capture = dir_.File("capture.raw");
  platform::ShutdownAudio();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  const BOOL played = sndPlaySoundA("tone.wav", SND_FILENAME | SND_SYNC);
  platform::ShutdownAudio();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_DISKAUDIOFILE");
  EXPECT_EQ(played, TRUE);
  const auto samples = testsupport::Samples16(dir_.Read("capture.raw"));
  // 44100 Hz stereo: a quarter second is at least 22050 samples, at the tone's level (16000
  // at half scale, give or take the resampling).
  EXPECT_GE(samples.size(), 22050u);
  EXPECT_GT(testsupport::PeakOf(samples), 12000);
}

// Without a sound device the game goes on silently with one plain line on the terminal; SDL's own
// reason follows only when the run asks for details (QUBO_VERBOSE set, and not to "0").
TEST_F(SoundTest, NoSoundDeviceIsOneLineAndTheReasonOnlyWhenVerbose) {
  struct Case {
    const char* verbose;  // QUBO_VERBOSE, or null for unset
    int lines;
  };
  const Case cases[] = {{nullptr, 1}, {"0", 1}, {"", 1}, {"1", 2}, {"yes", 2}};
  const char* const kLine = "sound: no sound device found; the game plays without sound\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verbose ? c.verbose : "(unset)");
    platform::ShutdownAudio();
    ClearLog();
    bool open = false;
    std::string driver;
    {
      const testsupport::ScopedVerbose verbose(c.verbose);
      setenv("SDL_AUDIODRIVER", "no-such-device", 1);
      open = platform::audio::Ensure();
      driver = platform::audio::DriverName();
      platform::ShutdownAudio();
      setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    EXPECT_TRUE(open) << "the silent driver stands in";
    EXPECT_EQ(driver, "dummy");
    const std::string log = LogText();
    EXPECT_EQ(CountLines(log), c.lines) << log;
    EXPECT_EQ(log.rfind(kLine, 0), 0u) << log;
    if (c.lines == 2) {
      EXPECT_EQ(log.find("sound: ", std::strlen(kLine)), std::strlen(kLine)) << log;
    }
  }
}

}  // namespace
