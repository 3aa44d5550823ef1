// Loading pictures into the engine's ImageRecord: a 1024 x 768 PNG and a 32-frame animated GIF
// through the resource manager's decoder, against the image library's own decoding of the same
// bytes (for the GIF both library decodes the loader makes: the first, and the one that keeps
// every frame). The ratio of the two is what the conversion into the engine's layout costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_pictures.h"
#include "engine/resources/resource_manager.h"
#include "image/dib_image.h"
#include "tests/image/image_bytes.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kGifWidth = 320, kGifHeight = 240, kGifFrames = 32;

// 32 full frames over one 256-colour table: a ball rolling over a striped floor.
const std::vector<std::uint8_t>& Gif() {
  static const std::vector<std::uint8_t> file = [] {
    std::vector<imagetest::GifFrame> frames;
    for (int f = 0; f < kGifFrames; ++f) {
      imagetest::GifFrame frame;
      frame.control = true;
      frame.delay = 4;
      frame.width = kGifWidth, frame.height = kGifHeight;
      frame.pixels.resize(static_cast<std::size_t>(kGifWidth) * kGifHeight);
      const int bx = 20 + f * 8, by = kGifHeight / 2;
      for (int y = 0; y < kGifHeight; ++y)
        for (int x = 0; x < kGifWidth; ++x) {
          const int dx = x - bx, dy = y - by;
          const bool ball = dx * dx + dy * dy < 900;
          frame.pixels[static_cast<std::size_t>(y) * kGifWidth + x] =
              static_cast<std::uint8_t>(ball ? 200 + (dx + 30) / 8 : ((x / 16 + y / 16) % 2) * 64 + y / 8);
        }
      frames.push_back(std::move(frame));
    }
    return imagetest::GifFile(kGifWidth, kGifHeight, imagetest::GifTable(256), frames).Data();
  }();
  return file;
}

void Load(benchmark::State& state, const std::vector<std::uint8_t>& source, const char* extension,
          std::int64_t pixels) {
  std::vector<std::uint8_t> bytes = source;
  ResourceManager& rm = ResourceManager::Instance();
  for (auto _ : state) {
    ImageRecord image;
    bool undecoded = false;
    if (!rm.DecodeImage(bytes.data(), bytes.size(), extension, &image, &undecoded) || undecoded)
      state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(image.pixels);
    FreeImageRecord(&image);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pixels);
}

void BM_LoadPng(benchmark::State& state) {
  Load(state, benchpictures::PhotoPng(), ".png", std::int64_t{kWidth} * kHeight);
}

void BM_LoadPngReference(benchmark::State& state) {
  std::vector<std::uint8_t> bytes = benchpictures::PhotoPng();
  for (auto _ : state) {
    CDibImage image(bytes.data(), static_cast<DWORD>(bytes.size()), DIBIMAGE_FORMAT_PNG);
    if (!image.IsValid()) state.SkipWithError(image.LastErrorText());
    benchmark::DoNotOptimize(image.GetBits());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
}

void BM_LoadGif(benchmark::State& state) {
  Load(state, Gif(), ".gif", std::int64_t{kGifWidth} * kGifHeight * kGifFrames);
}

void BM_LoadGifReference(benchmark::State& state) {
  std::vector<std::uint8_t> bytes = Gif();
  for (auto _ : state) {
    CDibImage image(bytes.data(), static_cast<DWORD>(bytes.size()), DIBIMAGE_FORMAT_GIF);
    image.SetRetrieveAllFrames(true);
    image.SetFrame(image.GetNumFrames() - 1);
    if (!image.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), DIBIMAGE_FORMAT_GIF) ||
        image.GetFrame(kGifFrames - 1) == nullptr)
      state.SkipWithError("frames not decoded");
    benchmark::DoNotOptimize(image.GetBits());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kGifWidth * kGifHeight *
                          kGifFrames);
}

}  // namespace

BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPngReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGifReference)->Unit(benchmark::kMillisecond);
