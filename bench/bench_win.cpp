// Winning-hand analysis speed: decompositions and full win checks per second over a fixed set of
// 10,000 random 14-tile hands of the 136-tile game, half of them winning. No reference exists;
// the figures are the project's own baseline.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "mjrules/win_checks.h"

namespace {

struct Hand {
  std::array<std::int32_t, KIND_TABLE_SIZE> counts{};  // the 13 tiles without the winning tile
  TileId winning = -1;
  TileKind winningKind = 0;
};

const std::vector<TileKind>& AllKinds() {
  static const std::vector<TileKind> kinds = [] {
    std::vector<TileKind> k;
    for (int s = 0; s < 3; ++s)
      for (int r = 1; r <= 9; ++r) k.push_back(s * 10 + r);
    for (int r = 1; r <= 7; ++r) k.push_back(30 + r);
    return k;
  }();
  return kinds;
}

TileId IdOfKind(TileKind k) { return k < 30 ? (k / 10) * 36 + (k % 10 - 1) : 108 + (k - 31); }

// Four melds and a pair, each kind used at most four times.
bool WinningHand(std::mt19937& rng, std::array<std::int32_t, KIND_TABLE_SIZE>& c) {
  c.fill(0);
  const auto& kinds = AllKinds();
  for (int g = 0; g < 4; ++g) {
    const TileKind k = kinds[rng() % kinds.size()];
    if (k < 30 && k % 10 <= 7 && rng() % 2) {
      c[k]++, c[k + 1]++, c[k + 2]++;
    } else {
      c[k] += 3;
    }
  }
  c[kinds[rng() % kinds.size()]] += 2;
  for (int k : kinds)
    if (c[k] > 4) return false;
  return true;
}

void RandomHand(std::mt19937& rng, std::array<std::int32_t, KIND_TABLE_SIZE>& c) {
  c.fill(0);
  const auto& kinds = AllKinds();
  for (int n = 0; n < 14;) {
    const TileKind k = kinds[rng() % kinds.size()];
    if (c[k] < 4) ++c[k], ++n;
  }
}

const std::vector<Hand>& Hands() {
  static const std::vector<Hand> hands = [] {
    std::mt19937 rng(20261212);
    std::vector<Hand> out;
    WinRecord record;
    while (out.size() < 10000) {
      const bool wantWin = out.size() % 2 == 0;
      std::array<std::int32_t, KIND_TABLE_SIZE> c;
      if (wantWin) {
        if (!WinningHand(rng, c)) continue;
      } else {
        RandomHand(rng, c);
        if (DecomposeHand(c.data(), 0, 0, -1, -1, 0, GAME_RULE_FLAGS, GAME_PATTERN_FLAGS, &record, 0))
          continue;
      }
      // Take one tile out as the winning tile.
      std::vector<TileKind> held;
      for (TileKind k : AllKinds())
        if (c[k]) held.push_back(k);
      Hand h;
      h.counts = c;
      h.winningKind = held[rng() % held.size()];
      h.counts[h.winningKind]--;
      // The last copy of the kind, so the id stands apart from the hand's.
      h.winning = IdOfKind(h.winningKind) + (h.winningKind < 30 ? 27 : 21);
      out.push_back(h);
    }
    return out;
  }();
  return hands;
}

void BM_Decompose(benchmark::State& state) {
  const auto& hands = Hands();
  WinRecord record;
  std::size_t i = 0;
  int wins = 0;
  for (auto _ : state) {
    const Hand& h = hands[i++ % hands.size()];
    std::array<std::int32_t, KIND_TABLE_SIZE> c = h.counts;
    c[h.winningKind]++;
    wins +=
        DecomposeHand(c.data(), 0, 0, -1, -1, h.winningKind, GAME_RULE_FLAGS, GAME_PATTERN_FLAGS, &record, 0);
    benchmark::DoNotOptimize(record);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["win_share"] = static_cast<double>(wins / 8) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Decompose);

void BM_CheckWin(benchmark::State& state) {
  ScopedRuleHooks hooks(GameRuleHooks());
  const auto& hands = Hands();
  WinRecord record;
  std::size_t i = 0;
  for (auto _ : state) {
    const Hand& h = hands[i++ % hands.size()];
    benchmark::DoNotOptimize(CheckWin(h.counts.data(), h.winning, -1, -1, GAME_RULE_FLAGS, GAME_PATTERN_FLAGS,
                                      &record, SITUATION_DISCARD, 0));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_CheckWin);

}  // namespace
