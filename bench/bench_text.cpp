// Drawing one 40-character Chinese line with the glyph cache warm, against blending the same 40
// cached coverage cells into the same buffer in a plain loop. The ratio of the two is what the
// layout (two passes, markup scan, UTF-8 decoding) and the cache lookups cost on top of the
// blending itself.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/rich_text.h"
#include "platform/gdi/glyphs.h"

namespace {

constexpr int kSize = 20;
constexpr int kWidth = 40 * kSize + 8, kHeight = kSize + 4;
const char* const kLine = "东南西北中发白一二三四五六七八九万条筒东南西北中发白一二三四五六七八九万条筒和";

TextFormat LineFormat() {
  TextFormat f;
  SetFormatFace(&f, "宋体");
  f.size = kSize;
  f.weight = 400;
  f.color = RGB(250, 230, 120);
  f.wrap = 1;
  return f;
}

void BM_DrawLine(benchmark::State& state) {
  RichText text;
  text.CreateSurface();
  const TextFormat f = LineFormat();
  std::vector<std::uint32_t> pixels(kWidth * kHeight, 0xFF203A28u);
  text.SetFormat(f);
  text.DrawText(pixels.data(), kWidth, kHeight, 0, 0, kLine);  // warms the cache
  for (auto _ : state) {
    text.SetFormat(f);
    text.DrawText(pixels.data(), kWidth, kHeight, 0, 0, kLine);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_DrawLine);

// The same blend as the renderer's, over cells fetched once before timing.
void BM_DrawLineReference(benchmark::State& state) {
  platform::FontRequest request;
  request.face = "宋体";
  request.height = -kSize;
  auto font = platform::SharedGlyphCache().Font(request);
  std::vector<std::shared_ptr<const platform::GlyphCell>> cells;
  const std::string line(kLine);
  for (std::size_t pos = 0; pos < line.size();)
    cells.push_back(platform::SharedGlyphCache().Glyph(*font, platform::NextCodePoint(line, &pos)));
  std::vector<std::uint32_t> pixels(kWidth * kHeight, 0xFF203A28u);
  const std::uint32_t r = 250, g = 230, b = 120, solid = (r << 16) | (g << 8) | b;
  for (auto _ : state) {
    int penX = 0;
    for (const auto& cell : cells) {
      const int rows = std::min(kSize, cell->height), cols = std::min(kSize, cell->width);
      for (int row = 0; row < rows; ++row) {
        const std::uint8_t* cov = cell->coverage.data() + row * cell->width;
        std::uint32_t* out = pixels.data() + row * kWidth + penX;
        for (int col = 0; col < cols; ++col) {
          const std::uint32_t a = cov[col];
          if (a == 0) continue;
          const std::uint32_t old = out[col];
          if ((old >> 24) == 0) {
            out[col] = (a << 24) | solid;
            continue;
          }
          const std::uint32_t na = 255 - a;
          out[col] = (std::max(old >> 24, a) << 24) | (((r * a + ((old >> 16) & 0xFF) * na) >> 8) << 16) |
                     (((g * a + ((old >> 8) & 0xFF) * na) >> 8) << 8) | ((b * a + (old & 0xFF) * na) >> 8);
        }
      }
      penX += cell->advance;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_DrawLineReference);

}  // namespace
