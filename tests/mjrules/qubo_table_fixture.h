// The game's rules table for tests: the game's construction values (the rule word may be
// changed), setters for the round state a test arranges by hand, and an optional fixed wall that
// the shuffle lays down in place of a random one.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "mjrules/claims.h"
#include "mjrules/qubo_rule_table.h"
#include "mjrules/win_checks.h"
#include "tests/mjrules/mj_table_fixture.h"

namespace mjtest {

// The wild tile of the game table's tests: a red dragon (kind 37).
inline constexpr TileId kWild = 114;

class QuboTable : public RuleTableAccess<CQuboRuleTable> {
 public:
  QuboTable() = default;
  explicit QuboTable(RuleFlags rules) : RuleTableAccess(TableConfig{.rules = rules}) {}

  void SetWinner(int firstWinner, int count, int from = -1) {
    m_firstWinner = firstWinner;
    m_winnerCount = count;
    m_winFromChair = from;
  }
  void SetWinRecord(int chair, const WinRecord& r) { m_winRecords[chair] = r; }
  void SetTargetScore(int score) { m_targetScore = score; }
  void AddTakenMelds(int taker, int giver, int pungs, int chows) {
    m_pungsTaken[taker + 4 * giver] += pungs;
    m_chowsTaken[taker + 4 * giver] += chows;
  }
  // The next shuffle lays down this wall.
  void FixWall(std::vector<std::int32_t> ids) { m_fixedWall = std::move(ids); }
  void Shuffle() override {
    if (m_fixedWall.empty()) return CQuboRuleTable::Shuffle();
    m_wall.clear();
    BuildWall(m_fixedWall);
  }

 private:
  std::vector<std::int32_t> m_fixedWall;
};

// A chair's fan points in a WinRecord.
inline WinRecord FanRecord(std::initializer_list<std::pair<int, int>> fans) {
  WinRecord r;
  ClearWinRecord(&r);
  for (const auto& [fan, points] : fans) r.counters[0][fan] = points;
  return r;
}

class QuboTableTest : public MJTableTest {
 protected:
  static void StartBlank(QuboTable& t, int banker = 0) {
    t.Reset(0);
    t.IdentityWall();
    t.SetBanker(banker);
    t.SetPlaying();
    t.SetCurrentChair(banker);
  }
  // Gives the chair one copy of each listed kind; returns the ids.
  std::vector<TileId> GiveKinds(QuboTable& t, int chair, const std::vector<int>& kinds) {
    std::vector<TileId> ids = Tiles(kinds);
    for (TileId id : ids) t.Give(chair, id);
    return ids;
  }
  static int Discard(QuboTable& t, int chair, TileId tile) {
    std::int32_t ids[64];
    FillMinusOne(ids, 64);
    ids[0] = tile;
    const int result = t.DiscardTiles(chair, ids);
    t.SetBit100();
    return result;
  }
};

}  // namespace mjtest
