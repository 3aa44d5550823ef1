// A Mahjong rule table for tests: built with the game's construction values (rule word, pattern
// words and hooks may be changed), with setters for the round state a test arranges by hand, and a
// fixture that guards the process-wide rule hooks, fixes the clock and seeds the generator.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "mjrules/mj_rule_table.h"
#include "mjrules/table_helpers.h"
#include "platform/base/clock.h"
#include "tests/mjrules/rule_table_access.h"
#include "tests/mjrules/table_fixture.h"
#include "tests/mjrules/test_hands.h"

namespace mjtest {

// Patterns with every fan check switched on, on top of the game's shape bits.
inline constexpr PatternFlags ALL_FANS = 0x30000000u | 0x7FFB00u | GAME_PATTERN_FLAGS;

class TestRuleTable : public RuleTableAccess<CMJRuleTable> {
 public:
  explicit TestRuleTable(RuleFlags rules = GAME_RULE_FLAGS, PatternFlags patterns = GAME_PATTERN_FLAGS,
                         PatternFlags patterns2 = 0, int tileCount = 136,
                         KindTestHook flowerHook = NoFlowerKindHook)
      : RuleTableAccess(Config(rules, patterns, patterns2, tileCount, flowerHook)) {}

  // The game's configuration with the values these tests change.
  static TableConfig Config(RuleFlags rules, PatternFlags patterns, PatternFlags patterns2, int tileCount,
                            KindTestHook flowerHook) {
    TableConfig config{
        .rules = rules, .tileCount = tileCount, .patternFlags = patterns, .patternFlags2 = patterns2};
    config.hooks.flowerKind = flowerHook;
    return config;
  }

  void SetHead(int position, int drawn) {
    m_headPosition = position;
    m_headDrawCount = drawn;
  }
  void SetTailCount(int n) { m_tailDrawCount = n; }
  void SetEntryState(int position, int state) { m_wall[static_cast<std::size_t>(position)].state = state; }
  void SetChairValueBits(int chair, int value) { SetChairValue(chair, value); }
  void SetGamesStarted(int n) { m_gamesStarted = n; }
  void SetWinnerState(int firstWinner, int count) {
    m_firstWinner = firstWinner;
    m_winnerCount = count;
  }
  void AddTakenMelds(int taker, int giver, int pungs, int chows, int kongs) {
    m_pungsTaken[taker + 4 * giver] += pungs;
    m_chowsTaken[taker + 4 * giver] += chows;
    m_kongsTaken[taker + 4 * giver] += kongs;
  }
};

// A variant-like table that gives every accepted decomposition a positive score, so that the
// evaluation and the winner searches of the layer can be seen at work.
class ScoringRuleTable : public TestRuleTable {
 public:
  using TestRuleTable::TestRuleTable;
  int ScoreFans(int chair, int tile, WinRecord* record, WinSituation situation) override {
    CMJRuleTable::ScoreFans(chair, tile, record, situation);
    return 1;
  }
};

class MJTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_clock.SetTicks(100000);
    SeedRandom(1616);
  }
  // The next unused copy of a kind (each kind's copies are handed out once per test).
  TileId Tile(int kind) { return TileOfKind(kind, m_used[kind]++); }
  std::vector<TileId> Tiles(const std::vector<int>& kinds) {
    std::vector<TileId> out;
    for (int k : kinds) out.push_back(Tile(k));
    return out;
  }
  // Gives the chair one copy of each listed kind; returns the ids.
  std::vector<TileId> GiveKinds(TestRuleTable& t, int chair, const std::vector<int>& kinds) {
    std::vector<TileId> ids = Tiles(kinds);
    for (TileId id : ids) t.Give(chair, id);
    return ids;
  }
  // A running round on the identity wall with nobody holding anything yet.
  static void StartBlank(TestRuleTable& t, int banker = 0) {
    t.Reset(0);
    t.IdentityWall();
    t.SetBanker(banker);
    t.SetPlaying();
    t.SetCurrentChair(banker);
  }
  // Discards one tile: the discarder must hold it.
  static int Discard(TestRuleTable& t, int chair, TileId tile) {
    std::int32_t ids[64];
    FillMinusOne(ids, 64);
    ids[0] = tile;
    const int result = t.DiscardTiles(chair, ids);
    t.SetBit100();
    return result;
  }

  ScopedRuleHooks m_hooksGuard{CurrentRuleHooks()};
  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_use{&m_clock};
  std::map<int, int> m_used;
};

inline ClaimRequestRecord Claim(int chair, int from, TileId tile, std::vector<TileId> hand, int kind = 0) {
  ClaimRequestRecord r;
  r.head.chairId = chair;
  r.fromChair = from;
  r.tile = tile;
  hand.resize(3, -1);
  for (int i = 0; i < 3; ++i) r.handTiles[i] = hand[static_cast<std::size_t>(i)];
  r.kind = kind;
  return r;
}

inline WinRequestRecord WinClaim(int chair, int from, TileId tile, int situation, int kongForm = 0) {
  WinRequestRecord r;
  r.head.chairId = chair;
  r.fromChair = from;
  r.tile = tile;
  r.situation = situation;
  r.kongForm = kongForm;
  return r;
}

}  // namespace mjtest
