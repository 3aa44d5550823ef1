// Canvases and particle bursts as pixels: pictures drawn into a canvas, canvases and bursts
// composed by the screen through the canvas painter, and the canvas's pixel hit test. Two frames
// are written as PNG files for a person to look at.
#include "engine/scene/canvas_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/resources/image_blitter.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/particle_entity.h"
#include "engine/scene/picture_entity.h"
#include "engine/scene/picture_painter.h"
#include "engine/scene/screen.h"
#include "platform/base/clock.h"
#include "tests/engine/scene/scene_test_support.h"

namespace {

using scenetest::TargetDC;

constexpr std::uint32_t Argb(int a, int r, int g, int b) {
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
         (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}
constexpr std::uint32_t kMagenta = 0xFFFF00FFu;

// An opaque pixel drawn over an opaque one by the alpha rule: every mix divides by 256, so
// each channel becomes (c * 255) >> 8.
constexpr std::uint32_t OverOpaque(std::uint32_t c) {
  return (((c >> 16 & 0xFF) * 255 >> 8) << 16) | (((c >> 8 & 0xFF) * 255 >> 8) << 8) |
         ((c & 0xFF) * 255 >> 8);
}

// True-colour pictures made here, found by id through the picture lookup.
class PainterPictures {
 public:
  PainterPictures() {
    s_current = this;
    SetPictureLookup(&Lookup);
  }
  ~PainterPictures() {
    SetPictureLookup(nullptr);
    s_current = nullptr;
  }
  UINT Make(int w, int h, UINT flags, const std::function<std::uint32_t(int, int)>& pixel, int frames = 1) {
    auto& p = *m_all.emplace_back(std::make_unique<Picture>());
    p.pixels.resize(static_cast<std::size_t>(w) * h * frames);
    for (int y = 0; y < h * frames; ++y)
      for (int x = 0; x < w; ++x) p.pixels[static_cast<std::size_t>(y) * w + x] = pixel(x, y);
    p.record.id = static_cast<UINT>(m_all.size());
    p.record.width = static_cast<WORD>(w);
    p.record.height = static_cast<WORD>(h);
    p.record.frameCount = static_cast<WORD>(frames);
    p.record.flags = flags;
    p.record.colorKey = IMAGE_DEFAULT_COLOR_KEY;
    p.record.pixels = reinterpret_cast<BYTE*>(p.pixels.data());
    p.record.pixelBytes = static_cast<UINT>(p.pixels.size() * 4);
    return p.record.id;
  }
  const ImageRecord& Record(UINT id) const { return m_all[id - 1]->record; }
  ImageFrameRef Frame(UINT id, UINT frame) const { return GetImageFrameRef(Record(id), frame); }

 private:
  struct Picture {
    std::vector<std::uint32_t> pixels;
    ImageRecord record;
  };
  static const ImageRecord* Lookup(UINT id) {
    if (!s_current || id == 0 || id > s_current->m_all.size()) return nullptr;
    return &s_current->m_all[id - 1]->record;
  }
  static inline PainterPictures* s_current = nullptr;
  std::vector<std::unique_ptr<Picture>> m_all;
};

// A tile with a one-pixel magenta border (opaque, the key colour), a gradient inside.
std::uint32_t Tile(int x, int y, int w, int h) {
  if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return kMagenta;
  return Argb(255, 40 + 9 * x, 90 + 7 * y, 200 - 5 * x);
}

// A soft disc with per-pixel alpha: opaque inside radius r - 2, fading to 0 at r.
std::uint32_t Disc(int x, int y, int size, int r, int g, int b) {
  const double c = (size - 1) / 2.0, d = std::hypot(x - c, y - c), radius = size / 2.0;
  const double a = std::clamp((radius - d) / 2.0, 0.0, 1.0);
  return Argb(static_cast<int>(a * 255), r, g, b);
}

class CanvasPainting : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.SetTicks(5000);
    tile = pics.Make(20, 16, IMGF_TRANSPARENT, [](int x, int y) { return Tile(x, y, 20, 16); });
    disc = pics.Make(12, 12, IMGF_ALPHA, [](int x, int y) { return Disc(x, y, 12, 255, 200, 40); });
    // Three 10 x 10 frames stacked: red, green, blue.
    strip = pics.Make(
        10, 10, 0,
        [](int, int y) {
          return y < 10 ? Argb(255, 220, 30, 30) : y < 20 ? Argb(255, 30, 200, 30) : Argb(255, 30, 30, 220);
        },
        3);
    // An arrow pointing right, keyed (no per-pixel alpha): transparent pixels have alpha 0.
    arrow = pics.Make(9, 5, IMGF_TRANSPARENT, [](int x, int y) {
      return y == 2 || (x >= 5 && std::abs(y - 2) <= 8 - x) ? Argb(255, 250, 250, 250) : 0x00FF00FFu;
    });
    backdrop =
        pics.Make(160, 120, 0, [](int x, int y) { return Argb(255, 16 + x / 8, 24 + y / 6, 48 + y / 3); });
    canvasEntity.Init(0, 0, 1, 1, 0.0, 1, 1, 1.0);
    canvasEntity.SetId(1);
  }
  std::uint32_t At(int x, int y) {
    CanvasData* c = CanvasEntity::Data(canvasEntity);
    return c->pixels[static_cast<std::size_t>(y) * c->width + x];
  }

  platform::FakeClock clock;
  platform::ScopedTimeSource time{&clock};
  PainterPictures pics;
  UINT tile = 0, disc = 0, strip = 0, arrow = 0, backdrop = 0;
  Entity canvasEntity{ENTITY_CANVAS};
};

TEST_F(CanvasPainting, DrawImageBlitsTheFrameAndAppliesTheKey) {
  const std::uint32_t white = 0xFFFFFFFFu;
  // Where and how the picture is drawn: corner, size, angle and blend.
  struct Spot {
    int x, y, w, h;
    double angle, blend;
  };
  struct Case {
    const char* name;
    Spot at;
    UINT matte;
    ImageFrameRef frame;
    bool drawn;
    std::vector<std::tuple<int, int, std::uint32_t>> pixels;  // canvas pixels afterwards
  };
  const UINT none = BLIT_NO_MATTE;
  const Case cases[] = {
      {"natural size at (5, 4)",
       {5, 4, 20, 16, 0.0, 1.0},
       none,
       pics.Frame(tile, 0),
       true,
       {{6, 5, Tile(1, 1, 20, 16)},
        {4, 4, white},
        {24, 19, 0x00FF00FFu},
        {25, 19, white},
        {5, 4, 0x00FF00FFu}}},
      {"frame 2 of a strip",
       {0, 0, 10, 10, 0.0, 1.0},
       none,
       pics.Frame(strip, 2),
       true,
       {{0, 0, Argb(255, 30, 30, 220)}, {9, 9, Argb(255, 30, 30, 220)}, {10, 10, white}}},
      {"size 0 takes the canvas's",
       {0, 0, 0, 0, 0.0, 1.0},
       none,
       pics.Frame(strip, 1),
       true,
       {{0, 0, Argb(255, 30, 200, 30)}, {39, 29, Argb(255, 30, 200, 30)}}},
      // Blend 0.5 is the byte 127: (220 * 127 + 0 * 128) >> 8.
      {"half blend over a black matte",
       {0, 0, 10, 10, 0.0, 0.5},
       0x000000,
       pics.Frame(strip, 0),
       true,
       {{3, 3, Argb(255, (220 * 127) >> 8, (30 * 127) >> 8, (30 * 127) >> 8)}}},
      {"wholly left of the canvas",
       {-25, 3, 20, 16, 0.0, 1.0},
       none,
       pics.Frame(tile, 0),
       false,
       {{0, 3, white}}},
      {"wholly below the canvas",
       {3, 30, 20, 16, 0.0, 1.0},
       none,
       pics.Frame(tile, 0),
       false,
       {{3, 29, white}}},
      {"picture id 0", {0, 0, 10, 10, 0.0, 1.0}, none, ImageFrameRef{}, false, {{0, 0, white}}},
      {"an unknown picture",
       {0, 0, 10, 10, 0.0, 1.0},
       none,
       ImageFrameRef{77, 0, 0, 10, 10, nullptr},
       false,
       {{0, 0, white}}},
      // Turned by 90 degrees, the 10 x 10 square still covers itself.
      {"turned a quarter",
       {10, 10, 10, 10, 90.0, 1.0},
       none,
       pics.Frame(strip, 0),
       true,
       {{14, 14, Argb(255, 220, 30, 30)}, {8, 14, white}}},
      // Its circle reaches into the canvas although the rectangle does not.
      {"turned, only the circle meets",
       {-11, 5, 10, 10, 45.0, 1.0},
       none,
       pics.Frame(strip, 0),
       true,
       {{20, 20, white}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(CanvasEntity::Setup(canvasEntity, 40, 30, RGB(255, 255, 255)));
    EXPECT_EQ(CanvasEntity::DrawImage(canvasEntity, c.at.x, c.at.y, c.frame, c.at.w, c.at.h, c.at.angle,
                                      c.at.blend, c.matte),
              c.drawn)
        << c.name;
    for (auto [x, y, v] : c.pixels) EXPECT_EQ(At(x, y), v) << c.name << " at " << x << "," << y;
  }
  // An entity that is no canvas is left alone.
  Entity plain(ENTITY_BASE);
  EXPECT_FALSE(CanvasEntity::DrawImage(plain, 0, 0, pics.Frame(tile, 0), 0, 0, 0.0, 1.0, BLIT_NO_MATTE));
}

TEST_F(CanvasPainting, ATransparentCanvasTakesPerPixelAlphaFromThePicture) {
  ASSERT_TRUE(CanvasEntity::Setup(canvasEntity, 12, 12, CANVAS_COLOR_KEY));
  ASSERT_TRUE(
      CanvasEntity::DrawImage(canvasEntity, 0, 0, pics.Frame(disc, 0), 12, 12, 0.0, 1.0, BLIT_NO_MATTE));
  // Nothing was below: the disc's pixels are copied, soft edge included.
  EXPECT_EQ(At(6, 6), Disc(6, 6, 12, 255, 200, 40));
  EXPECT_EQ(At(0, 5), Disc(0, 5, 12, 255, 200, 40));
  EXPECT_EQ(At(0, 0) >> 24, 0u);
}

TEST_F(CanvasPainting, ResizeScalesAsTheBlitterDoes) {
  ASSERT_TRUE(CanvasEntity::Setup(canvasEntity, 20, 16, RGB(0, 0, 0)));
  ASSERT_TRUE(
      CanvasEntity::DrawImage(canvasEntity, 0, 0, pics.Frame(tile, 0), 0, 0, 0.0, 1.0, BLIT_NO_MATTE));
  const std::vector<std::uint32_t> before(CanvasEntity::GetPixels(canvasEntity),
                                          CanvasEntity::GetPixels(canvasEntity) + 20 * 16);
  CanvasEntity::Resize(canvasEntity, 33, 7);
  CanvasData* c = CanvasEntity::Data(canvasEntity);
  EXPECT_EQ(std::vector<std::uint32_t>(c->pixels.begin(), c->pixels.end()),
            ImageBlitter::ScaleCopy32(before.data(), 20, 0, 0, 20, 16, 33, 7));
  EXPECT_EQ(c->byteSize, 33u * 7 * 4);
  // Sides a picture cannot have are refused, as are sizes below 1.
  for (auto [w, h] : {std::pair{CANVAS_MAX_SIDE + 1, 1}, {1, CANVAS_MAX_SIDE + 1}, {0, 1}}) {
    CanvasEntity::Resize(canvasEntity, w, h);
    EXPECT_EQ(c->width, 33) << w << " x " << h;
    EXPECT_FALSE(CanvasEntity::Setup(canvasEntity, w, h, 0)) << w << " x " << h;
  }
}

// A screen with the canvas painter (and the picture painter for the backdrop).
class CanvasScene : public CanvasPainting {
 protected:
  void SetUp() override {
    CanvasPainting::SetUp();
    screen.Create(nullptr, 160, 120);
    pictures.Install(&screen);
    painter.Install(&screen);
    ASSERT_EQ(screen.SetBackgroundMode(BACKGROUND_IMAGE), SCREEN_OK);
    ASSERT_EQ(screen.SetBackgroundImage(backdrop, 0, 0, 160, 120, 0), SCREEN_OK);
  }
  void TearDown() override {
    for (Entity& e : pool) e.RemoveFromScreen();  // the screen goes first
  }
  Entity& Canvas(int layer, int x, int y, int w, int h, COLORREF fill) {
    Entity& e = pool.emplace_back(ENTITY_CANVAS, &CanvasEntity::Release);
    e.Init(x, y, w, h, 0.0, 1, 1, 1.0);
    e.SetId(++lastId);
    EXPECT_TRUE(CanvasEntity::Setup(e, w, h, fill));
    e.AddToScreen(&screen, layer);
    return e;
  }
  std::uint32_t Backdrop(int x, int y) const {
    return reinterpret_cast<const std::uint32_t*>(pics.Record(backdrop).pixels)[y * 160 + x];
  }

  Screen screen;
  PicturePainter pictures;
  CanvasPainter painter;
  std::deque<Entity> pool;
  UINT lastId = 10;
};

TEST_F(CanvasScene, ACanvasWithPicturesDrawnIntoIt) {
  Entity& panel = Canvas(2, 80, 60, 120, 80, CANVAS_COLOR_KEY);
  CanvasEntity::DrawBorder(panel, RGB(250, 220, 120));
  for (int i = 0; i < 4; ++i)
    CanvasEntity::DrawImage(panel, 6 + 28 * i, 6, pics.Frame(tile, 0), 20 + 2 * i, 16 + 2 * i, 0.0, 1.0,
                            BLIT_NO_MATTE);
  for (int i = 0; i < 3; ++i)
    CanvasEntity::DrawImage(panel, 8 + 36 * i, 34, pics.Frame(strip, i), 24, 24, 30.0 * i, 1.0,
                            BLIT_NO_MATTE);
  CanvasEntity::DrawImage(panel, 100, 58, pics.Frame(disc, 0), 0 + 14, 14, 0.0, 1.0, BLIT_NO_MATTE);
  // A second canvas at half blend over a dark matte, and a small canvas made twice as wide
  // inside its unchanged rectangle.
  Entity& shade = Canvas(3, 30, 100, 40, 24, RGB(255, 255, 255));
  CanvasEntity::SetDrawColorKey(shade, RGB(0, 0, 64));
  shade.SetBlend(0.5);
  shade.Redraw();
  Entity& wide = Canvas(3, 130, 105, 20, 10, RGB(200, 40, 40));
  for (int y = 0; y < 10; ++y) CanvasEntity::SetPixel(wide, 19, y, RGB(40, 200, 40));
  CanvasEntity::Resize(wide, 40, 10);
  TargetDC window(160, 120);
  ASSERT_EQ(screen.Render(0, window.dc), 0);
  ASSERT_TRUE(platform::SaveSurfacePng(window.Surface(), "canvas_with_pictures.png"));

  // The canvas's transparent inside shows the backdrop; the key border of each tile too.
  EXPECT_EQ(window.Pixel(80, 80), Backdrop(80, 80));
  EXPECT_EQ(window.Pixel(20 + 6, 20 + 6), Backdrop(26, 26));
  EXPECT_EQ(window.Pixel(20 + 7, 20 + 7) & 0xFFFFFF, OverOpaque(Tile(1, 1, 20, 16)));
  EXPECT_EQ(window.Pixel(20, 20) & 0xFFFFFF, OverOpaque(0xFADC78u));  // the border, RGB(250, 220, 120)
  EXPECT_EQ(window.Pixel(20 + 8 + 12, 20 + 34 + 12) & 0xFFFFFF, OverOpaque(0xDC1E1Eu));  // red frame 0
  // Half blend scales the canvas's alpha to (255 * 127) >> 8 = 126, mixed over the matte.
  EXPECT_EQ(window.Pixel(30, 100) & 0xFFFFFF,
            Argb(0, (255 * 126) >> 8, (255 * 126) >> 8, (255 * 126 + 64 * 129) >> 8));
  // The doubled canvas is squeezed back into 20 x 10: its green last column is the last column.
  EXPECT_EQ(window.Pixel(120 + 19, 100 + 5) & 0xFFFFFF, OverOpaque(0x28C828u));
  EXPECT_EQ(window.Pixel(120 + 10, 100 + 5) & 0xFFFFFF, OverOpaque(0xC82828u));
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) ASSERT_NE(window.Pixel(x, y) & 0xFFFFFF, 0xFF00FFu) << x << "," << y;
}

TEST_F(CanvasScene, CanvasesAreHitWhereTheirPixelsAreNotTransparent) {
  Entity& c = Canvas(2, 50, 50, 20, 10, CANVAS_COLOR_KEY);
  for (int x = 0; x < 10; ++x) CanvasEntity::SetPixel(c, x, 4, RGB(1, 2, 3));  // a bar in the left half
  c.SetDrawFlags(DRAW_HIT_PIXELS);
  c.SetHitTestable(1);
  c.Redraw();
  // The canvas's rectangle starts at (40, 45); the layer takes points strictly inside it.
  EXPECT_EQ(screen.HitTest(41, 49), c.GetId());
  EXPECT_EQ(screen.HitTest(49, 49), c.GetId());
  EXPECT_EQ(screen.HitTest(50, 49), 0u);  // past the bar
  EXPECT_EQ(screen.HitTest(41, 48), 0u);  // above it
  // Made twice as wide, the canvas is drawn into the same rectangle, and tested as drawn.
  CanvasEntity::Resize(c, 40, 10);
  EXPECT_EQ(screen.HitTest(49, 49), c.GetId());
  EXPECT_EQ(screen.HitTest(50, 49), 0u);
  // Made smaller, the point maps to the pixel that is drawn there, never past the buffer.
  CanvasEntity::Resize(c, 3, 2);
  EXPECT_EQ(screen.HitTest(59, 54), 0u);
  EXPECT_EQ(screen.HitTest(41, 46), 0u);
  // Without pixel testing the whole rectangle is hit.
  c.SetDrawFlags(0);
  c.Redraw();
  EXPECT_EQ(screen.HitTest(59, 54), c.GetId());
}

// The pixel test itself, asked of the painter directly: points past the drawn rectangle are never
// solid, also where the canvas is wider than its rectangle (the last column would map to a pixel),
// and any alpha above 0 is solid.
TEST_F(CanvasScene, ThePixelTestEndsAtTheRectangleAndTakesAnyAlpha) {
  Entity& c = Canvas(2, 50, 50, 4, 2, CANVAS_COLOR_KEY);
  CanvasEntity::Resize(c, 8, 4);  // drawn squeezed into 4 x 2: point (i, j) shows pixel (2i, 2j)
  CanvasData* data = CanvasEntity::Data(c);
  for (std::uint32_t& p : data->pixels) p = Argb(255, 9, 9, 9);
  ScreenItem item;
  item.kindData = c.GetKindData();
  item.placement = const_cast<EntityPlacement*>(&c.Placement());
  EXPECT_TRUE(painter.IsSolid(item, 3, 1));
  EXPECT_FALSE(painter.IsSolid(item, 4, 1));   // right of the rectangle: it would map to column 7
  EXPECT_FALSE(painter.IsSolid(item, 3, 2));   // below it: it would map to row 3
  EXPECT_FALSE(painter.IsSolid(item, -1, 0));  // left of it
  // Alpha 1 is solid, alpha 0 is not.
  data->pixels[6] = Argb(1, 9, 9, 9);
  data->pixels[2 * 8 + 6] = Argb(0, 9, 9, 9);
  EXPECT_TRUE(painter.IsSolid(item, 3, 0));
  EXPECT_FALSE(painter.IsSolid(item, 3, 1));
}

// A fixed sequence of random numbers for the particles (a small linear congruential generator).
class BurstScene : public CanvasScene {
 protected:
  void SetUp() override {
    CanvasScene::SetUp();
    SetParticleRandom([this] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) & 0x7FFF);
    });
  }
  void TearDown() override {
    SetParticleRandom(nullptr);
    CanvasScene::TearDown();
  }
  Entity& Burst(int layer, int x, int y, UINT picture, int w, int h) {
    Entity& e = pool.emplace_back(ENTITY_PARTICLES, &ParticleEntity::Release);
    e.Init(x, y, 8, 8, 0.0, 1, 1, 1.0);
    e.SetId(++lastId);
    EXPECT_TRUE(ParticleEntity::Setup(e, &pics.Record(picture), 0, 0, w, h));
    e.AddToScreen(&screen, layer);
    return e;
  }
  std::uint32_t seed = 7;
};

TEST_F(BurstScene, ABurstMidFlight) {
  Entity& fountain = Burst(2, 80, 100, disc, 12, 12);
  ParticleEntity::SetCallbacks(fountain, &ParticleEntity::SpawnParticle,
                               &ParticleEntity::UpdateRisingParticle);
  ParticleEntity::Restart(fountain, 40, 30, std::make_unique<SpawnParams>(70, 10, 40, 3, 0));
  ParticleEntity::Start(fountain, 1);
  DWORD now = GetTickCount();
  for (int frame = 0; frame < 24; ++frame) ParticleEntity::Step(fountain, now += 30);
  ParticleBurst* b = ParticleEntity::Data(fountain);
  ASSERT_GT(b->liveCount, 5u);
  TargetDC window(160, 120);
  screen.SetFullRedraw(1);
  ASSERT_EQ(screen.Render(now, window.dc), 0);
  ASSERT_TRUE(platform::SaveSurfacePng(window.Surface(), "particle_burst.png"));

  // Every live particle's centre shows its colour mixed by its alpha over what lies below.
  int checked = 0;
  for (const auto& p : b->particles) {
    const int x = p->originX + p->offsetX, y = p->originY + p->offsetY;
    if (x < 0 || y < 0 || x >= 160 || y >= 120 || p->alpha < 0.3) continue;
    const std::uint32_t v = window.Pixel(x, y);
    EXPECT_GT((v >> 16) & 0xFF, (Backdrop(x, y) >> 16) & 0xFF) << x << "," << y;
    EXPECT_GT((v >> 8) & 0xFF, (Backdrop(x, y) >> 8) & 0xFF) << x << "," << y;
    ++checked;
  }
  EXPECT_GT(checked, 3);
  // Far from the fountain nothing was drawn.
  EXPECT_EQ(window.Pixel(5, 5), Backdrop(5, 5));
}

// Frames composed through dirty rectangles while bursts fly, speed up and die leave the window as
// a full composition would: every particle's old place is restored and its new one presented,
// also on the step where the last one dies.
TEST_F(BurstScene, DirtyFramesOfFlyingBurstsEqualAFullRedraw) {
  Entity& rising = Burst(2, 60, 110, disc, 12, 12);
  ParticleEntity::SetCallbacks(rising, &ParticleEntity::SpawnParticle, &ParticleEntity::UpdateRisingParticle);
  ParticleEntity::Restart(rising, 12, 40, std::make_unique<SpawnParams>(40, 10, 25, 2, 2));
  ParticleEntity::Start(rising, 1);
  Entity& drifting = Burst(3, 110, 60, arrow, 9, 5);
  ParticleEntity::Restart(drifting, 10, 20, nullptr);
  ParticleEntity::Start(drifting, 1);
  TargetDC window(160, 120);
  DWORD now = GetTickCount();
  ASSERT_EQ(screen.Render(now, window.dc), 0);
  for (int frame = 1; frame <= 160; ++frame) {
    now += 30;
    ParticleEntity::Step(rising, now);
    ParticleEntity::Step(drifting, now);
    screen.Render(now, window.dc);
    if (frame % 20 == 0) {
      const std::string difference = scenetest::CompareWithFullRedraw(screen, window, "flying_bursts");
      ASSERT_TRUE(difference.empty()) << "frame " << frame << ": " << difference;
      screen.SetFullRedraw(0);
    }
  }
  // Both bursts have ended by now, and nothing of them is left on the window.
  EXPECT_EQ(ParticleEntity::Data(rising)->liveCount, 0u);
  EXPECT_EQ(ParticleEntity::Data(drifting)->liveCount, 0u);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) ASSERT_EQ(window.Pixel(x, y), Backdrop(x, y)) << x << "," << y;
}

TEST_F(BurstScene, ParticlesAreDrawnAtTheirPlaceWithTheirAlphaAndAngle) {
  // Layer 1 scrolls: the view's centre moved by (30, 20) moves every particle by (-30, -20).
  screen.SetWorldSize(320, 240);
  screen.SetViewCentre(110, 80, 1);
  Entity& e = Burst(1, 100, 60, arrow, 9, 5);
  ParticleBurst* b = ParticleEntity::Data(e);
  auto add = [&](int ox, int oy, double alpha, double angle) {
    auto p = std::make_unique<Particle>();
    p->originX = ox;
    p->originY = oy;
    p->alpha = alpha;
    p->angle = angle;
    p->life = 5;
    b->particles.push_back(std::move(p));
    ++b->liveCount;
  };
  add(60, 40, 1.0, 0.0);   // centre (60, 40) in the world: (30, 20) on the screen
  add(100, 40, 0.5, 0.0);  // half alpha, (70, 20)
  add(60, 80, 1.0, 90.0);  // a quarter turn, (30, 60): the arrow points up
  add(100, 80, 0.0, 0.0);  // alpha 0: not drawn
  add(140, 80, 1.0, 0.7);  // an angle whose whole part is 0 draws unturned
  TargetDC window(160, 120);
  screen.SetFullRedraw(1);
  ASSERT_EQ(screen.Render(0, window.dc), 0);
  const std::uint32_t white = 0xFAFAFAu;
  // Unturned: the top-left corner is the centre less (width + 1) / 2, (height + 1) / 2.
  EXPECT_EQ(window.Pixel(30 - 5 + 8, 20 - 3 + 2) & 0xFFFFFF, white);  // the tip
  EXPECT_EQ(window.Pixel(30 - 5 + 8, 20 - 3 + 0), Backdrop(33, 17));  // transparent beside it
  const std::uint32_t under = Backdrop(70 - 5 + 8, 20 - 3 + 2), mixed = window.Pixel(73, 19);
  EXPECT_EQ((mixed >> 16) & 0xFF, (0xFA * 127 + ((under >> 16) & 0xFF) * 128) >> 8);
  // Turned a quarter the tip points up: the shaft is vertical.
  EXPECT_EQ(window.Pixel(30, 60 - 3) & 0xFFFFFF, white);
  EXPECT_EQ(window.Pixel(30 + 3, 60), Backdrop(33, 60));
  EXPECT_EQ(window.Pixel(70, 60), Backdrop(70, 60));
  EXPECT_EQ(window.Pixel(110 - 5 + 8, 60 - 3 + 2) & 0xFFFFFF, white);
}

// Bursts of one particle, placed by hand, drawn alone on a full redraw; the window's pixels.
class OneParticle : public BurstScene {
 protected:
  Particle& Add(Entity& e, int x, int y) {
    ParticleBurst* b = ParticleEntity::Data(e);
    auto p = std::make_unique<Particle>();
    p->originX = x;
    p->originY = y;
    p->alpha = 1.0;
    p->life = 5;
    Particle& q = *p;
    b->particles.push_back(std::move(p));
    ++b->liveCount;
    return q;
  }
  std::vector<std::uint32_t> Frame() {
    TargetDC window(160, 120);
    screen.SetFullRedraw(1);
    EXPECT_EQ(screen.Render(0, window.dc), 0);
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) px.push_back(window.Pixel(x, y));
    return px;
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) { return px[y * 160 + x]; }
};

// An angle whose whole part is 0 draws the particle unturned, pixel for pixel: a particle 120
// pixels wide, whose ends a turn of a degree moves by a row.
TEST_F(OneParticle, ParticlesTurnedByLessThanADegreeDrawUnturned) {
  const UINT stripes =
      pics.Make(120, 9, IMGF_TRANSPARENT, [](int x, int y) { return Argb(255, 2 * x, 25 * y, 90); });
  Entity& e = Burst(2, 80, 60, stripes, 120, 9);
  Particle& q = Add(e, 80, 60);
  const std::vector<std::uint32_t> unturned = Frame();
  for (double angle : {0.99, 0.5, -0.99}) {
    q.angle = angle;
    EXPECT_EQ(Frame(), unturned) << angle;
  }
  q.angle = 1.0;
  EXPECT_NE(Frame(), unturned);
}

// A burst with a clip rectangle draws its particles inside it only; without the flag the whole
// particle shows.
TEST_F(OneParticle, ABurstWithAClipDrawsOnlyInsideIt) {
  const UINT bar = pics.Make(40, 5, IMGF_TRANSPARENT, [](int, int) { return Argb(255, 250, 250, 250); });
  Entity& e = Burst(2, 80, 60, bar, 40, 5);
  Add(e, 80, 60);  // the bar covers x 60 to 99
  e.SetClipRect(RECT{50, 40, 84, 80});
  e.Redraw();
  std::vector<std::uint32_t> px = Frame();
  EXPECT_EQ(At(px, 60, 60) & 0xFFFFFF, 0xFAFAFAu) << "inside the clip";
  EXPECT_EQ(At(px, 83, 60) & 0xFFFFFF, At(px, 60, 60) & 0xFFFFFF);
  EXPECT_EQ(At(px, 84, 60), Backdrop(84, 60)) << "right of the clip";
  EXPECT_EQ(At(px, 99, 60), Backdrop(99, 60));
  e.SetDrawFlags(0);
  e.Redraw();
  px = Frame();
  EXPECT_EQ(At(px, 99, 60) & 0xFFFFFF, At(px, 60, 60) & 0xFFFFFF) << "no clip";
  EXPECT_EQ(At(px, 100, 60), Backdrop(100, 60));
}

}  // namespace
