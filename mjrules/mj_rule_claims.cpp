// CMJRuleTable: waiting rules, claim validations and executions, meld helpers.
#include <algorithm>
#include <cstring>

#include "mjrules/claims.h"
#include "mjrules/mj_rule_table.h"
#include "mjrules/table_helpers.h"
#include "mjrules/win_checks.h"
#include "platform/base/clock.h"

// ---- Waiting rules ----

int CMJRuleTable::PungMustWait(const ClaimRequestRecord& record) {
  // With the window measured from the deal tick closed, no chair can still answer, so the
  // requester never waits, whatever options are left in the table.
  if (!ClaimsWindowOpen(m_dealTick)) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c != record.head.chairId && (m_claimOptions[c] & CLAIM_WIN)) return 1;
  }
  return 0;
}

// A chow gives way to a pung, a kong or a win held by another chair. The requester's own options
// are skipped, and another chair's option to chow does not count. If chair 1 asks and chair 3 has
// only CLAIM_PUNG, the result is 1 here but 0 in PungMustWait.
int CMJRuleTable::ChowMustWait(const ClaimRequestRecord& record) {
  if (!ClaimsWindowOpen(m_dealTick)) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c != record.head.chairId && (m_claimOptions[c] & (CLAIM_PUNG | CLAIM_KONG | CLAIM_WIN))) return 1;
  }
  return 0;
}

// Runs a live win test instead of reading m_claimOptions. The requester and the chair that gave
// the tile are left out: with four chairs, requester 2 and from 0, only chairs 1 and 3 are tested.
int CMJRuleTable::SomeOtherChairWins(int requester, int from, int tile) {
  for (int c = 0; c < m_chairCount; ++c) {
    if (c == requester || c == from) continue;
    // A fresh, cleared record for each chair keeps one chair's test from leaking into the next;
    // the contents are dropped and only the CLAIM_WIN bit of the result counts.
    WinRecord scratch;
    ClearWinRecord(&scratch);
    if (WinTest(c, tile, &scratch, SITUATION_ROB_KONG) & CLAIM_WIN) return 1;
  }
  return 0;
}

int CMJRuleTable::KongMustWait(const ClaimRequestRecord& record) {
  if (!ClaimsWindowOpen(m_dealTick)) return 0;
  return SomeOtherChairWins(record.head.chairId, record.fromChair, record.tile);
}

// Differs from KongMustWait only in its clock: the window runs from m_kongTime, which
// OnKongDeclared sets, and not from the deal tick.
int CMJRuleTable::RobbedKongMustWait(const ClaimRequestRecord& record) {
  if (!ClaimsWindowOpen(m_kongTime)) return 0;
  return SomeOtherChairWins(record.head.chairId, record.fromChair, record.tile);
}

// ---- Validations ----

// A discarded wild tile cannot be claimed: while the discarder's run of wild discards is open,
// its discard (which is then a wild tile, since a plain discard closes the run) is refused.
int CMJRuleTable::RefusedByWildDiscardRule(int from) {
  return (m_rules & RULE_WILD_DISCARD_RUN) && m_wildDiscardChair != -1 && m_wildDiscardRun > 0 &&
                 m_wildDiscardChair == from
             ? 1
             : 0;
}

// The holder and state of a tile alone do not tell the open discard from an older one, from the
// dropped head tile or from the wild indicator: the tile must also be the latest discard.
int CMJRuleTable::IsOpenDiscard(int from, int tile) const {
  // ChairOk must come before the lookup below, since from indexes m_discards directly.
  if (!ChairOk(from) || tile < 0 || tile != m_lastDiscardTile) return 0;
  const std::vector<std::int32_t>& mine = m_discards[from];
  return !mine.empty() && mine.back() == tile ? 1 : 0;
}

// Read-only test that must pass before ExecutePung, which checks nothing but the chair. The table
// phase comes first, then who holds the tiles, then the rules, and any failure gives 0.
int CMJRuleTable::ValidatePungClaim(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !(m_stateBits & MJ_STATE_CLAIMS_OPEN) || !ChairOk(req) || req == r.fromChair)
    return 0;
  if (!HoldsAll(req, r.handTiles, 2)) return 0;
  if (HolderOf(r.tile) != r.fromChair || StateOf(r.tile) != TILE_STATE_DISCARDED) return 0;
  if (!IsOpenDiscard(r.fromChair, r.tile)) return 0;
  if (RefusedByWildDiscardRule(r.fromChair) || !CanPung(req, r.tile)) return 0;
  // CheckPung needs somewhere to put its result, but only its sign is used here; the meld is later
  // built from the request's own tiles.
  TileId out[2];
  return CheckPung(r.handTiles, 2, r.tile, m_wildTile, m_secondWildTile, m_rules, out) > 0 ? 1 : 0;
}

int CMJRuleTable::ValidateChowClaim(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  // While claims are open the turn must already stand on the claimant: req has to equal
  // m_currentChair and, by the next test, differ from the discarder.
  if (!AcceptsRequests() || !ChairOk(req) || req != m_currentChair || !ChairOk(r.fromChair)) return 0;
  // Only one seat can chow a given discard, the one ChairBefore returns for the discarder. A pung
  // or an exposed kong has no such limit.
  if (!(m_stateBits & MJ_STATE_CLAIMS_OPEN) || req == r.fromChair || req != ChairBefore(r.fromChair))
    return 0;
  if (!HoldsAll(req, r.handTiles, 2)) return 0;
  if (HolderOf(r.tile) != r.fromChair || StateOf(r.tile) != TILE_STATE_DISCARDED) return 0;
  if (!IsOpenDiscard(r.fromChair, r.tile)) return 0;
  if (RefusedByWildDiscardRule(r.fromChair) || !CanChow(req, r.tile)) return 0;
  return ChowPairTest(r.handTiles, r.tile);
}

// Judges only whether the three tiles form a chow under the wild tiles and rules in force. Who
// holds them is not looked at, so ValidateChowClaim settles that first.
int CMJRuleTable::ChowPairTest(const std::int32_t* pair, int tile) {
  TileId out[2];
  return CheckChow(pair, 2, tile, m_wildTile, m_secondWildTile, m_rules, out, 2) > 0 ? 1 : 0;
}

// Follows the steps of ValidatePungClaim with three hand tiles in place of two. The mask given to
// CanKong names the form: 0x1 exposed here, 0x2 added and 0x4 concealed in the two validations
// further down.
int CMJRuleTable::ValidateExposedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !(m_stateBits & MJ_STATE_CLAIMS_OPEN) || !ChairOk(req) || req == r.fromChair)
    return 0;
  if (!HoldsAll(req, r.handTiles, 3)) return 0;
  if (HolderOf(r.tile) != r.fromChair || StateOf(r.tile) != TILE_STATE_DISCARDED) return 0;
  if (!IsOpenDiscard(r.fromChair, r.tile)) return 0;
  if (RefusedByWildDiscardRule(r.fromChair) || !CanKong(req, r.tile, 0x1)) return 0;
  TileId out[3];
  return CheckExposedKong(r.handTiles, 3, r.tile, m_wildTile, m_secondWildTile, m_rules, out) > 0 ? 1 : 0;
}

int CMJRuleTable::ValidateKongClaim(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !ChairOk(req)) return 0;
  // The kind is compared as a whole value, not bit by bit, so a word with both form bits set, 0x3,
  // matches neither branch and ends in the final 0.
  if (r.kind == 0x1) {
    return (m_stateBits & MJ_STATE_CLAIMS_OPEN) && HoldsAll(req, r.handTiles, 3) &&
                   HolderOf(r.tile) == r.fromChair && StateOf(r.tile) == TILE_STATE_DISCARDED &&
                   IsOpenDiscard(r.fromChair, r.tile)
               ? 1
               : 0;
  }
  // For an added kong, handTiles names the pung already on the table, so it is looked up among the
  // melds and only r.tile has to be held.
  if (r.kind == 0x2) {
    // The added tile must be of the pung's kind.
    return (m_stateBits & MJ_STATE_OWN_TURN) && HasPungMeld(req, r.handTiles, 3) &&
                   SameKindTiles(r.handTiles[0], r.tile) && HolderOf(r.tile) == r.fromChair &&
                   StateOf(r.tile) == TILE_STATE_HELD
               ? 1
               : 0;
  }
  return 0;  // no other form exists
}

// All four tiles come from the requester's own hand: three in handTiles and the fourth in r.tile.
// That is why fromChair must equal the requester and no discard is involved.
int CMJRuleTable::ValidateConcealedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !ChairOk(req) || req != m_currentChair) return 0;
  if (!(m_stateBits & MJ_STATE_OWN_TURN) || r.fromChair != req) return 0;
  if (!HoldsAll(req, r.handTiles, 3)) return 0;
  if (HolderOf(r.tile) != req || StateOf(r.tile) != TILE_STATE_HELD) return 0;
  if (!CanKong(req, r.tile, 0x4)) return 0;
  // Four distinct tiles: the declared tile may not stand twice in the kong.
  const TileId four[4] = {r.handTiles[0], r.handTiles[1], r.handTiles[2], r.tile};
  if (!AllDistinct(four, 4)) return 0;
  TileId out[4];
  return FindConcealedKong(four, 4, r.tile, m_wildTile, m_secondWildTile, m_rules, out) > 0 ? 1 : 0;
}

int CMJRuleTable::ValidateAddedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !ChairOk(req) || req != m_currentChair) return 0;
  if (!(m_stateBits & MJ_STATE_OWN_TURN) || r.fromChair != req) return 0;
  // The three named tiles were laid down with the pung and are no longer in hand, so HoldsAll
  // would be the wrong test; they must match one recorded pung.
  if (!HasPungMeld(req, r.handTiles, 3)) return 0;
  if (HolderOf(r.tile) != req || StateOf(r.tile) != TILE_STATE_HELD) return 0;
  // The added tile must be of the named pung's kind, not only of some pung's.
  if (!SameKindTiles(r.handTiles[0], r.tile)) return 0;
  return CanKong(req, r.tile, 0x2) > 0 ? 1 : 0;
}

// A flower can be laid only on the chair's own turn, and only while the tile is still held; one
// already laid has the state TILE_STATE_FLOWER and is refused.
int CMJRuleTable::ValidateFlower(const FlowerRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !ChairOk(req) || req != m_currentChair) return 0;
  if (!(m_stateBits & MJ_STATE_OWN_TURN)) return 0;
  if (HolderOf(r.tile) != req || StateOf(r.tile) != TILE_STATE_HELD) return 0;
  return FlowerTestFor(req, r.tile) > 0 ? 1 : 0;
}

int CMJRuleTable::ValidateWinClaim(WinRequestRecord& r) {
  if (!AcceptsRequests()) return 0;
  const int chair = r.head.chairId, from = r.fromChair, tile = r.tile;
  // The rob-kong bit takes precedence: a request carrying both it and the discard bit is judged by
  // kongForm alone. Of the other two, discard is tried before self-drawn.
  if (!(r.situation & SITUATION_ROB_KONG)) {
    if (r.situation & SITUATION_DISCARD) return CanWinOnDiscard(chair, from, tile);
    if (r.situation & SITUATION_SELF_DRAWN) return CanWinSelfDrawn(chair, from, tile);
    return 0;
  }
  if (r.kongForm & 0x1) return CanRobExposedKong(chair, from, tile);
  if (r.kongForm & 0x2) return CanRobAddedKong(chair, from, tile);
  return 0;
}

// ---- Executions ----

void CMJRuleTable::SetStates(const std::int32_t* tiles, int n, int state) {
  // -1 marks an empty tile slot and is skipped, so callers can pass a request's array without
  // trimming it.
  for (int i = 0; i < n; ++i) {
    if (tiles[i] != -1) SetTileState(tiles[i], state);
  }
}

// Melds of three tiles pass -1 as t3. The chair is used as an index unchecked, so callers must
// have tested it with ChairOk.
void CMJRuleTable::AppendMeld(int chair, MeldList list, std::int32_t t0, std::int32_t t1, std::int32_t t2,
                              std::int32_t t3, std::int32_t from) {
  MeldEntry e;
  e.tiles[0] = t0;
  e.tiles[1] = t1;
  e.tiles[2] = t2;
  e.tiles[3] = t3;
  e.fromChair = from;
  m_melds[chair][list].push_back(e);
}

// Takes a claimed tile out of its discarder's list; a bad chair, an empty tile or a tile not in
// the list leaves everything unchanged.
void CMJRuleTable::RemoveFromDiscards(int chair, int tile) {
  if (!ChairOk(chair) || tile == -1) return;
  const int i = IndexInList(m_discards[chair], tile);
  if (i >= 0) m_discards[chair].erase(m_discards[chair].begin() + i);
}

// Counts once per real tile, so two tiles of one kind are taken twice. Callers pass only tiles
// that leave the chair's hand, never one claimed from a discard.
void CMJRuleTable::TakeTiles(int chair, const std::int32_t* tiles, int n) {
  for (int i = 0; i < n; ++i) {
    if (tiles[i] != -1) TakeKindCount(chair, tiles[i]);
  }
}

// What a claimed pung and a claimed chow do, as one table: the tile states, the meld list, the
// state the claimant enters, the taken counter and the hook that follows.
struct CMJRuleTable::ClaimedMeld {
  // handState goes to the two tiles from the claimant's hand, claimedState to the discard, so a
  // laid meld still shows which tile was claimed.
  int handState, claimedState;
  MeldList list;
  DWORD (CMJRuleTable::*enter)();
  TakenTable CMJRuleTable::*taken;
  int (CMJRuleTable::*after)(const ClaimRequestRecord&);
};

const CMJRuleTable::ClaimedMeld CMJRuleTable::kClaimedPung = {
    TILE_STATE_PUNG_HAND,          TILE_STATE_PUNG_CLAIMED,     PUNGS,
    &CMJRuleTable::EnterPungState, &CMJRuleTable::m_pungsTaken, &CMJRuleTable::AfterPung};
const CMJRuleTable::ClaimedMeld CMJRuleTable::kClaimedChow = {
    TILE_STATE_CHOW_HAND,          TILE_STATE_CHOW_CLAIMED,     CHOWS,
    &CMJRuleTable::EnterChowState, &CMJRuleTable::m_chowsTaken, &CMJRuleTable::AfterChow};

// Shared body of ExecutePung and ExecuteChow. It does not repeat the validation, and it returns 0
// both on a bad chair and on success, so the result tells the caller nothing.
int CMJRuleTable::ExecuteClaimedMeld(const ClaimRequestRecord& r, const ClaimedMeld& meld) {
  const int req = r.head.chairId;
  if (!ChairOk(req)) return 0;
  // Kongs and flowers raise this run by one each; a pung or chow brings no replacement draw and
  // ends it.
  m_replacementRun = 0;
  CloseKongWindow();
  // PungMustWait and ChowMustWait read these options, so bits left from the claimed discard would
  // hold up a later claim.
  ClearClaimOptions();
  SetStates(r.handTiles, 2, meld.handState);
  SetStates(&r.tile, 1, meld.claimedState);
  AppendMeld(req, meld.list, r.handTiles[0], r.handTiles[1], r.tile, -1, r.fromChair);
  RemoveFromDiscards(r.fromChair, r.tile);
  // Two tiles, not three: the claimed one was held by the discarder and was never part of this
  // hand's counts.
  TakeTiles(req, r.handTiles, 2);
  (this->*meld.enter)();
  MakeCurrent(req);
  AddTaken(this->*meld.taken, req, r.fromChair);
  (this->*meld.after)(r);
  return 0;
}

int CMJRuleTable::ExecutePung(const ClaimRequestRecord& r) { return ExecuteClaimedMeld(r, kClaimedPung); }
int CMJRuleTable::ExecuteChow(const ClaimRequestRecord& r) { return ExecuteClaimedMeld(r, kClaimedChow); }

// Does the work of ExecuteClaimedMeld for four tiles, with two differences: the replacement run
// grows instead of being reset, and the turn passes through TurnAfterKong.
int CMJRuleTable::ExecuteExposedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!ChairOk(req)) return 0;
  ++m_replacementRun;
  CloseKongWindow();
  ClearClaimOptions();
  SetStates(r.handTiles, 3, TILE_STATE_KONG_HAND);
  SetStates(&r.tile, 1, TILE_STATE_KONG_CLAIMED);
  AppendMeld(req, EXPOSED_KONGS, r.handTiles[0], r.handTiles[1], r.handTiles[2], r.tile, r.fromChair);
  RemoveFromDiscards(r.fromChair, r.tile);
  TakeTiles(req, r.handTiles, 3);
  EnterKongState(req);
  TurnAfterKong(req);
  AddTaken(m_kongsTaken, req, r.fromChair);
  AfterExposedKong(r);
  return 0;
}

// No discard is touched and no taken counter is raised, because nothing comes from another chair.
// All four tiles get the hand state and all four leave the hand counts.
int CMJRuleTable::ExecuteConcealedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!ChairOk(req)) return 0;
  ++m_replacementRun;
  CloseKongWindow();
  const std::int32_t four[4] = {r.handTiles[0], r.handTiles[1], r.handTiles[2], r.tile};
  SetStates(four, 4, TILE_STATE_KONG_HAND);
  AppendMeld(req, CONCEALED_KONGS, four[0], four[1], four[2], four[3], r.fromChair);
  TakeTiles(req, four, 4);
  EnterKongState(req);
  TurnAfterKong(req);
  AfterConcealedKong(r);
  return 0;
}

int CMJRuleTable::ExecuteAddedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!ChairOk(req)) return 0;
  ++m_replacementRun;
  CloseKongWindow();
  for (std::int32_t t : r.handTiles) {
    if (t == -1) continue;
    // The state is read once, before either change, and the claimed tile keeps its mark. A pung
    // with two hand tiles and one claimed becomes, with the added tile, three KONG_HAND and one
    // KONG_CLAIMED.
    const int state = StateOf(t);
    if (state == TILE_STATE_PUNG_HAND) SetTileState(t, TILE_STATE_KONG_HAND);
    if (state == TILE_STATE_PUNG_CLAIMED) SetTileState(t, TILE_STATE_KONG_CLAIMED);
  }
  SetStates(&r.tile, 1, TILE_STATE_KONG_HAND);
  // The upgraded pung stays in the pung list as well (callers that want it gone use
  // RemovePungMeld); the counts of laid melds rely on it.
  AppendMeld(req, ADDED_KONGS, r.handTiles[0], r.handTiles[1], r.handTiles[2], r.tile, r.fromChair);
  // Only the added tile leaves the hand counts now; the pung's two hand tiles were taken when the
  // pung was claimed.
  TakeTiles(req, &r.tile, 1);
  EnterKongState(req);
  TurnAfterKong(req);
  AfterAddedKong(r);
  return 0;
}

// Laying a flower follows the kong path for state and turn and lengthens the same replacement run.
// With a tile of -1 no flower is recorded, but the run, state and turn still move on.
int CMJRuleTable::ExecuteFlower(const FlowerRequestRecord& r) {
  const int req = r.head.chairId;
  if (!ChairOk(req)) return 0;
  ++m_replacementRun;
  CloseKongWindow();
  if (r.tile != -1) {
    SetTileState(r.tile, TILE_STATE_FLOWER);
    m_flowers[req].push_back(r.tile);
    TakeKindCount(req, r.tile);
  }
  EnterKongState(req);
  TurnAfterKong(req);
  AfterFlower(r);
  return 0;
}

// Returns the first flower in wall order that the chair holds, or -1. Laid flowers have another
// state, so repeated calls find the next one.
int CMJRuleTable::FindFlowerInHand(int chair) {
  for (const WallEntry& e : m_wall) {
    if (e.state == TILE_STATE_HELD && e.holder == chair && IsFlowerTile(e.id)) return e.id;
  }
  return -1;
}

// The result is what DrawReplacement returned, kept aside because ExecuteFlower gives back 0 in
// every case. The tile is not validated here.
int CMJRuleTable::ReplaceFlower(int chair, int tile) {
  const int drawn = DrawReplacement(chair);
  FlowerRequestRecord record;
  record.head.chairId = chair;
  record.tile = tile;
  ExecuteFlower(record);
  return drawn;
}

// Records whose kong can be robbed and since when. An exposed kong keeps the discarder in
// m_kongFromChair; for an added kong both chair fields name the declarer. A concealed kong, form
// 0x4, matches neither branch and opens no window.
int CMJRuleTable::OnKongDeclared(const ClaimRequestRecord& r) {
  if (r.kind & 0x1) {
    SetStateBits(MJ_STATE_ROB_EXPOSED);
    m_kongTile = r.tile;
    m_kongFromChair = r.fromChair;
    m_kongChair = r.head.chairId;
    m_kongTime = GetTickCount();
  } else if (r.kind & 0x2) {
    SetStateBits(MJ_STATE_ROB_ADDED);
    m_kongTile = r.tile;
    m_kongFromChair = m_kongChair = r.head.chairId;
    m_kongTime = GetTickCount();
  }
  return 0;
}

// Can be called with no window open, and returns 1 regardless. It wipes everything OnKongDeclared
// records, so it has to run before a new kong is declared, not after.
int CMJRuleTable::CloseKongWindow() {
  for (DWORD bit : {MJ_STATE_ROB_EXPOSED, MJ_STATE_ROB_ADDED, MJ_STATE_ROB_OTHER}) {
    if (m_stateBits & bit) ClearStateBits(bit);
  }
  m_kongTime = 0;
  m_kongTile = m_kongChair = m_kongFromChair = -1;
  return 1;
}

// ---- Meld helpers ----

int CMJRuleTable::HasPungMeld(int chair, const std::int32_t* tiles, int n) {
  // The ids must be three valid, different tiles, so a request naming 5, 5, 6 is refused before
  // any meld is compared.
  if (!ChairOk(chair) || !tiles || n != 3 || CountValidIds(tiles, n) != 3 || !AllDistinct(tiles, n)) return 0;
  for (const MeldEntry& m : m_melds[chair][PUNGS]) {
    // Compared as a set, so the order of the tiles in the request does not matter. Only three
    // slots are read, as the fourth is -1 in a pung.
    if (SameIdSet(m.tiles, 3, tiles, n)) return 1;
  }
  return 0;
}

int CMJRuleTable::RemovePungMeld(int chair, const std::int32_t* tiles, int n) {
  if (!HasPungMeld(chair, tiles, n)) return 0;
  auto& pungs = m_melds[chair][PUNGS];
  for (auto it = pungs.begin(); it != pungs.end(); ++it) {
    if (SameIdSet(it->tiles, 3, tiles, n)) {
      pungs.erase(it);
      // Erasing invalidates the iterator, so the loop has to stop here. Just the list entry goes;
      // the tiles keep their states.
      return 1;
    }
  }
  return 0;
}

// A looser match than HasPungMeld: the named tiles need only be contained in the kong, so a single
// tile id is enough to find it.
int CMJRuleTable::HasAddedKongMeld(int chair, const std::int32_t* tiles, int n) {
  if (!ChairOk(chair) || !tiles || n <= 0 || CountValidIds(tiles, n) == 0) return 0;
  for (const MeldEntry& m : m_melds[chair][ADDED_KONGS]) {
    if (ContainsAllIds(m.tiles, 4, tiles, n)) return 1;
  }
  return 0;
}
