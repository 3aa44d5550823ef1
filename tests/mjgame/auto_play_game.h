// What the automatic-play and time-out tests share: distinct tile codes of kinds, the own hand
// laid from kinds, and the variant with its rows in reach whose own discard and flower are written
// down instead of sent (one code may pass for a flower, which this game has none of).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mjgame/claim_block.h"
#include "mjgame/qubo_game.h"
#include "mjrules/tiles.h"

namespace mjtest {

// The chat lines the game writes while an object of this class lives.
class KeptChatLines {
 public:
  KeptChatLines() {
    Lines().clear();
    SetChatLineSink(&Keep);
  }
  ~KeptChatLines() { SetChatLineSink(nullptr); }
  KeptChatLines(const KeptChatLines&) = delete;
  KeptChatLines& operator=(const KeptChatLines&) = delete;
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }

 private:
  static void Keep(const char* text) { Lines().push_back(text ? text : ""); }
};

// Distinct tile codes of kinds, in order: the next unused id of each kind's four.
class TileCodes {
 public:
  explicit TileCodes(CQuboGame& game) : m_game(&game) {}
  int Of(int kind) {
    int ids[4] = {-1, -1, -1, -1};
    const int n = m_game->TileIdsOfKind(FirstTileOfKind(kind, QUBO_RULE_FLAGS), ids);
    int& used = m_used[kind];
    EXPECT_LT(used, n) << "a fifth tile of kind " << kind;
    return used < n ? ids[used++] : -1;
  }

 private:
  CQuboGame* m_game;
  std::map<int, int> m_used;
};

class NotedMovesGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  MJTileRecord& Discard(int v, int i) { return m_discard[v][i]; }
  std::int32_t* Entry(int k) { return m_claimBlock + CLAIM_ENTRY_WORDS * k; }
  void PointClockAt(int view) { m_clock.words[4] = 2 * view; }

  // The own row emptied, then hand tiles of the kinds from record first on.
  void OwnHand(TileCodes& codes, const std::vector<int>& kinds, int first) {
    for (MJTileRecord& r : m_hand[3]) r = MJTileRecord{};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      MJTileRecord& r = m_hand[3][first + static_cast<int>(i)];
      r.nCode = codes.Of(kinds[i]);
      r.nUsed = 1;
      r.nInHand = 1;
      r.nFace = 1;
    }
  }

  int OwnDiscard(int i) override {
    calls.push_back("discard " + std::to_string(i));
    return 1;
  }
  int OwnFlower(int i) override {
    calls.push_back("flower " + std::to_string(i));
    return 1;
  }
  int QueryIsFlower(int code) override { return code == flowerCode; }

  std::vector<std::string> calls;
  int flowerCode = -1;
};

}  // namespace mjtest
