// The table's generated music as the build leaves it in the program folder: an MP3 stream whose
// every frame is whole, 60 to 90 seconds of stereo, decoded by the sound layer onto SDL's disk
// driver at its loudness, unclipped, quiet at the seam where it loops; the music commands the game
// sends open and play it; and a second run writes the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resources/sound_object.h"
#include "platform/sound/sound.h"
#include "tests/platform/sound/wav_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kMusic = std::string(QUBO_SOUND_DIR) + "/Classic/default.mp3";

// An MPEG-1 Layer III stream walked frame by frame: each header is checked and each frame's
// length must fit in the bytes that remain, up to the file's end.
struct Stream {
  std::string error;
  int frames = 0;
  int rate = 0;
  bool allStereo = true;
  double Seconds() const { return rate ? frames * 1152.0 / rate : 0; }
};

Stream WalkFrames(const std::string& b) {
  static const int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
  static const int kRates[4] = {44100, 48000, 32000, -1};
  Stream s;
  std::size_t at = 0;
  if (b.size() >= 10 && b.compare(0, 3, "ID3") == 0) {  // a tag before the frames: skip it whole
    const std::size_t length = (static_cast<std::size_t>(b[6] & 0x7F) << 21) | ((b[7] & 0x7F) << 14) |
                               ((b[8] & 0x7F) << 7) | (b[9] & 0x7F);
    at = 10 + length;
  }
  while (at < b.size()) {
    if (b.size() - at < 4) {
      s.error = "a partial header at byte " + std::to_string(at);
      return s;
    }
    const auto u = [&](std::size_t i) { return static_cast<unsigned char>(b[at + i]); };
    // 11 sync bits, MPEG-1 (version bits 11), Layer III (layer bits 01).
    if (u(0) != 0xFF || (u(1) & 0xFE) != 0xFA) {
      s.error = "no frame header at byte " + std::to_string(at);
      return s;
    }
    const int bitrate = kBitrates[u(2) >> 4], rate = kRates[(u(2) >> 2) & 3];
    if (bitrate <= 0 || rate < 0) {
      s.error = "a bad bit rate or sample rate at byte " + std::to_string(at);
      return s;
    }
    if (s.rate && s.rate != rate) s.error = "the sample rate changes at byte " + std::to_string(at);
    s.rate = rate;
    if ((u(3) >> 6) == 3) s.allStereo = false;  // channel mode 3 is mono
    const std::size_t length =
        144000u * static_cast<unsigned>(bitrate) / static_cast<unsigned>(rate) + ((u(2) >> 1) & 1);
    if (length > b.size() - at) {
      s.error = "the last frame is cut at byte " + std::to_string(at);
      return s;
    }
    at += length;
    ++s.frames;
  }
  return s;
}

double Db(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

double Rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) / 32768.0 : 0;
}

TEST(MusicTest, TheFileIsAWholeStereoMp3OfSixtyToNinetySeconds) {
  const Stream s = WalkFrames(testsupport::ReadFileBytes(kMusic));
  ASSERT_TRUE(s.error.empty()) << s.error;
  EXPECT_EQ(s.rate, 44100);
  EXPECT_TRUE(s.allStereo);
  EXPECT_GE(s.Seconds(), 60.0);
  EXPECT_LE(s.Seconds(), 90.0);
  // A stream that ends in the middle of a frame or holds something else is refused.
  const std::string bytes = testsupport::ReadFileBytes(kMusic);
  EXPECT_FALSE(WalkFrames(bytes.substr(0, bytes.size() - 100)).error.empty());
  EXPECT_FALSE(WalkFrames(bytes + "junk").error.empty());
}

// The whole piece decoded by the sound layer's system player onto SDL's disk driver, which writes
// what the device plays to a file; without its delay the device takes the samples as fast as
// they come, and the synchronous play returns when the piece has ended.
TEST(MusicTest, DecodedOnTheDeviceItIsStereoAtItsLoudnessUnclippedAndQuietAtTheSeam) {
  testsupport::TempDir dir;
  const std::string capture = dir.File("capture.raw");
  platform::ShutdownAudio();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  const BOOL played = sndPlaySoundA(kMusic.c_str(), SND_FILENAME | SND_SYNC);
  platform::ShutdownAudio();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  ASSERT_EQ(played, TRUE);

  // The device runs at 44100 frames a second, two channels; silence lies around the piece.
  const std::vector<std::int16_t> s = testsupport::Samples16(testsupport::ReadFileBytes(capture));
  std::size_t first = 0, last = s.size();
  while (first < s.size() && s[first] == 0) ++first;
  while (last > first && s[last - 1] == 0) --last;
  ASSERT_GT(last, first) << "only silence reached the device";
  const double seconds = static_cast<double>(last - first) / 2 / 44100;
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 90.0);

  double left = 0, right = 0, apart = 0;
  for (std::size_t i = first & ~std::size_t{1}; i + 1 < last; i += 2) {
    left += std::abs(s[i]);
    right += std::abs(s[i + 1]);
    apart += std::abs(s[i] - s[i + 1]);
  }
  EXPECT_GT(apart, 0.1 * (left + right)) << "the two channels carry the same signal";
  EXPECT_GT(left, 0.5 * right);
  EXPECT_GT(right, 0.5 * left);

  EXPECT_NEAR(Db(Rms(s, first, last)), -16.0, 1.5) << "loudness in dBFS";
  EXPECT_LT(Db(testsupport::PeakOf(s) / 32768.0), -1.0) << "peak in dBFS";
  // Where it loops the piece ends and begins almost silent, so the rewind makes no click.
  const std::size_t edge = 2 * 441;  // 10 ms
  EXPECT_LT(Db(Rms(s, first, first + edge)), -40.0) << "the first 10 ms";
  EXPECT_LT(Db(Rms(s, last - edge, last)), -40.0) << "the last 10 ms";
}

// The game's music commands through the engine's sound object: the file opens and plays (on the
// silent driver, at real-time pace).
TEST(MusicTest, TheEnginesMusicCommandsOpenAndPlayIt) {
  platform::ShutdownAudio();
  SoundObject sound;
  sound.SetMusicDirectory((std::string(QUBO_SOUND_DIR) + "/Classic/").c_str());
  sound.OpenMusic("default.mp3");
  sound.PlayMusic();
  char answer[32] = {};
  EXPECT_EQ(
      mciSendStringA(("status \"" + sound.MusicPath() + "\" mode").c_str(), answer, sizeof answer, nullptr),
      0u);
  EXPECT_STREQ(answer, "playing");
  sound.CloseMusic();
  platform::ShutdownAudio();
}

TEST(MusicTest, ASecondRunWritesTheSameBytes) {
  if (!QUBO_RERUN_GENERATORS)
    GTEST_SKIP() << "a second run of the generator is compared in the build without sanitizers";
  testsupport::TempDir again;
  const std::string command = std::string("'") + QUBO_MUSIC_PYTHON + "' '" + QUBO_MUSIC_SCRIPT + "' '" +
                              again.Path() + "program' --work '" + again.Path() + "work' --fluidsynth '" +
                              QUBO_FLUIDSYNTH + "' --lame '" + QUBO_LAME + "' --soundfont '" +
                              QUBO_SOUNDFONT + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string first = testsupport::ReadFileBytes(kMusic);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(testsupport::ReadFileBytes(again.Path() + "program/sound/Classic/default.mp3") == first);
  // The report for people lies beside the MIDI file.
  EXPECT_NE(testsupport::ReadFileBytes(again.Path() + "work/report.txt").find("rms_dbfs"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFileBytes(again.Path() + "work/default.mid").substr(0, 4), "MThd");
}

}  // namespace
