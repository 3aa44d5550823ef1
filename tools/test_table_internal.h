// What the test table's files share: the table on the rules engine with the script's wall, the
// claims that wait, and the table's own state (CTestTable::Impl).
#pragma once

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
#include "tools/test_table.h"

namespace test_table_detail {

inline constexpr int kChairs = 4;
inline constexpr int kWallTiles = 136;
inline constexpr int kHandList = 32;
// More draws than the wall has tiles cannot happen; the count stops a round that would.
inline constexpr int kMaxDraws = 136;
// The notice id of the ready state is the request's.
inline constexpr std::int32_t NTF_READY = REQ_READY;
// The version the first-run script answers: 17.0.
inline constexpr std::int32_t kVersionMajor = 17;
// The draw and replacement reply and the kong claim reply, in words.
inline constexpr int kDrawReplyWords = 8;
inline constexpr int kKongReplyWords = 12;
inline constexpr std::int32_t kReplyWinFlag = 0x8;
inline constexpr std::int32_t kPassFlag = 0x20;

inline int ChairBefore(int chair) { return (chair + kChairs - 1) % kChairs; }

inline std::vector<std::uint8_t> WordsToBytes(const std::int32_t* words, std::size_t n) {
  std::vector<std::uint8_t> out(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    const auto w = static_cast<std::uint32_t>(words[i]);
    for (int b = 0; b < 4; ++b)
      out[i * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(w >> (8 * b));
  }
  return out;
}

// The claim flag word a chair's options give: the claims, and pass beside any of them.
inline std::int32_t FlagsOf(int options) {
  const int claims = options & (CLAIM_PUNG | CLAIM_KONG | CLAIM_CHOW | CLAIM_WIN);
  return claims ? claims | kPassFlag : 0;
}

// The best of the claims in options: win, kong, pung, chow.
inline int BestClaim(int options) {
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
  // The round the next deal lays the wall for (from 0): it orders the free tiles.
  void SetRound(int round) { m_round = round; }

 private:
  // Lays the script's tiles where the deal and the draws from both ends will take them, the
  // wild indicator at its place and the rest in the seed's order.
  void LayWall();

  TableScript m_script;
  int m_bankerLast = -1;
  int m_round = 0;
};

// A claim a scripted chair or the client made that the engine makes wait.
struct PendingClaim {
  int claim = 0;  // CLAIM_* bit; 0 none
  ClaimRequestRecord meld;
  WinRequestRecord win;
};

}  // namespace test_table_detail

class CTestTable::Impl {
 public:
  Impl(CTestGameServer& server, const TableScript& script)
      : m_server(server), m_script(script), m_table(script) {
    for (int c = 0; c < test_table_detail::kChairs; ++c) {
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
  int Rounds() const {
    std::lock_guard lock(m_lock);
    return m_rounds;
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
    if (chair < 0 || chair >= test_table_detail::kChairs) return state;
    std::int32_t hand[test_table_detail::kHandList];
    const int n = m_table.ListChairTiles(chair, hand, test_table_detail::kHandList);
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
    if (m_phase == Phase::kBeforeRound) return test_table_detail::kWallTiles;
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
  void SendOnEntry(std::vector<GarbledNotice> notices) {
    std::lock_guard lock(m_lock);
    m_onEntry = std::move(notices);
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
  void Record(TableEvent event);
  void Push(std::int32_t id, int chair, std::vector<std::uint8_t> bytes);
  template <typename Rec, typename Writer>
  void PushRecord(std::int32_t id, int chair, const Rec& rec, Writer write, std::size_t capacity) {
    std::vector<std::uint8_t> bytes(capacity);
    bytes.resize(write(rec, bytes.data(), bytes.size()));
    Push(id, chair, std::move(bytes));
  }
  // Answers the request (a reply only when it wants one) and records it.
  void Answer(const GameServerRequest& r, int chair, std::int32_t code, std::vector<std::uint8_t> data = {});
  void Refuse(const GameServerRequest& r, int chair, std::int32_t code, const char* why);

  // ---- The round ----
  int Own() const { return m_script.ownChair; }
  bool OwnTurn() const { return m_phase == Phase::kTurn && m_turn == Own(); }

  // Deals a round: the first on the client's first ready, the next on its ready after a round's end
  // (the table is readied for it from the last round's result, as the engine does between rounds).
  void StartRound(const GameReqHead& head);
  void EndRound(bool drawn);

  // The draw reply's words (and a replacement's): the chair, the tile, its wall index and the win
  // flag when the engine lets the chair win on it.
  std::vector<std::uint8_t> DrawReply(int chair, int tile);

  // Draws for the chair from the wall's front. Without a tile the round ends drawn (after the
  // answer r, when the client asked).
  void Draw(int chair, const GameServerRequest* r);

  // Discards for the chair; false (nothing changed) when the engine refuses the tile. The answer
  // r goes out before the notice.
  bool Discard(int chair, int tile, const GameServerRequest* r);
  bool AllAnswered() const;
  int PriorityOf(int chair, int claim) const;
  int MustWait(const test_table_detail::PendingClaim& p);

  // After an answer on the open discard: a waiting scripted claim goes through once nothing
  // holds it up (or everybody has answered and the client's own waiting claim is not above it);
  // when every chair has answered and nothing waits, the next chair in turn draws.
  void ResolveClaims();

  // The engine's replacement from the wall's tail after a kong; without one the round ends drawn.
  // Returns the tile, -1 when the round ended.
  int Replacement(int chair);
  void PushMeld(std::int32_t id, int chair, const ClaimRequestRecord& rec, int replacement);

  // Carries out a claim on the open discard. For the client (r set) the answer goes out and
  // nothing is echoed; a scripted chair's claim is announced and laid in notices.
  void ExecuteClaim(int chair, const test_table_detail::PendingClaim& p, const GameServerRequest* r);

  // ---- Scripted chairs ----

  // The chair whose scripted move comes next, or -1 when none can be played (the table waits on
  // the client, or the round has not started or is over).
  int NextMover() const;

  // Plays one scripted move; false when none can be played.
  bool PlayMove();

  // The turn of a scripted chair that holds its draw: a self-drawn win or a kong of four when it
  // takes them, else the discard of the tile it drew (after a claim its first plain tile).
  void PlayTurn(int chair);

  // The tiles of the chair's laid pung of the tile's kind; false without one.
  bool PungTilesOfKind(int chair, int tile, std::int32_t out[3]);

  // The other three tiles of the tile's kind in the chair's hand; false without them.
  bool OtherTilesOfKind(int chair, int tile, std::int32_t out[3]);

  // A claim request of the chair on the open discard, with the hand tiles it uses; false when the
  // hand holds none for it.
  bool BuildClaim(int chair, int claim, test_table_detail::PendingClaim& p);
  int Validate(const test_table_detail::PendingClaim& p);

  // A scripted chair answers the open discard with the best claim it takes.
  void PlayClaim(int chair);

  // An added kong that others may rob: they hear of it (the win chance), a scripted chair that
  // does not rob passes at once, and the kong waits until every robber has answered.
  void OpenRobWindow(int chair, const ClaimRequestRecord& kong, const std::int32_t* reply);

  // Once every robber has passed, a scripted chair's added kong is laid; the client's waits for
  // its request.
  void ResolveRob();

  // Lays the added kong and draws its replacement: the answer to the client, a notice of a
  // scripted chair's.
  void FinishAddedKong(int chair, const ClaimRequestRecord& kong, const GameServerRequest* r);

  // A scripted chair robs the added kong that is being made, or passes.
  void PlayRobbery(int chair);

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
  // leaves unanswered for the claim seconds and one more counts as its pass. Round after round.
  void Pace(DWORD firstMs, DWORD stepMs);
  // Paces the latest round until it is over, the next has started or the table closes (lock held).
  void PaceRound(std::unique_lock<std::mutex>& lock, DWORD firstMs, DWORD stepMs);

  CTestGameServer& m_server;
  const TableScript m_script;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_cv;
  bool m_closed = false;
  // The engine answers questions through non-const calls; the table's const queries ask it too.
  mutable test_table_detail::ScriptedRuleTable m_table;
  Phase m_phase = Phase::kBeforeRound;
  int m_turn = -1;
  bool m_holdsDraw = false;
  int m_drawnTile = -1;
  int m_discarder = -1;
  int m_claimTile = -1;
  std::array<test_table_detail::PendingClaim, test_table_detail::kChairs> m_pending{};
  test_table_detail::PendingClaim m_ownPending;
  ClaimRequestRecord m_robKong;
  std::array<bool, test_table_detail::kChairs> m_robbers{};
  int m_draws = 0;
  std::size_t m_discardEvent = 0;  // the events up to the latest discard's or win chance's notice
  int m_winner = -1;
  int m_rounds = 0;                        // the rounds dealt so far
  std::vector<std::int32_t> m_lastResult;  // the latest round's result record
  int m_requests = 0;
  bool m_answered = false;
  std::vector<TableEvent> m_events;
  std::function<void(const TableEvent&)> m_sink;
  std::vector<GarbledNotice> m_onEntry;
  std::chrono::steady_clock::time_point m_roundStart{};
  std::thread m_pacer;
};
