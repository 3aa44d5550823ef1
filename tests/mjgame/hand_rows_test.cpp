#include <gtest/gtest.h>

#include <vector>

#include "mjgame/qubo_game.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/mjgame/kept_game_data.h"

namespace {

// The variant with the rule word's wild-tile bit set, so the round's wild tile is wild.
class HandGame : public CQuboGame {
 public:
  std::uint32_t GetRuleFlags() const override { return QUBO_RULE_FLAGS | 1; }
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  std::int32_t* Drag() { return m_dragBlock; }
  void ApplyHandData(int v) override { applied.push_back(v); }
  std::vector<int> applied;
};

class HandRowsTest : public testing::Test {
 protected:
  void SetUp() override {
    host.gameData = &data;
    data.start[34] = 40;  // the round's wild tile
    data.start[35] = -1;
    game.ResetHandRows();
  }
  // The own hand from record 1: codes in use as hand tiles.
  void Deal(int p, const std::vector<int>& codes) {
    for (int i = 0; i < 14; ++i) {
      MJTileRecord& r = game.Hand(p, i);
      r.nUsed = i >= 1 && i <= static_cast<int>(codes.size());
      r.nInHand = r.nUsed;
      if (r.nUsed) r.nCode = codes[static_cast<std::size_t>(i - 1)];
    }
  }
  std::vector<int> Codes(int p) {
    std::vector<int> out;
    for (int i = 0; i < 18; ++i)
      if (game.Hand(p, i).nUsed && game.Hand(p, i).nInHand) out.push_back(game.Hand(p, i).nCode);
    return out;
  }

  FakeGameHost host;
  KeptGameData data;
  HandGame game;
};

TEST_F(HandRowsTest, CodeLists) {
  int list[32];
  EXPECT_EQ(CMJTableGame::ClearCodeList(list), -1);
  EXPECT_EQ(CMJTableGame::CountCodes(list), 0);
  for (int i = 0; i < 13; ++i) list[i * 2] = i % 3;
  EXPECT_EQ(CMJTableGame::CountCodes(list), 13);
  CMJTableGame::RemoveCodeFromList(list, 1);
  EXPECT_EQ(CMJTableGame::CountCodes(list), 9);
}

TEST_F(HandRowsTest, MergingTheDrawnTile) {
  struct Case {
    const char* name;
    std::vector<int> hand;
    int drawn;
    std::vector<int> after;  // codes of records 1.. in order
    int marked;              // record carrying nMarked, 0 none
  };
  const Case cases[] = {
      {"above every key goes first", {100, 60, 3}, 110, {110, 100, 60, 3}, 0},
      {"an equal key goes after the last of it", {60, 21, 3}, 30, {60, 21, 3, 30}, 0},  // keys 17, 4, 4; 4
      {"below every key goes last", {60, 21}, 0, {60, 21, 0}, 0},
      {"a wild tile goes last, marked", {110, 3}, 40, {110, 3, 40}, 3},
      {"no hand tile: the drawn tile is record 1", {}, 7, {7}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.ResetHandRows();
    Deal(3, c.hand);
    game.SetDrawnTile(3, c.drawn);
    game.RelayoutSeatHand(3);
    EXPECT_EQ(Codes(3), c.after);
    EXPECT_EQ(game.Hand(3, 0).nUsed, 0);
    for (int i = 1; i < 14; ++i) EXPECT_EQ(game.Hand(3, i).nMarked, i == c.marked ? 1 : 0) << i;
  }
  // With the wild-sorting switch the wild tile is sorted by its kind.
  data.start[30] = 1;
  game.ResetHandRows();
  Deal(3, {110, 3});
  game.SetDrawnTile(3, 40);
  game.RelayoutSeatHand(3);
  EXPECT_EQ(Codes(3), (std::vector<int>{110, 40, 3}));
  // A full hand never merges into the melds.
  game.ResetHandRows();
  Deal(3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  game.Hand(3, 14) = game.Hand(3, 13);
  game.Hand(3, 14).nMeld = 1;
  game.SetDrawnTile(3, 0);
  game.RelayoutSeatHand(3);
  EXPECT_EQ(game.Hand(3, 14).nCode, 13);
  EXPECT_EQ(game.Hand(3, 14).nMeld, 1);
}

TEST_F(HandRowsTest, RemovingInsertingAndDrawnTilePlaces) {
  Deal(1, {30, 21, 21, 5});
  game.Hand(1, 3).nRaised = 1;
  game.RemoveHandTile(1, 21);
  EXPECT_EQ(Codes(1), (std::vector<int>{30, 21, 5}));
  EXPECT_EQ(game.Hand(1, 3).nRaised, 0);  // the higher of the two was taken
  EXPECT_EQ(game.Hand(1, 4).nUsed, 0);
  game.RemoveHandTile(1, 99);  // not in the row
  EXPECT_EQ(Codes(1), (std::vector<int>{30, 21, 5}));

  std::vector<int> thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back(100 - i);
  Deal(2, thirteen);
  game.InsertDrawnRecord(2);
  EXPECT_EQ(game.Hand(2, 0).nUsed, 1);
  EXPECT_EQ(game.Hand(2, 0).nCode, 100);
  EXPECT_EQ(game.Hand(2, 11).nCode, 89);
  EXPECT_EQ(game.Hand(2, 12).nCode, 88);
  EXPECT_EQ(game.Hand(2, 12).nUsed, 1);
  EXPECT_EQ(game.Hand(2, 13).nUsed, 0);

  // {view, nX, nY} of the drawn-tile place.
  const int places[][3] = {{0, 0, 426 - 11 - 21}, {1, 0, 11}, {2, 16, 0}, {3, 768 - 5 * 26, 25}};
  for (const auto& pl : places) {
    game.SetDrawnTile(pl[0], 44);
    EXPECT_EQ(game.Hand(pl[0], 0).nX, pl[1]) << pl[0];
    EXPECT_EQ(game.Hand(pl[0], 0).nY, pl[2]) << pl[0];
    EXPECT_EQ(game.Hand(pl[0], 0).nDir, (pl[0] + 2) % 4);
  }
}

TEST_F(HandRowsTest, AListOf32CodesStopsAtTheHandsEnd) {
  int list[32];
  for (int i = 0; i < 32; ++i) list[i] = i;
  game.Hand(3, 17).nCode = 77;  // a meld
  game.Hand(3, 14).nCode = 78;
  EXPECT_EQ(game.StoreHandCodesFrom1(3, list), 13);
  EXPECT_EQ(game.Hand(3, 13).nCode, 12);
  EXPECT_EQ(game.Hand(3, 14).nCode, 78);
  EXPECT_EQ(game.Hand(3, 17).nCode, 77);
  EXPECT_EQ(game.StoreHandCodes(2, list), 14);
  EXPECT_EQ(game.Hand(3, 0).nCode, 200);  // the next row is untouched
  game.SetSeatHand(1, list);
  EXPECT_EQ(game.Hand(1, 13).nCode, 12);
  EXPECT_EQ(game.Hand(1, 14).nUsed, 0);
  EXPECT_EQ(game.Hand(2, 0).nCode, 0);
  // -1 entries leave their record unused and take no place.
  int gaps[32];
  CMJTableGame::ClearCodeList(gaps);
  gaps[3] = 9;
  gaps[7] = 8;
  game.ResetHandRows();
  game.SetSeatHand(0, gaps);
  EXPECT_EQ(game.Hand(0, 1).nCode, 9);
  EXPECT_EQ(game.Hand(0, 2).nCode, 8);
  EXPECT_EQ(game.Hand(0, 2).nUsed, 1);
  EXPECT_EQ(game.Hand(0, 3).nUsed, 0);
}

TEST_F(HandRowsTest, MovingADraggedTile) {
  struct Case {
    const char* name;
    int source, target;
    std::vector<int> after;
    bool moved;
  };
  const Case cases[] = {
      {"to the right", 1, 3, {10, 20, 40, 50, 30}, true},
      {"to the left", 4, 2, {40, 50, 10, 20, 30}, true},
      {"in place", 2, 2, {40, 10, 20, 50, 30}, false},
      {"onto record 0 without a drawn tile", 3, 0, {20, 40, 10, 50, 30}, true},
      {"to the end", 1, -1, {10, 20, 50, 30, 40}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.ResetHandRows();
    Deal(3, {40, 10, 20, 50, 30});
    host.sounds.clear();
    game.applied.clear();
    game.Drag()[0] = game.Hand(3, c.source).nCode;
    game.Drag()[2] = c.source;
    game.Drag()[5] = 1;
    game.MoveHandTile(c.target);
    EXPECT_EQ(Codes(3), c.after);
    EXPECT_EQ(!host.sounds.empty(), c.moved);
    if (c.moved) {
      EXPECT_EQ(host.sounds.back(), std::make_pair(29100, 0x11));
      EXPECT_EQ(game.Drag()[2], -1);
      EXPECT_EQ(game.applied, (std::vector<int>{3}));
    }
  }
  // A source that does not hold the dragged code changes nothing.
  game.ResetHandRows();
  Deal(3, {40, 10});
  game.Drag()[0] = 99;
  game.Drag()[2] = 1;
  game.MoveHandTile(2);
  EXPECT_EQ(Codes(3), (std::vector<int>{40, 10}));
}

}  // namespace

namespace {

// Removing a hand tile never touches a meld laid in records 13-11, takes the tile in record 0
// when that is the hand's only one of the code, and leaves the rest of the hand in order.
TEST_F(HandRowsTest, RemovingAHandTileLeavesTheMeldsAlone) {
  Deal(3, {50, 40, 30, 20});
  for (int i : {13, 12, 11}) {
    MJTileRecord& m = game.Hand(3, i);
    m.nUsed = 1;
    m.nInHand = 0;
    m.nMeld = 1;
    m.nCode = 50;
  }
  game.RemoveHandTile(3, 50);
  EXPECT_EQ(Codes(3), (std::vector<int>{40, 30, 20}));
  for (int i : {13, 12, 11}) {
    EXPECT_EQ(game.Hand(3, i).nCode, 50) << i;
    EXPECT_EQ(game.Hand(3, i).nUsed, 1) << i;
  }
  // After a claim record 0 is a hand record: its tile can be the one removed.
  game.InsertDrawnRecord(3);
  ASSERT_EQ(game.Hand(3, 0).nCode, 40);
  game.RemoveHandTile(3, 40);
  EXPECT_EQ(game.Hand(3, 0).nUsed, 0);
  EXPECT_EQ(Codes(3), (std::vector<int>{30, 20}));
}

// Record 0 already in use: the claim's insertion changes nothing. Otherwise record 0 takes the
// face and orientation of record 1.
TEST_F(HandRowsTest, InsertingTheDrawnRecordOnlyIntoAFreeSlot) {
  Deal(1, {30, 21, 5});
  for (int i = 1; i <= 3; ++i) {
    game.Hand(1, i).nFace = 2;
    game.Hand(1, i).nDir = 3;
  }
  game.Hand(1, 0).nUsed = 1;
  game.Hand(1, 0).nCode = 77;
  game.InsertDrawnRecord(1);
  EXPECT_EQ(game.Hand(1, 0).nCode, 77);
  EXPECT_EQ(game.Hand(1, 1).nCode, 30);
  EXPECT_EQ(game.Hand(1, 3).nUsed, 1);
  game.Hand(1, 0).nUsed = 0;
  game.Hand(1, 0).nFace = 0;
  game.Hand(1, 0).nDir = 0;
  game.InsertDrawnRecord(1);
  EXPECT_EQ(game.Hand(1, 0).nCode, 30);
  EXPECT_EQ(game.Hand(1, 0).nFace, 2);
  EXPECT_EQ(game.Hand(1, 0).nDir, 3);
  EXPECT_EQ(game.Hand(1, 3).nUsed, 0);
}

// A dimmed tile may not be chosen: dragging it moves nothing.
TEST_F(HandRowsTest, ADimmedTileIsNotMoved) {
  Deal(3, {40, 10, 20});
  game.Hand(3, 1).nDimmed = 1;
  game.Drag()[0] = 40;
  game.Drag()[2] = 1;
  game.Drag()[5] = 1;
  game.MoveHandTile(3);
  EXPECT_EQ(Codes(3), (std::vector<int>{40, 10, 20}));
  EXPECT_TRUE(host.sounds.empty());
}

}  // namespace

namespace {

// Wild tiles appended to the hand's end are passed over by the merge: a drawn tile of a low key
// goes before them, so they stay at the end.
TEST_F(HandRowsTest, TheMergePassesOverTheWildTilesAtTheEnd) {
  Deal(3, {110, 3, 40});
  game.Hand(3, 3).nMarked = 1;
  game.SetDrawnTile(3, 0);
  game.RelayoutSeatHand(3);
  EXPECT_EQ(Codes(3), (std::vector<int>{110, 3, 0, 40}));
}

}  // namespace
