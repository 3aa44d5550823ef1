// Pictures the benchmarks share, made in memory.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace benchpictures {

// A photo-like channel value: smooth gradients with a little noise, as photos and game art have.
// The noise state advances once a call.
inline std::uint8_t PhotoSample(int x, int y, int channel, std::uint32_t& noise) {
  noise = noise * 1103515245u + 12345u;
  return static_cast<std::uint8_t>((x * (channel + 1) + y * (3 - channel)) / 4 + ((noise >> 16) & 7));
}

inline void PngToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// An 8-bit RGB PNG through libpng's writer: channel c of pixel (x, y) is sample(x, y, c), asked
// row by row from the top, pixel by pixel, red, green, blue.
template <class Sample>
std::vector<std::uint8_t> EncodePngRgb(int width, int height, Sample sample) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, PngToVector, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<std::uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[static_cast<size_t>(x) * 3 + c] = sample(x, y, c);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The 1024 x 768 photo-like PNG the decode and load benchmarks read.
inline const std::vector<std::uint8_t>& PhotoPng() {
  static const std::vector<std::uint8_t> file = [] {
    std::uint32_t noise = 1;
    return EncodePngRgb(1024, 768, [&](int x, int y, int c) { return PhotoSample(x, y, c, noise); });
  }();
  return file;
}

}  // namespace benchpictures
