// The test table's scripted chairs: who moves next, their turns, claims and robbed kongs as the
// script's takes choose, and the pacing that plays them for the program.
#include "tools/test_table_internal.h"

using namespace test_table_detail;

// Names the chair for the next scripted move without changing anything, so WaitingOnClient can ask
// it as freely as PlayMove. On an open discard it masks the engine's offers with the script's
// takes: offers of pung and kong (1 + 2) against takes of pung alone (1) leave a pung. The
// client's chair and chairs that have answered are skipped.
int CTestTable::Impl::NextMover() const {
  switch (m_phase) {
    case Phase::kTurn:
      return m_turn != Own() ? m_turn : -1;
    case Phase::kClaims:
    case Phase::kRobWindow: {
      int best = -1, bestPriority = 0;
      for (int c = 0; c < kChairs; ++c) {
        if (c == Own() || m_table.ClaimAnswered(c)) continue;
        const int takes = m_script.takes[static_cast<std::size_t>(c)];
        const int take = BestClaim(m_table.ClaimOptionsOf(c) & takes);
        if (m_phase == Phase::kRobWindow ? !m_robbers[static_cast<std::size_t>(c)] || !(takes & CLAIM_WIN)
                                         : take == 0)
          continue;
        // Every robber gets the same priority, and the strict comparison below keeps the first one
        // found, so the lowest chair number goes first on a tie.
        const int priority = m_phase == Phase::kRobWindow ? 400 : PriorityOf(c, take);
        if (best < 0 || priority > bestPriority) {
          best = c;
          bestPriority = priority;
        }
      }
      return best;
    }
    default:
      return -1;
  }
}

// Runs with m_lock held by Release or the pacer. A scripted turn takes two moves: the first draws,
// the next, with m_holdsDraw set, plays the turn. True means that a move was made, even one that
// ended the round.
bool CTestTable::Impl::PlayMove() {
  const int chair = NextMover();
  if (chair < 0) return false;
  // The engine judges its windows by tick counts, so they are refreshed before each move; a test
  // that pauses between moves would otherwise find them expired.
  m_table.HoldWindowsOpen();
  if (m_phase == Phase::kTurn) {
    if (!m_holdsDraw) {
      Draw(chair, nullptr);
    } else {
      PlayTurn(chair);
    }
  } else if (m_phase == Phase::kClaims) {
    PlayClaim(chair);
  } else {
    PlayRobbery(chair);
  }
  return true;
}

// Tries the self-drawn win, then the kong of four, then the added kong, and discards when none
// goes through. After a claim m_drawnTile is negative, which skips straight to the discard.
void CTestTable::Impl::PlayTurn(int chair) {
  const int takes = m_script.takes[static_cast<std::size_t>(chair)];
  const int drawn = m_drawnTile;
  if ((takes & CLAIM_WIN) && drawn >= 0 && m_table.CanWinSelfDrawn(chair, chair, drawn)) {
    WinRequestRecord win;
    win.head.chairId = chair;
    win.fromChair = chair;
    win.tile = drawn;
    win.situation = SITUATION_SELF_DRAWN;
    if (m_table.ValidateWinClaim(win) && m_table.ResolveWin(win) > 0) {
      EndRound(false);
      return;
    }
  }
  if ((takes & CLAIM_KONG) && drawn >= 0) {
    ClaimRequestRecord kong;
    kong.head.chairId = chair;
    kong.fromChair = chair;
    kong.tile = drawn;
    if (OtherTilesOfKind(chair, drawn, kong.handTiles) && m_table.ValidateConcealedKong(kong)) {
      m_table.ExecuteConcealedKong(kong);
      const int tile = Replacement(chair);
      PushMeld(NTF_KONG_FROM_HAND, chair, kong, tile);
      // The meld notice has gone out by now, with the negative tile, so the client sees the kong
      // before the round's end.
      if (tile < 0) EndRound(true);
      return;
    }
    // The copy may carry hand tiles from the search above; PungTilesOfKind overwrites all three
    // before either validation reads them.
    ClaimRequestRecord added = kong;
    added.kind = 0x2;
    if (PungTilesOfKind(chair, drawn, added.handTiles) && m_table.ValidateKongClaim(added) &&
        m_table.ValidateAddedKong(added)) {
      m_table.OnKongDeclared(added);
      std::int32_t reply[kKongReplyWords] = {};
      // With a possible robber the kong is not laid yet: ResolveRob finishes it once every robber
      // has passed.
      if (m_table.CollectOtherWins(added, reply) > 0) return OpenRobWindow(chair, added, reply);
      return FinishAddedKong(chair, added, nullptr);
    }
  }
  const int tile = drawn >= 0 ? drawn : m_table.FirstPlainHandTile(chair);
  if (!Discard(chair, tile, nullptr)) {
    ZfkLogWrite("test table: chair %d cannot discard tile %d", chair, tile);
    // A refused discard changes nothing, so in kTurn NextMover would name this chair again with
    // the same tile, without end.
    m_phase = Phase::kOver;
  }
}

bool CTestTable::Impl::PungTilesOfKind(int chair, int tile, std::int32_t out[3]) {
  for (const MeldEntry& m : m_table.Melds(chair, CMJRuleTable::PUNGS)) {
    if (GetTileKind(m.tiles[0], 0) == GetTileKind(tile, 0)) {
      std::copy(m.tiles, m.tiles + 3, out);
      return true;
    }
  }
  return false;
}

// Compares by kind but leaves out the tile itself by its id. If tiles 40 to 43 are one kind and 42
// was drawn, out becomes 40, 41, 43. On false, out may be partly filled.
bool CTestTable::Impl::OtherTilesOfKind(int chair, int tile, std::int32_t out[3]) {
  std::int32_t hand[kHandList];
  const int n = m_table.ListChairTiles(chair, hand, kHandList);
  int found = 0;
  for (int i = 0; i < n && found < 3; ++i) {
    if (hand[i] != tile && GetTileKind(hand[i], 0) == GetTileKind(tile, 0)) out[found++] = hand[i];
  }
  return found == 3;
}

bool CTestTable::Impl::BuildClaim(int chair, int claim, PendingClaim& p) {
  p = {};
  p.claim = claim;
  if (claim == CLAIM_WIN) {
    p.win.head.chairId = chair;
    p.win.fromChair = m_discarder;
    p.win.tile = m_claimTile;
    p.win.situation = SITUATION_DISCARD;
    return true;
  }
  std::int32_t hand[kHandList], out[2 * kHandList];
  const int n = m_table.ListChairTiles(chair, hand, kHandList);
  const int w1 = m_table.WildTile(), w2 = m_table.SecondWildTile();
  const RuleFlags rules = m_table.Rules();
  int found = 0;
  if (claim == CLAIM_PUNG) {
    found = CheckPung(hand, n, m_claimTile, w1, w2, rules, out) ? 2 : 0;
  } else if (claim == CLAIM_KONG) {
    found = CheckExposedKong(hand, n, m_claimTile, w1, w2, rules, out) ? 3 : 0;
  } else if (claim == CLAIM_CHOW) {
    found = CheckChow(hand, n, m_claimTile, w1, w2, rules, out, 2 * kHandList) ? 2 : 0;
  }
  // The order matters: out is filled by the checks, so it is read only after one has succeeded.
  if (found == 0 || out[0] < 0) return false;
  p.meld.head.chairId = chair;
  p.meld.fromChair = m_discarder;
  p.meld.tile = m_claimTile;
  // The claimed tile is not among these: two hand tiles complete a pung or chow, three a kong. For
  // a chow that can be made in several ways, the first pair listed is used.
  for (int i = 0; i < found; ++i) p.meld.handTiles[i] = out[i];
  return true;
}

int CTestTable::Impl::Validate(const PendingClaim& p) {
  m_table.HoldWindowsOpen();
  switch (p.claim) {
    case CLAIM_PUNG:
      return m_table.ValidatePungClaim(p.meld);
    case CLAIM_CHOW:
      return m_table.ValidateChowClaim(p.meld);
    case CLAIM_KONG:
      return m_table.ValidateExposedKong(p.meld);
    case CLAIM_WIN: {
      // The engine gets a copy, so the pending claim stays as it was built.
      WinRequestRecord win = p.win;
      return m_table.ValidateWinClaim(win);
    }
    default:
      return 0;
  }
}

// A claim that cannot be built or validated becomes a pass, so the chair has answered and is not
// picked again. A pass or a waiting claim may settle the discard, hence ResolveClaims; a claim
// carried out at once needs no such step.
void CTestTable::Impl::PlayClaim(int chair) {
  const int claim =
      BestClaim(m_table.ClaimOptionsOf(chair) & m_script.takes[static_cast<std::size_t>(chair)]);
  PendingClaim p;
  if (!BuildClaim(chair, claim, p) || !Validate(p)) {
    m_table.PassClaim(chair, 0);
  } else if (MustWait(p)) {
    m_pending[static_cast<std::size_t>(chair)] = p;
  } else {
    ExecuteClaim(chair, p, nullptr);
    return;
  }
  ResolveClaims();
}

void CTestTable::Impl::OpenRobWindow(int chair, const ClaimRequestRecord& kong, const std::int32_t* reply) {
  m_phase = Phase::kRobWindow;
  // Kept because the kong is laid, or robbed, only in a later move or request.
  m_robKong = kong;
  WinChanceNotice chance{};
  chance.kongChair = chair;
  chance.ownerChair = chair;
  chance.tile = kong.tile;
  chance.kongForm = kong.kind;
  for (int c = 0; c < kChairs; ++c) {
    m_robbers[static_cast<std::size_t>(c)] = reply[4 + c] != 0;
    // Words 4 to 7 of the reply hold the chairs' options. A chair that can win gets 8 plus the
    // pass flag 32, so 40; the others get 0.
    chance.claimFlags[c] = FlagsOf(reply[4 + c] & CLAIM_WIN);
  }
  PushRecord(NTF_WIN_CHANCE, chair, chance, WriteWinChance, WIN_CHANCE_BYTES);
  // Taken after the notice, this count marks a new window, and the pacer restarts the client's
  // time when it changes.
  m_discardEvent = m_events.size();
  for (int c = 0; c < kChairs; ++c) {
    if (c != Own() && m_robbers[static_cast<std::size_t>(c)] &&
        !(m_script.takes[static_cast<std::size_t>(c)] & CLAIM_WIN))
      m_table.PassClaim(c, 0);
  }
  ResolveRob();
}

void CTestTable::Impl::ResolveRob() {
  // The pacer calls this after ResolveClaims whichever window was open, so other phases must fall
  // through here.
  if (m_phase != Phase::kRobWindow) return;
  for (int c = 0; c < kChairs; ++c) {
    if (m_robbers[static_cast<std::size_t>(c)] && !m_table.ClaimAnswered(c)) return;
  }
  const int chair = m_robKong.head.chairId;
  if (chair != Own()) FinishAddedKong(chair, m_robKong, nullptr);
}

// The priorities are cleared before the kong is laid, and the round ends only after the answer or
// notice has gone out.
void CTestTable::Impl::FinishAddedKong(int chair, const ClaimRequestRecord& kong,
                                       const GameServerRequest* r) {
  m_table.ClearPriorities();
  m_table.ExecuteAddedKong(kong);
  const int tile = Replacement(chair);
  if (r) {
    Answer(*r, chair, RC_OK, DrawReply(chair, tile));
  } else {
    PushMeld(NTF_KONG_ON_PUNG, chair, kong, tile);
  }
  if (tile < 0) EndRound(true);
}

void CTestTable::Impl::PlayRobbery(int chair) {
  WinRequestRecord win;
  win.head.chairId = chair;
  win.fromChair = m_robKong.head.chairId;
  win.tile = m_robKong.tile;
  win.situation = SITUATION_ROB_KONG;
  win.kongForm = 0x2;
  m_table.HoldWindowsOpen();
  if (m_table.ValidateWinClaim(win) && m_table.ResolveWin(win) > 0) {
    EndRound(false);
    return;
  }
  // A refused win counts as a pass, which may have been the last answer the kong was waiting for.
  m_table.PassClaim(chair, 0);
  ResolveRob();
}

void CTestTable::Impl::Pace(DWORD firstMs, DWORD stepMs) {
  std::unique_lock lock(m_lock);
  for (int paced = 0;;) {
    // The wait gives up the lock, so requests go on being handled. If the next round was dealt
    // while PaceRound slept, m_rounds is already above paced and pacing resumes at once.
    m_cv.wait(lock, [&] { return m_closed || m_rounds > paced; });
    if (m_closed) return;
    paced = m_rounds;
    PaceRound(lock, firstMs, stepMs);
  }
}

void CTestTable::Impl::PaceRound(std::unique_lock<std::mutex>& lock, DWORD firstMs, DWORD stepMs) {
  auto next = m_roundStart + std::chrono::milliseconds(firstMs);
  const auto claimWindow = std::chrono::seconds(m_script.claimSeconds + 1);
  std::size_t openDiscard = 0;  // the events at the discard the client was seen to owe an answer
  auto openSince = std::chrono::steady_clock::now();
  const int round = m_rounds;
  for (;;) {
    m_cv.wait_until(lock, next, [&] { return m_closed; });
    // Looked at after the wait: the round may have ended, and the client's ready dealt the next,
    // while the pacer slept; that round is paced from its own start.
    if (m_closed || m_phase == Phase::kOver || m_rounds != round) break;
    const auto now = std::chrono::steady_clock::now();
    // Read before PlayMove, which can change the phase and the answers.
    const bool owes = !m_table.ClaimAnswered(Own()) &&
                      (m_phase == Phase::kClaims ||
                       (m_phase == Phase::kRobWindow && m_robbers[static_cast<std::size_t>(Own())]));
    // The client's time starts only when no scripted move is left. It is checked once a step: with
    // 10 claim seconds the window is 11 seconds, so steps of 2 seconds pass for the client about
    // 12 seconds after the offer was first seen open.
    if (!PlayMove() && owes) {
      if (openDiscard != m_discardEvent) {
        openDiscard = m_discardEvent;
        openSince = now;
      } else if (now - openSince >= claimWindow) {
        m_table.PassClaim(Own(), 0);
        ResolveClaims();
        ResolveRob();
      }
    }
    // Counted from this step's own time, so a late wake-up does not lead to a burst of moves
    // catching up.
    next = now + std::chrono::milliseconds(stepMs);
  }
}
