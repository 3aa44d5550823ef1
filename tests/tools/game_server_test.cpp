/*
 * Checks the parser for script lines on its own, then drives the scripted test server with
 * CZfkSocket clients over 127.0.0.1. The fixture starts a new server for each of its tests. A test
 * connects, sends requests and looks from both ends: WaitRequest shows what reached the server, a
 * reply or a queued notice what reached the client. The client must use the server's key and send
 * checksums for its requests to get through.
 */
#include "tools/game_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/zfk/zfk_socket.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(GameServerScript, ParsesRules) {
  std::int32_t id = 0;
  GameServerRule rule;
  std::string error;
  ASSERT_TRUE(ParseGameServerRule("reply 201001 10 11000000 fragment=8 dribble badcrc", id, rule, error))
      << error;
  EXPECT_EQ(id, 201001);
  EXPECT_EQ(rule.action, GameServerRule::Action::kReply);
  EXPECT_EQ(rule.code, 10);
  // The hex word is taken two digits to a byte, in order: 11000000 becomes 0x11, 0, 0, 0.
  EXPECT_EQ(rule.data, (Bytes{0x11, 0, 0, 0}));
  EXPECT_EQ(rule.fragment, 8u);
  EXPECT_TRUE(rule.faults.dribble);
  EXPECT_TRUE(rule.faults.badChecksum);
  EXPECT_FALSE(rule.faults.badLengthWord);

  EXPECT_FALSE(rule.faults.cutShort);
  // The rule filled by the first line is used again; the empty data below shows that its old bytes
  // do not stay.
  ASSERT_TRUE(ParseGameServerRule("reply 5 -3 badlength unknownseq cutshort", id, rule, error)) << error;
  EXPECT_EQ(rule.code, -3);
  EXPECT_TRUE(rule.data.empty());
  EXPECT_TRUE(rule.faults.badLengthWord);
  EXPECT_TRUE(rule.faults.cutShort);
  EXPECT_NE(rule.sequenceOffset, 0);

  const struct {
    const char* line;
    GameServerRule::Action action;
  } actions[] = {{"silent 229010", GameServerRule::Action::kNoReply},
                 {"close 201130", GameServerRule::Action::kClose},
                 {"stall 1", GameServerRule::Action::kStall}};
  for (const auto& a : actions) {
    ASSERT_TRUE(ParseGameServerRule(a.line, id, rule, error)) << a.line;
    EXPECT_EQ(rule.action, a.action) << a.line;
  }

  const struct {
    const char* line;
    const char* error;
  } bad[] = {{"", ""},
             {"# a comment", ""},
             {"reply", "request id missing or not a number"},
             {"reply x 10", "request id missing or not a number"},
             {"reply 1", "reply code missing or not a number"},
             {"shout 1", "unknown action \"shout\""},
             {"reply 1 10 abc", "unknown word \"abc\""},
             {"reply 1 10 fragment=4001", "fragment must be 1 to 4000"},
             {"silent 1 00", "unknown word \"00\""}};
  // A blank line and a comment also return false, but with an empty error, which tells them from a
  // mistake. 4001 is the first size past the fragment limit, and abc is an odd number of hex
  // digits.
  for (const auto& b : bad) {
    EXPECT_FALSE(ParseGameServerRule(b.line, id, rule, error)) << b.line;
    EXPECT_EQ(error, b.error) << b.line;
  }
}

class GameServerTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test's body from running, so the tests may use server_ without
  // a check.
  void SetUp() override {
    CTestGameServer::Options options;
    options.key = key_;
    server_ = std::make_unique<CTestGameServer>(options);
    ASSERT_TRUE(server_->Start());
    EXPECT_GT(server_->Port(), 0);
  }
  // Passes no notice queue; tests that read notices call StartNew themselves.
  BOOL Connect(CZfkSocket& socket) {
    return socket.StartNew("127.0.0.1", server_->Port(), 5, nullptr, nullptr, FALSE, ZFK_GREETING,
                           ZFK_GREETING_LENGTH, 0);
  }
  // Gives no place for a reply and a wait of 0; arrival is checked through WaitRequest.
  BOOL Send(CZfkSocket& socket, std::int32_t code) {
    ZfkSource source;
    ZfkMessage message;
    message.code = code;
    return socket.SendRequest(source, message, nullptr, nullptr, 0);
  }
  std::uint8_t key_[128] = {1, 2, 3};
  std::unique_ptr<CTestGameServer> server_;
};

// Each connection starts afresh: its own greeting and sequences; the script stays.
TEST_F(GameServerTest, ANewConnectionReplacesTheOld) {
  CZfkSocket first(key_, 128, 0x100, 0, TRUE, 4000), second(key_, 128, 0x100, 0, TRUE, 4000);
  ASSERT_TRUE(Connect(first));
  ASSERT_TRUE(Send(first, 7));
  GameServerRequest request;
  ASSERT_TRUE(server_->WaitRequest(request, 5000));
  EXPECT_EQ(request.code, 7);
  ASSERT_TRUE(Connect(second));
  ASSERT_TRUE(Send(second, 8));
  ASSERT_TRUE(server_->WaitRequest(request, 5000));
  EXPECT_EQ(request.code, 8);
  // The first connection has already sent a request, so 1 shows that the count began again.
  EXPECT_EQ(request.sequence, 1);
  EXPECT_EQ(server_->ConnectionCount(), 2);
}

// A handler takes the place of the rules for its id: it answers and may push notices; once it is
// removed the rule answers again.
TEST_F(GameServerTest, HandlersAnswerInPlaceOfTheRules) {
  server_->SetRule(5, GameServerRule{});
  // The reply is two 32-bit words, eight bytes; the second holds the request's data size, 3, whose
  // low byte is the reply.data[4] checked below.
  server_->SetHandler(5, [this](const GameServerRequest& r) {
    server_->SendReply(r.sequence, 77, WordBytes({r.words[0], static_cast<std::int32_t>(r.data.size())}));
    server_->PushNotification(9, WordBytes({1}));
  });
  auto queue = std::make_shared<CZfkThreadQueue>();
  CZfkSocket socket(key_, 128, 0x100, 0, TRUE, 4000);
  ASSERT_TRUE(socket.StartNew("127.0.0.1", server_->Port(), 5, nullptr, queue, FALSE, ZFK_GREETING,
                              ZFK_GREETING_LENGTH, 0));
  const auto ask = [&](ZfkMessage& reply) {
    ZfkSource source;
    source.replyWanted = 1;
    std::uint8_t data[3] = {1, 2, 3};
    ZfkMessage message;
    message.code = 5;
    message.length = 3;
    message.data = data;
    BOOL timedOut = FALSE;
    return socket.SendRequest(source, message, &reply, &timedOut, 5000);
  };
  ZfkMessage reply;
  ASSERT_TRUE(ask(reply));
  EXPECT_EQ(reply.code, 77);
  ASSERT_EQ(reply.length, 8);
  EXPECT_EQ(reply.data[4], 3);
  // The reply's data is the caller's to free, before ask fills the same message again.
  ZfkFreeMessageData(&reply);
  ZfkNotice notice;
  ASSERT_TRUE(queue->Get(notice, 5000));
  EXPECT_EQ(notice.record->code, 9);

  // An empty function removes the handler; the default rule set at the start then answers with
  // code 10.
  server_->SetHandler(5, {});
  ASSERT_TRUE(ask(reply));
  EXPECT_EQ(reply.code, 10);
  ZfkFreeMessageData(&reply);
}

// A stalled connection is read no more: later requests never reach the script.
TEST_F(GameServerTest, StallStopsReading) {
  GameServerRule stall;
  stall.action = GameServerRule::Action::kStall;
  server_->SetRule(1, stall);
  CZfkSocket socket(key_, 128, 0x100, 0, TRUE, 4000);
  ASSERT_TRUE(Connect(socket));
  ASSERT_TRUE(Send(socket, 1));
  GameServerRequest request;
  ASSERT_TRUE(server_->WaitRequest(request, 5000));
  // Sending still succeeds: only the server's reading has stopped.
  ASSERT_TRUE(Send(socket, 2));
  EXPECT_FALSE(server_->WaitRequest(request, 200));
}

// The server checks every client packet's CRC: a client that sends packets without one loses
// its connection, and nothing it sent reaches the script.
TEST_F(GameServerTest, PacketsWithoutAChecksumAreRefused) {
  // The FALSE turns the client's checksums off; the other tests' sockets pass TRUE here.
  CZfkSocket socket(key_, 128, 0x100, 0, FALSE, 4000);
  auto queue = std::make_shared<CZfkThreadQueue>();
  ASSERT_TRUE(socket.StartNew("127.0.0.1", server_->Port(), 5, nullptr, queue, FALSE, ZFK_GREETING,
                              ZFK_GREETING_LENGTH, 0));
  ASSERT_TRUE(Send(socket, 1));
  GameServerRequest request;
  EXPECT_FALSE(server_->WaitRequest(request, 200));
  ZfkNotice notice;
  // The client learns of the loss through its queue, so this test connects with one.
  ASSERT_TRUE(queue->Get(notice, 5000));
  EXPECT_EQ(notice.record->code, NTF_SOCKET_CLOSED);
}

// A request encoded with another key does not decode: the server drops it and sees nothing.
TEST_F(GameServerTest, WrongKeyIsNotUnderstood) {
  std::uint8_t other[128] = {9};
  CZfkSocket socket(other, 128, 0x100, 0, TRUE, 4000);
  ASSERT_TRUE(Connect(socket));
  // Connecting and sending succeed in spite of the key; only the missing request shows the
  // difference.
  ASSERT_TRUE(Send(socket, 1));
  GameServerRequest request;
  EXPECT_FALSE(server_->WaitRequest(request, 200));
}

}  // namespace
