#include "engine/scene/screen_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "engine/scene/screen.h"
#include "tests/engine/scene/scene_test_support.h"

namespace {

using scenetest::MakeFilled;

// An area whose dirty rectangle is exactly r.
EntityPlacement Area(const RECT& r) {
  EntityPlacement p;
  p.w = r.right - r.left;
  p.h = r.bottom - r.top;
  p.viewX = r.left + HalfSide(p.w);
  p.viewY = r.top + HalfSide(p.h);
  return p;
}

TEST(DirtyMerge, OnePassFirstMatchTable) {
  struct Row {
    const char* what;
    std::vector<RECT> list;
    RECT added;
    std::vector<RECT> expected;
  } rows[] = {
      {"an empty list takes it", {}, {1, 2, 3, 4}, {{1, 2, 3, 4}}},
      {"same left and right merge across a gap", {{0, 0, 10, 10}}, {0, 50, 10, 60}, {{0, 0, 10, 60}}},
      {"same top and bottom merge across a gap", {{0, 0, 10, 10}}, {30, 0, 40, 10}, {{0, 0, 40, 10}}},
      {"overlapping but unaligned stay two",
       {{0, 0, 10, 10}},
       {5, 5, 20, 20},
       {{0, 0, 10, 10}, {5, 5, 20, 20}}},
      {"covered adds nothing", {{0, 0, 100, 100}}, {10, 10, 20, 20}, {{0, 0, 100, 100}}},
      {"covering replaces in place",
       {{200, 200, 210, 210}, {10, 10, 20, 20}},
       {0, 0, 100, 100},
       {{200, 200, 210, 210}, {0, 0, 100, 100}}},
      {"merged once, never again",
       {{0, 0, 10, 10}, {0, 20, 10, 30}},
       {0, 40, 10, 50},
       {{0, 0, 10, 50}, {0, 20, 10, 30}}},
      {"an empty area adds nothing", {{0, 0, 10, 10}}, {5, 5, 5, 9}, {{0, 0, 10, 10}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScreenLayer layer;
    layer.MarkDirty(Area(row.added));
    std::vector<RECT> list = row.list;
    layer.CollectDirtyRects(list);
    EXPECT_EQ(list, row.expected);
    EXPECT_FALSE(layer.HasDirty());
  }
}

TEST(DirtyMerge, TurnedAndClippedAreas) {
  ScreenLayer layer;
  EntityPlacement turned = Area(RECT{40, 40, 50, 50});
  turned.angle = 30;
  turned.radius = 0;  // computed when below 1: (5, 5) gives 7
  EXPECT_EQ(layer.DirtyRectOf(turned), (RECT{38, 38, 52, 52}));
  EntityPlacement clipped = Area(RECT{0, 0, 100, 100});
  clipped.drawFlags = DRAW_CLIP;
  clipped.clip = RECT{10, 20, 30, 200};
  EXPECT_EQ(layer.DirtyRectOf(clipped), (RECT{10, 20, 30, 100}));
}

// A 200 x 100 screen whose items are of the fill kind.
class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.Create(nullptr, 200, 100);
    painter.Install(&screen);
  }
  Entity& Make(int layer, int x, int y, int w, int h, int z, UINT id = 0) {
    Entity& e = pool.emplace_back();
    e.Init(x, y, w, h, 0.0, z, 1, 1.0);
    e.SetId(id ? id : ++lastId);
    MakeFilled(e, 0xFF000000u | e.GetId());
    e.AddToScreen(&screen, layer);
    e.SetHitTestable(1);
    return e;
  }
  ScreenLayer& Layer(int i) { return *screen.GetLayer(i); }

  Screen screen;
  scenetest::RecordingPainter painter;
  std::deque<Entity> pool;
  UINT lastId = 0;
};

TEST_F(LayerTest, DrawOrderIsByZThenIdButHitsPreferTheLowerHandleAtEqualZ) {
  Entity& newer = Make(2, 50, 50, 20, 20, 3, 20);
  Entity& older = Make(2, 50, 50, 20, 20, 3, 10);
  Entity& low = Make(2, 50, 50, 20, 20, -5, 30);
  Entity& high = Make(2, 150, 50, 20, 20, 9, 5);
  EXPECT_EQ(Layer(2).GetDrawOrder(), (std::vector<UINT>{30, 10, 20, 5}));
  // At equal z the first handle wins; the negative z is above every positive one unsigned.
  EXPECT_EQ(screen.HitTest(50, 50), 30u);
  low.SetZ(3);
  low.Redraw();
  EXPECT_EQ(Layer(2).GetDrawOrder(), (std::vector<UINT>{10, 20, 30, 5}));
  EXPECT_EQ(screen.HitTest(50, 50), 20u);  // newer was added first
  // Hiding takes an item out of the drawing and the hit tests; a blend of 0 only out of the drawing.
  newer.Hide();
  newer.Redraw();
  EXPECT_EQ(screen.HitTest(50, 50), 10u);
  older.SetBlend(0.0);
  older.Redraw();
  EXPECT_EQ(Layer(2).GetDrawOrder(), (std::vector<UINT>{30, 5}));
  EXPECT_EQ(screen.HitTest(50, 50), 10u);
  older.SetBlend(1.0);
  older.Redraw();
  EXPECT_EQ(Layer(2).GetDrawOrder(), (std::vector<UINT>{10, 30, 5}));
  EXPECT_EQ(screen.HitTest(150, 50), 5u);
  (void)high;
}

TEST_F(LayerTest, ZChangesWaitingForTheirUpdateKeepTheOrderSorted) {
  Entity& a = Make(2, 50, 50, 20, 20, 1, 1);
  Entity& b = Make(2, 60, 50, 20, 20, 2, 2);
  Make(2, 70, 50, 20, 20, 3, 3);
  b.SetZ(5);  // not yet given to the layer
  a.SetZ(4);
  a.Redraw();
  b.Redraw();
  EXPECT_EQ(Layer(2).GetDrawOrder(), (std::vector<UINT>{3, 1, 2}));
}

// Items of equal z and id are drawn in the order of their last updates: an update, moved or not,
// puts the item after its equals (the later one covers the earlier where they overlap).
TEST_F(LayerTest, AnUpdateDrawsAnItemAfterItsEqualsInZAndId) {
  auto make = [&](std::uint32_t colour) -> Entity& {
    Entity& e = pool.emplace_back();
    e.Init(100, 50, 20, 20, 0.0, 2, 1, 1.0);
    e.SetId(7);
    MakeFilled(e, colour);
    e.AddToScreen(&screen, 2);
    return e;
  };
  Entity& red = make(0xFFFF0000u);
  Entity& green = make(0xFF00FF00u);
  Make(2, 160, 50, 20, 20, 2, 8);  // a greater id, after them in the order, drawn apart
  scenetest::TargetDC target(200, 100);
  const ScreenTarget back = screen.GetBackBuffer();
  auto top = [&] {
    screen.SetFullRedraw(1);
    screen.Render(0, target.dc);
    screen.SetFullRedraw(0);
    return back.pixels[50 * back.Pitch() + 95];
  };
  EXPECT_EQ(top(), 0xFF00FF00u);
  red.MoveBy(1, 0);  // a placement update
  red.Redraw();
  EXPECT_EQ(top(), 0xFFFF0000u);
  green.Redraw();  // an update without a change
  EXPECT_EQ(top(), 0xFF00FF00u);
  green.MoveBy(-1, 0);  // the last of its equals already: it stays
  green.Redraw();
  EXPECT_EQ(top(), 0xFF00FF00u);
  EXPECT_EQ(Layer(2).GetDrawOrder(), (std::vector<UINT>{7, 7, 8}));
}

// Random moves, z changes, hiding and updates without a change: after each update the drawing
// order is the one a plain list gives, where an update takes the item out and puts it before the
// first item whose z (as of its own last update) or, at equal z, id is greater.
TEST_F(LayerTest, TheDrawingOrderFollowsRandomUpdatesAsAPlainListDoes) {
  std::mt19937 random(5);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  struct Model {
    Entity* entity;
    int z;
  };
  std::vector<Model> order;
  auto key = [](const Model& m) { return std::pair<int, UINT>(m.z, m.entity->GetId()); };
  auto place = [&](Entity& e) {
    std::erase_if(order, [&](const Model& m) { return m.entity == &e; });
    if (!e.IsVisible()) return;
    const Model added{&e, e.GetZ()};
    const auto at =
        std::find_if(order.begin(), order.end(), [&](const Model& m) { return key(m) > key(added); });
    order.insert(at, added);
  };
  std::vector<Entity*> entities;
  for (int i = 0; i < 24; ++i) {
    entities.push_back(&Make(2, pick(10, 190), pick(10, 90), 16, 16, pick(0, 2)));
    place(*entities.back());
  }
  for (int step = 0; step < 600; ++step) {
    Entity& e = *entities[static_cast<std::size_t>(pick(0, 23))];
    switch (pick(0, 3)) {
      case 0:
        e.MoveBy(pick(-5, 5), pick(-5, 5));
        break;
      case 1:
        e.SetZ(pick(0, 2));
        break;
      case 2:
        e.IsVisible() ? e.Hide() : e.Show();
        break;
      default:
        break;
    }
    // An entity may stray off the screen: the layer keeps only those in view.
    if (e.GetLeft() < 0 || e.GetTop() < 0 || e.GetLeft() + 16 > 200 || e.GetTop() + 16 > 100)
      e.MoveTo(100, 50);
    e.Redraw();
    place(e);
    std::vector<UINT> expected;
    for (const Model& m : order) expected.push_back(m.entity->GetId());
    ASSERT_EQ(Layer(2).GetDrawOrder(), expected) << "step " << step;
  }
}

TEST_F(LayerTest, ZeroZIsNeverHitWithoutAModalItemAndEdgesAreOutside) {
  Make(1, 50, 50, 20, 20, 0);
  EXPECT_EQ(screen.HitTest(50, 50), 0u);
  Entity& e = Make(1, 150, 50, 20, 20, 1);
  EXPECT_EQ(screen.HitTest(150, 50), e.GetId());
  EXPECT_EQ(screen.HitTest(140, 50), 0u);  // on the left edge: strictly inside only
  EXPECT_EQ(screen.HitTest(141, 50), e.GetId());
  e.SetHitTestable(0);
  EXPECT_EQ(screen.HitTest(150, 50), 0u);
}

TEST_F(LayerTest, HitTestsGoFromTheTopLayerDownAndTurnThePointBack) {
  Entity& bottom = Make(1, 100, 50, 40, 40, 50);
  Entity& top = Make(3, 100, 50, 10, 10, 1);
  EXPECT_EQ(screen.HitTest(100, 50), top.GetId());
  EXPECT_EQ(screen.HitTest(110, 50), bottom.GetId());
  // A long thin entity turned by 90 degrees stands upright.
  Entity& bar = Make(4, 40, 50, 40, 4, 1);
  bar.SetAngle(90);
  bar.Redraw();
  EXPECT_EQ(screen.HitTest(40, 65), bar.GetId());
  EXPECT_EQ(screen.HitTest(55, 50), 0u);
}

TEST_F(LayerTest, PixelHitTestsAskTheKindAndAPointOutsideItsPixelsIsNotSolid) {
  Entity& e = Make(2, 100, 50, 20, 10, 1);
  ImageEntity::SetImage(&e, scenetest::TestPictures::LeftHalf(0xFF00FF00u), 0, 0, 2, 1, 0xFF00FF);
  e.SetDrawFlags(DRAW_HIT_PIXELS);
  e.Redraw();
  EXPECT_EQ(screen.HitTest(95, 50), e.GetId());  // left half: solid
  EXPECT_EQ(screen.HitTest(105, 50), 0u);
  // Grown beyond its pixels: the local point falls outside them.
  e.SetSize(60, 10);
  e.Redraw();
  EXPECT_EQ(screen.HitTest(125, 50), 0u);
  // A kind without a painter is never solid.
  Entity& plain = pool.emplace_back();
  plain.Init(30, 50, 10, 10, 0.0, 1, 1, 1.0);
  plain.SetId(999);
  plain.SetDrawFlags(DRAW_HIT_PIXELS);
  plain.AddToScreen(&screen, 2);
  plain.SetHitTestable(1);
  EXPECT_EQ(screen.HitTest(30, 50), 0u);
}

TEST_F(LayerTest, ModalStack) {
  Entity& below = Make(4, 100, 50, 100, 80, 2);
  Entity& dialog = Make(4, 100, 50, 60, 40, 10);
  Entity& inner = Make(4, 100, 50, 20, 20, 20);
  Entity& under = Make(3, 20, 20, 10, 10, 1);
  ScreenLayer& top = Layer(4);

  screen.PushModalItem(dialog.GetHandle());
  EXPECT_EQ(screen.GetModalItem(), dialog.GetId());
  EXPECT_EQ(top.GetHitThreshold(), 9u);
  EXPECT_EQ(screen.HitTest(180, 20), 0u);            // only below the dialog's z on layer 4
  EXPECT_EQ(screen.HitTest(20, 20), under.GetId());  // the layers below are still tested
  EXPECT_EQ(screen.HitTest(80, 50), dialog.GetId());

  screen.PushModalItem(inner.GetHandle());
  EXPECT_EQ(screen.GetModalItem(), inner.GetId());
  EXPECT_EQ(top.GetHitThreshold(), 19u);
  screen.PopModalItem(inner.GetHandle());
  EXPECT_EQ(screen.GetModalItem(), dialog.GetId());
  EXPECT_EQ(top.GetHitThreshold(), 9u);

  // Popping an entry below the top leaves the current one.
  screen.PushModalItem(inner.GetHandle());
  screen.PopModalItem(dialog.GetHandle());
  EXPECT_EQ(screen.GetModalItem(), inner.GetId());
  screen.PopModalItem(4711);  // not in the stack: nothing
  EXPECT_EQ(screen.GetModalItem(), inner.GetId());

  // Hiding the current modal item through an update pops it; hiding one below the top does not.
  screen.PushModalItem(dialog.GetHandle());
  inner.Hide();
  inner.Redraw();
  EXPECT_EQ(screen.GetModalItem(), dialog.GetId());
  dialog.Hide();
  dialog.Redraw();
  EXPECT_EQ(screen.GetModalItem(), inner.GetId());
  EXPECT_EQ(top.GetHitThreshold(), 19u);
  inner.Redraw();  // now current and still hidden: this update pops it too
  EXPECT_EQ(screen.GetModalItem(), 0u);
  EXPECT_EQ(top.GetHitThreshold(), 0u);

  // Not hit-testable any more: no current modal item, though the stack keeps it.
  inner.Show();
  inner.Redraw();
  screen.PushModalItem(below.GetHandle());
  screen.PushModalItem(inner.GetHandle());
  inner.SetHitTestable(0);
  EXPECT_EQ(screen.GetModalItem(), 0u);
  screen.PushModalItem(inner.GetHandle());
  EXPECT_EQ(screen.GetModalItem(), inner.GetId());
  // Handle 0 empties it; an unknown handle is refused.
  screen.PushModalItem(0);
  EXPECT_EQ(screen.GetModalItem(), 0u);
  EXPECT_EQ(top.PushModalItem(4711), 0);
  // Removing an item takes it off the stack.
  screen.PushModalItem(below.GetHandle());
  below.RemoveFromScreen();
  EXPECT_EQ(screen.GetModalItem(), 0u);
}

TEST_F(LayerTest, MovingTheViewCentreRetestsEveryItemAndMarksThoseInViewDirty) {
  screen.SetWorldSize(400, 300);
  Entity& far = Make(1, 350, 250, 10, 10, 1);
  Entity& hidden = Make(1, 330, 250, 10, 10, 1);
  hidden.Hide();
  hidden.Redraw();
  Entity& fixed = Make(3, 350, 250, 10, 10, 1);  // layers 3 and 4 do not scroll
  EXPECT_FALSE(far.IsInView());
  EXPECT_FALSE(fixed.IsInView());
  screen.Render(0, nullptr);  // empties the dirty lists

  screen.SetViewCentre(300, 220, 0);
  EXPECT_TRUE(far.IsInView());
  EXPECT_EQ(far.Placement().viewX, 150);
  EXPECT_EQ(far.Placement().viewY, 80);
  EXPECT_TRUE(hidden.IsInView());
  EXPECT_FALSE(fixed.IsInView());
  std::vector<RECT> rects;
  Layer(1).CollectDirtyRects(rects);
  // Both items are dirty, visible or not; they share top and bottom, so they merge.
  EXPECT_EQ(rects, (std::vector<RECT>{{125, 75, 155, 85}}));
  POINT world;
  screen.ViewToWorld(&world, 1, 0, 0);
  EXPECT_EQ(world, (POINT{200, 170}));
  screen.ViewToWorld(&world, 3, 0, 0);
  EXPECT_EQ(world, (POINT{0, 0}));
  screen.WorldToView(&world, 2, 200, 170);
  EXPECT_EQ(world, (POINT{0, 0}));
  RECT r{190, 160, 250, 180};
  EXPECT_EQ(screen.WorldRectToView(1, &r), 1);
  EXPECT_EQ(r, (RECT{0, 0, 50, 10}));
  RECT outside{0, 0, 100, 100};
  EXPECT_EQ(screen.WorldRectToView(1, &outside), 0);
  EXPECT_EQ(screen.WorldRectToView(-1, &outside), 0);
}

TEST_F(LayerTest, ClipRectanglesDecideWhetherAnItemIsInView) {
  Entity& e = Make(2, 100, 50, 20, 20, 1);
  e.SetClipRect(RECT{0, 0, 50, 50});
  e.Redraw();
  EXPECT_FALSE(e.IsInView());
  EXPECT_EQ(Layer(2).GetDrawOrder(), std::vector<UINT>{});
  e.SetClipRect(RECT{100, 50, 150, 60});
  e.Redraw();
  EXPECT_TRUE(e.IsInView());
  // Turned, the item still meets a clip rectangle that holds its centre only.
  e.SetAngle(45);
  e.SetClipRect(RECT{99, 49, 101, 51});
  e.Redraw();
  EXPECT_TRUE(e.IsInView());
  e.SetClipRect(RECT{0, 0, 20, 20});
  e.Redraw();
  EXPECT_FALSE(e.IsInView());
}

}  // namespace
