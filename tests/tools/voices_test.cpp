// The seats' generated voices as the build leaves them in the program folder: every file the game
// plays, in a format the sound layer reads, short, never clipped, quiet at both ends, equally loud
// within a set, the female sets clearly higher than the male ones, the dialect sets their own
// recordings, the same bytes on a second run, and a call that the engine's sound object really
// sends to the audio device.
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

const char* const kSets[] = {"00", "01", "10", "11"};

std::vector<std::string> VoiceNames() {
  std::vector<std::string> names = {"peng0", "peng1", "gang0", "gang1", "gang2", "chi0",  "chi1",
                                    "hu0",   "hu1",   "hua0",  "hua1",  "zimo",  "liuju", "deal"};
  for (int suit = 0; suit < 3; ++suit)
    for (int rank = 1; rank <= 9; ++rank) names.push_back(std::to_string(suit * 10 + rank));
  for (int honour = 31; honour <= 37; ++honour) names.push_back(std::to_string(honour));
  return names;
}

std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// A clip read as the sound layer needs it: RIFF/WAVE with a PCM "fmt " chunk and a "data" chunk,
// every chunk length checked against the bytes that remain.
struct Clip {
  bool ok = false;
  std::string error;
  int rate = 0, channels = 0, bits = 0;
  std::vector<std::int16_t> samples;
  double Seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0; }
};

Clip ReadClip(const std::string& bytes) {
  Clip c;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    c.error = "not RIFF/WAVE";
    return c;
  }
  bool format = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t length = Le(bytes, at + 4, 4);
    if (length > bytes.size() - at - 8) {
      c.error = "chunk " + id + " runs past the end";
      return c;
    }
    if (id == "fmt " && length >= 16) {
      format = Le(bytes, at + 8, 2) == 1;  // PCM
      c.channels = static_cast<int>(Le(bytes, at + 10, 2));
      c.rate = static_cast<int>(Le(bytes, at + 12, 4));
      c.bits = static_cast<int>(Le(bytes, at + 22, 2));
    } else if (id == "data") {
      c.samples = testsupport::Samples16(bytes.substr(at + 8, length));
      c.ok = format;
      if (!format) c.error = "no PCM format before the data";
      return c;
    }
    at += 8 + length + (length & 1);
  }
  c.error = "no data chunk";
  return c;
}

double RmsDb(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t i = from; i < from + count && i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  const double mean = count ? sum / static_cast<double>(count) : 0;
  return 10 * std::log10(std::max(mean, 1e-3) / (32768.0 * 32768.0));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The clip's median pitch, on the clip averaged down to a quarter of its rate: for each voiced
// 40 ms frame (20 ms apart) the lag of the strongest autocorrelation between 60 and 400 Hz (when
// it holds at least half the frame's energy), or the shortest lag nearly as strong.
double MedianPitch(const Clip& c) {
  const int rate = c.rate / 4;
  std::vector<double> x(c.samples.size() / 4);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = (c.samples[4 * i] + c.samples[4 * i + 1] + c.samples[4 * i + 2] + c.samples[4 * i + 3]) / 4.0;
  const std::size_t frame = static_cast<std::size_t>(rate / 25), hop = static_cast<std::size_t>(rate / 50);
  const std::size_t minLag = static_cast<std::size_t>(rate / 400),
                    maxLag = static_cast<std::size_t>(rate / 60);
  std::vector<double> pitches;
  for (std::size_t at = 0; at + frame + maxLag + 1 <= x.size(); at += hop) {
    double energy = 0;
    for (std::size_t i = 0; i < frame; ++i) energy += x[at + i] * x[at + i];
    if (energy / static_cast<double>(frame) < 1000.0 * 1000.0) continue;  // below about -30 dBFS: not voiced
    std::vector<double> sums(maxLag + 2, 0.0);
    double best = 0;
    for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
      for (std::size_t i = 0; i < frame; ++i) sums[lag] += x[at + i] * x[at + i + lag];
      if (lag <= maxLag) best = std::max(best, sums[lag]);
    }
    if (best < 0.5 * energy) continue;
    // Twice the period correlates about as well and would halve the pitch.
    for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag) {
      if (sums[lag] >= 0.9 * best && sums[lag] >= sums[lag - 1] && sums[lag] >= sums[lag + 1]) {
        pitches.push_back(static_cast<double>(rate) / static_cast<double>(lag));
        break;
      }
    }
  }
  return Median(pitches);
}

std::string ClipPath(const std::string& root, const std::string& set, const std::string& name) {
  return root + "/" + set + "/" + name + ".wav";
}

TEST(VoicesTest, EverySetHoldsEveryVoiceShortUnclippedQuietAtItsEndsAndEvenlyLoud) {
  for (const char* set : kSets) {
    SCOPED_TRACE(set);
    std::vector<double> loudness;
    for (const std::string& name : VoiceNames()) {
      SCOPED_TRACE(name);
      const Clip c = ReadClip(testsupport::ReadFileBytes(ClipPath(QUBO_SOUND_DIR, set, name)));
      ASSERT_TRUE(c.ok) << c.error;
      EXPECT_EQ(c.channels, 1);
      EXPECT_EQ(c.bits, 16);
      EXPECT_GE(c.Seconds(), 0.2);
      EXPECT_LE(c.Seconds(), 1.5);
      EXPECT_LT(testsupport::PeakOf(c.samples), 32767) << "a sample at full scale";
      const std::size_t edge = static_cast<std::size_t>(c.rate / 200);  // 5 ms
      EXPECT_LT(RmsDb(c.samples, 0, edge), -40.0) << "the first 5 ms";
      EXPECT_LT(RmsDb(c.samples, c.samples.size() - edge, edge), -40.0) << "the last 5 ms";
      loudness.push_back(RmsDb(c.samples, 0, c.samples.size()));
    }
    const double median = Median(loudness);
    for (std::size_t i = 0; i < loudness.size(); ++i)
      EXPECT_NEAR(loudness[i], median, 3.0) << VoiceNames()[i] << " against the set's median RMS";
  }
}

TEST(VoicesTest, TheFemaleSetsAreHigherAndTheDialectSetsAreTheirOwn) {
  for (const char* dialect : {"0", "1"}) {
    const std::string male = std::string("0") + dialect, female = std::string("1") + dialect;
    std::vector<double> malePitch, femalePitch;
    for (const std::string& name : VoiceNames()) {
      malePitch.push_back(
          MedianPitch(ReadClip(testsupport::ReadFileBytes(ClipPath(QUBO_SOUND_DIR, male, name)))));
      femalePitch.push_back(
          MedianPitch(ReadClip(testsupport::ReadFileBytes(ClipPath(QUBO_SOUND_DIR, female, name)))));
    }
    const double low = Median(malePitch), high = Median(femalePitch);
    EXPECT_GT(low, 60.0) << male;
    EXPECT_GE(high, 1.3 * low) << female << " against " << male;
  }
  for (const char* kind : {"0", "1"}) {
    for (const std::string& name : VoiceNames()) {
      const std::string mandarin =
          testsupport::ReadFileBytes(ClipPath(QUBO_SOUND_DIR, std::string(kind) + "0", name));
      EXPECT_NE(testsupport::ReadFileBytes(ClipPath(QUBO_SOUND_DIR, std::string(kind) + "1", name)), mandarin)
          << kind << " " << name;
    }
  }
}

TEST(VoicesTest, ASecondRunWritesTheSameBytes) {
  if (!QUBO_RERUN_GENERATORS)
    GTEST_SKIP() << "a second run of the generator is compared in the build without sanitizers";
  testsupport::TempDir again;
  const std::string command = std::string("'") + QUBO_VOICES_PYTHON + "' '" + QUBO_VOICES_SCRIPT + "' '" +
                              again.Path() + "program' --samples '" + again.Path() + "samples' --espeak '" +
                              QUBO_VOICES_ESPEAK + "' --sox '" + QUBO_VOICES_SOX + "' --jobs 2";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* set : kSets)
    for (const std::string& name : VoiceNames()) {
      const std::string first = testsupport::ReadFileBytes(ClipPath(QUBO_SOUND_DIR, set, name));
      ASSERT_FALSE(first.empty());
      EXPECT_TRUE(testsupport::ReadFileBytes(ClipPath(again.Path() + "program/sound", set, name)) == first)
          << set << " " << name;
    }
  // The samplers and their spectrograms for people.
  for (const char* set : kSets) {
    EXPECT_FALSE(testsupport::ReadFileBytes(again.Path() + "samples/sampler_" + set + ".wav").empty()) << set;
    EXPECT_EQ(testsupport::ReadFileBytes(again.Path() + "samples/sampler_" + set + ".png").substr(1, 3),
              "PNG")
        << set;
  }
}

// A call played by the engine's sound object on SDL's disk driver, which writes what the device
// plays to a file: real samples arrive there. The system player is the platform's own, only made
// to wait for the end of the voice, so the capture is complete when the call returns.
TEST(VoicesTest, ACallPlayedThroughTheEngineReachesTheDevice) {
  testsupport::TempDir dir;
  const std::string capture = dir.File("capture.raw");
  platform::ShutdownAudio();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  BOOL played = FALSE;
  {
    SoundObject sound;
    sound.SetSystemForTest(SoundObject::System{&PlaySoundA,
                                               [&played](const char* name, UINT flags) {
                                                 played = sndPlaySoundA(
                                                     name, flags & ~static_cast<UINT>(SND_ASYNC));
                                                 return played;
                                               },
                                               [](const char*, char*, UINT) { return MCIERROR{0}; }});
    sound.PlaySoundFile(ClipPath(QUBO_SOUND_DIR, "10", "hu0").c_str());
  }
  platform::ShutdownAudio();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_DISKAUDIOFILE");
  EXPECT_EQ(played, TRUE);
  const std::vector<std::int16_t> samples = testsupport::Samples16(testsupport::ReadFileBytes(capture));
  EXPECT_GE(samples.size(), 44100u / 5) << "at least a fifth of a second";
  EXPECT_GT(testsupport::PeakOf(samples), 8000) << "not silent";
}

}  // namespace
