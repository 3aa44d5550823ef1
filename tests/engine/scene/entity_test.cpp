/*
 * Checks scene entities against a real screen: geometry, links between parent and child, and
 * joining and leaving layers. Most tests build their entities through the fixture's factory, link
 * them with flags, act on the parent and read the result back from the child. The flags decide
 * which operations travel down a link, and a child may pass them on to children of its own.
 * Joining a layer gives an entity a handle, which the screen can look up for as long as the entity
 * stays there, so several tests save a handle before the step that ends it.
 */
#include "engine/scene/entity.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "engine/scene/screen.h"
#include "tests/engine/scene/scene_test_support.h"

namespace {

using scenetest::MakeFilled;

// Entities on a 200 x 100 screen.
class EntityTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.Create(nullptr, 200, 100); }
  // A base entity with an id, on layer (none for -1), visible.
  Entity& Make(int x, int y, int w, int h, int layer = 1) {
    Entity& e = pool.emplace_back();
    e.Init(x, y, w, h, 0.0, 1, 1, 1.0);
    // Ids start at 1 because FindItem answers 0 when a handle names no item; an entity with id 0
    // could not be told from a miss.
    e.SetId(++lastId);
    if (layer != -1) e.AddToScreen(&screen, layer);
    return e;
  }

  Screen screen;
  // A deque, because emplace_back leaves references to earlier elements valid, and tests and links
  // hold on to entities while more are made; a vector could move them. Declared after the screen,
  // so the entities are destroyed while the screen still exists.
  std::deque<Entity> pool;
  UINT lastId = 0;
};

// The radius is half the diagonal, with each half side rounded up: 9 x 9 gives halves of 5 and 5,
// sqrt(50) = 7.07, plus 0.5 and truncated is 7, the same as for 10 x 10. A side of 0 or less gives
// radius 0.
TEST(EntityGeometry, RadiusAndEdges) {
  struct Row {
    int w, h, radius;
  } rows[] = {{0, 5, 0}, {5, 0, 0}, {-3, 4, 0}, {10, 10, 7}, {9, 9, 7}, {1, 1, 1}, {100, 2, 50}};
  for (const Row& r : rows) EXPECT_EQ(EntityRadius(r.w, r.h), r.radius) << r.w << " x " << r.h;

  Entity e;
  e.Init(10, 20, 9, 4, 0.0, 1, 1, 1.0);
  EXPECT_EQ(e.Placement().radius, 5);  // a = 5, b = 2: trunc(5.39 + 0.5)
  // The edges lie the rounded-up half side from the centre: 10 - 5 and 10 + 5. A width of 9
  // therefore spans 10 from left to right.
  EXPECT_EQ(e.GetLeft(), 5);
  EXPECT_EQ(e.GetRight(), 15);
  EXPECT_EQ(e.GetTop(), 18);
  EXPECT_EQ(e.GetBottom(), 22);
  POINT topLeft;
  e.GetTopLeft(&topLeft);
  EXPECT_EQ(topLeft, (POINT{5, 18}));
}

// A quarter turn takes an offset (dx, dy) to (dy, -dx), so (10, 0) becomes (0, -10). Each level
// turns after its parent has moved, which is not the same as turning the whole tree rigidly about
// the top entity.
TEST_F(EntityTest, TurningAboutAPointCarriesRotatingChildrenAboutTheirParentsNewCentre) {
  Entity& lone = Make(10, 0, 4, 4);
  lone.RotateAbout(0, 0, 90);
  EXPECT_EQ(lone.GetX(), 0);
  EXPECT_EQ(lone.GetY(), -10);  // the screen's y axis points down
  EXPECT_DOUBLE_EQ(lone.GetAngle(), 90.0);

  Entity& parent = Make(0, 0, 4, 4);
  Entity& child = Make(10, 0, 4, 4);
  Entity& grandchild = Make(20, 0, 4, 4);
  Entity& still = Make(30, 0, 4, 4);
  parent.AddChild(&child, LINK_ROTATE);
  parent.AddChild(&still, LINK_POSITION);
  child.AddChild(&grandchild, LINK_ROTATE);
  parent.RotateBy(90);
  // The grandchild stood at (20, 0), which is (20, 10) from the child's new centre. Turned, that
  // offset is (10, -20), giving (10, -30); a rigid turn about the parent would have given (0,
  // -20).
  EXPECT_EQ((POINT{child.GetX(), child.GetY()}), (POINT{0, -10}));
  // The grandchild turns about the child's new centre (0, -10).
  EXPECT_EQ((POINT{grandchild.GetX(), grandchild.GetY()}), (POINT{10, -30}));
  EXPECT_DOUBLE_EQ(grandchild.GetAngle(), 90.0);
  EXPECT_EQ((POINT{still.GetX(), still.GetY()}), (POINT{30, 0}));
  EXPECT_DOUBLE_EQ(still.GetAngle(), 0.0);

  // SetAngle turns the children by the difference; turning by 0 moves nothing.
  parent.SetAngle(90);
  EXPECT_EQ((POINT{child.GetX(), child.GetY()}), (POINT{0, -10}));
  // From 90 to 180 the difference is 90, so the child's offset (0, -10) becomes (-10, 0).
  parent.SetAngle(180);
  EXPECT_EQ((POINT{child.GetX(), child.GetY()}), (POINT{-10, 0}));
  EXPECT_DOUBLE_EQ(child.GetAngle(), 180.0);
}

// One row per link flag: the operation on the parent reaches the child only with the flag.
TEST_F(EntityTest, EachLinkFlagCarriesItsOperationAndNothingElse) {
  struct State {
    EntityPlacement p;
    double blend;
    int visible, hitTestable;
    bool changed;
  };
  // Takes a snapshot by value, so the state saved before the operation does not follow the child's
  // later changes.
  auto state = [](const Entity& e) {
    return State{e.Placement(), e.GetBlend(), e.IsVisible(), e.IsHitTestable(), e.IsChanged()};
  };
  auto same = [](const State& a, const State& b) {
    return a.p.x == b.p.x && a.p.y == b.p.y && a.p.z == b.p.z && a.p.w == b.p.w && a.p.h == b.p.h &&
           a.p.angle == b.p.angle && a.p.drawFlags == b.p.drawFlags && a.p.clip == b.p.clip &&
           a.blend == b.blend && a.visible == b.visible && a.hitTestable == b.hitTestable &&
           a.changed == b.changed;
  };
  // Each operation has to leave the linked child different from its starting state. A row that
  // sets a value the child already has would fail with its flag, even though the link works.
  struct Row {
    const char* name;
    UINT flag;
    std::function<void(Entity&)> op;
  } rows[] = {
      {"MoveBy", LINK_POSITION, [](Entity& e) { e.MoveBy(5, -3); }},
      {"MoveTo", LINK_POSITION, [](Entity& e) { e.MoveTo(60, 10); }},
      {"RotateBy", LINK_ROTATE, [](Entity& e) { e.RotateBy(30); }},
      {"SetAngle", LINK_ROTATE, [](Entity& e) { e.SetAngle(45); }},
      {"ChangeZBy", LINK_Z, [](Entity& e) { e.ChangeZBy(4); }},
      {"SetZ", LINK_Z, [](Entity& e) { e.SetZ(-2); }},
      {"ResizeBy", LINK_SIZE, [](Entity& e) { e.ResizeBy(2, -3); }},
      {"SetSize", LINK_SIZE, [](Entity& e) { e.SetSize(30, 1); }},
      {"ScaleBy", LINK_SIZE, [](Entity& e) { e.ScaleBy(2.0, 0.5); }},
      {"SetClipRect", LINK_CLIP,
       [](Entity& e) {
         e.SetClipRect(RECT{1, 2, 3, 4});
       }},
      {"SetBlend", LINK_BLEND, [](Entity& e) { e.SetBlend(0.5); }},
      {"SetHitTestable", LINK_HITTEST, [](Entity& e) { e.SetHitTestable(1); }},
      {"Hide", LINK_VISIBILITY, [](Entity& e) { e.Hide(); }},
      {"Redraw", LINK_REDRAW, [](Entity& e) { e.Redraw(); }},
  };
  for (const Row& row : rows) {
    for (bool linked : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (linked ? " with its flag" : " without it"));
      Entity& parent = Make(50, 50, 10, 10);
      Entity& child = Make(70, 50, 6, 6);
      child.MoveBy(1, 0);  // changed, so a redraw shows
      // The unlinked case carries all the other flags rather than none, so an operation that
      // answers to the wrong flag is caught. LINK_HIDE_WITH_PARENT is left out because it also
      // hides the child, which would break the Hide row.
      const UINT others = ~row.flag & (LINK_POSITION | LINK_ROTATE | LINK_Z | LINK_SIZE | LINK_CLIP |
                                       LINK_BLEND | LINK_HITTEST | LINK_VISIBILITY | LINK_REDRAW);
      ASSERT_EQ(parent.AddChild(&child, linked ? row.flag : others), 1);
      const State before = state(child);
      row.op(parent);
      EXPECT_EQ(same(before, state(child)), !linked);
    }
  }
}

// With LINK_CHECK_KEY, AddChild returns 0 unless the child is on the parent's layer. The link is
// checked again when an operation is passed on, so a child that has left the screen stays at 61
// while the parent moves.
TEST_F(EntityTest, KeyCheckedLinksHoldOnlyWithinOneLayerAndWhileTheChildIsThatItem) {
  Entity& parent = Make(50, 50, 10, 10, 2);
  Entity& elsewhere = Make(60, 50, 4, 4, 3);
  Entity& offScreen = Make(60, 50, 4, 4, -1);
  EXPECT_EQ(parent.AddChild(&elsewhere, LINK_POSITION | LINK_CHECK_KEY), 0);
  EXPECT_EQ(parent.AddChild(&offScreen, LINK_POSITION | LINK_CHECK_KEY), 0);
  Entity& child = Make(60, 50, 4, 4, 2);
  EXPECT_EQ(parent.AddChild(&child, LINK_POSITION | LINK_CHECK_KEY), 1);
  parent.MoveBy(1, 0);
  EXPECT_EQ(child.GetX(), 61);
  child.RemoveFromScreen();  // the link's handle names no item any more
  parent.MoveBy(1, 0);
  EXPECT_EQ(child.GetX(), 61);
}

TEST_F(EntityTest, HidingWithTheParentShowsAgainOnlyWhatTheParentHid) {
  Entity& parent = Make(50, 50, 10, 10);
  Entity& shown = Make(60, 50, 4, 4);
  Entity& hidden = Make(70, 50, 4, 4);
  Entity& follower = Make(80, 50, 4, 4);
  hidden.Hide();
  parent.AddChild(&shown, LINK_HIDE_WITH_PARENT);
  parent.AddChild(&hidden, LINK_HIDE_WITH_PARENT);
  parent.AddChild(&follower, LINK_VISIBILITY);
  parent.Hide();
  EXPECT_EQ(shown.IsVisible(), 0);
  EXPECT_EQ(hidden.IsVisible(), 0);
  EXPECT_EQ(follower.IsVisible(), 0);
  // The mark on the link is what Show goes by. The second child was already hidden, so its link
  // gets no mark, while LINK_VISIBILITY follows the parent both ways.
  EXPECT_TRUE(parent.GetLink(0)->flags & LINK_HIDDEN_BY_PARENT);
  EXPECT_FALSE(parent.GetLink(1)->flags & LINK_HIDDEN_BY_PARENT);
  parent.Show();
  EXPECT_EQ(shown.IsVisible(), 1);
  EXPECT_EQ(hidden.IsVisible(), 0);  // it was hidden before: it stays hidden
  EXPECT_EQ(follower.IsVisible(), 1);
  EXPECT_FALSE(parent.GetLink(0)->flags & LINK_HIDDEN_BY_PARENT);
}

TEST_F(EntityTest, ChildrenLinksGrowByTenKeepTheirOrderAndNeverFormACycle) {
  Entity& parent = Make(0, 0, 1, 1);
  std::vector<Entity*> children;
  for (int i = 0; i < 11; ++i) {
    children.push_back(&Make(i, 0, 1, 1));
    // AddChild returns the new number of links, and 0 when it refuses.
    EXPECT_EQ(parent.AddChild(children.back(), 0), i + 1);
    EXPECT_EQ(parent.GetLinkCapacity(), i < 10 ? 10u : 20u);
  }
  // Removal is by id and returns the number left. Later links close the gap in order, so index 3
  // now holds the fifth child and index 9 the eleventh.
  EXPECT_EQ(parent.RemoveChild(children[3]->GetId()), 10);
  EXPECT_EQ(children[3]->GetParent(), nullptr);
  EXPECT_EQ(parent.GetChild(3), children[4]);
  EXPECT_EQ(parent.GetChild(9), children[10]);
  EXPECT_EQ(parent.GetChild(10), nullptr);
  EXPECT_EQ(parent.RemoveChild(4711), 0);
  EXPECT_EQ(parent.AddChild(nullptr, 0), 0);

  // A child that already has a parent moves over.
  Entity& other = Make(0, 0, 1, 1);
  EXPECT_EQ(other.AddChild(children[0], 0), 1);
  EXPECT_EQ(children[0]->GetParent(), &other);
  // Ten links were left after the removal, and the child that moved over took its own with it.
  EXPECT_EQ(parent.GetLinkCount(), 9u);

  // No entity may become its own ancestor: propagation would never end.
  Entity& a = Make(0, 0, 1, 1);
  Entity& b = Make(0, 0, 1, 1);
  Entity& c = Make(0, 0, 1, 1);
  ASSERT_EQ(a.AddChild(&b, LINK_POSITION), 1);
  ASSERT_EQ(b.AddChild(&c, LINK_POSITION), 1);
  // a is already c's grandparent through b, so the check has to look past the direct parent.
  EXPECT_EQ(c.AddChild(&a, LINK_POSITION), 0);
  EXPECT_EQ(a.AddChild(&a, LINK_POSITION), 0);
  EXPECT_EQ(a.GetParent(), nullptr);
  a.MoveBy(1, 1);  // returns
  EXPECT_EQ(c.GetX(), 1);
}

TEST_F(EntityTest, ScalingAndResizingMayReachZeroOrNegativeSizes) {
  Entity& e = Make(50, 50, 5, 5);
  // Clears the changed mark, so the checks below see only what scaling does; a factor of 1 must
  // not set it again.
  e.Redraw();
  e.ScaleBy(1.0, 1.0);
  EXPECT_FALSE(e.IsChanged());
  e.ScaleBy(0.5, 1.0);
  // 5 * 0.5 = 2.5 is cut to 2. Taking off 7 then gives -5, since sizes are not clamped at 0.
  EXPECT_EQ(e.GetWidth(), 2);
  EXPECT_TRUE(e.IsChanged());
  e.ResizeBy(-7, 0);
  EXPECT_EQ(e.GetWidth(), -5);
  e.Redraw();
  EXPECT_EQ(e.Placement().radius, 0);
}

TEST_F(EntityTest, JoiningAndLeavingTheScreen) {
  Entity image(ENTITY_IMAGE);
  image.Init(50, 50, 10, 10, 0.0, 1, 1, 1.0);
  image.SetId(900);
  EXPECT_EQ(image.AddToScreen(&screen, 1), 0u);  // no kind data yet
  EXPECT_FALSE(image.IsOnScreen());
  // Refused for lack of kind data, the entity keeps no screen, unlike one refused for its layer
  // index further down.
  EXPECT_EQ(image.GetScreen(), nullptr);
  MakeFilled(image, 0xFF0000FF);
  EXPECT_NE(image.AddToScreen(&screen, 1), 0u);
  EXPECT_EQ(image.GetLayer(), 1);
  EXPECT_TRUE(image.IsInView());
  // Joining again leaves the first layer: no item there keeps pointing at the entity.
  const UINT first = image.GetHandle();
  EXPECT_NE(image.AddToScreen(&screen, 3), 0u);
  EXPECT_EQ(screen.FindItem(1, first), 0u);
  EXPECT_EQ(screen.FindItem(3, image.GetHandle()), 900u);
  image.RemoveFromScreen();
  EXPECT_FALSE(image.IsOnScreen());

  // Layer -1 (or any index outside 0-4) is refused and never indexes the layers.
  Entity& loose = Make(50, 50, 10, 10, -1);
  EXPECT_EQ(loose.AddToScreen(&screen, -1), 0u);
  EXPECT_EQ(loose.AddToScreen(&screen, 5), 0u);
  EXPECT_EQ(loose.GetLayer(), -1);
  EXPECT_EQ(loose.GetScreen(), &screen);  // kept, though no layer took the entity
  EXPECT_EQ(loose.SetHitTestable(1), 0);
  POINT p;
  loose.ViewToWorld(&p, 7, 8);
  EXPECT_EQ(p, (POINT{7, 8}));
  loose.Redraw();  // no item: nothing happens
}

int g_released = 0;
UINT g_releasedSize = 0;
// Stands in for a release function and frees nothing; it only records the call and the size. The
// counter is global and must be reset before the call being tested.
void CountRelease(void*, UINT size) {
  ++g_released;
  g_releasedSize = size;
}

TEST_F(EntityTest, ReleaseUnlinksBothWaysFreesTheKindDataAndLeavesTheLayer) {
  Entity& parent = Make(0, 0, 4, 4);
  Entity& child = Make(0, 0, 4, 4);
  Entity& grandchild = Make(0, 0, 4, 4);
  parent.AddChild(&child, 0);
  child.AddChild(&grandchild, 0);
  static int block;
  Entity& kind = pool.emplace_back(ENTITY_IMAGE, &CountRelease);
  kind.Init(0, 0, 4, 4, 0.0, 1, 1, 1.0);
  // The size 32 is only a number to recognise in the callback and need not match the block. The
  // block is static, so it needs no freeing.
  auto* data = new EntityKindData{ENTITY_IMAGE, 0, 32, 4, 4, &block};
  kind.SetKindData(data);
  g_released = 0;
  kind.Release();
  EXPECT_EQ(g_released, 1);
  EXPECT_EQ(g_releasedSize, 32u);
  EXPECT_FALSE(kind.HasKindData());

  // Saved first, because the lookup after Release needs the handle the child had while it was on
  // the layer.
  const UINT handle = child.GetHandle();
  child.Release();
  // Releasing the middle entity cuts the link above it and the one below, so neither neighbour
  // still refers to it.
  EXPECT_EQ(parent.GetLinkCount(), 0u);
  EXPECT_EQ(grandchild.GetParent(), nullptr);
  EXPECT_EQ(screen.FindItem(1, handle), 0u);
  EXPECT_FALSE(child.IsOnScreen());
}

}  // namespace
