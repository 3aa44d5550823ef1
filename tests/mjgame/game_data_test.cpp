/*
 * Checks the seat arithmetic of CSeatMap and the readers of CMJGameData against tables of expected
 * values. The seat tests steer the map from two sides: the own chair is set on the fake host, the
 * player count on the map itself. The data tests use either a bare CMJGameData, which has no
 * blocks, or a KeptGameData whose start and end arrays the test writes before calling the getters.
 * Each test builds its own objects, so nothing carries over from one to the next.
 */
#include "mjgame/game_data.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/mjgame/fake_game_host.h"
#include "tests/mjgame/kept_game_data.h"

namespace {

// The own chair sits at view 3 and the others follow by their distance from it. With four players,
// own 2 and chair 0 are two steps apart round the table, which gives view 1. With three players,
// distance 1 gives view 0 and distance 2 gives view 2.
TEST(SeatMap, ChairsAndViewsByOwnChairAndPlayerCount) {
  FakeGameHost host;
  CSeatMap map;
  // {own, players, chair, ChairToView}
  const int cases[][4] = {{0, 4, 0, 3},
                          {0, 4, 1, 0},
                          {0, 4, 2, 1},
                          {0, 4, 3, 2},
                          {2, 4, 3, 0},
                          {2, 4, 0, 1},
                          {2, 4, 1, 2},
                          {0, 3, 1, 0},
                          {0, 3, 2, 2},
                          {1, 3, 0, 2},
                          {0, 4, 5, -1},
                          {0, 3, 3, -1},
                          // with three players chair 3 is no chair, though it sits opposite chair 1
                          {1, 3, 3, -1},
                          // an own chair outside the table places no chair at a seat
                          {7, 4, 0, -1},
                          {4, 4, 1, -1},
                          {3, 3, 1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "own " << c[0] << " n " << c[1] << " chair " << c[2]);
    host.chair = c[0];
    map.SetPlayerCount(c[1]);
    EXPECT_EQ(map.ChairToView(c[2]), c[3]);
    // A chair answered with -1 has no view to turn back, so the round trip is checked only for
    // chairs that have a seat.
    if (c[3] >= 0) {
      EXPECT_EQ(map.ViewToChair(c[3]), c[2]);
    }
  }
  // Three players: no chair is ever drawn at view 1.
  map.SetPlayerCount(3);
  // The own chair changes here without another SetPlayerCount, so the map has to ask the host at
  // each call instead of keeping an earlier answer.
  for (int own = 0; own < 3; ++own) {
    host.chair = own;
    for (int chair = 0; chair < 3; ++chair) EXPECT_NE(map.ChairToView(chair), 1);
  }
  EXPECT_EQ(map.ViewToChair(4), -1);
  host.chair = 3;  // outside the table of three: no seat is a chair's
  for (int v = 0; v < 4; ++v) EXPECT_EQ(map.ViewToChair(v), -1) << v;
}

// With three players the ring steps over view 1: the next view after 0 is 2, and the one before 2
// is 0. GetOtherViews still names view 1 then. A count of 5 has no side pair, yet its ring runs as
// with four.
TEST(SeatMap, ViewRingAndPairs) {
  FakeGameHost host;
  CSeatMap map;
  // {players, p, PrevView, NextView, side a, side b, other a, other b}
  const int cases[][8] = {
      {4, 0, 3, 1, 1, 3, 2, 1},   {4, 1, 0, 2, 0, 2, 0, 2},   {4, 2, 1, 3, 1, 3, 0, 1},
      {4, 3, 2, 0, 0, 2, -1, -1}, {3, 0, 3, 2, 2, 3, 2, 1},   {3, 2, 0, 3, 0, 3, 0, 1},
      {3, 3, 2, 0, 0, 2, -1, -1}, {5, 1, 0, 2, -1, -1, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c[0] << " p " << c[1]);
    map.SetPlayerCount(c[0]);
    EXPECT_EQ(map.PrevView(c[1]), c[2]);
    EXPECT_EQ(map.NextView(c[1]), c[3]);
    // 77 is in none of the expected columns, so an output the call leaves unwritten fails the
    // comparison.
    int a = 77, b = 77;
    map.GetSideViews(c[1], &a, &b);
    EXPECT_EQ(a, c[4]);
    EXPECT_EQ(b, c[5]);
    a = b = 77;  // a view without a pair must not leave what the caller had
    map.GetOtherViews(c[1], &a, &b);
    EXPECT_EQ(a, c[6]);
    EXPECT_EQ(b, c[7]);
  }
  EXPECT_EQ(map.OppositeOf(3), 1);
  EXPECT_EQ(map.OppositeOf(1), 3);
}

TEST(GameData, WithoutBlocksEveryGetterAnswersZero) {
  CMJGameData data;
  EXPECT_EQ(data.GetStartBlock(), nullptr);
  EXPECT_EQ(data.GetTableSnapshot(), nullptr);
  EXPECT_EQ(data.GetRoundEndBlock(), nullptr);
  EXPECT_EQ(data.HasWildIndicator(), 0);
  EXPECT_EQ(data.GetWinnerChair(), 0);
  data.SetGameState(5);  // nothing to write into
  EXPECT_EQ(data.GetOptionWord(), 0);
  // The nines make sure GetDice writes zeros itself when there is no block, rather than leaving
  // the caller's array as it was.
  std::int32_t dice[4] = {9, 9, 9, 9};
  data.GetDice(dice);
  EXPECT_EQ(dice[3], 0);
  EXPECT_EQ(data.StoreRoundStart(nullptr, 0), nullptr);
  EXPECT_EQ(data.GetKongLabel(), "杠");
  EXPECT_EQ(data.GetFanLabel(), "");
}

TEST(GameData, GettersReadTheirWords) {
  KeptGameData data;
  // Each word holds its own index plus a base for its block, so a wrong answer shows which word
  // was read: 1028 is start word 28, and 5170 is end word 170.
  for (int i = 0; i < MJ_START_BLOCK_WORDS; ++i) data.start[i] = 1000 + i;
  for (int i = 0; i < MJ_END_BLOCK_WORDS; ++i) data.end[i] = 5000 + i;
  using Getter = int (CMJGameData::*)();
  const struct {
    const char* name;
    Getter get;
    int word;
  } start[] = {{"IsChowAllowed", &CMJGameData::IsChowAllowed, 28},
               {"IsFullClaimWait", &CMJGameData::IsFullClaimWait, 27},
               {"GetConcealedKongFace", &CMJGameData::GetConcealedKongFace, 29},
               {"IsSilverStake", &CMJGameData::IsSilverStake, 21},
               {"GetWildSortSwitch", &CMJGameData::GetWildSortSwitch, 30},
               {"GetSpecialSortSwitch", &CMJGameData::GetSpecialSortSwitch, 31},
               {"GetStartWord22", &CMJGameData::GetStartWord22, 22},
               {"GetOptionWord", &CMJGameData::GetOptionWord, 14},
               {"GetBankerChair", &CMJGameData::GetBankerChair, 11},
               {"GetStartWord12", &CMJGameData::GetStartWord12, 12},
               {"GetCurrentChair", &CMJGameData::GetCurrentChair, 13},
               {"GetFrontIndex", &CMJGameData::GetFrontIndex, 38},
               {"GetWallStart", &CMJGameData::GetWallStart, 32},
               {"GetTailCount", &CMJGameData::GetTailCount, 37},
               {"GetPointsPerFan", &CMJGameData::GetPointsPerFan, 10},
               {"GetSilverPerFan", &CMJGameData::GetSilverPerFan, 9},
               {"GetRoundNumber", &CMJGameData::GetRoundNumber, 8},
               {"GetWildIndicatorTile", &CMJGameData::GetWildIndicatorTile, 36},
               {"GetWildIndicatorIndex", &CMJGameData::GetWildIndicatorIndex, 33},
               {"GetWildTile", &CMJGameData::GetWildTile, 34},
               {"GetWildTile2", &CMJGameData::GetWildTile2, 35},
               {"GetTurnClaimFlags", &CMJGameData::GetTurnClaimFlags, 15},
               {"GetStartWord19", &CMJGameData::GetStartWord19, 19},
               {"GetTurnSeconds", &CMJGameData::GetTurnSeconds, 18},
               {"GetClaimSeconds", &CMJGameData::GetClaimSeconds, 39},
               {"GetAutoDelaySeconds", &CMJGameData::GetAutoDelaySeconds, 40}};
  for (const auto& g : start) EXPECT_EQ((data.*g.get)(), 1000 + g.word) << g.name;
  EXPECT_EQ(data.GetWinnerChair(), 5170);
  // The snapshot is a pointer into the start block, 49 words in, and not a separate copy.
  EXPECT_EQ(data.GetTableSnapshot(), data.start.data() + 49);
  std::int32_t dice[4];
  data.GetDice(dice);
  // The four dice lie in start words 23 to 26, in order.
  EXPECT_EQ(dice[0], 1023);
  EXPECT_EQ(dice[3], 1026);

  // Bit tests: {word value, HasOptionBit8, IsRoundInPlay}; {e0, drawn, apart, 1000000, 4000000}.
  const int options[][3] = {{0x100, 1, 0}, {0x1, 0, 1}, {0x101, 1, 1}, {0, 0, 0}};
  for (const auto& o : options) {
    // SetGameState writes the same word that GetOptionWord reads. The bit tests must answer 1 and
    // not the masked value: 0x100 gives 1, not 256.
    data.SetGameState(o[0]);
    EXPECT_EQ(data.GetOptionWord(), o[0]);
    EXPECT_EQ(data.HasOptionBit8(), o[1]) << o[0];
    EXPECT_EQ(data.IsRoundInPlay(), o[2]) << o[0];
  }
  const int ends[][5] = {{0x2, 1, 0, 0, 0},
                         {0x2000000, 0, 1, 0, 0},
                         {0x1000000, 0, 0, 1, 0},
                         {0x4000000, 0, 0, 0, 1},
                         {0, 0, 0, 0, 0}};
  for (const auto& e : ends) {
    data.end[0] = e[0];
    EXPECT_EQ(data.IsDrawnRound(), e[1]) << e[0];
    EXPECT_EQ(data.IsWinTileApart(), e[2]) << e[0];
    EXPECT_EQ(data.HasEndFlag1000000(), e[3]) << e[0];
    EXPECT_EQ(data.HasEndFlag4000000(), e[4]) << e[0];
  }
  // Only -1 is tried as "no indicator"; 0 counts as a tile, so a plain test for nonzero would be
  // wrong here.
  data.start[36] = -1;
  EXPECT_EQ(data.HasWildIndicator(), 0);
  data.start[36] = 0;
  EXPECT_EQ(data.HasWildIndicator(), 1);
}

TEST(GameData, RoundStartTextInSilverAndInPoints) {
  KeptGameData data;
  data.start[8] = 3;
  data.start[9] = 50;
  data.start[10] = 2;
  EXPECT_EQ(data.GetRoundStartText("阿明"), "【第3局】庄：<c=255>阿明 <>\r\n         番：<c=255>2<> 分\r\n");
  // Word 21 picks both the amount and its unit: first the 2 from word 10 in 分, and once it is 1,
  // the 50 from word 9 in 两.
  data.start[21] = 1;
  EXPECT_EQ(data.GetRoundStartText("阿明"), "【第3局】庄：<c=255>阿明 <>\r\n         番：<c=255>50<> 两\r\n");
}

TEST(GameData, PaneSizes) {
  CMJGameData data;
  // The flag takes 10 more from the width: 1280 leaves 995 without it and 985 with it.
  EXPECT_EQ(data.GetTableViewWidth(1280, FALSE), 995);
  EXPECT_EQ(data.GetTableViewWidth(1280, TRUE), 985);
  EXPECT_EQ(data.GetAdvertPaneHeight(768), 128);
  EXPECT_EQ(data.GetOperatePaneHeight(TRUE), 36);
  // Word 3 matters only when the argument is TRUE: a value of 2 doubles the height from 36 to 72,
  // while FALSE stays at 36.
  data.SetWord3(2);
  EXPECT_EQ(data.GetOperatePaneHeight(TRUE), 72);
  EXPECT_EQ(data.GetOperatePaneHeight(FALSE), 36);
  EXPECT_EQ(data.GetPlayerListHeight(FALSE), 200);
  EXPECT_EQ(data.GetPlayerListHeight(TRUE), 120);
  EXPECT_EQ(data.GetNamePlateLength(), 250);
  EXPECT_EQ(data.GetOutTileGap(), 24);
}

}  // namespace
