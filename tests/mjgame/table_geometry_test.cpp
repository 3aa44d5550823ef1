#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>

#include "engine/scene/picture_entity.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

constexpr int kBar = 40;  // the system bar's height in these tests; e = bar + 4

std::string Str(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

// The variant's table with its protected state reachable.
class GeometryGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  MJTileRecord& Wall(int i) { return m_wall[i]; }
  MJTileRecord& Flower(int v, int i) { return m_flower[v][i]; }
  Entity*& WildCaption() { return m_wildCaption; }
  Entity*& WildTileCanvas() { return m_wildTileCanvas; }
};

class GeometryTest : public testing::Test {
 protected:
  void SetUp() override {
    table.Start();
    game.SetSystemBarHeight(kBar);
  }
  void TearDown() override { table.viewHost.OnDestroy(); }

  mjtest::TableHarness<GeometryGame> table;
  GeometryGame& game = table.game;
};

// The table's rectangles by name.
using RectGetter = void (*)(GeometryGame&, RECT*);
const std::map<std::string, RectGetter>& Rectangles() {
  static const std::map<std::string, RectGetter> all = {
      {"info panel", [](GeometryGame& g, RECT* r) { g.GetInfoPanelRect(r); }},
      {"dice", [](GeometryGame& g, RECT* r) { g.GetDiceRect(r); }},
      {"clock face", [](GeometryGame& g, RECT* r) { g.GetClockFaceRect(r); }},
      {"info text", [](GeometryGame& g, RECT* r) { g.GetInfoTextRect(r); }},
      {"left hand", [](GeometryGame& g, RECT* r) { g.GetHandAreaRect(0, r); }},
      {"top hand", [](GeometryGame& g, RECT* r) { g.GetHandAreaRect(1, r); }},
      {"right hand", [](GeometryGame& g, RECT* r) { g.GetHandAreaRect(2, r); }},
      {"own hand", [](GeometryGame& g, RECT* r) { g.GetHandAreaRect(3, r); }},
      {"left wall", [](GeometryGame& g, RECT* r) { g.GetWallSideRect(0, r); }},
      {"top wall", [](GeometryGame& g, RECT* r) { g.GetWallSideRect(1, r); }},
      {"right wall", [](GeometryGame& g, RECT* r) { g.GetWallSideRect(2, r); }},
      {"bottom wall", [](GeometryGame& g, RECT* r) { g.GetWallSideRect(3, r); }},
      {"left discards", [](GeometryGame& g, RECT* r) { g.GetDiscardAreaRect(0, r); }},
      {"top discards", [](GeometryGame& g, RECT* r) { g.GetDiscardAreaRect(1, r); }},
      {"right discards", [](GeometryGame& g, RECT* r) { g.GetDiscardAreaRect(2, r); }},
      {"bottom discards", [](GeometryGame& g, RECT* r) { g.GetDiscardAreaRect(3, r); }},
      {"left flowers", [](GeometryGame& g, RECT* r) { g.GetFlowerAreaRect(0, r); }},
      {"top flowers", [](GeometryGame& g, RECT* r) { g.GetFlowerAreaRect(1, r); }},
      {"right flowers", [](GeometryGame& g, RECT* r) { g.GetFlowerAreaRect(2, r); }},
      {"own flowers", [](GeometryGame& g, RECT* r) { g.GetFlowerAreaRect(3, r); }},
      {"left out-tile", [](GeometryGame& g, RECT* r) { g.GetOutTileRect(0, r); }},
      {"top out-tile", [](GeometryGame& g, RECT* r) { g.GetOutTileRect(1, r); }},
      {"right out-tile", [](GeometryGame& g, RECT* r) { g.GetOutTileRect(2, r); }},
      {"own out-tile", [](GeometryGame& g, RECT* r) { g.GetOutTileRect(3, r); }},
  };
  return all;
}

// A named rectangle of the table and the one expected.
struct RectCase {
  const char* name;
  RECT expected;
};

void ExpectRects(GeometryGame& game, std::initializer_list<RectCase> cases) {
  for (const RectCase& c : cases) {
    const auto get = Rectangles().find(c.name);
    ASSERT_NE(get, Rectangles().end()) << c.name;
    RECT r{};
    get->second(game, &r);
    EXPECT_TRUE(r == c.expected) << c.name << ": " << Str(r) << " expected " << Str(c.expected);
  }
}

TEST_F(GeometryTest, RectanglesOfATableOf1024x738) {
  ASSERT_EQ(game.GetWorldWidth(), 1024);
  ASSERT_EQ(game.GetWorldHeight(), 738);
  ExpectRects(game, {
                        {"info panel", {406, 279, 618, 399}},
                        {"dice", {406, 290, 618, 389}},
                        {"clock face", {416, 306, 481, 371}},
                        {"info text", {491, 279, 618, 399}},
                        {"own hand", {128, 738 - 44 - 87, 896, 738 - 44}},
                        {"left hand", {44, 116, 93, 542}},
                        {"top hand", {299, 44, 725, 93}},
                        {"right hand", {931, 116, 980, 542}},
                        {"left wall", {384, 259, 406, 500}},
                        {"top wall", {329, 243, 618, 279}},
                        {"right wall", {618, 178, 640, 419}},
                        {"bottom wall", {406, 399, 695, 435}},
                        {"left discards", {308, 289, 374, 510}},
                        {"top discards", {348, 172, 608, 233}},
                        {"right discards", {650, 168, 716, 389}},
                        {"bottom discards", {416, 445, 676, 506}},
                        {"left flowers", {93, 116, 126, 295}},
                        {"own flowers", {128, 571, 336, 607}},
                        // The out-tiles stand clear of the wind discs: the side seats' past
                        // them, further in; the top and own seats' beside them, on the right,
                        // the top seat's raised off its discards.
                        {"own out-tile", {548, 506, 602, 583}},
                        {"left out-tile", {164, 290, 218, 367}},
                        {"top out-tile", {548, 95, 602, 172}},
                        {"right out-tile", {807, 290, 861, 367}},
                        {"top flowers", {517, 93, 725, 129}},
                        {"right flowers", {898, 363, 931, 542}},
                    });
  EXPECT_EQ(game.GetHandAreaWidth(3), 768);
  EXPECT_EQ(game.GetHandAreaDepth(3), 87);
  EXPECT_EQ(game.GetHandAreaWidth(1), 426);
  EXPECT_EQ(game.GetHandAreaDepth(1), 49);
  EXPECT_EQ(game.GetHandRowOffsetX(2), 16);
  EXPECT_EQ(game.GetHandRowOffsetX(1), 0);
  EXPECT_EQ(game.GetHandRowOffsetY(1), 11);
  EXPECT_EQ(game.GetHandRowOffsetY(3), 25);
  EXPECT_EQ(game.GetHandRowOffsetY(0), 0);
  // A view outside 0-3: no length or depth, and the caller's rectangle stays as it was.
  EXPECT_EQ(game.GetHandAreaWidth(4), 0);
  EXPECT_EQ(game.GetHandAreaDepth(-1), 0);
  const RECT mark{1, 2, 3, 4};
  for (int view : {4, -1}) {
    RECT r = mark;
    game.GetHandAreaRect(view, &r);
    game.GetWallSideRect(view, &r);
    game.GetDiscardAreaRect(view, &r);
    game.GetFlowerAreaRect(view, &r);
    game.GetUsedFlowerRect(view, &r);
    game.GetOutTileRect(view, &r);
    EXPECT_TRUE(r == mark);
  }
}

TEST_F(GeometryTest, SmallScreenSizesAndFlowerCounts) {
  table.host.smallScreen = TRUE;
  game.SetTileDimensions(TRUE);
  EXPECT_EQ(game.GetHandAreaWidth(3), 600);
  EXPECT_EQ(game.GetHandAreaDepth(3), 70);
  EXPECT_EQ(game.GetHandRowOffsetY(3), 17);
  RECT own{};
  game.GetHandAreaRect(3, &own);
  EXPECT_EQ(own.bottom, 738 - 10);
  RECT panel{};
  game.GetInfoPanelRect(&panel);
  EXPECT_EQ(panel.top, 369 - 60 - 10);
  // Small screen: the own flowers start at the left discard area.
  RECT flowers{}, discards{};
  game.GetFlowerAreaRect(3, &flowers);
  game.GetDiscardAreaRect(0, &discards);
  EXPECT_EQ(flowers.left, discards.left);
  EXPECT_EQ(flowers.right - flowers.left, 8 * 26);
  // Used flowers: two of eight fill view 1 from the right and view 3 from the left.
  table.host.smallScreen = FALSE;
  game.SetTileDimensions(FALSE);
  game.Flower(1, 0).nUsed = game.Flower(1, 5).nUsed = 1;
  game.Flower(3, 2).nUsed = game.Flower(3, 3).nUsed = 1;
  EXPECT_EQ(game.CountFlowerRecords(1), 2);
  RECT area{}, used{};
  game.GetFlowerAreaRect(1, &area);
  game.GetUsedFlowerRect(1, &used);
  EXPECT_EQ(used.left, area.left + 6 * 26);
  EXPECT_EQ(used.right, area.right);
  game.GetFlowerAreaRect(3, &area);
  game.GetUsedFlowerRect(3, &used);
  EXPECT_EQ(used.left, area.left);
  EXPECT_EQ(used.right, area.left + 2 * 26);
}

// The small screen at 1024 x 738: panel margin 10, hand areas 10 from the edge and the side ones
// 16 + 10 above the middle, own tiles 42 x 60, discards 2 from the wall with a corner offset of 22,
// and each flower row anchored to the neighbouring discard area.
TEST_F(GeometryTest, RectanglesOfTheSmallScreen) {
  table.host.smallScreen = TRUE;
  game.SetTileDimensions(TRUE);
  ExpectRects(game, {
                        {"info panel", {406, 299, 618, 419}},      {"left hand", {10, 130, 59, 556}},
                        {"top hand", {299, 10, 725, 59}},          {"right hand", {965, 130, 1014, 556}},
                        {"own hand", {212, 658, 812, 728}},        {"left wall", {384, 279, 406, 520}},
                        {"top wall", {329, 263, 618, 299}},        {"right wall", {618, 198, 640, 439}},
                        {"bottom wall", {406, 419, 695, 455}},     {"left discards", {316, 301, 382, 522}},
                        {"top discards", {356, 200, 616, 261}},    {"right discards", {642, 196, 708, 417}},
                        {"bottom discards", {408, 457, 668, 518}}, {"left flowers", {59, 200, 92, 379}},
                        {"top flowers", {500, 59, 708, 95}},       {"right flowers", {932, 339, 965, 518}},
                        {"own flowers", {316, 622, 524, 658}},     {"left out-tile", {130, 313, 172, 373}},
                        {"top out-tile", {548, 83, 590, 143}},     {"right out-tile", {853, 313, 895, 373}},
                        {"own out-tile", {548, 574, 590, 634}},
                    });
}

TEST(GeometryNoFlowers, TheGeneralTableHasEmptyFlowerAreas) {
  mjtest::TableHarness<CMJTableGame> table;
  table.Start();
  for (int v = 0; v < 4; ++v) {
    RECT r{};
    table.game.GetFlowerAreaRect(v, &r);
    const int along = v == 0 || v == 2 ? r.bottom - r.top : r.right - r.left;
    EXPECT_EQ(along, v == 0 || v == 2 ? 11 : 0) << v;  // only the thickness across the row
  }
  table.viewHost.OnDestroy();
}

TEST_F(GeometryTest, ThreeSeatsCentreTheBottomSideAndDiscards) {
  game.SetSeatCount(3);
  RECT panel{}, side{}, discards{}, left{};
  game.GetInfoPanelRect(&panel);
  game.GetWallSideRect(3, &side);
  game.GetDiscardAreaRect(3, &discards);
  EXPECT_LE(std::abs((side.left + side.right) - (panel.left + panel.right)), 1) << Str(side);
  EXPECT_LE(std::abs((discards.left + discards.right) - (side.left + side.right)), 1) << Str(discards);
  // The side wall grows up from the panel's bottom edge.
  game.GetWallSideRect(0, &left);
  EXPECT_EQ(left.bottom, panel.bottom);
  // Three players, the own chair 0: 23, 0, 22 and 23 stacks on the sides of views 0-3. The side
  // walls and side discards stand on the panel's bottom edge; the empty top side keeps its place.
  game.SetPlayerCount(3);
  ASSERT_EQ(game.GetWallSideCount(0), 23);
  ASSERT_EQ(game.GetWallSideCount(1), 0);
  ASSERT_EQ(game.GetWallSideCount(2), 22);
  ASSERT_EQ(game.GetWallSideCount(3), 23);
  ExpectRects(game, {
                        {"left wall", {384, 80, 406, 399}},
                        {"top wall", {618, 243, 618, 279}},
                        {"right wall", {618, 93, 640, 399}},
                        {"bottom wall", {317, 399, 708, 435}},
                        {"left discards", {308, 168, 374, 389}},
                        {"top discards", {348, 172, 608, 233}},
                        {"right discards", {650, 168, 716, 389}},
                        {"bottom discards", {382, 445, 642, 506}},
                    });
  // On the small screen the left flowers start one tile below the top of the left hand.
  table.host.smallScreen = TRUE;
  game.SetTileDimensions(TRUE);
  ExpectRects(game, {
                        {"left flowers", {59, 151, 92, 330}},
                    });
}

TEST_F(GeometryTest, OwnTileHitTests) {
  game.ResetHandRows();
  for (int i = 1; i <= 2; ++i) {
    MJTileRecord& r = game.Hand(3, i);
    r.nUsed = 1;
    r.nX = 54 * (i - 1);
    r.nY = 10;
  }
  // {x, y, HitTestRect1, HitTestRect2}
  const int cases[][4] = {{0, 10, 1, 1},    {53, 10, 1, 1}, {54, 10, 2, 2}, {10, 96, 1, -1},  {10, 86, 1, 1},
                          {10, 97, -1, -1}, {10, 9, -1, 1}, {10, 0, -1, 1}, {108, 20, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(game.HitTestRect1(c[0], c[1]), c[2]) << c[0] << "," << c[1];
    EXPECT_EQ(game.HitTestRect2(c[0], c[1]), c[3]) << c[0] << "," << c[1];
  }
  // A dimmed tile is skipped by the first test only.
  game.Hand(3, 1).nDimmed = 1;
  EXPECT_EQ(game.HitTestRect1(10, 20), -1);
  EXPECT_EQ(game.HitTestRect2(10, 20), 1);
  // A tile no longer in the hand (laid down in a meld) is hit by neither.
  game.Hand(3, 2).nInHand = 0;
  EXPECT_EQ(game.HitTestRect1(60, 20), -1);
  EXPECT_EQ(game.HitTestRect2(60, 20), -1);
}

TEST_F(GeometryTest, HandRowReset) {
  game.Hand(3, 5).nUsed = 1;
  game.Hand(2, 20).nCode = 7;
  game.ResetHandRows();
  for (int i = 1; i < 14; ++i) {
    const MJTileRecord& r = game.Hand(3, i);
    EXPECT_EQ(r.nX, 768 - 12 - 54 * (i + 1)) << i;
    EXPECT_EQ(r.nY, 10);
    EXPECT_EQ(r.nZ, 2800 - i);
    EXPECT_EQ(r.nCode, 200);
    EXPECT_EQ(r.nFace, 1);
    EXPECT_EQ(r.nInHand, 1);
    EXPECT_EQ(r.nUsed, 0);
  }
  EXPECT_EQ(game.Hand(3, 0).nX, 714);
  EXPECT_EQ(game.Hand(0, 0).nY, 377);
  EXPECT_EQ(game.Hand(0, 3).nY, 426 - 12 - 4 * 26 - 23);
  EXPECT_EQ(game.Hand(0, 3).nZ, 2400 - 3);
  EXPECT_EQ(game.Hand(1, 3).nX, 26 * 3 + 10);
  EXPECT_EQ(game.Hand(2, 3).nX, 49 - 19);
  EXPECT_EQ(game.Hand(2, 3).nY, 26 * 3 + 12);
  EXPECT_EQ(game.Hand(2, 3).nFace, 2);
  EXPECT_EQ(game.Hand(1, 0).nX, 0);
  EXPECT_EQ(game.Hand(2, 0).nY, 0);
  // Records 14-17 carry only their row and order; the rest is zero.
  EXPECT_EQ(game.Hand(3, 14).nCode, 0);
  EXPECT_EQ(game.Hand(3, 14).nInHand, 0);
  EXPECT_EQ(game.Hand(3, 14).nZ, 2800 - 14);
  EXPECT_EQ(game.Hand(2, 15).nZ, 2415);
  EXPECT_EQ(game.Hand(2, 15).nCode, 0);
  EXPECT_EQ(game.Hand(2, 20).nCode, 0);
  EXPECT_EQ(game.Hand(2, 20).nZ, 0);
}

}  // namespace
