// CMJRuleTable: win tests, win evaluation, the winner searches, fans and settlement.
#include <algorithm>

#include "mjrules/claims.h"
#include "mjrules/mj_rule_table.h"
#include "mjrules/table_helpers.h"
#include "mjrules/win_checks.h"

namespace {

// The stored count is clamped to 0..WIN_RECORD_GROUPS, so loops bounded by this value never index
// past the groups array, whatever the record holds.
int GroupCount(const WinRecord* record) { return std::clamp(record->groupCount, 0, WIN_RECORD_GROUPS); }

bool IsSpecialShapeGroup(int type) {
  return type == GROUP_KNITTED || type == GROUP_SEVEN_HONOURS || type == GROUP_ALL_HONOURS ||
         type == GROUP_ALL_258;
}

// Looks at groups[0] alone, and an empty record is not special. SuitFan and FanWildsInPlace branch
// on this before treating the groups as ordinary sets.
bool FirstGroupSpecial(const WinRecord* record) {
  return GroupCount(record) > 0 && IsSpecialShapeGroup(record->groups[0].type);
}

}  // namespace

// Returns a copy of the chair's kind counts without the winning tile, which the win checks receive
// as a separate argument. A self-drawn tile is already in m_kindCounts, so one of its kind is
// taken off: 14 counted tiles become 13. For a discard or a robbed kong the counts are returned as
// they are. A bad chair gives all zeros.
std::array<std::int32_t, CTileDealTable::KIND_SLOTS> CMJRuleTable::HandCounts(int chair, int tile,
                                                                              WinSituation situation) {
  std::array<std::int32_t, KIND_SLOTS> counts{};
  if (!ChairOk(chair)) return counts;
  counts = m_kindCounts[chair];
  if (situation & SITUATION_SELF_DRAWN) {
    // A negative tile maps to kind -1, which has to fail the KindSlot test before counts is
    // indexed. The test for a positive count keeps an entry from going below zero.
    const int kind = tile >= 0 ? KindOfTile(tile) : -1;
    if (KindSlot(kind) && counts[kind] > 0) --counts[kind];
  }
  return counts;
}

// ---- Win tests ----

int CMJRuleTable::BasicWinTest(int chair, int tile, WinRecord* record, WinSituation situation) {
  if (!ChairOk(chair)) return 0;
  WinRecord local;
  // The record is optional for callers that want only the yes or no. A cleared local one stands
  // in, so the check always has somewhere to write.
  if (!record) {
    ClearWinRecord(&local);
    record = &local;
  }
  const auto counts = HandCounts(chair, tile, situation);
  return CheckBasicWin(counts.data(), tile, m_wildTile, m_secondWildTile, m_rules, m_patternFlags, record,
                       situation);
}

// Works like BasicWinTest but goes through CheckWin, which also gets the chair's SpecialHandFlags,
// so the chair's melds can take part in the decision.
int CMJRuleTable::WinTest(int chair, int tile, WinRecord* record, WinSituation situation) {
  if (!ChairOk(chair)) return 0;
  WinRecord local;
  if (!record) {
    ClearWinRecord(&local);
    record = &local;
  }
  const auto counts = HandCounts(chair, tile, situation);
  return CheckWin(counts.data(), tile, m_wildTile, m_secondWildTile, m_rules, m_patternFlags, record,
                  situation, SpecialHandFlags(chair));
}

// Takes one candidate reading of the hand from EvaluateWin. The base record is merged in before
// scoring because the fan methods read and extend shapeBits in the same record. Only a strictly
// higher score replaces the kept one, so on a tie the earlier candidate stays: scores 8, 12, 12
// keep the second.
void CMJRuleTable::ConsiderWin(WinChoice& choice, int accepted, WinRecord& scratch, const WinRecord& base,
                               int chair, int tile, WinSituation situation) {
  if (!accepted) return;
  MergeWinRecords(&scratch, &base);
  const int score = ScoreFans(chair, tile, &scratch, situation);
  if (score > choice.best) {
    choice.best = score;
    choice.kept = scratch;
  }
}

// Tries each win shape in turn on the same counts and keeps the best scoring reading. The caller's
// record is both input and output: its bits are merged into every accepted candidate, and it is
// overwritten only when the best score is positive. The return value is that best score.
int CMJRuleTable::EvaluateWin(int chair, int tile, WinRecord* record, WinSituation situation) {
  if (!ChairOk(chair) || !record) return 0;
  const std::uint32_t declaration = SpecialHandFlags(chair);
  const auto counts = HandCounts(chair, tile, situation);
  // The situation bits go into the caller's record first, since ConsiderWin merges that record
  // into each candidate and some fans test these bits. They stay there even when no shape is
  // accepted.
  record->shapeBits |=
      static_cast<std::int32_t>(situation & (SITUATION_DISCARD | SITUATION_SELF_DRAWN | SITUATION_ROB_KONG));
  using Check =
      int (*)(const std::int32_t*, TileId, TileId, TileId, RuleFlags, PatternFlags, WinRecord*, WinSituation);
  // These checks share one signature and need no declaration flags. Their order matters for ties,
  // because ConsiderWin keeps the earlier of two equal scores.
  static constexpr Check kPlain[] = {CheckWildPairWait,  CheckPairWait,   CheckPungWait,
                                     CheckClosedWait,    CheckEdgeWait,   CheckTwoSidedWait,
                                     CheckSevenPairsWin, CheckKnittedWin, CheckSevenHonoursWin};
  WinChoice choice;
  const std::int32_t* c = counts.data();
  WinRecord scratch;
  for (Check check : kPlain) {
    // Each check starts from a cleared record, so groups and bits left by a previous candidate
    // cannot leak into this one.
    ClearWinRecord(&scratch);
    // The check fills scratch while the arguments are being evaluated. ConsiderWin takes scratch
    // by reference, so it sees the filled record whatever the evaluation order.
    ConsiderWin(choice,
                check(c, tile, m_wildTile, m_secondWildTile, m_rules, m_patternFlags, &scratch, situation),
                scratch, *record, chair, tile, situation);
  }
  // The last two shapes are called outside the table because they take the declaration flags as an
  // extra argument.
  ClearWinRecord(&scratch);
  ConsiderWin(choice,
              CheckAllHonoursWin(c, tile, m_wildTile, m_secondWildTile, m_rules, m_patternFlags, &scratch,
                                 situation, declaration),
              scratch, *record, chair, tile, situation);
  ClearWinRecord(&scratch);
  ConsiderWin(choice,
              CheckAll258Win(c, tile, m_wildTile, m_secondWildTile, m_rules, m_patternFlags, &scratch,
                             situation, declaration),
              scratch, *record, chair, tile, situation);
  if (choice.best > 0) *record = choice.kept;
  return choice.best;
}

// ---- Win checks for a claim ----

int CMJRuleTable::CanWinOnDiscard(int chair, int from, int tile) {
  if (!ChairOk(chair) || chair == from || !(m_stateBits & MJ_STATE_CLAIMS_OPEN)) return 0;
  if (HolderOf(tile) != from || StateOf(tile) != TILE_STATE_DISCARDED || !IsOpenDiscard(from, tile)) return 0;
  WinRecord scratch;
  ClearWinRecord(&scratch);
  return BasicWinTest(chair, tile, &scratch, SITUATION_DISCARD) > 0 ? 1 : 0;
}

// Requires the chair's own turn and a tile still held in its own hand. A turn marked as chowed or
// punged is refused, because the tile then came from a claim and not from a draw.
int CMJRuleTable::CanWinSelfDrawn(int chair, int holder, int tile) {
  if (!ChairOk(chair) || chair != m_currentChair) return 0;
  if (!(m_stateBits & MJ_STATE_OWN_TURN) || (m_stateBits & (MJ_STATE_CHOWED | MJ_STATE_PUNGED))) return 0;
  if (holder != chair || HolderOf(tile) != chair || StateOf(tile) != TILE_STATE_HELD) return 0;
  WinRecord scratch;
  ClearWinRecord(&scratch);
  return BasicWinTest(chair, tile, &scratch, SITUATION_SELF_DRAWN) > 0 ? 1 : 0;
}

// The tile here is still recorded as a discard of the chair in from, and the open kong window must
// name the same tile and the same source. The chair that made the kong cannot rob it.
int CMJRuleTable::CanRobExposedKong(int chair, int from, int tile) {
  if (!ChairOk(chair) || !(m_rules & RULE_ROB_EXPOSED_KONG) || !(m_stateBits & MJ_STATE_CLAIMS_OPEN))
    return 0;
  if (HolderOf(tile) != from || StateOf(tile) != TILE_STATE_DISCARDED) return 0;
  if (!(m_stateBits & MJ_STATE_ROB_EXPOSED) || m_kongTile != tile || m_kongFromChair != from) return 0;
  if (chair == m_kongChair) return 0;
  WinRecord scratch;
  ClearWinRecord(&scratch);
  return BasicWinTest(chair, tile, &scratch, SITUATION_ROB_KONG) > 0 ? 1 : 0;
}

// Differs from CanRobExposedKong in where the tile lies: it comes from the holder's own hand, so
// its state must be held and the turn must be the own-turn state, not the claims state.
int CMJRuleTable::CanRobAddedKong(int chair, int holder, int tile) {
  if (!ChairOk(chair) || !(m_rules & RULE_ROB_ADDED_KONG) || !(m_stateBits & MJ_STATE_OWN_TURN)) return 0;
  if (HolderOf(tile) != holder || StateOf(tile) != TILE_STATE_HELD) return 0;
  if (!(m_stateBits & MJ_STATE_ROB_ADDED) || m_kongTile != tile || m_kongFromChair != holder) return 0;
  if (chair == m_kongChair) return 0;
  WinRecord scratch;
  ClearWinRecord(&scratch);
  return BasicWinTest(chair, tile, &scratch, SITUATION_ROB_KONG) > 0 ? 1 : 0;
}

// ---- Winner searches ----

int CMJRuleTable::KeepOneWinner(int from) {
  int keep = -1;
  int c = ChairBefore(from);
  for (int step = 0; step < m_chairCount && c != from; ++step, c = ChairBefore(c)) {
    if (m_winScore[c] > 0) {
      keep = c;
      break;
    }
  }
  for (int i = 0; i < m_chairCount; ++i) {
    if (i != keep) m_winScore[i] = 0;
  }
  return keep >= 0 ? 1 : 0;
}

// Common end of the discard and kong searches. It cuts several winners to one unless the rules
// allow more, then publishes the winning tile, source chair, count and first winner. With a count
// of zero those fields keep their old values.
int CMJRuleTable::FinishWinnerSearch(int from, int tile, int count) {
  if (count > 1 && !(m_rules & RULE_SEVERAL_WINNERS)) count = KeepOneWinner(from);
  if (count > 0) {
    m_winTile = tile;
    m_winFromChair = from;
    m_winnerCount = count;
    // In this layer the first winner is simply the lowest chair number that won; the variant may
    // order the winners by turn.
    for (int c = 0; c < m_chairCount; ++c) {
      if (m_winScore[c] > 0) {
        m_firstWinner = c;
        break;
      }
    }
  }
  return count;
}

// Scores every chair except the discarder into m_winScore and m_winRecords, so the caller must
// have cleared the scores first, as ResolveWin does; the discarder's entry is skipped and not
// reset.
int CMJRuleTable::FindDiscardWinners(int, int from, int tile) {
  if (!ChairOk(from)) return 0;
  int count = 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c == from) continue;
    m_winScore[c] = EvaluateWinFor(c, tile, &m_winRecords[c], SITUATION_DISCARD);
    if (m_winScore[c] > 0) ++count;
  }
  return FinishWinnerSearch(from, tile, count);
}

// Skips both the discarder and the chair that made the kong. KeepOneWinner still counts from the
// discarder when only one winner may stay.
int CMJRuleTable::FindRobKongWinners(int, int from, int tile) {
  if (!ChairOk(from)) return 0;
  int count = 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c == from || c == m_kongChair) continue;
    m_winScore[c] = EvaluateWinFor(c, tile, &m_winRecords[c], SITUATION_ROB_KONG);
    if (m_winScore[c] > 0) ++count;
  }
  const int kongChair = m_kongChair;
  count = FinishWinnerSearch(from, tile, count);
  // FinishWinnerSearch stored the discarder as the source. A robbed kong is charged to the chair
  // that made it, so the source is replaced afterwards; doing this earlier would be overwritten.
  if (count > 0) m_winFromChair = kongChair;
  return count;
}

// Only one chair can win on its own draw, so the winner fields are set directly and no choice
// between winners is needed.
int CMJRuleTable::SettleSelfDrawnWin(int chair, int, int tile) {
  if (!ChairOk(chair)) return 0;
  m_winScore[chair] = EvaluateWinFor(chair, tile, &m_winRecords[chair], SITUATION_SELF_DRAWN);
  if (m_winScore[chair] <= 0) return 0;
  m_firstWinner = chair;
  m_winnerCount = 1;
  m_winTile = tile;
  return 1;
}

// Dispatches a win request to the matching search. Scores are zeroed first because the searches
// skip some chairs and the later scans read every chair's score. The robbed kong case is tested
// before the discard and self-drawn cases, so it wins if several situation bits are set.
int CMJRuleTable::ResolveWin(const WinRequestRecord& r) {
  m_winScore.fill(0);
  // The searches write straight into m_winRecords, even for chairs that turn out not to win. The
  // copy lets a failed request put the records back.
  const std::array<WinRecord, CHAIRS> saved = m_winRecords;
  const int chair = r.head.chairId, from = r.fromChair, tile = r.tile;
  int result = 0;
  if (r.situation & SITUATION_ROB_KONG) {
    if (r.kongForm & 0x1) {
      result = FindRobKongWinners(chair, from, tile);
    } else if (r.kongForm & 0x2) {
      result = FindRobAddedKongWinners(chair, from, tile);
    }
  } else if (r.situation & SITUATION_DISCARD) {
    result = FindDiscardWinners(chair, from, tile);
  } else if (r.situation & SITUATION_SELF_DRAWN) {
    result = SettleSelfDrawnWin(chair, from, tile);
  }
  if (result > 0) {
    // The kong window and the claim options are dropped only after the search has succeeded. The
    // search reads m_kongChair, and a failed request must leave other claims open.
    CloseKongWindow();
    ClearClaimOptions();
    return result;
  }
  m_winRecords = saved;
  return result;
}

// Fills a flat array of 4 + CHAIRS integers: requesting chair, source chair, tile and kind, then
// one result per chair. With four chairs, chair 2's result is in out[6]. The requester and the
// source chair are skipped and stay zero. The tests use a scratch record, so m_winScore and
// m_winRecords are not touched, and the header is written even when nobody can win.
int CMJRuleTable::CollectOtherWins(const ClaimRequestRecord& r, std::int32_t* out) {
  if (!out) return 0;
  for (int c = 0; c < CHAIRS; ++c) out[4 + c] = 0;
  int count = 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c == r.head.chairId || c == r.fromChair) continue;
    WinRecord scratch;
    ClearWinRecord(&scratch);
    const int result = WinTest(c, r.tile, &scratch, SITUATION_ROB_KONG);
    if (result & CLAIM_WIN) {
      out[4 + c] = result;
      ++count;
    }
  }
  out[0] = r.head.chairId;
  out[1] = r.fromChair;
  out[2] = r.tile;
  out[3] = r.kind;
  return count;
}

// Rebuilds m_mode from the winner scores and replaces its old value entirely. How the round ended
// is read from the record of the highest numbered winner, which is enough because one request
// evaluates all its winners under the same situation.
int CMJRuleTable::SetRoundEndFlags() {
  int mode = 0;
  int winners = 0, last = -1;
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_winScore[c] > 0) {
      ++winners;
      last = c;
    }
  }
  if (last >= 0) {
    const std::int32_t w0 = m_winRecords[last].shapeBits;
    if (w0 & SITUATION_DISCARD) mode |= ROUND_ON_DISCARD;
    if (w0 & SITUATION_SELF_DRAWN) mode |= ROUND_SELF_DRAWN;
    if (w0 & SITUATION_ROB_KONG) mode |= ROUND_ROBBED_KONG;
  }
  if (winners > 1) mode |= ROUND_SEVERAL_WINNERS;
  m_mode = mode;
  return mode;
}

int CMJRuleTable::ResultCodeFor(int chair) {
  return ChairOk(chair) && m_winScore[chair] == WIN_SCORE_SPECIAL ? MJ_RESULT_SPECIAL : MJ_RESULT_PLAIN;
}

// ---- Settlement ----

int CMJRuleTable::SettleScores(std::int32_t* record, int a, int b, std::int32_t* scores) {
  if (!(m_mode & ROUND_DRAWN) && m_winnerCount > 0) {
    ScoreWinners(record, a, b, scores);
    if (m_rules & RULE_RESPONSIBILITY) FindResponsiblePayer(record, a, b, scores);
  }
  KongSettlement(record, a, b, scores);
  return 0;
}

// Looks for a chair tied to the first winner by three or more claimed melds in either direction,
// counting pungs, chows and kongs together, and makes it carry all the losses. Scores of 24, -8,
// -8, -8 with chair 1 as payer become 24, -24, 0, 0. Returns the payer's chair, or -1 with the
// scores unchanged.
int CMJRuleTable::FindResponsiblePayer(std::int32_t* record, int, int, std::int32_t* scores) {
  if (m_winnerCount == 0 || !ChairOk(m_firstWinner) || !scores) return -1;
  const int w = m_firstWinner;
  auto gave = [&](int taker, int giver) {
    return PungsTaken(taker, giver) + ChowsTaken(taker, giver) + KongsTaken(taker, giver);
  };
  int payer = -1;
  int j = ChairBefore(w);
  // Chairs are tried in ChairBefore order from the winner, and the first match pays, so at most
  // one payer is chosen even if two chairs qualify.
  for (int step = 0; step < m_chairCount && j != w; ++step, j = ChairBefore(j)) {
    if (gave(w, j) >= 3 || gave(j, w) >= 3) {
      payer = j;
      break;
    }
  }
  if (payer < 0) return -1;
  // The negative scores are added up before any are cleared, in 64 bits so that the sum cannot
  // overflow. The payer's own loss is part of the sum, which is why its score is assigned and not
  // added to.
  std::int64_t losses = 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (scores[c] < 0) losses += scores[c];
  }
  for (int c = 0; c < m_chairCount; ++c) {
    if (c != w && c != payer) scores[c] = 0;
  }
  scores[payer] = Clamp32(losses);
  const CTableUser* user = PlayerAt(payer);
  if (record) record[RESULT_PAYER_USER] = user ? user->userId : 0;
  return payer;
}

int CMJRuleTable::IsBankerSide(int, int, int) {
  if ((m_mode & ROUND_DRAWN) || m_winnerCount == 0) return 0;
  return ChairOk(m_banker) && m_winScore[m_banker] > 0 ? 1 : 0;
}

// Reads each chair's score from record[14 + chair] and multiplies it by the two stakes. The
// product is taken in 64 bits before Clamp32 narrows it: a score of 3000000 at a stake of 1000
// would not fit in 32 bits. Either output may be null, and with a zero m_stake the deposit array
// is left untouched.
int CMJRuleTable::ConvertScores(std::int32_t* record, int, std::int32_t* scoreChanges,
                                std::int32_t* depositChanges) {
  if (!record) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    const std::int64_t score = record[14 + c];
    if (scoreChanges) scoreChanges[c] = Clamp32(score * m_baseStake);
    if (depositChanges && m_stake != 0) depositChanges[c] = Clamp32(score * m_stake);
  }
  return 0;
}

// ---- Fans ----

int CMJRuleTable::ScoreFans(int chair, int tile, WinRecord* record, WinSituation situation) {
  using Fan = int (CMJRuleTable::*)(int, int, WinRecord*, WinSituation);
  struct Entry {
    PatternFlags bit;
    Fan fan;
  };
  static constexpr Entry kFans[] = {
      {FAN_BIT_HEAVENLY, &CMJRuleTable::FanHeavenlyWin},
      {FAN_BIT_EARTHLY, &CMJRuleTable::FanEarthlyWin},
      {FAN_BIT_BANKER, &CMJRuleTable::FanBanker},
      {FAN_BIT_ALL_PUNGS, &CMJRuleTable::FanAllPungs},
      {FAN_BIT_PURE_SUIT, &CMJRuleTable::FanPureSuit},
      {FAN_BIT_MIXED_SUIT, &CMJRuleTable::FanMixedSuit},
      {FAN_BIT_ALL_HONOURS, &CMJRuleTable::FanAllHonours},
      {FAN_BIT_NO_WILDS, &CMJRuleTable::FanNoWilds},
      {FAN_BIT_WILDS_IN_PLACE, &CMJRuleTable::FanWildsInPlace},
      {FAN_BIT_THREE_WILDS, &CMJRuleTable::FanThreeWilds},
      {FAN_BIT_FOUR_WILDS, &CMJRuleTable::FanFourWilds},
      {FAN_BIT_REPLACEMENT, &CMJRuleTable::FanReplacementWin},
      {FAN_BIT_SINGLE_WAIT, &CMJRuleTable::FanSingleWait},
      {FAN_BIT_LAST_TILE, &CMJRuleTable::FanLastTile},
      {FAN_BIT_CONCEALED, &CMJRuleTable::FanConcealedHand},
      {FAN_BIT_ALL_MELDED, &CMJRuleTable::FanAllMelded},
  };
  if (!record) return 0;
  for (const Entry& e : kFans) {
    if (m_patternFlags & e.bit) (this->*e.fan)(chair, tile, record, situation);
  }
  // This fan is switched by the second flag word and needs both low bits set, so it cannot sit in
  // the table. It also depends on bit 0x1 already being present in patternBits.
  if ((m_patternFlags2 & 0x3) == 0x3 && (record->patternBits & 0x1))
    FanWildDiscardRun(chair, tile, record, situation);
  // This layer gives no points: the variant scores the fans it marked.
  return 0;
}

int CMJRuleTable::HasAnyMeld(int chair) {
  if (!ChairOk(chair)) return 0;
  for (const auto& list : m_melds[chair]) {
    if (!list.empty()) return 1;
  }
  return 0;
}

// Returns 1 only if there is at least one meld and every tile in every meld is of a 258 kind.
// Slots holding -1 are unused and are passed over.
int CMJRuleTable::AllMelds258(int chair) {
  if (!HasAnyMeld(chair)) return 0;
  for (const auto& list : m_melds[chair]) {
    for (const MeldEntry& m : list) {
      for (std::int32_t t : m.tiles) {
        if (t != -1 && !Is258Kind(KindOfTile(t))) return 0;
      }
    }
  }
  return 1;
}

// Summarises the melds for CheckWin and the two declaration checks: 0x1 when every meld is of
// class 3, 0x2 when all are 258 tiles. Melds that fit neither give 0x10000000, which keeps that
// case apart from 0, meaning no melds at all.
std::uint32_t CMJRuleTable::SpecialHandFlags(int chair) {
  if (!HasAnyMeld(chair)) return 0;
  bool honours = true;
  for (const auto& list : m_melds[chair]) {
    // The first tile is enough here because a meld never mixes classes, while the 258 test has to
    // look at each tile.
    for (const MeldEntry& m : list) honours = honours && FanClassOf(KindOfTile(m.tiles[0]), 0) == 3;
  }
  std::uint32_t flags = (honours ? 0x1u : 0u) | (AllMelds258(chair) ? 0x2u : 0u);
  return flags ? flags : 0x10000000u;
}

int CMJRuleTable::CountUsedClasses(const std::int32_t* counts5) {
  int n = 0;
  for (int i = 0; i < 5; ++i) n += counts5[i] != 0 ? 1 : 0;
  return n;
}

// Maps a kind to its class by dividing by m_kindBase; with a base of 10, kind 27 would be in class
// 2. When substitute is set and the rule is on, the special kind is classed as the wild tile's own
// kind, since it stands in for that tile. A base of zero gives class 0 and avoids the division.
int CMJRuleTable::FanClassOf(int kind, int substitute) {
  if (substitute && (m_rules & RULE_SUBSTITUTE) && m_wildTile >= 0 &&
      kind == GetSpecialKind(m_wildTile, m_secondWildTile, m_rules))
    kind = KindOfTile(m_wildTile);
  return m_kindBase > 0 ? kind / m_kindBase : 0;
}

// Adds one per filled slot, whereas CountMeldClasses adds one per meld. The totals are therefore
// not tile counts when combined; SuitFan uses only whether a class is non-zero.
int CMJRuleTable::CountGroupClasses(int, int, const WinRecord* record, WinSituation, int substitute,
                                    std::int32_t* counts5) {
  int n = 0;
  for (int g = 0; g < GroupCount(record); ++g) {
    for (std::int32_t kind : record->groups[g].slots) {
      if (kind <= 0) continue;
      const int cls = FanClassOf(kind, substitute);
      if (cls < 0 || cls >= 5) continue;
      ++counts5[cls];
      ++n;
    }
  }
  return n;
}

int CMJRuleTable::CountMeldClasses(int chair, int substitute, std::int32_t* counts5) {
  if (!ChairOk(chair)) return 0;
  int n = 0;
  for (const auto& list : m_melds[chair]) {
    for (const MeldEntry& m : list) {
      const int cls = FanClassOf(KindOfTile(m.tiles[0]), substitute);
      if (cls < 0 || cls >= 5) continue;
      ++counts5[cls];
      ++n;
    }
  }
  return n;
}

// Joins the classes of the concealed groups and of the melds. Counts of 0, 5, 0, 3, 0 give the
// mask 2 + 8 = 10.
int CMJRuleTable::SuitFan(int chair, int tile, WinRecord* record, WinSituation situation, int substitute) {
  // Returns a mask of the non-zero classes (bit per class), or -1 for a special shape.
  if (FirstGroupSpecial(record)) return -1;
  std::int32_t counts[5] = {};
  CountGroupClasses(chair, tile, record, situation, substitute, counts);
  CountMeldClasses(chair, substitute, counts);
  int mask = 0;
  for (int i = 0; i < 5; ++i) mask |= counts[i] ? (1 << i) : 0;
  return mask;
}

namespace {
// Each pass clears the lowest set bit, so the loop runs once per set bit: 10 becomes 8, then 0,
// giving 2.
int Bits(int mask) {
  int n = 0;
  for (; mask; mask &= mask - 1) ++n;
  return n;
}
}  // namespace

// Any meld or discard at any chair rules this out, but flowers are checked only for the winner.
int CMJRuleTable::FanHeavenlyWin(int chair, int, WinRecord* record, WinSituation) {
  if (chair != m_banker || !Flowers(chair).empty()) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (HasAnyMeld(c) || !m_discards[c].empty()) return 0;
  }
  record->shapeBits |= FAN_BIT_HEAVENLY;
  return FAN_BIT_HEAVENLY;
}

int CMJRuleTable::FanEarthlyWin(int chair, int, WinRecord* record, WinSituation) {
  if (!ChairOk(chair) || chair == m_banker) return 0;
  const auto& m = m_melds[chair];
  if (!m[PUNGS].empty() || !m[CHOWS].empty() || !m[EXPOSED_KONGS].empty() || !m[CONCEALED_KONGS].empty() ||
      !m_discards[chair].empty() || !m_flowers[chair].empty())
    return 0;
  // The number of tiles drawn has to agree with the situation bit that EvaluateWin merged into
  // shapeBits: none drawn with 0x1, or exactly one with 0x2.
  const bool first = (m_tilesDrawn[chair] == 0 && (record->shapeBits & 0x1)) ||
                     (m_tilesDrawn[chair] == 1 && (record->shapeBits & 0x2));
  if (!first) return 0;
  record->shapeBits |= FAN_BIT_EARTHLY;
  return FAN_BIT_EARTHLY;
}

int CMJRuleTable::FanBanker(int chair, int, WinRecord* record, WinSituation) {
  if (chair != m_banker) return 0;
  record->shapeBits |= FAN_BIT_BANKER;
  return FAN_BIT_BANKER;
}

int CMJRuleTable::FanAllPungs(int chair, int, WinRecord* record, WinSituation) {
  if (!ChairOk(chair) || !m_melds[chair][CHOWS].empty() || GroupCount(record) == 0) return 0;
  int pairs = 0;
  for (int g = 0; g < GroupCount(record); ++g) {
    const int type = record->groups[g].type;
    if (type != GROUP_PUNG && type != GROUP_PAIR && type != GROUP_FOUR) return 0;
    if (type == GROUP_PAIR) ++pairs;
  }
  // More than one pair means a pairs hand, such as seven pairs, and not a hand of pungs.
  if (pairs > 1) return 0;
  record->shapeBits |= FAN_BIT_ALL_PUNGS;
  return FAN_BIT_ALL_PUNGS;
}

// Calls SuitFan with substitution on, unlike the two fans below. The hand must use exactly one
// class, and that class must be 0, 1 or 2: mask 2 passes, 8 and 10 do not.
int CMJRuleTable::FanPureSuit(int chair, int tile, WinRecord* record, WinSituation situation) {
  const int mask = SuitFan(chair, tile, record, situation, 1);
  if (mask < 0 || Bits(mask) != 1 || !(mask & 0x7)) return 0;
  record->shapeBits |= FAN_BIT_PURE_SUIT;
  return FAN_BIT_PURE_SUIT;
}

// Needs exactly two classes, one of them class 3 and the other from 0 to 2. Mask 10 passes; mask
// 3, two suits without honours, fails.
int CMJRuleTable::FanMixedSuit(int chair, int tile, WinRecord* record, WinSituation situation) {
  const int mask = SuitFan(chair, tile, record, situation, 0);
  if (mask < 0 || Bits(mask) != 2 || !(mask & 0x7) || !(mask & 0x8)) return 0;
  record->shapeBits |= FAN_BIT_MIXED_SUIT;
  return FAN_BIT_MIXED_SUIT;
}

int CMJRuleTable::FanAllHonours(int chair, int tile, WinRecord* record, WinSituation situation) {
  const int mask = SuitFan(chair, tile, record, situation, 0);
  if (mask < 0 || Bits(mask) != 1 || !(mask & 0x8)) return 0;
  record->shapeBits |= FAN_BIT_ALL_HONOURS;
  return FAN_BIT_ALL_HONOURS;
}

// The winning tile is tested separately because HandCounts leaves it out. Returns false when the
// game has no wilds, so FanNoWilds is not given for free.
bool CMJRuleTable::NoWildsHeld(int chair, int tile, WinSituation situation) {
  if (!(m_rules & RULE_WILDS) || IsWildKindTile(tile)) return false;
  const auto counts = HandCounts(chair, tile, situation);
  std::int32_t extra = 0;
  const int first = CountWildTiles(counts.data(), m_wildTile, m_secondWildTile, m_rules, &extra);
  return first == 0 && extra == 0;
}

int CMJRuleTable::WildsHeld(int chair) { return CountWildsInHand(chair); }

int CMJRuleTable::FanNoWilds(int chair, int tile, WinRecord* record, WinSituation situation) {
  if (!NoWildsHeld(chair, tile, situation)) return 0;
  record->shapeBits |= FAN_BIT_NO_WILDS;
  return FAN_BIT_NO_WILDS;
}

// Given when the hand has wilds but they serve as their own faces. It can never be marked together
// with FanNoWilds, whose test is negated here.
int CMJRuleTable::FanWildsInPlace(int chair, int tile, WinRecord* record, WinSituation situation) {
  if (!(m_rules & RULE_WILDS) || NoWildsHeld(chair, tile, situation)) return 0;
  bool given = false;
  if (FirstGroupSpecial(record)) {
    const int type = record->groups[0].type;
    const WinSituation only = type == GROUP_ALL_258 ? SHAPE_ALL_258 : static_cast<WinSituation>(type);
    const auto counts = HandCounts(chair, tile, situation);
    std::int32_t a = 0, b = 0;
    TileKind kind = 0;
    WinRecord scratch;
    ClearWinRecord(&scratch);
    // A special shape has no ordinary groups to inspect, so the win is tried again with the wilds
    // as plain faces and limited to that same shape. The scratch record keeps this trial out of
    // the real one.
    given = WinAsFaces(counts.data(), tile, m_wildTile, m_secondWildTile, &a, &b, &kind, m_rules,
                       m_patternFlags, &scratch, only) > 0;
  } else {
    // For ordinary groups the fan is refused only when the record has wild slots and
    // CheckWildGroups returns 0; a record with no wild slots passes.
    given =
        !(CountWildSlots(record) > 0 && CheckWildGroups(record, m_wildTile, m_secondWildTile, m_rules) == 0);
  }
  if (!given) return 0;
  record->shapeBits |= FAN_BIT_WILDS_IN_PLACE;
  return FAN_BIT_WILDS_IN_PLACE;
}

// The count must be exactly three, so a hand with four wilds gets FanFourWilds alone.
int CMJRuleTable::FanThreeWilds(int chair, int, WinRecord* record, WinSituation) {
  if (!(m_rules & RULE_WILDS) || WildsHeld(chair) != 3) return 0;
  record->shapeBits |= FAN_BIT_THREE_WILDS;
  return FAN_BIT_THREE_WILDS;
}

int CMJRuleTable::FanFourWilds(int chair, int, WinRecord* record, WinSituation) {
  if (!(m_rules & RULE_WILDS) || WildsHeld(chair) != 4) return 0;
  record->shapeBits |= FAN_BIT_FOUR_WILDS;
  return FAN_BIT_FOUR_WILDS;
}

// A positive replacement run is not enough: the chair must also show a flower or a kong of some
// type, the things that lead to a replacement draw.
int CMJRuleTable::FanReplacementWin(int chair, int, WinRecord* record, WinSituation) {
  if (!ChairOk(chair) || m_replacementRun <= 0) return 0;
  const auto& m = m_melds[chair];
  if (m_flowers[chair].empty() && m[EXPOSED_KONGS].empty() && m[CONCEALED_KONGS].empty() &&
      m[ADDED_KONGS].empty())
    return 0;
  record->shapeBits |= FAN_BIT_REPLACEMENT;
  return FAN_BIT_REPLACEMENT;
}

// HandCounts has removed a self-drawn tile, so a sum of 1 means one concealed tile was waiting for
// its pair, with everything else melded.
int CMJRuleTable::FanSingleWait(int chair, int tile, WinRecord* record, WinSituation situation) {
  if (!ChairOk(chair)) return 0;
  const auto counts = HandCounts(chair, tile, situation);
  if (SumInts(counts.data(), KIND_SLOTS) != 1) return 0;
  record->shapeBits |= FAN_BIT_SINGLE_WAIT;
  return FAN_BIT_SINGLE_WAIT;
}

int CMJRuleTable::FanLastTile(int, int, WinRecord* record, WinSituation situation) {
  if (!(situation & SITUATION_SELF_DRAWN) || !IsWallExhausted()) return 0;
  record->shapeBits |= FAN_BIT_LAST_TILE;
  return FAN_BIT_LAST_TILE;
}

// Marks patternBits, not shapeBits as the other fans do, and the run must belong to the winning
// chair.
int CMJRuleTable::FanWildDiscardRun(int chair, int, WinRecord* record, WinSituation) {
  if (!(m_rules & RULE_WILD_DISCARD_RUN) || m_wildDiscardChair != chair || m_wildDiscardRun <= 0) return 0;
  record->patternBits |= 0x2;
  return 2;
}

// Concealed kongs do not break a concealed hand, so that list is not tested.
int CMJRuleTable::FanConcealedHand(int chair, int, WinRecord* record, WinSituation) {
  if (!ChairOk(chair)) return 0;
  const auto& m = m_melds[chair];
  if (!m[PUNGS].empty() || !m[CHOWS].empty() || !m[EXPOSED_KONGS].empty()) return 0;
  record->shapeBits |= FAN_BIT_CONCEALED;
  return FAN_BIT_CONCEALED;
}

// Reads the raw counts, without HandCounts, and asks for a single tile left. Unlike
// FanConcealedHand, a concealed kong rules this fan out.
int CMJRuleTable::FanAllMelded(int chair, int, WinRecord* record, WinSituation) {
  if (!ChairOk(chair) || !(record->shapeBits & 0x1)) return 0;
  if (SumInts(m_kindCounts[chair].data(), KIND_SLOTS) != 1 || !m_melds[chair][CONCEALED_KONGS].empty())
    return 0;
  record->shapeBits |= FAN_BIT_ALL_MELDED;
  return FAN_BIT_ALL_MELDED;
}
