// Decoding pictures from memory: our BMP decoder against stb_image on the same bytes, and our
// PNG decoder against libpng's simplified reader filling a plain buffer.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "image/dib_image.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// A picture with smooth areas and some noise, as photos and game art have.
std::uint8_t Sample(int x, int y, int channel, std::uint32_t& noise) {
  noise = noise * 1103515245u + 12345u;
  return static_cast<std::uint8_t>((x * (channel + 1) + y * (3 - channel)) / 4 + ((noise >> 16) & 7));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

const std::vector<std::uint8_t>& Bmp24() {
  static const std::vector<std::uint8_t> file = [] {
    const std::uint32_t stride = (kWidth * 3 + 3) & ~3u;
    std::vector<std::uint8_t> out = {'B', 'M'};
    Put32(out, 54 + stride * kHeight);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, kWidth);
    Put32(out, kHeight);
    out.push_back(1), out.push_back(0), out.push_back(24), out.push_back(0);
    for (int i = 0; i < 6; ++i) Put32(out, i == 1 ? stride * kHeight : 0);
    std::uint32_t noise = 1;
    for (int row = 0; row < kHeight; ++row) {
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) out.push_back(Sample(x, row, c, noise));
      out.resize(out.size() + (stride - kWidth * 3), 0);
    }
    return out;
  }();
  return file;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

const std::vector<std::uint8_t>& PngRgb() {
  static const std::vector<std::uint8_t> file = [] {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, WriteToVector, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(kWidth * 3);
    std::uint32_t noise = 1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = Sample(x, y, c, noise);
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
  }();
  return file;
}

void BM_DecodeBmp(benchmark::State& state) {
  std::vector<std::uint8_t> file = Bmp24();
  for (auto _ : state) {
    CDibImage image(file.data(), static_cast<DWORD>(file.size()), DIBIMAGE_FORMAT_BMP);
    if (!image.IsValid()) state.SkipWithError(image.LastErrorText());
    benchmark::DoNotOptimize(image.GetBits());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_DecodeBmpReference(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = Bmp24();
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 3);
    if (pixels == nullptr) state.SkipWithError("stb_image failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_DecodePng(benchmark::State& state) {
  std::vector<std::uint8_t> file = PngRgb();
  for (auto _ : state) {
    CDibImage image(file.data(), static_cast<DWORD>(file.size()), DIBIMAGE_FORMAT_PNG);
    if (!image.IsValid()) state.SkipWithError(image.LastErrorText());
    benchmark::DoNotOptimize(image.GetBits());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_DecodePngReference(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = PngRgb();
  std::vector<std::uint8_t> pixels;
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
      state.SkipWithError("libpng failed");
    image.format = PNG_FORMAT_BGR;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
      state.SkipWithError("libpng failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

}  // namespace

BENCHMARK(BM_DecodeBmp);
BENCHMARK(BM_DecodeBmpReference);
BENCHMARK(BM_DecodePng);
BENCHMARK(BM_DecodePngReference);
