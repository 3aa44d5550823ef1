// The general table's records laid with the GDI sizes in a 796 x 632 table view: the same rules
// as the entity-drawn table's, without the words only entities need.
#include <gtest/gtest.h>

#include <vector>

#include "mjgame/mj_table_game.h"
#include "tests/mjgame/gdi_game.h"
#include "tests/mjgame/tile_lists.h"

namespace {

using mjtest::GdiGame;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

class GdiLayoutTest : public testing::Test {
 protected:
  mjtest::GdiTableSetup setup;
  GdiGame game;
};

TEST_F(GdiLayoutTest, HandAreasLieInTheTableViewWithTheGdiInsets) {
  struct Case {
    int view;
    RECT area;
  };
  // Own row 14 x 42 + 12 = 600 by 70, 4 above the bottom; the others 426 by 49, 10 from the
  // sides and 4 below the top, the side rows raised by 10 + the panel margin 30.
  const Case cases[] = {
      {0, {10, 63, 59, 489}}, {1, {185, 4, 611, 53}}, {2, {737, 63, 786, 489}}, {3, {98, 558, 698, 628}}};
  for (const Case& c : cases) {
    RECT r{-1, -1, -1, -1};
    game.GetHandAreaRect(c.view, &r);
    EXPECT_TRUE(SameRect(r, c.area)) << "view " << c.view << " " << Show(r);
  }
  EXPECT_EQ(game.GetHandRowOffsetX(2), 16);
  EXPECT_EQ(game.GetHandRowOffsetY(1), 11);
  EXPECT_EQ(game.GetHandRowOffsetY(3), 17);
  RECT out{};
  game.GetOutTileRect(3, &out);
  EXPECT_TRUE(SameRect(out, RECT{377, 474, 419, 534})) << Show(out);  // 42 x 60, 24 above the row
  // The same on a small screen: the GDI insets do not change with it.
  setup.host.smallScreen = TRUE;
  RECT small{};
  game.GetHandAreaRect(3, &small);
  EXPECT_TRUE(SameRect(small, RECT{98, 558, 698, 628})) << Show(small);
}

TEST_F(GdiLayoutTest, HandRowsResetWithoutDrawingOrder) {
  for (int v = 0; v < MJ_SEATS; ++v)
    for (int i = 0; i < 18; ++i) game.Hand(v, i).nZ = 77;
  game.ResetHandRows();
  for (int i = 1; i <= 13; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(game.Hand(3, i).nX, 600 - 12 - 42 * (i + 1));
    EXPECT_EQ(game.Hand(3, i).nY, 10);
    EXPECT_EQ(game.Hand(3, i).nFace, 1);
    EXPECT_EQ(game.Hand(0, i).nFace, 2);
  }
  EXPECT_EQ(game.Hand(3, 0).nX, 558);
  EXPECT_EQ(game.Hand(3, 0).nY, 10);
  for (int v = 0; v < MJ_SEATS; ++v)
    for (int i = 0; i < 18; ++i) EXPECT_EQ(game.Hand(v, i).nZ, 0) << v << " " << i;
}

// A mark rectangle given by the test, to see the click rectangle built around it.
class MarkedGame : public GdiGame {
 public:
  RECT mark{};
  void GetWallMarkRect(RECT* out) override { *out = mark; }
};

TEST_F(GdiLayoutTest, WallClickRectangleIsAnOwnTileAroundTheMark) {
  MarkedGame marked;
  marked.mark = RECT{100, 50, 122, 63};
  RECT click{};
  marked.GetWallClickRect(&click);
  EXPECT_TRUE(SameRect(click, RECT{90, 27, 132, 87})) << Show(click);
  marked.mark = RECT{};
  click = RECT{1, 2, 3, 4};
  marked.GetWallClickRect(&click);
  EXPECT_TRUE(SameRect(click, RECT{})) << Show(click);

  // The laid wall: the indicator's record is the mark once it lies face up.
  game.LayoutWall();
  game.SetWallUsed(1);
  setup.data.start[33] = 0;
  RECT mark{1, 2, 3, 4};
  game.GetWallMarkRect(&mark);
  EXPECT_TRUE(SameRect(mark, RECT{})) << "face down: " << Show(mark);
  game.GetWallClickRect(&click);
  EXPECT_TRUE(SameRect(click, RECT{})) << Show(click);
  game.Wall(0).nFace = 1;
  RECT tile{};
  game.GetWallTileRect(0, &tile);
  game.GetWallMarkRect(&mark);
  EXPECT_TRUE(SameRect(mark, tile)) << Show(mark);
  EXPECT_EQ(mark.right - mark.left, 22);
  game.GetWallClickRect(&click);
  EXPECT_EQ(click.right - click.left, 42);
  EXPECT_EQ(click.bottom - click.top, 60);
  // An index from the server outside the wall marks nothing.
  setup.data.start[33] = 500;
  game.GetWallMarkRect(&mark);
  EXPECT_TRUE(SameRect(mark, RECT{})) << Show(mark);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(game.Wall(i).nZ, 0);
}

TEST_F(GdiLayoutTest, DiscardsTakeTheEngineTablesPlacesAndNothingElse) {
  CMJTableGame engine;
  engine.LayoutDiscards();
  for (int v = 0; v < MJ_SEATS; ++v) game.Discard(v, 3).nFace = 1;
  game.LayoutDiscards();
  for (int v = 0; v < MJ_SEATS; ++v)
    for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i) {
      SCOPED_TRACE(testing::Message() << "view " << v << " record " << i);
      const MJTileRecord* e = engine.GetTileRecord(MJ_AREA_DISCARD, v, i);
      ASSERT_NE(e, nullptr);
      const MJTileRecord& g = game.Discard(v, i);
      EXPECT_EQ(g.nX, e->nX);
      EXPECT_EQ(g.nY, e->nY);
      EXPECT_EQ(g.nRow, 0);
      EXPECT_EQ(g.nFace, 0);
      EXPECT_EQ(g.nZ, 0);
    }
  // A discard copies no face from the out-tile; the out-tiles clear to zeros.
  game.OutTile(1).nFace = 1;
  game.AddDiscard(1, 33);
  EXPECT_EQ(game.Discard(1, 0).nUsed, 1);
  EXPECT_EQ(game.Discard(1, 0).nCode, 33);
  EXPECT_EQ(game.Discard(1, 0).nFace, 0);
  game.OutTile(2) = MJTileRecord{5, 1, 2, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 3000, {}};
  game.ClearOutTiles();
  for (int v = 0; v < MJ_SEATS; ++v) {
    const MJTileRecord& r = game.OutTile(v);
    EXPECT_EQ(r.nCode + r.nUsed + r.nRow + r.nFace + r.nZ + r.nWin, 0) << v;
  }
  game.flowers = 8;
  game.LayoutFlowers();
  EXPECT_EQ(game.Flower(1, 0).nX, 7 * 26);  // the top row fills from its far end
  EXPECT_EQ(game.Flower(1, 0).nZ, 0);
}

TEST_F(GdiLayoutTest, AnAddedKongInTheSideRowsMovesThePungDown) {
  int ids[4] = {};
  ASSERT_EQ(game.TileIdsOfKind(52, ids), 4);
  game.ResetHandRows();
  for (int p : {1, 2, 3}) {
    SCOPED_TRACE(p);
    for (int i = 1; i <= 13; ++i) {  // thirteen hidden tiles, two of them for the pung
      MJTileRecord& r = game.Hand(p, i);
      r.nUsed = r.nInHand = 1;
      r.nCode = 200;
    }
    const int claimer = game.ViewToChair(p);
    const int discarder = game.ViewToChair(p == 3 ? 0 : 3);
    std::vector<std::int32_t> pung = mjtest::Msg(claimer, discarder, ids[0], ids[1], ids[2]);
    game.AddPungMeld(p, pung.data());
    const MJTileRecord before[3] = {game.Hand(p, 17), game.Hand(p, 16), game.Hand(p, 15)};
    std::vector<std::int32_t> kong = mjtest::Msg(claimer, claimer, ids[3], -1, -1);
    game.AddAddedKongMeld(p, kong.data());
    if (p == 3) {
      // The own row keeps the pung and puts the fourth tile on its middle tile.
      EXPECT_EQ(game.Hand(p, 14).nCode, ids[3]);
      EXPECT_EQ(game.Hand(p, 14).nX, before[1].nX);
      EXPECT_EQ(game.Hand(p, 14).nY, before[1].nY - 11);
      EXPECT_EQ(game.Hand(p, 17).nCode, before[0].nCode);
    } else {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(game.Hand(p, 16 - k).nCode, before[k].nCode);
        EXPECT_EQ(game.Hand(p, 16 - k).nX, before[k].nX);
        EXPECT_EQ(game.Hand(p, 16 - k).nY, before[k].nY);
      }
      const MJTileRecord& top = game.Hand(p, 17);
      EXPECT_EQ(top.nCode, ids[3]);
      EXPECT_EQ(top.nX, before[1].nX);
      EXPECT_EQ(top.nY, before[1].nY - 11);
      EXPECT_EQ(top.nUsed, 1);
      EXPECT_EQ(top.nZ, 0);
    }
    for (int i = 14; i <= 17; ++i) EXPECT_EQ(game.Hand(p, i).nMeld, 2) << i;
  }
}

TEST_F(GdiLayoutTest, HandsLaidDownKeepTheirHandWord) {
  game.ResetHandRows();
  const std::vector<int> list = mjtest::CodeList({0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52});
  game.SetHandTiles(0, list.data());
  for (int i = 1; i <= 13; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(game.Hand(0, i).nY, 426 - 72 - 21 * (i - 1));
    EXPECT_EQ(game.Hand(0, i).nX, 0);
    EXPECT_EQ(game.Hand(0, i).nFace, 1);
    EXPECT_EQ(game.Hand(0, i).nInHand, 1);
  }
  EXPECT_EQ(game.Hand(0, 0).nUsed, 1);
  EXPECT_EQ(game.Hand(0, 0).nInHand, 1);  // the drawn-tile place keeps its word as well
}

}  // namespace
