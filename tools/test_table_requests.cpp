// The test table's answers to the client's requests: the first-run requests, and the game's
// requests checked by the engine against the round's state.
#include "tools/test_table_internal.h"

using namespace test_table_detail;

void CTestTable::Impl::OnRequest(const GameServerRequest& r) {
  {
    std::lock_guard lock(m_lock);
    if (m_closed) return;
    m_answered = false;
    GameReqHead head;
    const bool haveHead = ParseGameReqHead(r.data.data(), r.data.size(), &head);
    switch (r.code) {
      case REQ_VERSION_CHECK: {
        const std::int32_t version[7] = {kVersionMajor, 0, 0, 0, 0, 0, 0};
        Answer(r, -1, RC_OK, WordsToBytes(version, 7));
        break;
      }
      case REQ_KEEPALIVE:
      case REQ_LEAVE_TABLE:
        Answer(r, haveHead ? head.chairId : -1, RC_OK);
        break;
      case REQ_ENTER_TABLE: {
        // A table whose round has not begun is entered without data, so the client shows its
        // start button; entering while the round runs (a return to the table) gives the table
        // as the client's chair sees it, and the client rebuilds it.
        if (m_phase == Phase::kBeforeRound) {
          Answer(r, Own(), RC_ENTER_OK);
          for (GarbledNotice& n : m_onEntry) Push(n.id, -1, std::move(n.data));
          m_onEntry.clear();
          break;
        }
        std::vector<std::int32_t> view(CQuboRuleTable::VIEW_STATE_SIZE / 4);
        m_table.FillViewState(view.data(), CQuboRuleTable::VIEW_STATE_SIZE, Own(), 0);
        Answer(r, Own(), RC_ENTER_OK, WordsToBytes(view.data(), view.size()));
        break;
      }
      default:
        if (!haveHead) {
          Refuse(r, -1, RC_FAILED, "a record shorter than its head");
        } else if (head.chairId != Own()) {
          Refuse(r, head.chairId, RC_FAILED, "not the client's chair");
        } else {
          OnGameRequest(r, head);
        }
        break;
    }
    if (!m_answered) Answer(r, haveHead ? head.chairId : -1, RC_OK);
    ++m_requests;
  }
  m_cv.notify_all();
}

void CTestTable::Impl::OnGameRequest(const GameServerRequest& r, const GameReqHead& head) {
  const void* data = r.data.data();
  const std::size_t size = r.data.size();
  switch (r.code) {
    case REQ_READY:
      // Ready before the first round or after a round's end deals the next.
      if (m_phase != Phase::kBeforeRound && m_phase != Phase::kOver)
        return Refuse(r, Own(), RC_FAILED, "the round is in play");
      Answer(r, Own(), RC_OK);
      return StartRound(head);
    case REQ_CLAIM_PUNG:
    case REQ_CLAIM_CHOW:
      // The claims that only announce: the requests that lay the meld decide.
      return;
    case REQ_PASS:
      return OnPass(r);
    case REQ_DRAW:
      return OnDraw(r);
    case REQ_DISCARD: {
      DiscardRequestRecord rec;
      if (!ParseDiscardRequest(data, size, &rec))
        return Refuse(r, Own(), RC_DISCARD_REFUSED, "a bad discard record");
      return OnDiscard(r, rec);
    }
    case REQ_WIN: {
      WinRequestRecord rec;
      if (!ParseWinRequest(data, size, &rec)) return Refuse(r, Own(), RC_FAILED, "a bad win record");
      return OnWinRequest(r, rec);
    }
    case REQ_FLOWER:
      // The game's tiles hold no flowers: the engine never takes one.
      return Refuse(r, Own(), RC_FAILED, "no flower");
    default: {
      ClaimRequestRecord rec;
      if (!ParseClaimRequest(data, size, &rec)) return Refuse(r, Own(), RC_FAILED, "a bad claim record");
      if (r.code == REQ_CLAIM_KONG) return OnKongClaim(r, rec);
      return OnClaimRequest(r, rec);
    }
  }
}

void CTestTable::Impl::OnPass(const GameServerRequest& r) {
  if (m_phase == Phase::kClaims || m_phase == Phase::kRobWindow) {
    // A pass also gives up the client's claim that waits.
    m_ownPending = {};
    if (!m_table.ClaimAnswered(Own())) m_table.PassClaim(Own(), 0);
    ResolveClaims();
    ResolveRob();
  }
  Answer(r, Own(), RC_OK);
}

void CTestTable::Impl::OnDraw(const GameServerRequest& r) {
  if (m_phase == Phase::kClaims && ChairBefore(m_discarder) == Own()) {
    // The draw while the own claim window is open gives up the claims; the scripted chairs'
    // answers to the discard come first, as a server takes the claims before the next draw.
    if (!m_table.ClaimAnswered(Own())) m_table.PassClaim(Own(), 0);
    ResolveClaims();
    while (m_phase == Phase::kClaims && NextMover() >= 0) PlayMove();
  }
  if (!OwnTurn() || m_holdsDraw) return Refuse(r, Own(), RC_FAILED, "not the client's draw");
  Draw(Own(), &r);
}

void CTestTable::Impl::OnDiscard(const GameServerRequest& r, const DiscardRequestRecord& rec) {
  if (!OwnTurn() || !m_holdsDraw) return Refuse(r, Own(), RC_DISCARD_REFUSED, "not the client's discard");
  int tile = -1;
  if (rec.count == 1) {
    tile = rec.tiles[0];
  } else if (rec.count == 0 && rec.automatic) {
    tile = m_table.FirstPlainHandTile(Own());
  }
  if (tile < 0 || !Discard(Own(), tile, &r))
    Refuse(r, Own(), RC_DISCARD_REFUSED, "a tile the chair does not hold");
}

void CTestTable::Impl::OnClaimRequest(const GameServerRequest& r, const ClaimRequestRecord& rec) {
  m_table.HoldWindowsOpen();
  if (r.code == REQ_KONG_CONCEALED) {
    if (!OwnTurn() || !m_holdsDraw || !m_table.ValidateConcealedKong(rec))
      return Refuse(r, Own(), RC_FAILED, "the engine refuses the kong");
    m_table.ExecuteConcealedKong(rec);
    const int tile = Replacement(Own());
    Answer(r, Own(), RC_OK, DrawReply(Own(), tile));
    if (tile < 0) EndRound(true);
    return;
  }
  if (r.code == REQ_KONG_ADDED) {
    if (!(m_phase == Phase::kTurn || m_phase == Phase::kRobWindow) || m_turn != Own() ||
        !m_table.ValidateAddedKong(rec))
      return Refuse(r, Own(), RC_FAILED, "the engine refuses the kong");
    if (m_table.RobbedKongMustWait(rec)) return Answer(r, Own(), RC_PENDING);
    return FinishAddedKong(Own(), rec, &r);
  }
  // The claims on the open discard: pung, chow and exposed kong.
  PendingClaim p;
  p.claim = r.code == REQ_PUNG           ? CLAIM_PUNG
            : r.code == REQ_CHOW         ? CLAIM_CHOW
            : r.code == REQ_KONG_EXPOSED ? CLAIM_KONG
                                         : 0;
  p.meld = rec;
  if (m_phase != Phase::kClaims || p.claim == 0 || !Validate(p))
    return Refuse(r, Own(), RC_FAILED, "the engine refuses the claim");
  if (MustWait(p)) {
    m_ownPending = p;
    Answer(r, Own(), RC_PENDING);
    return ResolveClaims();
  }
  ExecuteClaim(Own(), p, &r);
}

void CTestTable::Impl::OnKongClaim(const GameServerRequest& r, const ClaimRequestRecord& rec) {
  m_table.HoldWindowsOpen();
  const bool added = rec.kind == 0x2;
  if ((added ? !OwnTurn() : m_phase != Phase::kClaims) || !m_table.ValidateKongClaim(rec))
    return Refuse(r, Own(), RC_FAILED, "the engine refuses the kong claim");
  std::int32_t reply[kKongReplyWords] = {};
  if (added) m_table.OnKongDeclared(rec);
  const int robbers = m_table.CollectOtherWins(rec, reply);
  Answer(r, Own(), RC_OK, WordsToBytes(reply, kKongReplyWords));
  if (!added || robbers == 0) return;
  OpenRobWindow(Own(), rec, reply);
}

void CTestTable::Impl::OnWinRequest(const GameServerRequest& r, const WinRequestRecord& rec) {
  m_table.HoldWindowsOpen();
  const bool selfDrawn = rec.situation & SITUATION_SELF_DRAWN;
  const bool robbing = rec.situation & SITUATION_ROB_KONG;
  const bool phaseFits = selfDrawn ? OwnTurn() && m_holdsDraw
                         : robbing ? m_phase == Phase::kRobWindow
                                   : m_phase == Phase::kClaims;
  WinRequestRecord win = rec;
  if (!phaseFits || !m_table.ValidateWinClaim(win))
    return Refuse(r, Own(), m_table.ResultCodeFor(Own()), "the engine refuses the win");
  if (!selfDrawn && !robbing && m_table.WinMustWait(win)) {
    m_ownPending = {};
    m_ownPending.claim = CLAIM_WIN;
    m_ownPending.win = win;
    Answer(r, Own(), RC_PENDING);
    return ResolveClaims();
  }
  if (m_table.ResolveWin(win) <= 0) return Refuse(r, Own(), m_table.ResultCodeFor(Own()), "no winning hand");
  Answer(r, Own(), RC_OK);
  EndRound(false);
}
