// The game's requests against the test game server on loopback, through a real connection: each
// sender's id, length, wait flag and words as the server receives them, what it returns for the
// server's answers, and the failures (time-out, closed link, failed send, no connection).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mjgame/qubo_game.h"
#include "net/client/game_keys.h"
#include "net/client/mj_connection.h"
#include "platform/base/byte_reader.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/net/client/fake_app.h"
#include "tools/game_server.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The request records the connection logged, whole: the test knows each id's length.
class LoggingGame : public IMJGame {
 public:
  void RecordGameMessage(std::int32_t id, const void* record) override {
    static const std::map<std::int32_t, std::size_t> kBytes = {
        {NTF_DISCARD, 108}, {NTF_DRAW, 96}, {NTF_FLOWER, 44}, {NTF_PUNG, 64}, {NTF_CHOW, 64}, {REQ_WIN, 48}};
    const auto* b = static_cast<const std::uint8_t*>(record);
    logged.emplace_back(id, Bytes(b, b + kBytes.at(id)));
  }
  std::vector<std::pair<std::int32_t, Bytes>> logged;
};

// User 1001 in room 7 at table 2, chair 1, machine "abc"; the log keeps whole records.
class TestApp : public clienttest::FakeApp {
 public:
  TestApp() { userId = 1001; }
  std::int32_t GetRoomId() const override { return 7; }
  std::int32_t GetTableId() const override { return 2; }
  std::int32_t GetChairId() const override { return 1; }
  IMJGame* GetGame() override { return &records; }
  void GetMachineUniqueId(char* buffer) override {
    std::memset(buffer, 0x55, MACHINE_ID_BYTES);  // the sender must cut after the NUL
    std::strcpy(buffer, "abc");
  }

  LoggingGame records;
};

// The game with its claim option block and clock within reach.
class SenderGame : public CQuboGame {
 public:
  void SetEntry(int k, std::int32_t owner, std::int32_t tile, std::vector<std::int32_t> options,
                std::int32_t kongForm = 0) {
    std::int32_t* e = m_claimBlock + 49 * k;
    e[0] = owner;
    e[1] = tile;
    e[2] = static_cast<std::int32_t>(options.size());
    for (int i = 3; i < 35; ++i) e[i] = -1;
    for (std::size_t i = 0; i < options.size(); ++i) e[3 + i] = options[i];
    e[39] = kongForm;
  }
  void PointClockAt(int position) { m_clock.words[4] = position; }
};

// A connection whose sends fail while the link stays up.
class FailingSendConnection : public CMJConnection {
 public:
  BOOL SendRequest(const ZfkSource&, const ZfkMessage&, ZfkMessage*, BOOL* timedOut, DWORD, std::uint32_t,
                   std::uint32_t, BOOL, const char*, int) override {
    if (timedOut) *timedOut = FALSE;
    return FALSE;
  }
};

std::int32_t WordAt(const Bytes& b, int n) {
  platform::ByteReader r(b.data(), b.size());
  r.Skip(4 * static_cast<std::size_t>(n));
  return r.I32();
}

class RequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGameApp(&app_);
    host_.chair = 1;
    host_.chairUsers[0] = 1000;
    host_.chairUsers[1] = 1001;
    host_.chairUsers[2] = 1002;
    host_.chairUsers[3] = 1003;
    CTestGameServer::Options options;
    options.key = kGameKeyTable;
    server_ = std::make_unique<CTestGameServer>(options);
    ASSERT_TRUE(server_->Start());
    Connect(conn_);
    // The pung and chow entries of a discard of 40 by chair 2, the kong entry with three options,
    // the pass entry; the win entry is set by the win cases.
    game_.SetEntry(1, 2, 40, {49, 58});
    game_.SetEntry(2, 2, 40, {49, 58, 67});
    game_.SetEntry(3, 2, 40, {41, 42});
    game_.SetEntry(5, 2, 40, {});
  }
  void TearDown() override {
    conn_.Close();
    SetGameApp(nullptr);
  }
  void Connect(CMJConnection& conn) {
    conn.SetupCodecKey();
    conn.SetCommThreadId(queue_);
    conn.SetReplyWaitForTests(5000);
    BOOL proxyFailed = TRUE;
    ASSERT_TRUE(conn.Connect("", "127.0.0.1", server_->Port(), &proxyFailed));
    host_.connection = &conn;
  }
  void Answer(std::int32_t id, std::int32_t code, Bytes data = {}) {
    GameServerRule rule;
    rule.code = code;
    rule.data = std::move(data);
    server_->SetRule(id, rule);
  }
  GameServerRequest Seen() {
    GameServerRequest r;
    EXPECT_TRUE(server_->WaitRequest(r, 5000));
    return r;
  }

  FakeGameHost host_;
  TestApp app_;
  SenderGame game_;
  std::unique_ptr<CTestGameServer> server_;
  std::shared_ptr<CZfkThreadQueue> queue_ = std::make_shared<CZfkThreadQueue>();
  CMJConnection conn_;
};

// The head of every own request.
const std::map<int, std::int32_t> kOwnHead = {{0, 1001}, {1, 7}, {2, 2}, {3, 1}};

struct SenderCase {
  const char* what;
  std::function<int(SenderGame&)> send;
  std::int32_t id;
  std::size_t bytes;
  bool replyWanted;
  std::map<int, std::int32_t> words;  // besides the own head, unless the case names words 0-3
  int result;
  std::int32_t answer = RC_OK;  // the server's code for a request that waits for it
  Bytes answerData = {};
};

TEST_F(RequestsTest, EachSenderSendsItsRecordAndReturnsWhatItsCallerActsOn) {
  std::int32_t block[12];
  std::int32_t out[16];
  const Bytes meldReply = WordBytes({0, 77, 120, 0, 0, 0, 0, 9});
  const SenderCase cases[] = {
      {"own discard of 37, refused",
       [](SenderGame& g) { return g.SendDiscardRecord(37); },
       REQ_DISCARD,
       108,
       true,
       {{4, 0}, {5, 2}, {6, 1}, {7, 1001}, {20, 1}, {25, 1}, {26, 37}},
       RC_DISCARD_REFUSED,
       RC_DISCARD_REFUSED},
      {"own discard, logged: 1 whatever the answer",
       [](SenderGame& g) { return g.SendDiscard(37); },
       REQ_DISCARD,
       108,
       true,
       {{20, 1}, {25, 1}, {26, 37}},
       1,
       RC_DISCARD_REFUSED},
      {"automatic discard for chair 3",
       [](SenderGame& g) {
         g.PointClockAt(2);  // chair 3 sits opposite chair 1: view 1
         g.SendAutoDiscard();
         return 0;
       },
       REQ_DISCARD,
       104,
       false,
       {{0, 1003}, {1, 7}, {2, 2}, {3, 3}, {4, 1}, {5, 2}, {6, 1}, {7, 1001}, {20, 0}, {25, 0}},
       0},
      {"automatic draw for chair 3",
       [](SenderGame& g) {
         g.PointClockAt(2);
         g.SendAutoDraw();
         return 0;
       },
       REQ_DRAW,
       96,
       false,
       {{0, 1003}, {1, 7}, {2, 2}, {3, 3}, {4, 0}, {5, 2}, {6, 1}, {7, 1001}},
       0},
      {"own draw",
       [&](SenderGame& g) { return g.SendDraw(block); },
       REQ_DRAW,
       96,
       true,
       {{4, 0}, {5, 2}, {6, 1}, {7, 1001}},
       1,
       RC_OK,
       WordBytes({0, 37, 55, 8})},
      {"own draw, no tile left",
       [&](SenderGame& g) { return g.SendDraw(block); },
       REQ_DRAW,
       96,
       true,
       {},
       0,
       RC_NO_TILE},
      {"pung claim",
       [](SenderGame& g) { return g.SendPung(); },
       REQ_CLAIM_PUNG,
       64,
       false,
       {{4, 2}, {5, 40}, {6, 49}, {7, 58}, {8, -1}, {9, 0}},
       1},
      {"pung, held open",
       [&](SenderGame& g) { return g.SendPungConfirm(out); },
       REQ_PUNG,
       64,
       true,
       {{4, 2}, {5, 40}, {6, 49}, {7, 58}, {8, -1}, {9, 0}},
       RC_PENDING,
       RC_PENDING},
      {"kong claim, form 1",
       [&](SenderGame& g) { return g.SendKong(block); },
       REQ_CLAIM_KONG,
       64,
       true,
       {{4, 2}, {5, 40}, {6, 49}, {7, 58}, {8, 67}, {9, 1}},
       1,
       RC_OK,
       WordBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
      {"kong claim, form 2",
       [&](SenderGame& g) {
         const int tiles[3] = {12, 21, 30};
         return g.SendKongAlt(tiles, block);
       },
       REQ_CLAIM_KONG,
       64,
       true,
       {{4, 2}, {5, 40}, {6, 12}, {7, 21}, {8, 30}, {9, 2}},
       0,
       RC_PENDING},
      {"exposed kong",
       [&](SenderGame& g) { return g.SendExposedKongRecord(out, block); },
       REQ_KONG_EXPOSED,
       64,
       true,
       {{4, 2}, {5, 40}, {6, 49}, {7, 58}, {8, 67}, {9, 0}},
       RC_OK,
       RC_OK,
       meldReply},
      {"kong of four own 11s",
       [&](SenderGame& g) { return g.SendKongFromHand(11, out, block); },
       REQ_KONG_CONCEALED,
       64,
       true,
       {{4, 1}, {5, 11}, {6, 2}, {7, 20}, {8, 29}, {9, 0}},
       1,
       RC_OK,
       meldReply},
      {"kong onto the own pung",
       [&](SenderGame& g) {
         const int tiles[3] = {49, 58, 67};
         return g.SendKongOnPungRecord(tiles, out, block);
       },
       REQ_KONG_ADDED,
       64,
       true,
       {{4, 1}, {5, 40}, {6, 49}, {7, 58}, {8, 67}, {9, 0}},
       RC_PENDING,
       RC_PENDING},
      {"chow claim",
       [](SenderGame& g) { return g.SendChow(); },
       REQ_CLAIM_CHOW,
       64,
       false,
       {{4, 2}, {5, 40}, {6, 41}, {7, 42}, {8, -1}, {9, 0}},
       1},
      {"chow of the chosen pair",
       [&](SenderGame& g) { return g.SendChowRecord(38, 39, out); },
       REQ_CHOW,
       64,
       true,
       {{4, 2}, {5, 40}, {6, 38}, {7, 39}, {8, -1}, {9, 0}},
       RC_OK},
      {"win on the drawn tile",
       [](SenderGame& g) {
         g.SetEntry(4, 3, 44, {});
         return g.SendWin();
       },
       REQ_WIN,
       48,
       true,
       {{4, 1}, {5, 44}, {6, 2}, {7, 0}},
       RC_OK},
      {"win on a discard",
       [](SenderGame& g) {
         g.SetEntry(4, 2, 40, {}, 0);
         return g.SendWinAlt();
       },
       REQ_WIN,
       48,
       true,
       {{4, 2}, {5, 40}, {6, 1}, {7, 0}},
       RC_PENDING,
       RC_PENDING},
      {"win robbing a kong",
       [](SenderGame& g) {
         g.SetEntry(4, 0, 40, {}, 2);
         return g.SendWinAlt();
       },
       REQ_WIN,
       48,
       true,
       {{4, 0}, {5, 40}, {6, 4}, {7, 2}, {8, 0}},
       RC_OK},
      {"pass", [](SenderGame& g) { return g.SendPass(); }, REQ_PASS, 40, false, {{4, 2}, {5, 40}, {6, 0}}, 1},
      {"flower",
       [&](SenderGame& g) { return g.SendFlower(140, block); },
       REQ_FLOWER,
       44,
       true,
       {{4, 140}, {5, 0}},
       1,
       RC_OK,
       WordBytes({0, 61, 100, 0})},
  };
  for (const SenderCase& c : cases) {
    SCOPED_TRACE(c.what);
    Answer(c.id, c.answer, c.answerData);
    std::fill(std::begin(block), std::end(block), 0);
    std::fill(std::begin(out), std::end(out), 0x5A5A);
    app_.records.logged.clear();
    EXPECT_EQ(c.send(game_), c.result);
    const GameServerRequest r = Seen();
    EXPECT_EQ(r.code, c.id);
    EXPECT_EQ(r.data.size(), c.bytes);
    EXPECT_EQ(r.replyWanted, c.replyWanted);
    std::map<int, std::int32_t> words = c.words;
    if (!words.count(0)) words.insert(kOwnHead.begin(), kOwnHead.end());
    for (const auto& [word, value] : words) EXPECT_EQ(WordAt(r.data, word), value) << "word " << word;
    // A claim's record out is the record sent.
    if (c.bytes == 64 && out[0] != 0x5A5A) {
      for (int w = 0; w < 16; ++w) EXPECT_EQ(out[w], WordAt(r.data, w)) << "record out word " << w;
    }
  }
  EXPECT_EQ(app_.networkErrors, 0);
}

TEST_F(RequestsTest, RepliesAndLogsReachTheCaller) {
  // The own discard carries the machine id, NUL-ended within its field.
  Answer(REQ_DISCARD, RC_OK);
  EXPECT_EQ(game_.SendDiscardRecord(37), RC_OK);
  GameServerRequest r = Seen();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data.data() + 32), 4), std::string("abc\0", 4));
  EXPECT_EQ(r.data[79], 0);
  EXPECT_TRUE(app_.records.logged.empty()) << "the discard record sender does not log";
  EXPECT_EQ(game_.SendDiscard(37), 1);
  Seen();
  ASSERT_EQ(app_.records.logged.size(), 1u);
  EXPECT_EQ(app_.records.logged[0].first, NTF_DISCARD);

  // The own draw: the reply block, logged under the draw notice; no tile left: word 1 = -1.
  std::int32_t block[12] = {};
  app_.records.logged.clear();
  Answer(REQ_DRAW, RC_OK, WordBytes({0, 37, 55, 8}));
  EXPECT_EQ(game_.SendDraw(block), 1);
  r = Seen();
  EXPECT_EQ(block[1], 37);
  EXPECT_EQ(block[2], 55);
  EXPECT_EQ(block[3], 8);
  ASSERT_EQ(app_.records.logged.size(), 1u);
  EXPECT_EQ(app_.records.logged[0].first, NTF_DRAW);
  EXPECT_EQ(app_.records.logged[0].second, r.data);
  Answer(REQ_DRAW, RC_NO_TILE);
  std::fill(std::begin(block), std::end(block), 0);
  EXPECT_EQ(game_.SendDraw(block), 0);
  Seen();
  EXPECT_EQ(block[1], -1);

  // The kong claim copies its 48-byte reply; the generic claim its 32 bytes.
  Answer(REQ_CLAIM_KONG, RC_OK, WordBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(game_.SendKong(block), 1);
  Seen();
  for (int w = 0; w < 12; ++w) EXPECT_EQ(block[w], w + 1) << w;
  std::int32_t eight[9] = {};
  eight[8] = 99;
  Answer(REQ_KONG_EXPOSED, RC_OK, WordBytes({0, 77, 120, 0, 0, 0, 0, 9, 1000}));
  std::int32_t out[16];
  EXPECT_EQ(game_.SendExposedKongRecord(out, eight), RC_OK);
  Seen();
  EXPECT_EQ(eight[1], 77);
  EXPECT_EQ(eight[7], 9);
  EXPECT_EQ(eight[8], 99) << "nothing beyond the 32-byte block";

  // The pung held open hands back the record it sent; the win is logged with its 48 bytes.
  Answer(REQ_PUNG, RC_PENDING);
  EXPECT_EQ(game_.SendPungConfirm(out), RC_PENDING);
  r = Seen();
  const std::int32_t pung[16] = {1001, 7, 2, 1, 2, 40, 49, 58, -1, 0, 0, 0, 0, 0, 0, 0};
  for (int w = 0; w < 16; ++w) EXPECT_EQ(out[w], pung[w]) << w;
  app_.records.logged.clear();
  game_.SetEntry(4, 3, 44, {});
  Answer(REQ_WIN, RC_OK);
  EXPECT_EQ(game_.SendWin(), RC_OK);
  r = Seen();
  ASSERT_EQ(app_.records.logged.size(), 1u);
  EXPECT_EQ(app_.records.logged[0].first, REQ_WIN);
  EXPECT_EQ(app_.records.logged[0].second, r.data);
}

TEST_F(RequestsTest, AutomaticPlayWithTheClockAtNoSeatSendsNothing) {
  Answer(REQ_PASS, RC_OK);
  game_.PointClockAt(3);  // between two seats
  game_.SendAutoDraw();
  game_.SendAutoDiscard();
  game_.PointClockAt(8);  // past the last seat
  game_.SendAutoDraw();
  game_.SetPlayerCount(3);  // chair 3 is not at a table of three
  game_.PointClockAt(2);
  game_.SendAutoDiscard();
  game_.SetPlayerCount(4);
  game_.SendPass();
  EXPECT_EQ(Seen().code, REQ_PASS) << "the pass is the first request the server saw";
}

TEST_F(RequestsTest, AFailedExchangeGivesEachSenderItsFailureValue) {
  std::int32_t block[12] = {};
  std::int32_t out[16] = {};
  // No answer within the wait: the network-error road once, and the time-out's code.
  conn_.SetReplyWaitForTests(300);
  GameServerRule silent;
  silent.action = GameServerRule::Action::kNoReply;
  server_->SetRule(REQ_KONG_EXPOSED, silent);
  EXPECT_EQ(game_.SendExposedKongRecord(out, block), RC_TIMEOUT);
  EXPECT_EQ(app_.networkErrors, 1);

  // A closed link: the disconnected code at once.
  conn_.Close();
  app_.networkErrors = 0;
  EXPECT_EQ(game_.SendExposedKongRecord(out, block), RC_DISCONNECTED);
  EXPECT_EQ(game_.SendChowRecord(38, 39, out), RC_DISCONNECTED);
  const int tiles[3] = {49, 58, 67};
  EXPECT_EQ(game_.SendKongOnPungRecord(tiles, out, block), RC_DISCONNECTED);
  EXPECT_EQ(game_.SendDiscardRecord(37), RC_SEND_FAILED);
  EXPECT_EQ(game_.SendPungConfirm(out), 0);
  EXPECT_EQ(game_.SendWin(), 0);
  EXPECT_EQ(game_.SendDraw(block), 0);
  EXPECT_EQ(game_.SendFlower(140, block), 0);
  EXPECT_EQ(game_.SendKong(block), 0);
  EXPECT_EQ(game_.SendDiscard(37), 0);
  EXPECT_EQ(app_.networkErrors, 10);
  // The flag-0 senders never take the network-error road.
  game_.PointClockAt(2);
  game_.SendPung();
  game_.SendChow();
  game_.SendPass();
  game_.SendAutoDraw();
  game_.SendAutoDiscard();
  EXPECT_EQ(app_.networkErrors, 10);

  // A send that fails on a live link.
  FailingSendConnection failing;
  Connect(failing);
  EXPECT_EQ(game_.SendExposedKongRecord(out, block), RC_SEND_FAILED);
  EXPECT_EQ(game_.SendChowRecord(38, 39, out), RC_SEND_FAILED);
  EXPECT_EQ(game_.SendPungConfirm(out), 0);
  EXPECT_EQ(app_.networkErrors, 13);
  failing.Close();

  // No connection at all: nothing is sent, every sender gives its failure value.
  host_.connection = nullptr;
  EXPECT_EQ(game_.SendDiscardRecord(37), RC_SEND_FAILED);
  EXPECT_EQ(game_.SendExposedKongRecord(out, block), RC_SEND_FAILED);
  EXPECT_EQ(game_.SendPungConfirm(out), 0);
  EXPECT_EQ(game_.SendPass(), 0);
  EXPECT_EQ(app_.networkErrors, 13);
}

}  // namespace
