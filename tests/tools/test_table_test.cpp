#include "tools/test_table.h"
#include "tools/test_table_rounds.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mjrules/tiles.h"
#include "net/base/game_notices.h"
#include "net/base/game_requests.h"
#include "net/client/game_ids.h"
#include "net/zfk/zfk_socket.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/game_server.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kKey[128] = {1, 2, 3};

std::int32_t Word(const Bytes& bytes, std::size_t i) {
  if (bytes.size() < 4 * (i + 1)) return INT32_MIN;
  std::uint32_t w = 0;
  for (int b = 3; b >= 0; --b) w = (w << 8) | bytes[4 * i + static_cast<std::size_t>(b)];
  return static_cast<std::int32_t>(w);
}

int KindOf(std::int32_t tile) { return GetTileKind(tile, 0); }

std::vector<int> SortedKinds(const std::vector<std::int32_t>& tiles) {
  std::vector<int> kinds;
  for (std::int32_t t : tiles) {
    if (t >= 0) kinds.push_back(KindOf(t));
  }
  std::sort(kinds.begin(), kinds.end());
  return kinds;
}

std::vector<int> Sorted(std::vector<int> kinds) {
  std::sort(kinds.begin(), kinds.end());
  return kinds;
}

// The 32 codes of a chair's hand in the round-end record (from word 212).
std::vector<std::int32_t> EndHand(const Bytes& end, int chair) {
  std::vector<std::int32_t> codes;
  for (int i = 0; i < 32; ++i)
    codes.push_back(Word(end, static_cast<std::size_t>(RE_HANDS + 32 * chair + i)));
  return codes;
}

TableScript Parse(const std::string& text) {
  TableScript script;
  TableScriptError error;
  EXPECT_TRUE(ParseTableScript(text, script, error)) << error.line << ": " << error.message;
  return script;
}

constexpr const char* kRoundScript = kFirstRoundScript;

// The client's side of a connection: synchronous requests and the notices that reach it.
class TableClient {
 public:
  explicit TableClient(int port) : socket_(kKey, 128, 0x100, 0, TRUE, 4000) {
    connected_ =
        socket_.StartNew("127.0.0.1", port, 5, nullptr, queue_, FALSE, ZFK_GREETING, ZFK_GREETING_LENGTH, 0);
  }
  bool Connected() const { return connected_; }

  struct Reply {
    bool ok = false;
    std::int32_t code = 0;
    Bytes data;
  };
  // A request; with wait the reply (ok false when none came within 5 s).
  Reply Request(std::int32_t id, const Bytes& data, bool wait = true) {
    ZfkSource source;
    source.replyWanted = wait ? 1 : 0;
    ZfkMessage message;
    message.code = id;
    message.length = static_cast<std::int32_t>(data.size());
    message.data = const_cast<std::uint8_t*>(data.data());
    ZfkMessage reply;
    BOOL timedOut = FALSE;
    Reply out;
    out.ok = socket_.SendRequest(source, message, wait ? &reply : nullptr, &timedOut, 5000) != 0;
    if (out.ok && wait) {
      out.code = reply.code;
      if (reply.length > 0) out.data.assign(reply.data, reply.data + reply.length);
      ZfkFreeMessageData(&reply);
    }
    return out;
  }

  struct Notice {
    std::int32_t id = 0;  // 0: none came
    Bytes data;
  };
  Notice Next(DWORD timeoutMs = 5000) {
    ZfkNotice n;
    Notice out;
    if (!queue_->Get(n, timeoutMs) || !n.record) return out;
    out.id = n.record->code;
    if (n.record->length > 0) out.data.assign(n.record->data, n.record->data + n.record->length);
    return out;
  }
  // The notices up to and including the first of id (or all that came within the time-out).
  std::vector<Notice> Until(std::int32_t id, DWORD timeoutMs = 5000) {
    std::vector<Notice> seen;
    for (;;) {
      Notice n = Next(timeoutMs);
      if (n.id == 0) return seen;
      seen.push_back(n);
      if (n.id == id) return seen;
    }
  }

 private:
  std::shared_ptr<CZfkThreadQueue> queue_ = std::make_shared<CZfkThreadQueue>();
  CZfkSocket socket_;
  bool connected_ = false;
};

GameReqHead Head(int chair) { return {777, 5, 3, chair}; }

Bytes HeadBytes(int chair, std::size_t size = 32) {
  Bytes bytes(size);
  WriteGameReqHead(Head(chair), bytes.data(), bytes.size());
  return bytes;
}

Bytes ClaimBytes(int chair, int from, int tile, std::vector<int> hand, int kind = 0) {
  ClaimRequestRecord rec;
  rec.head = Head(chair);
  rec.fromChair = from;
  rec.tile = tile;
  for (std::size_t i = 0; i < hand.size() && i < 3; ++i) rec.handTiles[i] = hand[i];
  rec.kind = kind;
  Bytes bytes(CLAIM_REQUEST_BYTES);
  WriteClaimRequest(rec, bytes.data(), bytes.size());
  return bytes;
}

Bytes DiscardBytes(int chair, int tile) {
  DiscardRequestRecord rec;
  rec.head = Head(chair);
  rec.ownChair = chair;
  rec.ownDiscard = 1;
  rec.count = 1;
  rec.tiles[0] = tile;
  Bytes bytes(DiscardRequestLength(1));
  WriteDiscardRequest(rec, bytes.data(), bytes.size());
  return bytes;
}

Bytes DrawBytes(int chair) {
  DrawRequestRecord rec;
  rec.head = Head(chair);
  rec.ownChair = chair;
  Bytes bytes(DRAW_REQUEST_BYTES);
  WriteDrawRequest(rec, bytes.data(), bytes.size());
  return bytes;
}

Bytes PassBytes(int chair, int from, int tile) {
  PassRequestRecord rec;
  rec.head = Head(chair);
  rec.fromChair = from;
  rec.tile = tile;
  Bytes bytes(PASS_REQUEST_BYTES);
  WritePassRequest(rec, bytes.data(), bytes.size());
  return bytes;
}

Bytes WinBytes(int chair, int from, int tile, int situation) {
  WinRequestRecord rec;
  rec.head = Head(chair);
  rec.fromChair = from;
  rec.tile = tile;
  rec.situation = situation;
  Bytes bytes(WIN_REQUEST_BYTES);
  WriteWinRequest(rec, bytes.data(), bytes.size());
  return bytes;
}

// The client's codes of a kind in a list.
std::vector<int> OfKind(const std::vector<std::int32_t>& codes, int kind) {
  std::vector<int> out;
  for (std::int32_t c : codes) {
    if (c >= 0 && KindOf(c) == kind) out.push_back(c);
  }
  return out;
}

// Everything the client received and was answered, in order, for comparing two runs.
struct Transcript {
  std::vector<std::pair<std::int32_t, Bytes>> items;
  void Add(std::int32_t id, const Bytes& data) { items.emplace_back(id, data); }
};

class TestTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CTestGameServer::Options options;
    options.key = kKey;
    server_ = std::make_unique<CTestGameServer>(options);
    ASSERT_TRUE(server_->Start());
  }
  void TearDown() override {
    table_.reset();
    server_.reset();
  }
  void StartTable(const std::string& text) {
    table_ = std::make_unique<CTestTable>(*server_, Parse(text));
    client_ = std::make_unique<TableClient>(server_->Port());
    ASSERT_TRUE(client_->Connected());
  }
  // Version, table entry and ready, as the client sends them; the deal's codes.
  std::vector<std::int32_t> EnterAndReady(int own, Transcript* transcript = nullptr) {
    const TableClient::Reply version = client_->Request(REQ_VERSION_CHECK, Bytes(8));
    EXPECT_EQ(version.code, RC_OK);
    EXPECT_EQ(Word(version.data, 0), 17);
    const TableClient::Reply enter = client_->Request(REQ_ENTER_TABLE, HeadBytes(own, 64));
    EXPECT_EQ(enter.code, RC_ENTER_OK);
    EXPECT_TRUE(enter.data.empty()) << "a table before its round is entered without data";
    EXPECT_TRUE(table_->WaitingOnClient());  // nothing moves before the ready
    EXPECT_EQ(table_->Release(3), 0);
    if (transcript) transcript->Add(enter.code, enter.data);
    return Ready(own, transcript);
  }
  // The client's ready: the four chairs' ready notices, the round start and the deal; the deal's
  // codes.
  std::vector<std::int32_t> Ready(int own, Transcript* transcript = nullptr) {
    const int before = table_->RequestsHandled();
    client_->Request(REQ_READY, HeadBytes(own), false);
    EXPECT_TRUE(table_->WaitRequestsHandled(before + 1, 5000));
    std::vector<TableClient::Notice> start = client_->Until(NTF_DEAL_HAND);
    if (transcript) {
      for (const auto& n : start) transcript->Add(n.id, n.data);
    }
    EXPECT_EQ(start.size(), 6u);
    std::vector<std::int32_t> codes;
    if (start.size() != 6u) return codes;
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(start[static_cast<std::size_t>(c)].id, REQ_READY);
      EXPECT_EQ(Word(start[static_cast<std::size_t>(c)].data, 3), c);
    }
    EXPECT_EQ(start[4].id, NTF_ROUND_START);
    roundStart_ = start[4].data;
    const Bytes& deal = start[5].data;
    EXPECT_EQ(Word(deal, 1), own);
    for (int i = 0; i < Word(deal, 2); ++i) codes.push_back(Word(deal, 3 + static_cast<std::size_t>(i)));
    return codes;
  }

  // Plays the round of kRoundScript with checks; what the client saw goes into the transcript.
  void PlayScriptedRound(Transcript& t);

  std::unique_ptr<CTestGameServer> server_;
  std::unique_ptr<CTestTable> table_;
  std::unique_ptr<TableClient> client_;
  Bytes roundStart_;
};

void TestTableTest::PlayScriptedRound(Transcript& t) {
  StartTable(kRoundScript);
  const std::vector<std::int32_t> hand = EnterAndReady(1, &t);
  // The round-start record: the dice, the banker, the chair whose turn it is, a round in play.
  ASSERT_EQ(roundStart_.size(), 952u);
  const int dice[4] = {3, 5, 2, 6};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Word(roundStart_, RS_DICE + static_cast<std::size_t>(i)), dice[i]);
  EXPECT_EQ(Word(roundStart_, RS_BANKER), 2);
  EXPECT_EQ(Word(roundStart_, RS_CURRENT_CHAIR), 2);
  EXPECT_TRUE(Word(roundStart_, RS_OPTIONS) & 0x1);
  EXPECT_EQ(Word(roundStart_, RS_CLAIM_SECONDS), 5);
  EXPECT_EQ(SortedKinds(hand), Sorted({9, 9, 1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 35}));

  // The banker discards the 9 it was dealt last: the client may pung it (and pass).
  EXPECT_FALSE(table_->WaitingOnClient());
  EXPECT_EQ(table_->Release(1), 1);
  EXPECT_TRUE(table_->WaitingOnClient());
  TableClient::Notice discard = client_->Next();
  t.Add(discard.id, discard.data);
  ASSERT_EQ(discard.id, NTF_DISCARD);
  EXPECT_EQ(Word(discard.data, 1), 2);
  const int nine = Word(discard.data, 21);
  EXPECT_EQ(KindOf(nine), 9);
  EXPECT_EQ(Word(discard.data, 6 + 1), 0x1 | 0x20);
  EXPECT_EQ(Word(discard.data, 6 + 2), 0);

  // The pung claim gets no reply; the pung is laid at once and not echoed.
  const std::vector<int> nines = OfKind(hand, 9);
  const int handled = table_->RequestsHandled();
  client_->Request(REQ_CLAIM_PUNG, ClaimBytes(1, 2, nine, nines), false);
  ASSERT_TRUE(table_->WaitRequestsHandled(handled + 1, 5000));
  const TableClient::Reply pung = client_->Request(REQ_PUNG, ClaimBytes(1, 2, nine, nines));
  t.Add(pung.code, pung.data);
  EXPECT_EQ(pung.code, RC_OK);
  // The table's view of the chairs: the client's pung laid, the banker's 9 gone from its discards,
  // the wall less the deal's 53 tiles.
  const TableChairState own = table_->ChairState(1);
  EXPECT_EQ(own.hand.size(), 11u);
  EXPECT_EQ(SortedKinds(own.meldTiles), Sorted({9, 9, 9}));
  EXPECT_TRUE(table_->ChairState(2).discards.empty());
  EXPECT_EQ(table_->WallTilesLeft(), 136 - 53);

  // A discard of a tile the client does not hold is refused, without a notice.
  const TableClient::Reply refused = client_->Request(REQ_DISCARD, DiscardBytes(1, nine));
  EXPECT_EQ(refused.code, RC_DISCARD_REFUSED);
  const int dragon = OfKind(hand, 35).at(0);
  const TableClient::Reply discarded = client_->Request(REQ_DISCARD, DiscardBytes(1, dragon));
  EXPECT_EQ(discarded.code, RC_OK);
  // The next notice is the echo of the discard: no meld of the client's pung came before it.
  TableClient::Notice echo = client_->Next();
  t.Add(echo.id, echo.data);
  EXPECT_EQ(echo.id, NTF_DISCARD);
  EXPECT_EQ(Word(echo.data, 1), 1);
  EXPECT_EQ(Word(echo.data, 21), dragon);

  // Chair 3 pungs the dragon: announced, then laid.
  EXPECT_EQ(table_->Release(1), 1);
  const TableClient::Notice announce = client_->Next(), meld = client_->Next();
  t.Add(announce.id, announce.data);
  t.Add(meld.id, meld.data);
  EXPECT_EQ(announce.id, NTF_PUNG_ANNOUNCE);
  EXPECT_EQ(Word(announce.data, 3), 3);
  EXPECT_EQ(meld.id, NTF_PUNG);
  EXPECT_EQ(Word(meld.data, 3), 3);
  EXPECT_EQ(Word(meld.data, 4), 1);
  EXPECT_EQ(Word(meld.data, 5), dragon);

  EXPECT_EQ(table_->ChairState(1).discards, std::vector<int>{}) << "the punged dragon left the discards";
  EXPECT_EQ(SortedKinds(table_->ChairState(3).meldTiles), Sorted({35, 35, 35}));

  // Chair 3 discards, chair 2 draws (face down) and discards: then it is the client's draw.
  EXPECT_EQ(table_->RunToClientDecision(), 3);
  for (std::int32_t id : {NTF_DISCARD, NTF_DRAW, NTF_DISCARD}) {
    const TableClient::Notice n = client_->Next();
    t.Add(n.id, n.data);
    EXPECT_EQ(n.id, id);
    if (n.id == NTF_DRAW) {
      EXPECT_EQ(Word(n.data, 1), TileFaceDown);
    }
  }
  // The client's draw: the scripted east wind from the wall's front, the second drawn. The wall
  // starts at 34 x banker + 2 x smaller first die + the side of that die (34 for 3): 108; the
  // deal takes 53 tiles, so the front draws take 25 and 26. The engine offers the win.
  const TableClient::Reply draw = client_->Request(REQ_DRAW, DrawBytes(1));
  t.Add(draw.code, draw.data);
  ASSERT_EQ(draw.code, RC_OK);
  const int east = Word(draw.data, 1);
  EXPECT_EQ(KindOf(east), 31);
  EXPECT_EQ(Word(draw.data, 2), 26);
  EXPECT_EQ(Word(draw.data, 3) & 0x8, 0x8);
  const TableClient::Notice drawn = client_->Next();
  t.Add(drawn.id, drawn.data);
  EXPECT_EQ(drawn.id, NTF_DRAW);
  EXPECT_EQ(Word(drawn.data, 1), east);

  const TableClient::Reply win = client_->Request(REQ_WIN, WinBytes(1, 1, east, 2));
  t.Add(win.code, win.data);
  EXPECT_EQ(win.code, RC_OK);
  const TableClient::Notice end = client_->Next();
  t.Add(end.id, end.data);
  ASSERT_EQ(end.id, NTF_ROUND_END);
  ASSERT_EQ(end.data.size(), 2356u);
  EXPECT_EQ(Word(end.data, RE_WINNER), 1);
  EXPECT_EQ(Word(end.data, RE_DISCARDER), -1);
  EXPECT_EQ(Word(end.data, RE_WIN_TILE), east);
  EXPECT_EQ(SortedKinds(EndHand(end.data, 1)), Sorted({1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 31}));
  EXPECT_EQ(SortedKinds(EndHand(end.data, 2)), Sorted({14, 15, 16, 24, 25, 26, 32, 32, 34, 5, 6, 7, 19}));
  EXPECT_EQ(SortedKinds(EndHand(end.data, 3)).size(), 10u);
  EXPECT_TRUE(table_->RoundOver());
  EXPECT_EQ(table_->Winner(), 1);
}

TEST_F(TestTableTest, PlaysTheScriptedRoundToTheClientsWin) {
  Transcript t;
  PlayScriptedRound(t);
}

TEST_F(TestTableTest, TheSameScriptGivesTheSameBytes) {
  Transcript first, second;
  PlayScriptedRound(first);
  std::vector<TableEvent> events = table_->Events();
  table_.reset();
  client_.reset();
  PlayScriptedRound(second);
  ASSERT_EQ(first.items.size(), second.items.size());
  for (std::size_t i = 0; i < first.items.size(); ++i) {
    EXPECT_EQ(first.items[i].first, second.items[i].first) << i;
    EXPECT_EQ(first.items[i].second, second.items[i].second) << i;
  }
  const std::vector<TableEvent> again = table_->Events();
  ASSERT_EQ(events.size(), again.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].Line(), again[i].Line());
    EXPECT_EQ(events[i].data, again[i].data) << events[i].Line();
  }
}

// Entering while the round runs is a return to the table: the reply carries the table as the
// client's chair sees it (the first entry, before the round, carries nothing).
TEST_F(TestTableTest, AReturnDuringTheRoundIsAnsweredWithTheTable) {
  StartTable(kRoundScript);
  EnterAndReady(1);
  const TableClient::Reply again = client_->Request(REQ_ENTER_TABLE, HeadBytes(1, 64));
  EXPECT_EQ(again.code, RC_ENTER_OK);
  EXPECT_EQ(again.data.size(), 5076u);
}

// Claims that wait and kongs. The banker (chair 2) discards a 19: the client may pung it, chair 3
// may win on it and takes the win. The client's pung waits (210050) behind the higher claim that
// chair 3 has not answered yet; chair 3's win then ends the round, and the pung is never laid.
constexpr char kWaitingScript[] = R"(own 1
banker 2
dice 3 5 2 6
indicator 36
hand 1 19 19 1 2 4 5 7 8 11 13 21 23 27
hand 2 14 15 16 24 25 26 32 32 34 5 6 7 33 19
hand 3 1 2 3 4 5 6 7 8 9 11 12 13 19
takes 3 win
)";

TEST_F(TestTableTest, AClaimWaitsBehindAHigherOneThatIsStillOpen) {
  StartTable(kWaitingScript);
  const std::vector<std::int32_t> hand = EnterAndReady(1);
  ASSERT_EQ(table_->Release(1), 1);
  const TableClient::Notice discard = client_->Next();
  ASSERT_EQ(discard.id, NTF_DISCARD);
  const int tile = Word(discard.data, 21);
  EXPECT_EQ(Word(discard.data, 6 + 1), 0x21);
  EXPECT_EQ(Word(discard.data, 6 + 3), 0x28);
  const TableClient::Reply pung = client_->Request(REQ_PUNG, ClaimBytes(1, 2, tile, OfKind(hand, 19)));
  EXPECT_EQ(pung.code, RC_PENDING);
  EXPECT_FALSE(table_->WaitingOnClient());
  EXPECT_EQ(table_->Release(1), 1);
  const TableClient::Notice end = client_->Next();
  ASSERT_EQ(end.id, NTF_ROUND_END);
  EXPECT_EQ(Word(end.data, RE_WINNER), 3);
  EXPECT_EQ(Word(end.data, RE_DISCARDER), 2);
  EXPECT_EQ(Word(end.data, RE_WIN_TILE), tile);
  // The client's claim comes again at its clock's end: the round is over.
  EXPECT_EQ(client_->Request(REQ_PUNG, ClaimBytes(1, 2, tile, OfKind(hand, 19))).code, RC_FAILED);
}

// Once a round is over, the client's ready deals the next on the same connection, paced as the
// first: the scripted chairs ready by themselves, the script's banker, dice and hands come again
// and the free tiles lie in another order. Chair 3 wins on the banker's first discard in both.
TEST_F(TestTableTest, TheClientsReadyAfterARoundsEndDealsTheNext) {
  StartTable(kQuickRoundScript);
  table_->StartPacing(0, 10);
  std::array<std::vector<int>, 2> hands, freeHands;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::vector<std::int32_t> hand = round == 0 ? EnterAndReady(1) : Ready(1);
    ASSERT_EQ(hand.size(), 13u);
    hands[static_cast<std::size_t>(round)] = SortedKinds(hand);
    EXPECT_EQ(Word(roundStart_, RS_BANKER), 2);
    EXPECT_EQ(Word(roundStart_, RS_DICE), 3);
    const std::vector<TableClient::Notice> rest = client_->Until(NTF_ROUND_END, 10000);
    ASSERT_FALSE(rest.empty());
    ASSERT_EQ(rest.back().id, NTF_ROUND_END);
    EXPECT_EQ(Word(rest.back().data, RE_WINNER), 3);
    EXPECT_TRUE(table_->RoundOver());
    EXPECT_EQ(table_->Rounds(), round + 1);
    freeHands[static_cast<std::size_t>(round)] = SortedKinds(table_->ChairState(0).hand);
  }
  EXPECT_EQ(hands[1], hands[0]) << "the script's hand again";
  EXPECT_NE(freeHands[1], freeHands[0]) << "the free tiles in another order";
  std::vector<std::string> rounds;
  for (const TableEvent& e : table_->Events()) {
    const std::string line = e.Line();
    if (line.rfind("round", 0) == 0) rounds.push_back(line);
  }
  EXPECT_EQ(rounds, (std::vector<std::string>{"round 1 starts: chair 2 deals", "round end: chair 3 wins",
                                              "round 2 starts: chair 2 deals", "round end: chair 3 wins"}));
}

// The client's kongs: an exposed kong on the banker's discard (the kong claim answered with its
// 48 bytes, the kong with the replacement from the wall's tail), then a kong of four of its own
// tiles on the same turn. Neither is echoed. The round-start words come from the script.
constexpr char kKongScript[] = R"(own 1
banker 2
dice 3 5 2 6
indicator 36
hand 1 19 19 19 5 5 5 5 11 12 13 21 22 23
hand 2 14 15 16 24 25 26 32 32 34 6 7 8 33 19
replacements 26 27
turn-seconds 9
claim-seconds 4
full-claim-wait 1
chow 0
)";

TEST_F(TestTableTest, TheClientsKongsTakeTheirReplacementsFromTheTail) {
  StartTable(kKongScript);
  const std::vector<std::int32_t> hand = EnterAndReady(1);
  EXPECT_EQ(Word(roundStart_, RS_TURN_SECONDS), 9);
  EXPECT_EQ(Word(roundStart_, RS_CLAIM_SECONDS), 4);
  EXPECT_EQ(Word(roundStart_, RS_FULL_CLAIM_WAIT), 1);
  EXPECT_EQ(Word(roundStart_, RS_CHOW_ALLOWED), 0);
  ASSERT_EQ(table_->Release(1), 1);
  const TableClient::Notice discard = client_->Next();
  ASSERT_EQ(discard.id, NTF_DISCARD);
  const int tile = Word(discard.data, 21);
  EXPECT_EQ(Word(discard.data, 6 + 1), 0x23);

  const std::vector<int> three = OfKind(hand, 19);
  const TableClient::Reply claim = client_->Request(REQ_CLAIM_KONG, ClaimBytes(1, 2, tile, three, 1));
  EXPECT_EQ(claim.code, RC_OK);
  ASSERT_EQ(claim.data.size(), 48u);
  EXPECT_EQ(Word(claim.data, 0), 1);
  EXPECT_EQ(Word(claim.data, 1), 2);
  EXPECT_EQ(Word(claim.data, 2), tile);
  EXPECT_EQ(Word(claim.data, 3), 1);
  // The wall starts at 108: the tail gives 106, then 107.
  const TableClient::Reply exposed = client_->Request(REQ_KONG_EXPOSED, ClaimBytes(1, 2, tile, three));
  EXPECT_EQ(exposed.code, RC_OK);
  EXPECT_EQ(KindOf(Word(exposed.data, 1)), 26);
  EXPECT_EQ(Word(exposed.data, 2), 106);
  const std::vector<int> fives = OfKind(hand, 5);
  const TableClient::Reply concealed =
      client_->Request(REQ_KONG_CONCEALED, ClaimBytes(1, 1, fives[0], {fives[1], fives[2], fives[3]}));
  EXPECT_EQ(concealed.code, RC_OK);
  const int replacement = Word(concealed.data, 1);
  EXPECT_EQ(KindOf(replacement), 27);
  EXPECT_EQ(Word(concealed.data, 2), 107);
  // A kong of tiles the client does not hold is refused.
  EXPECT_EQ(
      client_->Request(REQ_KONG_CONCEALED, ClaimBytes(1, 1, fives[0], {fives[1], fives[2], fives[3]})).code,
      RC_FAILED);
  ASSERT_EQ(client_->Request(REQ_DISCARD, DiscardBytes(1, replacement)).code, RC_OK);
  const TableClient::Notice echo = client_->Next();
  EXPECT_EQ(echo.id, NTF_DISCARD);
  EXPECT_EQ(Word(echo.data, 21), replacement);
}

// The client's added kong: chair 3, the banker, discards the 9 the client pungs and waits on 6-9
// with 7-8. When the client draws the fourth 9 and adds it to its pung, the kong claim tells of
// the robber, chair 3 hears the win chance, passes (it takes nothing) and the kong is laid with
// the replacement from the wall's tail.
constexpr char kAddedKongScript[] = R"(own 1
banker 3
dice 3 5 2 6
indicator 36
hand 3 7 8 11 12 13 14 15 16 21 22 23 25 25 9
hand 1 9 9 35 17 18 19 27 28 29 31 31 36 24
draws 32 33 34 9
)";

TEST_F(TestTableTest, TheClientsAddedKongIsLaidOnceTheRobberPasses) {
  StartTable(kAddedKongScript);
  const std::vector<std::int32_t> hand = EnterAndReady(1);
  ASSERT_EQ(table_->Release(1), 1);
  const int nine = Word(client_->Next().data, 21);
  const std::vector<int> nines = OfKind(hand, 9);
  ASSERT_EQ(client_->Request(REQ_PUNG, ClaimBytes(1, 3, nine, nines)).code, RC_OK);
  ASSERT_EQ(client_->Request(REQ_DISCARD, DiscardBytes(1, OfKind(hand, 35).at(0))).code, RC_OK);
  EXPECT_EQ(table_->RunToClientDecision(), 6);
  const TableClient::Reply draw = client_->Request(REQ_DRAW, DrawBytes(1));
  ASSERT_EQ(draw.code, RC_OK);
  const int fourth = Word(draw.data, 1);
  ASSERT_EQ(KindOf(fourth), 9);
  const std::vector<int> pung = {nines[0], nines[1], nine};
  const TableClient::Reply claim = client_->Request(REQ_CLAIM_KONG, ClaimBytes(1, 1, fourth, pung, 2));
  ASSERT_EQ(claim.code, RC_OK);
  EXPECT_EQ(Word(claim.data, 4 + 3) & 0x8, 0x8);
  const std::vector<TableClient::Notice> chance = client_->Until(NTF_WIN_CHANCE);
  ASSERT_FALSE(chance.empty());
  ASSERT_EQ(chance.back().id, NTF_WIN_CHANCE);
  EXPECT_EQ(Word(chance.back().data, 0), 1);
  EXPECT_EQ(Word(chance.back().data, 2), fourth);
  EXPECT_EQ(Word(chance.back().data, 3), 2);
  EXPECT_EQ(Word(chance.back().data, 4 + 3), 0x28);
  // The wall starts at 6 (34 x 3 + 2 x 3 + 34, less 136): the tail's first tile is at 4.
  const TableClient::Reply kong = client_->Request(REQ_KONG_ADDED, ClaimBytes(1, 1, fourth, pung));
  EXPECT_EQ(kong.code, RC_OK);
  EXPECT_EQ(Word(kong.data, 2), 4);
  EXPECT_TRUE(table_->WaitingOnClient());
}

// A scripted chair's claim that waits for the client, and its added kong that the client may rob.
// The banker (chair 2) discards a 9 that chair 3 pungs; the client, which waits on 6-9 with 7-8,
// may chow or win on it: chair 3's pung waits until the client passes. Chair 3 later draws the
// fourth 9 and adds it to its pung: the client hears the win chance and robs the kong, or passes
// and the kong is laid with its replacement (face down for the client).
constexpr char kRobScript[] = R"(own 1
banker 2
dice 3 5 2 6
indicator 36
hand 2 21 21 21 22 22 22 23 23 23 24 24 24 25 9
hand 3 9 9 31 32 33 33 34 34 35 35 36 36 17
hand 1 7 8 11 12 13 14 15 16 27 27 28 28 28
draws 1 2 3 9
takes 3 pung kong
)";

TEST_F(TestTableTest, TheClientMayRobAScriptedChairsAddedKong) {
  for (const bool robs : {true, false}) {
    SCOPED_TRACE(robs);
    table_.reset();
    client_.reset();
    StartTable(kRobScript);
    EnterAndReady(1);
    ASSERT_EQ(table_->Release(1), 1);
    const TableClient::Notice discard = client_->Next();
    const int nine = Word(discard.data, 21);
    EXPECT_EQ(Word(discard.data, 6 + 1), 0x8 | 0x4 | 0x20);
    EXPECT_EQ(Word(discard.data, 6 + 3), 0x1 | 0x20);
    // Chair 3's pung waits for the client's answer; the client's pass lets it through.
    EXPECT_EQ(table_->Release(1), 1);
    EXPECT_TRUE(table_->WaitingOnClient());
    client_->Request(REQ_PASS, PassBytes(1, 2, nine), false);
    const std::vector<TableClient::Notice> pung = client_->Until(NTF_PUNG);
    ASSERT_EQ(pung.size(), 2u);
    EXPECT_EQ(pung[0].id, NTF_PUNG_ANNOUNCE);
    EXPECT_EQ(Word(pung[1].data, 3), 3);
    EXPECT_EQ(Word(pung[1].data, 5), nine);
    // Chair 3 discards, chair 2 draws and discards; the client draws and discards its 2.
    EXPECT_EQ(table_->RunToClientDecision(), 3);
    const TableClient::Reply draw = client_->Request(REQ_DRAW, DrawBytes(1));
    ASSERT_EQ(KindOf(Word(draw.data, 1)), 2);
    ASSERT_EQ(client_->Request(REQ_DISCARD, DiscardBytes(1, Word(draw.data, 1))).code, RC_OK);
    // Chair 0 draws and discards; chair 3 draws the fourth 9 and adds it to its pung.
    EXPECT_EQ(table_->RunToClientDecision(), 4);
    const std::vector<TableClient::Notice> chance = client_->Until(NTF_WIN_CHANCE);
    ASSERT_FALSE(chance.empty());
    ASSERT_EQ(chance.back().id, NTF_WIN_CHANCE);
    const int fourth = Word(chance.back().data, 2);
    EXPECT_EQ(KindOf(fourth), 9);
    EXPECT_EQ(Word(chance.back().data, 0), 3);
    EXPECT_EQ(Word(chance.back().data, 3), 2);
    EXPECT_EQ(Word(chance.back().data, 4 + 1), 0x28);
    if (robs) {
      WinRequestRecord rec;
      rec.head = Head(1);
      rec.fromChair = 3;
      rec.tile = fourth;
      rec.situation = 4;
      rec.kongForm = 2;
      Bytes bytes(WIN_REQUEST_BYTES);
      WriteWinRequest(rec, bytes.data(), bytes.size());
      EXPECT_EQ(client_->Request(REQ_WIN, bytes).code, RC_OK);
      const TableClient::Notice end = client_->Next();
      ASSERT_EQ(end.id, NTF_ROUND_END);
      EXPECT_EQ(Word(end.data, RE_WINNER), 1);
      EXPECT_EQ(Word(end.data, RE_DISCARDER), 3);
      EXPECT_EQ(Word(end.data, RE_WIN_TILE), fourth);
    } else {
      client_->Request(REQ_PASS, PassBytes(1, 3, fourth), false);
      const TableClient::Notice kong = client_->Next();
      ASSERT_EQ(kong.id, NTF_KONG_ON_PUNG);
      EXPECT_EQ(Word(kong.data, 3), 3);
      EXPECT_EQ(Word(kong.data, 5), fourth);
      EXPECT_EQ(Word(kong.data, 10), TileFaceDown);
      EXPECT_EQ(Word(kong.data, 11), 106);
      // Chair 3 discards the replacement as its next move.
      EXPECT_EQ(table_->Release(1), 1);
      EXPECT_EQ(client_->Next().id, NTF_DISCARD);
    }
  }
}

// The client's draw gives up its claims on the open discard, and the scripted chairs answer it
// first, as a server takes the claims before the next draw: chair 3's pung comes, and the draw is
// not the client's any more.
TEST_F(TestTableTest, TheClientsDrawLetsTheScriptedClaimsGoFirst) {
  StartTable(kRobScript);
  EnterAndReady(1);
  ASSERT_EQ(table_->Release(1), 1);
  ASSERT_EQ(client_->Next().id, NTF_DISCARD);
  EXPECT_EQ(client_->Request(REQ_DRAW, DrawBytes(1)).code, RC_FAILED);
  const std::vector<TableClient::Notice> pung = client_->Until(NTF_PUNG);
  ASSERT_EQ(pung.size(), 2u);
  EXPECT_EQ(pung[0].id, NTF_PUNG_ANNOUNCE);
  EXPECT_EQ(Word(pung[1].data, 3), 3);
  EXPECT_FALSE(table_->WaitingOnClient());
}

// Paced, the table closes a claim window the client leaves unanswered, as a server does: after
// the claim seconds and one more the client counts as having passed, and the next chair draws.
TEST_F(TestTableTest, PacedTheClientsSilenceOnAnOfferIsItsPass) {
  StartTable(std::string(kAddedKongScript) + "claim-seconds 2\n");
  table_->StartPacing(0, 10);
  EnterAndReady(1);
  const TableClient::Notice discard = client_->Next();
  ASSERT_EQ(discard.id, NTF_DISCARD);
  EXPECT_EQ(Word(discard.data, 6 + 1), 0x21);
  const TableClient::Notice draw = client_->Next(10000);
  ASSERT_EQ(draw.id, NTF_DRAW);
  EXPECT_EQ(Word(draw.data, 0), 2);
}

// Scripted chairs take what their script names: chair 0 chows the 5 the client (the banker)
// discards, announced and laid; a banker dealt a winning hand wins on it at once, self-drawn.
// The second shared round: the client passes the banker's 9, draws and discards its dragon, and
// chair 3 wins on it.
TEST_F(TestTableTest, AChairWinsOnTheClientsDiscardAfterItsPass) {
  StartTable(kPassRoundScript);
  const std::vector<std::int32_t> hand = EnterAndReady(1);
  EXPECT_EQ(table_->Release(1), 1);
  const TableClient::Notice discard = client_->Next();
  ASSERT_EQ(discard.id, NTF_DISCARD);
  const int nine = Word(discard.data, 21);
  EXPECT_EQ(Word(discard.data, 6 + 1), 0x1 | 0x20);
  EXPECT_EQ(Word(discard.data, 6 + 3), 0) << "chair 3 cannot win on the 9";
  const int handled = table_->RequestsHandled();
  client_->Request(REQ_PASS, PassBytes(1, 2, nine), false);
  ASSERT_TRUE(table_->WaitRequestsHandled(handled + 1, 5000));
  EXPECT_TRUE(table_->WaitingOnClient()) << "the client's draw";
  const TableClient::Reply draw = client_->Request(REQ_DRAW, DrawBytes(1));
  ASSERT_EQ(draw.code, RC_OK);
  EXPECT_EQ(KindOf(Word(draw.data, 1)), 34);
  EXPECT_EQ(client_->Next().id, NTF_DRAW);
  const int dragon = OfKind(hand, 35).at(0);
  ASSERT_EQ(client_->Request(REQ_DISCARD, DiscardBytes(1, dragon)).code, RC_OK);
  const TableClient::Notice echo = client_->Next();
  EXPECT_EQ(Word(echo.data, 6 + 3), 0x8 | 0x20) << "chair 3 may win on the dragon";
  EXPECT_EQ(table_->Release(1), 1);
  const TableClient::Notice end = client_->Next();
  ASSERT_EQ(end.id, NTF_ROUND_END);
  EXPECT_EQ(Word(end.data, RE_WINNER), 3);
  EXPECT_EQ(Word(end.data, RE_DISCARDER), 1);
  EXPECT_EQ(Word(end.data, RE_WIN_TILE), dragon);
  EXPECT_EQ(table_->Winner(), 3);
}

TEST_F(TestTableTest, ScriptedChairsChowAndWin) {
  StartTable(R"(own 1
banker 1
dice 3 5 2 6
indicator 36
hand 1 5 11 12 13 14 15 16 21 22 23 24 25 26 31
hand 0 6 7 17 18 19 27 28 29 32 32 33 33 34
takes 0 chow
)");
  const std::vector<std::int32_t> hand = EnterAndReady(1);
  EXPECT_TRUE(table_->WaitingOnClient());
  const int five = OfKind(hand, 5).at(0);
  ASSERT_EQ(client_->Request(REQ_DISCARD, DiscardBytes(1, five)).code, RC_OK);
  const TableClient::Notice echo = client_->Next();
  EXPECT_EQ(Word(echo.data, 6 + 0), 0x4 | 0x20);
  EXPECT_EQ(table_->Release(1), 1);
  const TableClient::Notice announce = client_->Next(), chow = client_->Next();
  EXPECT_EQ(announce.id, NTF_CHOW_ANNOUNCE);
  EXPECT_EQ(Word(announce.data, 3), 0);
  ASSERT_EQ(chow.id, NTF_CHOW);
  EXPECT_EQ(Word(chow.data, 3), 0);
  EXPECT_EQ(Word(chow.data, 4), 1);
  EXPECT_EQ(Word(chow.data, 5), five);
  EXPECT_EQ(SortedKinds({Word(chow.data, 6), Word(chow.data, 7)}), Sorted({6, 7}));

  table_.reset();
  client_.reset();
  StartTable(R"(own 0
banker 2
dice 3 5 2 6
indicator 36
hand 2 1 2 3 4 5 6 7 8 9 11 12 13 14 14
takes 2 win
)");
  EnterAndReady(0);
  EXPECT_EQ(table_->Release(5), 1);
  const TableClient::Notice end = client_->Next();
  ASSERT_EQ(end.id, NTF_ROUND_END);
  EXPECT_EQ(Word(end.data, RE_WINNER), 2);
  EXPECT_EQ(Word(end.data, RE_DISCARDER), -1);
  EXPECT_EQ(KindOf(Word(end.data, RE_WIN_TILE)), 14);
  EXPECT_TRUE(table_->RoundOver());
  EXPECT_FALSE(table_->WaitingOnClient());
}

// A table of four hands given by kinds and twelve scripted draws, nobody claiming: every chair
// discards what it draws (the banker first its fourteenth tile), so the round-end record shows
// each chair the hand the script dealt it, and the draws come in the script's order. The wall
// runs out: a round end without a winner, after a scripted chair's draw or after the client's,
// which is answered 229101. The front draws stop where the wild indicator stands:
// 136 - 53 - 2 x (third + fourth die) of them.
constexpr char kDrawnHands[] = R"(banker 3
seed 99
indicator 36
hand 0 1 2 3 4 5 6 7 8 9 11 12 13 14
hand 1 21 22 23 24 25 26 27 28 29 31 31 31 32
hand 2 15 16 17 18 19 1 2 3 4 5 6 7 8
hand 3 33 33 33 34 34 34 35 35 35 36 36 36 9 29
draws 32 32 11 12 13 14 15 16 17 18 19 21
)";

TEST_F(TestTableTest, ADealByKindsAndARoundWithoutAWinner) {
  const struct {
    int own;
    const char* dice;
    std::size_t draws;
    bool clientDrawsLast;
  } cases[] = {{0, "1 2 1 1", 79, false}, {1, "1 2 1 2", 77, true}};
  const std::vector<int> hands[4] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14},
                                     {21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 31, 31, 32},
                                     {15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8},
                                     {33, 33, 33, 34, 34, 34, 35, 35, 35, 36, 36, 36, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    table_.reset();
    client_.reset();
    StartTable("own " + std::to_string(c.own) + "\ndice " + c.dice + "\n" + kDrawnHands);
    const std::vector<std::int32_t> hand = EnterAndReady(c.own);
    EXPECT_EQ(SortedKinds(hand), Sorted(hands[c.own]));
    std::vector<int> drawnKinds;  // the draws as they come: the client's own, the others' discards
    int lastDiscarder = 3;
    bool bankerFirst = true;  // the banker's first discard is the tile it was dealt last
    bool noTile = false;
    for (int step = 0; step < 200 && !table_->RoundOver(); ++step) {
      const std::size_t seen = table_->Events().size();
      table_->RunToClientDecision();
      const std::vector<TableEvent> events = table_->Events();
      for (std::size_t i = seen; i < events.size(); ++i) {
        const TableEvent& e = events[i];
        if (e.kind != TableEvent::Kind::kNotice || e.id != NTF_DISCARD) continue;
        lastDiscarder = Word(e.data, 1);
        if (lastDiscarder != c.own && !bankerFirst) drawnKinds.push_back(KindOf(Word(e.data, 21)));
        bankerFirst = false;
      }
      if (table_->RoundOver()) break;
      ASSERT_TRUE(table_->WaitingOnClient());
      if ((lastDiscarder + 3) % 4 == c.own) {
        // The client plays next: its draw gives up what it was offered.
        const TableClient::Reply draw = client_->Request(REQ_DRAW, DrawBytes(c.own));
        noTile = draw.code == RC_NO_TILE;
        if (noTile) break;
        ASSERT_EQ(draw.code, RC_OK);
        drawnKinds.push_back(KindOf(Word(draw.data, 1)));
        ASSERT_EQ(client_->Request(REQ_DISCARD, DiscardBytes(c.own, Word(draw.data, 1))).code, RC_OK);
      } else {
        const int before = table_->RequestsHandled();
        client_->Request(REQ_PASS, PassBytes(c.own, lastDiscarder, 0), false);
        ASSERT_TRUE(table_->WaitRequestsHandled(before + 1, 5000));
      }
    }
    ASSERT_TRUE(table_->RoundOver());
    EXPECT_EQ(noTile, c.clientDrawsLast);
    Bytes end;
    for (const TableEvent& e : table_->Events()) {
      if (e.kind == TableEvent::Kind::kNotice && e.id == NTF_ROUND_END) end = e.data;
    }
    ASSERT_EQ(end.size(), 2356u);
    EXPECT_EQ(Word(end, RE_WINNER), -1);
    EXPECT_EQ(Word(end, RE_FLAGS) & 0x2, 0x2);
    EXPECT_EQ(table_->Winner(), -1);
    for (int chair = 0; chair < 4; ++chair)
      EXPECT_EQ(SortedKinds(EndHand(end, chair)), Sorted(hands[chair])) << chair;
    const std::vector<int> scripted = {32, 32, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21};
    ASSERT_GE(drawnKinds.size(), scripted.size());
    EXPECT_EQ(std::vector<int>(drawnKinds.begin(), drawnKinds.begin() + 12), scripted);
    EXPECT_EQ(drawnKinds.size(), c.draws);
  }
}

// Three rounds on one connection, paced as the program paces them, each played to the wall's end
// with the client drawing and discarding on its turns and passing every offer: each round draws
// the whole wall again (the count of draws starts anew with each round), and the first move of
// each comes no sooner than the first delay after the client's ready (the pacing starts anew with
// each round). Each round ends on the client's draw just after a scripted discard, so the client's
// next ready comes while the pacer sleeps the step that discard began: a step begun in one round
// must not play the next round's first move.
TEST_F(TestTableTest, PacedRoundsEachDrawTheWholeWallAfterTheFirstDelay) {
  constexpr int kOwn = 1;
  constexpr DWORD kFirstMs = 100, kStepMs = 5;
  // 136 - 53 dealt - 2 x (1 + 2), the third and fourth dice: the front draws of every round.
  constexpr int kDraws = 77;
  StartTable("own 1\ndice 1 2 1 2\n" + std::string(kDrawnHands));
  table_->StartPacing(kFirstMs, kStepMs);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round + 1);
    const auto ready = std::chrono::steady_clock::now();
    ASSERT_EQ((round == 0 ? EnterAndReady(kOwn) : Ready(kOwn)).size(), 13u);
    int draws = 0;
    bool first = true;
    TableClient::Notice n;
    for (int i = 0; i < 1000; ++i) {
      n = client_->Next();
      ASSERT_NE(n.id, 0) << "the round stopped after " << draws << " draws";
      if (n.id == NTF_ROUND_END) break;
      if (n.id == NTF_DRAW) ++draws;
      if (n.id != NTF_DISCARD) continue;
      if (first) {
        EXPECT_GE(std::chrono::steady_clock::now() - ready, std::chrono::milliseconds(kFirstMs))
            << "the banker's first discard came before the first delay";
        first = false;
      }
      const int from = Word(n.data, 1);
      if (from == kOwn) continue;
      if ((from + 3) % 4 == kOwn) {
        const TableClient::Reply draw = client_->Request(REQ_DRAW, DrawBytes(kOwn));
        if (draw.code == RC_NO_TILE) continue;  // the round's end follows
        ASSERT_EQ(draw.code, RC_OK);
        ASSERT_EQ(client_->Request(REQ_DISCARD, DiscardBytes(kOwn, Word(draw.data, 1))).code, RC_OK);
      } else if (Word(n.data, 6 + kOwn) != 0) {
        client_->Request(REQ_PASS, PassBytes(kOwn, from, Word(n.data, 21)), false);
      }
    }
    ASSERT_EQ(n.id, NTF_ROUND_END);
    EXPECT_EQ(Word(n.data, RE_WINNER), -1);
    EXPECT_EQ(draws, kDraws);
    EXPECT_EQ(table_->Rounds(), round + 1);
  }
}

// Requests of any chair but the client's are refused with a line in the network log, and change
// nothing; a table that waits on the client plays nothing, and goes with its pacing thread.
class TestTableLogTest : public testsupport::NetLogTest {};

TEST_F(TestTableLogTest, OtherChairsAreRefusedAndTheTableWaitsOnTheClient) {
  CTestGameServer::Options options;
  options.key = kKey;
  CTestGameServer server(options);
  ASSERT_TRUE(server.Start());
  {
    CTestTable table(server, Parse(kRoundScript));
    TableClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    client.Request(REQ_READY, HeadBytes(1), false);
    ASSERT_TRUE(table.WaitRequestsHandled(1, 5000));
    ASSERT_EQ(table.Release(1), 1);  // the banker's discard
    const std::size_t events = table.Events().size();
    EXPECT_EQ(client.Request(REQ_DRAW, DrawBytes(0)).code, RC_FAILED);
    EXPECT_EQ(client.Request(REQ_DISCARD, DiscardBytes(2, 0)).code, RC_FAILED);
    EXPECT_EQ(table.Events().size(), events + 2);  // the two answers, no notice
    EXPECT_NE(LogText().find("request 229000 of chair 0 refused (not the client's chair)"), std::string::npos)
        << LogText();
    // The client does not answer its pung offer: nothing moves, however long the table is paced.
    EXPECT_TRUE(table.WaitingOnClient());
    EXPECT_EQ(table.RunToClientDecision(), 0);
    table.StartPacing(0, 1);
  }
}

TEST(TableScript, ErrorsNameTheirLine) {
  const struct {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"own 4", 1, "own wants a chair 0-3"},
      {"# comment\nbanker", 2, "banker wants a chair 0-3"},
      {"dice 1 2 3", 1, "dice wants four dice 1-6"},
      {"dice 1 2 3 7", 1, "dice wants four dice 1-6"},
      {"hand 0 1 2 10", 1, "\"10\" is not a tile kind"},
      {"hand 0 1 1 1 1\ndraws 1", 2, "five tiles of kind 1"},
      {"indicator 38", 1, "\"38\" is not a tile kind"},
      {"hand 2 1 2 3", 1, "chair 2's hand holds 3 tiles, the deal gives it 13"},
      {"banker 0\nhand 1 1 2 3 4 5 6 7 8 9 11 12 13 14 15", 2,
       "chair 1's hand holds 14 tiles, the deal gives it 13"},
      {"hand 0 1\nhand 0 2", 2, "chair 0's hand is given twice"},
      {"takes 2 pung steal", 1, "\"steal\" is not a claim (pung, chow, kong, win)"},
      {"own 2\ntakes 2 win", 2, "chair 2 is the client's: it takes no scripted claims"},
      {"claim-seconds 1", 1, "claim-seconds wants seconds 2-600"},
      {"chow 2", 1, "chow wants 0 or 1"},
      {"shuffle 3", 1, "unknown statement \"shuffle\""},
      {"seed x", 1, "seed wants a number 0-4294967295"},
      // 136 - 53 dealt - 2 x (6 + 6): 59 front draws, 23 replacements from the tail.
      {"dice 1 1 6 6\ndraws 1 1 1 1 2 2 2 2 3 3 3 3 4 4 4 4 5 5 5 5 6 6 6 6 7 7 7 7 8 8 8 8 9 9 9 9 11 11 11 "
       "11"
       " 12 12 12 12 13 13 13 13 14 14 14 14 15 15 15 15 16 16 16 16",
       2, "more tiles than the wall holds: 60 draws from the front, the wall gives 59"},
      {"dice 1 1 1 1\nreplacements 1 1 1 1\n", 2,
       "more tiles than the wall holds: 4 replacements from the tail, the wall gives 3"},
  };
  for (const auto& c : cases) {
    TableScript script;
    TableScriptError error;
    EXPECT_FALSE(ParseTableScript(c.text, script, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
  }
  TableScript script;
  TableScriptError error;
  ASSERT_TRUE(ParseTableScript(kRoundScript, script, error)) << error.line << ": " << error.message;
  EXPECT_EQ(script.ownChair, 1);
  EXPECT_EQ(script.banker, 2);
  EXPECT_EQ(script.dice, (std::array<int, 4>{3, 5, 2, 6}));
  EXPECT_EQ(script.takes[3], 1);
  EXPECT_EQ(script.draws, (std::vector<int>{34, 31}));
  EXPECT_EQ(script.claimSeconds, 5);
}

// The program: a script error names its line and ends it with 2; a good script is played against
// the test's client, the moves paced by the program, up to the round's end.
TEST(TestTableProgram, PlaysAScriptedRoundWithTheClient) {
  testsupport::TempDir dir;
  dir.Write("bad.round", "own 1\ndice 1 2\n");
  const std::string program = QUBO_GAME_SERVER;
  const std::string bad = program + " --table " + dir.File("bad.round") + " > " + dir.File("bad.out") +
                          " 2> " + dir.File("bad.err");
  const int status = std::system(bad.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_EQ(dir.Read("bad.err"), dir.File("bad.round") + ":2: dice wants four dice 1-6\n");

  dir.Write("good.round", kRoundScript);
  testsupport::ChildProcess server(
      program,
      {"--portfile", dir.File("port"), "--key", "010203", "--table", dir.File("good.round"), "--step-ms",
       "50", "--first-ms", "50", "--seconds", "60"},
      dir.File("server.out"));
  ASSERT_TRUE(server.Started());
  int port = 0;
  for (int i = 0; i < 500 && port == 0; ++i) {
    port = std::atoi(dir.Read("port").c_str());
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(port, 0);
  TableClient client(port);
  ASSERT_TRUE(client.Connected());
  client.Request(REQ_READY, HeadBytes(1), false);
  const std::vector<TableClient::Notice> start = client.Until(NTF_DEAL_HAND);
  ASSERT_FALSE(start.empty());
  std::vector<std::int32_t> hand;
  for (int i = 0; i < Word(start.back().data, 2); ++i)
    hand.push_back(Word(start.back().data, 3 + static_cast<std::size_t>(i)));
  // The banker's discard comes by itself; the client pungs it and discards its dragon.
  const std::vector<TableClient::Notice> toDiscard = client.Until(NTF_DISCARD);
  ASSERT_FALSE(toDiscard.empty());
  const int nine = Word(toDiscard.back().data, 21);
  EXPECT_EQ(client.Request(REQ_PUNG, ClaimBytes(1, 2, nine, OfKind(hand, 9))).code, RC_OK);
  EXPECT_EQ(client.Request(REQ_DISCARD, DiscardBytes(1, OfKind(hand, 35).at(0))).code, RC_OK);
  // Chair 3's pung, its discard, chair 2's draw and discard: then the client draws and wins.
  int discards = 0;
  for (int i = 0; i < 10 && discards < 3; ++i) {
    const TableClient::Notice n = client.Next();
    ASSERT_NE(n.id, 0);
    if (n.id == NTF_DISCARD) ++discards;
  }
  const TableClient::Reply draw = client.Request(REQ_DRAW, DrawBytes(1));
  ASSERT_EQ(draw.code, RC_OK);
  EXPECT_EQ(client.Request(REQ_WIN, WinBytes(1, 1, Word(draw.data, 1), 2)).code, RC_OK);
  const std::vector<TableClient::Notice> rest = client.Until(NTF_ROUND_END);
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back().id, NTF_ROUND_END);
  EXPECT_EQ(Word(rest.back().data, RE_WINNER), 1);
  // The program told of each event, the round's end last.
  for (int i = 0; i < 200 && dir.Read("server.out").find("round end: chair 1 wins") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string out = dir.Read("server.out");
  EXPECT_NE(out.find("notice 229185 chair 3 (48 bytes)"), std::string::npos) << out;
  EXPECT_NE(out.find("request 229080 chair 1 -> 10"), std::string::npos) << out;
  EXPECT_NE(out.find("round end: chair 1 wins"), std::string::npos) << out;
}

}  // namespace
