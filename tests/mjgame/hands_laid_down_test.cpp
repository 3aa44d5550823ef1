#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"
#include "tests/mjgame/tile_lists.h"

namespace {

class LaidDownGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
};

using mjtest::CodeList;

// At 1024 x 738 the own row is 768 long, the others 426; tile steps 21 (left and right) and 26.
class HandsLaidDownTest : public testing::Test {
 protected:
  void SetUp() override {
    table.host.gameData = &data;
    data.start[34] = data.start[35] = -1;
    table.Start();
    game.ResetHandRows();
    ASSERT_EQ(game.GetHandAreaWidth(3), 768);
    ASSERT_EQ(game.GetHandAreaWidth(0), 426);
  }
  void TearDown() override { table.viewHost.OnDestroy(); }

  KeptGameData data;
  mjtest::TableHarness<LaidDownGame> table;
  LaidDownGame& game = table.game;
};

TEST_F(HandsLaidDownTest, TheOwnRowTakesItsFirstSortedTileAsTheDrawnTile) {
  const std::vector<int> list = CodeList({0, 9, 18, 27, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130});
  game.SetHandTilesPos3(list.data());
  // Descending sort keys: 120 (36), 110 (33), 130 (32), 80 (29), 100 (22), 90 (21), 70 (18),
  // 60 (17), 50 (16), 40 (15), then the four of key 1 in their order.
  const int sorted[14] = {120, 110, 130, 80, 100, 90, 70, 60, 50, 40, 0, 9, 18, 27};
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    const MJTileRecord& r = game.Hand(3, i);
    EXPECT_EQ(r.nCode, sorted[i]);
    EXPECT_EQ(r.nX, i == 0 ? 638 : 600 - 26 * (i - 1));
    EXPECT_EQ(r.nY, 25);
    EXPECT_EQ(r.nUsed, 1);
    EXPECT_EQ(r.nInHand, 0);
    EXPECT_EQ(r.nDir, 1);
    EXPECT_EQ(r.nFace, 1);
  }
}

TEST_F(HandsLaidDownTest, EachRowLaysItsFirstTileInItsOwnPlace) {
  const std::vector<int> list = CodeList({3, 12, 21, 30, 39});
  struct Case {
    int p, x, y, dir;
  };
  const Case cases[] = {{0, 0, 354, 2}, {1, 36, 11, 3}, {2, 16, 40, 0}, {3, 600, 25, 1}};
  for (bool withDrawn : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "row " << c.p << (withDrawn ? " drawn tile apart" : " drawn tile taken"));
      game.ResetHandRows();
      if (withDrawn)
        game.SetHandWithDrawnTile(c.p, list.data());
      else
        game.SetHandTiles(c.p, list.data());
      const MJTileRecord& r = game.Hand(c.p, 1);
      EXPECT_EQ(r.nX, c.x);
      EXPECT_EQ(r.nY, c.y);
      EXPECT_EQ(r.nDir, c.dir);
      EXPECT_EQ(r.nInHand, 0);
      EXPECT_EQ(r.nFace, 1);
      // Five tiles: records 1-5 apart from the drawn tile, or records 1-4 and the drawn tile.
      EXPECT_EQ(game.Hand(c.p, 0).nUsed, withDrawn ? 0 : 1);
      EXPECT_EQ(game.Hand(c.p, withDrawn ? 5 : 4).nUsed, 1);
      EXPECT_EQ(game.Hand(c.p, withDrawn ? 6 : 5).nUsed, 0);
    }
  }
}

TEST_F(HandsLaidDownTest, MeldsStayWhereTheyLieAndTurnFaceUp) {
  // Row 1 with a pung at 17-15 and a concealed kong, face down, at 13-10.
  for (int i = 10; i <= 17; ++i) {
    if (i == 14) continue;
    MJTileRecord& r = game.Hand(1, i);
    r.nUsed = 1;
    r.nInHand = 0;
    r.nMeld = i >= 15 ? 1 : 2;
    r.nFace = i >= 15 ? 1 : 0;
    r.nCode = 50 + i;
    r.nX = 300 - 10 * i;
    r.nY = 3;
  }
  MJTileRecord before[32];
  std::memcpy(before, &game.Hand(1, 0), sizeof before);
  const std::vector<int> list = CodeList({1, 2, 3, 4, 5, 6, 7});
  game.SetHandWithDrawnTile(1, list.data());
  for (int i = 10; i <= 17; ++i) {
    SCOPED_TRACE(i);
    const MJTileRecord& r = game.Hand(1, i);
    EXPECT_EQ(r.nCode, before[i].nCode);
    EXPECT_EQ(r.nX, before[i].nX);
    EXPECT_EQ(r.nY, before[i].nY);
    EXPECT_EQ(r.nUsed, before[i].nUsed);
    EXPECT_EQ(r.nFace, 1);  // every hand is shown whole, the concealed kong too
  }
  EXPECT_EQ(game.Hand(1, 7).nUsed, 1);
  EXPECT_EQ(game.Hand(1, 8).nUsed, before[8].nUsed);
}

// A list longer than the hand beside its groups (a pung and a kong take six of its fourteen
// tiles): the codes past the eighth are left out, laid neither over the groups' records nor as
// hand tiles past what the hand holds.
TEST_F(HandsLaidDownTest, AListLongerThanTheHandBesideItsGroupsStopsAtTheHandsEnd) {
  const std::vector<int> list = CodeList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  for (bool withDrawn : {true, false}) {
    SCOPED_TRACE(withDrawn ? "drawn tile apart" : "drawn tile taken");
    game.ResetHandRows();
    for (int i = 10; i <= 17; ++i) {
      MJTileRecord& r = game.Hand(1, i);
      r.nUsed = i != 14;
      r.nInHand = 0;
      r.nMeld = i >= 15 ? 1 : 2;
      r.nCode = 50 + i;
      r.nX = 300 - 10 * i;
    }
    MJTileRecord before[32];
    std::memcpy(before, &game.Hand(1, 0), sizeof before);
    if (withDrawn)
      game.SetHandWithDrawnTile(1, list.data());
    else
      game.SetHandTiles(1, list.data());
    int used = 0;
    for (int i = 0; i < 10; ++i) used += game.Hand(1, i).nUsed;
    // 14 - 2 * 3 with the drawn tile's place among them; apart, that place stays for it.
    EXPECT_EQ(used, withDrawn ? 7 : 8);
    for (int i = 8; i <= 17; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(game.Hand(1, i).nCode, before[i].nCode);
      EXPECT_EQ(game.Hand(1, i).nX, before[i].nX);
      EXPECT_EQ(game.Hand(1, i).nUsed, before[i].nUsed);
    }
  }
}

TEST_F(HandsLaidDownTest, AnEmptyListOrAnUnknownRowChangesNothing) {
  for (int i = 1; i <= 13; ++i) game.Hand(2, i).nUsed = 1;
  MJTileRecord before[4][32];
  std::memcpy(before, &game.Hand(0, 0), sizeof before);
  const std::vector<int> empty = CodeList({});
  const std::vector<int> some = CodeList({1, 2, 3});
  game.SetHandWithDrawnTile(2, empty.data());
  game.SetHandTiles(2, empty.data());
  for (int p : {-1, 4}) {
    game.SetHandWithDrawnTile(p, some.data());
    game.SetHandTiles(p, some.data());
  }
  EXPECT_EQ(std::memcmp(before, &game.Hand(0, 0), sizeof before), 0);
}

}  // namespace
