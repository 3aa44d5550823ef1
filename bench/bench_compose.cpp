// Composing a frame of the scene: 200 small entities over a full background at 1024 x 768, once
// with the whole screen dirty and once with one moved entity, against a plain copy of the back
// buffer's pixels. Each composes into a bitmap of its own (the frame is then copied there) and,
// as the game does, in place into the screen's own back buffer (the frame shown). The share rows
// give the moved frame's share of a full compose measured side by side; the last row moves one
// entity over a cached background picture scaled to the screen (the table's cloth).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "engine/resources/image_blitter.h"
#include "engine/scene/entity.h"
#include "engine/scene/screen.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kEntities = 200;
constexpr UINT kFillKind = 0x7E57;

// Fills the entity's rectangle with one colour: the cost of a small opaque blit. Like the
// engine's painters it keeps to the clip the screen gives when it composes one area.
class FillPainter : public ScreenKindPainter {
 public:
  void Draw(const ScreenTarget& target, const ScreenItem& item, const EntityPlacement& p, DWORD) override {
    const RECT clip = (p.drawFlags & DRAW_CLIP)
                          ? ImageBlitter::ClipRect(BlitTarget{target.pixels, target.width, target.height, target.stride}, p)
                          : RECT{0, 0, target.width, target.height};
    const int left = std::max<int>(p.viewX - HalfSide(p.w), clip.left);
    const int top = std::max<int>(p.viewY - HalfSide(p.h), clip.top);
    const int right = std::min<int>(p.viewX - HalfSide(p.w) + p.w, clip.right);
    const int bottom = std::min<int>(p.viewY - HalfSide(p.h) + p.h, clip.bottom);
    if (left >= right) return;
    for (int y = top; y < bottom; ++y)
      std::fill(target.pixels + y * target.Pitch() + left, target.pixels + y * target.Pitch() + right,
                item.kindData->pictureId);
  }
};

struct Scene {
  Scene() : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, kWidth, kHeight)) {
    old = SelectObject(dc, bitmap);
    screen.Create(nullptr, kWidth, kHeight);
    screen.SetKindPainter(kFillKind, &painter);
    unsigned v = 12345;
    for (int i = 0; i < kEntities; ++i) {
      Entity& e = entities.emplace_back();
      v = v * 1103515245u + 12345u;
      e.Init(static_cast<int>(v >> 8) % kWidth, static_cast<int>(v >> 20) % kHeight, 32, 32, 0.0, i % 7, 1,
             1.0);
      e.SetId(static_cast<UINT>(i + 1));
      auto* data = new EntityKindData;
      data->kind = kFillKind;
      data->pictureId = 0xFF000000u | v;
      e.SetKindData(data);
      e.AddToScreen(&screen, 1 + i % 4);
    }
    screen.Render(0, dc);
  }
  ~Scene() {
    for (Entity& e : entities) e.Release();
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  Screen screen;
  FillPainter painter;
  std::deque<Entity> entities;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

void ComposeFull(benchmark::State& state, bool inPlace) {
  Scene scene;
  HDC target = inPlace ? scene.screen.GetBackDC() : scene.dc;
  DWORD now = 0;
  for (auto _ : state) {
    scene.screen.InvalidateAll();
    benchmark::DoNotOptimize(scene.screen.Render(now += 30, target));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_ComposeFull(benchmark::State& state) { ComposeFull(state, false); }
void BM_ComposeFullInPlace(benchmark::State& state) { ComposeFull(state, true); }

void BM_ComposeFullReference(benchmark::State& state) {
  std::vector<std::uint32_t> from(static_cast<std::size_t>(kWidth) * kHeight, 0xFF000000u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

// One entity moved back and forth, a frame composed onto target each time.
void MoveOneAndRender(benchmark::State& state, Scene& scene, HDC target) {
  Entity& moved = scene.entities[kEntities / 2];
  DWORD now = 0;
  int step = 3;
  for (auto _ : state) {
    moved.MoveBy(step, 0);
    step = -step;
    moved.Redraw();
    benchmark::DoNotOptimize(scene.screen.Render(now += 30, target));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void ComposeOneMoved(benchmark::State& state, bool inPlace) {
  Scene scene;
  MoveOneAndRender(state, scene, inPlace ? scene.screen.GetBackDC() : scene.dc);
}

void BM_ComposeOneMoved(benchmark::State& state) { ComposeOneMoved(state, false); }
void BM_ComposeOneMovedInPlace(benchmark::State& state) { ComposeOneMoved(state, true); }

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The moved sprite's frame as a share of a full compose, in one run: a batch of moved frames and
// one full compose alternate, each timed by the thread's processor clock, so a change in the
// machine's load falls on both alike (the rows above run one after the other). The figure is
// the counter share_pct; the time is that of a batch and a full compose.
void ComposeShare(benchmark::State& state, bool inPlace) {
  constexpr int kBatch = 200;  // moved frames of about the time of one full compose
  Scene scene;
  HDC target = inPlace ? scene.screen.GetBackDC() : scene.dc;
  Entity& moved = scene.entities[kEntities / 2];
  DWORD now = 0;
  int step = 3;
  double movedSeconds = 0, fullSeconds = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    for (int i = 0; i < kBatch; ++i) {
      moved.MoveBy(step, 0);
      step = -step;
      moved.Redraw();
      benchmark::DoNotOptimize(scene.screen.Render(now += 30, target));
    }
    const double between = ThreadSeconds();
    scene.screen.InvalidateAll();
    benchmark::DoNotOptimize(scene.screen.Render(now += 30, target));
    const double end = ThreadSeconds();
    movedSeconds += between - start;
    fullSeconds += end - between;
  }
  state.counters["share_pct"] = fullSeconds > 0 ? 100.0 * movedSeconds / kBatch / fullSeconds : 0.0;
}

void BM_ComposeOneMovedShare(benchmark::State& state) { ComposeShare(state, false); }
void BM_ComposeOneMovedShareInPlace(benchmark::State& state) { ComposeShare(state, true); }

// The table's case: the same scene over a cached indexed background picture of another size than
// the screen (744 x 710, as the table cloth, scaled to 1024 x 768), one entity moved a frame.
// Its changed areas restore the background: the reference is the same over a plain fill
// (BM_ComposeOneMoved).
class ClothPictures : public ScreenPictureSource {
 public:
  static constexpr int kClothWidth = 744, kClothHeight = 710;
  ClothPictures() : m_indices(static_cast<std::size_t>(kClothWidth) * kClothHeight), m_palette(3 * 256) {
    for (int y = 0; y < kClothHeight; ++y)
      for (int x = 0; x < kClothWidth; ++x)
        m_indices[static_cast<std::size_t>(y) * kClothWidth + x] = static_cast<BYTE>((x / 3 + y / 5) & 0xFF);
    for (int i = 0; i < 256; ++i) {
      m_palette[3 * i] = static_cast<BYTE>(20 + i / 8);
      m_palette[3 * i + 1] = static_cast<BYTE>(90 + i / 4);
      m_palette[3 * i + 2] = static_cast<BYTE>(60 + i / 6);
    }
    m_cloth.width = kClothWidth;
    m_cloth.height = kClothHeight;
    m_cloth.frameCount = 1;
    m_cloth.flags = IMGF_OWN_PALETTE;
    m_cloth.colorKey = IMAGE_NO_KEY_INDEX;
    m_cloth.pixels = m_indices.data();
    m_cloth.pixelBytes = static_cast<UINT>(m_indices.size());
    m_cloth.palette = m_palette.data();
    m_cloth.paletteCount = 256;
  }
  bool GetPictureSize(UINT, int* width, int* height) override {
    *width = kClothWidth;
    *height = kClothHeight;
    return true;
  }
  bool GetPictureStamp(UINT, ScreenPictureStamp* out) override {
    *out = ScreenPictureStamp{m_cloth.pixels, m_cloth.palette, m_cloth.colorKey,
                              m_cloth.flags,  kClothWidth,     kClothHeight};
    return true;
  }
  void DrawPicture(const ScreenTarget& target, UINT, int sx, int sy, int w, int h,
                   const EntityPlacement& placement) override {
    EntityPlacement p = placement;
    ImageBlitter::Draw(BlitTarget{target.pixels, target.width, target.height, target.stride}, p, m_cloth, sx,
                       sy, w, h, 1.0, BLIT_NO_MATTE);
  }

 private:
  std::vector<BYTE> m_indices, m_palette;
  ImageRecord m_cloth;
};

void BM_ComposeOneMovedOnScaledPicture(benchmark::State& state) {
  Scene scene;
  ClothPictures cloth;
  scene.screen.SetPictureSource(&cloth);
  scene.screen.SetBackgroundImage(1, 0, 0, ClothPictures::kClothWidth, ClothPictures::kClothHeight,
                                  BACKGROUND_CACHED);
  scene.screen.Render(0, scene.dc);
  MoveOneAndRender(state, scene, scene.dc);
}

}  // namespace

BENCHMARK(BM_ComposeFull);
BENCHMARK(BM_ComposeFullInPlace);
BENCHMARK(BM_ComposeFullReference);
BENCHMARK(BM_ComposeOneMoved);
BENCHMARK(BM_ComposeOneMovedInPlace);
BENCHMARK(BM_ComposeOneMovedShare);
BENCHMARK(BM_ComposeOneMovedShareInPlace);
BENCHMARK(BM_ComposeOneMovedOnScaledPicture);
