// Small WAV files made by the tests: a sine tone of a given length, and the reading back of
// 16-bit samples.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// A 16-bit mono PCM WAV file of `ms` milliseconds of a sine tone at half scale.
inline std::string ToneWav(int ms, double freq = 440.0, int rate = 22050) {
  const std::uint32_t frames = static_cast<std::uint32_t>(static_cast<std::int64_t>(rate) * ms / 1000);
  std::string b;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [&](std::uint16_t v) {
    for (int i = 0; i < 2; ++i) b += static_cast<char>(v >> (8 * i));
  };
  b += "RIFF";
  u32(36 + frames * 2);
  b += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  b += "data";
  u32(frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i) {
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * freq * i / rate))));
  }
  return b;
}

// A 16-bit PCM WAV file of the given interleaved samples.
inline std::string PcmWav(const std::vector<std::int16_t>& samples, int channels, int rate) {
  std::string b;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [&](std::uint16_t v) {
    for (int i = 0; i < 2; ++i) b += static_cast<char>(v >> (8 * i));
  };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  b += "RIFF";
  u32(36 + bytes);
  b += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * channels * 2));
  u16(static_cast<std::uint16_t>(channels * 2));
  u16(16);
  b += "data";
  u32(bytes);
  for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
  return b;
}

// The little-endian 16-bit samples of raw bytes (every channel in turn). A device capture holds
// tens of millions of them and test code is unoptimised: on a little-endian machine they are copied
// whole, elsewhere put together byte by byte.
inline std::vector<std::int16_t> Samples16(const std::string& bytes, size_t from = 0) {
  const size_t count = bytes.size() > from ? (bytes.size() - from) / 2 : 0;
  std::vector<std::int16_t> out(count);
  if (count == 0) return out;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), bytes.data() + from, count * 2);
  } else {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + from);
    std::int16_t* o = out.data();
    for (size_t i = 0; i < count; ++i) o[i] = static_cast<std::int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  }
  return out;
}

inline int PeakOf(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

}  // namespace testsupport
