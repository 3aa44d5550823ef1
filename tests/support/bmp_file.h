// A 24-bit BMP file made in code, for tests and benchmarks that need a picture file: rows
// bottom-up and padded to four bytes as the format has them, each pixel 0xRRGGBB from pixel(x, y)
// with y counted from the top.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

inline std::string Bmp24(int width, int height, const std::function<std::uint32_t(int x, int y)>& pixel) {
  const int stride = (width * 3 + 3) & ~3;
  std::string out = "BM";
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(static_cast<std::uint32_t>(54 + stride * height), 4);
  put(0, 4);
  put(54, 4);  // the pixels follow the two headers
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(static_cast<std::uint32_t>(stride * height), 4);
  for (int i = 0; i < 4; ++i) put(0, 4);  // resolution and colour counts
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) put(pixel(x, y), 3);  // blue, green, red
    for (int pad = width * 3; pad < stride; ++pad) out += '\0';
  }
  return out;
}

}  // namespace testsupport
