/*
 * Decides which claims a hand can make on an offered tile, and which concealed kongs it holds. The
 * Check and Find functions count the hand into a local table with one entry per tile kind, put a
 * yes-or-no test to that table, and copy the tiles concerned from the hand into the caller's
 * array. The tests can also be called directly by code that keeps its own count table. Chows take
 * a longer path: the table is copied, adjusted for the offered tile and the wild rules, and then
 * searched for runs. Nothing is stored between calls, but answers depend on the rule hooks current
 * at the time.
 */
#include "mjrules/claims.h"

#include <algorithm>
#include <cstring>

#include "mjrules/table_helpers.h"

namespace {

using Counts = std::int32_t[KIND_TABLE_SIZE];

// A wild offered tile may be claimed only when wild tiles may also be used as what they are.
bool RefusedAsWild(TileId tile, TileId wild1, TileId wild2, RuleFlags rules) {
  return (rules & RULE_WILDS) && IsWildTile(tile, wild1, wild2, rules) && !(rules & RULE_WILDS_AS_FACES);
}

// Counts the hand into a cleared table.
void CountHand(const TileId* hand, int length, std::int32_t* counts, RuleFlags rules) {
  // The size comes from the array type, because counts is only a pointer here; the caller must
  // pass a full table of KIND_TABLE_SIZE entries.
  std::memset(counts, 0, sizeof(Counts));
  AddKindCounts(hand, length, counts, rules);
}

// Fills the first n places of out with -1, for a non-negative n.
void ClearOut(TileId* out, int n) {
  if (out && n > 0) FillMinusOne(out, n);
}

}  // namespace

// Adds to whatever counts already holds, so a caller wanting a single hand must clear the table
// first. The result is the number of tiles counted, which is below length when places were
// skipped.
int AddKindCounts(const TileId* list, int length, std::int32_t* counts, RuleFlags rules) {
  int counted = 0;
  for (int i = 0; i < length; ++i) {
    if (!IsValidTileId(list[i])) continue;  // empty places and ids that name no tile
    const TileKind k = GetTileKind(list[i], rules);
    if (!IsTableKind(k)) continue;
    ++counts[k];
    ++counted;
  }
  return counted;
}

int CollectSameKind(const TileId* list, int length, TileId tile, TileId* out, int maximum, RuleFlags rules) {
  int copied = 0;
  for (int i = 0; i < length && copied < maximum; ++i) {
    if (!IsValidTileId(list[i])) continue;
    if (SameKind(list[i], tile, rules)) out[copied++] = list[i];
  }
  return copied;
}

int CollectKind(const TileId* list, int length, TileKind kind, TileId* out, int maximum, RuleFlags rules) {
  int copied = 0;
  for (int i = 0; i < length && copied < maximum; ++i) {
    if (!IsValidTileId(list[i])) continue;
    if (GetTileKind(list[i], rules) == kind) out[copied++] = list[i];
  }
  return copied;
}

// The offered tile must not be in counts: two held tiles plus the offered one make the three.
int PungTest(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules) {
  if (RefusedAsWild(tile, wild1, wild2, rules)) return 0;
  return KindCount(counts, GetTileKind(tile, rules)) >= 2 ? CLAIM_PUNG : 0;
}

// As for the pung, counts excludes the offered tile, so three held tiles are enough.
int KongTest(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules) {
  if (RefusedAsWild(tile, wild1, wild2, rules)) return 0;
  return KindCount(counts, GetTileKind(tile, rules)) >= 3 ? CLAIM_KONG : 0;
}

int ChowTest(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules) {
  if (rules & RULE_NO_CHOWS) return 0;
  if (RefusedAsWild(tile, wild1, wild2, rules)) return 0;
  // A rule word that mixes incompatible wild rules allows no chow.
  if ((rules & (RULE_SUBSTITUTE | RULE_WILDS_AS_FACES)) && !(rules & RULE_WILDS)) return 0;
  if ((rules & RULE_HONOUR_CHOWS) && (rules & RULE_SUBSTITUTE)) return 0;
  Counts copy;
  // PrepareCounts adds the offered tile and moves wild tiles about, so it gets a copy and the
  // caller's table stays as it was.
  std::memcpy(copy, counts, sizeof(Counts));
  TileKind kind = 0;
  std::int32_t second = 0;
  // Both wild counts are dropped: a wild tile taken out of the table does not fill a gap in a chow
  // here.
  PrepareCounts(copy, tile, wild1, wild2, &kind, rules, 1, &second);
  return ChowPossible(copy, kind, wild1, wild2, rules) ? CLAIM_CHOW : 0;
}

// Unlike the claims on an offered tile, this needs all four tiles in counts already. The tile
// argument is ignored, and the lowest kind with exactly four wins when several qualify.
int ConcealedKongTest(const std::int32_t* counts, TileId, TileId wild1, TileId wild2, RuleFlags rules,
                      TileKind* outKind) {
  const bool skipWilds = (rules & RULE_WILDS) && !(rules & RULE_WILDS_AS_FACES);
  for (TileKind k = 1; k < KIND_TABLE_SIZE; ++k) {
    if (counts[k] != 4) continue;
    if (skipWilds && CurrentRuleHooks().wildKind(k, wild1, wild2, rules)) continue;
    if (outKind) *outKind = k;
    return CLAIM_KONG;
  }
  if (outKind) *outKind = 0;
  return 0;
}

// The tile is not added to counts here, so its kind must already be counted there.
int FlowerTest(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules) {
  const TileKind k = GetTileKind(tile, rules);
  if (!CurrentRuleHooks().flowerKind(k, wild1, wild2, rules)) return 0;
  return KindCount(counts, k) > 0 ? CLAIM_FLOWER : 0;
}

// Changes counts in place: adds the tile, then takes out the wild tiles and moves the special-kind
// ones as the rules ask. Returns how many tiles of the first wild's kind were taken out; those of
// the second go to secondWilds. The tile itself is among them if it is wild.
int PrepareCounts(std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, TileKind* tileKind,
                  RuleFlags rules, int keepWilds, std::int32_t* secondWilds) {
  TileKind k1 = 0, k2 = 0;
  WildTileKinds(wild1, wild2, rules, &k1, &k2);
  const RuleHooks& hooks = CurrentRuleHooks();
  const int suit = hooks.suit(tile, rules), rank = hooks.rank(tile, rules);
  TileKind kind = 0;
  if (suit != -1 && rank != 0) {
    // Suit 1 with rank 5 gives kind 15. The kind reported is the tile's own, even if its count is
    // moved further down.
    kind = suit * 10 + rank;
    if (IsTableKind(kind)) {
      ++counts[kind];
    } else {
      kind = 0;  // a hook answered a kind no count table holds
    }
  }
  if (tileKind) *tileKind = kind;
  if (secondWilds) *secondWilds = 0;
  if (!(rules & RULE_WILDS)) return 0;

  int first = 0;
  // keepWilds has an effect only together with RULE_WILDS_AS_FACES; otherwise the wild tiles are
  // taken out regardless.
  if (!((rules & RULE_WILDS_AS_FACES) && keepWilds)) {
    if (wild1 >= 0 && IsTableKind(k1)) {
      first = counts[k1];
      counts[k1] = 0;
    }
    // If both wilds share a kind, the step above has already emptied the entry, so its tiles are
    // not counted twice.
    if (wild2 >= 0 && IsTableKind(k2)) {
      if (secondWilds) *secondWilds += counts[k2];
      counts[k2] = 0;
    }
  }
  // Must follow the removal of the wilds: special-kind tiles moved in earlier would be taken out
  // and counted as wild.
  if (rules & RULE_SUBSTITUTE) {
    const TileKind s = GetSpecialKind(wild1, wild2, rules);
    // The special-kind tiles take the wild's own place. Without a wild kind they land in entry 0,
    // which no kind uses, so they can never complete a group. They are added, not written over,
    // so wild tiles kept as faces in that place are not lost.
    if (IsTableKind(s) && s != k1) {
      const int target = IsTableKind(k1) ? k1 : 0;
      counts[target] += counts[s];
      // Were s equal to k1, this would wipe out the tiles just added, hence the test for it above.
      counts[s] = 0;
    }
  }
  return first;
}

int SuitChowPossible(const std::int32_t* counts, TileKind kind) {
  // All three places must be held, the offered tile's included, so counts must already contain
  // that tile.
  auto run = [&](int a) { return KindHeld(counts, a) && KindHeld(counts, a + 1) && KindHeld(counts, a + 2); };
  // The rank limits which runs are tried, so none crosses into a neighbouring suit. Kind 12 tries
  // 11-12-13 and 12-13-14; kind 18 tries 17-18-19 and 16-17-18; kind 15 tries all three positions.
  switch (kind % 10) {
    case 1:
      return run(kind) ? 1 : 0;
    case 2:
      return run(kind - 1) || run(kind) ? 1 : 0;
    case 8:
      return run(kind - 1) || run(kind - 2) ? 1 : 0;
    case 9:
      return run(kind - 2) ? 1 : 0;
    default:
      return run(kind - 2) || run(kind - 1) || run(kind) ? 1 : 0;
  }
}

// Honours need no sequence, just three different kinds of one group. For kind 32, holding 31 and
// 34 gives two others and so a chow; in the group 35-37 both other kinds are needed.
int HonourChowPossible(const std::int32_t* counts, TileKind kind, TileId, TileId, RuleFlags rules) {
  if (!(rules & RULE_HONOUR_CHOWS)) return 0;
  const bool wind = kind >= 31 && kind <= 34;
  const int low = wind ? 31 : 35, high = wind ? 34 : 37;
  int others = 0;
  for (int k = low; k <= high; ++k) {
    if (k != kind && KindHeld(counts, k)) ++others;
  }
  return others >= 2 ? 1 : 0;
}

int ChowPossible(const std::int32_t* counts, TileKind kind, TileId wild1, TileId wild2, RuleFlags rules) {
  // PrepareCounts has moved the special-kind tiles to the first wild's place, so an offered one
  // must be looked up there too. If the special kind were 37 and the wild's kind 15, the runs
  // around 15 would be tried.
  if ((rules & RULE_SUBSTITUTE) && kind == GetSpecialKind(wild1, wild2, rules)) {
    const RuleHooks& hooks = CurrentRuleHooks();
    kind = KindOf(hooks.suit(wild1, rules), hooks.rank(wild1, rules));
  }
  if (!CurrentRuleHooks().honourKind(kind, wild1, wild2, rules)) return SuitChowPossible(counts, kind);
  return HonourChowPossible(counts, kind, wild1, wild2, rules);
}

int CheckPung(const TileId* hand, int length, TileId tile, TileId wild1, TileId wild2, RuleFlags rules,
              TileId* out) {
  // out needs room for length places, not just the two tiles a pung takes from the hand.
  ClearOut(out, length);
  Counts counts;
  CountHand(hand, length, counts, rules);
  const int result = PungTest(counts, tile, wild1, wild2, rules);
  if (result && out) CollectSameKind(hand, length, tile, out, 2, rules);
  return result;
}

int CheckExposedKong(const TileId* hand, int length, TileId tile, TileId wild1, TileId wild2, RuleFlags rules,
                     TileId* out) {
  ClearOut(out, length);
  Counts counts;
  CountHand(hand, length, counts, rules);
  const int result = KongTest(counts, tile, wild1, wild2, rules);
  if (result && out) CollectSameKind(hand, length, tile, out, 3, rules);
  return result;
}

int CheckChow(const TileId* hand, int length, TileId tile, TileId wild1, TileId wild2, RuleFlags rules,
              TileId* out, int outCapacity) {
  // Without an output array the capacity of 0 keeps the pair loops from running, and only the
  // yes-or-no answer is worked out.
  if (!out) outCapacity = 0;
  ClearOut(out, std::min(length, outCapacity));
  Counts counts;
  CountHand(hand, length, counts, rules);
  // Taken before the loops, which reuse counts for each pair.
  const int result = ChowTest(counts, tile, wild1, wild2, rules);
  int written = 0;
  for (int i = 0; i < length && written + 2 <= outCapacity; ++i) {
    if (!IsValidTileId(hand[i])) continue;
    for (int j = i + 1; j < length && written + 2 <= outCapacity; ++j) {
      if (!IsValidTileId(hand[j])) continue;
      const TileId pair[2] = {hand[i], hand[j]};
      // With only these two tiles counted, the test succeeds just when they complete a chow with
      // the offered tile. Equal tiles give separate pairs: kinds 13, 14, 14 with 15 offered fill
      // four places.
      CountHand(pair, 2, counts, rules);
      if (ChowTest(counts, tile, wild1, wild2, rules)) {
        out[written++] = hand[i];
        out[written++] = hand[j];
      }
    }
  }
  return result;
}

int FindConcealedKong(const TileId* hand, int length, TileId tile, TileId wild1, TileId wild2,
                      RuleFlags rules, TileId* out) {
  ClearOut(out, length);
  Counts counts;
  CountHand(hand, length, counts, rules);
  TileKind kind = 0;
  const int result = ConcealedKongTest(counts, tile, wild1, wild2, rules, &kind);
  // Collects by kind, since the test names a kind and there is no offered tile to compare with.
  if (result && out) CollectKind(hand, length, kind, out, 4, rules);
  return result;
}

int CheckConcealedKong(const TileId* hand, int length, TileId wild1, TileId wild2, RuleFlags rules,
                       TileId* out) {
  // The -1 stands for no tile, which works because the concealed test never looks at it.
  return FindConcealedKong(hand, length, -1, wild1, wild2, rules, out);
}
