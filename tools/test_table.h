// The test table: the rounds of a four-seat table played by the test game server. The client on the
// connection plays its own chair; the other three chairs follow a round script. Once a round is over,
// the client's next ready deals the next round (the scripted chairs ready by themselves): the script's
// banker, dice and placed tiles again, the tiles it leaves free in another order. The table's state
// and every check are the rules engine's (CQuboRuleTable: the deal, draws from both ends of the wall,
// discards, claim options with their priorities and waiting, melds, kongs and their replacements, win
// evaluation, settlement and the start, round-start and result records); the table adds the order of
// events, the notices the client reads and the scripted chairs' choices.
//
// Scripted moves wait for whoever drives the table: a test releases them (Release, or
// RunToClientDecision up to the point where the table waits on the client), the program paces
// them (StartPacing). The client's requests are answered at once on the server thread. The same
// script gives the same bytes on every run.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "tools/notice_garbler.h"

class CTestGameServer;

// The round script, one text format for tests and the program. One statement a line; '#' starts
// a comment; kinds are suit x 10 + rank (1-9, 11-19, 21-29 the three suits, 31-37 the honours):
//   own C                  the client's chair (0-3)
//   banker C               the banker's chair (0-3)
//   dice A B C D           the four dice (1-6): the first pair places the wall's start, the
//                          second the wild indicator
//   seed N                 orders the tiles the script does not place (round k, counted from
//                          0, orders them by N + k)
//   hand C K...            chair C's dealt hand by kinds: 14 for the banker, 13 for the others;
//                          the banker's last kind is the tile it discards first
//   draws K...             the next draws from the wall's front, in the order they are drawn
//   replacements K...      the next draws from the wall's tail (the kongs' replacement tiles)
//   indicator K            the wild indicator's kind (the wild tile is the kind after it)
//   turn-seconds N         round-start word 18
//   claim-seconds N        round-start word 39 (the engine's claim window too)
//   full-claim-wait 0|1    round-start word 27
//   chow 0|1               round-start word 28: chows allowed
//   takes C CLAIM...       what scripted chair C takes when the engine offers it: pung, chow,
//                          kong, win (on a discard; on its own turn also a kong of four of the
//                          drawn tile's kind or of the drawn tile onto its pung, and the win on
//                          its own draw or on a kong it may rob)
// Otherwise a scripted chair draws, discards the tile it drew (after a claim its first plain
// hand tile) and passes every offer.
struct TableScript {
  int ownChair = 0;
  int banker = 0;
  std::array<int, 4> dice{1, 1, 1, 1};
  std::uint32_t seed = 1;
  std::array<std::vector<int>, 4> hands;  // empty: the chair gets tiles the script leaves free
  std::vector<int> draws;
  std::vector<int> replacements;
  int indicator = -1;  // -1: a free tile
  int turnSeconds = 15;
  int claimSeconds = 10;
  int fullClaimWait = 0;
  int chowAllowed = 1;
  std::array<int, 4> takes{};  // claim bits (1 pung, 2 kong, 4 chow, 8 win) per chair
};

struct TableScriptError {
  int line = 0;  // 1-based; 0 when the error is not on a line
  std::string message;
};

// Reads a whole script; false with the first error (its line and message). Refused besides bad
// statements: five tiles of one kind, more draws than the wall can give, a hand of the wrong
// size, the client's chair with claims to take.
bool ParseTableScript(const std::string& text, TableScript& script, TableScriptError& error);

// One thing that went by at the table, in order: a request of the client with the code it was
// answered (or none), a notice the table pushed, or a round's start or end.
struct TableEvent {
  enum class Kind { kRequest, kNotice, kRoundStart, kRoundEnd };
  Kind kind = Kind::kRequest;
  // The request or notice id; the round's number (from 1) for kRoundStart; the winner's chair for
  // kRoundEnd.
  std::int32_t id = 0;
  std::int32_t chair = -1;         // the requesting chair, the chair a notice is about, the banker
  bool answered = false;           // a request: whether a reply went out
  std::int32_t code = 0;           // a request's answer
  std::vector<std::uint8_t> data;  // the notice's bytes, or the reply's
  // One line for people, e.g. "request 229000 chair 1 -> 10", "notice 221170 chair 2 (88 bytes)" or
  // "round 2 starts: chair 2 deals"; the rounds' lines, and only they, begin with "round".
  std::string Line() const;
};

// What the table holds for one chair, as the rules engine keeps it.
struct TableChairState {
  std::vector<int> hand;       // the concealed tiles, in wall order
  std::vector<int> meldTiles;  // the tiles of its laid melds, meld after meld
  std::vector<int> discards;   // its discards still on the table (a claimed one is gone), in order
};

class CTestTable {
 public:
  // Takes over the server's handling of the round's requests (the room requests are answered as
  // the first-run script does). The server must outlive the table.
  CTestTable(CTestGameServer& server, const TableScript& script);
  ~CTestTable();
  CTestTable(const CTestTable&) = delete;
  CTestTable& operator=(const CTestTable&) = delete;

  // Plays up to n scripted moves (a draw, a discard, a claim, a kong or a win of a scripted
  // chair); stops early when the table waits on the client or the round is over. Returns the
  // moves played.
  int Release(int n);
  // Plays scripted moves until the table waits on the client or the round is over.
  int RunToClientDecision();
  // True when no scripted move can be played until the client acts (also before its ready).
  bool WaitingOnClient() const;
  // Whether a round has been dealt; whether the latest round is over; how many have been dealt.
  bool RoundStarted() const;
  bool RoundOver() const;
  int Rounds() const;
  // The winner's chair once the latest round is over; -1 without a winner or before the end.
  int Winner() const;

  TableChairState ChairState(int chair) const;
  // The tiles still in the wall (neither dealt nor drawn).
  int WallTilesLeft() const;

  std::vector<TableEvent> Events() const;
  // Client requests handled so far; waits up to timeoutMs for at least n (the requests that want
  // no reply give the test no other sign that they were handled).
  int RequestsHandled() const;
  bool WaitRequestsHandled(int n, DWORD timeoutMs) const;
  // Called with every event as it happens (on the thread that made it), for the program's output.
  void SetEventSink(std::function<void(const TableEvent&)> sink);
  // Notices pushed once, right after the client enters the table before its round and ahead of
  // everything else (the garbled notices of a broken server; the round then plays as scripted).
  void SendOnEntry(std::vector<GarbledNotice> notices);

  // Paces the moves by themselves, round after round: the first firstMs after a round's start,
  // each further one stepMs after the one before. A claim offer the client leaves unanswered for
  // the claim seconds and one more then counts as its pass, as a server closes the window. Stops
  // with the table.
  void StartPacing(DWORD firstMs, DWORD stepMs);

  class Impl;

 private:
  CTestGameServer& m_server;
  std::shared_ptr<Impl> m_impl;
};
