#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mjrules/tiles.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

// The variant with a flower the game's own hooks do not know (code 136), the operation buttons
// and the own row's drawing recorded.
class MarksGame : public CQuboGame {
 public:
  int QueryIsFlower(int code) override { return code == 136; }
  void ShowAllOperationButtons(int enabled) override { buttons.push_back(enabled); }
  void ApplyHandData(int v) override { applied.push_back(v); }
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  std::int32_t* ChowEntry() { return m_claimBlock + 3 * 49; }
  std::int32_t* Drag() { return m_dragBlock; }

  std::vector<int> buttons;
  std::vector<int> applied;
};

// Game data whose hand list and tile counts are the start block's words, as the client keeps them.
class StartData : public KeptGameData {
 public:
  int GetStartList(std::int32_t* out) override {
    std::memcpy(out, start.data() + 1217, MJ_CODE_LIST_WORDS * sizeof(std::int32_t));
    return 0;
  }
  int GetChairStartWord(int i) override {
    return i >= 0 && i < 4 ? start[static_cast<std::size_t>(1213 + i)] : 0;
  }
};

class HandMarksTest : public testing::Test {
 protected:
  void SetUp() override {
    table.host.gameData = &data;
    data.start[34] = 4;  // the round's wild tile: rank 5 of the first suit
    data.start[35] = -1;
    game.SetLogFlag(1);
  }
  // Records 1.. hold the hand, records 17, 16, ... the laid tiles {code, meld kind}; every record
  // starts dimmed and raised, so each mark shows what it sets.
  void Row(const std::vector<int>& hand, const std::vector<std::pair<int, int>>& laid = {}) {
    for (int i = 0; i < 18; ++i) game.Hand(3, i) = MJTileRecord{};
    for (std::size_t k = 0; k < hand.size(); ++k) {
      MJTileRecord& r = game.Hand(3, static_cast<int>(k) + 1);
      r.nUsed = r.nInHand = r.nDimmed = r.nRaised = 1;
      r.nCode = hand[k];
    }
    for (std::size_t k = 0; k < laid.size(); ++k) {
      MJTileRecord& r = game.Hand(3, 17 - static_cast<int>(k));
      r.nUsed = 1;
      r.nCode = laid[k].first;
      r.nMeld = laid[k].second;
    }
  }
  // The codes of the own hand tiles that may be chosen, in row order.
  std::vector<int> Choosable() {
    std::vector<int> out;
    for (int i = 0; i < 14; ++i) {
      const MJTileRecord& r = game.Hand(3, i);
      if (r.nUsed && r.nInHand && !r.nDimmed) out.push_back(r.nCode);
    }
    return out;
  }

  StartData data;
  mjtest::TableHarness<MarksGame> table;
  MarksGame& game = table.game;
};

TEST_F(HandMarksTest, EachChoiceLeavesOnlyItsTilesChoosable) {
  // 151, the highest tile code, has the highest kind (56); a back (200) has none (-10).
  ASSERT_EQ(GetTileKind(151, game.GetRuleFlags()), 56);
  ASSERT_LT(GetTileKind(200, game.GetRuleFlags()), 0);
  enum Mark { kFlowers, kKong, kClaim };
  constexpr int kPung = 1, kKong4 = 2, kChow = 3;
  std::vector<int> options40(40, 100);  // 32 places, then eight words past them
  options40[31] = 43;
  for (int k = 32; k < 40; ++k) options40[static_cast<std::size_t>(k)] = 44;
  struct Case {
    const char* name;
    Mark mark;
    std::vector<int> hand;
    std::vector<std::pair<int, int>> laid;
    std::vector<int> options;  // the chow entry's option codes, options.size() of them counted
    bool option8;              // room option 8
    std::vector<int> choosable;
    int result;  // MarkSelectableTiles
  };
  const Case cases[] = {
      {"a flower in the hand is the only choice", kFlowers, {0, 136, 9, 18}, {}, {}, false, {136}, 1},
      {"no flower dims nothing", kFlowers, {0, 9, 18}, {}, {}, false, {0, 9, 18}, 0},
      {"a pung laid and its fourth tile in the hand",
       kKong,
       {32, 40, 50},
       {{5, kPung}, {14, kPung}, {23, kPung}},
       {},
       false,
       {32},
       0},
      {"four of a kind in the hand", kKong, {5, 14, 23, 32, 40}, {}, {}, false, {5, 14, 23, 32}, 0},
      {"laid kongs and chows count nothing",
       kKong,
       {32, 41},
       {{5, kKong4}, {14, kKong4}, {23, kKong4}, {0, kKong4}, {50, kChow}, {59, kChow}, {68, kChow}},
       {},
       false,
       {},
       0},
      {"room option 8 keeps the wild kind dimmed",
       kKong,
       {4, 13, 22, 31, 40, 49, 58, 67},
       {},
       {},
       true,
       {40, 49, 58, 67},
       0},
      {"without room option 8 the wild kind is a candidate",
       kKong,
       {4, 13, 22, 31, 40, 49, 58, 67},
       {},
       {},
       false,
       {4, 13, 22, 31, 40, 49, 58, 67},
       0},
      {"the highest kind and no kind count nowhere outside the table",
       kKong,
       {151, 200, 0},
       {{151, kPung}, {200, kPung}},
       {},
       false,
       {},
       0},
      {"claim options", kClaim, {41, 42, 43, 0}, {}, {41, 42}, false, {41, 42}, 0},
      {"room option 8 keeps a wild-kind option dimmed", kClaim, {4, 42, 43}, {}, {4, 42}, true, {42}, 0},
      {"an option count of 40 reads 32 options", kClaim, {43, 44}, {}, options40, false, {43}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row(c.hand, c.laid);
    table.host.roomOptions = c.option8 ? 8 : 0;
    game.buttons.clear();
    std::int32_t* entry = game.ChowEntry();
    std::fill(entry, entry + 49, 0);
    entry[2] = static_cast<std::int32_t>(c.options.size());
    for (std::size_t k = 0; k < c.options.size(); ++k) entry[3 + k] = c.options[k];
    int result = 0;
    switch (c.mark) {
      case kFlowers:
        result = game.MarkSelectableTiles();
        break;
      case kKong:
        game.MarkValidTiles();
        break;
      case kClaim:
        game.MarkClaimOptionTiles();
        break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Choosable(), c.choosable);
    // Only a flower in the hand turns the operation buttons off (and lowers every tile).
    EXPECT_EQ(game.buttons, c.result ? std::vector<int>{0} : std::vector<int>{});
    if (c.result) {
      for (int i = 1; i <= static_cast<int>(c.hand.size()); ++i) EXPECT_EQ(game.Hand(3, i).nRaised, 0) << i;
    }
  }
  EXPECT_TRUE(table.Logged("claim options: count 40 outside 0-32"));
}

TEST_F(HandMarksTest, ClearingMarksAndSelectionStopsAtTheHand) {
  for (int i = 0; i < 18; ++i) {
    MJTileRecord& r = game.Hand(3, i);
    r.nDimmed = r.nRaised = r.nMarked = 1;
  }
  game.Drag()[1] = 1;
  game.ClearHandMarks();
  game.ClearSelection();
  for (int i = 0; i < 18; ++i) {
    const int expected = i <= 13 ? 0 : 1;
    EXPECT_EQ(game.Hand(3, i).nDimmed, expected) << i;
    EXPECT_EQ(game.Hand(3, i).nRaised, expected) << i;
    EXPECT_EQ(game.Hand(3, i).nMarked, expected) << i;
  }
  EXPECT_EQ(game.Drag()[1], 0);
}

TEST_F(HandMarksTest, RaisingOneTileAndFindingIt) {
  EXPECT_EQ(game.FindFirstSelected(3), -1);
  for (int i = 0; i < 18; ++i) game.Hand(3, i).nUsed = 1;
  game.Hand(3, 2).nRaised = 1;
  game.Hand(3, 15).nRaised = 1;
  game.RaiseHandTile(3, 7);
  EXPECT_EQ(game.FindFirstSelected(3), 7);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(game.Hand(3, i).nRaised, i == 7 ? 1 : 0) << i;
  EXPECT_EQ(game.Hand(3, 15).nRaised, 1);  // past the hand: not touched
  // A row or an index outside the hand changes nothing.
  for (const auto& [p, i] : {std::pair{-1, 3}, {4, 3}, {3, -1}, {3, 14}, {3, 31}}) {
    game.RaiseHandTile(p, i);
    EXPECT_EQ(game.FindFirstSelected(3), 7) << p << " " << i;
    EXPECT_EQ(game.Hand(3, 7).nRaised, 1);
  }
  EXPECT_EQ(game.FindFirstSelected(4), -1);
  game.Hand(3, 7).nUsed = 0;  // a raised record out of use is no selection
  EXPECT_EQ(game.FindFirstSelected(3), -1);
}

TEST_F(HandMarksTest, TheOwnRowFromTheGameData) {
  constexpr int kBack = 200;
  for (int k = 0; k < 32; ++k) data.start[static_cast<std::size_t>(1217 + k)] = k < 14 ? 40 + k : -1;
  struct Case {
    const char* name;
    int state;    // word 14
    int current;  // word 13
    bool lookOn;
    int count;      // the own chair's tile count
    int drawnView;  // the row whose record 0 is in use, -1 none
    int first, n;   // the own records filled
    bool backs;
  };
  const Case cases[] = {
      {"the own chair holds a drawn tile", 0x100, 0, false, 14, 3, 0, 14, false},
      {"another chair holds it", 0x100, 1, false, 13, 0, 1, 13, false},
      {"nobody holds one", 0, 0, false, 13, -1, 1, 13, false},
      {"a looker-on sees backs", 0, 0, true, 13, -1, 1, 13, true},
      {"a count past the hand stops at record 13", 0, 0, false, 20, -1, 1, 13, false},
      {"a current chair not at the table", 0x100, 7, false, 13, -1, 1, 13, false},
      {"a negative count fills nothing", 0, 0, false, -3, -1, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int v = 0; v < 4; ++v)
      for (int i = 0; i < 18; ++i) game.Hand(v, i) = MJTileRecord{};
    for (int v = 0; v < 4; ++v) game.Hand(v, 0).nUsed = game.Hand(v, 0).nInHand = 1;
    data.start[14] = c.state;
    data.start[13] = c.current;
    data.start[1213] = c.count;
    table.host.lookOn = c.lookOn;
    game.UpdateOwnHandState(1);
    for (int v = 0; v < 4; ++v) {
      const int expected = v == c.drawnView ? 1 : 0;
      EXPECT_EQ(game.Hand(v, 0).nUsed, expected) << v;
      EXPECT_EQ(game.Hand(v, 0).nInHand, expected) << v;
    }
    for (int i = 0; i < 18; ++i) {
      const MJTileRecord& r = game.Hand(3, i);
      const bool filled = i >= c.first && i < c.first + c.n;
      EXPECT_EQ(r.nUsed, filled ? 1 : 0) << i;
      if (filled) {
        EXPECT_EQ(r.nInHand, 1) << i;
        EXPECT_EQ(r.nCode, c.backs ? kBack : 40 + i - c.first) << i;
      }
    }
  }
  EXPECT_TRUE(table.Logged("own hand: 20 tiles given from record 1, 7 past record 13 left out"));
}

// The hit test and the end of a drag need the table's geometry: the game runs on the engine.
class HandInputTest : public HandMarksTest {
 protected:
  void SetUp() override {
    HandMarksTest::SetUp();
    table.Start();
    game.ResetHandRows();
    const int codes[13] = {0, 9, 18, 27, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    for (int i = 1; i <= 13; ++i) {
      game.Hand(3, i).nUsed = 1;
      game.Hand(3, i).nCode = codes[i - 1];
    }
    game.GetHandAreaRect(3, &area);
    game.applied.clear();
  }
  void TearDown() override { table.viewHost.OnDestroy(); }
  RECT area{};
};

TEST_F(HandInputTest, RaisedTilesStandTenAboveTheirPlace) {
  for (BOOL small : {FALSE, TRUE}) {
    table.host.smallScreen = small;
    game.SetTileDimensions(small);
    EXPECT_EQ(game.GetOwnTileNormalY() - game.GetOwnTileRaisedY(), 10) << small;
  }
}

TEST_F(HandInputTest, TheHandHitTestLooksOnlyInsideTheOwnArea) {
  const MJTileRecord& r5 = game.Hand(3, 5);
  const POINT inside{area.left + r5.nX + 5, area.top + r5.nY + 5};
  EXPECT_EQ(game.HitTestHand(inside.x, inside.y), 5);
  EXPECT_EQ(game.HitTestHand(inside.x, inside.y),
            game.HitTestRect1(inside.x - area.left, inside.y - area.top));
  for (const POINT& p : {POINT{area.left - 1, inside.y}, POINT{area.right, inside.y},
                         POINT{inside.x, area.top - 1}, POINT{inside.x, area.bottom}, POINT{0, 0}})
    EXPECT_EQ(game.HitTestHand(p.x, p.y), -1) << p.x << "," << p.y;
  game.Hand(3, 5).nDimmed = 1;  // inside the area the table's own test decides
  EXPECT_EQ(game.HitTestHand(inside.x, inside.y), -1);
}

TEST_F(HandInputTest, TheCursorEndsATileDragWhereItLies) {
  const MJTileRecord& r5 = game.Hand(3, 5);
  SetCursorPos(area.left + r5.nX + 20, area.top + 30);
  // Without a drag nothing moves.
  game.GetCursorInView();
  EXPECT_EQ(game.Hand(3, 5).nCode, 40);
  EXPECT_TRUE(game.applied.empty());
  // A drag of record 2's tile (9) ends on record 5's column.
  std::int32_t* drag = game.Drag();
  drag[0] = 9;
  drag[2] = 2;
  drag[5] = 1;
  game.GetCursorInView();
  const int after[6] = {0, 0, 18, 27, 40, 9};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(game.Hand(3, i).nCode, after[i]) << i;
  EXPECT_EQ(drag[5], 0);   // the drag is over
  EXPECT_EQ(drag[2], -1);  // with no source left
  EXPECT_EQ(drag[6], 1);   // and the next hover is skipped once
  EXPECT_EQ(game.applied, std::vector<int>{3});
}

}  // namespace
