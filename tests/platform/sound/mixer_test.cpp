// The sound layer's mixer on SDL's disk driver, which writes every sample the device plays to a
// file: what reaches the device is the voices' sum clipped to 16 bits, a loop plays its sound
// again without a gap, a halted voice is gone before the next sound starts, and music that
// repeats goes round without a seam. Sounds come from generated WAV files at the device's format,
// so their samples reach the device unchanged.
#include "platform/sound/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/audio_device.h"
#include "platform/sound/decoders.h"
#include "platform/sound/sound.h"
#include "tests/platform/sound/sound_log.h"
#include "tests/platform/sound/wav_fixture.h"

namespace {

namespace audio = platform::audio;
namespace mix = platform::audio::mix;

struct Frame {
  std::int16_t left = 0, right = 0;
  bool operator==(const Frame&) const = default;
  bool Silent() const { return left == 0 && right == 0; }
};

struct FreeChunk {
  void operator()(mix::Chunk* chunk) const { mix::FreeChunk(chunk); }
};
using ChunkPtr = std::unique_ptr<mix::Chunk, FreeChunk>;

std::vector<std::int16_t> Constant(Frame f, int frames) {
  std::vector<std::int16_t> s;
  for (int i = 0; i < frames; ++i) s.insert(s.end(), {f.left, f.right});
  return s;
}

// 1, 2, ... `frames` on the left and the same negated on the right: every frame tells its place.
std::vector<std::int16_t> Ramp(int frames) {
  std::vector<std::int16_t> s;
  for (int i = 1; i <= frames; ++i)
    s.insert(s.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)});
  return s;
}

class MixerTest : public testsupport::SoundLogTest {
 protected:
  void SetUp() override {
    SoundLogTest::SetUp();
    platform::ShutdownAudio();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir_.File("capture.raw").c_str(), 1);
    ASSERT_TRUE(audio::Ensure());
    ASSERT_EQ(audio::DriverName(), "disk");
  }
  void TearDown() override {
    SoundLogTest::TearDown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
  }

  ChunkPtr Load(const std::vector<std::int16_t>& samples) {
    const std::string wav = testsupport::PcmWav(samples, 2, 44100);
    ChunkPtr chunk(audio::LoadChunkBytes(wav.data(), wav.size(), "a test sound"));
    EXPECT_NE(chunk, nullptr) << LogText();
    if (chunk) {
      EXPECT_EQ(chunk->samples, samples) << "a sound at the device's format is not changed";
    }
    return chunk;
  }
  // Plays the chunk on the channel and returns when it has ended (all its loops).
  void PlayToEnd(int channel, const mix::Chunk* chunk, int loops = 0) {
    const std::uint64_t seen = audio::FinishedCount(channel);
    ASSERT_EQ(mix::PlayChannel(channel, chunk, loops), channel);
    ASSERT_TRUE(audio::WaitFinished(channel, seen, chunk->Milliseconds() * (loops + 1) + 5000));
    EXPECT_EQ(audio::FinishedCount(channel), seen + 1) << "one end, after the last loop";
  }
  // Every frame the device has played, from its first sounding one; the device is closed.
  std::vector<Frame> Played() {
    platform::ShutdownAudio();
    const std::vector<std::int16_t> s = testsupport::Samples16(dir_.Read("capture.raw"));
    std::vector<Frame> frames;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      if (frames.empty() && s[i] == 0 && s[i + 1] == 0) continue;
      frames.push_back({s[i], s[i + 1]});
    }
    while (!frames.empty() && frames.back().Silent()) frames.pop_back();
    return frames;
  }
};

// A voice that plays on under another: while both play each sample is their sum, cut to the
// 16-bit range where it passes it (the right channel); before and after, the first voice alone.
TEST_F(MixerTest, TwoVoicesAddAndTheirSumIsClipped) {
  const Frame a{12000, -12000}, b{10000, -25000}, sum{22000, -32768};
  const int frames = 2205;  // 50 ms
  ChunkPtr first = Load(Constant(a, 100));
  ChunkPtr second = Load(Constant(b, frames));
  ASSERT_TRUE(first && second);
  ASSERT_EQ(mix::PlayChannel(1, first.get(), -1), 1);
  PlayToEnd(2, second.get());
  EXPECT_TRUE(mix::Playing(1));
  mix::HaltChannel(1);

  const std::vector<Frame> played = Played();
  int alone = 0, both = 0, other = 0;
  std::size_t firstBoth = played.size(), lastBoth = 0;
  for (std::size_t i = 0; i < played.size(); ++i) {
    if (played[i] == a) {
      ++alone;
    } else if (played[i] == sum) {
      ++both;
      firstBoth = std::min(firstBoth, i);
      lastBoth = i;
    } else {
      ++other;
    }
  }
  EXPECT_EQ(both, frames);
  EXPECT_EQ(lastBoth + 1 - firstBoth, static_cast<std::size_t>(frames)) << "the sum in one piece";
  EXPECT_EQ(other, 0);
  EXPECT_GT(alone, 0);
}

// Played with two more loops, a sound comes three times back to back, then silence, and its
// channel tells one end.
TEST_F(MixerTest, ALoopRepeatsTheSoundWithoutAGap) {
  const int frames = 300;
  ChunkPtr ramp = Load(Ramp(frames));
  ASSERT_TRUE(ramp);
  PlayToEnd(3, ramp.get(), 2);
  EXPECT_FALSE(mix::Playing(3));

  const std::vector<Frame> played = Played();
  ASSERT_EQ(played.size(), static_cast<std::size_t>(3 * frames));
  for (std::size_t i = 0; i < played.size(); ++i) {
    const auto expected = static_cast<std::int16_t>(i % frames + 1);
    ASSERT_EQ(played[i], (Frame{expected, static_cast<std::int16_t>(-expected)})) << "frame " << i;
  }
}

// A halted voice ends in the halt (its end is told there) and not one of its samples is mixed
// with the sound started after it.
TEST_F(MixerTest, AHaltStopsTheVoiceAtOnce) {
  const Frame looped{7000, 7000}, after{3000, -3000};
  const int frames = 2205;
  ChunkPtr forever = Load(Constant(looped, 441));
  ChunkPtr next = Load(Constant(after, frames));
  ASSERT_TRUE(forever && next);
  ASSERT_EQ(mix::PlayChannel(1, forever.get(), -1), 1);
  const std::uint64_t seen = audio::FinishedCount(1);
  mix::HaltChannel(1);
  EXPECT_FALSE(mix::Playing(1));
  EXPECT_EQ(audio::FinishedCount(1), seen + 1);
  PlayToEnd(2, next.get());

  const std::vector<Frame> played = Played();
  std::size_t start = 0;
  while (start < played.size() && played[start] != after) ++start;
  ASSERT_LT(start, played.size()) << "the second sound never played";
  for (std::size_t i = 0; i < start; ++i)
    ASSERT_TRUE(played[i] == looped || played[i].Silent()) << "frame " << i;
  ASSERT_EQ(played.size() - start, static_cast<std::size_t>(frames))
      << "only the second sound after it starts";
  for (std::size_t i = start; i < played.size(); ++i) ASSERT_EQ(played[i], after) << "frame " << i;
}

// Music that repeats is read from its file as it plays and goes round without a seam; a voice
// played meanwhile adds to it.
TEST_F(MixerTest, RepeatingMusicGoesRoundWithoutASeamUnderAVoice) {
  const int period = 300;
  dir_.Write("ramp.wav", testsupport::PcmWav(Ramp(period), 2, 44100));
  std::string why;
  mix::Music* music = mix::LoadMusic(dir_.File("ramp.wav"), &why);
  ASSERT_NE(music, nullptr) << why;
  const Frame voice{10000, 0};
  const int frames = 2205;  // more than seven rounds of the music
  ChunkPtr over = Load(Constant(voice, frames));
  ASSERT_TRUE(over);
  ASSERT_TRUE(mix::PlayMusic(music, true));
  PlayToEnd(1, over.get());
  EXPECT_TRUE(mix::PlayingMusic());
  mix::HaltMusic();
  EXPECT_FALSE(mix::PlayingMusic());

  const std::vector<Frame> played = Played();
  mix::FreeMusic(music);
  ASSERT_GT(played.size(), static_cast<std::size_t>(frames));
  int overlapped = 0;
  for (std::size_t i = 0; i < played.size(); ++i) {
    Frame f = played[i];
    if (f.left > 5000) {
      f.left = static_cast<std::int16_t>(f.left - voice.left);
      ++overlapped;
    }
    const auto expected = static_cast<std::int16_t>(i % period + 1);
    ASSERT_EQ(f, (Frame{expected, static_cast<std::int16_t>(-expected)})) << "frame " << i;
  }
  EXPECT_EQ(overlapped, frames);
}

// A sound at another rate and channel count is converted whole: twice the frames of a 22050 Hz
// tone, the same on both sides, and the tone still there in its last milliseconds (the
// resampler's last samples are not lost).
TEST_F(MixerTest, ASoundAtAnotherRateIsConvertedToItsWholeLength) {
  for (const int ms : {250, 1000, 37}) {
    SCOPED_TRACE(ms);
    const std::string wav = testsupport::ToneWav(ms);
    ChunkPtr chunk(audio::LoadChunkBytes(wav.data(), wav.size(), "a tone"));
    ASSERT_NE(chunk, nullptr) << LogText();
    const std::size_t sourceFrames = static_cast<std::size_t>(22050) * ms / 1000;
    EXPECT_EQ(chunk->Frames(), 2 * sourceFrames);
    int lastPeak = 0;
    for (std::size_t f = 0; f < chunk->Frames(); ++f) {
      ASSERT_EQ(chunk->samples[2 * f], chunk->samples[2 * f + 1]) << "frame " << f;
      if (f + 441 >= chunk->Frames())
        lastPeak = std::max(lastPeak, std::abs(static_cast<int>(chunk->samples[2 * f])));
    }
    EXPECT_GT(lastPeak, 14000) << "the last 10 ms";
  }
}

// MP3 and Ogg Vorbis files that cannot be read, with their decoding library or without it: one
// log line each naming the file (and the library when it is missing), nothing played, and the
// music command refuses them.
TEST_F(MixerTest, UnreadableOrUndecodableFilesPlayNothingWithOneLineEach) {
  dir_.Write("cut.mp3", std::string("ID3\x04\0\0\0\0\0\x10", 10) + "not the frames of a tune");
  dir_.Write("cut.ogg", "OggS but nothing after");
  struct Case {
    const char* file;
    bool libraryMissing;
    const char* logged;
  };
  const Case cases[] = {
      {"cut.mp3", false, "not a readable MP3 stream"},
      {"cut.ogg", false, "not a readable Ogg Vorbis stream"},
      {"cut.mp3", true, "the MP3 decoder libnone-mp3.so.0 cannot be loaded"},
      {"cut.ogg", true, "the Ogg Vorbis decoder libnone-ogg.so.3 cannot be loaded"},
  };
  int lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.libraryMissing ? " without its library" : ""));
    if (c.libraryMissing) audio::decode::SetLibraryNamesForTest("libnone-mp3.so.0", "libnone-ogg.so.3");
    EXPECT_EQ(sndPlaySoundA(c.file, SND_FILENAME | SND_ASYNC), FALSE);
    EXPECT_EQ(mciSendStringA((std::string("open ") + c.file).c_str(), nullptr, 0, nullptr),
              MCIERR_CANNOT_LOAD_DRIVER);
    audio::decode::SetLibraryNamesForTest("", "");
    lines += 2;
    const std::string log = LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), lines) << log;
    const std::string last = log.substr(log.rfind('\n', log.size() - 2) + 1);
    EXPECT_NE(last.find(c.file), std::string::npos) << last;
    EXPECT_NE(last.find(c.logged), std::string::npos) << last;
  }
}

}  // namespace
