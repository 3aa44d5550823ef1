// Drawing 200 sprites of 64 x 64 onto a 1024 x 768 target: sprites with per-pixel alpha through
// the engine's blitter against pixman's OVER composite of the same sprites (premultiplied, as
// pixman wants them), and keyed sprites against a plain loop that copies the same rectangles; the
// alpha sprites turned as well.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <vector>

#include "engine/resources/image_blitter.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kSprites = 200, kSide = 64;

// Sprite positions (top-left corners), the same in every benchmark.
std::vector<POINT> Positions() {
  std::vector<POINT> out;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  for (int i = 0; i < kSprites; ++i)
    out.push_back(
        POINT{static_cast<LONG>(next() % (kWidth - kSide)), static_cast<LONG>(next() % (kHeight - kSide))});
  return out;
}

// A round sprite: opaque inside, a soft edge, transparent corners; or, keyed, opaque inside and
// alpha 0 (the key) outside.
std::vector<std::uint32_t> Sprite(bool keyed) {
  std::vector<std::uint32_t> px(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = x - kSide / 2, dy = y - kSide / 2, d2 = dx * dx + dy * dy;
      int a = d2 < 24 * 24 ? 255 : d2 < 32 * 32 ? 255 - (d2 - 24 * 24) * 255 / (32 * 32 - 24 * 24) : 0;
      if (keyed) a = a > 127 ? 255 : 0;
      const std::uint32_t colour =
          (static_cast<std::uint32_t>(x * 4) << 16) | (static_cast<std::uint32_t>(y * 4) << 8) | 0x80;
      px[y * kSide + x] = a ? (static_cast<std::uint32_t>(a) << 24) | colour : 0x00FF00FFu;
    }
  return px;
}

ImageRecord Record(std::vector<std::uint32_t>& px, UINT flags) {
  ImageRecord r;
  r.width = r.height = kSide;
  r.frameCount = 1;
  r.flags = flags;
  r.colorKey = IMAGE_DEFAULT_COLOR_KEY;
  r.pixels = reinterpret_cast<BYTE*>(px.data());
  r.pixelBytes = static_cast<UINT>(px.size() * 4);
  return r;
}

void DrawSprites(benchmark::State& state, UINT flags, bool keyed, double angle = 0.0) {
  std::vector<std::uint32_t> target(kWidth * kHeight, 0xFF204060u);
  std::vector<std::uint32_t> px = Sprite(keyed);
  const ImageRecord record = Record(px, flags);
  const std::vector<POINT> at = Positions();
  const BlitTarget t{target.data(), kWidth, kHeight};
  for (auto _ : state) {
    for (const POINT& p : at) {
      EntityPlacement placement;
      placement.viewX = placement.x = p.x + kSide / 2;
      placement.viewY = placement.y = p.y + kSide / 2;
      placement.w = placement.h = kSide;
      placement.angle = angle;
      ImageBlitter::Draw(t, placement, record, 0, 0, kSide, kSide, 1.0, BLIT_NO_MATTE);
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSprites * kSide * kSide);
}

void BM_BlitAlpha(benchmark::State& state) { DrawSprites(state, IMGF_ALPHA, false); }

// The same sprites turned by the argument's degrees (nearest sampling): each row of the turned
// square is walked only where its source lies inside the sprite.
void BM_BlitAlphaTurned(benchmark::State& state) {
  DrawSprites(state, IMGF_ALPHA, false, static_cast<double>(state.range(0)));
}

void BM_BlitAlphaReference(benchmark::State& state) {
  std::vector<std::uint32_t> target(kWidth * kHeight, 0xFF204060u);
  std::vector<std::uint32_t> px = Sprite(false);
  for (std::uint32_t& p : px) {  // pixman composites premultiplied colours
    const std::uint32_t a = p >> 24;
    std::uint32_t out = a << 24;
    for (int shift : {0, 8, 16}) out |= (((p >> shift) & 0xFF) * a / 255) << shift;
    p = out;
  }
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target.data(), kWidth * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, px.data(), kSide * 4);
  const std::vector<POINT> at = Positions();
  for (auto _ : state) {
    for (const POINT& p : at)
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, p.x, p.y, kSide, kSide);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kSprites * kSide * kSide);
}

void BM_BlitKey(benchmark::State& state) { DrawSprites(state, IMGF_TRANSPARENT, true); }

// The plain loop copies each sprite's rectangle with the sides read from the picture at run
// time, as the blitter gets them: a loop over sides fixed at compile time would be a copy of 256
// bytes that the compiler unrolls into a few fixed moves, which no loop over pictures of any
// size can be.
void BM_BlitKeyReference(benchmark::State& state) {
  std::vector<std::uint32_t> target(kWidth * kHeight, 0xFF204060u);
  std::vector<std::uint32_t> px = Sprite(true);
  const ImageRecord record = Record(px, IMGF_TRANSPARENT);
  // Read through volatile, so the compiler cannot take them for the constant they start as.
  const volatile WORD sides[2] = {record.width, record.height};
  const int width = sides[0], height = sides[1];
  const std::vector<POINT> at = Positions();
  for (auto _ : state) {
    for (const POINT& p : at)
      for (int y = 0; y < height; ++y) {
        std::uint32_t* d = target.data() + (p.y + y) * kWidth + p.x;
        const std::uint32_t* s = px.data() + y * width;
        for (int x = 0; x < width; ++x) d[x] = s[x];
      }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSprites * kSide * kSide);
}

}  // namespace

BENCHMARK(BM_BlitAlpha);
BENCHMARK(BM_BlitAlphaTurned)->Arg(30)->Arg(90);
BENCHMARK(BM_BlitAlphaReference);
BENCHMARK(BM_BlitKey);
BENCHMARK(BM_BlitKeyReference);
