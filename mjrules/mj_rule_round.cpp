// CMJRuleTable: turn and state changes, timing, drawing from both ends, discards and claim options.
#include <algorithm>
#include <cstring>

#include "mjrules/claims.h"
#include "mjrules/mj_rule_table.h"
#include "mjrules/table_helpers.h"
#include "mjrules/win_checks.h"
#include "platform/base/clock.h"

// ---- Turn and state ----

DWORD CMJRuleTable::EnterDrawnState() {
  // A drawn tile starts a fresh turn, so the marks of an earlier pung, chow or kong go together
  // with the claims bit, and the own-turn bit is all that is set here.
  ClearStateBits(MJ_STATE_CLAIMS_OPEN | MJ_STATE_KONGED | MJ_STATE_PUNGED | MJ_STATE_CHOWED);
  return SetStateBits(MJ_STATE_OWN_TURN);
}

// Unlike EnterDrawnState, this keeps a mark of how the turn was won. The mark stays beside the
// own-turn bit until a draw, a kong or SetBit100 clears it.
DWORD CMJRuleTable::EnterPungState() {
  ClearStateBits(MJ_STATE_CLAIMS_OPEN);
  return SetStateBits(MJ_STATE_OWN_TURN | MJ_STATE_PUNGED);
}

DWORD CMJRuleTable::EnterChowState() {
  ClearStateBits(MJ_STATE_CLAIMS_OPEN);
  return SetStateBits(MJ_STATE_OWN_TURN | MJ_STATE_CHOWED);
}

DWORD CMJRuleTable::EnterKongState(int chair) {
  ClearStateBits(MJ_STATE_CHOWED | MJ_STATE_PUNGED);
  // TurnAfterKong asks the same question, so the state bits and the current chair agree. Without a
  // replacement draw the claims open at once; otherwise the kong's chair stays on turn with the
  // konged mark set.
  if (KongSkipsReplacement(chair)) {
    ClearStateBits(MJ_STATE_OWN_TURN);
    return SetStateBits(MJ_STATE_CLAIMS_OPEN);
  }
  ClearStateBits(MJ_STATE_CLAIMS_OPEN);
  return SetStateBits(MJ_STATE_OWN_TURN | MJ_STATE_KONGED);
}

void CMJRuleTable::SetBit100() {
  ClearStateBits(MJ_STATE_CHOWED | MJ_STATE_PUNGED | MJ_STATE_KONGED | MJ_STATE_OWN_TURN);
  SetStateBits(MJ_STATE_CLAIMS_OPEN);
}

int CMJRuleTable::MakeCurrent(int chair) { return SetCurrentChair(chair); }

// Play passes through ChairBefore, the same direction as the deal and as the chow right that
// DiscardTiles gives.
int CMJRuleTable::AdvanceToChairWithTiles() { return SetCurrentChair(ChairBefore(m_currentChair)); }

int CMJRuleTable::RestartTurn() {
  // Setting the same chair again changes nothing in the base, so the turn clock restarts here.
  SetCurrentChair(m_currentChair);
  MarkTurnStart();
  TouchState();
  return m_currentChair;
}

int CMJRuleTable::TurnAfterKong(int chair) {
  return SetCurrentChair(KongSkipsReplacement(chair) ? ChairBefore(chair) : chair);
}

int CMJRuleTable::CopyHand(int value, const std::int32_t* source, int a, int b, std::int32_t* destination,
                           int size) {
  // Once the round is over the request is refused here and the destination buffer stays as it was.
  if (m_stateBits & MJ_STATE_ROUND_OVER) return 0;
  return CTileDealTable::CopyHand(value, source, a, b, destination, size);
}

// ---- Timing ----

int CMJRuleTable::IsTurnTimeUp(int, DWORD* elapsed) {
  // The unsigned subtraction stays right when the 32-bit tick counter wraps to 0 between the two
  // readings.
  const DWORD e = GetTickCount() - m_turnStartTick;
  if (elapsed) *elapsed = e;
  // The turn gets two seconds beyond the claim timeout, and the limit itself still counts as in
  // time: with a timeout of 10, 12000 ms gives 0 and 12001 ms gives 1. The 64-bit arithmetic keeps
  // a large timeout from overflowing.
  return static_cast<std::int64_t>(e) > (static_cast<std::int64_t>(m_claimTimeoutSecs) + 2) * 1000 ? 1 : 0;
}

bool CMJRuleTable::ClaimsWindowOpen(DWORD since) const {
  const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount() - since);
  // The window ends one second before the configured timeout: with 10 seconds it is open at 8999
  // ms and shut at 9000 ms.
  return elapsed < static_cast<std::int64_t>(m_claimTimeoutSecs) * 1000 - 1000;
}

int CMJRuleTable::ClaimWindowClosed(int chair) {
  if (m_stateBits & MJ_STATE_ROUND_OVER) return 0;
  const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount() - m_dealTick);
  // This limit lies half a second before the timeout, so with 10 seconds it is reached at 9500 ms
  // whatever options are left.
  if (elapsed >= static_cast<std::int64_t>(m_claimTimeoutSecs) * 1000 - 500) return 1;
  const int after = ChairAfter(chair);
  for (int c = 0; c < m_chairCount; ++c) {
    // Before the time limit, an option left with a third chair keeps the window open. Options of
    // the chair itself and of ChairAfter(chair) do not count.
    if (c != chair && c != after && m_claimOptions[c] != 0) return 0;
  }
  return 1;
}

// ---- Drawing ----

int CMJRuleTable::IsWallExhausted() {
  if (m_tileCount <= 0 || m_wall.empty()) return 1;
  // BeforeStart puts the dealt tiles into m_headDrawCount, so this sum covers the deal as well as
  // the draws from both ends.
  if (m_headDrawCount + m_tailDrawCount >= m_tileCount) return 1;
  // The head reaching the wild position ends the wall as well: the indicator is never drawn.
  return m_wildPosition >= 0 && m_headPosition == m_wildPosition ? 1 : 0;
}

// Both kinds of draw end here, which keeps the entry's holder, the chair's kind counts and its
// draw total in step. The index must already be inside the wall. Dealt tiles do not pass through
// here and so are missing from m_tilesDrawn.
void CMJRuleTable::TakeWallEntry(int chair, int index) {
  WallEntry& e = m_wall[static_cast<std::size_t>(index)];
  e.state = TILE_STATE_HELD;
  e.holder = chair;
  IncKindCount(chair, index);
  ++m_tilesDrawn[chair];
}

// Returns the wall index of the drawn tile, whereas DrawReplacement returns the tile id; -1 means
// no tile. For a valid chair the kong window and the claim options are closed even when the wall
// turns out to be exhausted.
int CMJRuleTable::DrawTile(int chair) {
  if (!ChairOk(chair)) return -1;
  m_replacementRun = 0;
  CloseKongWindow();
  ClearClaimOptions();
  if (IsWallExhausted()) return -1;
  const int t = static_cast<int>(m_wall.size());
  // The double modulo also brings a negative position into range: with 136 entries, -1 becomes
  // 135.
  m_headPosition = ((m_headPosition % t) + t) % t;
  if (m_wall[static_cast<std::size_t>(m_headPosition)].state != TILE_STATE_WALL) {
    m_headPosition = (m_headPosition + 1) % t;
    // The step past a taken entry can land on the wild position, so the test for the end of the
    // wall has to run again.
    if (IsWallExhausted()) return -1;
  }
  const WallEntry& e = m_wall[static_cast<std::size_t>(m_headPosition)];
  if (e.id < 0 || e.state != TILE_STATE_WALL) return -1;
  const int index = m_headPosition;
  TakeWallEntry(chair, index);
  ++m_headDrawCount;
  m_headPosition = (m_headPosition + 1) % t;
  return index;
}

// Uses up the head entry without giving it to a chair. It still counts as a head draw, so
// IsWallExhausted stays correct, and the new head position is returned.
int CMJRuleTable::DropHeadTile() {
  const int t = static_cast<int>(m_wall.size());
  if (t == 0) return m_headPosition;
  m_headPosition = ((m_headPosition % t) + t) % t;
  m_wall[static_cast<std::size_t>(m_headPosition)].state = TILE_STATE_DISCARDED;
  ++m_headDrawCount;
  m_headPosition = (m_headPosition + 1) % t;
  return m_headPosition;
}

int CMJRuleTable::DrawReplacement(int chair) {
  if (!ChairOk(chair) || IsWallExhausted()) return -1;
  const int t = static_cast<int>(m_wall.size());
  int skipped = 0;
  // The tail counter is handed over by address; the lines below do not count the draw themselves.
  int index = WallTailIndex(m_wallPosition, m_wildPosition, t, &m_tailDrawCount, &skipped);
  if (index < 0) return -1;
  if (m_wall[static_cast<std::size_t>(index)].state != TILE_STATE_WALL) {
    // The next entry, wrapping at the end of the wall; when that one is gone too, nothing is left.
    index = (index + 1) % t;
    const WallEntry& next = m_wall[static_cast<std::size_t>(index)];
    if (next.id < 0 || next.state != TILE_STATE_WALL || index == m_wildPosition) return -1;
  } else if (skipped && m_wildPosition >= 0 && m_wildPosition < t) {
    // The indicator leaves the wall under the drawing chair's name but does not enter that chair's
    // kind counts.
    WallEntry& indicator = m_wall[static_cast<std::size_t>(m_wildPosition)];
    indicator.state = TILE_STATE_DISCARDED;
    indicator.holder = chair;
  }
  if (m_wall[static_cast<std::size_t>(index)].id < 0) return -1;
  TakeWallEntry(chair, index);
  return m_wall[static_cast<std::size_t>(index)].id;
}

// ---- Discards and claim options ----

int CMJRuleTable::DiscardTiles(int chair, const std::int32_t* ids) {
  // An invalid discard changes nothing.
  if (!ChairOk(chair) || !ids || !CTileDealTable::DiscardTiles(chair, ids)) return 0;
  m_replacementRun = 0;
  CloseKongWindow();
  int tile = -1;
  // The first id that is not negative stands for the whole discard: {-1, 57, ...} gives 57. If
  // there is none, up to DISCARD_MAX_TILES words are read.
  for (int i = 0; i < DISCARD_MAX_TILES && tile < 0; ++i) tile = ids[i];
  m_discards[chair].push_back(tile);
  m_lastDiscardTile = tile;
  if (IsDiscardWild(tile)) {
    OnWildDiscarded(chair, tile);
  } else {
    OnPlainDiscarded(chair, tile);
  }
  for (int c = 0; c < m_chairCount; ++c) {
    // The discarder has no claim on its own tile, nor has a chair that sits the claims out.
    if (c == chair || SitsOutClaims(c)) {
      m_claimOptions[c] = 0;
      continue;
    }
    // Only the next chair in turn may chow; the others are asked about pung and kong, and the win
    // test is added for each of them.
    const int mask =
        c == ChairBefore(chair) ? (CLAIM_PUNG | CLAIM_KONG | CLAIM_CHOW) : (CLAIM_PUNG | CLAIM_KONG);
    // A cleared record per chair keeps one chair's win test from leaving data for the next; only
    // the option bits are kept.
    WinRecord scratch;
    ClearWinRecord(&scratch);
    m_claimOptions[c] = GetClaimOptions(c, tile, &scratch, mask | CLAIM_WIN);
  }
  // This needs its own pass, because IsSoleClaimant compares the options of the whole table and
  // they must be complete first.
  for (int c = 0; c < m_chairCount; ++c) {
    m_claimFlags[c] = IsSoleClaimant(c, chair) ? CLAIM_FLAG_SOLE : 0;
  }
  return 1;
}

int CMJRuleTable::OnWildDiscarded(int chair, int) {
  if (!ChairOk(chair)) return 0;
  ++m_wildDiscards[chair];
  if (m_rules & RULE_WILD_DISCARD_RUN) {
    // The run belongs to one chair at a time. If chair 2 discards two wilds the run is 2, and a
    // wild from chair 1 neither takes it over nor breaks it; only a plain discard by chair 2 ends
    // it here.
    if (m_wildDiscardChair == -1) {
      m_wildDiscardChair = chair;
      m_wildDiscardRun = 1;
    } else if (m_wildDiscardChair == chair) {
      ++m_wildDiscardRun;
    }
  }
  return 0;
}

int CMJRuleTable::OnPlainDiscarded(int chair, int) {
  if ((m_rules & RULE_WILD_DISCARD_RUN) && m_wildDiscardChair == chair) {
    m_wildDiscardChair = -1;
    m_wildDiscardRun = 0;
  }
  return 0;
}

// The mask picks the tests to run, and the result combines the bits of those that passed. The rule
// word can still switch off chows and discard wins that the mask asks for.
int CMJRuleTable::GetClaimOptions(int chair, int tile, WinRecord* record, int mask) {
  if (!ChairOk(chair)) return 0;
  int options = 0;
  if (mask & CLAIM_PUNG) options |= CanPung(chair, tile) ? CLAIM_PUNG : 0;
  if (mask & CLAIM_KONG) options |= CanKong(chair, tile, 0x1) ? CLAIM_KONG : 0;
  if ((mask & CLAIM_CHOW) && !(m_rules & RULE_NO_CHOWS)) options |= CanChow(chair, tile) ? CLAIM_CHOW : 0;
  if ((mask & CLAIM_WIN) && !(m_rules & RULE_NO_DISCARD_WIN)) {
    WinRecord local;
    // The win test writes its findings into a record, so a caller that passes null gets a local
    // one.
    if (!record) {
      ClearWinRecord(&local);
      record = &local;
    }
    options |= BasicWinTest(chair, tile, record, SITUATION_DISCARD) ? CLAIM_WIN : 0;
  }
  return options;
}

int CMJRuleTable::CanPung(int chair, int tile) {
  if (!ChairOk(chair)) return 0;
  return PungTest(m_kindCounts[chair].data(), tile, m_wildTile, m_secondWildTile, m_rules);
}

int CMJRuleTable::CanKong(int chair, int tile, int mode) {
  if (!ChairOk(chair)) return 0;
  const std::int32_t* counts = m_kindCounts[chair].data();
  // The mode names the kind of kong: 0x1 on an offered tile, 0x4 concealed, 0x2 added to a laid
  // pung. Any other value gives 0.
  switch (mode) {
    case 0x1:
      return KongTest(counts, tile, m_wildTile, m_secondWildTile, m_rules);
    case 0x4:
      return ConcealedKongTest(counts, tile, m_wildTile, m_secondWildTile, m_rules, nullptr);
    case 0x2:
      return CanAddToPung(chair, tile);
    default:
      return 0;
  }
}

int CMJRuleTable::CanAddToPung(int chair, int tile) {
  if (!ChairOk(chair)) return 0;
  for (const MeldEntry& m : m_melds[chair][PUNGS]) {
    // A pung holds one kind, so comparing its first tile is enough. Only laid pungs are searched,
    // not the hand counts.
    if (SameKindTiles(m.tiles[0], tile)) return CLAIM_KONG;
  }
  return 0;
}

int CMJRuleTable::CanChow(int chair, int tile) {
  if (!ChairOk(chair)) return 0;
  return ChowTest(m_kindCounts[chair].data(), tile, m_wildTile, m_secondWildTile, m_rules);
}

int CMJRuleTable::FlowerTestFor(int chair, int tile) {
  if (!ChairOk(chair)) return 0;
  return FlowerTest(m_kindCounts[chair].data(), tile, m_wildTile, m_secondWildTile, m_rules);
}

int CMJRuleTable::CanWinWith(int chair, int tile) {
  if (tile == -1) return 0;
  WinRecord scratch;
  ClearWinRecord(&scratch);
  // The tile is tested as an own draw, so RULE_NO_DISCARD_WIN is not consulted here as it is in
  // GetClaimOptions.
  return BasicWinTest(chair, tile, &scratch, SITUATION_SELF_DRAWN);
}

int CMJRuleTable::IsSoleClaimant(int chair, int discarder) {
  if (!ChairOk(chair) || chair == discarder || m_claimOptions[chair] == 0) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c != chair && c != discarder && m_claimOptions[c] != 0) return 0;
  }
  if (!(m_claimOptions[chair] & CLAIM_CHOW)) return 1;
  // A sole claimant whose options include a chow must also be the chair next in turn after the
  // discarder.
  return chair == ChairBefore(discarder) ? 1 : 0;
}

int CMJRuleTable::ClearClaimOptions() {
  m_claimOptions.fill(0);
  m_claimFlags.fill(0);
  return 1;
}

int CMJRuleTable::AcceptsRequests() { return (m_stateBits & MJ_STATE_ROUND_OVER) ? 0 : 1; }
