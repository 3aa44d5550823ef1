#include "engine/scene/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "tests/engine/scene/scene_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using scenetest::ComparePictures;
using scenetest::MakeFilled;
using scenetest::TargetDC;

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kSentinel = 0xFF123456u;

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { m_clock.SetLocalTime(2026, 3, 4, 10, 0, 0); }
  void SetUp() override {
    screen.Create(nullptr, 200, 100);
    painter.Install(&screen);
  }
  Entity& Make(int layer, int x, int y, int w, int h, std::uint32_t colour, int z = 1) {
    Entity& e = pool.emplace_back();
    e.Init(x, y, w, h, 0.0, z, 1, 1.0);
    e.SetId(++lastId);
    MakeFilled(e, colour);
    e.AddToScreen(&screen, layer);
    return e;
  }
  static void Fill(TargetDC& t, std::uint32_t colour) { t.bitmap->surface.Fill(colour); }
  std::string Log() const { return m_dir.Read("Game20260304.log"); }

  testsupport::TempProgramDir m_dir;
  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_time{&m_clock};
  Screen screen;
  scenetest::RecordingPainter painter;
  std::deque<Entity> pool;
  UINT lastId = 0;
};

TEST_F(ScreenTest, CreateCentresTheViewAndAFrameWithoutChangesComposesNothing) {
  Screen big;
  big.Create(nullptr, 800, 600);
  ScreenViewport v;
  big.GetViewport(&v);
  EXPECT_EQ(v.centreX, 400);  // 401 asked, clamped
  EXPECT_EQ(v.centreY, 300);
  EXPECT_EQ(v.worldWidth, 800);

  TargetDC target(200, 100);
  EXPECT_EQ(screen.Render(10, target.dc), 0);  // the whole screen, dirty since Create
  EXPECT_EQ(screen.GetDirtyRects(), (std::vector<RECT>{{0, 0, 200, 100}}));
  EXPECT_EQ(screen.TakeRedrawPending(), 1);
  EXPECT_EQ(screen.TakeRedrawPending(), 0);
  EXPECT_EQ(screen.Render(20, target.dc), -1);
  EXPECT_EQ(screen.TakeRedrawPending(), 0);
  EXPECT_EQ(screen.GetDirtyRects().size(), 1u);  // still the last composition's list
  EXPECT_EQ(target.Pixel(0, 0), kBlack);
}

// An area that meets only the lower of two overlapping entities (a column of tiles, each over the
// one before) redraws the lower one's pixels inside the area alone: outside it the upper one stays
// on top in the composed picture, and a translucent entity is not blended twice over itself.
TEST_F(ScreenTest, AnAreaRedrawsOnlyItsOwnPixelsSoTheEntitiesAboveStayOnTop) {
  Entity& lower = Make(2, 50, 50, 20, 20, kRed, 1);
  Make(2, 50, 62, 20, 20, kGreen, 2);  // covers the lower one's rows 52-59
  Entity& glass = Make(3, 150, 50, 20, 20, kGreen, 1);
  glass.SetBlend(0.5);
  glass.Redraw();
  TargetDC target(200, 100);
  ASSERT_EQ(screen.Render(0, target.dc), 0);
  const ScreenTarget back = screen.GetBackBuffer();
  auto at = [&](int x, int y) { return back.pixels[static_cast<std::size_t>(y) * back.Pitch() + x]; };
  ASSERT_EQ(at(50, 56), kGreen);
  const std::uint32_t glassOnce = at(150, 50);

  // Areas over the top rows of the red one and the left columns of the translucent one.
  screen.Invalidate(45, 40, 55, 44);
  screen.Invalidate(140, 40, 144, 60);
  ASSERT_EQ(screen.Render(30, target.dc), 0);
  EXPECT_EQ(at(50, 56), kGreen) << "the upper entity stays on top outside the area";
  EXPECT_EQ(at(50, 42), kRed);
  EXPECT_EQ(at(150, 50), glassOnce) << "outside the area the translucent entity is as it was";
  EXPECT_EQ(at(142, 50), glassOnce) << "inside it drawn once over the background again";
  (void)lower;
}

TEST_F(ScreenTest, ViewportClampingAndAMovedViewRedrawsTheWholeScreen) {
  TargetDC target(200, 100);
  screen.Render(0, target.dc);
  screen.SetWorldSize(1000, 700);
  screen.SetViewCentre(990, -5, 0);
  ScreenViewport v;
  screen.GetViewport(&v);
  EXPECT_EQ((POINT{v.centreX, v.centreY}), (POINT{900, 50}));
  ASSERT_EQ(screen.Render(30, target.dc), 0);
  EXPECT_EQ(screen.GetDirtyRects(), (std::vector<RECT>{{0, 0, 200, 100}}));
  screen.ScrollBy(-2000, 30);
  screen.GetViewport(&v);
  EXPECT_EQ((POINT{v.centreX, v.centreY}), (POINT{100, 80}));
  // A world smaller than the screen: the second rule wins and the centre is the half size.
  screen.SetWorldSize(50, 40);
  screen.GetViewport(&v);
  EXPECT_EQ((POINT{v.centreX, v.centreY}), (POINT{100, 50}));
}

TEST_F(ScreenTest, MovingOneEntityRedrawsExactlyItsOldAndNewRectangles) {
  Entity& a = Make(2, 50, 50, 20, 20, kRed);
  Make(3, 150, 50, 10, 10, kGreen);
  TargetDC target(200, 100);
  ASSERT_EQ(screen.Render(0, target.dc), 0);
  EXPECT_EQ(target.Pixel(50, 50), kRed);
  EXPECT_EQ(target.Pixel(150, 50), kGreen);
  // Whatever the window shows outside the redrawn areas stays as it is.
  Fill(target, kSentinel);
  painter.drawn.clear();

  a.MoveTo(60, 55);
  a.Redraw();
  ASSERT_EQ(screen.Render(30, target.dc), 0);
  EXPECT_EQ(screen.GetDirtyRects(), (std::vector<RECT>{{40, 40, 60, 60}, {50, 45, 70, 65}}));
  EXPECT_TRUE(screen.CheckDirtyRects());
  // Drawn once into each area it meets, cut to it.
  EXPECT_EQ(painter.drawn, (std::vector<UINT>{a.GetId(), a.GetId()}));
  EXPECT_EQ(target.Pixel(45, 42), kBlack);  // old area only: background again
  EXPECT_EQ(target.Pixel(55, 50), kRed);
  EXPECT_EQ(target.Pixel(69, 64), kRed);
  EXPECT_EQ(target.Pixel(70, 64), kSentinel);
  EXPECT_EQ(target.Pixel(39, 50), kSentinel);
  EXPECT_EQ(target.Pixel(150, 50), kSentinel);  // the other entity was not redrawn
}

// A frame picks the entities to draw for an area by their live size and angle, also when the
// entity changed them and was not updated yet: the stretched one is drawn where only its new size
// reaches, the turned one where only the square its turn may cover reaches.
TEST_F(ScreenTest, AnEntityResizedOrTurnedBeforeItsUpdateIsDrawnWhereItsNewShapeMeetsAnArea) {
  Entity& wide = Make(2, 50, 50, 10, 10, kRed);
  Entity& turned = Make(3, 150, 50, 10, 10, kGreen);
  Entity& shrunk = Make(1, 100, 20, 30, 10, kGreen);
  TargetDC target(200, 100);
  ASSERT_EQ(screen.Render(0, target.dc), 0);
  painter.drawn.clear();

  wide.SetSize(60, 20);     // reaches x 20-80 now
  turned.SetAngle(45.0);    // the square of radius 7 round (150, 50): x 143-157
  shrunk.ResizeBy(-20, 0);  // x 95-105 now
  screen.Invalidate(70, 45, 74, 55);
  screen.Invalidate(156, 49, 158, 51);
  screen.Invalidate(112, 18, 114, 22);
  ASSERT_EQ(screen.Render(30, target.dc), 0);
  EXPECT_EQ(painter.drawn, (std::vector<UINT>{wide.GetId(), turned.GetId()}));
  EXPECT_EQ(target.Pixel(72, 50), kRed);
  EXPECT_EQ(target.Pixel(113, 20), kBlack) << "the shrunk entity no longer reaches that area";
}

TEST_F(ScreenTest, HidingOrABlendOfZeroRemovesTheEntityFromTheFrame) {
  Entity& a = Make(1, 50, 50, 20, 20, kRed);
  TargetDC target(200, 100);
  screen.Render(0, target.dc);
  a.SetBlend(0.0);
  a.Redraw();
  screen.Render(30, target.dc);
  EXPECT_EQ(target.Pixel(50, 50), kBlack);
  a.SetBlend(1.0);
  a.Redraw();
  screen.Render(60, target.dc);
  EXPECT_EQ(target.Pixel(50, 50), kRed);
  a.Hide();
  a.Redraw();
  screen.Render(90, target.dc);
  EXPECT_EQ(target.Pixel(50, 50), kBlack);
}

TEST_F(ScreenTest, KindDataReplacedOnALayerIsRedrawnAndTheOldBlockIsNeverRead) {
  Entity& a = Make(1, 50, 50, 20, 20, kRed);
  Make(1, 150, 50, 10, 10, kGreen);
  TargetDC target(200, 100);
  ASSERT_EQ(screen.Render(0, target.dc), 0);
  Fill(target, kSentinel);

  // The layer's item follows the new block: a frame draws from it, not from the freed one.
  MakeFilled(a, kGreen);
  screen.InvalidateAll();
  ASSERT_EQ(screen.Render(30, target.dc), 0);
  EXPECT_EQ(target.Pixel(50, 50), kGreen);
  // The change alone redraws the entity, and nothing else.
  Fill(target, kSentinel);
  MakeFilled(a, kRed);
  ASSERT_EQ(screen.Render(60, target.dc), 0);
  EXPECT_EQ(target.Pixel(50, 50), kRed);
  EXPECT_EQ(target.Pixel(150, 50), kSentinel);

  // Handing the entity its own block again keeps it.
  a.SetKindData(a.GetKindData());
  ASSERT_NE(a.GetKindData(), nullptr);
  screen.InvalidateAll();
  ASSERT_EQ(screen.Render(90, target.dc), 0);
  EXPECT_EQ(target.Pixel(50, 50), kRed);

  // Without kind data the entity stays on its layer but draws nothing.
  a.SetKindData(nullptr);
  ASSERT_EQ(screen.Render(120, target.dc), 0);
  EXPECT_EQ(target.Pixel(50, 50), kBlack);
  EXPECT_EQ(screen.GetLayer(1)->GetDrawOrder(), std::vector<UINT>{2u});
  MakeFilled(a, kGreen);
  ASSERT_EQ(screen.Render(150, target.dc), 0);
  EXPECT_EQ(target.Pixel(50, 50), kGreen);

  // Init frees the kind data: the entity leaves its layer first, and its picture goes.
  a.Init(50, 50, 20, 20, 0.0, 1, 1, 1.0);
  EXPECT_FALSE(a.IsOnScreen());
  EXPECT_EQ(screen.GetLayer(1)->GetItemCount(), 1);
  ASSERT_EQ(screen.Render(180, target.dc), 0);
  EXPECT_EQ(target.Pixel(50, 50), kBlack);
  screen.InvalidateAll();
  ASSERT_EQ(screen.Render(210, target.dc), 0);
  EXPECT_EQ(target.Pixel(50, 50), kBlack);
  EXPECT_EQ(target.Pixel(150, 50), kGreen);
}

TEST_F(ScreenTest, EntitiesOfNoSizeOrWithoutAPainterDrawNothing) {
  Entity& flat = Make(1, 50, 50, 20, 20, kRed);
  flat.ResizeBy(0, -20);
  flat.Redraw();
  Entity& negative = Make(1, 100, 50, 20, 20, kRed);
  negative.ResizeBy(-30, 0);
  negative.Redraw();
  Entity& unknown = Make(1, 150, 50, 20, 20, kRed);
  unknown.GetKindData()->kind = ENTITY_CANVAS;  // no painter registered for it
  screen.InvalidateAll();
  TargetDC target(200, 100);
  ASSERT_EQ(screen.Render(0, target.dc), 0);
  EXPECT_TRUE(painter.drawn.empty());
  for (int x : {50, 100, 150}) EXPECT_EQ(target.Pixel(x, 50), kBlack) << x;
  unknown.GetKindData()->kind = ENTITY_IMAGE;  // released as what it is
}

TEST_F(ScreenTest, AnInvalidatedRectangleIsRedrawnExactlyAlsoForOddSizes) {
  TargetDC target(200, 100);
  screen.Render(0, target.dc);
  screen.Invalidate(10, 10, 21, 21);
  ASSERT_EQ(screen.Render(30, target.dc), 0);
  EXPECT_EQ(screen.GetDirtyRects(), (std::vector<RECT>{{10, 10, 21, 21}}));
  // Areas off the screen are cut to it; one wholly outside composes nothing.
  screen.Invalidate(-20, 90, 5, 140);
  ASSERT_EQ(screen.Render(60, target.dc), 0);
  EXPECT_EQ(screen.GetDirtyRects(), (std::vector<RECT>{{0, 90, 5, 100}}));
  screen.Invalidate(300, 0, 310, 10);
  EXPECT_EQ(screen.Render(90, target.dc), -1);
}

TEST_F(ScreenTest, TooManyPiecesFallBackToTheWholeScreen) {
  Screen large;
  large.Create(nullptr, 400, 400);
  TargetDC target(400, 400);
  large.Render(0, target.dc);
  // A diagonal of single pixels: no two share an extent, none covers another.
  for (int i = 0; i < 300; ++i) large.Invalidate(i, i, i + 1, i + 1);
  ASSERT_EQ(large.Render(30, target.dc), 0);
  EXPECT_EQ(large.GetDirtyRects(), (std::vector<RECT>{{0, 0, 400, 400}}));
  EXPECT_TRUE(large.CheckDirtyRects());
  // The pending areas of one layer are bounded too.
  for (std::size_t i = 0; i < ScreenLayer::kMaxDirty + 10; ++i) large.Invalidate(1, 1, 2, 2);
  ASSERT_EQ(large.Render(60, target.dc), 0);
  EXPECT_EQ(large.GetDirtyRects(), (std::vector<RECT>{{0, 0, 400, 400}}));
}

TEST_F(ScreenTest, FullRedrawComposesEveryFrameAndKeepsNoPendingAreas) {
  Entity& a = Make(1, 50, 50, 20, 20, kRed);
  TargetDC target(200, 100);
  screen.SetFullRedraw(7);
  EXPECT_EQ(screen.GetFullRedraw(), 1);
  for (int frame = 0; frame < 50; ++frame) {
    a.MoveBy(1, 0);
    a.Redraw();
    screen.Invalidate(0, 0, 5, 5);
    ASSERT_EQ(screen.Render(frame * 30, target.dc), 0);
    for (int layer = 0; layer < Screen::kLayers; ++layer) EXPECT_FALSE(screen.GetLayer(layer)->HasDirty());
  }
  EXPECT_EQ(screen.Render(2000, target.dc), 0);  // nothing changed, composed all the same
  EXPECT_EQ(screen.GetDirtyRects(), (std::vector<RECT>{{0, 0, 200, 100}}));
  EXPECT_EQ(target.Pixel(a.GetX(), 50), kRed);
  EXPECT_EQ(target.Pixel(50, 50), kBlack);
  screen.SetFullRedraw(0);
  EXPECT_EQ(screen.Render(2030, target.dc), -1);
}

TEST_F(ScreenTest, BackgroundPictures) {
  // No source, an unknown id, a rectangle outside the picture: refused with a log line each.
  screen.SetPictureSource(nullptr);
  EXPECT_EQ(screen.SetBackgroundImage(7, 0, 0, 200, 100, 0), 0);
  scenetest::SolidPictures pictures;
  pictures.pictures[7] = {60, 40, 0xFF0000FFu};
  screen.SetPictureSource(&pictures);
  EXPECT_EQ(screen.SetBackgroundImage(8, 0, 0, 200, 100, 0), 0);
  EXPECT_EQ(screen.SetBackgroundImage(7, -1, 0, 200, 100, 0), 0);
  EXPECT_EQ(screen.SetBackgroundImage(7, 61, 0, 200, 100, 0), 0);
  std::istringstream log(Log());
  int lines = 0;
  for (std::string line; std::getline(log, line);) ++lines;
  EXPECT_EQ(lines, 4);

  // A moved view is reset by a background picture.
  screen.SetWorldSize(400, 300);
  screen.SetViewCentre(300, 200, 0);
  EXPECT_EQ(screen.SetBackgroundImage(7, 10, 0, 200, 100, BACKGROUND_CACHED), SCREEN_OK);
  ScreenViewport v;
  screen.GetViewport(&v);
  EXPECT_EQ((POINT{v.centreX, v.centreY}), (POINT{100, 50}));
  EXPECT_EQ(v.worldWidth, 200);
  EXPECT_EQ(pictures.draws, 0);  // nothing is drawn before a frame needs it
  TargetDC target(200, 100);
  ASSERT_EQ(screen.Render(0, target.dc), 0);
  EXPECT_EQ(pictures.draws, 1);
  Entity& a = Make(1, 30, 30, 10, 10, kRed);
  screen.Render(30, target.dc);
  a.MoveBy(80, 0);
  a.Redraw();
  screen.Render(60, target.dc);
  // The clipped 50 x 40 rectangle is drawn over a screen of another size (a resample for a real
  // picture), and again inside each changed area: no screen-sized copy of it is kept.
  EXPECT_EQ(pictures.draws, 3);
  // The clipped 50 x 40 rectangle lands centred on the screen; around it the buffer is cleared.
  EXPECT_EQ(target.Pixel(100, 50), 0xFF0000FFu);
  EXPECT_EQ(target.Pixel(30, 30), 0u);
  EXPECT_EQ(target.Pixel(110, 30), kRed);

  // So is a rectangle of the screen's size.
  pictures.pictures[9] = {200, 100, 0xFF00FF00u};
  ASSERT_EQ(screen.SetBackgroundImage(9, 0, 0, 200, 100, BACKGROUND_CACHED), SCREEN_OK);
  screen.Render(90, target.dc);
  EXPECT_EQ(pictures.draws, 4);
  a.MoveBy(-80, 0);
  a.Redraw();
  screen.Render(120, target.dc);
  EXPECT_EQ(screen.GetDirtyRects(), (std::vector<RECT>{{25, 25, 115, 35}}));  // both places, on the same rows
  EXPECT_EQ(pictures.draws, 5) << "drawn again inside the changed area";
  EXPECT_EQ(target.Pixel(110, 30), 0xFF00FF00u);
  EXPECT_EQ(target.Pixel(30, 30), kRed);

  // Without the cache the picture is drawn for each composition.
  EXPECT_EQ(screen.SetBackgroundImage(7, 0, 0, 200, 100, 0), SCREEN_OK);
  const int before = pictures.draws;
  screen.Render(90, target.dc);
  EXPECT_EQ(pictures.draws, before + 1);
  EXPECT_EQ(screen.Render(120, target.dc), -1);
}

TEST(DeviceFormats, SixteenAndTwentyFourBits) {
  const std::uint32_t pixels[2] = {0x80FF8040u, 0x00010203u};
  std::uint16_t out16[2];
  ConvertPixelsTo565(pixels, out16, 2);
  EXPECT_EQ(out16[0], 0xFC08u);
  EXPECT_EQ(out16[1], 0x0000u);
  std::uint8_t out24[6];
  ConvertPixelsTo24(pixels, out24, 2);
  EXPECT_EQ(std::vector<std::uint8_t>(out24, out24 + 6),
            (std::vector<std::uint8_t>{0x40, 0x80, 0xFF, 3, 2, 1}));
}

TEST_F(ScreenTest, ANarrowDeviceShowsTheReducedPixels) {
  Make(1, 50, 50, 20, 20, 0x801F2F3Fu);
  screen.SetDeviceBitsPerPixel(16);
  TargetDC target(200, 100);
  screen.Render(0, target.dc);
  EXPECT_EQ(target.Pixel(50, 50), 0xFF182C38u);
  screen.SetDeviceBitsPerPixel(24);
  screen.InvalidateAll();
  screen.Render(30, target.dc);
  EXPECT_EQ(target.Pixel(50, 50), 0xFF1F2F3Fu);  // all three bytes kept, opaque
}

TEST_F(ScreenTest, ATargetOfAnotherSizeResizesTheScreen) {
  Make(3, 20, 20, 10, 10, kRed);
  TargetDC small(200, 100);
  screen.Render(0, small.dc);
  TargetDC wide(300, 120);
  screen.Invalidate(0, 0, 1, 1);
  ASSERT_EQ(screen.Render(30, wide.dc), 0);
  EXPECT_EQ(screen.GetWidth(), 300);
  EXPECT_EQ(screen.GetDirtyRects(), (std::vector<RECT>{{0, 0, 300, 120}}));
  EXPECT_EQ(wide.Pixel(20, 20), kRed);
  EXPECT_EQ(wide.Pixel(299, 119), kBlack);
}

// A screen 256 pixels wide lays its rows 16 pixels further apart (rows of 1 KiB would fall on the
// same cache sets). Whole and in part, over each kind of background, it composes what a screen of
// rows side by side (250 wide) composes from the same entities, in the layers that do not follow
// the view, so they stand at the same screen points in both.
TEST(ScreenRows, RowsLaidApartComposeAsRowsSideBySide) {
  using scenetest::TestPictures;
  constexpr int kShared = 250, kHeight = 64;
  enum Background { kPlainFill, kPicture, kCachedPicture, kCachedFill };
  struct Composed {
    std::vector<std::uint32_t> shown, back;
    int stride = 0;
  };
  auto compose = [](int width, Background background) {
    Screen s;
    s.Create(nullptr, width, kHeight);
    scenetest::RecordingPainter painter;  // the engine's own: its blitter writes the rows
    painter.Install(&s);
    s.SetPictureSource(&painter);
    if (background != kPlainFill)
      s.SetBackgroundImage(TestPictures::Solid(0xFF203040u), 0, 0, 1, 1,
                           background == kPicture ? 0 : BACKGROUND_CACHED);
    if (background == kCachedFill) s.SetBackgroundMode(BACKGROUND_FILL);  // the cache holds the picture
    std::deque<Entity> pool;
    // pictureWidth: 1 for a solid picture, 2 for one solid on its left half only.
    auto make = [&](int layer, int x, int y, int w, int h, UINT picture, int pictureWidth, double blend) -> Entity& {
      Entity& e = pool.emplace_back();
      e.Init(x, y, w, h, 0.0, static_cast<int>(pool.size()), 1, 1.0);
      e.SetId(static_cast<UINT>(pool.size()));
      ImageEntity::SetImage(&e, picture, 0, 0, pictureWidth, 1, 0xFF00FF);
      e.SetBlend(blend);
      e.AddToScreen(&s, layer);
      return e;
    };
    Entity& red = make(3, 60, 30, 40, 20, TestPictures::Solid(kRed), 1, 1.0);
    make(3, 70, 35, 30, 30, TestPictures::LeftHalf(kGreen), 2, 1.0);
    make(4, 100, 40, 20, 20, TestPictures::Solid(0xFF0000FFu), 1, 0.5);
    Entity& wide = make(4, 150, 10, 100, 10, TestPictures::Solid(0xFFFFFF00u), 1, 1.0);  // wider than a narrow row
    TargetDC target(width, kHeight);
    EXPECT_EQ(s.Render(0, target.dc), 0);
    red.MoveBy(5, 3);
    red.Redraw();
    wide.MoveBy(-7, 0);
    wide.Redraw();
    EXPECT_EQ(s.Render(30, target.dc), 0);
    EXPECT_EQ(s.GetDirtyRects().size(), 3u) << "composed in part: the red one's two rectangles, the wide one's";
    Composed out;
    const ScreenTarget back = s.GetBackBuffer();
    out.stride = static_cast<int>(back.Pitch());
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kShared; ++x) {
        out.shown.push_back(target.Pixel(x, y));
        out.back.push_back(back.pixels[static_cast<std::size_t>(y) * back.Pitch() + x]);
      }
    return out;
  };
  for (const Background background : {kPlainFill, kPicture, kCachedPicture, kCachedFill}) {
    SCOPED_TRACE("background " + std::to_string(background));
    const Composed apart = compose(256, background), together = compose(kShared, background);
    EXPECT_EQ(apart.stride, 272);
    EXPECT_EQ(together.stride, kShared);
    EXPECT_EQ(apart.shown, together.shown);
    EXPECT_EQ(apart.back, together.back);
    if (background != kPicture) {  // an uncached picture is drawn whole, the entities only in the areas
      EXPECT_EQ(apart.back, apart.shown) << "the frame reaches the target as composed";
      EXPECT_EQ(together.back, together.shown);
    }
    EXPECT_NE(std::count(together.shown.begin(), together.shown.end(), kRed), 0) << "a scene was drawn";
  }
}

// Seeded random scenes: after frames of random changes composed through dirty rectangles, the
// window holds the same pixels as one full composition of the final scene. Each seed is its own
// test (ScreenRandom/Scenes.DirtyEqualsFull/<seed - 1>), so one case can be rerun alone.
class Scenes : public ::testing::TestWithParam<int> {};

TEST_P(Scenes, DirtyEqualsFull) {
  const int seed = GetParam();
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Screen screen;
  screen.Create(nullptr, 160, 120);
  scenetest::RecordingPainter painter;
  painter.Install(&screen);
  std::deque<Entity> pool;
  for (int i = 0; i < 40; ++i) {
    Entity& e = pool.emplace_back();
    e.Init(pick(-20, 180), pick(-20, 140), pick(1, 50), pick(1, 50), 0.0, pick(-3, 3), pick(0, 4) != 0, 1.0);
    e.SetId(static_cast<UINT>(i + 1));
    MakeFilled(e, 0xFF000000u | static_cast<std::uint32_t>(random() & 0xFFFFFF));
    if (pick(0, 5) == 0) e.SetClipRect(RECT{pick(0, 80), pick(0, 60), pick(80, 160), pick(60, 120)});
    e.AddToScreen(&screen, pick(1, 4));
  }
  using namespace scenetest;
  const std::vector<SceneStep> steps = {
      StepMoveBy,
      [](Entity& e, const Pick& pick, Screen&) { e.ResizeBy(pick(-25, 25), pick(-25, 25)); },
      StepSetZ,
      StepHideOrShow,
      [](Entity& e, const Pick& pick, Screen&) { e.SetBlend(pick(0, 1) ? 1.0 : 0.0); },
      [](Entity& e, const Pick& pick, Screen&) {
        e.SetClipRect(RECT{pick(0, 80), pick(0, 60), pick(80, 160), pick(60, 120)});
      },
      [](Entity& e, const Pick& pick, Screen& s) {
        if (e.IsOnScreen())
          e.RemoveFromScreen();
        else
          e.AddToScreen(&s, pick(1, 4));
      },
      [](Entity&, const Pick& pick, Screen& s) {
        s.Invalidate(pick(-10, 150), pick(-10, 110), pick(0, 170), pick(0, 130));
      },
      StepMoveTo,
  };
  TargetDC window(160, 120);
  ASSERT_NO_FATAL_FAILURE(PlayRandomFrames(screen, window, pool, 12, 6, steps, pick));
  const std::string difference = CompareWithFullRedraw(screen, window, "scene-seed-" + std::to_string(seed));
  EXPECT_TRUE(difference.empty()) << "seed " << seed << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(ScreenRandom, Scenes, ::testing::Range(1, 41));

}  // namespace
