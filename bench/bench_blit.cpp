// Drawing 200 sprites of 64 x 64 onto a 1024 x 768 target: sprites with per-pixel alpha through
// the engine's blitter against pixman's OVER composite of the same sprites (premultiplied, as
// pixman wants them), and keyed sprites against a plain loop that copies the same rectangles; the
// alpha sprites turned as well.
//
// The buffers lie as the program's do, the same in every run: the target is a picture laid out as
// the screen's back buffer (a mapping of its own, the rows of a 1024-pixel screen padded), the
// sprite 16 bytes past a page's start. Where the allocator happened to put them decided the
// figures before: a read of the sprite that follows a store to the same place in a 4 KiB page of
// the target waits for that store, and with rows exactly 4 KiB apart how often that happened
// changed with the buffers' addresses from one process to the next.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/resources/image_blitter.h"
#include "platform/gdi/surface.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kSprites = 200, kSide = 64;
constexpr std::uint32_t kBackground = 0xFF204060u;

// The target: a picture as the program's back buffer is made, filled with the background.
platform::Surface Target() {
  platform::Surface target;
  target.SetRowPadding(true);
  target.Resize(kWidth, kHeight);
  target.Fill(kBackground);
  return target;
}

BlitTarget TargetOf(platform::Surface& s) { return BlitTarget{s.Row(0), s.Width(), s.Height(), s.Stride()}; }

// Sprite pixels at a fixed place: 16 bytes past the start of a page of their own.
struct PlacedPixels {
  static constexpr std::size_t kPage = 4096, kOffset = 16;
  explicit PlacedPixels(const std::vector<std::uint32_t>& from)
      : block(static_cast<std::uint8_t*>(
            std::aligned_alloc(kPage, (from.size() * 4 + kOffset + kPage - 1) / kPage * kPage))) {
    std::memcpy(data(), from.data(), from.size() * 4);
  }
  std::uint32_t* data() { return reinterpret_cast<std::uint32_t*>(block.get() + kOffset); }
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> block;
};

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

ImageRecord Record(PlacedPixels& px, UINT flags) {
  ImageRecord r;
  r.width = r.height = kSide;
  r.frameCount = 1;
  r.flags = flags;
  r.colorKey = IMAGE_DEFAULT_COLOR_KEY;
  r.pixels = reinterpret_cast<BYTE*>(px.data());
  r.pixelBytes = kSide * kSide * 4;
  return r;
}

void DrawSprites(benchmark::State& state, UINT flags, bool keyed, double angle = 0.0) {
  platform::Surface target = Target();
  PlacedPixels px(Sprite(keyed));
  const ImageRecord record = Record(px, flags);
  const std::vector<POINT> at = Positions();
  const BlitTarget t = TargetOf(target);
  for (auto _ : state) {
    for (const POINT& p : at) {
      EntityPlacement placement;
      placement.viewX = placement.x = p.x + kSide / 2;
      placement.viewY = placement.y = p.y + kSide / 2;
      placement.w = placement.h = kSide;
      placement.angle = angle;
      ImageBlitter::Draw(t, placement, record, 0, 0, kSide, kSide, 1.0, BLIT_NO_MATTE);
    }
    benchmark::DoNotOptimize(t.pixels);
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
  platform::Surface target = Target();
  std::vector<std::uint32_t> premultiplied = Sprite(false);
  for (std::uint32_t& p : premultiplied) {  // pixman composites premultiplied colours
    const std::uint32_t a = p >> 24;
    std::uint32_t out = a << 24;
    for (int shift : {0, 8, 16}) out |= (((p >> shift) & 0xFF) * a / 255) << shift;
    p = out;
  }
  PlacedPixels px(premultiplied);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target.Row(0), target.Stride() * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, px.data(), kSide * 4);
  const std::vector<POINT> at = Positions();
  for (auto _ : state) {
    for (const POINT& p : at)
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, p.x, p.y, kSide, kSide);
    benchmark::DoNotOptimize(target.Row(0));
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
  platform::Surface target = Target();
  PlacedPixels px(Sprite(true));
  const ImageRecord record = Record(px, IMGF_TRANSPARENT);
  // Read through volatile, so the compiler cannot take them for the constant they start as.
  const volatile WORD sides[2] = {record.width, record.height};
  const int width = sides[0], height = sides[1];
  const std::vector<POINT> at = Positions();
  for (auto _ : state) {
    for (const POINT& p : at)
      for (int y = 0; y < height; ++y) {
        std::uint32_t* d = target.Row(p.y + y) + p.x;
        const std::uint32_t* s = px.data() + y * width;
        for (int x = 0; x < width; ++x) d[x] = s[x];
      }
    benchmark::DoNotOptimize(target.Row(0));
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
