// The test table's round: the wire (notices, answers and the events they make), the start and end of
// the round, draws, discards, and the claims on an open discard as the engine orders them.
#include "tools/test_table_internal.h"

using namespace test_table_detail;

// Moves a round through its phases on top of the engine in m_table. StartRound leaves the banker
// in kTurn with a tile to discard, Discard opens kClaims, and ResolveClaims either passes the turn
// on or has ExecuteClaim give it to the claimant or end the round in kOver. m_phase, m_turn and
// m_holdsDraw together say who may act and whether that chair draws or discards next. A request
// pointer marks the client's own action and is null where no answer is due. Notices and answers
// all end in Record, which shows an event to the sink before storing it.
void CTestTable::Impl::Record(TableEvent event) {
  if (m_sink) m_sink(event);
  m_events.push_back(std::move(event));
}

void CTestTable::Impl::Push(std::int32_t id, int chair, std::vector<std::uint8_t> bytes) {
  // The bytes are sent before they are moved into the event; the other way round an empty notice
  // would go out.
  m_server.PushNotification(id, bytes);
  TableEvent e;
  e.kind = TableEvent::Kind::kNotice;
  e.id = id;
  e.chair = chair;
  e.data = std::move(bytes);
  Record(std::move(e));
}

void CTestTable::Impl::Answer(const GameServerRequest& r, int chair, std::int32_t code,
                              std::vector<std::uint8_t> data) {
  if (r.replyWanted) m_server.SendReply(r.sequence, code, data);
  TableEvent e;
  e.kind = TableEvent::Kind::kRequest;
  e.id = r.code;
  e.chair = chair;
  e.answered = r.replyWanted;
  // The event of a request that wanted no reply carries code 0, whatever code the caller passed.
  e.code = r.replyWanted ? code : 0;
  e.data = std::move(data);
  Record(std::move(e));
  // Set even when nothing was sent: OnRequest reads it to decide whether it still owes the default
  // RC_OK.
  m_answered = true;
}

void CTestTable::Impl::Refuse(const GameServerRequest& r, int chair, std::int32_t code, const char* why) {
  ZfkLogWrite("test table: request %d of chair %d refused (%s)", r.code, chair, why);
  Answer(r, chair, code);
}

void CTestTable::Impl::StartRound(const GameReqHead& head) {
  // Only a later round has a last result to prepare from, and only then do the turn and claim
  // fields hold leftovers to clear.
  if (m_rounds > 0) {
    m_table.PrepareRound(m_lastResult.data(), static_cast<int>(m_lastResult.size() * 4), 0);
    m_turn = m_discarder = m_claimTile = m_drawnTile = m_winner = -1;
    m_holdsDraw = false;
    m_pending = {};
    m_ownPending = {};
    m_robKong = {};
    m_robbers = {};
    m_draws = 0;
  }
  // The engine counts rounds from 0 and the events from 1: the first round is SetRound(0), then
  // m_rounds goes up and the start event carries 1.
  m_table.SetRound(m_rounds);
  for (int c = 0; c < kChairs; ++c) {
    const std::int32_t words[8] = {c == Own() ? head.userId : 0, head.roomId, head.tableId, c, 0, 0, 0, 0};
    Push(NTF_READY, c, WordsToBytes(words, 8));
  }
  m_table.SetGameId("qubo test table");
  int chair = -1;
  const int started = m_table.StartGame(&chair, StartTerms{});
  // On failure m_rounds stays as it was, and kOver lets the client's next ready request try again.
  // The ready notices are already out by then.
  if (started != START_OK) {
    ZfkLogWrite("test table: the round does not start (%d, chair %d)", started, chair);
    m_phase = Phase::kOver;
    return;
  }
  m_table.SetFullClaimWait(m_script.fullClaimWait);
  m_phase = Phase::kTurn;
  m_turn = m_table.Banker();
  // The banker is dealt its extra tile, so the round opens with a discard and not with a draw.
  m_holdsDraw = true;
  m_drawnTile = m_table.BankerLastTile();
  m_roundStart = std::chrono::steady_clock::now();
  ++m_rounds;
  TableEvent e;
  e.kind = TableEvent::Kind::kRoundStart;
  e.id = m_rounds;
  e.chair = m_turn;
  Record(std::move(e));

  std::vector<std::int32_t> small(CQuboRuleTable::SMALL_STATE_SIZE / 4);
  m_table.FillSmallState(small.data(), CQuboRuleTable::SMALL_STATE_SIZE, Own(), 0);
  Push(NTF_ROUND_START, Own(), WordsToBytes(small.data(), small.size()));
  DealHandNotice deal{};
  deal.chair = Own();
  deal.count = m_table.ListChairTiles(Own(), deal.codes, NOTICE_CODE_LIST);
  PushRecord(NTF_DEAL_HAND, Own(), deal, WriteDealHand, 12 + 4 * NOTICE_CODE_LIST);
}

void CTestTable::Impl::EndRound(bool drawn) {
  // The flags, the drawn mark and the state bit go in before the result is built from the engine's
  // state.
  m_table.SetRoundEndFlags();
  if (drawn) m_table.MarkDrawn();
  m_table.SetStateBits(MJ_STATE_ROUND_OVER);
  const int size = m_table.GetResultRecordSize();
  std::vector<std::int32_t> record(static_cast<std::size_t>(size / 4));
  m_table.BuildRoundResult(record.data(), size, 0, 0);
  // Kept for the next StartRound, which hands it to PrepareRound.
  m_lastResult = record;
  m_winner = drawn ? -1 : m_table.FirstWinner();
  m_phase = Phase::kOver;
  Push(NTF_ROUND_END, m_winner, WordsToBytes(record.data(), record.size()));
  TableEvent e;
  e.kind = TableEvent::Kind::kRoundEnd;
  e.id = m_winner;
  e.chair = m_winner;
  Record(std::move(e));
}

std::vector<std::uint8_t> CTestTable::Impl::DrawReply(int chair, int tile) {
  // With no tile (-1) the wall position is -1 too and the win flag stays 0, so a failed
  // replacement draw can use the same reply.
  std::int32_t words[kDrawReplyWords] = {chair, tile, tile >= 0 ? m_table.FindWallPos(tile) : -1, 0};
  if (tile >= 0 && m_table.CanWinSelfDrawn(chair, chair, tile)) words[3] = kReplyWinFlag;
  return WordsToBytes(words, kDrawReplyWords);
}

void CTestTable::Impl::Draw(int chair, const GameServerRequest* r) {
  m_table.HoldWindowsOpen();
  m_table.MakeCurrent(chair);
  // Reaching kMaxDraws counts as an exhausted wall: both give -1, and the round ends as drawn.
  // Replacement tiles do not count towards m_draws.
  const int index = m_draws < kMaxDraws && !m_table.IsWallExhausted() ? m_table.DrawTile(chair) : -1;
  if (index < 0) {
    if (r) Answer(*r, chair, RC_NO_TILE);
    EndRound(true);
    return;
  }
  ++m_draws;
  m_table.EnterDrawnState();
  m_table.RestartTurn();
  const int tile = m_table.GetWall()[static_cast<std::size_t>(index)].id;
  m_phase = Phase::kTurn;
  m_turn = chair;
  m_holdsDraw = true;
  m_drawnTile = tile;
  // The client's reply goes out before the draw notice, which is pushed for its own draw as well.
  if (r) Answer(*r, chair, RC_OK, DrawReply(chair, tile));
  // Another chair's draw shows no face.
  const TileDrawnNotice notice{chair, chair == Own() ? tile : TileFaceDown, index};
  PushRecord(NTF_DRAW, chair, notice, WriteTileDrawn, TILE_DRAWN_BYTES);
}

// Returns false, with phase, turn and pending claims untouched, when the engine refuses the tile;
// the caller then still owes the client its answer.
bool CTestTable::Impl::Discard(int chair, int tile, const GameServerRequest* r) {
  std::int32_t ids[DISCARD_MAX_TILES];
  FillMinusOne(ids, DISCARD_MAX_TILES);
  ids[0] = tile;
  m_table.HoldWindowsOpen();
  if (!m_table.DiscardTiles(chair, ids)) return false;
  m_table.SetBit100();
  // The engine already looks to the next chair here, while m_turn keeps naming the discarder until
  // the claims are settled.
  m_table.MakeCurrent(ChairBefore(chair));
  m_phase = Phase::kClaims;
  m_discarder = chair;
  m_claimTile = tile;
  m_holdsDraw = false;
  m_drawnTile = -1;
  m_pending = {};
  m_ownPending = {};
  if (r) Answer(*r, chair, RC_OK);
  DiscardNotice notice{};
  notice.chair = chair;
  notice.tile = tile;
  for (int c = 0; c < kChairs; ++c) notice.claimFlags[c] = FlagsOf(m_table.ClaimOptionsOf(c));
  PushRecord(NTF_DISCARD, chair, notice, WriteDiscardNotice, DISCARD_NOTICE_BYTES);
  // The index just past the discard notice, where the events that follow this discard begin.
  m_discardEvent = m_events.size();
  // A scripted chair that takes none of what it is offered passes at once.
  for (int c = 0; c < kChairs; ++c) {
    if (c == Own() || c == chair) continue;
    const int options = m_table.ClaimOptionsOf(c);
    // With "takes 3 pung" the mask is 1: offered pung and chow (5), chair 3 keeps its window open
    // since 5 & 1 is 1; offered only a chow (4), it passes here.
    if (options != 0 && (options & m_script.takes[static_cast<std::size_t>(c)]) == 0) m_table.PassClaim(c, 0);
  }
  ResolveClaims();
  return true;
}

// Asks about all chairs, the discarder and those offered nothing included, so the engine must
// count these as answered for play to go on.
bool CTestTable::Impl::AllAnswered() const {
  for (int c = 0; c < kChairs; ++c) {
    if (!m_table.ClaimAnswered(c)) return false;
  }
  return true;
}

int CTestTable::Impl::PriorityOf(int chair, int claim) const {
  // No claim ranks 0 without asking the engine. The rank of a real claim depends on the discarder
  // as well as on the claimant.
  return claim ? m_table.ClaimPriorityOf(chair, m_discarder, claim) : 0;
}

int CTestTable::Impl::MustWait(const PendingClaim& p) {
  m_table.HoldWindowsOpen();
  switch (p.claim) {
    case CLAIM_PUNG:
      return m_table.PungMustWait(p.meld);
    case CLAIM_CHOW:
      return m_table.ChowMustWait(p.meld);
    case CLAIM_KONG:
      return m_table.KongMustWait(p.meld);
    case CLAIM_WIN:
      return m_table.WinMustWait(p.win);
    default:
      return 0;
  }
}

// Called after each pass or new claim, and does nothing until the claims can be settled. It
// executes scripted claims only; a waiting claim of the client can hold them back and keeps the
// phase in kClaims.
void CTestTable::Impl::ResolveClaims() {
  if (m_phase != Phase::kClaims) return;
  int best = -1;
  for (int c = 0; c < kChairs; ++c) {
    const int claim = m_pending[static_cast<std::size_t>(c)].claim;
    // The comparison is strict, so of two equal claims the lower chair number stays best.
    if (claim && (best < 0 ||
                  PriorityOf(c, claim) > PriorityOf(best, m_pending[static_cast<std::size_t>(best)].claim)))
      best = c;
  }
  const bool all = AllAnswered();
  if (best >= 0) {
    // A copy, because ExecuteClaim clears m_pending before it reads the claim.
    const PendingClaim p = m_pending[static_cast<std::size_t>(best)];
    const bool ownAbove =
        m_ownPending.claim && PriorityOf(Own(), m_ownPending.claim) > PriorityOf(best, p.claim);
    // Once all chairs have answered, the best claim goes ahead without asking the engine whether
    // it must wait. The client's claim blocks it only when it ranks strictly higher.
    if (!ownAbove && (all || !MustWait(p))) {
      ExecuteClaim(best, p, nullptr);
      return;
    }
  }
  // Nobody claims: the turn goes to the chair before the discarder, so after chair 2's discard
  // chair 1 is next, and it has to draw first.
  if (all && best < 0 && !m_ownPending.claim) {
    m_table.ClearPriorities();
    m_phase = Phase::kTurn;
    m_turn = ChairBefore(m_discarder);
    m_holdsDraw = false;
    m_drawnTile = -1;
  }
}

int CTestTable::Impl::Replacement(int chair) {
  const int tile = m_table.DrawReplacement(chair);
  // Phase and turn stay as they were; the caller sees -1 and ends the round as drawn.
  if (tile < 0) return -1;
  m_phase = Phase::kTurn;
  m_turn = chair;
  m_holdsDraw = true;
  m_drawnTile = tile;
  return tile;
}

void CTestTable::Impl::PushMeld(std::int32_t id, int chair, const ClaimRequestRecord& rec, int replacement) {
  MeldNotice notice{};
  notice.chair = chair;
  notice.fromChair = rec.fromChair;
  notice.tiles[0] = rec.tile;
  for (int i = 0; i < 3; ++i) notice.tiles[i + 1] = rec.handTiles[i];
  // For another chair the replacement shows face down, though its place in the wall is still
  // given.
  notice.replacement = replacement < 0 ? -1 : (chair == Own() ? replacement : TileFaceDown);
  notice.replacementWall = replacement < 0 ? -1 : m_table.FindWallPos(replacement);
  PushRecord(id, chair, notice, WriteMeldNotice, MELD_NOTICE_BYTES);
}

// Takes the claim as won against the others. p must not refer into m_pending or m_ownPending,
// which are cleared first. The client learns the outcome from its reply, a scripted chair's meld
// from notices.
void CTestTable::Impl::ExecuteClaim(int chair, const PendingClaim& p, const GameServerRequest* r) {
  m_pending = {};
  m_ownPending = {};
  m_table.ClearPriorities();
  const bool own = r != nullptr;
  switch (p.claim) {
    case CLAIM_WIN:
      if (m_table.ResolveWin(p.win) <= 0) {
        if (r) Answer(*r, chair, m_table.ResultCodeFor(chair));
        // The refused win becomes a pass. With the pending claims cleared, the nested
        // ResolveClaims finds no scripted claim to execute, so this cannot loop.
        m_table.PassClaim(chair, 0);
        ResolveClaims();
        return;
      }
      if (r) Answer(*r, chair, RC_OK);
      EndRound(false);
      return;
    case CLAIM_PUNG:
    case CLAIM_CHOW: {
      const bool pung = p.claim == CLAIM_PUNG;
      if (pung) {
        m_table.ExecutePung(p.meld);
      } else {
        m_table.ExecuteChow(p.meld);
      }
      m_phase = Phase::kTurn;
      m_turn = chair;
      // No tile was drawn, but the claimant must discard next, and OnDiscard accepts that only
      // with this flag set.
      m_holdsDraw = true;
      m_drawnTile = -1;
      if (own) {
        Answer(*r, chair, RC_OK);
        return;
      }
      ActionNotice announce{chair};
      PushRecord(pung ? NTF_PUNG_ANNOUNCE : NTF_CHOW_ANNOUNCE, chair, announce, WriteActionNotice,
                 ACTION_NOTICE_BYTES);
      PushMeld(pung ? NTF_PUNG : NTF_CHOW, chair, p.meld, -1);
      return;
    }
    case CLAIM_KONG: {
      m_table.ExecuteExposedKong(p.meld);
      const int tile = Replacement(chair);
      if (own) Answer(*r, chair, RC_OK, DrawReply(chair, tile));
      if (!own) PushMeld(NTF_KONG_EXPOSED, chair, p.meld, tile);
      // Comes after the reply or the meld notice, so the kong is reported before the round's end.
      if (tile < 0) EndRound(true);
      return;
    }
    default:
      return;
  }
}
