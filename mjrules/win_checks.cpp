/*
 * Decides whether a hand wins and which kind of wait the winning tile completed. A wait check
 * first asks CheckBasicWin, then builds candidate groups around the winning tile, removes their
 * other tiles from a copy of the counts and requires the rest to decompose. The counts passed in
 * hold the hand without the winning tile. Shape checks instead repeat the basic win with a shape
 * bit added to the situation. The caller's WinRecord is shared by all steps: the rest is
 * decomposed into it first and the winning group is added afterwards. CheckWin runs the checks in
 * a fixed order and stops at the first success, with 8 meaning a win and 0 none.
 */
#include "mjrules/win_checks.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "mjrules/claims.h"

namespace {

// Trials remove tiles from this copy, so the caller's table stays intact for the next candidate.
// The source must have all KIND_TABLE_SIZE entries.
struct CountsCopy {
  std::int32_t c[KIND_TABLE_SIZE];
  explicit CountsCopy(const std::int32_t* from) { std::memcpy(c, from, sizeof(c)); }
};

// What the checks share: the arguments of the call.
struct WinArgs {
  const std::int32_t* counts;
  TileId tile, wild1, wild2;
  RuleFlags rules;
  PatternFlags patterns;
  WinRecord* record;
  WinSituation situation;
};

// The kind the winning tile completes a group as: under the substitute rule a tile of the special
// kind is read as the first wild tile's face.
TileKind WinningKind(const WinArgs& w) {
  // With special kind 47 and a first wild of kind 15, a winning tile of kind 47 completes groups
  // as a 15.
  if ((w.rules & RULE_SUBSTITUTE) && IsSpecialKindTile(w.tile, w.wild1, w.wild2, w.rules)) {
    const RuleHooks& h = CurrentRuleHooks();
    return KindOf(h.suit(w.wild1, w.rules), h.rank(w.wild1, w.rules));
  }
  return GetTileKind(w.tile, w.rules);
}

bool IsHonour(TileKind k, const WinArgs& w) {
  return CurrentRuleHooks().honourKind(k, w.wild1, w.wild2, w.rules);
}
bool IsFlower(TileKind k, const WinArgs& w) {
  return CurrentRuleHooks().flowerKind(k, w.wild1, w.wild2, w.rules);
}

// One group the winning tile may complete: the other tiles' kinds and how it is recorded.
struct Candidate {
  int partners[2];
  int partnerCount;
  int type;
  TileKind base;        // the kind the group is recorded from
  int variant;          // chow variant (CHOW_SUIT for suits)
  int wildSlot[2];      // for chows: the slot each partner occupies
  bool raw;             // honour two-sided chow: slots partner, partner, winning kind, 0
  int maxMissing;       // partners a wild may replace (case of a plain winning tile)
  bool restIsBasicWin;  // pair and pung waits re-test the rest with the basic win
};

// NoWilds makes TryAllHeld decompose the rest without any wild; the other two readings leave the
// hand's wilds in play.
enum class Reading { NoWilds, Plain, WildAsFace };

void Record(const WinArgs& w, const Candidate& cand, TileKind k, std::int32_t usedA, std::int32_t usedB,
            int missingIndex) {
  TileKind kW1 = 0, kW2 = 0;
  WildTileKinds(w.wild1, w.wild2, w.rules, &kW1, &kW2);
  if (cand.raw) {
    std::int32_t slots[2] = {cand.partners[0], cand.partners[1]};
    // usedA and usedB say which wild is available for the missing partner; the wilds' kinds are
    // passed on negated.
    if (missingIndex >= 0) slots[missingIndex] = TakeOneWild(&usedA, &usedB, -kW1, -kW2);
    AddRawGroup(w.record, GROUP_CHOW, slots[0], slots[1], k, 0);
    return;
  }
  // A closed chow around 15 has partners 14 and 16 in slots 0 and 2. If 16 is missing,
  // missingIndex is 1 and the wild is recorded in slot 2. Pairs and pungs need no slot.
  const int wildPosition =
      cand.type == GROUP_CHOW && missingIndex >= 0 ? cand.wildSlot[missingIndex] : WILD_NONE;
  AddMeldGroup(w.record, cand.type, cand.base, usedA, usedB, kW1, kW2, wildPosition, cand.variant);
}

// The rest of the hand, with the group's tiles taken out, decomposed with the wilds as free jokers.
int RestWithFreeWilds(const WinArgs& w, std::int32_t* c, TileKind k) {
  TileKind tk = 0;
  std::int32_t b = 0;
  // The tile argument is -1 because the winning tile already belongs to the group under test and
  // must not be counted into the rest. The 0 asks for the wilds as free counts, where WinAsFaces
  // passes 1.
  const std::int32_t a = PrepareCounts(c, -1, w.wild1, w.wild2, &tk, w.rules, 0, &b);
  return DecomposeHand(c, a, b, w.wild1, w.wild2, k, w.rules, w.patterns, w.record, w.situation);
}

// Tries one candidate group with every partner held.
int TryAllHeld(const WinArgs& w, const Candidate& cand, TileKind k, Reading reading) {
  CountsCopy copy(w.counts);
  std::int32_t* c = copy.c;
  for (int i = 0; i < cand.partnerCount; ++i) {
    if (!KindHeld(c, cand.partners[i])) return -1;  // not all held
    // Taking each partner out before the next is tested makes a pung's {k, k} require two tiles:
    // with one held, the second round returns -1.
    --c[cand.partners[i]];
  }
  int won = 0;
  if (reading == Reading::NoWilds) {
    won = DecomposeHand(c, 0, 0, -1, -1, k, w.rules, w.patterns, w.record, w.situation);
  } else if (cand.restIsBasicWin) {
    // Going through the basic win lets the rest of a pair or pung also use wilds as their own
    // faces where the rules allow it. The rest of a chow is tried with jokers only.
    won = CheckBasicWin(c, -1, w.wild1, w.wild2, w.rules, w.patterns, w.record, w.situation);
  } else {
    won = RestWithFreeWilds(w, c, k);
  }
  // A 0 here differs from the -1 above: the partners were held but the rest did not decompose, and
  // WaitCheck then does not try wilds for this candidate.
  if (!won) return 0;
  Record(w, cand, k, 0, 0, -1);
  return 8;
}

// Tries one candidate group with the missing partners taken from the free wilds.
int TryWithWilds(const WinArgs& w, const Candidate& cand, TileKind k,
                 bool (*refused)(const WinArgs&, int missing)) {
  CountsCopy copy(w.counts);
  std::int32_t* c = copy.c;
  TileKind tk = 0;
  std::int32_t b = 0;
  // The wilds leave the table before the partners are looked up, so a tile that is itself wild is
  // not taken for a natural partner but counts among the free wilds.
  std::int32_t a = PrepareCounts(c, -1, w.wild1, w.wild2, &tk, w.rules, 0, &b);
  int missing = 0, missingIndex = -1;
  for (int i = 0; i < cand.partnerCount; ++i) {
    if (KindHeld(c, cand.partners[i])) {
      --c[cand.partners[i]];
    } else {
      ++missing;
      missingIndex = i;
    }
  }
  // A group with nothing missing is the business of TryAllHeld. A maxMissing of 0, as edge waits
  // have, rules out wild partners altogether.
  if (missing == 0 || missing > cand.maxMissing || (refused && refused(w, missing))) return 0;
  // After TakeWilds, sa and sb hold the counts from before the taking and a and b what is left for
  // the rest. The differences are the wilds spent on the group: 2 before and 1 after means one
  // used.
  std::int32_t sa = 0, sb = 0;
  if (SumWildCounts(a, b) < missing || TakeWilds(&sa, &sb, &a, &b, missing) != missing) return 0;
  if (!DecomposeHand(c, a, b, w.wild1, w.wild2, k, w.rules, w.patterns, w.record, w.situation)) return 0;
  // Pairs and pungs put their wilds in the last slots; a chow names the missing partner's slot.
  Record(w, cand, k, sa - a, sb - b, cand.partnerCount == 2 && missing == 2 ? -1 : missingIndex);
  return 8;
}

using CandidateList = std::vector<Candidate>;
using CandidateMaker = CandidateList (*)(const WinArgs&, TileKind k, bool plainTile);
using AnyKindSearch = int (*)(const std::int32_t*, TileId, TileId, TileId, RuleFlags, PatternFlags,
                              WinRecord*, WinSituation);

// The frame every waiting-pattern check shares: the basic win first, then the three readings of
// the winning tile (no wilds in play; a plain tile; a wild tile).
int WaitCheck(const WinArgs& w, std::int32_t bit, CandidateMaker make, bool (*refused)(const WinArgs&, int),
              AnyKindSearch anyKind) {
  // A hand that does not win at all is dismissed before any candidate is built, and the rules on
  // discards and robbed kongs are applied here for all waits.
  if (!CheckBasicWin(w.counts, w.tile, w.wild1, w.wild2, w.rules, w.patterns, w.record, w.situation))
    return 0;
  // A complete hand may pass the basic win without a winning tile, but a wait needs a real tile to
  // finish it.
  if (!IsValidTileId(w.tile)) return 0;
  auto done = [&] {
    // The bit is set last, after a candidate has succeeded, so failed candidates leave no mark of
    // this wait.
    w.record->patternBits |= bit;
    return 8;
  };
  if (!(w.rules & RULE_WILDS)) {
    const TileKind k = GetTileKind(w.tile, w.rules);
    for (const Candidate& cand : make(w, k, true)) {
      if (TryAllHeld(w, cand, k, Reading::NoWilds) > 0) return done();
    }
    return 0;
  }
  if (!IsWildTile(w.tile, w.wild1, w.wild2, w.rules)) {
    const TileKind k = WinningKind(w);
    for (const Candidate& cand : make(w, k, true)) {
      const int held = TryAllHeld(w, cand, k, Reading::Plain);
      if (held > 0) return done();
      // Wilds fill in only when a partner was not held (-1). After a 0 the loop goes on to the
      // next candidate.
      if (held < 0 && TryWithWilds(w, cand, k, refused)) return done();
    }
    return 0;
  }
  // First the wild tile is tried as what it shows, so this works for a discard too. Partners must
  // be held here; TryWithWilds is not used.
  if (w.rules & RULE_WILDS_AS_FACES) {
    const TileKind k = GetTileKind(w.tile, w.rules);
    for (const Candidate& cand : make(w, k, false)) {
      if (TryAllHeld(w, cand, k, Reading::WildAsFace) > 0) return done();
    }
  }
  // As a joker the winning tile has no fixed kind, so the search runs over the hand's kinds
  // instead of candidates, and only for a tile the player drew.
  if (!(w.situation & SITUATION_SELF_DRAWN) || !anyKind) return 0;
  if (!anyKind(w.counts, w.tile, w.wild1, w.wild2, w.rules, w.patterns, w.record, w.situation)) return 0;
  return done();
}

Candidate Group(int type, TileKind base, std::initializer_list<int> partners,
                std::initializer_list<int> slots, int maxMissing, bool restIsBasicWin) {
  // Value-initialising leaves raw false and unused partner places at 0. Both lists must have at
  // most two entries, since they fill arrays of two without a check.
  Candidate c{};
  c.type = type;
  c.base = base;
  c.variant = CHOW_SUIT;
  c.partnerCount = 0;
  for (int p : partners) c.partners[c.partnerCount++] = p;
  int i = 0;
  for (int s : slots) c.wildSlot[i++] = s;
  c.maxMissing = maxMissing;
  c.restIsBasicWin = restIsBasicWin;
  return c;
}

// Two separate rules can forbid a wild partner in the pair: one whenever the win is not
// self-drawn, the other when it comes from robbing a kong.
bool PairRefused(const WinArgs& w, int) {
  return ((w.rules & RULE_PAIR_WILD_SELF_DRAWN) && !(w.situation & SITUATION_SELF_DRAWN)) ||
         ((w.rules & RULE_ROB_KONG_NO_WILD_PAIR) && (w.situation & SITUATION_ROB_KONG));
}
bool PungRefused(const WinArgs& w, int missing) {
  // The rule concerns a pung whose two other tiles are both wild; with one natural partner the
  // group is accepted on a discard as well.
  return missing == 2 && (w.rules & RULE_PUNG_WILDS_SELF_DRAWN) && !(w.situation & SITUATION_SELF_DRAWN);
}
bool ClosedRefused(const WinArgs& w, int) {
  return (w.rules & RULE_CLOSED_WILD_SELF_DRAWN) && !(w.situation & SITUATION_SELF_DRAWN);
}

CandidateList PairCandidates(const WinArgs&, TileKind k, bool) {
  if (!IsTableKind(k)) return {};
  // One tile of the kind must be in the hand, or one wild in its place; the winning tile is the
  // other half of the pair.
  return {Group(GROUP_PAIR, k, {k}, {1}, 1, true)};
}
CandidateList PungCandidates(const WinArgs&, TileKind k, bool) {
  if (!IsTableKind(k)) return {};
  return {Group(GROUP_PUNG, k, {k, k}, {1, 2}, 2, true)};
}
CandidateList ClosedCandidates(const WinArgs& w, TileKind k, bool) {
  const int r = k % 10;
  // A 1 or a 9 cannot be the middle of a chow. For 15 the partners are 14 and 16, and the group is
  // recorded from 14.
  if (!IsTableKind(k) || IsHonour(k, w) || IsFlower(k, w) || r == 1 || r == 9) return {};
  return {Group(GROUP_CHOW, k - 1, {k - 1, k + 1}, {0, 2}, 1, false)};
}
CandidateList EdgeCandidates(const WinArgs& w, TileKind k, bool plainTile) {
  if (!IsTableKind(k) || IsHonour(k, w) || IsFlower(k, w)) return {};
  const int suit = k / 10, r = k % 10;
  // With wilds in play a tile three above a wild's face counts like a 3, three below like a 7.
  const bool wildEdges = plainTile && (w.rules & RULE_WILDS);
  // If 12 is the wild face, 13 and 14 wait for 15 alone, because a 12 is a joker and not the lower
  // neighbour. A winning 15 then gets partners 13 and 14, although its rank is not 3.
  if (r == 3 || (wildEdges && IsThreeAboveWild(suit, r, w.wild1, w.wild2, w.rules)))
    return {Group(GROUP_CHOW, k - 2, {k - 2, k - 1}, {0, 1}, 0, false)};
  // The mirror case: with 18 as the wild face, a winning 15 gets partners 16 and 17 and is itself
  // the base.
  if (r == 7 || (wildEdges && IsThreeBelowWild(suit, r, w.wild1, w.wild2, w.rules)))
    return {Group(GROUP_CHOW, k, {k + 1, k + 2}, {1, 2}, 0, false)};
  return {};
}
CandidateList TwoSidedCandidates(const WinArgs& w, TileKind k, bool) {
  CandidateList list;
  if (!IsTableKind(k) || IsFlower(k, w)) return list;
  if (!IsHonour(k, w)) {
    const int r = k % 10;
    // The tile must have been one of two possible ends. A 15 gets both {13, 14} and {16, 17}. A 3
    // is left out here because 1 and 2 wait for it alone, and a 7 below for the same reason.
    if (r >= 4) list.push_back(Group(GROUP_CHOW, k - 2, {k - 2, k - 1}, {0, 1}, 1, false));
    if (r <= 6) list.push_back(Group(GROUP_CHOW, k, {k + 1, k + 2}, {1, 2}, 1, false));
    return list;
  }
  std::int32_t marks[KIND_TABLE_SIZE];
  int low = 0, high = 0;
  // With wilds in play one joker may stand for a missing partner, so a single other honour kind is
  // enough to go on.
  const int extra = (w.rules & RULE_WILDS) ? 1 : 0;
  if (!HonourChowPartners(w.counts, k, extra, w.rules, marks, &low, &high)) return list;
  // Each pair of other kinds in the range becomes a candidate, held or not: 31 gives 32-33, 32-34
  // and 33-34. Pairs not held are sorted out later by TryAllHeld.
  for (int a = low; a <= high; ++a) {
    for (int b = a + 1; b <= high; ++b) {
      if (a == k || b == k) continue;
      Candidate c = Group(GROUP_CHOW, a, {a, b}, {0, 1}, 1, false);
      // The kinds of an honour chow need not be consecutive, so they are recorded one by one
      // instead of being derived from a base.
      c.raw = true;
      list.push_back(c);
    }
  }
  return list;
}

WinArgs Args(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules,
             PatternFlags patterns, WinRecord* record, WinSituation situation) {
  return WinArgs{counts, tile, wild1, wild2, rules, patterns, record, situation};
}

// The any-kind searches work on the hand with its wilds taken out as free counts.
struct AnyKindTable {
  CountsCopy copy;
  std::int32_t a = 0, b = 0;
  TileKind kW1 = 0, kW2 = 0;
  explicit AnyKindTable(const WinArgs& w) : copy(w.counts) {
    TileKind tk = 0;
    a = PrepareCounts(copy.c, -1, w.wild1, w.wild2, &tk, w.rules, 0, &b);
    WildTileKinds(w.wild1, w.wild2, w.rules, &kW1, &kW2);
  }
  // The free wild counts are arguments, so that a caller which has spent a wild on the winning
  // group can pass the reduced numbers.
  int Rest(const WinArgs& w, std::int32_t a2, std::int32_t b2) {
    return DecomposeHand(copy.c, a2, b2, w.wild1, w.wild2, GetTileKind(w.tile, w.rules), w.rules, w.patterns,
                         w.record, w.situation);
  }
  // Takes the listed kinds out, decomposes the rest, puts them back; records a plain group on success.
  int TryTake(const WinArgs& w, std::initializer_list<int> kinds, int type, TileKind base) {
    // The kinds are not tested here: callers must have made sure they are held, or a count would
    // go negative.
    for (int k : kinds) --copy.c[k];
    const int won = Rest(w, a, b);
    // The tiles go back before the result is examined, because the searches reuse one table for
    // all their attempts.
    for (int k : kinds) ++copy.c[k];
    if (!won) return 0;
    // The winning wild is not among the hand's free wilds, so the group is recorded with none of
    // those used.
    AddMeldGroup(w.record, type, base, 0, 0, kW1, kW2, WILD_NONE, CHOW_SUIT);
    return 8;
  }
};

// One shared parameter list gives the checks the same signature, which lets CheckWin keep them in
// a table of function pointers.
#define WIN_PARAMS                                                                      \
  const std::int32_t *counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules, \
      PatternFlags patterns, WinRecord *record, WinSituation situation
#define WIN_ARGS counts, tile, wild1, wild2, rules, patterns, record, situation

int ShapeCheck(WIN_PARAMS, std::uint32_t bit) {
  // The bit is passed inside the situation word, so the same decomposition is asked for this
  // shape; shapeBits is set only if it succeeds.
  if (!CheckBasicWin(counts, tile, wild1, wild2, rules, patterns, record, situation | bit)) return 0;
  record->shapeBits |= static_cast<std::int32_t>(bit);
  return 8;
}

}  // namespace

// True for suit 1, rank 5 when a wild has kind 12. Under the substitute rule the answer is 0,
// since special-kind tiles then supply the wild's face and the neighbour is not missing from the
// suit.
int IsThreeAboveWild(int suit, int rank, TileId wild1, TileId wild2, RuleFlags rules) {
  if (!(rules & RULE_WILDS) || (rules & RULE_SUBSTITUTE)) return 0;
  const RuleHooks& h = CurrentRuleHooks();
  for (TileId wild : {wild1, wild2}) {
    if (wild >= 0 && h.suit(wild, rules) == suit && h.rank(wild, rules) == rank - 3) return 1;
  }
  return 0;
}

// Works like IsThreeAboveWild from the other side: a wild of kind 18 makes suit 1, rank 5 true.
int IsThreeBelowWild(int suit, int rank, TileId wild1, TileId wild2, RuleFlags rules) {
  if (!(rules & RULE_WILDS) || (rules & RULE_SUBSTITUTE)) return 0;
  const RuleHooks& h = CurrentRuleHooks();
  for (TileId wild : {wild1, wild2}) {
    if (wild >= 0 && h.suit(wild, rules) == suit && h.rank(wild, rules) == rank + 3) return 1;
  }
  return 0;
}

int HonourChowPartners(const std::int32_t* counts, TileKind kind, int extra, RuleFlags rules,
                       std::int32_t* marks, int* low, int* high) {
  if (marks) std::memset(marks, 0, sizeof(std::int32_t) * KIND_TABLE_SIZE);
  // When honour chows are off, the marks have been cleared but low and high are left as they were,
  // so callers must initialise them.
  if (!(rules & RULE_HONOUR_CHOWS)) return 0;
  // Anything outside 31-34 is treated as a dragon, so the caller must already know that the kind
  // is an honour.
  const bool wind = kind >= 31 && kind <= 34;
  const int lo = wind ? 31 : 35, hi = wind ? 34 : 37;
  if (low) *low = lo;
  if (high) *high = hi;
  int marked = 0;
  for (int k = lo; k <= hi; ++k) {
    if (k == kind || counts[k] <= 0) continue;
    if (marks) marks[k] = 1;
    ++marked;
  }
  // Different kinds are counted, not tiles. For 31 with only 32s in hand, marked is 1: enough with
  // extra 1, too few with 0.
  return marked + extra >= 2 ? 1 : 0;
}

int WinAsJokers(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, std::int32_t* w1Count,
                std::int32_t* w2Count, TileKind* tileKind, RuleFlags rules, PatternFlags patterns,
                WinRecord* record, WinSituation situation) {
  CountsCopy copy(counts);
  TileKind tk = 0;
  std::int32_t b = 0;
  const std::int32_t a = PrepareCounts(copy.c, tile, wild1, wild2, &tk, rules, 0, &b);
  if (w1Count) *w1Count = a;
  if (w2Count) *w2Count = b;
  if (tileKind) *tileKind = tk;
  // The copy now includes the winning tile and has lost its wilds, which are handed over as the
  // free counts a and b.
  return DecomposeHand(copy.c, a, b, wild1, wild2, tk, rules, patterns, record, situation);
}

int WinAsFaces(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, std::int32_t* w1Count,
               std::int32_t* w2Count, TileKind* tileKind, RuleFlags rules, PatternFlags patterns,
               WinRecord* record, WinSituation situation) {
  CountsCopy copy(counts);
  TileKind tk = 0;
  std::int32_t b = 0;
  PrepareCounts(copy.c, tile, wild1, wild2, &tk, rules, 1, &b);
  if (w1Count) *w1Count = 0;  // no wild is free when they are read as faces
  if (w2Count) *w2Count = b;
  if (tileKind) *tileKind = tk;
  // Without wild ids and free counts, the decomposition treats each wild tile as the tile it
  // shows.
  return DecomposeHand(copy.c, 0, 0, -1, -1, tk, rules, patterns, record, situation);
}

int CheckBasicWin(WIN_PARAMS) {
  // These bans come before any counting and so also hold for the wait and shape checks, which all
  // pass through here.
  if (((rules & RULE_NO_DISCARD_WIN) && (situation & SITUATION_DISCARD)) ||
      ((rules & RULE_NO_ROB_KONG_WIN) && (situation & SITUATION_ROB_KONG)))
    return 0;
  std::int32_t a = 0, b = 0;
  TileKind tk = 0;
  if (!(rules & RULE_WILDS)) {
    CountsCopy copy(counts);
    PrepareCounts(copy.c, tile, wild1, wild2, &tk, rules, 0, &b);
    return DecomposeHand(copy.c, 0, 0, -1, -1, tk, rules, patterns, record, situation);
  }
  if (!IsWildTile(tile, wild1, wild2, rules)) {
    if (rules & RULE_WILDS_AS_FACES) {
      std::int32_t extra = 0;
      const int held = CountWildTiles(counts, wild1, wild2, rules, &extra);
      // Reading wilds as faces is worth a try only if the hand holds one. It comes first, so a win
      // that needs no joker is recorded that way.
      if (held + extra > 0 &&
          WinAsFaces(counts, tile, wild1, wild2, &a, &b, &tk, rules, patterns, record, situation))
        return 8;
    }
    return WinAsJokers(counts, tile, wild1, wild2, &a, &b, &tk, rules, patterns, record, situation);
  }
  // A discarded wild can still win as its own face, which is why this precedes the test for a
  // self-drawn tile.
  if ((rules & RULE_WILDS_AS_FACES) &&
      WinAsFaces(counts, tile, wild1, wild2, &a, &b, &tk, rules, patterns, record, situation))
    return 8;
  if (situation & (SITUATION_DISCARD | SITUATION_ROB_KONG)) return 0;  // only a self-drawn wild is a joker
  return WinAsJokers(counts, tile, wild1, wild2, &a, &b, &tk, rules, patterns, record, situation);
}

int CheckPairWait(WIN_PARAMS) {
  return WaitCheck(Args(WIN_ARGS), WAIT_PAIR, PairCandidates, PairRefused, PairWaitAnyKind);
}
int CheckPungWait(WIN_PARAMS) {
  return WaitCheck(Args(WIN_ARGS), WAIT_PUNG, PungCandidates, PungRefused, PungWaitAnyKind);
}
int CheckClosedWait(WIN_PARAMS) {
  return WaitCheck(Args(WIN_ARGS), WAIT_CLOSED, ClosedCandidates, ClosedRefused, ClosedWaitAnyKind);
}
// There is no refusal function because edge candidates allow no missing partner, so a wild from
// the hand never fills the group.
int CheckEdgeWait(WIN_PARAMS) {
  return WaitCheck(Args(WIN_ARGS), WAIT_EDGE, EdgeCandidates, nullptr, EdgeWaitAnyKind);
}
int CheckTwoSidedWait(WIN_PARAMS) {
  return WaitCheck(Args(WIN_ARGS), WAIT_TWO_SIDED, TwoSidedCandidates, nullptr, TwoSidedWaitAnyKind);
}

int CheckWildPairWait(WIN_PARAMS) {
  if (!(rules & RULE_WILDS) || (situation & (SITUATION_DISCARD | SITUATION_ROB_KONG))) return 0;
  // The ordinary pair wait is the precondition. A hand that meets only that one gets 0 here, and
  // CheckWin tries CheckPairWait next.
  if (!CheckPairWait(WIN_ARGS)) return 0;
  const WinArgs w = Args(WIN_ARGS);
  const TileKind k = WinningKind(w);
  if (!IsTableKind(k)) return 0;
  AnyKindTable t(w);
  std::int32_t a = t.a, b = t.b, sa = 0, sb = 0;
  // One wild is set aside as the winning tile's partner: with two free wilds, the rest must
  // decompose with the other one.
  if (SumWildCounts(a, b) < 1 || TakeWilds(&sa, &sb, &a, &b, 1) != 1) return 0;
  if (!t.Rest(w, a, b)) return 0;
  AddMeldGroup(record, GROUP_PAIR, k, sa - a, sb - b, t.kW1, t.kW2, WILD_NONE, CHOW_SUIT);
  record->patternBits |= WAIT_WILD_PAIR;
  return 8;
}

int CheckSevenPairsWin(WIN_PARAMS) { return ShapeCheck(WIN_ARGS, SHAPE_SEVEN_PAIRS); }
int CheckKnittedWin(WIN_PARAMS) { return ShapeCheck(WIN_ARGS, SHAPE_KNITTED); }
int CheckSevenHonoursWin(WIN_PARAMS) { return ShapeCheck(WIN_ARGS, SHAPE_SEVEN_HONOURS); }
int CheckAllHonoursWin(WIN_PARAMS, std::uint32_t declaration) {
  // A declaration of 0 leaves every shape open; any other value must contain this check's own bit.
  // Value 2 therefore refuses all honours but admits the check with bit 0x2.
  if (declaration != 0 && !(declaration & 0x1)) return 0;
  return ShapeCheck(WIN_ARGS, SHAPE_ALL_HONOURS);
}
int CheckAll258Win(WIN_PARAMS, std::uint32_t declaration) {
  if (declaration != 0 && !(declaration & 0x2)) return 0;
  return ShapeCheck(WIN_ARGS, SHAPE_ALL_258);
}

int CheckWin(WIN_PARAMS, std::uint32_t declaration) {
  using Check = int (*)(WIN_PARAMS);
  // The order decides which wait is reported when several would fit. The wild pair stands before
  // the pair because each hand that passes it passes the pair wait as well.
  static constexpr Check kOrder[] = {CheckWildPairWait,  CheckPairWait,   CheckPungWait,
                                     CheckClosedWait,    CheckEdgeWait,   CheckTwoSidedWait,
                                     CheckSevenPairsWin, CheckKnittedWin, CheckSevenHonoursWin};
  for (Check check : kOrder) {
    if (check(WIN_ARGS)) return 8;
  }
  // These two take the declaration as an extra argument and so do not fit the table.
  if (CheckAllHonoursWin(WIN_ARGS, declaration)) return 8;
  return CheckAll258Win(WIN_ARGS, declaration);
}

int PairWaitAnyKind(WIN_PARAMS) {
  const WinArgs w = Args(WIN_ARGS);
  AnyKindTable t(w);
  bool anyHeld = false;
  for (int k = 1; k < KIND_TABLE_SIZE; ++k) {
    if (t.copy.c[k] < 1) continue;
    anyHeld = true;
    if (t.TryTake(w, {k}, GROUP_PAIR, k)) return 8;
  }
  // The special case needs an entirely empty table; if any kind was held, its attempts above have
  // already failed.
  if (anyHeld || t.copy.c[0] != 0 || SumWildCounts(t.a, t.b) != 1) return 0;
  // Nothing but one wild left: it pairs with the winning wild.
  std::int32_t a = t.a, b = t.b, sa = 0, sb = 0;
  TakeWilds(&sa, &sb, &a, &b, 1);
  // No decomposition has run in this function, so the record may still hold the groups of the
  // preceding basic win; it must contain just this pair.
  ClearWinRecord(record);
  AddMeldGroup(record, GROUP_PAIR, 0, sa - a, sb - b, t.kW1, t.kW2, WILD_NONE, CHOW_SUIT);
  return 8;
}

int PungWaitAnyKind(WIN_PARAMS) {
  const WinArgs w = Args(WIN_ARGS);
  AnyKindTable t(w);
  for (int k = 1; k < KIND_TABLE_SIZE; ++k) {
    // First choice: two natural tiles plus the winning wild, which spends none of the hand's
    // wilds.
    if (t.copy.c[k] >= 2 && t.TryTake(w, {k, k}, GROUP_PUNG, k)) return 8;
  }
  if (SumWildCounts(t.a, t.b) < 1) return 0;
  for (int k = 1; k < KIND_TABLE_SIZE; ++k) {
    if (t.copy.c[k] < 1) continue;
    // Second choice: one natural tile, the winning wild and a wild from the hand. The counts are
    // copied anew for each kind because a failed attempt must not use up a wild.
    std::int32_t a = t.a, b = t.b, sa = 0, sb = 0;
    TakeWilds(&sa, &sb, &a, &b, 1);
    --t.copy.c[k];
    const int won = t.Rest(w, a, b);
    ++t.copy.c[k];
    if (!won) continue;
    AddMeldGroup(record, GROUP_PUNG, k, sa - a, sb - b, t.kW1, t.kW2, WILD_NONE, CHOW_SUIT);
    return 8;
  }
  return 0;
}

int ClosedWaitAnyKind(WIN_PARAMS) {
  const WinArgs w = Args(WIN_ARGS);
  AnyKindTable t(w);
  for (int suit = 0; suit < 3; ++suit) {
    // Rank 7 is the last start, as k + 2 must stay within the suit. With 14 and 16 held, the
    // winning wild stands for 15.
    for (int r = 1; r <= 7; ++r) {
      const int k = suit * 10 + r;
      if (t.copy.c[k] > 0 && t.copy.c[k + 2] > 0 && t.TryTake(w, {k, k + 2}, GROUP_CHOW, k)) return 8;
    }
  }
  return 0;
}

int EdgeWaitAnyKind(WIN_PARAMS) {
  const WinArgs w = Args(WIN_ARGS);
  AnyKindTable t(w);
  const std::int32_t* c = t.copy.c;
  for (int suit = 0; suit < 3; ++suit) {
    const int s = suit * 10;
    if (c[s + 1] > 0 && c[s + 2] > 0) {
      if (t.TryTake(w, {s + 1, s + 2}, GROUP_CHOW, s + 1)) return 8;
    } else if (c[s + 8] > 0 && c[s + 9] > 0) {
      // The base is the tile the wild stands for: 8 and 9 wait for 7, so the chow is recorded from
      // s + 7.
      if (t.TryTake(w, {s + 8, s + 9}, GROUP_CHOW, s + 7)) return 8;
    }
  }
  return 0;
}

int TwoSidedWaitAnyKind(WIN_PARAMS) {
  const WinArgs w = Args(WIN_ARGS);
  AnyKindTable t(w);
  for (int suit = 0; suit < 3; ++suit) {
    // Pairs starting at 1 or 8 are edge waits and are left out. The chow is recorded upwards from
    // k, so with 7 and 8 the wild counts as the 9.
    for (int r = 2; r <= 7; ++r) {
      const int k = suit * 10 + r;
      if (t.copy.c[k] > 0 && t.copy.c[k + 1] > 0 && t.TryTake(w, {k, k + 1}, GROUP_CHOW, k)) return 8;
    }
  }
  if (!(rules & RULE_HONOUR_CHOWS)) return 0;
  // Lists the pairs of different winds, then those of different dragons; winds and dragons never
  // mix in a chow.
  static constexpr int kPairs[][2] = {{31, 32}, {31, 33}, {31, 34}, {32, 33}, {32, 34},
                                      {33, 34}, {35, 36}, {35, 37}, {36, 37}};
  // The group is recorded with the winning tile's own kind, since the joker could stand for more
  // than one honour.
  const TileKind winKind = GetTileKind(tile, rules);
  for (const auto& p : kPairs) {
    if (t.copy.c[p[0]] <= 0 || t.copy.c[p[1]] <= 0) continue;
    --t.copy.c[p[0]];
    --t.copy.c[p[1]];
    const int won = t.Rest(w, t.a, t.b);
    ++t.copy.c[p[0]];
    ++t.copy.c[p[1]];
    if (!won) continue;
    AddRawGroup(record, GROUP_CHOW, p[0], p[1], winKind, 0);
    return 8;
  }
  return 0;
}
