// Hands for the rule tests, written as kinds: each kind becomes a distinct tile id of that kind.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "mjrules/tiles.h"

namespace mjtest {

// Rule words the tests use, named by the bits they combine.
inline constexpr RuleFlags WILDS_AS_FACES = RULE_WILDS | RULE_WILDS_AS_FACES;
inline constexpr RuleFlags WILDS_WITH_SUBSTITUTE = RULE_WILDS | RULE_SUBSTITUTE;
inline constexpr RuleFlags WILDS_SUBSTITUTE_AS_FACES = RULE_WILDS | RULE_SUBSTITUTE | RULE_WILDS_AS_FACES;
inline constexpr RuleFlags WILDS_SUBSTITUTE_HONOUR_CHOWS = RULE_WILDS | RULE_SUBSTITUTE | RULE_HONOUR_CHOWS;

// The id of copy `copy` (0-3) of a kind, or -1 when the kind has no such tile.
inline TileId TileOfKind(int kind, int copy = 0) {
  const int suit = kind / 10, rank = kind % 10;
  if (kind <= 0 || (rank == 0 && suit < 4) || copy < 0 || copy > 3) return -1;
  if (suit < 3) return rank <= 9 ? suit * 36 + (rank - 1) + 9 * copy : -1;
  if (suit == 3) return rank <= 7 ? 108 + (rank - 1) + 7 * copy : -1;
  if (kind >= 41 && kind <= 56 && copy == 0) return 135 + (kind - 40);
  return -1;
}

// One id per listed kind, copies numbered in order of appearance.
inline std::vector<TileId> Hand(const std::vector<int>& kinds) {
  std::map<int, int> used;
  std::vector<TileId> hand;
  for (int k : kinds) hand.push_back(TileOfKind(k, used[k]++));
  return hand;
}

using CountTable = std::array<std::int32_t, KIND_TABLE_SIZE>;

inline CountTable Counts(const std::vector<int>& kinds) {
  CountTable c{};
  for (int k : kinds) ++c[static_cast<std::size_t>(k)];
  return c;
}

}  // namespace mjtest
