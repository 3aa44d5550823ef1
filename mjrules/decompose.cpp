/*
 * Decides whether a hand, held as a table of tile counts by kind plus two counts of free wilds,
 * forms a winning hand, and writes the groups found into a WinRecord. DecomposeHand copies the
 * table, refuses flowers and oversized tables, then tries the special shapes and at last the
 * recursive search for melds. Tests and searches answer 8 for success and 0 for failure. The
 * shapes and the search append to the record only once success is certain, so a failed attempt
 * leaves it clean for the next one. Wild kinds appear in the record as negative slots, which the
 * counting and checking functions rely on.
 */
#include "mjrules/decompose.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unordered_set>

#include "mjrules/claims.h"

namespace {

using Counts = std::int32_t[KIND_TABLE_SIZE];

// The largest hand the rules allow: 16 tiles in the 16-tile game and the tile it wins with, and
// one more for a table that still holds its drawn tile. A table holding more is no hand; refusing
// it up front keeps the search short on any input.
constexpr int MAX_DECOMPOSE_TILES = 18;

// Entry 0 collects tiles that have no kind (special tiles moved to a missing wild's place).
bool EntryZeroEmpty(const std::int32_t* c) { return c[0] == 0; }

// Sums in 64 bits, because the shapes can be called directly, before any limit on the 32-bit
// counts has been checked.
std::int64_t TableTotal(const std::int32_t* c) {
  std::int64_t total = 0;
  for (int k = 0; k < KIND_TABLE_SIZE; ++k) total += c[k];
  return total;
}

// The honour test of the shapes, which hands the hook the first tile of each wild kind.
struct HonourTest {
  TileKind kW1, kW2;
  RuleFlags rules;
  // The value -2 marks tiles not looked up yet. The first call fetches both and later calls reuse
  // them, so one HonourTest must serve only one pair of wild kinds and one rule word.
  TileId first1 = -2, first2 = -2;
  bool operator()(TileKind kind) {
    if (first1 == -2) {
      first1 = FirstTileOfKind(kW1, rules);
      first2 = FirstTileOfKind(kW2, rules);
    }
    return CurrentRuleHooks().honourKind(kind, first1, first2, rules) != 0;
  }
};

// Free wilds only help to reach the total of 14; they are not assigned to a kind. Every kind may
// be held once at most, and two suited tiles of one suit must lie at least three ranks apart: 1,
// 4, 7 passes, while 1 and 3 fail when k is 1 and k + 2 is held.
int KnittedTest(const std::int32_t* c, std::int32_t wilds, TileKind kW1, TileKind kW2, RuleFlags rules) {
  if (!EntryZeroEmpty(c) || TableTotal(c) + wilds != 14) return 0;
  HonourTest honour{kW1, kW2, rules};
  for (int k = 1; k < KIND_TABLE_SIZE; ++k) {
    if (c[k] > 1) return 0;
  }
  for (int k = 1; k < KIND_TABLE_SIZE; ++k) {
    // Rank 9 is skipped because k + 2 would leave the suit: from 9 it reaches 11, the first kind
    // of the next one. Honours have no neighbours to compare.
    if (c[k] != 1 || k % 10 == 9 || honour(k)) continue;
    if (KindHeld(c, k + 1) || KindHeld(c, k + 2)) return 0;
  }
  return 8;
}

// Only the presence of kinds 31 to 37 matters; further copies and other kinds do not change the
// result. With five of the seven held and one free wild of each kind, missing is 2, TakeWilds
// returns 2 and the shape passes.
int SevenHonoursTest(const std::int32_t* c, std::int32_t a, std::int32_t b, RuleFlags rules) {
  int missing = 0;
  for (int k = 31; k <= 37; ++k) missing += c[k] > 0 ? 0 : 1;
  if (missing == 0) return 8;
  if (rules & RULE_SEVEN_HONOURS_NO_WILDS) return 0;
  std::int32_t sa = 0, sb = 0;
  // a and b are this function's own copies, so the wilds taken here are still free for the caller
  // and for a second try.
  return TakeWilds(&sa, &sb, &a, &b, missing) == missing ? 8 : 0;
}

int AllHonoursTest(const std::int32_t* c, std::int32_t wilds, TileKind kW1, TileKind kW2, RuleFlags rules) {
  // Without this check a hand with no tiles at all would pass, since the loop below would find
  // nothing to reject.
  if (TableTotal(c) + wilds < 1) return 0;
  HonourTest honour{kW1, kW2, rules};
  for (int k = 0; k < KIND_TABLE_SIZE; ++k) {
    if (c[k] > 0 && !honour(k)) return 0;
  }
  return 8;
}

// Under the substitute rule a shape that failed is tried once more with the single tile of the
// wild's kind read as the special kind.
template <typename Test>
int WithSubstituteRetry(const std::int32_t* c, TileKind kW1, TileKind kW2, RuleFlags rules, Test test) {
  if (test(c)) return 8;
  // Exactly one tile of the first wild's kind must be in the table; with none or several there is
  // no second try.
  if (!(rules & RULE_SUBSTITUTE) || KindCount(c, kW1) != 1) return 0;
  const TileKind s = CurrentRuleHooks().specialKind(kW1, kW2, rules);
  if (!IsTableKind(s)) return 0;
  // The retry works on a copy, as the table belongs to the caller. One tile leaves kW1 and one
  // arrives at s, so the total stays the same and size checks such as the 14 of KnittedTest give
  // the same answer.
  Counts moved;
  std::memcpy(moved, c, sizeof(Counts));
  moved[kW1] = 0;
  ++moved[s];
  return test(moved) ? 8 : 0;
}

// One state of the search: the table (every count 0 to the tile limit, one byte each), the two
// free wild counts and whether the pair is taken.
struct SearchState {
  // The nine extra bytes are four for each wild count and one for the pair flag. One byte per kind
  // is enough because SearchableTable has limited the whole table to 18 tiles.
  std::array<std::uint8_t, KIND_TABLE_SIZE + 9> bytes;
  bool operator==(const SearchState&) const = default;
};
// Two states with the same hash do no harm: the set compares all the bytes before it reports a
// match.
struct SearchStateHash {
  std::size_t operator()(const SearchState& s) const {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (std::uint8_t b : s.bytes) h = (h ^ b) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};

// Melds, MeldsStep and Try call one another: Melds handles the memory of failures, MeldsStep picks
// a group, and Try takes its tiles and goes back to Melds for the rest. The failed set holds for
// one rule word only, so each DecomposeMelds call builds a new Search.
struct Search {
  TileKind kW1, kW2;
  RuleFlags rules;
  WinRecord* record;
  // States known to fail: the search meets the same rest of a hand by many roads (a wild here or
  // there, chows in either order), and without them it would walk each again, exponentially
  // often. A success ends the search, so only failures are kept. A usual hand takes a few dozen
  // steps: they are not worth the look-ups.
  std::unordered_set<SearchState, SearchStateHash> failed;
  // Counts every call of Melds in this search, nested ones included, not the depth.
  int steps = 0;
  static constexpr int kStepsBeforeMemo = 256;

  int Melds(std::int32_t* c, std::int32_t a, std::int32_t b, int pairDone) {
    if (++steps <= kStepsBeforeMemo) return MeldsStep(c, a, b, pairDone);
    // The array starts out uninitialised, so the lines below must fill every byte; one left out
    // would make equal states look different. The key is built before MeldsStep runs, and Try
    // restores the table, so it still describes this state when a failure is stored.
    SearchState state;
    for (int k = 0; k < KIND_TABLE_SIZE; ++k) state.bytes[k] = static_cast<std::uint8_t>(c[k]);
    std::memcpy(state.bytes.data() + KIND_TABLE_SIZE, &a, 4);
    std::memcpy(state.bytes.data() + KIND_TABLE_SIZE + 4, &b, 4);
    state.bytes[KIND_TABLE_SIZE + 8] = static_cast<std::uint8_t>(pairDone);
    if (failed.count(state) != 0) return 0;
    const int r = MeldsStep(c, a, b, pairDone);
    if (!r) failed.insert(state);
    return r;
  }

  // Takes `wilds` wilds and `take` tiles of the listed kinds, recurses, puts everything back, and on
  // success records the group.
  int Try(std::int32_t* c, std::int32_t a, std::int32_t b, int pairDone, std::initializer_list<int> kinds,
          int wilds, int type, TileKind kind, int wildPosition, int variant) {
    // a and b are local copies. If too few wilds are free, returning is enough to undo a partial
    // take.
    std::int32_t sa = a, sb = b;
    if (wilds > 0 && TakeWilds(&sa, &sb, &a, &b, wilds) != wilds) return 0;
    for (int k : kinds) --c[k];
    const int r = Melds(c, a, b, pairDone);
    // The tiles go back on success too, which is how DecomposeMelds can hand its table back
    // unchanged.
    for (int k : kinds) ++c[k];
    if (!r) return 0;
    // The differences sa - a and sb - b tell how many wilds of each kind this group used.
    // Recording happens as the recursion unwinds, so the group found last is stored first.
    AddMeldGroup(record, type, kind, sa - a, sb - b, kW1, kW2, wildPosition, variant);
    return 8;
  }

  // Works on the lowest kind still held. The order of the attempts decides which split is
  // recorded, since the first success ends the search. For 1, 1, 1, 2, 3 without wilds, the pung
  // leaves 2 and 3, which fail; the pair then leaves 1, 2, 3, which form a chow, so the record
  // holds the chow and then the pair. pairDone only stops a second pair from being taken.
  int MeldsStep(std::int32_t* c, std::int32_t a, std::int32_t b, int pairDone) {
    int k = 1;
    while (k < KIND_TABLE_SIZE && c[k] == 0) ++k;
    const std::int32_t w = SumWildCounts(a, b);
    if (k == KIND_TABLE_SIZE) {
      if (!EntryZeroEmpty(c)) return 0;  // tiles without a kind can never be grouped
      if (w == 0) return 8;
      std::int32_t sa = 0, sb = 0;
      // Only wilds are left, and they form pungs among themselves before a pair. Five wilds with
      // the pair still open become a pung and a pair; four leave one over after the pung and fail.
      if (w >= 3) {
        TakeWilds(&sa, &sb, &a, &b, 3);
        if (!Melds(c, a, b, pairDone)) return 0;
        AddWildOnlyGroup(record, GROUP_PUNG, sa - a, sb - b, kW1, kW2);
        return 8;
      }
      if (!pairDone && w >= 2) {
        TakeWilds(&sa, &sb, &a, &b, 2);
        if (!Melds(c, a, b, 1)) return 0;
        AddWildOnlyGroup(record, GROUP_PAIR, sa - a, sb - b, kW1, kW2);
        return 8;
      }
      return 0;
    }
    const std::int32_t n = c[k];
    if (n >= 4 && Try(c, a, b, pairDone, {k, k, k, k}, 0, GROUP_FOUR, k, WILD_NONE, CHOW_SUIT)) return 8;
    if (n >= 3 && Try(c, a, b, pairDone, {k, k, k}, 0, GROUP_PUNG, k, WILD_NONE, CHOW_SUIT)) return 8;
    if (n >= 2 && w >= 1 && Try(c, a, b, pairDone, {k, k}, 1, GROUP_PUNG, k, WILD_NONE, CHOW_SUIT)) return 8;
    // One tile with two wilds is only tried as a pung. A chow would use up the same tiles and
    // leave the same rest, so it could not succeed where this failed.
    if (n >= 1 && w >= 2 && Try(c, a, b, pairDone, {k}, 2, GROUP_PUNG, k, WILD_NONE, CHOW_SUIT)) return 8;
    if (!pairDone) {
      if (n >= 2 && Try(c, a, b, 1, {k, k}, 0, GROUP_PAIR, k, WILD_NONE, CHOW_SUIT)) return 8;
      if (n >= 1 && w >= 1 && Try(c, a, b, 1, {k}, 1, GROUP_PAIR, k, WILD_NONE, CHOW_SUIT)) return 8;
    }
    // Kinds below 30 are suited and k % 10 is the rank. The rank checks keep a chow from running
    // past 9 into the next suit.
    if (k < 30) {
      const int r = k % 10;
      if (r != 8 && r != 9 && n >= 1 && KindHeld(c, k + 1) && KindHeld(c, k + 2) &&
          Try(c, a, b, pairDone, {k, k + 1, k + 2}, 0, GROUP_CHOW, k, WILD_NONE, CHOW_SUIT))
        return 8;
      if (r != 9 && n >= 1 && KindHeld(c, k + 1) && w >= 1 &&
          Try(c, a, b, pairDone, {k, k + 1}, 1, GROUP_CHOW, k, 2, CHOW_SUIT))
        return 8;
      if (r != 8 && r != 9 && n >= 1 && KindHeld(c, k + 2) && w >= 1 &&
          Try(c, a, b, pairDone, {k, k + 2}, 1, GROUP_CHOW, k, 1, CHOW_SUIT))
        return 8;
    } else if (rules & RULE_HONOUR_CHOWS) {
      // These chows need not contain k, the lowest kind held; any triple in the table may be
      // taken. Each one removes tiles, so the recursion still ends.
      for (const HonourChow& h : HONOUR_CHOW_TRIPLES) {
        if (KindHeld(c, h.a) && KindHeld(c, h.b) && KindHeld(c, h.c) &&
            Try(c, a, b, pairDone, {h.a, h.b, h.c}, 0, GROUP_CHOW, h.a, WILD_NONE, h.variant))
          return 8;
      }
      if (w >= 1) {
        for (const HonourChow& h : HONOUR_CHOW_PAIRS) {
          if (KindHeld(c, h.a) && KindHeld(c, h.b) &&
              Try(c, a, b, pairDone, {h.a, h.b}, 1, GROUP_CHOW, h.a, h.wildPosition, h.variant))
            return 8;
        }
      }
    }
    return 0;
  }
};

// A table the search accepts: no negative count and no more tiles than the largest hand.
bool SearchableTable(const std::int32_t* c, std::int32_t w1Count, std::int32_t w2Count) {
  std::int64_t total = SumWildCounts(w1Count, w2Count);
  for (int k = 0; k < KIND_TABLE_SIZE; ++k) {
    if (c[k] < 0) return false;
    total += c[k];
  }
  return total <= MAX_DECOMPOSE_TILES;
}

}  // namespace

void ClearWinRecord(WinRecord* record) {
  if (record) std::memset(record, 0, sizeof(WinRecord));
}

// A negative count on either side means no wilds at all, not just none of that kind: (1, 2) gives
// 3, but (-1, 2) gives 0.
std::int32_t SumWildCounts(std::int32_t a, std::int32_t b) { return a < 0 || b < 0 ? 0 : a + b; }

// Draws from the smaller positive count first, and from a on a tie. With a = 2, b = 3 and n = 3, a
// falls to 0 and b to 2. If the wilds run out, the result is less than n and the counts stay
// reduced; the saved values let the caller undo that with RestoreWildCounts.
int TakeWilds(std::int32_t* savedA, std::int32_t* savedB, std::int32_t* a, std::int32_t* b, int n) {
  *savedA = *a;
  *savedB = *b;
  int taken = 0;
  while (taken < n) {
    if (*a > 0 && (*b <= 0 || *a <= *b)) {
      --*a;
    } else if (*b > 0) {
      --*b;
    } else {
      break;
    }
    ++taken;
  }
  return taken;
}

bool TakeKinds(std::int32_t* counts, std::span<const int> kinds) {
  for (std::size_t taken = 0; taken < kinds.size(); ++taken) {
    const int kind = kinds[taken];
    // The count read here is already lowered by earlier positions, so a kind listed twice needs
    // two tiles. For {5, 5} with one tile held, the second position fails and the first is put
    // back.
    if (!IsTableKind(kind) || counts[kind] <= 0) {
      // Put back what was taken before this position: a kind may repeat, so by position.
      for (std::size_t undo = 0; undo < taken; ++undo) ++counts[kinds[undo]];
      return false;
    }
    --counts[kind];
  }
  return true;
}

int RestoreWildCounts(std::int32_t savedA, std::int32_t savedB, std::int32_t* a, std::int32_t* b) {
  *a = savedA;
  *b = savedB;
  return 1;
}

// Returns the name that belongs to the count that went down, or 0 when no wild was left. The
// choice is that of TakeWilds, so wilds are named in the same order as they are taken.
std::int32_t TakeOneWild(std::int32_t* a, std::int32_t* b, std::int32_t nameA, std::int32_t nameB) {
  std::int32_t sa = 0, sb = 0;
  const std::int32_t beforeA = *a;
  if (TakeWilds(&sa, &sb, a, b, 1) != 1) return 0;
  return *a != beforeA ? nameA : nameB;
}

// The record must not be null. When it is full the group is dropped and the count returned stays
// at its maximum, so the result alone does not show whether the group was stored.
int AddMeldGroup(WinRecord* record, int type, TileKind kind, std::int32_t usedA, std::int32_t usedB,
                 TileKind kW1, TileKind kW2, int wildPosition, int chowVariant) {
  if (record->groupCount < 0) record->groupCount = 0;
  if (record->groupCount >= WIN_RECORD_GROUPS) return record->groupCount;  // the record is full
  MeldGroup& g = record->groups[record->groupCount];
  std::memset(&g, 0, sizeof(g));
  g.type = type;
  // Each call uses up one of the used wilds in the by-value parameters and gives its negated kind
  // for the slot.
  auto wild = [&] { return TakeOneWild(&usedA, &usedB, -kW1, -kW2); };
  if (type == GROUP_FOUR || type == GROUP_PUNG || type == GROUP_PAIR) {
    const int size = type == GROUP_FOUR ? 4 : type == GROUP_PUNG ? 3 : 2;
    const std::int32_t wilds = SumWildCounts(usedA, usedB);
    // Real tiles fill the first slots and wilds the rest: a pung with one wild has size 3 and real
    // 2, giving kind, kind, wild. With as many wilds as slots, no real tile is written.
    const int real = wilds >= size ? 0 : size - wilds;
    for (int i = 0; i < size; ++i) g.slots[i] = i < real ? kind : wild();
  } else if (type == GROUP_CHOW) {
    static constexpr int kTriples[][3] = {{0, 1, 2},    {31, 32, 33}, {31, 32, 34},
                                          {32, 33, 34}, {31, 33, 34}, {35, 36, 37}};
    // A variant outside the honour chows is read as a suited chow, which also keeps the index into
    // kTriples in range. For honour chows kind is ignored and the row gives the slots: 32 and 33
    // with a wild use row 1 with wildPosition 0, so 31 is replaced and the slots are wild, 32, 33.
    if (chowVariant <= CHOW_SUIT || chowVariant > CHOW_DRAGONS) {
      for (int i = 0; i < 3; ++i) g.slots[i] = kind + i;
    } else {
      for (int i = 0; i < 3; ++i) g.slots[i] = kTriples[chowVariant][i];
    }
    if (wildPosition >= 0 && wildPosition < 3) g.slots[wildPosition] = wild();
  }
  return ++record->groupCount;
}

// Stores the slots exactly as given and returns 1 even when the record is full, unlike
// AddMeldGroup, which returns the group count.
int AddRawGroup(WinRecord* record, int type, std::int32_t s0, std::int32_t s1, std::int32_t s2,
                std::int32_t s3) {
  if (record->groupCount < 0) record->groupCount = 0;
  if (record->groupCount >= WIN_RECORD_GROUPS) return 1;
  MeldGroup& g = record->groups[record->groupCount++];
  std::memset(&g, 0, sizeof(g));
  g.type = type;
  g.slots[0] = s0;
  g.slots[1] = s1;
  g.slots[2] = s2;
  g.slots[3] = s3;
  return 1;
}

// Any type but a pung gets two slots. The used counts should add up to that size, because
// TakeOneWild fills a slot with 0 once they run out.
int AddWildOnlyGroup(WinRecord* record, int type, std::int32_t usedA, std::int32_t usedB, TileKind kW1,
                     TileKind kW2) {
  if (record->groupCount < 0) record->groupCount = 0;
  if (record->groupCount >= WIN_RECORD_GROUPS) return record->groupCount;
  MeldGroup& g = record->groups[record->groupCount];
  std::memset(&g, 0, sizeof(g));
  g.type = type;
  const int size = type == GROUP_PUNG ? 3 : 2;
  for (int i = 0; i < size; ++i) g.slots[i] = TakeOneWild(&usedA, &usedB, -kW1, -kW2);
  return ++record->groupCount;
}

namespace {
// Limits the stored count to the range 0 to WIN_RECORD_GROUPS, so the loops over groups stay
// inside the array whatever the record holds.
int RecordedGroups(const WinRecord* record) {
  const int n = record->groupCount;
  return n < 0 ? 0 : n > WIN_RECORD_GROUPS ? WIN_RECORD_GROUPS : n;
}
}  // namespace

int CountWildSlots(const WinRecord* record) {
  int n = 0;
  for (int i = 0; i < RecordedGroups(record); ++i) {
    for (std::int32_t s : record->groups[i].slots) n += s < 0 ? 1 : 0;
  }
  return n;
}

int CountKongGroups(const WinRecord* record) {
  int n = 0;
  for (int i = 0; i < RecordedGroups(record); ++i) n += record->groups[i].type == GROUP_FOUR ? 1 : 0;
  return n;
}

// Dropping the sign turns a wild slot into the wild's own kind, so the group is judged as if each
// wild were the tile it shows. A pung 5, 5, -5 passes, while 5, 5, -7 fails. Types other than
// chow, pair, pung and four give 0.
int GroupValidAsFaces(const MeldGroup* group, TileId wild1, TileId wild2, RuleFlags rules) {
  std::int32_t s[4];
  for (int i = 0; i < 4; ++i) s[i] = group->slots[i] < 0 ? -group->slots[i] : group->slots[i];
  switch (group->type) {
    case GROUP_CHOW: {
      Counts c = {};
      for (int i = 0; i < 3; ++i) {
        if (IsTableKind(s[i])) ++c[s[i]];
      }
      return ChowPossible(c, s[0], wild1, wild2, rules) ? 1 : 0;
    }
    case GROUP_PAIR:
      return s[0] == s[1] ? 1 : 0;
    case GROUP_PUNG:
      return s[0] == s[1] && s[1] == s[2] ? 1 : 0;
    case GROUP_FOUR:
      return s[0] == s[1] && s[1] == s[2] && s[2] == s[3] ? 1 : 0;
    default:
      return 0;
  }
}

// Returns how many groups contain a wild if all of them hold as faces. The result 0 means either
// that one failed or that no group has a wild, and the caller cannot tell which.
int CheckWildGroups(const WinRecord* record, TileId wild1, TileId wild2, RuleFlags rules) {
  int withWilds = 0;
  for (int i = 0; i < RecordedGroups(record); ++i) {
    const MeldGroup& g = record->groups[i];
    bool hasWild = false;
    for (std::int32_t slot : g.slots) hasWild = hasWild || slot < 0;
    if (!hasWild) continue;
    if (!GroupValidAsFaces(&g, wild1, wild2, rules)) return 0;
    ++withWilds;
  }
  return withWilds;
}

// Combines the bit words and counters only; the destination keeps its own groups and group count.
void MergeWinRecords(WinRecord* destination, const WinRecord* source) {
  destination->shapeBits |= source->shapeBits;
  destination->patternBits |= source->patternBits;
  destination->flags[0] |= source->flags[0];
  destination->flags[1] |= source->flags[1];
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < 32; ++i) {
      // Counters wrap like the 32-bit words they are rather than overflow.
      destination->counters[t][i] =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(destination->counters[t][i]) +
                                    static_cast<std::uint32_t>(source->counters[t][i]));
    }
  }
}

int CountFlowers(const std::int32_t* counts, TileId wild1, TileId wild2, RuleFlags rules) {
  int n = 0;
  for (int k = 0; k < KIND_TABLE_SIZE; ++k) {
    if (counts[k] != 0 && CurrentRuleHooks().flowerKind(k, wild1, wild2, rules)) n += counts[k];
  }
  return n;
}

// All checks come before the first group is added. Three or four tiles of a kind count as two
// pairs and are recorded as one four.
int SevenPairsShape(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                    TileKind kW2, TileKind, RuleFlags, PatternFlags patterns, WinRecord* record) {
  if (!(patterns & SHAPE_SEVEN_PAIRS)) return 0;
  std::int32_t a = w1Count, b = w2Count;
  const std::int32_t wilds = SumWildCounts(a, b);
  const std::int64_t total = TableTotal(counts) + wilds;
  if ((total != 12 && total != 14) || !EntryZeroEmpty(counts)) return 0;
  int odd = 0;
  for (int k = 1; k < KIND_TABLE_SIZE; ++k) {
    if (counts[k] < 0 || counts[k] > 4) return 0;
    odd += counts[k] % 2;
  }
  // Each kind with an odd count needs one wild. As the total is even, the wilds left over are even
  // in number and pair with one another; no group is added for them.
  if (odd > wilds) return 0;
  for (int k = 1; k < KIND_TABLE_SIZE; ++k) {
    const std::int32_t n = counts[k];
    if (n == 0) continue;
    std::int32_t sa = a, sb = b;
    // For three tiles the wild becomes the fourth slot; for a single tile it completes the pair.
    if (n % 2) TakeWilds(&sa, &sb, &a, &b, 1);
    AddMeldGroup(record, n <= 2 ? GROUP_PAIR : GROUP_FOUR, k, sa - a, sb - b, kW1, kW2, WILD_NONE, CHOW_SUIT);
  }
  return 8;
}

namespace {

// The shapes whose test may retry with the substitute tile: allowed by their pattern bit, they
// record one group of their type when the test passes.
template <class Test>
int SubstituteShape(std::uint32_t bit, int groupType, const std::int32_t* counts, TileKind kW1, TileKind kW2,
                    RuleFlags rules, PatternFlags patterns, WinRecord* record, Test test) {
  if (!(patterns & bit)) return 0;
  if (!WithSubstituteRetry(counts, kW1, kW2, rules, test)) return 0;
  // These shapes do not split into melds, so the group carries only its type and empty slots.
  AddRawGroup(record, groupType, 0, 0, 0, 0);
  return 8;
}

}  // namespace

int KnittedShape(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                 TileKind kW2, TileKind, RuleFlags rules, PatternFlags patterns, WinRecord* record) {
  const std::int32_t wilds = SumWildCounts(w1Count, w2Count);
  return SubstituteShape(SHAPE_KNITTED, GROUP_KNITTED, counts, kW1, kW2, rules, patterns, record,
                         [&](const std::int32_t* c) { return KnittedTest(c, wilds, kW1, kW2, rules); });
}

int SevenHonoursShape(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                      TileKind kW2, TileKind, RuleFlags rules, PatternFlags patterns, WinRecord* record) {
  // Passes the two wild counts separately, because SevenHonoursTest draws from them with TakeWilds
  // instead of using their sum.
  return SubstituteShape(SHAPE_SEVEN_HONOURS, GROUP_SEVEN_HONOURS, counts, kW1, kW2, rules, patterns, record,
                         [&](const std::int32_t* c) { return SevenHonoursTest(c, w1Count, w2Count, rules); });
}

int AllHonoursShape(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                    TileKind kW2, TileKind, RuleFlags rules, PatternFlags patterns, WinRecord* record) {
  const std::int32_t wilds = SumWildCounts(w1Count, w2Count);
  return SubstituteShape(SHAPE_ALL_HONOURS, GROUP_ALL_HONOURS, counts, kW1, kW2, rules, patterns, record,
                         [&](const std::int32_t* c) { return AllHonoursTest(c, wilds, kW1, kW2, rules); });
}

// Has no second try with a substitute tile. Free wilds count towards a hand that is not empty but
// are not tested themselves.
int All258Shape(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                TileKind kW2, TileKind, RuleFlags rules, PatternFlags patterns, WinRecord* record) {
  if (!(patterns & SHAPE_ALL_258)) return 0;
  if (TableTotal(counts) + SumWildCounts(w1Count, w2Count) < 1) return 0;
  HonourTest honour{kW1, kW2, rules};
  for (int k = 0; k < KIND_TABLE_SIZE; ++k) {
    if (counts[k] > 0 && (!Is258Kind(k) || honour(k))) return 0;
  }
  AddRawGroup(record, GROUP_ALL_258, 0, 0, 0, 0);
  return 8;
}

// Appends to the record without clearing it, and the record must not be null. Pass a non-zero
// pairDone when the pair is already set aside, so that the search takes no other.
int DecomposeMelds(std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                   TileKind kW2, TileKind, RuleFlags rules, PatternFlags, WinRecord* record, int pairDone) {
  if (!SearchableTable(counts, w1Count, w2Count)) return 0;
  Search search{kW1, kW2, rules, record, {}};
  return search.Melds(counts, w1Count, w2Count, pairDone ? 1 : 0);
}

// The record describes a win only when the result is 8. A null record is allowed: the groups then
// go to a local one and are lost on return.
int DecomposeHand(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileId wild1,
                  TileId wild2, TileKind tileKind, RuleFlags rules, PatternFlags patterns, WinRecord* record,
                  WinSituation situation) {
  WinRecord scratch;
  if (!record) record = &scratch;
  Counts c;
  // The search lowers and restores counts as it goes, so it needs a table it may write to.
  std::memcpy(c, counts, sizeof(Counts));
  if (CountFlowers(c, wild1, wild2, rules) > 0) return 0;  // a hand holding a flower never wins
  TileKind kW1 = 0, kW2 = 0;
  WildTileKinds(wild1, wild2, rules, &kW1, &kW2);
  ClearWinRecord(record);
  if (!SearchableTable(c, w1Count, w2Count)) return 0;

  using Shape = int (*)(const std::int32_t*, std::int32_t, std::int32_t, TileKind, TileKind, TileKind,
                        RuleFlags, PatternFlags, WinRecord*);
  struct ShapeEntry {
    std::uint32_t bit;
    Shape shape;
  };
  static constexpr ShapeEntry kShapes[] = {{SHAPE_SEVEN_PAIRS, SevenPairsShape},
                                           {SHAPE_KNITTED, KnittedShape},
                                           {SHAPE_SEVEN_HONOURS, SevenHonoursShape},
                                           {SHAPE_ALL_HONOURS, AllHonoursShape},
                                           {SHAPE_ALL_258, All258Shape}};
  for (const ShapeEntry& s : kShapes) {
    // A situation bit makes its shape the only candidate, and a failure there does not fall back
    // to the melds. The shape still checks its own bit in patterns. With several bits set, the
    // first in kShapes decides.
    if (situation & s.bit) return s.shape(c, w1Count, w2Count, kW1, kW2, tileKind, rules, patterns, record);
  }
  // Each shape returns 0 at once unless patterns allows it. GAME_PATTERN_FLAGS is 55, or 0x37,
  // which contains 0x10 and 0x20 but none of the other shape bits, so only seven pairs and the
  // knitted shape can succeed here. A hand that fits both a shape and the melds is recorded as the
  // shape.
  for (const ShapeEntry& s : kShapes) {
    if (s.shape(c, w1Count, w2Count, kW1, kW2, tileKind, rules, patterns, record)) return 8;
  }
  return DecomposeMelds(c, w1Count, w2Count, kW1, kW2, tileKind, rules, patterns, record, 0);
}
