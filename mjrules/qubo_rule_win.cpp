// CQuboRuleTable: the winning-hand search, the fan table and its score, the settlement of kongs,
// wild payments and wins, and the per-player result record.
#include <algorithm>
#include <cstring>

#include "mjrules/claims.h"
#include "mjrules/qubo_rule_table.h"
#include "mjrules/table_helpers.h"
#include "mjrules/win_checks.h"
#include "net/base/zfk_log.h"
#include "net/base/zfk_util.h"

namespace {

// Decides whether a chair's hand wins, prices it in fans and turns fans, kongs and wild bonuses
// into score changes. A win test or evaluation builds kind counts for the hand and runs the
// backtracking search, which fills a WinRecord with groups and has ScoreFans price each complete
// split; seven pairs and knitted hands are tried separately. HandScore reduces the fan row to one
// number, and settlement reads that number from the stored win records. Settlement therefore needs
// m_winRecords, m_winScore and the winner fields in place first. Kongs are charged before wins,
// and the totals must sum to zero at the end.
std::int32_t& Fan(WinRecord* r, int i) { return r->counters[0][i]; }
std::int32_t FanOf(const WinRecord* r, int i) { return r->counters[0][i]; }
// Clears only the fan row. The groups and shape bits stay, so a decomposition can be kept and
// priced again.
void ZeroFans(WinRecord* r) { std::memset(r->counters[0], 0, sizeof(r->counters[0])); }

// Adds to a score word in 64 bits and keeps the result inside the word.
void AddScore(std::int32_t& score, std::int64_t amount) {
  score = Clamp32(static_cast<std::int64_t>(score) + amount);
}

}  // namespace

// ---- The search ----

struct CQuboRuleTable::SearchState {
  // Shared by every level of the search. Each branch changes counts, w1 and w2 in place and must
  // restore them before it returns, even when it returns a hit.
  std::int32_t counts[KIND_TABLE_SIZE];
  // Wilds still unassigned, one count per wild class. kW1 and kW2 are the kinds those classes show
  // when read as ordinary tiles.
  std::int32_t w1, w2;
  TileKind kW1, kW2;
  RuleFlags rules;
  PatternFlags patterns;
  // The caller's record, overwritten only when a split scores higher than bestScore, so a split
  // worth 0 is never stored.
  WinRecord* best;
  int bestScore;
  int chair, tile;
  WinSituation situation;
  // Score at which the search stops at once instead of looking for something better.
  int target;
  int nodes;
};

// Returns 0 for no win, 8 when a split reaches the target score, and otherwise the best score
// found. The 8 is a signal and not a score, so callers should treat the result as zero or nonzero.
// The caller's counts are copied and never changed.
int CQuboRuleTable::SearchWin(const std::int32_t* counts, int tile, int wild1, int wild2, RuleFlags rules,
                              PatternFlags patterns, WinRecord* record, WinSituation situation, int chair) {
  m_searchNodes = 0;
  if (!counts || !record) return 0;
  // Rules that forbid winning on a discard or by robbing a kong reject the hand before any search
  // work is done.
  if (((rules & RULE_NO_DISCARD_WIN) && (situation & SITUATION_DISCARD)) ||
      ((rules & RULE_NO_ROB_KONG_WIN) && (situation & SITUATION_ROB_KONG)))
    return 0;
  SearchState s{};
  std::memcpy(s.counts, counts, sizeof(s.counts));
  s.kW1 = s.kW2 = 0;
  WildTileKinds(wild1, wild2, rules, &s.kW1, &s.kW2);
  TileKind tileKind = 0;
  // Takes the wilds out of the kind counts: the return value is the first class and s.w2 receives
  // the second. From here on a wild is either in w1 or w2, or back in counts under its own kind.
  s.w1 = PrepareCounts(s.counts, tile, wild1, wild2, &tileKind, rules, 0, &s.w2);
  // A wild tile offered by another chair counts only as what it shows.
  if (!(situation & SITUATION_SELF_DRAWN) && IsWildTile(tile, wild1, wild2, rules) && s.w1 >= 1 &&
      IsTableKind(s.kW1)) {
    ++s.counts[s.kW1];
    --s.w1;
  }
  // A hand that still holds flowers cannot be split into groups, so it is rejected here.
  if (CountFlowers(s.counts, wild1, wild2, rules)) return 0;
  s.rules = rules;
  s.patterns = patterns;
  s.best = record;
  s.bestScore = 0;
  s.chair = chair;
  s.tile = tile;
  s.situation = situation;
  s.target = m_targetScore;
  s.nodes = 0;
  WinRecord scratch;
  ClearWinRecord(&scratch);
  const int result = SearchWinStep(s, scratch, 0);
  m_searchNodes = s.nodes;
  // On an early hit the record keeps the fans that ScoreFans marked. On the other path they are
  // wiped below, leaving only the groups and bits of the best split.
  if (result == 8) return 8;
  ZeroFans(record);
  return s.bestScore;
}

// One level of the search. A node budget bounds the whole search: past it every branch fails, so
// the result is the best complete decomposition found so far. A branch refused by the budget is
// not counted, so the count stops at the budget.
int CQuboRuleTable::SearchWinStep(SearchState& s, WinRecord scratch, int pairDone) {
  if (s.nodes >= SEARCH_NODE_BUDGET) return 0;
  ++s.nodes;
  // Finds the lowest kind still in hand. Slot 0 is skipped here and checked once the other kinds
  // are used up.
  int k = 1;
  while (k < KIND_TABLE_SIZE && s.counts[k] == 0) ++k;
  const std::int32_t wilds = SumWildCounts(s.w1, s.w2);
  if (k == KIND_TABLE_SIZE) {
    // Anything counted in slot 0 belongs to no group, so the hand is not complete.
    if (s.counts[0] != 0) return 0;
    // Only wilds are left, or the pair is missing. Wilds must then form groups of their own: five
    // wilds without a pair become a pung of three and a pair of two, while a single leftover wild
    // fits neither branch and fails.
    if (wilds > 0 || !pairDone) {
      std::int32_t sa = 0, sb = 0;
      if (wilds >= 3) {
        TakeWilds(&sa, &sb, &s.w1, &s.w2, 3);
        WinRecord next = scratch;
        // sa and sb hold the counts from before the take, so the two differences tell how many
        // wilds each class gave to the group.
        AddWildOnlyGroup(&next, GROUP_PUNG, sa - s.w1, sb - s.w2, s.kW1, s.kW2);
        const int r = SearchWinStep(s, next, pairDone);
        RestoreWildCounts(sa, sb, &s.w1, &s.w2);
        if (r) return r;
      }
      if (!pairDone && wilds >= 2) {
        TakeWilds(&sa, &sb, &s.w1, &s.w2, 2);
        WinRecord next = scratch;
        AddWildOnlyGroup(&next, GROUP_PAIR, sa - s.w1, sb - s.w2, s.kW1, s.kW2);
        const int r = SearchWinStep(s, next, 1);
        RestoreWildCounts(sa, sb, &s.w1, &s.w2);
        if (r) return r;
      }
      return 0;
    }
    // Every tile is placed and the pair exists, so this split can be priced. ScoreFans writes into
    // this level's own copy, which is stored only if it beats the best so far.
    const int score = ScoreFans(s.chair, s.tile, &scratch, s.situation);
    if (score > s.bestScore) {
      s.bestScore = score;
      *s.best = scratch;
    }
    return score >= s.target ? 8 : 0;
  }

  // Each wild class read as its own kind.
  if (s.w1 > 0 && IsTableKind(s.kW1)) {
    // The wild becomes an ordinary tile for the whole branch below, and k is looked up again there
    // because the added kind may be lower than the current one.
    --s.w1;
    ++s.counts[s.kW1];
    const int r = SearchWinStep(s, scratch, pairDone);
    --s.counts[s.kW1];
    ++s.w1;
    if (r) return r;
  }
  if (s.w2 > 0 && IsTableKind(s.kW2)) {
    --s.w2;
    ++s.counts[s.kW2];
    const int r = SearchWinStep(s, scratch, pairDone);
    --s.counts[s.kW2];
    ++s.w2;
    if (r) return r;
  }

  // Takes the kinds and `nWilds` wilds, records the group, recurses, and puts everything back.
  auto attempt = [&](std::initializer_list<int> kinds, int nWilds, int type, int groupKind, int wildPosition,
                     int variant, int pair) -> int {
    if (!TakeKinds(s.counts, kinds)) return 0;
    // Starting from the current counts makes both differences zero when no wild is asked for, so
    // the same AddMeldGroup call serves natural and wild groups.
    std::int32_t sa = s.w1, sb = s.w2;
    if (nWilds > 0 && TakeWilds(&sa, &sb, &s.w1, &s.w2, nWilds) != nWilds) {
      // A short take may already have removed some wilds, so both the wilds and the tiles go back
      // before the branch gives up.
      RestoreWildCounts(sa, sb, &s.w1, &s.w2);
      for (int kind : kinds) ++s.counts[kind];
      return 0;
    }
    WinRecord next = scratch;
    AddMeldGroup(&next, type, groupKind, sa - s.w1, sb - s.w2, s.kW1, s.kW2, wildPosition, variant);
    const int r = SearchWinStep(s, next, pair);
    RestoreWildCounts(sa, sb, &s.w1, &s.w2);
    for (int kind : kinds) ++s.counts[kind];
    return r;
  };

  const int n = s.counts[k];
  int r = 0;
  // Kind k is tried as a pung, then as the pair, then in chows, with natural tiles before wilds in
  // each case. With two tiles of kind 5, one wild and no pair yet, the order is 5 5 wild, 5 5 as
  // pair, 5 wild as pair, 5 6 7, 5 6 wild, 5 7 wild.
  if (n >= 3 && (r = attempt({k, k, k}, 0, GROUP_PUNG, k, WILD_NONE, CHOW_SUIT, pairDone))) return r;
  if (n >= 2 && wilds >= 1 && (r = attempt({k, k}, 1, GROUP_PUNG, k, WILD_NONE, CHOW_SUIT, pairDone)))
    return r;
  if (wilds >= 2 && (r = attempt({k}, 2, GROUP_PUNG, k, WILD_NONE, CHOW_SUIT, pairDone))) return r;
  // A hand has one pair, so these branches close once pairDone is set, and they pass 1 on to the
  // levels below.
  if (!pairDone) {
    if (n >= 2 && (r = attempt({k, k}, 0, GROUP_PAIR, k, WILD_NONE, CHOW_SUIT, 1))) return r;
    if (wilds >= 1 && (r = attempt({k}, 1, GROUP_PAIR, k, WILD_NONE, CHOW_SUIT, 1))) return r;
  }
  if (k < 30) {
    // The digit limits keep a chow inside its suit. Kind 8 may use 9 with a wild but cannot start
    // 8 9 10, and kind 9 starts no chow because lower kinds are already gone.
    const int digit = k % 10;
    if (digit <= 7 && (r = attempt({k, k + 1, k + 2}, 0, GROUP_CHOW, k, WILD_NONE, CHOW_SUIT, pairDone)))
      return r;
    if (digit < 9 && wilds >= 1 && (r = attempt({k, k + 1}, 1, GROUP_CHOW, k, 2, CHOW_SUIT, pairDone)))
      return r;
    if (digit <= 7 && wilds >= 1 && (r = attempt({k, k + 2}, 1, GROUP_CHOW, k, 1, CHOW_SUIT, pairDone)))
      return r;
  } else if (s.rules & RULE_HONOUR_CHOWS) {
    // The honour tables are walked in full and not filtered by k; a triple whose tiles are not all
    // in hand fails in TakeKinds at little cost.
    for (const HonourChow& h : HONOUR_CHOW_TRIPLES) {
      if ((r = attempt({h.a, h.b, h.c}, 0, GROUP_CHOW, h.a, WILD_NONE, h.variant, pairDone))) return r;
    }
    if (wilds >= 1) {
      for (const HonourChow& h : HONOUR_CHOW_PAIRS) {
        if ((r = attempt({h.a, h.b}, 1, GROUP_CHOW, h.a, h.wildPosition, h.variant, pairDone))) return r;
      }
    }
  }
  return 0;
}

// Runs the knitted shape test on a copy of the counts with RULE_SUBSTITUTE switched off, and
// reports 8 or 0 in the manner of the search.
int CQuboRuleTable::KnittedTest(const std::int32_t* counts, int tile, int wild1, int wild2, RuleFlags rules,
                                PatternFlags patterns, WinRecord* record, int) {
  if (!counts || !record) return 0;
  std::int32_t c[KIND_TABLE_SIZE];
  std::memcpy(c, counts, sizeof(c));
  TileKind kind = 0;
  std::int32_t second = 0;
  const int first = PrepareCounts(c, tile, wild1, wild2, &kind, rules, 0, &second);
  return KnittedShape(c, first, second, 0, 0, kind, rules & ~RULE_SUBSTITUTE, patterns, record) ? 8 : 0;
}

// ---- Win tests and evaluation ----

int CQuboRuleTable::BasicWinTest(int chair, int tile, WinRecord* record, WinSituation situation) {
  return QuboWinTest(chair, tile, record, situation, 0);
}

// Answers only whether the hand wins, trying the group search, then seven pairs, then the knitted
// shape. Only the search writes to the caller's record; the other two use a scratch record.
// EvaluateWin is the call that fills in the winning shape and its score.
int CQuboRuleTable::QuboWinTest(int chair, int tile, WinRecord* record, WinSituation situation, int) {
  if (!ChairOk(chair) || tile < 0) return 0;
  WinRecord local;
  ClearWinRecord(&local);
  // Callers that want only the yes or no may pass null; the search still needs a record to write
  // to.
  if (!record) record = &local;
  const auto counts = HandCounts(chair, tile, situation);
  const bool wildHeld = HoldsWildKind(counts.data());
  // While AnyChairFlag8 holds, a hand with a wild tile cannot win in any shape.
  if (AnyChairFlag8() && wildHeld) return 0;
  const RuleFlags rules = WildRules();
  if (SearchWin(counts.data(), tile, m_wildTile, m_secondWildTile, rules, m_patternFlags, record, situation,
                chair))
    return CLAIM_WIN;
  WinRecord scratch;
  ClearWinRecord(&scratch);
  if (CheckSevenPairsWin(counts.data(), tile, m_wildTile, m_secondWildTile, rules, m_patternFlags, &scratch,
                         situation))
    return wildHeld ? 0 : CLAIM_WIN;
  ClearWinRecord(&scratch);
  return CheckKnittedWin(counts.data(), tile, m_wildTile, m_secondWildTile, rules, m_patternFlags, &scratch,
                         situation)
             ? CLAIM_WIN
             : 0;
}

// Offers each shape the hand fits to ConsiderWin and keeps the best. If none scores above 0, the
// record changes only in its shapeBits and the result is not positive.
int CQuboRuleTable::EvaluateWin(int chair, int tile, WinRecord* record, WinSituation situation) {
  if (!ChairOk(chair) || !record || tile < 0) return 0;
  const auto counts = HandCounts(chair, tile, situation);
  const RuleFlags rules = WildRules();
  // Set before the shapes are compared, because ConsiderWin is given this record along with each
  // candidate.
  record->shapeBits =
      static_cast<std::int32_t>(situation & (SITUATION_DISCARD | SITUATION_SELF_DRAWN | SITUATION_ROB_KONG));
  WinChoice choice;
  WinRecord scratch;
  ClearWinRecord(&scratch);
  ConsiderWin(choice,
              SearchWin(counts.data(), tile, m_wildTile, m_secondWildTile, rules, m_patternFlags, &scratch,
                        situation, chair),
              scratch, *record, chair, tile, situation);
  if (!HoldsWildKind(counts.data())) {
    // The scratch record is cleared before each test so that groups or bits from the previous
    // shape cannot leak into the next candidate.
    ClearWinRecord(&scratch);
    ConsiderWin(choice,
                CheckSevenPairsWin(counts.data(), tile, m_wildTile, m_secondWildTile, rules, m_patternFlags,
                                   &scratch, situation),
                scratch, *record, chair, tile, situation);
  }
  ClearWinRecord(&scratch);
  ConsiderWin(choice,
              CheckKnittedWin(counts.data(), tile, m_wildTile, m_secondWildTile, rules, m_patternFlags,
                              &scratch, situation),
              scratch, *record, chair, tile, situation);
  if (choice.best > 0) *record = choice.kept;
  return choice.best;
}

// ---- Fans ----

int CQuboRuleTable::FanPureSuit(int chair, int tile, WinRecord* record, WinSituation situation) {
  // Compares the tens digit of each kind with the suit of the winning tile, so kinds 11 to 19 all
  // give 1. A single kind or meld from elsewhere ends the test. Success also sets the bit in the
  // record.
  if (!ChairOk(chair) || !record) return 0;
  const int s = TileSuitOf(tile, m_rules);
  const auto counts = HandCounts(chair, -1, 0);
  for (int k = 0; k < KIND_SLOTS; ++k) {
    if (counts[k] > 0 && k / 10 != s) return 0;
  }
  for (MeldList list : {PUNGS, EXPOSED_KONGS, CONCEALED_KONGS, ADDED_KONGS, CHOWS}) {
    for (const MeldEntry& m : m_melds[chair][list]) {
      // The first tile speaks for the whole meld, since the tiles of one meld share a suit.
      if (GetTileKind(m.tiles[0], m_rules) / 10 != s) return 0;
    }
  }
  (void)situation;
  record->shapeBits |= FAN_BIT_PURE_SUIT;
  return FAN_BIT_PURE_SUIT;
}

// Holds for a chair other than the banker that has no claimed or concealed sets, discards or
// flowers and has drawn at most once. The record must not be null here; ScoreFans checks it
// beforehand.
int CQuboRuleTable::EarthlyHand(int chair, int tile, WinRecord* record) {
  if (!ChairOk(chair) || chair == m_banker) return 0;
  const auto& m = m_melds[chair];
  if (!m[PUNGS].empty() || !m[CHOWS].empty() || !m[EXPOSED_KONGS].empty() || !m[CONCEALED_KONGS].empty())
    return 0;
  if (!m_discards[chair].empty() || !m_flowers[chair].empty() || m_tilesDrawn[chair] > 1) return 0;
  // With nothing drawn yet, the winning tile has to come from the banker.
  if (m_tilesDrawn[chair] == 0 && OwnerOfTileId(tile) != m_banker) return 0;
  record->shapeBits |= FAN_BIT_EARTHLY;
  return FAN_BIT_EARTHLY;
}

int CQuboRuleTable::SevenStars(int chair, int tile, WinSituation situation) {
  std::int32_t counts[KIND_TABLE_SIZE] = {};
  CountHandAndMelds(chair, counts, 0x7);
  if (!(situation & SITUATION_SELF_DRAWN)) {
    // On a claimed tile the chair's own counts do not include it yet, so it is added by hand.
    const int k = GetTileKind(tile, m_rules);
    if (IsTableKind(k)) ++counts[k];
  }
  // Kinds 31 to 37 must each appear at least once, in hand or in melds.
  for (int k = 31; k <= 37; ++k) {
    if (counts[k] <= 0) return 0;
  }
  return 8;
}

// Marks each fan that applies and returns the resulting hand score. Fans that do not apply are
// left untouched, so the fan row must be zero on entry; the search meets this by copying a cleared
// scratch record.
int CQuboRuleTable::ScoreFans(int chair, int tile, WinRecord* record, WinSituation situation) {
  if (!ChairOk(chair) || !record) return 0;
  auto mark = [&](int fan, std::int32_t times = 1) { Fan(record, fan) = times * FanTableEntry(fan).value; };
  // This fan grows with the level: a meld level of 2 and one wild discard mark three times the
  // table value.
  const int level = m_wildMeldLevel[chair] + m_wildDiscards[chair];
  if (level) mark(FAN_WILD_MELDS, level);
  if (FanPureSuit(chair, tile, record, situation)) {
    mark(FAN_PURE_SUIT);
  } else if (FanMixedSuit(chair, tile, record, situation)) {
    mark(FAN_MIXED_SUIT);
  }
  bool firstHand = false;
  // These four exclude one another and the first match wins, so robbing a kong hides the
  // first-hand fans.
  if (situation & SITUATION_ROB_KONG) {
    mark(FAN_ROB_KONG);
  } else if (FanReplacementWin(chair, tile, record, situation)) {
    mark(FAN_KONG_BLOOM);
  } else if (FanHeavenlyWin(chair, tile, record, situation)) {
    mark(FAN_HEAVENLY);
    firstHand = true;
  } else if (EarthlyHand(chair, tile, record)) {
    mark(FAN_EARTHLY);
    firstHand = true;
  }
  bool special = false;
  // A special shape counts only if the table allows it and the shape test has set its bit in the
  // record.
  if ((m_patternFlags & SHAPE_KNITTED) && (record->shapeBits & SHAPE_KNITTED)) {
    mark(SevenStars(chair, tile, situation) ? FAN_SEVEN_STARS : FAN_KNITTED);
    special = true;
  } else if ((m_patternFlags & SHAPE_SEVEN_PAIRS) && (record->shapeBits & SHAPE_SEVEN_PAIRS)) {
    const int fours = CountKongGroups(record);
    if (fours > 0) {
      // The grand fan already contains the seven pairs value, so the plain slot is cleared to
      // avoid counting it twice. Two groups of four give 2 times the grand value plus one seven
      // pairs value.
      Fan(record, FAN_SEVEN_PAIRS) = 0;
      Fan(record, FAN_GRAND_PAIRS) =
          fours * FanTableEntry(FAN_GRAND_PAIRS).value + FanTableEntry(FAN_SEVEN_PAIRS).value;
    } else {
      mark(FAN_SEVEN_PAIRS);
    }
    special = true;
  } else if (FanAllPungs(chair, tile, record, situation)) {
    mark(FAN_ALL_PUNGS);
  }
  if (FanSingleWait(chair, tile, record, situation)) mark(FAN_SINGLE_WAIT);
  if (situation & SITUATION_SELF_DRAWN) {
    mark(FAN_SELF_DRAWN);
  } else {
    mark(FAN_DISCARD_WIN);
    if (IsWildKind(tile)) mark(FAN_WILD_WIN);
  }
  // A first-hand win is priced without the concealed and base fans, so it must return before they
  // are marked.
  if (firstHand) return HandScore(chair, record, FAN_COUNT);
  if (!special && FanConcealedHand(chair, tile, record, situation)) mark(FAN_CONCEALED);
  mark(FAN_BASE);
  return HandScore(chair, record, FAN_COUNT);
}

// Counters 0 to 2 form the base and the other counters up to index 17 form the exponent: a base of
// 2 with 3 further points gives 2 * 2^3 = 16. A base of 0 scores 0 whatever else is marked.
int CQuboRuleTable::HandScore(int, const WinRecord* record, int) {
  if (!record) return 0;
  const std::int64_t base = static_cast<std::int64_t>(FanOf(record, 0)) + FanOf(record, 1) + FanOf(record, 2);
  std::int64_t total = 0;
  for (int i = 0; i < 18; ++i) total += FanOf(record, i);
  // The exponent is held at 30 so that the power stays inside the word.
  const std::int64_t exponent = std::clamp<std::int64_t>(total - base, 0, 30);
  // The base is below 2^33 and the power at most 2^30, so the product fits in 64 bits and can be
  // clamped afterwards.
  const std::int64_t score = base * IntPow2(static_cast<int>(exponent));
  return static_cast<int>(std::clamp<std::int64_t>(score, INT32_MIN, INT32_MAX));
}

int CQuboRuleTable::WinPoints(int chair, const WinRecord* record) {
  return (m_mode & ROUND_DRAWN) ? 0 : HandScore(chair, record, FAN_COUNT);
}

// Adds the table value once for each marked fan, ignoring multiples, so a fan marked three times
// over still counts once. This is not the score used for settlement.
int CQuboRuleTable::FanTotal(const WinRecord* record, int n) {
  if (!record) return 0;
  int total = 0;
  for (int i = 0; i < std::min(n, FAN_COUNT); ++i) {
    if (FanOf(record, i) > 0) total += FanTableEntry(i).value;
  }
  return total;
}

// A concealed kong counts two and the others one: one of each kind gives 4.
int CQuboRuleTable::KongPoints(int chair) {
  if (!ChairOk(chair)) return 0;
  const auto& m = m_melds[chair];
  return static_cast<int>(m[EXPOSED_KONGS].size() + 2 * m[CONCEALED_KONGS].size() + m[ADDED_KONGS].size());
}

int CQuboRuleTable::CountKongGroups(const WinRecord* record) {
  // The leading :: selects the free helper; without it this method would call itself.
  return record ? ::CountKongGroups(record) : 0;
}

int CQuboRuleTable::SortInts(std::int32_t* list, int n) {
  if (!list) return 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (list[j] < list[i]) std::swap(list[i], list[j]);
    }
  }
  return 1;
}

// Chows match whatever order their slots are in, pungs, pairs and fours match on their first slot,
// and the remaining group types never match.
int CQuboRuleTable::SameGroup(const MeldGroup& a, const MeldGroup& b) {
  if (a.type != b.type || a.type < 1 || a.type > 8) return 0;
  if (a.type == GROUP_CHOW) {
    std::int32_t x[3] = {a.slots[0], a.slots[1], a.slots[2]}, y[3] = {b.slots[0], b.slots[1], b.slots[2]};
    SortInts(x, 3);
    SortInts(y, 3);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2] ? 1 : 0;
  }
  if (a.type == GROUP_PUNG || a.type == GROUP_PAIR || a.type == GROUP_FOUR) return a.slots[0] == b.slots[0];
  return 0;
}

// Starts from the concealed hand and adds melds by mask: 1 for pungs, 2 for kongs, 4 for chows.
// The table is cleared before the chair is checked, so a bad chair leaves zeros and not stale
// counts.
int CQuboRuleTable::CountHandAndMelds(int chair, std::int32_t* counts, int mask) {
  if (!counts) return 0;
  std::fill(counts, counts + KIND_TABLE_SIZE, 0);
  if (!ChairOk(chair)) return 0;
  for (int k = 0; k < KIND_TABLE_SIZE; ++k) counts[k] = m_kindCounts[chair][k];
  auto add = [&](int tile) {
    const int k = GetTileKind(tile, m_rules);
    if (tile >= 0 && IsTableKind(k)) ++counts[k];
  };
  if (mask & 0x1) {
    for (const MeldEntry& m : m_melds[chair][PUNGS]) {
      for (int i = 0; i < 3; ++i) {
        const int state = StateOf(m.tiles[i]);
        // Tiles no longer in a pung state are skipped. The pung entry of an added kong can stay in
        // its list, and its tiles would otherwise count twice when kongs are included.
        if (state != TILE_STATE_PUNG_HAND && state != TILE_STATE_PUNG_CLAIMED) break;
        add(m.tiles[i]);
      }
    }
  }
  if (mask & 0x2) {
    for (MeldList list : {EXPOSED_KONGS, CONCEALED_KONGS, ADDED_KONGS}) {
      for (const MeldEntry& m : m_melds[chair][list]) {
        for (int i = 0; i < 4; ++i) add(m.tiles[i]);
      }
    }
  }
  if (mask & 0x4) {
    for (const MeldEntry& m : m_melds[chair][CHOWS]) {
      for (int i = 0; i < 3; ++i) add(m.tiles[i]);
    }
  }
  return 1;
}

// Appends the chair's melds to the groups already in the record, using the same mask bits as
// CountHandAndMelds. The result is the total number of groups and not just the added ones.
int CQuboRuleTable::ListMeldGroups(int chair, WinRecord* record, int mask) {
  if (!ChairOk(chair) || !record) return 0;
  auto kind = [&](int tile) { return GetTileKind(tile, m_rules); };
  if (mask & 0x2) {
    for (MeldList list : {CONCEALED_KONGS, EXPOSED_KONGS, ADDED_KONGS}) {
      for (const MeldEntry& m : m_melds[chair][list]) {
        const int k = kind(m.tiles[0]);
        // A kong is listed as a pung, so later checks see it as one ordinary set.
        AddRawGroup(record, GROUP_PUNG, k, k, k, 0);
      }
    }
  }
  if (mask & 0x1) {
    for (const MeldEntry& m : m_melds[chair][PUNGS]) {
      const int state = StateOf(m.tiles[0]);
      if (state != TILE_STATE_PUNG_HAND && state != TILE_STATE_PUNG_CLAIMED) continue;
      const int k = kind(m.tiles[0]);
      AddRawGroup(record, GROUP_PUNG, k, k, k, 0);
    }
  }
  if (mask & 0x4) {
    for (const MeldEntry& m : m_melds[chair][CHOWS]) {
      std::int32_t k[3] = {kind(m.tiles[0]), kind(m.tiles[1]), kind(m.tiles[2])};
      SortInts(k, 3);
      AddRawGroup(record, GROUP_CHOW, k[0], k[1], k[2], 0);
    }
  }
  const int n = std::clamp(record->groupCount, 0, WIN_RECORD_GROUPS);
  // Sorts every chow in the record, including those present before the call, so that equal chows
  // have equal slots.
  for (int g = 0; g < n; ++g) {
    if (record->groups[g].type == GROUP_CHOW) SortInts(record->groups[g].slots, 3);
  }
  return n;
}

// ---- Winner searches ----

int CQuboRuleTable::FindDiscardWinners(int requester, int from, int tile) {
  // The base class call must come first, since the loop below reads the win scores.
  const int count = CMJRuleTable::FindDiscardWinners(requester, from, tile);
  if (count > 0) {
    // The first winner is the first in turn order after the discarder.
    int c = ChairBefore(from);
    for (int step = 0; step < m_chairCount && c != from; ++step, c = ChairBefore(c)) {
      if (m_winScore[c] > 0) {
        m_firstWinner = c;
        break;
      }
    }
  }
  return count;
}

// Looks for chairs that could rob the kong. Words 0 to 3 of out describe the request and words 4
// to 7 hold one result per chair, so out needs eight words; the first four are filled even when
// the answer is 0.
int CQuboRuleTable::CollectOtherWins(const ClaimRequestRecord& r, std::int32_t* out) {
  if (!out) return 0;
  for (int c = 0; c < CHAIRS; ++c) out[4 + c] = 0;
  out[0] = r.head.chairId;
  out[1] = r.fromChair;
  out[2] = r.tile;
  out[3] = r.kind;
  // A requester that is also the source of the tile is adding to its own pung, so the added kong
  // rule applies; otherwise the exposed kong rule does.
  const RuleFlags needed = r.head.chairId == r.fromChair ? RULE_ROB_ADDED_KONG : RULE_ROB_EXPOSED_KONG;
  if (!(m_rules & needed)) return 0;
  int count = 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c == r.head.chairId || c == r.fromChair) continue;
    WinRecord scratch;
    ClearWinRecord(&scratch);
    const int result = QuboWinTest(c, r.tile, &scratch, SITUATION_ROB_KONG, 0);
    if (result & CLAIM_WIN) {
      out[4 + c] = result;
      // Reopens the chair's answer so that it can still respond to the win offer.
      m_claimAnswered[c] = 0;
      ++count;
    }
  }
  return count;
}

// ---- Settlement ----

// The chair a kong is charged to: the chair the claimed tile came from, or for an added kong the
// chair its pung of the same kind came from; -1 when there is no such chair. A kong without a
// payer earns nothing, in the settlement and in the player record alike.
int CQuboRuleTable::KongCharge(int kongChair, const MeldEntry& kong, MeldList list) {
  const int n = std::min(m_chairCount, CHAIRS);
  int payer = -1;
  if (list == EXPOSED_KONGS) {
    payer = kong.fromChair;
  } else {
    // An added kong does not name its payer, so the chair that fed the original pung is looked up
    // by kind.
    for (const MeldEntry& p : m_melds[kongChair][PUNGS]) {
      if (SameKindTiles(p.tiles[0], kong.tiles[0])) {
        payer = p.fromChair;
        break;
      }
    }
  }
  return payer >= 0 && payer < n && payer != kongChair ? payer : -1;
}

// Adds kong and wild payments to whatever scores already holds; it does not clear the array.
int CQuboRuleTable::KongSettlement(std::int32_t*, int, int, std::int32_t* scores) {
  if (!scores) return 1;
  const int n = std::min(m_chairCount, CHAIRS);
  auto add = [&](int chair, int v) {
    if (chair >= 0 && chair < n) AddScore(scores[chair], v);
  };
  for (int c = 0; c < n; ++c) {
    for (const MeldEntry& k : m_melds[c][CONCEALED_KONGS]) {
      // Kongs of wild tiles are left out here and paid through the bonus flags below.
      if (IsWildKind(k.tiles[0])) continue;
      // The owner receives 4 and then pays 1 along with everyone else. With four chairs that nets
      // 3 against three losses of 1, which keeps the sum at zero.
      add(c, 4);
      for (int j = 0; j < n; ++j) add(j, -1);
    }
    for (MeldList list : {EXPOSED_KONGS, ADDED_KONGS}) {
      for (const MeldEntry& k : m_melds[c][list]) {
        if (IsWildKind(k.tiles[0])) continue;
        const int payer = KongCharge(c, k, list);
        // Without a payer nobody gains either: the settlement stays balanced.
        if (payer < 0) continue;
        add(c, 1);
        add(payer, -1);
      }
    }
    for (int j = 0; j < n; ++j) {
      // In both flag tables the index is the receiver plus 4 times the payer. A chair set against
      // itself gains and loses 10 and ends unchanged.
      if (m_wildBonus[c + 4 * j]) add(c, 10), add(j, -10);
      if (m_wildKongBonus[c + 4 * j]) add(c, 10), add(j, -10);
    }
  }
  return 1;
}

int CQuboRuleTable::SettleScores(std::int32_t* record, int a, int, std::int32_t* scores) {
  if (!scores) return 0;
  const int n = std::min(m_chairCount, CHAIRS);
  // Kongs are settled first and also in a drawn round; only the win payments depend on the round
  // having a winner.
  KongSettlement(record, a, 0, scores);
  if (!(m_mode & ROUND_DRAWN) && m_winnerCount > 0) {
    if (m_mode & ROUND_SELF_DRAWN) {
      const int w = m_firstWinner;
      if (ChairOk(w)) {
        // The stake is capped once and the same value is used on both sides, so the cap cannot
        // unbalance the scores.
        const std::int64_t p = std::min(WinPoints(w, &m_winRecords[w]), MAX_WIN_STAKE);
        for (int c = 0; c < n; ++c) {
          if (c != w) AddScore(scores[c], -p);
        }
        AddScore(scores[w], 3 * p);
        if (m_rules & RULE_RESPONSIBILITY) FindResponsiblePayer(record, a, w, scores);
      }
    } else if (ChairOk(m_winFromChair)) {
      const int from = m_winFromChair;
      int w = ChairBefore(from);
      // One discard can have several winners. Each collects its own stake from the discarder, and
      // the step limit ends the walk if it never comes back to the start.
      for (int step = 0; step < 4 && w != from; ++step, w = ChairBefore(w)) {
        if (!ChairOk(w) || m_winScore[w] <= 0) continue;
        const std::int64_t p = std::min(WinPoints(w, &m_winRecords[w]), MAX_WIN_STAKE);
        AddScore(scores[w], p);
        AddScore(scores[from], -p);
        if (m_rules & RULE_RESPONSIBILITY) FindResponsiblePayer(record, a, w, scores);
      }
    }
  }
  // Last guard on the totals: a nonzero sum is logged and voids the settlement for every chair. A
  // score clamped on one side only would also end up here.
  std::int64_t sum = 0;
  for (int c = 0; c < n; ++c) sum += scores[c];
  if (sum != 0) {
    ZfkLogWrite("%s", "错误的记分错误，记分总和不为0!");
    for (int c = 0; c < n; ++c) scores[c] = 0;
  }
  return 0;
}

// Moves the other chairs' losses onto one chair that shares at least three claimed sets with the
// winner, in either direction. It must run after the stakes are posted, because it works on the
// scores as they stand.
int CQuboRuleTable::FindResponsiblePayer(std::int32_t* record, int, int winner, std::int32_t* scores) {
  if (!ChairOk(winner) || !scores) return -1;
  int payer = -1;
  for (int step = 1; step <= 3; ++step) {
    const int j = (winner + step) % 4;
    if (!ChairOk(j)) continue;
    if (PungsTaken(winner, j) + ChowsTaken(winner, j) >= 3 ||
        PungsTaken(j, winner) + ChowsTaken(j, winner) >= 3) {
      payer = j;
      break;
    }
  }
  // The transfer applies only to a winner whose stored record has the pure suit fan; otherwise
  // scores and record stay untouched.
  if (payer < 0 || FanOf(&m_winRecords[winner], FAN_PURE_SUIT) <= 0) return -1;
  const CTableUser* user = PlayerAt(payer);
  if (record) record[RESULT_PAYER_USER] = user ? user->userId : 0;
  for (int c = 0; c < m_chairCount; ++c) {
    // Takes over the full negative total of each chair, kong losses included. With -8 on each of
    // three chairs, the payer ends at -24 and the other two at 0.
    if (c != payer && scores[c] < 0) {
      AddScore(scores[payer], scores[c]);
      scores[c] = 0;
    }
  }
  return payer;
}

int CQuboRuleTable::IsBankerSide(int, int, int) {
  // A drawn round counts for the banker, a round without a winner does not, and otherwise the
  // banker must have a positive win score.
  if (m_mode & ROUND_DRAWN) return 1;
  if (m_winnerCount == 0) return 0;
  return ChairOk(m_banker) && m_winScore[m_banker] > 0 ? 1 : 0;
}

std::int64_t CQuboRuleTable::StakeFactor(const std::int32_t* list, int multiplier) {
  return 2 * CGameTable::StakeFactor(list, multiplier);
}

int CQuboRuleTable::FillPlayerResult(int chair, std::int32_t* rec, const WinRecord& win) {
  if (!rec) return 0;
  // Cleared before the chair is checked, so a bad chair yields a zeroed record and not old data.
  std::memset(rec, 0, PLAYER_RESULT_SIZE);
  if (!ChairOk(chair)) return 0;
  rec[0] = chair;
  rec[1] = win.shapeBits;
  rec[2] = win.patternBits;
  // Fans start at word 3 and the win points sit at word 35, so FAN_COUNT must not grow past 32
  // without moving the later words.
  for (int i = 0; i < FAN_COUNT; ++i) rec[3 + i] = win.counters[0][i];
  rec[35] = WinPoints(chair, &win);
  const int n = std::min(m_chairCount, CHAIRS);
  // Exposed and added kongs: own ones earn, other chairs' kongs charged to this chair cost.
  const int words[2] = {36, 37};
  const MeldList lists[2] = {EXPOSED_KONGS, ADDED_KONGS};
  for (int l = 0; l < 2; ++l) {
    for (const MeldEntry& k : m_melds[chair][lists[l]]) {
      if (IsWildKind(k.tiles[0])) {
        rec[39] += 10;
      } else if (KongCharge(chair, k, lists[l]) >= 0) {
        rec[words[l]] += 1;
      }
    }
    for (int o = 0; o < n; ++o) {
      if (o == chair) continue;
      for (const MeldEntry& k : m_melds[o][lists[l]]) {
        // Uses the same payer lookup as the settlement, so the record and the scores agree on who
        // pays.
        if (KongCharge(o, k, lists[l]) != chair) continue;
        if (IsWildKind(k.tiles[0])) {
          rec[39] -= 10;
        } else {
          rec[words[l]] -= 1;
        }
      }
    }
  }
  for (const MeldEntry& k : m_melds[chair][CONCEALED_KONGS]) {
    if (IsWildKind(k.tiles[0])) {
      rec[39] += 30;
    } else {
      // Matches the net 3 that the owner of a concealed kong keeps in KongSettlement at a table of
      // four.
      rec[38] += 3;
    }
  }
  for (int o = 0; o < n; ++o) {
    if (o == chair) continue;
    int plain = 0;
    bool wild = false;
    for (const MeldEntry& k : m_melds[o][CONCEALED_KONGS]) {
      if (IsWildKind(k.tiles[0])) {
        wild = true;
      } else {
        ++plain;
      }
    }
    if (plain > 0) {
      rec[38] -= plain;
      if (wild) rec[39] -= 10;
    }
  }
  for (int j = 0; j < CHAIRS; ++j) {
    if (j != chair && (m_wildBonus[j + 4 * chair] || m_wildKongBonus[j + 4 * chair])) {
      rec[39] = -10;
      return 1;
    }
  }
  for (int j = 0; j < CHAIRS; ++j) {
    if (j != chair && m_wildBonus[chair + 4 * j]) rec[39] += 10;
  }
  return 1;
}
