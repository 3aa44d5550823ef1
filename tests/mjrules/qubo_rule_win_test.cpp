// The game's rules table: the winning-hand search, the fan table and its score, the settlement
// with its zero-sum check, the per-player result record, and one whole round from a fixed wall to
// the result record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mjrules/qubo_rule_table.h"
#include "net/base/zfk_log.h"
#include "platform/base/text.h"
#include "tests/mjrules/qubo_table_fixture.h"
#include "tests/support/temp_dir.h"

namespace mjtest {
namespace {

TEST(QuboFanTable, NamesAndValues) {
  const char* names[18] = {"底分", "天胡",   "地胡",       "小七对", "碰碰胡", "抢杠",
                           "杠开", "十三烂", "七星十三烂", "清一色", "混一色", "自摸",
                           "放炮", "飞宝",   "豪华小七对", "胡宝",   "大吊车", "门清"};
  const int values[18] = {1, 10, 10, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < 18; ++i) {
    EXPECT_STREQ(FanTableEntry(i).name, names[i]);
    EXPECT_EQ(FanTableEntry(i).value, values[i]);
    EXPECT_LT(platform::Utf8ToGbk(names[i]).size(), 16u);
  }
  for (int i : {18, 31, 32, -1}) {
    EXPECT_STREQ(FanTableEntry(i).name, "");
    EXPECT_EQ(FanTableEntry(i).value, 0);
  }
}

TEST_F(QuboTableTest, HandScoreDoublesPerFanAboveTheBase) {
  QuboTable t;
  struct Case {
    std::initializer_list<std::pair<int, int>> fans;
    int score;
  } cases[] = {
      {{{FAN_BASE, 1}}, 1},
      {{{FAN_BASE, 1}, {FAN_SELF_DRAWN, 1}}, 2},
      {{{FAN_BASE, 1}, {FAN_SELF_DRAWN, 1}, {FAN_PURE_SUIT, 2}}, 8},
      {{{FAN_HEAVENLY, 10}, {FAN_SELF_DRAWN, 1}}, 20},   // no base fan on a heavenly hand
      {{{FAN_BASE, 1}, {FAN_WILD_MELDS, 40}}, 1 << 30},  // the exponent stops at 30
      {{{FAN_BASE, 1}, {FAN_WILD_MELDS, -5}}, 1},        // below 1: no doubling
      {{{FAN_SELF_DRAWN, 3}}, 0},                        // no base: nothing
  };
  for (const Case& c : cases) {
    const WinRecord r = FanRecord(c.fans);
    EXPECT_EQ(t.HandScore(0, &r, 32), c.score);
  }
  const WinRecord r = FanRecord({{FAN_BASE, 1}, {FAN_SELF_DRAWN, 1}, {FAN_PURE_SUIT, 2}, {20, 5}});
  EXPECT_EQ(t.HandScore(0, &r, 32), 8);  // words past the 18 fans are not counted
  EXPECT_EQ(t.FanTotal(&r, 32), 1 + 1 + 2);
  EXPECT_EQ(t.FanTotal(&r, 10), 1 + 2);
  EXPECT_EQ(t.WinPoints(0, &r), 8);
  t.SetMode(ROUND_DRAWN);
  EXPECT_EQ(t.WinPoints(0, &r), 0);  // a drawn round pays no hand
}

TEST_F(QuboTableTest, DiscardedWildCountsOnlyAsItsFace) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 1, {1, 1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 31, 31});
  const TileId wild = Tile(37);
  WinRecord r;
  ClearWinRecord(&r);
  EXPECT_EQ(t.QuboWinTest(1, wild, &r, SITUATION_DISCARD, 0), 0);
  EXPECT_EQ(t.QuboWinTest(1, TileOfKind(4, 0), &r, SITUATION_DISCARD, 0), CLAIM_WIN);
  // Drawn by the chair itself, the same tile is a wild and completes the chow.
  t.Give(1, wild);
  ClearWinRecord(&r);
  EXPECT_EQ(t.QuboWinTest(1, wild, &r, SITUATION_SELF_DRAWN, 0), CLAIM_WIN);
  ClearWinRecord(&r);
  EXPECT_GT(t.EvaluateWin(1, wild, &r, SITUATION_SELF_DRAWN), 0);
  EXPECT_EQ(r.shapeBits & 0x7, static_cast<int>(SITUATION_SELF_DRAWN));
  EXPECT_EQ(r.counters[0][FAN_SELF_DRAWN], 1);
}

TEST_F(QuboTableTest, WildHeldInHandStandsInForAMissingTile) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 1, {1, 1, 2, 37, 11, 12, 13, 21, 22, 23, 31, 31, 31});
  WinRecord r;
  ClearWinRecord(&r);
  EXPECT_EQ(t.QuboWinTest(1, TileOfKind(3, 0), &r, SITUATION_DISCARD, 0), CLAIM_WIN);
  ClearWinRecord(&r);
  EXPECT_EQ(t.QuboWinTest(1, TileOfKind(9, 0), &r, SITUATION_DISCARD, 0), 0);
  ClearWinRecord(&r);
  const int score = t.EvaluateWin(1, TileOfKind(3, 0), &r, SITUATION_DISCARD);
  EXPECT_GT(score, 0);
  EXPECT_EQ(r.counters[0][FAN_DISCARD_WIN], 1);
  EXPECT_EQ(r.counters[0][FAN_WILD_WIN], 0);  // the winning tile is not a wild
}

TEST_F(QuboTableTest, SevenPairsWithAWildInHandIsNoWin) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 1, {1, 1, 5, 5, 9, 9, 11, 11, 15, 15, 19, 19, 37});
  GiveKinds(t, 2, {1, 1, 5, 5, 9, 9, 11, 11, 15, 15, 19, 19, 31});
  WinRecord r;
  ClearWinRecord(&r);
  const TileId east = Tile(31);
  EXPECT_EQ(t.QuboWinTest(1, east, &r, SITUATION_DISCARD, 0), 0);
  ClearWinRecord(&r);
  EXPECT_EQ(t.EvaluateWin(1, east, &r, SITUATION_DISCARD), 0);
  ClearWinRecord(&r);
  EXPECT_EQ(t.QuboWinTest(2, east, &r, SITUATION_DISCARD, 0), CLAIM_WIN);
  ClearWinRecord(&r);
  EXPECT_GT(t.EvaluateWin(2, east, &r, SITUATION_DISCARD), 0);
  EXPECT_EQ(r.counters[0][FAN_SEVEN_PAIRS], 1);
  EXPECT_EQ(r.counters[0][FAN_CONCEALED], 0);  // a special shape has no concealed-hand fan
}

// Counts the complete decompositions the search scores.
class CountingTable : public QuboTable {
 public:
  int ScoreFans(int, int, WinRecord*, WinSituation) override {
    ++calls;
    return score;
  }
  int calls = 0;
  int score = 1;
};

TEST_F(QuboTableTest, SearchStopsAtTheFirstDecompositionReachingTheTarget) {
  CountingTable t;
  const CountTable hand = Counts({1, 1, 1, 2, 2, 2, 3, 3, 3, 11, 12, 13, 5});
  const TileId five = TileOfKind(5, 1);
  WinRecord r;
  ClearWinRecord(&r);
  // Three pungs or three chows: both are scored when neither reaches the target.
  EXPECT_EQ(
      t.SearchWin(hand.data(), five, -1, -1, GAME_RULE_FLAGS, GAME_PATTERN_FLAGS, &r, SITUATION_DISCARD, 0),
      1);
  EXPECT_EQ(t.calls, 2);
  t.calls = 0;
  t.score = 100;
  ClearWinRecord(&r);
  EXPECT_EQ(
      t.SearchWin(hand.data(), five, -1, -1, GAME_RULE_FLAGS, GAME_PATTERN_FLAGS, &r, SITUATION_DISCARD, 0),
      8);
  EXPECT_EQ(t.calls, 1);
  EXPECT_GT(r.groupCount, 0);
  // No decomposition: 0, and nothing scored.
  t.calls = 0;
  const CountTable open = Counts({1, 1, 1, 2, 2, 2, 3, 3, 3, 11, 12, 14, 5});
  EXPECT_EQ(
      t.SearchWin(open.data(), five, -1, -1, GAME_RULE_FLAGS, GAME_PATTERN_FLAGS, &r, SITUATION_DISCARD, 0),
      0);
  EXPECT_EQ(t.calls, 0);
  // Discard wins may be switched off.
  EXPECT_EQ(t.SearchWin(hand.data(), five, -1, -1, GAME_RULE_FLAGS | RULE_NO_DISCARD_WIN, GAME_PATTERN_FLAGS,
                        &r, SITUATION_DISCARD, 0),
            0);
}

TEST_F(QuboTableTest, SearchKeepsToItsNodeBudget) {
  CountingTable t;
  t.score = 1;  // below the target: every decomposition is scored and the search goes on
  // Two copies of six neighbouring kinds, four wilds and the offered tile: far more ways to split
  // than the budget allows.
  const CountTable hand = Counts({1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 37, 37, 37, 37});
  WinRecord r;
  ClearWinRecord(&r);
  const int result = t.SearchWin(hand.data(), TileOfKind(6, 3), kWild, -1, GAME_RULE_FLAGS | RULE_WILDS,
                                 GAME_PATTERN_FLAGS, &r, SITUATION_DISCARD, 0);
  EXPECT_EQ(t.LastSearchNodes(), CQuboRuleTable::SEARCH_NODE_BUDGET);
  // The search ends with the best decomposition it found before the budget ran out.
  EXPECT_GT(t.calls, 0);
  EXPECT_EQ(result, 1);
  EXPECT_GT(r.groupCount, 0);
  // A small search stays well below the budget.
  const CountTable small = Counts({1, 4, 7, 11, 14, 17, 21, 24, 27, 31, 33, 35, 37, 37, 37, 37});
  ClearWinRecord(&r);
  t.SearchWin(small.data(), TileOfKind(36, 0), kWild, -1, GAME_RULE_FLAGS | RULE_WILDS, GAME_PATTERN_FLAGS,
              &r, SITUATION_DISCARD, 0);
  EXPECT_GT(t.LastSearchNodes(), 0);
  EXPECT_LT(t.LastSearchNodes(), 100);
}

TEST_F(QuboTableTest, TheSlowestWinningHandsFinishInsideTheBudget) {
  QuboTable t;  // chair 0 deals and nobody has discarded: its wins score as heavenly hands
  // Four wilds with three neighbouring kinds: the first decomposition scores below the target, and
  // the one that reaches it comes after about 4,300 nodes.
  const CountTable hand = Counts({22, 22, 22, 23, 23, 23, 24, 24, 25, 37, 37, 37, 37});
  WinRecord r;
  ClearWinRecord(&r);
  EXPECT_EQ(t.SearchWin(hand.data(), TileOfKind(26, 3), kWild, -1, GAME_RULE_FLAGS | RULE_WILDS,
                        GAME_PATTERN_FLAGS, &r, SITUATION_SELF_DRAWN, 0),
            8);
  EXPECT_GT(t.LastSearchNodes(), 4000);
  EXPECT_LT(t.LastSearchNodes(), CQuboRuleTable::SEARCH_NODE_BUDGET);
  // The same hand won with a 28: its first decomposition alone takes about 2,800 nodes.
  CountingTable first;
  first.score = 100;
  ClearWinRecord(&r);
  EXPECT_EQ(first.SearchWin(hand.data(), TileOfKind(28, 3), kWild, -1, GAME_RULE_FLAGS | RULE_WILDS,
                            GAME_PATTERN_FLAGS, &r, SITUATION_SELF_DRAWN, 0),
            8);
  EXPECT_GT(first.LastSearchNodes(), 2500);
  EXPECT_EQ(first.calls, 1);
}

TEST_F(QuboTableTest, ScoreFansOfConcealedPureAndHeavenlyHands) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  // Chair 1 wins by its own draw with a plain concealed hand: base, self-drawn, concealed.
  GiveKinds(t, 1, {1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 31, 31, 33, 33});
  t.SetTilesDrawn(1, 3);
  const std::vector<TileId> discarded = GiveKinds(t, 2, {9});
  ASSERT_EQ(Discard(t, 2, discarded[0]), 1);  // somebody has discarded: no first-hand fan
  WinRecord r;
  ClearWinRecord(&r);
  EXPECT_EQ(t.EvaluateWin(1, TileOfKind(33, 1), &r, SITUATION_SELF_DRAWN), 4);
  EXPECT_EQ(r.counters[0][FAN_BASE], 1);
  EXPECT_EQ(r.counters[0][FAN_SELF_DRAWN], 1);
  EXPECT_EQ(r.counters[0][FAN_CONCEALED], 1);
  // Chair 3 holds one suit only and wins on a discard: pure suit.
  GiveKinds(t, 3, {11, 11, 12, 13, 14, 15, 16, 16, 17, 18, 19, 19, 19});
  ClearWinRecord(&r);
  EXPECT_EQ(t.EvaluateWin(3, TileOfKind(11, 2), &r, SITUATION_DISCARD), 1 << 4);
  EXPECT_EQ(r.counters[0][FAN_PURE_SUIT], 2);
  EXPECT_EQ(r.counters[0][FAN_DISCARD_WIN], 1);
  EXPECT_NE(r.shapeBits & FAN_BIT_PURE_SUIT, 0);
}

TEST_F(QuboTableTest, HeavenlyHandScoresWithoutTheBaseFan) {
  // The banker wins on its dealt hand before anybody discards: heavenly hand, 10 x 2^1.
  WinRecord r;
  QuboTable h;
  StartBlank(h, 0);
  h.SetWild(135, kWild);
  GiveKinds(h, 0, {1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 31, 31, 33, 33});
  ClearWinRecord(&r);
  EXPECT_EQ(h.EvaluateWin(0, TileOfKind(33, 1), &r, SITUATION_SELF_DRAWN), 20);
  EXPECT_EQ(r.counters[0][FAN_HEAVENLY], 10);
  EXPECT_EQ(r.counters[0][FAN_BASE], 0);
}

TEST_F(QuboTableTest, EarthlyHandOnTheBankersFirstDiscard) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 1, {1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 31, 31, 33});
  const TileId tile = GiveKinds(t, 0, {33})[0];
  WinRecord r;
  ClearWinRecord(&r);
  EXPECT_EQ(t.EarthlyHand(1, tile, &r), 512);
  EXPECT_EQ(t.EarthlyHand(0, tile, &r), 0);  // never the banker
  t.SetTilesDrawn(1, 2);
  EXPECT_EQ(t.EarthlyHand(1, tile, &r), 0);
}

TEST_F(QuboTableTest, KnittedHandsAndTheSevenStars) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetTilesDrawn(1, 3);
  t.SetTilesDrawn(2, 3);
  GiveKinds(t, 1, {1, 4, 7, 12, 15, 18, 23, 26, 29, 31, 32, 33, 34});
  GiveKinds(t, 2, {2, 5, 8, 13, 16, 19, 21, 31, 32, 33, 34, 35, 36});
  const std::vector<TileId> other = GiveKinds(t, 3, {9});
  ASSERT_EQ(Discard(t, 3, other[0]), 1);
  WinRecord r;
  ClearWinRecord(&r);
  EXPECT_EQ(t.EvaluateWin(1, Tile(35), &r, SITUATION_DISCARD), 1 << 2);  // base, knitted, discard win
  EXPECT_EQ(r.counters[0][FAN_KNITTED], 1);
  EXPECT_EQ(r.counters[0][FAN_SEVEN_STARS], 0);
  ClearWinRecord(&r);
  EXPECT_EQ(t.EvaluateWin(2, Tile(37), &r, SITUATION_DISCARD), 1 << 3);  // all seven honours
  EXPECT_EQ(r.counters[0][FAN_SEVEN_STARS], 2);
  EXPECT_EQ(r.counters[0][FAN_KNITTED], 0);
  const CountTable knitted = Counts({1, 4, 7, 12, 15, 18, 23, 26, 29, 31, 32, 33, 34});
  ClearWinRecord(&r);
  EXPECT_EQ(
      t.KnittedTest(knitted.data(), TileOfKind(35, 3), -1, -1, GAME_RULE_FLAGS, GAME_PATTERN_FLAGS, &r, 0),
      8);
  EXPECT_EQ(
      t.KnittedTest(knitted.data(), TileOfKind(2, 3), -1, -1, GAME_RULE_FLAGS, GAME_PATTERN_FLAGS, &r, 0), 0);
}

class SettlementTest : public QuboTableTest {
 protected:
  std::vector<std::int32_t> Settle(QuboTable& t, std::vector<std::int32_t> scores) {
    std::vector<std::int32_t> record(t.GetResultRecordSize() / 4, 0);
    t.SettleScores(record.data(), 0, 0, scores.data());
    m_record = record;
    return scores;
  }
  std::vector<std::int32_t> m_record;
};

TEST_F(SettlementTest, SelfDrawnWinEveryOtherChairPays) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWinner(0, 1);
  t.SetWinScore(0, 2);
  t.SetWinRecord(0, FanRecord({{FAN_BASE, 1}, {FAN_SELF_DRAWN, 1}}));
  t.SetMode(ROUND_SELF_DRAWN);
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{6, -2, -2, -2}));
  t.SetMode(ROUND_SELF_DRAWN | ROUND_DRAWN);  // a drawn round pays nothing
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{0, 0, 0, 0}));
}

TEST_F(SettlementTest, TwoWinnersOnOneDiscardEachTakeTheirOwnPoints) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWinner(3, 2, 2);
  t.SetWinScore(3, 4);
  t.SetWinScore(0, 2);
  t.SetWinRecord(3, FanRecord({{FAN_BASE, 1}, {FAN_DISCARD_WIN, 1}, {FAN_CONCEALED, 1}}));
  t.SetWinRecord(0, FanRecord({{FAN_BASE, 1}, {FAN_DISCARD_WIN, 1}}));
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{2, 0, -6, 4}));
}

TEST_F(SettlementTest, KongsAndWildPaymentsWithThePlayerRecords) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  t.AddMeld(1, CMJRuleTable::EXPOSED_KONGS, Hand({16, 16, 16, 16}), 0);
  t.AddMeld(2, CMJRuleTable::CONCEALED_KONGS, Hand({15, 15, 15, 15}), 2);
  t.AddMeld(3, CMJRuleTable::PUNGS, Hand({17, 17, 17}), 1);
  t.AddMeld(3, CMJRuleTable::ADDED_KONGS, Hand({17, 17, 17, 17}), 3);
  for (int i = 0; i < 4; ++i) t.OnWildDiscarded(1, kWild);  // the fourth: everybody owes chair 1
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{-12, 29, -7, -10}));
  EXPECT_EQ(t.KongPoints(2), 2);
  EXPECT_EQ(t.KongPoints(1), 1);

  struct Expect {
    int chair, exposed, added, concealed, wild;
  } expected[] = {{0, -1, 0, -1, -10}, {1, 1, -1, -1, 30}, {2, 0, 0, 3, -10}, {3, 0, 1, -1, -10}};
  for (const Expect& e : expected) {
    std::int32_t rec[44];
    std::fill(std::begin(rec), std::end(rec), 0x55);
    const WinRecord win = FanRecord({{FAN_BASE, 1}, {FAN_SELF_DRAWN, 1}});
    ASSERT_EQ(t.FillPlayerResult(e.chair, rec, win), 1);
    EXPECT_EQ(rec[0], e.chair);
    EXPECT_EQ(rec[3 + FAN_BASE], 1);
    EXPECT_EQ(rec[3 + FAN_SELF_DRAWN], 1);
    EXPECT_EQ(rec[35], 2);
    EXPECT_EQ(rec[36], e.exposed) << e.chair;
    EXPECT_EQ(rec[37], e.added) << e.chair;
    EXPECT_EQ(rec[38], e.concealed) << e.chair;
    EXPECT_EQ(rec[39], e.wild) << e.chair;
    for (int w = 40; w < 44; ++w) EXPECT_EQ(rec[w], 0);
  }
}

TEST_F(SettlementTest, ConcealedKongEveryOtherChairPaysOne) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  t.AddMeld(1, CMJRuleTable::CONCEALED_KONGS, Hand({15, 15, 15, 15}), 1);
  t.AddMeld(2, CMJRuleTable::CONCEALED_KONGS, Hand({37, 37, 37, 37}), 2);  // wild: paid as a wild kong
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{-1, 3, -1, -1}));
}

TEST_F(SettlementTest, UnbalancedScoresAreZeroedWithOneLogLine) {
  testsupport::TempProgramDir dir;
  m_clock.SetLocalTime(2026, 12, 12, 1, 2, 3);
  ZfkLogInit("Game", ZFK_LOG_DEFAULT_FLAGS);
  QuboTable t;
  StartBlank(t, 0);
  EXPECT_EQ(Settle(t, {5, 0, 0, 0}), (std::vector<std::int32_t>{0, 0, 0, 0}));
  const std::string log = dir.Read("Game20261212.log");
  const std::string line = "错误的记分错误，记分总和不为0!";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(dir.Read("Game20261212.log"), log);  // a balanced settlement logs nothing
}

TEST_F(SettlementTest, AHugeWinSettlesInsideTheRecordWords) {
  QuboTable t;
  StartBlank(t, 0);
  // Thirty doublings of a base of three: more than a record word holds.
  const WinRecord huge = FanRecord({{FAN_BASE, 3}, {FAN_SELF_DRAWN, 30}});
  ASSERT_EQ(t.WinPoints(0, &huge), INT32_MAX);
  const std::int32_t p = CQuboRuleTable::MAX_WIN_STAKE;
  t.SetWinner(0, 1);
  t.SetWinScore(0, 1);
  t.SetWinRecord(0, huge);
  t.SetMode(ROUND_SELF_DRAWN);
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{3 * p, -p, -p, -p}));
  // Three winners on one discard take it from the same chair.
  t.SetMode(0);
  t.SetWinner(1, 3, 0);
  for (int c = 1; c < 4; ++c) {
    t.SetWinScore(c, 1);
    t.SetWinRecord(c, huge);
  }
  t.SetWinScore(0, 0);
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{-3 * p, p, p, p}));
}

TEST_F(SettlementTest, AnAddedKongEarnsOnlyFromThePungsGiverInTheSettlementAndTheRecord) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  auto addedWord = [&](int chair) {
    std::int32_t rec[44];
    EXPECT_EQ(t.FillPlayerResult(chair, rec, FanRecord({})), 1);
    return rec[37];
  };
  // No pung of the kind is laid: nobody pays, so nobody earns.
  t.AddMeld(3, CMJRuleTable::ADDED_KONGS, Hand({17, 17, 17, 17}), 3);
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{0, 0, 0, 0}));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(addedWord(c), 0) << c;
  // With the pung claimed from chair 1, chair 1 pays the one point chair 3 earns.
  t.AddMeld(3, CMJRuleTable::PUNGS, Hand({17, 17, 17}), 1);
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{0, -1, 0, 1}));
  const std::int32_t expected[4] = {0, -1, 0, 1};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(addedWord(c), expected[c]) << c;
}

TEST_F(QuboTableTest, AWildTileWonOnADiscardScoresTheWildWinFan) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  // Two wilds in hand and the discarded wild, read as its face: a pung of the wild kind.
  GiveKinds(t, 1, {1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 31, 37, 37});
  const TileId wild = Tile(37);
  WinRecord r;
  ClearWinRecord(&r);
  EXPECT_GT(t.EvaluateWin(1, wild, &r, SITUATION_DISCARD), 0);
  EXPECT_EQ(r.counters[0][FAN_WILD_WIN], 1);
  EXPECT_EQ(r.counters[0][FAN_DISCARD_WIN], 1);
}

TEST_F(SettlementTest, ResponsiblePayerTakesOverThePureSuitLosses) {
  QuboTable t(GAME_RULE_FLAGS | RULE_RESPONSIBILITY);
  SeatAll(t);
  StartBlank(t, 0);
  t.SetWinner(0, 1);
  t.SetWinScore(0, 8);
  t.SetWinRecord(0, FanRecord({{FAN_BASE, 1}, {FAN_SELF_DRAWN, 1}, {FAN_PURE_SUIT, 2}}));
  t.SetMode(ROUND_SELF_DRAWN);
  t.AddTakenMelds(0, 2, 2, 1);  // the winner took three melds from chair 2
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{24, 0, -24, 0}));
  EXPECT_EQ(m_record[CMJRuleTable::RESULT_PAYER_USER], 103);
  // Without the pure suit nobody is responsible.
  t.SetWinRecord(0, FanRecord({{FAN_BASE, 1}, {FAN_SELF_DRAWN, 1}}));
  EXPECT_EQ(Settle(t, {0, 0, 0, 0}), (std::vector<std::int32_t>{6, -2, -2, -2}));
}

TEST_F(QuboTableTest, BankerSideAndStakeFactor) {
  QuboTable t;
  t.SetBanker(1);
  EXPECT_EQ(t.IsBankerSide(0, 0, 0), 0);
  t.SetWinner(1, 1);
  t.SetWinScore(1, 4);
  EXPECT_EQ(t.IsBankerSide(0, 0, 0), 1);
  t.SetWinScore(1, 0);
  EXPECT_EQ(t.IsBankerSide(0, 0, 0), 0);
  t.SetMode(ROUND_DRAWN);
  EXPECT_EQ(t.IsBankerSide(0, 0, 0), 1);
  const std::int32_t deposits[4] = {1000, 800, 900, 2000};
  EXPECT_EQ(t.StakeFactor(deposits, 0), 2 * t.CGameTable::StakeFactor(deposits, 0));
}

// ---- One whole round ----

class WholeRoundTest : public QuboTableTest {
 protected:
  // Lays the hands out so that the deal from position 74 (dice 3 and 5, banker 1) gives each
  // chair its hand; the wild indicator (134, a white dragon: the red dragons are wild) lies at
  // 62 and the tiles drawn after the deal from 127 on.
  std::vector<std::int32_t> BuildWall(const std::vector<std::vector<TileId>>& hands,
                                      const std::vector<TileId>& draws) {
    std::vector<std::int32_t> wall(136, -1);
    std::vector<std::size_t> next(4, 0);
    int p = 74;
    auto deal = [&](int chair, int n) {
      for (int i = 0; i < n; ++i) wall[static_cast<std::size_t>(p++)] = hands[chair][next[chair]++];
    };
    for (int round = 0; round < 3; ++round) {
      for (int chair : {1, 0, 3, 2}) deal(chair, 4);
    }
    deal(1, 2);
    for (int chair : {0, 3, 2}) deal(chair, 1);
    wall[62] = 134;
    for (std::size_t i = 0; i < draws.size(); ++i) wall[127 + i] = draws[i];
    std::vector<bool> used(136, false);
    for (std::int32_t id : wall) {
      if (id >= 0) used[static_cast<std::size_t>(id)] = true;
    }
    int free = 0;
    for (std::int32_t& id : wall) {
      if (id >= 0) continue;
      while (used[static_cast<std::size_t>(free)]) ++free;
      id = free;
      used[static_cast<std::size_t>(free)] = true;
    }
    return wall;
  }
};

TEST_F(WholeRoundTest, FromTheDealToTheSettledResultRecord) {
  QuboTable t;
  SeatAll(t);
  std::vector<std::vector<TileId>> hands(4);
  hands[1] = Tiles({31, 16, 16, 16, 2, 17, 19, 24, 26, 28, 33, 34, 35, 36});
  hands[0] = Tiles({5, 7, 9, 14, 18, 19, 25, 27, 29, 33, 34, 35, 36});
  hands[2] = Tiles({5, 5, 16, 1, 12, 15, 17, 22, 24, 26, 28, 33, 34});
  hands[3] = Tiles({3, 4, 6, 7, 8, 11, 12, 13, 21, 22, 23, 32, 32});
  // Drawn in turn by chairs 0, 3, 2, 1 and 0: nobody can claim the first four.
  const std::vector<TileId> draws = Tiles({29, 9, 19, 25, 18});
  t.FixWall(BuildWall(hands, draws));
  t.SetBanker(1);
  t.SetDice(3, 5, 2, 4);
  t.ChooseBanker();
  t.BeforeStart();
  t.SetPlaying();
  t.SetCurrentChair(1);
  ASSERT_EQ(t.IsFullSet(), 1);
  EXPECT_EQ(t.WallPosition(), 74);
  EXPECT_EQ(t.WildPositionValue(), 62);
  EXPECT_EQ(t.WildTile(), 135);
  EXPECT_EQ(t.HeadPosition(), 127);
  for (int c = 0; c < 4; ++c) {
    std::vector<std::int32_t> held(32);
    const int n = t.ListChairTiles(c, held.data(), 32);
    held.resize(static_cast<std::size_t>(n));
    std::vector<std::int32_t> want(hands[c].begin(), hands[c].end());
    std::sort(held.begin(), held.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(held, want) << c;
  }
  // The round-start record the client reads.
  std::vector<std::int32_t> small(952 / 4);
  ASSERT_EQ(t.FillSmallState(small.data(), 952, 3, 0), 1);
  RecordReader s(small);
  EXPECT_EQ(s.Words(23, 4), (std::vector<std::int32_t>{3, 5, 2, 4}));
  EXPECT_EQ(s.Word(32), 74);
  EXPECT_EQ(s.Word(33), 62);
  EXPECT_EQ(s.Word(34), 135);
  EXPECT_EQ(s.Word(36), 134);
  EXPECT_EQ(s.Words(49, 4), (std::vector<std::int32_t>{13, 14, 13, 13}));

  // The banker discards a lone east wind: nobody may claim it.
  ASSERT_EQ(Discard(t, 1, hands[1][0]), 1);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(t.ClaimOptionsOf(c), 0) << c;
  // A turn each, every chair discarding what it drew.
  int position = 127;
  for (int chair : {0, 3, 2, 1}) {
    EXPECT_EQ(t.DrawTile(chair), position);
    const TileId drawn = draws[static_cast<std::size_t>(position - 127)];
    EXPECT_EQ(t.HolderOf(drawn), chair);
    ASSERT_EQ(Discard(t, chair, drawn), 1);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t.ClaimOptionsOf(c), 0) << chair << c;
    ++position;
  }
  // Chair 0 draws and discards a 5: chair 2 may pung it, chair 3 may win on it.
  EXPECT_EQ(t.DrawTile(0), 131);
  const TileId five = hands[0][0];
  ASSERT_EQ(Discard(t, 0, five), 1);
  EXPECT_EQ(t.ClaimOptionsOf(2), CLAIM_PUNG);
  EXPECT_NE(t.ClaimOptionsOf(3) & CLAIM_WIN, 0);
  const ClaimRequestRecord pung = Claim(2, 0, five, {hands[2][0], hands[2][1]});
  EXPECT_EQ(t.PungMustWait(pung), 1);  // waits for the possible win
  EXPECT_EQ(t.PassClaim(3, 0), 1);     // chair 3 lets it pass
  EXPECT_EQ(t.PungMustWait(pung), 0);
  ASSERT_EQ(t.ValidatePungClaim(pung), 1);
  t.ExecutePung(pung);
  EXPECT_EQ(t.GetCurrentChair(), 2);
  // Chair 2 discards a 16; chair 1 holds the other three and kongs it.
  const TileId sixteen = hands[2][2];
  ASSERT_EQ(Discard(t, 2, sixteen), 1);
  EXPECT_NE(t.ClaimOptionsOf(1) & CLAIM_KONG, 0);
  const ClaimRequestRecord kong = Claim(1, 2, sixteen, {hands[1][1], hands[1][2], hands[1][3]}, 1);
  EXPECT_EQ(t.KongMustWait(kong), 0);
  ASSERT_EQ(t.ValidateExposedKong(kong), 1);
  t.ExecuteExposedKong(kong);
  const int replacement = t.DrawReplacement(1);
  ASSERT_GE(replacement, 0);
  EXPECT_EQ(t.HolderOf(replacement), 1);
  // Chair 1 discards a 2 and chair 3 wins on it.
  const TileId two = hands[1][4];
  ASSERT_EQ(Discard(t, 1, two), 1);
  EXPECT_NE(t.ClaimOptionsOf(3) & CLAIM_WIN, 0);
  WinRequestRecord win = WinClaim(3, 1, two, SITUATION_DISCARD);
  EXPECT_EQ(t.WinMustWait(win), 0);
  ASSERT_EQ(t.ValidateWinClaim(win), 1);
  ASSERT_EQ(t.ResolveWin(win), 1);
  EXPECT_EQ(t.FirstWinner(), 3);
  t.SetRoundEndFlags();
  t.SetStateBits(MJ_STATE_ROUND_OVER);

  std::vector<std::int32_t> record(static_cast<std::size_t>(t.GetResultRecordSize() / 4), 0);
  ASSERT_EQ(t.BuildRoundResult(record.data(), t.GetResultRecordSize() - 1, 0, 0), 0);
  ASSERT_EQ(t.BuildRoundResult(record.data(), t.GetResultRecordSize(), 0, 0), 1);
  RecordReader r(record);
  // Scores: the kong (chair 1 +1, chair 2 -1) and the win (4 points from chair 1).
  EXPECT_EQ(r.Words(14, 4), (std::vector<std::int32_t>{0, -3, -1, 4}));
  EXPECT_EQ(r.Word(0) & 0x2, 0);
  EXPECT_EQ(r.Words(165, 4), (std::vector<std::int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(r.Word(169), 1);    // the discarder
  EXPECT_EQ(r.Word(170), 3);    // the winner
  EXPECT_EQ(r.Word(171), two);  // the winning tile
  EXPECT_EQ(r.Word(173), 3);    // the winner deals next
  EXPECT_EQ(r.Word(181), 4);    // result entries that follow
  EXPECT_EQ(t.Banker(), 3);
  // Final hands at byte 848, 32 per chair, with their counts at byte 832.
  for (int c = 0; c < 4; ++c) {
    std::vector<std::int32_t> held(32);
    t.ListChairTiles(c, held.data(), 32);
    EXPECT_EQ(r.Words(212 + 32 * c, 32), held) << c;
    EXPECT_EQ(r.At(832 + 4 * c), t.ChairTileCount(c)) << c;
  }
  EXPECT_EQ(r.At(832 + 12), 13);
  // The fan names at byte 1360, GBK, separated by '|'.
  const std::string names = platform::GbkToUtf8(r.Text(340, 292));
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t bar; (bar = names.find('|', start)) != std::string::npos; start = bar + 1)
    fields.push_back(names.substr(start, bar - start));
  fields.push_back(names.substr(start));
  ASSERT_EQ(fields.size(), 32u);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(fields[static_cast<std::size_t>(i)], FanTableEntry(i).name);
  EXPECT_EQ(fields[18], "");
  // The winner's entry: base, discard win and concealed hand make 4 points.
  const int e3 = 413 + 44 * 3;
  EXPECT_EQ(r.Word(e3), 3);
  EXPECT_EQ(r.Word(e3 + 3 + FAN_BASE), 1);
  EXPECT_EQ(r.Word(e3 + 3 + FAN_DISCARD_WIN), 1);
  EXPECT_EQ(r.Word(e3 + 3 + FAN_CONCEALED), 1);
  EXPECT_EQ(r.Word(e3 + 35), 4);
  EXPECT_EQ(r.Word(413 + 44 * 1 + 36), 1);   // chair 1's kong
  EXPECT_EQ(r.Word(413 + 44 * 2 + 36), -1);  // paid by chair 2
  EXPECT_EQ(r.Word(413 + 44 * 0), 0);
  int total = 0;
  for (int c = 0; c < 4; ++c) total += t.TotalScore(c);
  EXPECT_EQ(total, 0);
}

// ---- The search against an independent brute force ----

// Hands of eleven tiles over six kinds (7, 8, 9 and 11, 12 across a suit's end, and an honour)
// with 0-4 tiles of the wild kind. The winning ones are built from their groups: a pair and three
// melds, any place of which a wild may take. The search must find exactly those.
class SearchBruteForceTest : public QuboTableTest {
 protected:
  static constexpr int kDomain[6] = {7, 8, 9, 11, 12, 31};
  static constexpr int kSlots = 7;  // the six kinds, then the wilds
  using Shape = std::array<int, kSlots>;

  static int Code(const Shape& s) {
    int code = 0;
    for (int v : s) code = code * 5 + v;
    return code;
  }
  // A group given as kinds, 0 for a wild; empty when one of its kinds lies outside the domain.
  static std::optional<Shape> GroupShape(std::initializer_list<int> kinds) {
    Shape s{};
    for (int k : kinds) {
      if (k == 0) {
        ++s[kSlots - 1];
        continue;
      }
      const auto at = std::find(std::begin(kDomain), std::end(kDomain), k);
      if (at == std::end(kDomain)) return std::nullopt;
      ++s[static_cast<std::size_t>(at - std::begin(kDomain))];
    }
    return s;
  }
  // The codes of every winning hand of eleven tiles.
  static std::vector<bool> WinningHands() {
    std::vector<Shape> pairs, melds;
    auto add = [](std::vector<Shape>& to, std::optional<Shape> s) {
      if (s && std::find(to.begin(), to.end(), *s) == to.end()) to.push_back(*s);
    };
    add(pairs, GroupShape({0, 0}));
    add(melds, GroupShape({0, 0, 0}));
    for (int k : kDomain) {
      add(pairs, GroupShape({k, k}));
      add(pairs, GroupShape({k, 0}));
      add(melds, GroupShape({k, k, k}));
      add(melds, GroupShape({k, k, 0}));
      add(melds, GroupShape({k, 0, 0}));
    }
    for (int suit = 0; suit < 3; ++suit) {
      for (int rank = 1; rank <= 7; ++rank) {
        const int a = suit * 10 + rank;
        for (int wilds = 0; wilds < 7; ++wilds) {  // which places wilds take (not all three)
          add(melds, GroupShape({wilds & 1 ? 0 : a, wilds & 2 ? 0 : a + 1, wilds & 4 ? 0 : a + 2}));
        }
      }
    }
    std::vector<bool> winning(78125, false);
    const std::size_t n = melds.size();
    for (const Shape& pair : pairs) {
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
          for (std::size_t k = j; k < n; ++k) {
            Shape s = pair;
            bool fits = true;
            for (int slot = 0; slot < kSlots; ++slot) {
              s[slot] += melds[i][slot] + melds[j][slot] + melds[k][slot];
              fits = fits && s[slot] <= 4;
            }
            if (fits) winning[static_cast<std::size_t>(Code(s))] = true;
          }
        }
      }
    }
    return winning;
  }
};

TEST_F(SearchBruteForceTest, TheSearchFindsExactlyTheHandsBuiltFromGroups) {
  const std::vector<bool> winning = WinningHands();
  CountingTable t;
  t.score = 100;  // the target: the search stops at the first decomposition it finds
  int hands = 0, wins = 0;
  std::vector<std::string> wrong;
  Shape s{};
  // Every spread of eleven tiles over the slots, at most four in each.
  std::function<void(int, int)> spread = [&](int slot, int left) {
    if (slot == kSlots - 1) {
      if (left > 4) return;
      s[slot] = left;
      CountTable counts{};
      for (int i = 0; i < kSlots - 1; ++i) counts[static_cast<std::size_t>(kDomain[i])] = s[i];
      counts[37] = s[kSlots - 1];
      // The winning tile is the last copy of the highest plain kind held, drawn by the chair.
      int tileKind = 0;
      for (int i = kSlots - 2; i >= 0 && !tileKind; --i) tileKind = s[i] ? kDomain[i] : 0;
      --counts[static_cast<std::size_t>(tileKind)];
      WinRecord r;
      ClearWinRecord(&r);
      const int found =
          t.SearchWin(counts.data(), TileOfKind(tileKind, 3), kWild, -1, GAME_RULE_FLAGS | RULE_WILDS,
                      GAME_PATTERN_FLAGS, &r, SITUATION_SELF_DRAWN, 0);
      EXPECT_LT(t.LastSearchNodes(), CQuboRuleTable::SEARCH_NODE_BUDGET);
      const bool expected = winning[static_cast<std::size_t>(Code(s))];
      ++hands;
      wins += expected ? 1 : 0;
      if ((found != 0) != expected && wrong.size() < 10) {
        std::string text = expected ? "missed:" : "false win:";
        for (int i = 0; i < kSlots - 1; ++i)
          for (int c = 0; c < s[i]; ++c) text += " " + std::to_string(kDomain[i]);
        text += " + " + std::to_string(s[kSlots - 1]) + " wilds";
        wrong.push_back(text);
      }
      return;
    }
    for (int v = 0; v <= std::min(4, left); ++v) {
      s[slot] = v;
      spread(slot + 1, left - v);
    }
  };
  spread(0, 11);
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  // The enumeration reached both kinds of hand.
  EXPECT_GT(wins, 100);
  EXPECT_GT(hands - wins, 100);
}

}  // namespace
}  // namespace mjtest
