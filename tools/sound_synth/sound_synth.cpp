// Makes the program's own sound effects: short synthesised tones, clicks and chimes written as
// 16-bit mono WAV files, one per resource number. The build runs it and embeds what it writes.
//
//   qubo_sound_synth <folder> <id>...   writes <folder>/<id>.wav for each id
//
// Every sound is made from a few voices: a marimba-like struck tone, a bell with inharmonic
// partials and a tile "clack" (a noise burst through two resonant filters). Everything is
// deterministic, so the same build makes the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

Buffer Silence(double seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.0); }

// Adds `part` into `out` starting at `at` seconds, scaled by `gain`; `out` grows as needed.
void Mix(Buffer& out, const Buffer& part, double at, double gain = 1.0) {
  const size_t start = static_cast<size_t>(at * kRate);
  if (out.size() < start + part.size()) out.resize(start + part.size(), 0.0);
  for (size_t i = 0; i < part.size(); ++i) out[start + i] += gain * part[i];
}

// A struck tone: a soft 3 ms attack, then partials that die away at their own rates.
struct Partial {
  double ratio;
  double level;
  double decay;  // seconds for the partial to fall to 1/e
};

Buffer Struck(double freq, double seconds, const std::vector<Partial>& partials) {
  Buffer out = Silence(seconds);
  const double attack = 0.003 * kRate;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (const Partial& p : partials) {
      if (freq * p.ratio >= kRate / 2.0) continue;
      v += p.level * std::exp(-t / p.decay) * std::sin(2 * kPi * freq * p.ratio * t);
    }
    if (i < attack) v *= i / attack;
    out[i] = v;
  }
  return out;
}

Buffer Marimba(double freq, double seconds) {
  return Struck(freq, seconds, {{1.0, 1.0, 0.09}, {3.93, 0.25, 0.025}, {9.2, 0.06, 0.01}});
}

Buffer Bell(double freq, double seconds) {
  return Struck(
      freq, seconds,
      {{1.0, 1.0, 0.45}, {2.0, 0.45, 0.3}, {2.76, 0.3, 0.2}, {4.07, 0.18, 0.12}, {5.43, 0.1, 0.08}});
}

// A two-pole resonator (band-pass) over a signal.
Buffer Resonate(const Buffer& in, double freq, double q) {
  const double w = 2 * kPi * freq / kRate;
  const double alpha = std::sin(w) / (2 * q);
  const double a0 = 1 + alpha;
  const double b0 = alpha / a0, b2 = -alpha / a0;
  const double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
  Buffer out(in.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const double y = b0 * in[i] + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = in[i];
    y2 = y1;
    y1 = y;
    out[i] = y;
  }
  return out;
}

// A small deterministic random source (the sounds must not change between builds).
struct Random {
  std::uint32_t state;
  double Next() {  // in [-1, 1)
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / (1u << 23) - 1.0;
  }
};

// A hard little knock, like two tiles meeting: a noise burst through two resonances and a
// short low body.
Buffer Clack(double pitch, double length, std::uint32_t seed, double body = 0.3) {
  Random random{seed};
  Buffer noise = Silence(length);
  for (size_t i = 0; i < noise.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    noise[i] = random.Next() * std::exp(-t / 0.004);
  }
  Buffer a = Resonate(noise, pitch, 9.0);
  Buffer b = Resonate(noise, pitch * 1.62, 7.0);
  Buffer out = Silence(length);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double ring = std::exp(-t / (length / 5));
    out[i] =
        (3.0 * a[i] + 2.0 * b[i]) * ring + body * std::exp(-t / 0.012) * std::sin(2 * kPi * pitch / 5.5 * t);
  }
  return out;
}

// A soft swish: noise through a resonance that rises, swelling and fading.
Buffer Swish(double from, double to, double length, std::uint32_t seed) {
  Random random{seed};
  Buffer out = Silence(length);
  const double steps = 8;
  for (int s = 0; s < steps; ++s) {
    Buffer part = Silence(length / steps);
    for (double& v : part) v = random.Next();
    const double freq = from + (to - from) * s / (steps - 1);
    part = Resonate(part, freq, 2.0);
    const double env = std::sin(kPi * (s + 0.5) / steps);
    Mix(out, part, length * s / steps, 0.5 * env);
  }
  return out;
}

double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

Buffer Countdown(int secondsLeft) {
  // Higher as time runs out; the last beep is doubled.
  static const int kNotes[] = {91, 88, 86, 84, 81, 79};  // G6 E6 D6 C6 A5 G5
  Buffer out;
  Mix(out, Marimba(Note(kNotes[secondsLeft]), 0.22), 0.0);
  if (secondsLeft == 0) Mix(out, Marimba(Note(kNotes[0]), 0.22), 0.11, 0.8);
  return out;
}

Buffer Make(int id) {
  Buffer out;
  switch (id) {
    case 29000:
    case 29001:
    case 29002:
    case 29003:
    case 29004:
    case 29005:
      return Countdown(id - 29000);
    case 29006:
    case 29007:
    case 29008:
    case 29009:  // spare soft blips
      Mix(out, Marimba(Note(72 + 2 * (id - 29006)), 0.18), 0.0, 0.8);
      return out;
    case 29010:  // click: a light wooden tick
      Mix(out, Clack(2400, 0.06, 11, 0.1), 0.0, 0.7);
      Mix(out, Marimba(Note(84), 0.06), 0.0, 0.3);
      return out;
    case 29011:  // bar: a soft rising two-note bloop
      Mix(out, Marimba(Note(76), 0.12), 0.0);
      Mix(out, Marimba(Note(83), 0.16), 0.06, 0.8);
      return out;
    case 29012:  // called: ding-dong
      Mix(out, Bell(Note(88), 0.5), 0.0);
      Mix(out, Bell(Note(84), 0.6), 0.22, 0.9);
      return out;
    case 29013:  // spare: one soft bell
      Mix(out, Bell(Note(81), 0.45), 0.0, 0.8);
      return out;
    case 29014:  // message box: a bright bell fifth
      Mix(out, Bell(Note(79), 0.5), 0.0);
      Mix(out, Bell(Note(86), 0.5), 0.0, 0.6);
      return out;
    case 29015:  // exit dialog: three falling chimes
      Mix(out, Bell(Note(79), 0.3), 0.0);
      Mix(out, Bell(Note(76), 0.3), 0.12, 0.9);
      Mix(out, Bell(Note(72), 0.45), 0.24, 0.8);
      return out;
    case 29100:  // tile: a crisp tile tap
      return Clack(2600, 0.09, 100);
    case 29101: {  // dice: rattling that slows and fades
      double at = 0.0;
      for (int i = 0; i < 9; ++i) {
        Mix(out, Clack(2000 + 350 * (i % 4), 0.05, 200 + i, 0.15), at, 1.0 - i * 0.08);
        at += 0.025 + 0.006 * i * i / 2.0;
      }
      return out;
    }
    case 29102:  // deal: a run of soft clacks
      for (int i = 0; i < 4; ++i) Mix(out, Clack(2200 + 120 * i, 0.07, 300 + i, 0.2), i * 0.09, 0.8);
      return out;
    case 29103:  // discard: a firmer knock on the table
      Mix(out, Clack(1700, 0.15, 400, 0.6), 0.0);
      return out;
    case 29104:  // draw: a short slide, then a click
      Mix(out, Swish(900, 2500, 0.1, 500), 0.0, 0.6);
      Mix(out, Clack(2500, 0.08, 501, 0.2), 0.09, 0.8);
      return out;
    case 29105:  // spare: a pair of light clacks
      Mix(out, Clack(2300, 0.07, 600), 0.0, 0.8);
      Mix(out, Clack(2700, 0.07, 601), 0.08, 0.6);
      return out;
    case 29106:  // round end: a bell arpeggio
      for (int i = 0; i < 4; ++i)
        Mix(out, Bell(Note(std::vector<int>{72, 76, 79, 84}[i]), 0.6), i * 0.11, 0.8);
      return out;
    case 29107:  // score: a quick sparkling rise
      for (int i = 0; i < 6; ++i) {
        Mix(out, Bell(Note(std::vector<int>{79, 83, 86, 91, 95, 98}[i]), 0.4), i * 0.06, 0.5 + 0.05 * i);
      }
      return out;
    case 29108:  // sort: a small cascade of clicks
      for (int i = 0; i < 6; ++i) Mix(out, Clack(2000 + 180 * i, 0.05, 700 + i, 0.1), i * 0.045, 0.7);
      return out;
    default:
      return {};
  }
}

// Scales to a peak of -3 dB, lets the last third die away smoothly (a ringing bell is never cut
// off) and writes a PCM WAV file.
bool WriteWav(const std::string& path, Buffer samples) {
  double peak = 0;
  for (double v : samples) peak = std::max(peak, std::fabs(v));
  const double scale = peak > 0 ? 0.7 / peak : 0;
  const size_t fade = std::min(samples.size(), std::max<size_t>(kRate / 100, samples.size() / 3));
  for (size_t i = 0; i < fade; ++i) {
    const double left = static_cast<double>(i) / fade;  // 0 at the very end
    samples[samples.size() - 1 - i] *= std::sin(left * kPi / 2) * std::sin(left * kPi / 2);
  }

  std::vector<std::int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<std::int16_t>(std::lround(samples[i] * scale * 32767));
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);

  std::string bytes;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [&](std::uint16_t v) {
    for (int i = 0; i < 2; ++i) bytes += static_cast<char>(v >> (8 * i));
  };
  bytes += "RIFF";
  u32(36 + dataBytes);
  bytes += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  bytes += "data";
  u32(dataBytes);
  for (std::int16_t s : pcm) u16(static_cast<std::uint16_t>(s));

  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <folder> <id>...\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const int id = std::atoi(argv[i]);
    const Buffer sound = Make(id);
    if (sound.empty()) {
      std::fprintf(stderr, "sound_synth: no sound is made for id %s\n", argv[i]);
      return 1;
    }
    const std::string path = folder + "/" + std::to_string(id) + ".wav";
    if (!WriteWav(path, sound)) {
      std::fprintf(stderr, "sound_synth: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
