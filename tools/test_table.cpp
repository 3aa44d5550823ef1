// The test table: the round on the rules engine, the client's requests and the scripted chairs.
#include "tools/test_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "mjrules/claims.h"
#include "mjrules/qubo_rule_table.h"
#include "mjrules/table_helpers.h"
#include "mjrules/win_checks.h"
#include "net/base/game_notices.h"
#include "net/base/game_requests.h"
#include "net/base/zfk_log.h"
#include "net/client/game_ids.h"
#include "platform/base/clock.h"
#include "tools/game_server.h"

namespace {

constexpr int kChairs = 4;
constexpr int kWallTiles = 136;
constexpr int kHandList = 32;
// More draws than the wall has tiles cannot happen; the count stops a round that would.
constexpr int kMaxDraws = 136;
// The notice id of the ready state is the request's.
constexpr std::int32_t NTF_READY = REQ_READY;
// The version the first-run script answers: 17.0.
constexpr std::int32_t kVersionMajor = 17;
// The draw and replacement reply and the kong claim reply, in words.
constexpr int kDrawReplyWords = 8;
constexpr int kKongReplyWords = 12;
constexpr std::int32_t kReplyWinFlag = 0x8;
constexpr std::int32_t kPassFlag = 0x20;

// The rooms requests the table answers as the first-run script does, and the game's requests.
constexpr std::int32_t kHandledIds[] = {
    REQ_VERSION_CHECK, REQ_KEEPALIVE,    REQ_LEAVE_TABLE,    REQ_ENTER_TABLE, REQ_READY,      REQ_DISCARD,
    REQ_DRAW,          REQ_PASS,         REQ_CLAIM_PUNG,     REQ_CLAIM_KONG,  REQ_CLAIM_CHOW, REQ_PUNG,
    REQ_CHOW,          REQ_KONG_EXPOSED, REQ_KONG_CONCEALED, REQ_KONG_ADDED,  REQ_FLOWER,     REQ_WIN};

int ChairBefore(int chair) { return (chair + kChairs - 1) % kChairs; }

std::vector<std::uint8_t> WordsToBytes(const std::int32_t* words, std::size_t n) {
  std::vector<std::uint8_t> out(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    const auto w = static_cast<std::uint32_t>(words[i]);
    for (int b = 0; b < 4; ++b)
      out[i * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(w >> (8 * b));
  }
  return out;
}

// The claim flag word a chair's options give: the claims, and pass beside any of them.
std::int32_t FlagsOf(int options) {
  const int claims = options & (CLAIM_PUNG | CLAIM_KONG | CLAIM_CHOW | CLAIM_WIN);
  return claims ? claims | kPassFlag : 0;
}

// The best of the claims in options: win, kong, pung, chow.
int BestClaim(int options) {
  for (int claim : {CLAIM_WIN, CLAIM_KONG, CLAIM_PUNG, CLAIM_CHOW}) {
    if (options & claim) return claim;
  }
  return 0;
}

// The game's rules table with the script's dice, banker and wall, and the claim windows held open:
// the table, not the clock, decides when a window closes.
class ScriptedRuleTable final : public CQuboRuleTable {
 public:
  explicit ScriptedRuleTable(const TableScript& script)
      : CQuboRuleTable(ConfigFor(script)), m_script(script) {}

  static TableConfig ConfigFor(const TableScript& script) {
    TableConfig config;
    config.turnTimeLimitSecs = script.turnSeconds;
    config.claimTimeoutSecs = script.claimSeconds;
    config.rules =
        script.chowAllowed ? (GAME_RULE_FLAGS & ~RULE_NO_CHOWS) : (GAME_RULE_FLAGS | RULE_NO_CHOWS);
    return config;
  }

  void RollDice() override {
    for (std::size_t i = 0; i < 4; ++i) m_dice[i] = m_script.dice[i];
  }
  int ChooseBankerChair() override { return m_script.banker; }
  void Shuffle() override { LayWall(); }

  void HoldWindowsOpen() {
    const DWORD now = GetTickCount();
    m_dealTick = now;
    if (m_kongTime != 0) m_kongTime = now;
    for (int c = 0; c < CHAIRS; ++c) {
      if (m_claimPriority[static_cast<std::size_t>(c)] != 0)
        m_priorityStart[static_cast<std::size_t>(c)] = now;
    }
  }
  void SetFullClaimWait(int value) { m_anyChairMarked = value; }
  // Claims that waited keep their priority only while their discard is open.
  void ClearPriorities() { m_claimPriority.fill(0); }
  void MarkDrawn() { m_mode |= ROUND_DRAWN; }
  void SetGameId(const char* id) {
    std::memset(m_gameId, 0, sizeof m_gameId);
    std::strncpy(m_gameId, id, sizeof m_gameId - 1);
  }
  // The tile the banker was dealt last: the one it discards first.
  int BankerLastTile() const { return m_bankerLast; }

 private:
  // Lays the script's tiles where the deal and the draws from both ends will take them, the
  // wild indicator at its place and the rest in the seed's order.
  void LayWall() {
    m_banker = m_script.banker;
    const int start = GetWallStart();
    const int saved = m_wallPosition;
    m_wallPosition = start;
    const int wild = GetWildPosition();
    m_wallPosition = saved;

    std::vector<std::int32_t> at(kWallTiles, -1);
    std::array<bool, kWallTiles> used{};
    const auto idOf = [&](int kind) {
      for (int id = 0; id < kWallTiles; ++id) {
        if (!used[static_cast<std::size_t>(id)] && GetTileKind(id, 0) == kind) {
          used[static_cast<std::size_t>(id)] = true;
          return id;
        }
      }
      return -1;  // the script's reader allows four of a kind
    };
    // The deal's places, chair by chair in the order they are dealt (the engine's deal).
    std::array<std::vector<int>, kChairs> dealt;
    int p = start;
    const auto deal = [&](int chair, int count) {
      for (int k = 0; k < count; ++k) dealt[static_cast<std::size_t>(chair)].push_back(p++ % kWallTiles);
    };
    for (int round = 0; round < 3; ++round) {
      for (int i = 0, chair = m_banker; i < kChairs; ++i, chair = ChairBefore(chair)) deal(chair, 4);
    }
    deal(m_banker, 2);
    for (int i = 1, chair = ChairBefore(m_banker); i < kChairs; ++i, chair = ChairBefore(chair))
      deal(chair, 1);
    for (int c = 0; c < kChairs; ++c) {
      const std::vector<int>& hand = m_script.hands[static_cast<std::size_t>(c)];
      for (std::size_t i = 0; i < hand.size(); ++i) at[static_cast<std::size_t>(dealt[c][i])] = idOf(hand[i]);
    }
    const int head = (start + 13 * kChairs + 1) % kWallTiles;
    for (std::size_t i = 0; i < m_script.draws.size(); ++i)
      at[static_cast<std::size_t>((head + static_cast<int>(i)) % kWallTiles)] = idOf(m_script.draws[i]);
    int counter = 0;
    for (int kind : m_script.replacements) {
      int skipped = 0;
      const int index = WallTailIndex(start, wild, kWallTiles, &counter, &skipped);
      at[static_cast<std::size_t>(index)] = idOf(kind);
    }
    if (m_script.indicator >= 0) at[static_cast<std::size_t>(wild)] = idOf(m_script.indicator);
    // The rest in the seed's order (the generator's numbers are the same on every system).
    std::vector<std::int32_t> rest;
    for (int id = 0; id < kWallTiles; ++id) {
      if (!used[static_cast<std::size_t>(id)]) rest.push_back(id);
    }
    std::mt19937 random(m_script.seed);
    for (std::size_t i = rest.size(); i > 1; --i) std::swap(rest[i - 1], rest[random() % i]);
    std::size_t next = 0;
    for (std::int32_t& id : at) {
      if (id < 0) id = rest[next++];
    }
    m_bankerLast = at[static_cast<std::size_t>(dealt[m_banker].back())];
    m_wall.clear();
    BuildWall(at);
  }

  TableScript m_script;
  int m_bankerLast = -1;
};

// A claim a scripted chair or the client made that the engine makes wait.
struct PendingClaim {
  int claim = 0;  // CLAIM_* bit; 0 none
  ClaimRequestRecord meld;
  WinRequestRecord win;
};

}  // namespace

std::string TableEvent::Line() const {
  char text[160];
  switch (kind) {
    case Kind::kRequest:
      if (answered) {
        std::snprintf(text, sizeof text, "request %d chair %d -> %d", id, chair, code);
      } else {
        std::snprintf(text, sizeof text, "request %d chair %d (no reply)", id, chair);
      }
      break;
    case Kind::kNotice:
      std::snprintf(text, sizeof text, "notice %d chair %d (%zu bytes)", id, chair, data.size());
      break;
    case Kind::kRoundEnd:
      if (id >= 0) {
        std::snprintf(text, sizeof text, "round end: chair %d wins", id);
      } else {
        std::snprintf(text, sizeof text, "round end: no winner");
      }
      break;
  }
  return text;
}

class CTestTable::Impl {
 public:
  Impl(CTestGameServer& server, const TableScript& script)
      : m_server(server), m_script(script), m_table(script) {
    for (int c = 0; c < kChairs; ++c) {
      auto user = std::make_unique<CTableUser>();
      user->userId = 1001 + c;
      m_table.AddUser(std::move(user), c);
    }
  }

  void Close() {
    {
      std::lock_guard lock(m_lock);
      m_closed = true;
    }
    m_cv.notify_all();
    if (m_pacer.joinable()) m_pacer.join();
  }

  void OnRequest(const GameServerRequest& r);
  int Release(int n) {
    std::lock_guard lock(m_lock);
    int played = 0;
    while (played < n && !m_closed && PlayMove()) ++played;
    return played;
  }
  bool WaitingOnClient() const {
    std::lock_guard lock(m_lock);
    return m_phase != Phase::kOver && NextMover() < 0;
  }
  bool RoundStarted() const {
    std::lock_guard lock(m_lock);
    return m_phase != Phase::kBeforeRound;
  }
  bool RoundOver() const {
    std::lock_guard lock(m_lock);
    return m_phase == Phase::kOver;
  }
  int Winner() const {
    std::lock_guard lock(m_lock);
    return m_winner;
  }
  std::vector<TableEvent> Events() const {
    std::lock_guard lock(m_lock);
    return m_events;
  }
  TableChairState ChairState(int chair) const {
    std::lock_guard lock(m_lock);
    TableChairState state;
    if (chair < 0 || chair >= kChairs) return state;
    std::int32_t hand[kHandList];
    const int n = m_table.ListChairTiles(chair, hand, kHandList);
    state.hand.assign(hand, hand + std::max(n, 0));
    for (int list = 0; list < CMJRuleTable::MELD_LIST_COUNT; ++list) {
      for (const MeldEntry& m : m_table.Melds(chair, static_cast<CMJRuleTable::MeldList>(list))) {
        for (std::int32_t tile : m.tiles) {
          if (tile >= 0) state.meldTiles.push_back(tile);
        }
      }
    }
    const std::vector<std::int32_t>& discards = m_table.Discards(chair);
    state.discards.assign(discards.begin(), discards.end());
    return state;
  }
  int WallTilesLeft() const {
    std::lock_guard lock(m_lock);
    if (m_phase == Phase::kBeforeRound) return kWallTiles;
    const Wall& wall = m_table.GetWall();
    return static_cast<int>(std::count_if(wall.begin(), wall.end(),
                                          [](const WallEntry& e) { return e.id >= 0 && e.state == 0; }));
  }
  int RequestsHandled() const {
    std::lock_guard lock(m_lock);
    return m_requests;
  }
  bool WaitRequestsHandled(int n, DWORD timeoutMs) const {
    std::unique_lock lock(m_lock);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests >= n; });
  }
  void SetEventSink(std::function<void(const TableEvent&)> sink) {
    std::lock_guard lock(m_lock);
    m_sink = std::move(sink);
  }
  void StartPacing(DWORD firstMs, DWORD stepMs) {
    if (m_pacer.joinable()) return;
    m_pacer = std::thread([this, firstMs, stepMs] { Pace(firstMs, stepMs); });
  }

 private:
  enum class Phase { kBeforeRound, kTurn, kClaims, kRobWindow, kOver };

  // ---- Events and the wire ----
  void Record(TableEvent event) {
    if (m_sink) m_sink(event);
    m_events.push_back(std::move(event));
  }
  void Push(std::int32_t id, int chair, std::vector<std::uint8_t> bytes) {
    m_server.PushNotification(id, bytes);
    TableEvent e;
    e.kind = TableEvent::Kind::kNotice;
    e.id = id;
    e.chair = chair;
    e.data = std::move(bytes);
    Record(std::move(e));
  }
  template <typename Rec, typename Writer>
  void PushRecord(std::int32_t id, int chair, const Rec& rec, Writer write, std::size_t capacity) {
    std::vector<std::uint8_t> bytes(capacity);
    bytes.resize(write(rec, bytes.data(), bytes.size()));
    Push(id, chair, std::move(bytes));
  }
  // Answers the request (a reply only when it wants one) and records it.
  void Answer(const GameServerRequest& r, int chair, std::int32_t code, std::vector<std::uint8_t> data = {}) {
    if (r.replyWanted) m_server.SendReply(r.sequence, code, data);
    TableEvent e;
    e.kind = TableEvent::Kind::kRequest;
    e.id = r.code;
    e.chair = chair;
    e.answered = r.replyWanted;
    e.code = r.replyWanted ? code : 0;
    e.data = std::move(data);
    Record(std::move(e));
    m_answered = true;
  }
  void Refuse(const GameServerRequest& r, int chair, std::int32_t code, const char* why) {
    ZfkLogWrite("test table: request %d of chair %d refused (%s)", r.code, chair, why);
    Answer(r, chair, code);
  }

  // ---- The round ----
  int Own() const { return m_script.ownChair; }
  bool OwnTurn() const { return m_phase == Phase::kTurn && m_turn == Own(); }

  void StartRound(const GameReqHead& head) {
    for (int c = 0; c < kChairs; ++c) {
      const std::int32_t words[8] = {c == Own() ? head.userId : 0, head.roomId, head.tableId, c, 0, 0, 0, 0};
      Push(NTF_READY, c, WordsToBytes(words, 8));
    }
    m_table.SetGameId("qubo test table");
    int chair = -1;
    const int started = m_table.StartGame(&chair, StartTerms{});
    if (started != START_OK) {
      ZfkLogWrite("test table: the round does not start (%d, chair %d)", started, chair);
      m_phase = Phase::kOver;
      return;
    }
    m_table.SetFullClaimWait(m_script.fullClaimWait);
    m_phase = Phase::kTurn;
    m_turn = m_table.Banker();
    m_holdsDraw = true;
    m_drawnTile = m_table.BankerLastTile();
    m_roundStart = std::chrono::steady_clock::now();

    std::vector<std::int32_t> small(CQuboRuleTable::SMALL_STATE_SIZE / 4);
    m_table.FillSmallState(small.data(), CQuboRuleTable::SMALL_STATE_SIZE, Own(), 0);
    Push(NTF_ROUND_START, Own(), WordsToBytes(small.data(), small.size()));
    DealHandNotice deal{};
    deal.chair = Own();
    deal.count = m_table.ListChairTiles(Own(), deal.codes, NOTICE_CODE_LIST);
    PushRecord(NTF_DEAL_HAND, Own(), deal, WriteDealHand, 12 + 4 * NOTICE_CODE_LIST);
  }

  void EndRound(bool drawn) {
    m_table.SetRoundEndFlags();
    if (drawn) m_table.MarkDrawn();
    m_table.SetStateBits(MJ_STATE_ROUND_OVER);
    const int size = m_table.GetResultRecordSize();
    std::vector<std::int32_t> record(static_cast<std::size_t>(size / 4));
    m_table.BuildRoundResult(record.data(), size, 0, 0);
    m_winner = drawn ? -1 : m_table.FirstWinner();
    m_phase = Phase::kOver;
    Push(NTF_ROUND_END, m_winner, WordsToBytes(record.data(), record.size()));
    TableEvent e;
    e.kind = TableEvent::Kind::kRoundEnd;
    e.id = m_winner;
    e.chair = m_winner;
    Record(std::move(e));
  }

  // The draw reply's words (and a replacement's): the chair, the tile, its wall index and the win
  // flag when the engine lets the chair win on it.
  std::vector<std::uint8_t> DrawReply(int chair, int tile) {
    std::int32_t words[kDrawReplyWords] = {chair, tile, tile >= 0 ? m_table.FindWallPos(tile) : -1, 0};
    if (tile >= 0 && m_table.CanWinSelfDrawn(chair, chair, tile)) words[3] = kReplyWinFlag;
    return WordsToBytes(words, kDrawReplyWords);
  }

  // Draws for the chair from the wall's front. Without a tile the round ends drawn (after the
  // answer r, when the client asked).
  void Draw(int chair, const GameServerRequest* r) {
    m_table.HoldWindowsOpen();
    m_table.MakeCurrent(chair);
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
    if (r) Answer(*r, chair, RC_OK, DrawReply(chair, tile));
    // Another chair's draw shows no face.
    const TileDrawnNotice notice{chair, chair == Own() ? tile : TileFaceDown, index};
    PushRecord(NTF_DRAW, chair, notice, WriteTileDrawn, TILE_DRAWN_BYTES);
  }

  // Discards for the chair; false (nothing changed) when the engine refuses the tile. The answer
  // r goes out before the notice.
  bool Discard(int chair, int tile, const GameServerRequest* r) {
    std::int32_t ids[DISCARD_MAX_TILES];
    FillMinusOne(ids, DISCARD_MAX_TILES);
    ids[0] = tile;
    m_table.HoldWindowsOpen();
    if (!m_table.DiscardTiles(chair, ids)) return false;
    m_table.SetBit100();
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
    m_discardEvent = m_events.size();
    // A scripted chair that takes none of what it is offered passes at once.
    for (int c = 0; c < kChairs; ++c) {
      if (c == Own() || c == chair) continue;
      const int options = m_table.ClaimOptionsOf(c);
      if (options != 0 && (options & m_script.takes[static_cast<std::size_t>(c)]) == 0)
        m_table.PassClaim(c, 0);
    }
    ResolveClaims();
    return true;
  }

  bool AllAnswered() const {
    for (int c = 0; c < kChairs; ++c) {
      if (!m_table.ClaimAnswered(c)) return false;
    }
    return true;
  }

  int PriorityOf(int chair, int claim) const {
    return claim ? m_table.ClaimPriorityOf(chair, m_discarder, claim) : 0;
  }

  int MustWait(const PendingClaim& p) {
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

  // After an answer on the open discard: a waiting scripted claim goes through once nothing
  // holds it up (or everybody has answered and the client's own waiting claim is not above it);
  // when every chair has answered and nothing waits, the next chair in turn draws.
  void ResolveClaims() {
    if (m_phase != Phase::kClaims) return;
    int best = -1;
    for (int c = 0; c < kChairs; ++c) {
      const int claim = m_pending[static_cast<std::size_t>(c)].claim;
      if (claim && (best < 0 ||
                    PriorityOf(c, claim) > PriorityOf(best, m_pending[static_cast<std::size_t>(best)].claim)))
        best = c;
    }
    const bool all = AllAnswered();
    if (best >= 0) {
      const PendingClaim p = m_pending[static_cast<std::size_t>(best)];
      const bool ownAbove =
          m_ownPending.claim && PriorityOf(Own(), m_ownPending.claim) > PriorityOf(best, p.claim);
      if (!ownAbove && (all || !MustWait(p))) {
        ExecuteClaim(best, p, nullptr);
        return;
      }
    }
    if (all && best < 0 && !m_ownPending.claim) {
      m_table.ClearPriorities();
      m_phase = Phase::kTurn;
      m_turn = ChairBefore(m_discarder);
      m_holdsDraw = false;
      m_drawnTile = -1;
    }
  }

  // The engine's replacement from the wall's tail after a kong; without one the round ends drawn.
  // Returns the tile, -1 when the round ended.
  int Replacement(int chair) {
    const int tile = m_table.DrawReplacement(chair);
    if (tile < 0) return -1;
    m_phase = Phase::kTurn;
    m_turn = chair;
    m_holdsDraw = true;
    m_drawnTile = tile;
    return tile;
  }

  void PushMeld(std::int32_t id, int chair, const ClaimRequestRecord& rec, int replacement) {
    MeldNotice notice{};
    notice.chair = chair;
    notice.fromChair = rec.fromChair;
    notice.tiles[0] = rec.tile;
    for (int i = 0; i < 3; ++i) notice.tiles[i + 1] = rec.handTiles[i];
    notice.replacement = replacement < 0 ? -1 : (chair == Own() ? replacement : TileFaceDown);
    notice.replacementWall = replacement < 0 ? -1 : m_table.FindWallPos(replacement);
    PushRecord(id, chair, notice, WriteMeldNotice, MELD_NOTICE_BYTES);
  }

  // Carries out a claim on the open discard. For the client (r set) the answer goes out and
  // nothing is echoed; a scripted chair's claim is announced and laid in notices.
  void ExecuteClaim(int chair, const PendingClaim& p, const GameServerRequest* r) {
    m_pending = {};
    m_ownPending = {};
    m_table.ClearPriorities();
    const bool own = r != nullptr;
    switch (p.claim) {
      case CLAIM_WIN:
        if (m_table.ResolveWin(p.win) <= 0) {
          if (r) Answer(*r, chair, m_table.ResultCodeFor(chair));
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
        if (tile < 0) EndRound(true);
        return;
      }
      default:
        return;
    }
  }

  // ---- Scripted chairs ----

  // The chair whose scripted move comes next, or -1 when none can be played (the table waits on
  // the client, or the round has not started or is over).
  int NextMover() const {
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

  // Plays one scripted move; false when none can be played.
  bool PlayMove() {
    const int chair = NextMover();
    if (chair < 0) return false;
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

  // The turn of a scripted chair that holds its draw: a self-drawn win or a kong of four when it
  // takes them, else the discard of the tile it drew (after a claim its first plain tile).
  void PlayTurn(int chair) {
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
        if (tile < 0) EndRound(true);
        return;
      }
      ClaimRequestRecord added = kong;
      added.kind = 0x2;
      if (PungTilesOfKind(chair, drawn, added.handTiles) && m_table.ValidateKongClaim(added) &&
          m_table.ValidateAddedKong(added)) {
        m_table.OnKongDeclared(added);
        std::int32_t reply[kKongReplyWords] = {};
        if (m_table.CollectOtherWins(added, reply) > 0) return OpenRobWindow(chair, added, reply);
        return FinishAddedKong(chair, added, nullptr);
      }
    }
    const int tile = drawn >= 0 ? drawn : m_table.FirstPlainHandTile(chair);
    if (!Discard(chair, tile, nullptr)) {
      ZfkLogWrite("test table: chair %d cannot discard tile %d", chair, tile);
      m_phase = Phase::kOver;
    }
  }

  // The tiles of the chair's laid pung of the tile's kind; false without one.
  bool PungTilesOfKind(int chair, int tile, std::int32_t out[3]) {
    for (const MeldEntry& m : m_table.Melds(chair, CMJRuleTable::PUNGS)) {
      if (GetTileKind(m.tiles[0], 0) == GetTileKind(tile, 0)) {
        std::copy(m.tiles, m.tiles + 3, out);
        return true;
      }
    }
    return false;
  }

  // The other three tiles of the tile's kind in the chair's hand; false without them.
  bool OtherTilesOfKind(int chair, int tile, std::int32_t out[3]) {
    std::int32_t hand[kHandList];
    const int n = m_table.ListChairTiles(chair, hand, kHandList);
    int found = 0;
    for (int i = 0; i < n && found < 3; ++i) {
      if (hand[i] != tile && GetTileKind(hand[i], 0) == GetTileKind(tile, 0)) out[found++] = hand[i];
    }
    return found == 3;
  }

  // A claim request of the chair on the open discard, with the hand tiles it uses; false when the
  // hand holds none for it.
  bool BuildClaim(int chair, int claim, PendingClaim& p) {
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
    if (found == 0 || out[0] < 0) return false;
    p.meld.head.chairId = chair;
    p.meld.fromChair = m_discarder;
    p.meld.tile = m_claimTile;
    for (int i = 0; i < found; ++i) p.meld.handTiles[i] = out[i];
    return true;
  }

  int Validate(const PendingClaim& p) {
    m_table.HoldWindowsOpen();
    switch (p.claim) {
      case CLAIM_PUNG:
        return m_table.ValidatePungClaim(p.meld);
      case CLAIM_CHOW:
        return m_table.ValidateChowClaim(p.meld);
      case CLAIM_KONG:
        return m_table.ValidateExposedKong(p.meld);
      case CLAIM_WIN: {
        WinRequestRecord win = p.win;
        return m_table.ValidateWinClaim(win);
      }
      default:
        return 0;
    }
  }

  // A scripted chair answers the open discard with the best claim it takes.
  void PlayClaim(int chair) {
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

  // An added kong that others may rob: they hear of it (the win chance), a scripted chair that
  // does not rob passes at once, and the kong waits until every robber has answered.
  void OpenRobWindow(int chair, const ClaimRequestRecord& kong, const std::int32_t* reply) {
    m_phase = Phase::kRobWindow;
    m_robKong = kong;
    WinChanceNotice chance{};
    chance.kongChair = chair;
    chance.ownerChair = chair;
    chance.tile = kong.tile;
    chance.kongForm = kong.kind;
    for (int c = 0; c < kChairs; ++c) {
      m_robbers[static_cast<std::size_t>(c)] = reply[4 + c] != 0;
      chance.claimFlags[c] = FlagsOf(reply[4 + c] & CLAIM_WIN);
    }
    PushRecord(NTF_WIN_CHANCE, chair, chance, WriteWinChance, WIN_CHANCE_BYTES);
    m_discardEvent = m_events.size();
    for (int c = 0; c < kChairs; ++c) {
      if (c != Own() && m_robbers[static_cast<std::size_t>(c)] &&
          !(m_script.takes[static_cast<std::size_t>(c)] & CLAIM_WIN))
        m_table.PassClaim(c, 0);
    }
    ResolveRob();
  }

  // Once every robber has passed, a scripted chair's added kong is laid; the client's waits for
  // its request.
  void ResolveRob() {
    if (m_phase != Phase::kRobWindow) return;
    for (int c = 0; c < kChairs; ++c) {
      if (m_robbers[static_cast<std::size_t>(c)] && !m_table.ClaimAnswered(c)) return;
    }
    const int chair = m_robKong.head.chairId;
    if (chair != Own()) FinishAddedKong(chair, m_robKong, nullptr);
  }

  // Lays the added kong and draws its replacement: the answer to the client, a notice of a
  // scripted chair's.
  void FinishAddedKong(int chair, const ClaimRequestRecord& kong, const GameServerRequest* r) {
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

  // A scripted chair robs the added kong that is being made, or passes.
  void PlayRobbery(int chair) {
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
    m_table.PassClaim(chair, 0);
    ResolveRob();
  }

  // ---- The client's requests ----
  void OnGameRequest(const GameServerRequest& r, const GameReqHead& head);
  void OnClaimRequest(const GameServerRequest& r, const ClaimRequestRecord& rec);
  void OnKongClaim(const GameServerRequest& r, const ClaimRequestRecord& rec);
  void OnWinRequest(const GameServerRequest& r, const WinRequestRecord& rec);
  void OnPass(const GameServerRequest& r);
  void OnDraw(const GameServerRequest& r);
  void OnDiscard(const GameServerRequest& r, const DiscardRequestRecord& rec);

  // ---- Pacing ----
  // The paced table also closes the client's claim window as a server does: a discard the client
  // leaves unanswered for the claim seconds and one more counts as its pass.
  void Pace(DWORD firstMs, DWORD stepMs) {
    std::unique_lock lock(m_lock);
    m_cv.wait(lock, [&] { return m_closed || m_phase != Phase::kBeforeRound; });
    auto next = m_roundStart + std::chrono::milliseconds(firstMs);
    const auto claimWindow = std::chrono::seconds(m_script.claimSeconds + 1);
    std::size_t openDiscard = 0;  // the events at the discard the client was seen to owe an answer
    auto openSince = std::chrono::steady_clock::now();
    while (!m_closed && m_phase != Phase::kOver) {
      if (m_cv.wait_until(lock, next, [&] { return m_closed; })) break;
      const auto now = std::chrono::steady_clock::now();
      const bool owes = !m_table.ClaimAnswered(Own()) &&
                        (m_phase == Phase::kClaims ||
                         (m_phase == Phase::kRobWindow && m_robbers[static_cast<std::size_t>(Own())]));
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
      next = now + std::chrono::milliseconds(stepMs);
    }
  }

  CTestGameServer& m_server;
  const TableScript m_script;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_cv;
  bool m_closed = false;
  // The engine answers questions through non-const calls; the table's const queries ask it too.
  mutable ScriptedRuleTable m_table;
  Phase m_phase = Phase::kBeforeRound;
  int m_turn = -1;
  bool m_holdsDraw = false;
  int m_drawnTile = -1;
  int m_discarder = -1;
  int m_claimTile = -1;
  std::array<PendingClaim, kChairs> m_pending{};
  PendingClaim m_ownPending;
  ClaimRequestRecord m_robKong;
  std::array<bool, kChairs> m_robbers{};
  int m_draws = 0;
  std::size_t m_discardEvent = 0;  // the events up to the latest discard's or win chance's notice
  int m_winner = -1;
  int m_requests = 0;
  bool m_answered = false;
  std::vector<TableEvent> m_events;
  std::function<void(const TableEvent&)> m_sink;
  std::chrono::steady_clock::time_point m_roundStart{};
  std::thread m_pacer;
};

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
      if (m_phase != Phase::kBeforeRound) return Refuse(r, Own(), RC_FAILED, "the round has started");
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

// ---- CTestTable ----

CTestTable::CTestTable(CTestGameServer& server, const TableScript& script)
    : m_server(server), m_impl(std::make_shared<Impl>(server, script)) {
  for (std::int32_t id : kHandledIds) {
    std::shared_ptr<Impl> impl = m_impl;
    m_server.SetHandler(id, [impl](const GameServerRequest& r) { impl->OnRequest(r); });
  }
}

CTestTable::~CTestTable() {
  for (std::int32_t id : kHandledIds) m_server.SetHandler(id, {});
  m_impl->Close();
}

int CTestTable::Release(int n) { return m_impl->Release(n); }
int CTestTable::RunToClientDecision() { return m_impl->Release(kMaxDraws * 8); }
bool CTestTable::WaitingOnClient() const { return m_impl->WaitingOnClient(); }
bool CTestTable::RoundStarted() const { return m_impl->RoundStarted(); }
bool CTestTable::RoundOver() const { return m_impl->RoundOver(); }
int CTestTable::Winner() const { return m_impl->Winner(); }
std::vector<TableEvent> CTestTable::Events() const { return m_impl->Events(); }
TableChairState CTestTable::ChairState(int chair) const { return m_impl->ChairState(chair); }
int CTestTable::WallTilesLeft() const { return m_impl->WallTilesLeft(); }
int CTestTable::RequestsHandled() const { return m_impl->RequestsHandled(); }
bool CTestTable::WaitRequestsHandled(int n, DWORD timeoutMs) const {
  return m_impl->WaitRequestsHandled(n, timeoutMs);
}
void CTestTable::SetEventSink(std::function<void(const TableEvent&)> sink) {
  m_impl->SetEventSink(std::move(sink));
}
void CTestTable::StartPacing(DWORD firstMs, DWORD stepMs) { m_impl->StartPacing(firstMs, stepMs); }
