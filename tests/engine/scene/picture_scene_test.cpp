// Scenes of real pictures drawn by the screen through the picture painter: a composed frame
// written as PNG for a person to look at, pixel hit tests, and seeded random scenes whose
// dirty-rectangle frames must equal one full composition, with turned, scaled, keyed, indexed
// and alpha pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/picture_entity.h"
#include "engine/scene/picture_painter.h"
#include "engine/scene/screen.h"
#include "platform/base/clock.h"
#include "tests/engine/scene/scene_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using scenetest::ComparePictures;
using scenetest::TargetDC;

// Pictures made here, kept for the life of the test.
class Pictures {
 public:
  Pictures() {
    s_current = this;
    SetPictureLookup(&Lookup);
  }
  ~Pictures() {
    SetPictureLookup(nullptr);
    s_current = nullptr;
  }

  // A true-colour picture from a function of (x, y) -> 0xAARRGGBB.
  template <class F>
  UINT TrueColour(int w, int h, UINT flags, F pixel, int frames = 1) {
    auto& p = Add();
    p.pixels32.resize(static_cast<std::size_t>(w) * h * frames);
    for (int y = 0; y < h * frames; ++y)
      for (int x = 0; x < w; ++x) p.pixels32[static_cast<std::size_t>(y) * w + x] = pixel(x, y);
    p.record.width = static_cast<WORD>(w);
    p.record.height = static_cast<WORD>(h);
    p.record.frameCount = static_cast<WORD>(frames);
    p.record.flags = flags;
    p.record.colorKey = IMAGE_DEFAULT_COLOR_KEY;
    p.record.pixels = reinterpret_cast<BYTE*>(p.pixels32.data());
    p.record.pixelBytes = static_cast<UINT>(p.pixels32.size() * 4);
    return p.record.id;
  }
  // An indexed picture: index(x, y) -> {index, alpha}; alpha is kept with IMGF_ALPHA.
  template <class F>
  UINT Indexed(int w, int h, UINT flags, UINT key, const std::vector<std::uint32_t>& rgb, F index) {
    auto& p = Add();
    const int unit = (flags & IMGF_ALPHA) ? 2 : 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::pair<int, int> v = index(x, y);
        p.bytes.push_back(static_cast<BYTE>(v.first));
        if (unit == 2) p.bytes.push_back(static_cast<BYTE>(v.second));
      }
    for (std::uint32_t c : rgb) {
      p.palette.push_back(static_cast<BYTE>(c >> 16));
      p.palette.push_back(static_cast<BYTE>(c >> 8));
      p.palette.push_back(static_cast<BYTE>(c));
    }
    p.record.width = static_cast<WORD>(w);
    p.record.height = static_cast<WORD>(h);
    p.record.frameCount = 1;
    p.record.flags = flags | IMGF_OWN_PALETTE;
    p.record.colorKey = key;
    p.record.pixels = p.bytes.data();
    p.record.pixelBytes = static_cast<UINT>(p.bytes.size());
    p.record.palette = p.palette.data();
    p.record.paletteCount = static_cast<WORD>(rgb.size());
    return p.record.id;
  }

 private:
  struct Picture {
    std::vector<std::uint32_t> pixels32;
    std::vector<BYTE> bytes, palette;
    ImageRecord record;
  };
  Picture& Add() {
    auto& p = m_pictures.emplace_back(std::make_unique<Picture>());
    p->record.id = static_cast<UINT>(m_pictures.size());
    return *p;
  }
  static const ImageRecord* Lookup(UINT id) {
    if (!s_current || id == 0 || id > s_current->m_pictures.size()) return nullptr;
    return &s_current->m_pictures[id - 1]->record;
  }
  std::vector<std::unique_ptr<Picture>> m_pictures;
  static inline Pictures* s_current = nullptr;
};

std::uint32_t Rgb(int r, int g, int b, int a = 255) {
  auto c = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// The picture set of the scenes: 1 a sky gradient, 2 a round sprite with a soft alpha edge, 3 a
// keyed star (magenta key at alpha 0), 4 an indexed tile with a transparent index, 5 an indexed
// gem with alpha, 6 a strip of three coloured frames.
void MakePictureSet(Pictures& pics) {
  pics.TrueColour(320, 240, 0, [](int x, int y) { return Rgb(40 + y / 3, 80 + y / 2, 160 + x / 4); });
  pics.TrueColour(48, 48, IMGF_ALPHA, [](int x, int y) {
    const double d = std::hypot(x - 23.5, y - 23.5);
    const int a = d < 18 ? 255 : d < 24 ? static_cast<int>((24 - d) / 6 * 255) : 0;
    return Rgb(255 - 3 * y, 120 + 2 * x, 40, a);
  });
  pics.TrueColour(40, 40, IMGF_TRANSPARENT, [](int x, int y) {
    const double a = std::atan2(y - 19.5, x - 19.5), r = std::hypot(x - 19.5, y - 19.5);
    const bool inside = r < 9 + 9 * std::fabs(std::cos(2.5 * a));
    return inside ? Rgb(255, 215, 40) : 0x00FF00FFu;
  });
  pics.Indexed(32, 24, 0, 0, {0xFF00FF, 0x2E8B57, 0xF5DEB3, 0x8B4513}, [](int x, int y) {
    if (x < 2 || y < 2 || x > 29 || y > 21) return std::pair{0, 255};
    return std::pair{((x / 6 + y / 6) % 2) ? 1 : 2, 255};
  });
  pics.Indexed(24, 24, IMGF_ALPHA, 256, {0x000000, 0x3050FF, 0xA0C0FF}, [](int x, int y) {
    const int d = std::abs(x - 12) + std::abs(y - 12);
    return std::pair{d < 6 ? 2 : 1, d < 11 ? 255 : d < 13 ? 128 : 0};
  });
  pics.TrueColour(
      30, 20, IMGF_FRAME_VALUES,
      [](int x, int y) {
        const int frame = y / 20;
        return frame == 0 ? Rgb(220, 60, 60) : frame == 1 ? Rgb(60, 200, 60) : Rgb(60, 60, 220);
      },
      3);
}

class PictureScene : public ::testing::Test {
 protected:
  PictureScene() { m_clock.SetLocalTime(2026, 3, 4, 10, 0, 0); }
  void SetUp() override {
    MakePictureSet(pics);
    screen.Create(nullptr, 320, 240);
    painter.Install(&screen);
  }
  Entity& Image(int layer, UINT picture, int x, int y, int w, int h, double angle = 0.0, UINT drawFlags = 0,
                UINT matte = 0xFF00FF) {
    Entity& e = pool.emplace_back(ENTITY_IMAGE, KindReleaseFunction(ENTITY_IMAGE));
    e.Init(x, y, w, h, angle, 1, 1, 1.0);
    e.SetId(++lastId);
    const ImageRecord* p = FindPicture(picture);
    ImageEntity::SetImage(&e, picture, 0, 0, p->width, p->height, matte);
    if (drawFlags) e.SetDrawFlags(drawFlags);
    e.AddToScreen(&screen, layer);
    return e;
  }

  testsupport::TempProgramDir m_dir;
  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_time{&m_clock};
  Pictures pics;
  Screen screen;
  PicturePainter painter;
  std::deque<Entity> pool;
  UINT lastId = 0;
};

TEST_F(PictureScene, AComposedFrameOfPictures) {
  ASSERT_EQ(screen.SetBackgroundImage(1, 0, 0, 320, 240, 0), SCREEN_OK);
  Image(1, 4, 40, 40, 32, 24);                       // indexed tile, keyed border
  Image(1, 4, 90, 40, 64, 48);                       // the same, scaled twice
  Image(2, 3, 60, 120, 40, 40);                      // keyed star
  Image(2, 3, 120, 120, 40, 40, 30.0);               // turned, nearest
  Image(2, 3, 180, 120, 40, 40, 30.0, DRAW_SMOOTH);  // turned, smooth
  Image(2, 2, 250, 60, 48, 48);                      // alpha sprite
  Entity& half = Image(2, 2, 270, 80, 48, 48);       // overlapping, half blend
  half.SetBlend(0.5);
  half.Redraw();
  Image(3, 2, 250, 160, 48, 48, 0.0, 0, 0x000000);   // over a black matte
  Image(3, 5, 60, 200, 24, 24);                      // indexed with alpha
  Image(3, 5, 110, 200, 36, 36, 45.0, DRAW_SMOOTH);  // the same turned smoothly
  Entity& strip = Image(3, 6, 170, 200, 30, 20);     // frame strip, frame 1
  ImageEntity::SetFrame(&strip, 1);
  Image(4, 3, 300, 220, 40, 40, 0.0, DRAW_INVERT);  // inverted under the star
  TargetDC window(320, 240);
  ASSERT_EQ(screen.Render(0, window.dc), 0);
  ASSERT_TRUE(platform::SaveSurfacePng(window.Surface(), "composed_pictures.png"));

  // The background shows through the tile's key border and the star's key.
  EXPECT_EQ(window.Pixel(24 + 0, 28 + 0), window.Pixel(24, 28));
  EXPECT_EQ(window.Pixel(25, 29) & 0xFFFFFF, Rgb(40 + 29 / 3, 80 + 29 / 2, 160 + 25 / 4) & 0xFFFFFF);
  EXPECT_EQ(window.Pixel(60, 120) & 0xFFFFFF, 0xFFD728u);  // the star's centre
  EXPECT_EQ(window.Pixel(41, 101) & 0xFFFFFF, Rgb(40 + 101 / 3, 80 + 101 / 2, 160 + 41 / 4) & 0xFFFFFF);
  // Frame 1 of the strip is green.
  EXPECT_EQ(window.Pixel(170, 200) & 0xFFFFFF, Rgb(60, 200, 60) & 0xFFFFFF);
  // No magenta anywhere: every key was transparent, turned or not.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_NE(window.Pixel(x, y) & 0xFFFFFF, 0xFF00FFu) << x << "," << y;
}

TEST_F(PictureScene, PixelHitTestsReadThePicture) {
  Entity& star = Image(2, 3, 100, 100, 40, 40);
  star.SetDrawFlags(DRAW_HIT_PIXELS);
  star.SetHitTestable(1);
  star.Redraw();
  Entity& tile = Image(2, 4, 200, 100, 32, 24);
  tile.SetDrawFlags(DRAW_HIT_PIXELS);
  tile.SetHitTestable(1);
  tile.Redraw();
  EXPECT_EQ(screen.HitTest(100, 100), star.GetId());  // the star's body
  EXPECT_EQ(screen.HitTest(81, 81), 0u);              // its keyed corner
  EXPECT_EQ(screen.HitTest(200, 100), tile.GetId());
  EXPECT_EQ(screen.HitTest(184, 88), 0u);  // the tile's transparent border index
}

// The picture painter, counting the background pictures it draws; without stamps it cannot tell
// that a picture stayed the same.
class CountingPainter : public PicturePainter {
 public:
  void DrawPicture(const ScreenTarget& target, UINT id, int sx, int sy, int w, int h,
                   const EntityPlacement& placement) override {
    ++backgroundDraws;
    PicturePainter::DrawPicture(target, id, sx, sy, w, h, placement);
  }
  bool GetPictureStamp(UINT id, ScreenPictureStamp* out) override {
    return tellsStamps && PicturePainter::GetPictureStamp(id, out);
  }
  int backgroundDraws = 0;
  bool tellsStamps = true;
};

// A cached background picture keeps no screen-sized copy, scaled to the screen or not: a whole
// frame draws it once and a frame of changed areas draws it inside each area, through a refresh,
// the same picture set again, a picture loaded again or a new size. Every frame shows what a
// screen drawing the picture afresh for each frame shows.
TEST_F(PictureScene, ACachedBackgroundPictureIsDrawnAgainInsideEachArea) {
  struct Case {
    const char* name;
    UINT picture;
    int sx, sy, w, h;
  } const cases[] = {
      {"indexed, scaled", 4, 3, 2, 27, 19},
      // Its border is the transparent index: black shows there, as when drawn afresh.
      {"indexed with its transparent border, scaled", 4, 0, 0, 32, 24},
      {"part of a true-colour picture, scaled", 1, 21, 13, 97, 71},
      {"true colour at the first screen's size, scaled at the second", 1, 40, 30, 160, 120},
  };
  enum Event { kMove, kSameAgain, kLoadedAgain, kWider };
  const Event frames[] = {kMove, kMove, kMove, kMove, kSameAgain, kLoadedAgain, kWider, kMove};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Shown {
      Screen screen;
      CountingPainter painter;
      std::deque<Entity> pool;
      std::unique_ptr<TargetDC> window = std::make_unique<TargetDC>(160, 120);
    };
    Shown cached, afresh;
    afresh.painter.tellsStamps = false;
    for (Shown* s : {&cached, &afresh}) {
      s->screen.Create(nullptr, 160, 120);
      s->painter.Install(&s->screen);
      ASSERT_EQ(s->screen.SetBackgroundImage(c.picture, c.sx, c.sy, c.w, c.h, BACKGROUND_CACHED), SCREEN_OK);
      for (int i = 0; i < 2; ++i) {
        Entity& e = s->pool.emplace_back(ENTITY_IMAGE, KindReleaseFunction(ENTITY_IMAGE));
        e.Init(40 + 60 * i, 50, 40, 40, 0.0, 1, 1, 1.0);
        e.SetId(static_cast<UINT>(i + 1));
        ImageEntity::SetImage(&e, i ? 2 : 3, 0, 0, i ? 48 : 40, i ? 48 : 40, 0xFF00FF);
        e.AddToScreen(&s->screen, 2);
      }
    }
    // The picture "loaded again": the same pixels in another buffer.
    auto* record = const_cast<ImageRecord*>(FindPicture(c.picture));
    BYTE* const firstLoad = record->pixels;
    std::vector<std::uint32_t> reloaded((record->pixelBytes + 3) / 4);
    std::memcpy(reloaded.data(), firstLoad, record->pixelBytes);

    int draws = 0;
    for (int frame = 0; frame < static_cast<int>(std::size(frames)); ++frame) {
      const Event event = frames[frame];
      if (event == kLoadedAgain) record->pixels = reinterpret_cast<BYTE*>(reloaded.data());
      for (Shown* s : {&cached, &afresh}) {
        if (event == kWider) s->window = std::make_unique<TargetDC>(200, 150);
        if (event == kSameAgain) {
          ASSERT_EQ(s->screen.SetBackgroundImage(c.picture, c.sx, c.sy, c.w, c.h, BACKGROUND_CACHED),
                    SCREEN_OK);
        }
        s->screen.RefreshBackground();  // kept by the cached screen while its picture stays
        if (frame > 0) {
          Entity& e = s->pool[static_cast<std::size_t>(frame % 2)];
          e.MoveBy(frame % 3 ? 9 : -13, frame % 2 ? 5 : -4);
          e.Redraw();
        }
        ASSERT_EQ(s->screen.Render(static_cast<DWORD>(30 * frame), s->window->dc), 0);
      }
      const std::string difference = ComparePictures(cached.window->Surface(), afresh.window->Surface(),
                                                     "cached-background-frame-" + std::to_string(frame));
      EXPECT_TRUE(difference.empty()) << "frame " << frame << ": " << difference;
      if (c.sx == 0 && c.sy == 0 && c.picture == 4 && frame < 6) {
        // The picture's transparent corner: black, as when drawn afresh.
        EXPECT_EQ(cached.window->Surface().Pixel(0, 0) & 0xFFFFFFu, 0u) << "frame " << frame;
      }
      const int width = cached.screen.GetWidth(), height = cached.screen.GetHeight();
      const std::vector<RECT>& areas = cached.screen.GetDirtyRects();
      const bool whole = frame == 0 || event == kSameAgain || event == kWider;
      EXPECT_EQ(whole, (areas == std::vector<RECT>{RECT{0, 0, width, height}})) << "frame " << frame;
      draws += whole ? 1 : static_cast<int>(areas.size());
      EXPECT_EQ(cached.painter.backgroundDraws, draws) << "frame " << frame;
    }
    record->pixels = firstLoad;
  }
}

// Seeded random scenes of pictures: frames composed through dirty rectangles leave the window
// as one full composition of the final scene would.
class PictureScenes : public ::testing::TestWithParam<int> {};

TEST_P(PictureScenes, DirtyEqualsFull) {
  const int seed = GetParam();
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Pictures pics;
  MakePictureSet(pics);
  Screen screen;
  screen.Create(nullptr, 160, 120);
  PicturePainter painter;
  painter.Install(&screen);
  // Half the scenes lie on a background picture scaled to the screen (an indexed one or a part of
  // the large true-colour one), drawn again only inside the changed areas.
  if (seed % 2 == 0) {
    const bool indexed = seed % 4 == 0;
    ASSERT_EQ(screen.SetBackgroundImage(indexed ? 4 : 1, indexed ? 3 : 21, indexed ? 2 : 13,
                                        indexed ? 27 : 97, indexed ? 19 : 71, BACKGROUND_CACHED),
              SCREEN_OK);
  }
  std::deque<Entity> pool;
  const double angles[] = {0.0, 0.0, 0.5, 17.0, 45.0, 90.0, 133.3, 180.0, 300.0};
  for (int i = 0; i < 30; ++i) {
    Entity& e = pool.emplace_back(ENTITY_IMAGE, KindReleaseFunction(ENTITY_IMAGE));
    const UINT picture = static_cast<UINT>(pick(2, 6));
    const ImageRecord* p = FindPicture(picture);
    const bool scaled = pick(0, 3) == 0;
    e.Init(pick(-20, 180), pick(-20, 140), scaled ? pick(4, 70) : p->width, scaled ? pick(4, 70) : p->height,
           angles[pick(0, 8)], pick(-3, 3), pick(0, 4) != 0, pick(0, 2) ? 1.0 : 0.5);
    e.SetId(static_cast<UINT>(i + 1));
    ImageEntity::SetImage(&e, picture, 0, 0, p->width, p->height, pick(0, 6) ? 0xFF00FF : 0x204080);
    e.SetDrawFlags(pick(0, 1) ? DRAW_SMOOTH : 0);
    if (pick(0, 5) == 0) e.SetClipRect(RECT{pick(0, 80), pick(0, 60), pick(80, 160), pick(60, 120)});
    e.AddToScreen(&screen, pick(1, 4));
  }
  using namespace scenetest;
  const std::vector<SceneStep> steps = {
      StepMoveBy,
      [](Entity& e, const Pick& pick, Screen&) { e.RotateBy(pick(-90, 90) + 0.25 * pick(0, 3)); },
      [](Entity& e, const Pick& pick, Screen&) { e.ResizeBy(pick(-15, 15), pick(-15, 15)); },
      StepHideOrShow,
      [](Entity& e, const Pick& pick, Screen&) { e.SetBlend(pick(0, 1) ? 1.0 : 0.5); },
      StepSetZ,
      StepMoveTo,
  };
  TargetDC window(160, 120);
  ASSERT_NO_FATAL_FAILURE(PlayRandomFrames(screen, window, pool, 10, 5, steps, pick));
  const std::string difference =
      CompareWithFullRedraw(screen, window, "picture-scene-seed-" + std::to_string(seed));
  EXPECT_TRUE(difference.empty()) << "seed " << seed << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(PictureRandom, PictureScenes, ::testing::Range(1, 31));

}  // namespace
