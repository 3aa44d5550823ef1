// The discard automatic play chooses on every second clock tick, on the UI thread.
// BM_ChooseAutoAction/<case> chooses from the table's rows: 0 a hand of 14 tiles on an empty table,
// 1 two hand tiles beside four melds, 2 a hand of 14 tiles with every discard row full.
// BM_ChooseAutoActionReference/<case> is the least any choice does: one pass over the own row's
// 14 records counting their kinds. The ratio of the two is the evaluation's cost.
#include <benchmark/benchmark.h>

#include "mjgame/qubo_game.h"
#include "mjrules/tiles.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/mjgame/kept_game_data.h"

namespace {

class BenchGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  MJTileRecord& Discard(int v, int i) { return m_discard[v][i]; }
};

// A round in play seen from chair 0, laid out by case.
class Table {
 public:
  explicit Table(int which) {
    host.gameData = &data;
    data.start[34] = -1;
    data.start[35] = -1;
    // A mixed hand: runs, pairs, a triplet and honours of all three suits.
    const int hand[14] = {0, 1, 2, 13, 49, 22, 31, 40, 58, 67, 108, 112, 116, 117};
    if (which == 1) {
      // Four melds (twelve tiles out of the hand) and two hand tiles.
      for (int i = 0; i < 12; ++i) Put(game.Hand(3, 2 + i), 36 + 9 * (i % 4) + i / 4, 0);
      Put(game.Hand(3, 0), 5, 1);
      Put(game.Hand(3, 1), 14, 1);
    } else {
      for (int i = 0; i < 14; ++i) Put(game.Hand(3, i), hand[i], 1);
    }
    if (which == 2)
      for (int v = 0; v < MJ_SEATS; ++v)
        for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i) {
          MJTileRecord& d = game.Discard(v, i);
          d.nCode = (v * 36 + i * 7) % 136;
          d.nUsed = 1;
          d.nFace = 1;
        }
  }
  static void Put(MJTileRecord& r, int code, int inHand) {
    r.nCode = code;
    r.nUsed = 1;
    r.nInHand = inHand;
    r.nFace = 1;
  }

  FakeGameHost host;
  KeptGameData data;
  BenchGame game;
};

void BM_ChooseAutoAction(benchmark::State& state) {
  Table table(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(table.game.ChooseAutoAction());
}

void BM_ChooseAutoActionReference(benchmark::State& state) {
  Table table(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int counts[64] = {};
    for (int i = 0; i < 14; ++i) {
      const MJTileRecord& r = table.game.Hand(3, i);
      if (!r.nUsed || !r.nInHand) continue;
      const int kind = GetTileKind(r.nCode, QUBO_RULE_FLAGS);
      if (kind > 0 && kind < 64) ++counts[kind];
    }
    benchmark::DoNotOptimize(counts);
  }
}

}  // namespace

BENCHMARK(BM_ChooseAutoAction)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_ChooseAutoActionReference)->Arg(0)->Arg(1)->Arg(2);
