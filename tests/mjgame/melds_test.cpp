#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mjgame/qubo_game.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/tile_lists.h"

namespace {

using mjtest::Msg;

class MeldGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
};

class MeldsTest : public testing::Test {
 protected:
  void SetUp() override {
    host.chair = 0;  // view 0 = chair 1, view 1 = chair 2, view 2 = chair 3, view 3 = chair 0
    host.gameData = &data;
    data.start[34] = data.start[35] = -1;
    data.start[29] = 2;  // another seat's concealed kong shows its top standing
    ResetRows();
  }
  // Empty rows, then every row dealt thirteen hidden tiles (records 1-13, backs): each seat holds
  // the tiles a meld takes from its hand.
  void ResetRows() {
    game.ResetHandRows();
    for (int p = 0; p < MJ_SEATS; ++p)
      for (int i = 1; i <= 13; ++i) {
        MJTileRecord& r = game.Hand(p, i);
        r.nUsed = r.nInHand = 1;
        r.nCode = 200;
      }
  }
  void Deal(int p, const std::vector<int>& codes) {
    for (int i = 1; i <= 13; ++i) {
      MJTileRecord& r = game.Hand(p, i);
      r.nUsed = i <= static_cast<int>(codes.size());
      r.nInHand = r.nUsed;
      r.nCode = r.nUsed ? codes[static_cast<std::size_t>(i - 1)] : 200;
      r.nFace = 1;
    }
  }
  std::vector<int> HandCodes(int p) {
    std::vector<int> out;
    for (int i = 0; i < 14; ++i)
      if (game.Hand(p, i).nUsed && game.Hand(p, i).nInHand) out.push_back(game.Hand(p, i).nCode);
    return out;
  }

  FakeGameHost host;
  KeptGameData data;
  MeldGame game;
};

TEST_F(MeldsTest, APungInTheOwnRowClaimedFromTheLeft) {
  Deal(3, {100, 90, 81, 60, 50, 40, 30, 23, 14, 3, 2, 1, 0});
  std::vector<std::int32_t> msg = Msg(0, 1, 99, 90, 81);
  game.AddPungMeld(3, msg.data());
  EXPECT_EQ(game.Hand(3, 17).nX, 0);
  EXPECT_EQ(game.Hand(3, 16).nX, 33);
  EXPECT_EQ(game.Hand(3, 15).nX, 59);
  EXPECT_EQ(game.Hand(3, 17).nDir, 0);  // across, towards the discarder
  EXPECT_EQ(game.Hand(3, 16).nDir, 1);
  EXPECT_EQ(game.Hand(3, 17).nY, 25 + 4);
  EXPECT_EQ(game.Hand(3, 16).nY, 25);
  EXPECT_EQ(game.Hand(3, 17).nClaimed, 1);
  EXPECT_EQ(game.Hand(3, 16).nClaimed, 0);
  EXPECT_EQ(game.Hand(3, 17).nCode, 99);
  EXPECT_EQ(game.Hand(3, 16).nCode, 90);
  EXPECT_EQ(game.Hand(3, 15).nCode, 81);
  for (int i : {15, 16, 17}) {
    EXPECT_EQ(game.Hand(3, i).nMeld, 1);
    EXPECT_EQ(game.Hand(3, i).nInHand, 0);
  }
  // The claimer holds a tile to discard, and two fewer in the hand.
  EXPECT_EQ(game.Hand(3, 0).nUsed, 1);
  EXPECT_EQ(HandCodes(3).size(), 11u);
  // The second meld starts at 85.
  msg = Msg(0, 3, 5, 14, 23);  // a chow from view 2, the far end
  game.AddChowMeld(3, msg.data());
  EXPECT_EQ(game.Hand(3, 13).nX, 85);
  EXPECT_EQ(game.Hand(3, 13).nMeld, 3);
  EXPECT_EQ(game.Hand(3, 11).nDir, 2);
  EXPECT_EQ(game.Hand(3, 11).nCode, 5);
}

TEST_F(MeldsTest, TheTileAcrossFacesTheDiscarder) {
  // {row p, discarder view d, record across (-1 none)}
  const int cases[][3] = {{3, 0, 17}, {3, 2, 15}, {3, 1, -1}, {0, 1, 17}, {0, 3, 15}, {0, 2, -1},
                          {1, 2, 17}, {1, 0, 15}, {1, 3, -1}, {2, 3, 17}, {2, 1, 15}, {2, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c[0] << " from " << c[1]);
    ResetRows();
    if (c[0] == 3) Deal(3, {19, 28, 1, 2, 3});  // the own row holds the two tiles it lays
    const int claimer = game.ViewToChair(c[0]);
    std::vector<std::int32_t> msg = Msg(claimer, game.ViewToChair(c[1]), 10, 19, 28);
    game.AddPungMeld(c[0], msg.data());
    const int normal = (c[0] + 2) % 4;
    for (int i : {15, 16, 17}) EXPECT_EQ(game.Hand(c[0], i).nDir, i == c[2] ? c[1] : normal) << i;
  }
  // The right row's claimed tile lies across at the top end of the group: its nY is the smallest.
  ResetRows();
  std::vector<std::int32_t> msg = Msg(3, 2, 10, 19, 28);  // view 2 claims from view 1
  game.AddChowMeld(2, msg.data());
  EXPECT_LT(game.Hand(2, 15).nY, game.Hand(2, 16).nY);
  EXPECT_EQ(game.Hand(2, 15).nDir, 1);
  EXPECT_EQ(game.Hand(2, 16).nY - game.Hand(2, 15).nY, 25);
  EXPECT_EQ(game.Hand(2, 15).nX, game.Hand(2, 16).nX + 7);
}

TEST_F(MeldsTest, KongsInTheTopRowAndTheAddedKong) {
  std::vector<std::int32_t> msg = Msg(2, 0, 77, 10, 19, 28, 60);  // view 1 claims from the own seat
  game.AddExposedKongMeld(1, msg.data());
  for (int i : {14, 15, 16}) EXPECT_EQ(game.Hand(1, i).nMeld, 2) << i;
  EXPECT_EQ(game.Hand(1, 17).nMeld, 2);
  EXPECT_EQ(game.Hand(1, 17).nCode, 77);
  EXPECT_EQ(game.Hand(1, 17).nX, game.Hand(1, 15).nX);
  EXPECT_EQ(game.Hand(1, 17).nY, game.Hand(1, 15).nY - 11);
  EXPECT_EQ(game.Hand(1, 16).nCode, 10);
  EXPECT_EQ(game.Hand(1, 14).nCode, 28);
  EXPECT_EQ(game.Hand(1, 16).nDir, 3);  // from the seat opposite no tile lies across

  // Added kong on the own row's second group.
  Deal(3, {50, 41, 40, 39, 90, 81, 13, 22, 2, 1, 0, 101, 102});
  msg = Msg(0, 1, 99, 90, 81);
  game.AddPungMeld(3, msg.data());
  game.Hand(3, 0).nUsed = 0;   // the tile to discard went
  msg = Msg(0, 2, 4, 13, 22);  // a pung of rank-5 tiles from the opposite seat
  game.AddPungMeld(3, msg.data());
  game.Hand(3, 0).nUsed = 0;
  game.Hand(3, 1).nCode = 31;  // the fourth tile of that kind is in the hand
  msg = Msg(0, 0, 31, -1, -1, -1, 66);
  game.AddAddedKongMeld(3, msg.data());
  EXPECT_EQ(game.Hand(3, 10).nCode, 31);
  EXPECT_EQ(game.Hand(3, 10).nUsed, 1);
  EXPECT_EQ(game.Hand(3, 10).nY, game.Hand(3, 12).nY - 11);
  for (int i : {10, 11, 12, 13}) EXPECT_EQ(game.Hand(3, i).nMeld, 2) << i;
  EXPECT_EQ(game.Hand(3, 17).nMeld, 1);  // the first group stays a pung
  EXPECT_EQ(game.Hand(3, 0).nCode, 66);  // the replacement tile
}

TEST_F(MeldsTest, AConcealedKongOfTheDrawnTileLeavesNoGhost) {
  Deal(3, {5, 14, 23, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
  game.SetDrawnTile(3, 32);
  std::vector<std::int32_t> msg = Msg(0, 0, 32, 5, 14, 23, 101);
  game.AddConcealedKongMeld(3, msg.data());
  const std::vector<int> hand = HandCodes(3);
  EXPECT_EQ(std::count(hand.begin(), hand.end(), 32), 0);
  EXPECT_EQ(hand.size(), 11u);  // ten left and the replacement in record 0
  EXPECT_EQ(game.Hand(3, 0).nCode, 101);
  EXPECT_EQ(game.Hand(3, 17).nFace, 0);  // lower tiles face down
  EXPECT_EQ(game.Hand(3, 14).nFace, 1);  // the player sees the top of the own kong
  EXPECT_EQ(game.Hand(3, 14).nCode, 32);
  // Another seat's concealed kong shows the round's display word on top.
  ResetRows();
  msg = Msg(1, 1, 32, 5, 14, 23, 101);
  game.AddConcealedKongMeld(0, msg.data());
  EXPECT_EQ(game.Hand(0, 14).nFace, 2);
  EXPECT_EQ(game.Hand(0, 14).nCode, 23);  // row 0: words 5, 6, 7 below and 8 on top
  EXPECT_EQ(game.Hand(0, 17).nY, 10);     // the variant lays the left row 10 lower
}

TEST_F(MeldsTest, AFifthMeldIsIgnoredAndHiddenHandsLoseTiles) {
  // View 1's hidden hand: thirteen backs.
  for (int i = 1; i <= 13; ++i) {
    game.Hand(1, i).nUsed = 1;
    game.Hand(1, i).nInHand = 1;
  }
  std::vector<std::int32_t> msg = Msg(2, 1, 0, 9, 18);
  game.AddPungMeld(1, msg.data());
  EXPECT_EQ(game.Hand(1, 0).nUsed, 1);  // the tile to discard
  EXPECT_EQ(game.GetLastHandIndex(1), 10);
  for (int n = 1; n < 4; ++n) {
    game.Hand(1, 0).nUsed = 0;
    msg = Msg(2, 1, n, n + 9, n + 18);
    game.AddPungMeld(1, msg.data());
  }
  EXPECT_EQ(game.Hand(1, 5).nMeld, 1);
  // The fourth group is records 5, 4, 3; a fifth meld has no group, and records 1 and 2 (before
  // the row's melds) are never written as one.
  game.Hand(1, 0).nUsed = 0;
  msg = Msg(2, 1, 30, 39, 48);
  game.AddPungMeld(1, msg.data());
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(game.Hand(1, i).nMeld, 0) << i;
  EXPECT_EQ(game.Hand(1, 3).nCode, 3);  // the fourth pung's claimed tile, at its far end
}

}  // namespace

namespace {

// The second meld of each row: claimed from the seat opposite, so all three tiles lie normally,
// one group step S further along the row than the first (S 85 in rows 3 and 1, 67 in rows 0
// and 2), each next tile one row step on; the left row is laid 10 pixels lower.
TEST_F(MeldsTest, EachRowLaysItsSecondMeldOneGroupStepOn) {
  struct Case {
    int p;
    int x[3], y[3];  // records 13, 12, 11
  };
  // W = 426 for rows 1 and 2 (16 tiles of 26 and 10); row 2's x is its depth 49 less 33.
  const Case cases[] = {
      {3, {85, 85 + 26, 85 + 52}, {25, 25, 25}},
      {0, {0, 0, 0}, {67 + 10, 67 + 10 + 21, 67 + 10 + 42}},
      {1, {426 - 85 - 26, 426 - 85 - 52, 426 - 85 - 78}, {11, 11, 11}},
      {2, {16, 16, 16}, {426 - 67 - 32, 426 - 67 - 32 - 21, 426 - 67 - 32 - 42}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.p);
    ResetRows();
    const int claimer = game.ViewToChair(c.p), opposite = game.ViewToChair((c.p + 2) % 4);
    for (int n = 0; n < 2; ++n) {
      game.Hand(c.p, 0).nUsed = 0;
      std::vector<std::int32_t> msg = Msg(claimer, opposite, 10 + n, 19 + n, 28 + n);
      game.AddPungMeld(c.p, msg.data());
    }
    for (int k = 0; k < 3; ++k) {
      const MJTileRecord& r = game.Hand(c.p, 13 - k);
      EXPECT_EQ(r.nX, c.x[k]) << "record " << 13 - k;
      EXPECT_EQ(r.nY, c.y[k]) << "record " << 13 - k;
      EXPECT_EQ(r.nDir, (c.p + 2) % 4) << "record " << 13 - k;
      EXPECT_EQ(r.nMeld, 1) << "record " << 13 - k;
    }
  }
}

// A kong takes exactly its tiles out of a known hand: nothing of the kong stays in the hand,
// every other tile stays (a tile drawn before a concealed kong joins the hand), and record 0
// holds the replacement tile, face up in the row's own orientation.
TEST_F(MeldsTest, AKongTakesExactlyItsTilesOutOfAKnownHand) {
  const std::vector<int> dealt = {100, 90, 80, 70, 60, 50, 42, 41, 40, 30, 20, 12, 3};
  struct Case {
    const char* name;
    int p;
    int drawn;  // -1: none
    void (CMJTableGame::*add)(int, const std::int32_t*);
    std::vector<int> gone, joined;
  };
  const Case cases[] = {
      {"exposed kong, own row", 3, -1, &CMJTableGame::AddExposedKongMeld, {40, 41, 42}, {}},
      {"exposed kong, top row", 1, -1, &CMJTableGame::AddExposedKongMeld, {40, 41, 42}, {}},
      {"concealed kong beside a drawn tile",
       3,
       61,
       &CMJTableGame::AddConcealedKongMeld,
       {40, 41, 42, 43},
       {61}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRows();
    std::vector<int> hand = dealt;
    if (c.add == &CMJTableGame::AddConcealedKongMeld) hand.back() = 43;  // the fourth in the hand
    Deal(c.p, hand);
    if (c.drawn >= 0) game.SetDrawnTile(c.p, c.drawn);
    const int claimer = game.ViewToChair(c.p), from = game.ViewToChair((c.p + 1) % 4);
    std::vector<std::int32_t> msg = Msg(claimer, from, 43, 40, 41, 42, 77);
    (game.*c.add)(c.p, msg.data());
    std::vector<int> expected;
    for (int code : hand)
      if (std::find(c.gone.begin(), c.gone.end(), code) == c.gone.end()) expected.push_back(code);
    expected.insert(expected.end(), c.joined.begin(), c.joined.end());
    expected.push_back(77);
    std::vector<int> left = HandCodes(c.p);
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    const MJTileRecord& replacement = game.Hand(c.p, 0);
    EXPECT_EQ(replacement.nCode, 77);
    EXPECT_EQ(replacement.nUsed, 1);
    EXPECT_EQ(replacement.nInHand, 1);
    EXPECT_EQ(replacement.nFace, 1);
    EXPECT_EQ(replacement.nDir, (c.p + 2) % 4);
  }
}

// The fourth tile of an added kong that was just drawn leaves the drawn-tile slot: it must not
// come back into the hand beside the kong.
TEST_F(MeldsTest, AnAddedKongOfTheDrawnTileLeavesNoGhost) {
  Deal(3, {50, 41, 40, 39, 30, 21, 13, 22, 2, 1, 0, 101, 102});
  std::vector<std::int32_t> msg = Msg(0, 2, 4, 13, 22);  // a pung from the opposite seat
  game.AddPungMeld(3, msg.data());
  game.Hand(3, 0).nUsed = 0;  // its tile to discard went
  std::vector<int> before = HandCodes(3);
  game.SetDrawnTile(3, 31);  // the fourth tile of the pung's kind is drawn
  msg = Msg(0, 0, 31, -1, -1, -1, 66);
  game.AddAddedKongMeld(3, msg.data());
  std::vector<int> after = HandCodes(3);
  EXPECT_EQ(std::count(after.begin(), after.end(), 31), 0);
  before.push_back(66);  // the replacement in record 0
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(game.Hand(3, 14).nCode, 31);
  for (int i : {14, 15, 16, 17}) EXPECT_EQ(game.Hand(3, i).nMeld, 2) << i;
}

}  // namespace

namespace {

// A discarder that is no other seat (word 4 names the claimer): the claimed tile is still one
// of the group, after the two from the hand, and no tile lies across.
TEST_F(MeldsTest, APungFromNoOtherSeatKeepsItsThreeTiles) {
  std::vector<std::int32_t> msg = Msg(0, 0, 99, 90, 81);  // the own chair claims from itself
  game.AddPungMeld(3, msg.data());
  const int codes[3] = {game.Hand(3, 17).nCode, game.Hand(3, 16).nCode, game.Hand(3, 15).nCode};
  EXPECT_EQ(codes[0], 90);
  EXPECT_EQ(codes[1], 81);
  EXPECT_EQ(codes[2], 99);
  for (int i : {15, 16, 17}) EXPECT_EQ(game.Hand(3, i).nDir, 1) << i;
}

}  // namespace

namespace {

// Where each row keeps a kong: rows 0 and 3 put the lower tiles at 17, 16, 15 and the fourth at
// 14; rows 1 and 2 put the lower tiles at 16, 15, 14 and the fourth at 17, drawn over them. From
// the seat opposite no tile lies across. The lower tiles hold words 6, 7, 8 in row order, the
// fourth word 5.
TEST_F(MeldsTest, EachRowKeepsItsKongInItsOwnRecords) {
  const struct {
    int p;
    int lower[3], top;
  } cases[] = {{0, {17, 16, 15}, 14}, {1, {16, 15, 14}, 17}, {2, {16, 15, 14}, 17}, {3, {17, 16, 15}, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.p);
    ResetRows();
    std::vector<std::int32_t> msg =
        Msg(game.ViewToChair(c.p), game.ViewToChair((c.p + 2) % 4), 77, 10, 19, 28, 60);
    game.AddExposedKongMeld(c.p, msg.data());
    const int codes[3] = {10, 19, 28};
    for (int k = 0; k < 3; ++k) {
      const MJTileRecord& r = game.Hand(c.p, c.lower[k]);
      EXPECT_EQ(r.nCode, codes[k]) << c.lower[k];
      EXPECT_EQ(r.nDir, (c.p + 2) % 4) << c.lower[k];
      EXPECT_EQ(r.nMeld, 2) << c.lower[k];
    }
    EXPECT_EQ(game.Hand(c.p, c.top).nCode, 77);
    EXPECT_EQ(game.Hand(c.p, c.top).nMeld, 2);
    // Lying normally, the lower tiles follow each other one tile step along the row (26 in rows 3
    // and 1, 21 in rows 0 and 2, in the row's direction) and share the other coordinate.
    const int step = c.p == 3 ? 26 : c.p == 1 ? -26 : c.p == 0 ? 21 : -21;
    const bool alongX = c.p == 1 || c.p == 3;
    for (int k = 1; k < 3; ++k) {
      const MJTileRecord& a = game.Hand(c.p, c.lower[k - 1]);
      const MJTileRecord& b = game.Hand(c.p, c.lower[k]);
      EXPECT_EQ(alongX ? b.nX - a.nX : b.nY - a.nY, step) << c.lower[k];
      EXPECT_EQ(alongX ? b.nY : b.nX, alongX ? a.nY : a.nX) << c.lower[k];
    }
  }
}

// A concealed kong: row 0 keeps words 5, 6, 7 below and 8 on top; in the own row a looker-on
// sees the top as the round data says, a player face up.
TEST_F(MeldsTest, ConcealedKongCodesAndTheTopALookerOnSees) {
  std::vector<std::int32_t> msg = Msg(1, 1, 32, 5, 14, 23, 101);
  game.AddConcealedKongMeld(0, msg.data());
  EXPECT_EQ(game.Hand(0, 17).nCode, 32);
  EXPECT_EQ(game.Hand(0, 16).nCode, 5);
  EXPECT_EQ(game.Hand(0, 15).nCode, 14);
  EXPECT_EQ(game.Hand(0, 14).nCode, 23);
  for (BOOL lookOn : {FALSE, TRUE}) {
    host.lookOn = lookOn;
    ResetRows();
    msg = Msg(0, 0, 32, 5, 14, 23, 101);
    game.AddConcealedKongMeld(3, msg.data());
    EXPECT_EQ(game.Hand(3, 14).nFace, lookOn ? 2 : 1) << lookOn;
    EXPECT_EQ(game.Hand(3, 17).nFace, 0) << lookOn;
  }
  host.lookOn = FALSE;
}

// The added fourth tile lies like the pung it joins: in the row's own orientation; in rows 1 and
// 2 it is drawn over the pung's first tile.
TEST_F(MeldsTest, AnAddedKongTileLiesInTheRowsOrientation) {
  for (int p : {3, 1, 2}) {
    ResetRows();
    std::vector<std::int32_t> msg = Msg(game.ViewToChair(p), game.ViewToChair((p + 2) % 4), 4, 13, 22);
    game.AddPungMeld(p, msg.data());
    msg = Msg(game.ViewToChair(p), game.ViewToChair(p), 31, -1, -1, -1, 66);
    game.AddAddedKongMeld(p, msg.data());
    EXPECT_EQ(game.Hand(p, 14).nCode, 31) << p;
    EXPECT_EQ(game.Hand(p, 14).nDir, (p + 2) % 4) << p;
    if (p != 3) {
      EXPECT_GT(game.Hand(p, 14).nZ, game.Hand(p, 17).nZ) << p;
    }
  }
}

}  // namespace

namespace {

// A meld whose words name no tile where the meld lays one (an own claim taken of an offer that
// named none, a broken server's record), or that takes tiles a face-up hand does not hold (a
// second yes to a claim already laid), or more tiles than a hidden hand holds (a claim before
// the deal), is not laid: every row stays as it was.
TEST_F(MeldsTest, AMeldNamingNoTileOrATileTheHandLacksLeavesEveryRowAsItWas) {
  Deal(3, {50, 41, 40, 39, 31, 21, 12, 3, 2, 1, 0, 101, 102});
  Deal(1, std::vector<int>(13, 200));
  Deal(2, {200});  // a hidden hand of one tile
  Deal(0, {40, 40, 5, 14});  // a face-up hand holding one code twice
  // A pung laid before: its two hand tiles, 21 and 12, now lie in the group.
  std::vector<std::int32_t> laid = Msg(0, 1, 30, 21, 12);
  game.AddPungMeld(3, laid.data());
  ASSERT_EQ(game.Hand(3, 16).nCode, 21);
  game.Hand(3, 0).nUsed = 0;  // its tile to discard went
  using Family = void (CMJGame::*)(int, const std::int32_t*);
  const struct {
    const char* name;
    Family family;
    int row;
    std::vector<std::int32_t> msg;
  } cases[] = {
      {"pung", &CMJGame::AddPungMeld, 3, Msg(0, 1, 99, -1, 81)},
      {"chow", &CMJGame::AddChowMeld, 3, Msg(0, 3, 5, 999, 23)},
      {"exposed kong", &CMJGame::AddExposedKongMeld, 1, Msg(2, 0, 77, 10, -1, 28, 60)},
      {"concealed kong", &CMJGame::AddConcealedKongMeld, 3, Msg(0, 0, 40, 41, 39, -5, 60)},
      {"kong onto a pung", &CMJGame::AddAddedKongMeld, 3, Msg(0, 0, -1, -1, -1, -1, 66)},
      {"pung of the tiles a pung laid", &CMJGame::AddPungMeld, 3, Msg(0, 1, 3, 21, 12)},
      {"pung of tiles never held", &CMJGame::AddPungMeld, 3, Msg(0, 2, 99, 90, 81)},
      {"chow, its second hand tile not held", &CMJGame::AddChowMeld, 3, Msg(0, 3, 4, 3, 23)},
      {"pung naming one held tile twice", &CMJGame::AddPungMeld, 3, Msg(0, 1, 58, 40, 40)},
      {"exposed kong naming three times a tile held twice", &CMJGame::AddExposedKongMeld, 0,
       Msg(1, 2, 40, 40, 40, 40, 60)},
      {"exposed kong, its third hand tile not held", &CMJGame::AddExposedKongMeld, 3,
       Msg(0, 1, 59, 41, 50, 68, 60)},
      {"pung from a hidden hand of one tile", &CMJGame::AddPungMeld, 2, Msg(3, 0, 99, 90, 81)},
      {"exposed kong from a hidden hand of one tile", &CMJGame::AddExposedKongMeld, 2,
       Msg(3, 0, 77, 10, 19, 28, 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MJTileRecord> before;
    for (int v = 0; v < MJ_SEATS; ++v)
      for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) before.push_back(game.Hand(v, i));
    (game.*c.family)(c.row, c.msg.data());
    for (int v = 0; v < MJ_SEATS; ++v)
      for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i)
        EXPECT_EQ(
            std::memcmp(&game.Hand(v, i), &before[static_cast<std::size_t>(v * MJ_HAND_ROW_RECORDS + i)],
                        sizeof(MJTileRecord)),
            0)
            << "row " << v << ", record " << i;
  }
}

}  // namespace
