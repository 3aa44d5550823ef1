#include "net/zfk/zfk_socket.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/net/zfk/zfk_test_util.h"
#include "tools/game_server.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr DWORD kWait = 5000;  // bound of every wait for something that must come

class ZfkSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CTestGameServer::Options options;
    options.key = zfktest::TestKey().data();
    server_ = std::make_unique<CTestGameServer>(options);
    ASSERT_TRUE(server_->Start());
    socket_.SetCodec(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0);
  }

  BOOL Connect() {
    return socket_.StartNew("127.0.0.1", server_->Port(), 5, nullptr, queue_, FALSE, ZFK_GREETING,
                            ZFK_GREETING_LENGTH, 0);
  }

  static GameServerRule Reply(std::int32_t code, Bytes data = {}, std::size_t fragment = 4000) {
    GameServerRule r;
    r.code = code;
    r.data = std::move(data);
    r.fragment = fragment;
    return r;
  }
  static GameServerRule Silent() {
    GameServerRule r;
    r.action = GameServerRule::Action::kNoReply;
    return r;
  }

  // Sends one request; reply is what SendRequest gave (its data freed by the test fixture).
  BOOL Request(std::int32_t code, Bytes data, bool replyWanted, DWORD timeoutMs, BOOL* timedOut = nullptr) {
    ZfkSource source;
    source.replyWanted = replyWanted ? 1 : 0;
    ZfkMessage message = zfktest::MessageOf(code, data);
    ZfkFreeMessageData(&reply_);
    reply_ = ZfkMessage{};
    BOOL t = FALSE;
    const BOOL ok = socket_.SendRequest(source, message, &reply_, &t, timeoutMs);
    if (timedOut) *timedOut = t;
    return ok;
  }

  // The next delivery, waiting at most kWait.
  bool Next(ZfkNotice& notice, DWORD timeoutMs = kWait) { return queue_->Get(notice, timeoutMs); }

  void TearDown() override {
    socket_.Close();
    ZfkFreeMessageData(&reply_);
  }

  std::unique_ptr<CTestGameServer> server_;
  std::shared_ptr<CZfkThreadQueue> queue_ = std::make_shared<CZfkThreadQueue>();
  CZfkSocket socket_{nullptr, 0, 0, 0, TRUE, 4000};
  ZfkMessage reply_;
};

TEST_F(ZfkSocketTest, ConnectSendsTheGreetingFirst) {
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(socket_.IsConnected());
  EXPECT_EQ(ZfkGetConnectTime(socket_.GetSocket()), 0u);
  EXPECT_GT(socket_.GetConnectionId(), 0);
  Bytes greeting;
  ASSERT_TRUE(server_->WaitGreeting(greeting, kWait));
  Bytes expected;
  ZfkBuildGreeting(ZFK_GREETING, ZFK_GREETING_LENGTH, expected);
  EXPECT_EQ(greeting, expected);
  EXPECT_EQ(greeting.size(), 25u);
}

TEST_F(ZfkSocketTest, RequestGetsADeepCopyOfItsReply) {
  const Bytes answer = zfktest::Pattern(9000, 4);  // three reply packets
  server_->SetRule(201001, Reply(10, answer));
  ASSERT_TRUE(Connect());
  const Bytes record = zfktest::Pattern(16, 5);
  BOOL timedOut = TRUE;
  ASSERT_TRUE(Request(201001, record, true, kWait, &timedOut));
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(reply_.code, 10);
  ASSERT_EQ(reply_.length, 9000);
  ASSERT_NE(reply_.data, nullptr);
  EXPECT_EQ(Bytes(reply_.data, reply_.data + 9000), answer);
  GameServerRequest seen;
  ASSERT_TRUE(server_->WaitRequest(seen, kWait));
  EXPECT_EQ(seen.code, 201001);
  EXPECT_EQ(seen.sequence, 1);
  EXPECT_TRUE(seen.replyWanted);
  EXPECT_EQ(seen.data, record);

  // The next request has the next sequence and its own reply; nothing was posted.
  server_->SetRule(201002, Reply(11));
  ASSERT_TRUE(Request(201002, {}, true, kWait));
  EXPECT_EQ(reply_.code, 11);
  EXPECT_EQ(reply_.length, 0);
  EXPECT_EQ(reply_.data, nullptr);
  ASSERT_TRUE(server_->WaitRequest(seen, kWait));
  EXPECT_EQ(seen.sequence, 2);
  EXPECT_EQ(queue_->Size(), 0u);
}

TEST_F(ZfkSocketTest, RequestWithoutReplyReturnsAtOnce) {
  server_->SetRule(201020, Silent());
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Request(201020, zfktest::Pattern(16), false, 0));
  EXPECT_EQ(reply_.code, 0);
  EXPECT_EQ(reply_.data, nullptr);
  GameServerRequest seen;
  ASSERT_TRUE(server_->WaitRequest(seen, kWait));
  EXPECT_EQ(seen.code, 201020);
  EXPECT_FALSE(seen.replyWanted);
}

// A silent server: the request times out; its late reply is taken quietly; the next request
// gets its own reply, not the late one.
TEST_F(ZfkSocketTest, SilentPeerTimesOutAndALateReplyIsNotTakenForTheNext) {
  server_->SetRule(229010, Silent());
  server_->SetRule(229011, Reply(20));
  ASSERT_TRUE(Connect());
  BOOL timedOut = FALSE;
  EXPECT_FALSE(Request(229010, {}, true, 100, &timedOut));
  EXPECT_TRUE(timedOut);
  GameServerRequest seen;
  ASSERT_TRUE(server_->WaitRequest(seen, kWait));
  ASSERT_TRUE(server_->SendReply(seen.sequence, 99, {1, 2, 3}));
  // Anything the late reply caused would arrive before this notification.
  ASSERT_TRUE(server_->PushNotification(555, {}));
  ZfkNotice notice;
  ASSERT_TRUE(Next(notice));
  EXPECT_EQ(notice.record->code, 555);
  ASSERT_TRUE(Request(229011, {}, true, kWait, &timedOut));
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(reply_.code, 20);
  EXPECT_EQ(queue_->Size(), 0u);
}

TEST_F(ZfkSocketTest, PeerCloseGivesExactlyOneClosedNotice) {
  ASSERT_TRUE(Connect());
  Bytes greeting;
  ASSERT_TRUE(server_->WaitGreeting(greeting, kWait));
  server_->CloseConnection();
  ZfkNotice notice;
  ASSERT_TRUE(Next(notice));
  EXPECT_EQ(notice.message, ZFK_MSG_NOTIFY);
  EXPECT_EQ(notice.record->code, NTF_SOCKET_CLOSED);
  EXPECT_EQ(notice.record->length, 0);
  EXPECT_EQ(notice.source->connectionId, socket_.GetConnectionId());
  EXPECT_EQ(notice.source->sequence, 0);
  EXPECT_EQ(notice.source->socket, socket_.GetSocket());
  EXPECT_FALSE(Next(notice, 200)) << "one notice only";
  // The socket stays until the owner closes it; a request on it fails.
  EXPECT_FALSE(Request(1, {}, true, 200));
}

TEST_F(ZfkSocketTest, CloseFromAnotherThreadWakesAWaitingRequest) {
  server_->SetRule(229010, Silent());
  ASSERT_TRUE(Connect());
  BOOL result = TRUE, timedOut = FALSE;
  Clock::time_point returned;
  std::thread requester([&] {
    result = Request(229010, {}, true, 60000, &timedOut);
    returned = Clock::now();
  });
  GameServerRequest seen;
  ASSERT_TRUE(server_->WaitRequest(seen, kWait));
  const auto closing = Clock::now();
  socket_.Close();
  requester.join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(timedOut);
  EXPECT_LT(returned - closing, std::chrono::seconds(2));
  EXPECT_EQ(socket_.GetConnectionId(), 0);
  EXPECT_EQ(socket_.GetSocket(), INVALID_SOCKET);
  socket_.Close();  // twice is safe
  EXPECT_FALSE(Request(1, {}, false, 0)) << "a closed connection sends nothing";
}

// A waiting request holds nothing that another sender needs.
TEST_F(ZfkSocketTest, OthersSendWhileARequestWaits) {
  server_->SetRule(229010, Silent());
  ASSERT_TRUE(Connect());
  std::thread waiter([this] {
    ZfkSource source;
    source.replyWanted = 1;
    ZfkMessage message;
    message.code = 229010;
    ZfkMessage reply;
    BOOL timedOut = FALSE;
    EXPECT_FALSE(socket_.SendRequest(source, message, &reply, &timedOut, 3000));
  });
  GameServerRequest seen;
  ASSERT_TRUE(server_->WaitRequest(seen, kWait));
  EXPECT_EQ(seen.code, 229010);
  ZfkSource source;
  ZfkMessage message;
  message.code = 201020;
  const auto start = Clock::now();
  ASSERT_TRUE(socket_.SendRequest(source, message, nullptr, nullptr, 0));
  ASSERT_TRUE(server_->WaitRequest(seen, kWait));
  EXPECT_EQ(seen.code, 201020);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "not held up by the waiting request";
  socket_.Close();
  waiter.join();
}

// Two threads with requests that want replies: the second waits for the first's whole exchange,
// so the first's reply is never lost to the second's expectation.
TEST_F(ZfkSocketTest, ExchangesWaitForEachOther) {
  server_->SetRule(229010, Silent());
  server_->SetRule(229020, Reply(20, {2}));
  ASSERT_TRUE(Connect());
  BOOL firstOk = FALSE;
  ZfkMessage firstReply;
  std::thread first([&] {
    ZfkSource source;
    source.replyWanted = 1;
    Bytes none;
    ZfkMessage message = zfktest::MessageOf(229010, none);
    BOOL timedOut = FALSE;
    firstOk = socket_.SendRequest(source, message, &firstReply, &timedOut, kWait);
  });
  GameServerRequest seen;
  ASSERT_TRUE(server_->WaitRequest(seen, kWait));
  ASSERT_EQ(seen.code, 229010);
  BOOL secondOk = FALSE;
  std::thread second([&] { secondOk = Request(229020, {}, true, kWait); });
  GameServerRequest early;
  EXPECT_FALSE(server_->WaitRequest(early, 200)) << "the second request waits for the first exchange";
  ASSERT_TRUE(server_->SendReply(seen.sequence, 10, {1}));
  first.join();
  second.join();
  EXPECT_TRUE(firstOk);
  EXPECT_EQ(firstReply.code, 10);
  EXPECT_TRUE(secondOk);
  EXPECT_EQ(reply_.code, 20);
  ZfkFreeMessageData(&firstReply);
}

// The end of the connection (the other side closes, or closes inside a packet) wakes a waiting
// request at once; from then on the connection says it is not connected and requests fail at once.
TEST_F(ZfkSocketTest, TheEndOfTheConnectionWakesTheWaitingRequest) {
  struct Case {
    const char* what;
    bool cutShort;
    std::int32_t notice;
  } cases[] = {{"close", false, NTF_SOCKET_CLOSED}, {"close inside a packet", true, NTF_SOCKET_ERROR}};
  for (const Case& c : cases) {
    if (c.cutShort) {
      GameServerRule cut = Reply(10, zfktest::Pattern(100));
      cut.faults.cutShort = true;
      server_->SetRule(229010, cut);
    } else {
      GameServerRule close;
      close.action = GameServerRule::Action::kClose;
      server_->SetRule(229010, close);
    }
    ASSERT_TRUE(Connect()) << c.what;
    EXPECT_TRUE(socket_.IsConnected());
    const auto start = Clock::now();
    BOOL timedOut = FALSE;
    EXPECT_FALSE(Request(229010, {}, true, 60000, &timedOut)) << c.what;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << c.what << ": not its time-out";
    EXPECT_FALSE(socket_.IsConnected()) << c.what;
    ZfkNotice notice;
    ASSERT_TRUE(Next(notice)) << c.what;
    EXPECT_EQ(notice.record->code, c.notice) << c.what;
    EXPECT_FALSE(Next(notice, 100)) << c.what << ": one notice";
    const auto again = Clock::now();
    EXPECT_FALSE(Request(229010, {}, true, 60000)) << c.what;
    EXPECT_LT(Clock::now() - again, std::chrono::seconds(1)) << c.what;
    socket_.Close();
  }
}

// A send that stops inside a message would put the stream out of step: the connection breaks
// with one error notice instead of sending the next message as the rest of this one.
TEST(ZfkSocket, APartialSendBreaksTheConnection) {
  class CutSocket : public CZfkSocket {
   public:
    CutSocket() : CZfkSocket(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0, TRUE, 4000) {}
    ~CutSocket() override { Close(); }
    bool cut = false;

   protected:
    int Send(const void* data, std::size_t n) override {
      if (!cut) return CZfkSocket::Send(data, n);
      if (sentHalf) {
        WSASetLastError(WSAECONNRESET);
        return SOCKET_ERROR;
      }
      sentHalf = true;
      return CZfkSocket::Send(data, n / 2);
    }

   private:
    bool sentHalf = false;
  };
  CTestGameServer::Options options;
  options.key = zfktest::TestKey().data();
  CTestGameServer server(options);
  ASSERT_TRUE(server.Start());
  auto queue = std::make_shared<CZfkThreadQueue>();
  CutSocket socket;
  ASSERT_TRUE(socket.StartNew("127.0.0.1", server.Port(), 5, nullptr, queue, FALSE, ZFK_GREETING,
                              ZFK_GREETING_LENGTH, 0));
  socket.cut = true;
  ZfkSource source;
  Bytes data = zfktest::Pattern(500);
  ZfkMessage message = zfktest::MessageOf(201020, data);
  EXPECT_FALSE(socket.SendRequest(source, message, nullptr, nullptr, 0));
  EXPECT_FALSE(socket.IsConnected());
  ZfkNotice notice;
  ASSERT_TRUE(queue->Get(notice, kWait));
  EXPECT_EQ(notice.record->code, NTF_SOCKET_ERROR);
  EXPECT_FALSE(queue->Get(notice, 100)) << "one notice";
  EXPECT_FALSE(socket.SendRequest(source, message, nullptr, nullptr, 0)) << "nothing more goes out";
}

// With standard input closed a new socket gets descriptor 0: it is a connection like any other.
TEST(ZfkSocket, DescriptorZeroIsASocket) {
  CTestGameServer::Options options;
  options.key = zfktest::TestKey().data();
  CTestGameServer server(options);
  ASSERT_TRUE(server.Start());
  GameServerRule reply;
  reply.code = 10;
  server.SetRule(201001, reply);
  CZfkSocket socket(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0, TRUE, 4000);
  const int savedInput = dup(0);
  ASSERT_GE(savedInput, 0);
  close(0);
  const BOOL started = socket.StartNew("127.0.0.1", server.Port(), 5, nullptr, nullptr, FALSE, ZFK_GREETING,
                                       ZFK_GREETING_LENGTH, 0);
  const SOCKET s = socket.GetSocket();
  const BOOL connected = socket.IsConnected();
  ZfkSource source;
  source.replyWanted = 1;
  Bytes none;
  ZfkMessage message = zfktest::MessageOf(201001, none);
  ZfkMessage answer;
  const BOOL answered = socket.SendRequest(source, message, &answer, nullptr, kWait);
  socket.Close();
  dup2(savedInput, 0);
  close(savedInput);
  ASSERT_TRUE(started);
  EXPECT_EQ(s, 0);
  EXPECT_TRUE(connected);
  EXPECT_TRUE(answered);
  EXPECT_EQ(answer.code, 10);
  ZfkFreeMessageData(&answer);
}

TEST_F(ZfkSocketTest, RefusedPortFailsFast) {
  const int port = server_->Port();
  server_.reset();  // nobody listens there now
  const auto start = Clock::now();
  EXPECT_FALSE(
      socket_.StartNew("127.0.0.1", port, 10, nullptr, queue_, FALSE, ZFK_GREETING, ZFK_GREETING_LENGTH, 0));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(socket_.IsConnected());
  EXPECT_EQ(socket_.GetSocket(), INVALID_SOCKET);
  EXPECT_EQ(socket_.GetConnectionId(), 0);
  EXPECT_FALSE(socket_.StartNew("", 0, 1, nullptr, queue_, FALSE, nullptr, 0, 0)) << "no such host";
}

TEST_F(ZfkSocketTest, FragmentedAndDribbledNotificationsArriveWhole) {
  ASSERT_TRUE(Connect());
  Bytes greeting;
  ASSERT_TRUE(server_->WaitGreeting(greeting, kWait));
  const Bytes big = zfktest::Pattern(9000, 7);
  ASSERT_TRUE(server_->PushNotification(700, big, 4000));
  GameServerFaults dribble;
  dribble.dribble = true;
  const Bytes small = zfktest::Pattern(300, 8);
  ASSERT_TRUE(server_->PushNotification(701, small, 64, dribble));
  ZfkNotice notice;
  ASSERT_TRUE(Next(notice));
  EXPECT_EQ(notice.record->code, 700);
  EXPECT_EQ(Bytes(notice.record->data, notice.record->data + notice.record->length), big);
  EXPECT_EQ(notice.source->sequence, 1);
  EXPECT_EQ(notice.source->connectionId, socket_.GetConnectionId());
  ASSERT_TRUE(Next(notice));
  EXPECT_EQ(notice.record->code, 701);
  EXPECT_EQ(Bytes(notice.record->data, notice.record->data + notice.record->length), small);
  EXPECT_EQ(notice.source->sequence, 2);
}

// A request reads its own reply while the worker is left out: notifications that come before,
// between the fragments of, and after the reply are delivered once each, in the order sent, and
// after the exchange the worker delivers again.
TEST_F(ZfkSocketTest, NotificationsAroundAReplyKeepTheirOrder) {
  server_->SetRule(229010, Silent());
  ASSERT_TRUE(Connect());
  BOOL ok = FALSE;
  std::thread requester([&] { ok = Request(229010, {}, true, kWait); });
  GameServerRequest seen;
  ASSERT_TRUE(server_->WaitRequest(seen, kWait));
  const Bytes big = zfktest::Pattern(9000, 3);
  ASSERT_TRUE(server_->PushNotification(801, big, 4000));
  ASSERT_TRUE(server_->PushNotification(802, {2}));
  ASSERT_TRUE(server_->SendReply(seen.sequence, 10, zfktest::Pattern(5000, 4), 1000));
  requester.join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(reply_.code, 10);
  EXPECT_EQ(Bytes(reply_.data, reply_.data + reply_.length), zfktest::Pattern(5000, 4));
  ASSERT_TRUE(server_->PushNotification(803, {3}));
  const std::int32_t expected[] = {801, 802, 803};
  for (const std::int32_t code : expected) {
    ZfkNotice notice;
    ASSERT_TRUE(Next(notice)) << code;
    EXPECT_EQ(notice.record->code, code);
    if (code == 801) {
      EXPECT_EQ(Bytes(notice.record->data, notice.record->data + notice.record->length), big);
    }
  }
  ZfkNotice extra;
  EXPECT_FALSE(Next(extra, 100)) << "each once";
  // Exchanges one after another leave the worker reading in between.
  server_->SetRule(229020, Reply(20, {7}));
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(Request(229020, {}, true, kWait)) << i;
    ASSERT_TRUE(server_->PushNotification(900 + i, {}));
    ZfkNotice notice;
    ASSERT_TRUE(Next(notice)) << i;
    EXPECT_EQ(notice.record->code, 900 + i);
  }
}

// Replies that break the stream: the request times out, one error notice is posted and the
// connection's input is dropped from then on.
TEST_F(ZfkSocketTest, BrokenRepliesGiveOneErrorNotice) {
  struct Case {
    const char* what;
    GameServerRule rule;
  };
  std::vector<Case> cases(3, {"", Reply(10, {1, 2})});
  cases[0].what = "bad CRC";
  cases[0].rule.faults.badChecksum = true;
  cases[1].what = "bad length word";
  cases[1].rule.faults.badLengthWord = true;
  cases[2].what = "unknown sequence";
  cases[2].rule.sequenceOffset = 1000;
  for (const Case& c : cases) {
    server_->SetRule(229001, c.rule);
    ASSERT_TRUE(Connect()) << c.what;
    BOOL timedOut = FALSE;
    EXPECT_FALSE(Request(229001, {}, true, 300, &timedOut)) << c.what;
    EXPECT_TRUE(timedOut);
    ZfkNotice notice;
    ASSERT_TRUE(Next(notice)) << c.what;
    EXPECT_EQ(notice.record->code, NTF_SOCKET_ERROR) << c.what;
    EXPECT_EQ(notice.source->connectionId, socket_.GetConnectionId());
    server_->PushNotification(5, {});
    EXPECT_FALSE(Next(notice, 200)) << c.what << ": the input is dropped after the error";
    socket_.Close();
  }
}

// A whole reply and a duplicate of it in one write: the duplicate breaks the input, but the reply
// that came first is the request's answer; the one error notice follows.
TEST_F(ZfkSocketTest, AReplyFollowedByARefusedPacketIsStillDelivered) {
  GameServerRule rule = Reply(10, zfktest::Pattern(6000, 9), 1000);
  rule.faults.twice = true;
  server_->SetRule(229001, rule);
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Request(229001, {}, true, kWait));
  EXPECT_EQ(reply_.code, 10);
  EXPECT_EQ(Bytes(reply_.data, reply_.data + reply_.length), zfktest::Pattern(6000, 9));
  ZfkNotice notice;
  ASSERT_TRUE(Next(notice));
  EXPECT_EQ(notice.record->code, NTF_SOCKET_ERROR);
  EXPECT_FALSE(Next(notice, 200)) << "one notice";
}

// Deliveries to a target that is gone are freed (the leak checker of the sanitizer build
// watches this); the connection goes on.
TEST_F(ZfkSocketTest, DeliveriesToAGoneTargetAreFreed) {
  server_->SetRule(201001, Reply(10, {4}));
  ASSERT_TRUE(Connect());
  Bytes greeting;
  ASSERT_TRUE(server_->WaitGreeting(greeting, kWait));
  queue_.reset();
  ASSERT_TRUE(server_->PushNotification(700, zfktest::Pattern(5000)));
  ASSERT_TRUE(Request(201001, {}, true, kWait));  // the notification was handled before this reply
  EXPECT_EQ(reply_.code, 10);
}

TEST(ZfkSocket, AcceptModeTakesTheGreetingThenMessages) {
  SOCKET listener = CreateTcpSocket();
  ASSERT_TRUE(BindSocket(listener, "127.0.0.1", 0));
  ASSERT_TRUE(ListenSocket(listener, 1));
  CZfkSocket client(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0, TRUE, 4000);
  ASSERT_TRUE(client.StartNew("127.0.0.1", GetSocketPort(listener), 5, nullptr, nullptr, FALSE, ZFK_GREETING,
                              ZFK_GREETING_LENGTH, 0));
  ZfkSource source;
  Bytes data = {1, 2, 3};
  ZfkMessage message = zfktest::MessageOf(42, data);
  ASSERT_TRUE(client.SendRequest(source, message, nullptr, nullptr, 0));

  const SOCKET accepted = AcceptSocket(listener, kWait);
  ASSERT_NE(accepted, INVALID_SOCKET);
  auto queue = std::make_shared<CZfkThreadQueue>();
  CZfkSocket server(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0, TRUE, 4000);
  ASSERT_TRUE(server.StartOnSocket(accepted, nullptr, queue, TRUE, nullptr, 0, kWait, "", 0, 0));
  ZfkNotice notice;
  ASSERT_TRUE(queue->Get(notice, kWait));
  EXPECT_EQ(notice.record->code, 42);
  EXPECT_EQ(Bytes(notice.record->data, notice.record->data + 3), data);
  client.Close();
  server.Close();
  closesocket(listener);
}

// The accepting side takes a greeting of up to 1024 bytes and reads the messages behind it; one
// that announces more is refused with one error notice.
TEST(ZfkSocket, AGreetingAboveItsLimitIsRefused) {
  struct Case {
    std::uint32_t length;
    bool accepted;
  } cases[] = {{1024, true}, {1025, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    SOCKET listener = CreateTcpSocket();
    ASSERT_TRUE(BindSocket(listener, "127.0.0.1", 0));
    ASSERT_TRUE(ListenSocket(listener, 1));
    const SOCKET client = CreateTcpSocket();
    sockaddr_in address{};
    ASSERT_TRUE(ResolveAddressIPv4("127.0.0.1", GetSocketPort(listener), &address));
    ASSERT_TRUE(ConnectWithTimeout(client, address, kWait));
    const SOCKET accepted = AcceptSocket(listener, kWait);
    ASSERT_NE(accepted, INVALID_SOCKET);
    Bytes input;
    zfktest::AppendU32(input, c.length);
    input.resize(4 + c.length, 'x');
    std::atomic<std::uint32_t> serial{0};
    const Bytes message = zfktest::WireOf(ZFK_KIND_MESSAGE, 1, 42, {1, 2, 3}, zfktest::GameParams(), serial);
    input.insert(input.end(), message.begin(), message.end());
    ASSERT_EQ(SocketSend(client, input.data(), input.size()), static_cast<int>(input.size()));
    auto queue = std::make_shared<CZfkThreadQueue>();
    CZfkSocket server(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0, TRUE, 4000);
    EXPECT_EQ(server.StartOnSocket(accepted, nullptr, queue, TRUE, nullptr, 0, c.accepted ? kWait : 300, "", 0, 0),
              c.accepted ? TRUE : FALSE);
    ZfkNotice notice;
    ASSERT_TRUE(queue->Get(notice, kWait));
    EXPECT_EQ(notice.record->code, c.accepted ? 42 : NTF_SOCKET_ERROR);
    server.Close();
    closesocket(client);
    closesocket(listener);
  }
}

// SetCodec with the same key and other cipher flags changes what goes out from the next request.
TEST(ZfkSocket, SetCodecWithOnlyOtherCipherFlagsTakesEffect) {
  SOCKET listener = CreateTcpSocket();
  ASSERT_TRUE(BindSocket(listener, "127.0.0.1", 0));
  ASSERT_TRUE(ListenSocket(listener, 1));
  CZfkSocket client(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0, TRUE, 4000);
  ASSERT_TRUE(client.StartNew("127.0.0.1", GetSocketPort(listener), 5, nullptr, nullptr, FALSE, ZFK_GREETING,
                              ZFK_GREETING_LENGTH, 0));
  const SOCKET accepted = AcceptSocket(listener, kWait);
  ASSERT_NE(accepted, INVALID_SOCKET);
  SetSocketNonBlocking(accepted, FALSE);
  const auto readExactly = [accepted](std::size_t n) {
    Bytes b(n);
    for (std::size_t at = 0; at < n;) {
      const int got = SocketRecv(accepted, b.data() + at, n - at);
      if (got <= 0) return Bytes();
      at += static_cast<std::size_t>(got);
    }
    return b;
  };
  ASSERT_EQ(readExactly(25).size(), 25u);  // the greeting
  // The first word of the encoded stream (after L, the header and P) is the cipher frame's flags.
  const auto sendAndReadFlags = [&] {
    ZfkSource source;
    Bytes data = {1, 2, 3};
    ZfkMessage message = zfktest::MessageOf(42, data);
    EXPECT_TRUE(client.SendRequest(source, message, nullptr, nullptr, 0));
    const Bytes length = readExactly(4);
    if (length.size() != 4) return ~0u;
    const Bytes rest = readExactly(zfktest::GetU32(length.data()));
    return rest.size() >= 60 ? zfktest::GetU32(rest.data() + 56) : ~0u;
  };
  EXPECT_EQ(sendAndReadFlags(), ZFK_CIPHER_AES);
  ASSERT_TRUE(client.SetCodec(zfktest::TestKey().data(), 128, 0, 0));
  EXPECT_EQ(sendAndReadFlags(), 0u);
  client.Close();
  closesocket(accepted);
  closesocket(listener);
}

// A peer of the test's own on a loopback connection: it sends exactly the bytes the test hands it,
// in one send each, so the test decides how the stream falls into the client's reads.
class RawPeer {
 public:
  RawPeer() {
    listener_ = CreateTcpSocket();
    ok_ = BindSocket(listener_, "127.0.0.1", 0) && ListenSocket(listener_, 1) &&
          client.StartNew("127.0.0.1", GetSocketPort(listener_), 5, nullptr, queue, FALSE, ZFK_GREETING,
                          ZFK_GREETING_LENGTH, 0);
    if (ok_) conn_ = AcceptSocket(listener_, kWait);
    ok_ = conn_ != INVALID_SOCKET && SetSocketNonBlocking(conn_, FALSE) && Read(25).size() == 25;
  }
  ~RawPeer() {
    client.Close();
    closesocket(conn_);
    closesocket(listener_);
  }
  bool Ok() const { return ok_; }

  Bytes Read(std::size_t n) {
    Bytes b(n);
    for (std::size_t at = 0; at < n;) {
      const int got = SocketRecv(conn_, b.data() + at, n - at);
      if (got <= 0) return Bytes();
      at += static_cast<std::size_t>(got);
    }
    return b;
  }
  // The sequence of the next request (one packet): header word 6.
  std::int32_t ReadRequest() {
    const Bytes length = Read(4);
    if (length.size() != 4) return 0;
    const Bytes rest = Read(zfktest::GetU32(length.data()));
    return rest.size() >= 28 ? zfktest::GetI32(rest.data() + 24) : 0;
  }
  bool Send(const Bytes& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const int sent = SocketSend(conn_, bytes.data() + at, bytes.size() - at);
      if (sent <= 0) return false;
      at += static_cast<std::size_t>(sent);
    }
    return true;
  }
  // Sends bytes[0, cut), waits until the client has read them, then sends the rest: the message
  // comes in two reads.
  bool SendInTwoReads(const Bytes& bytes, std::size_t cut) {
    const std::uint32_t before = client.TotalBytesReceived();
    if (!Send(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)))) return false;
    const auto until = Clock::now() + std::chrono::milliseconds(kWait);
    while (client.TotalBytesReceived() - before < cut) {
      if (Clock::now() > until) return false;
      std::this_thread::yield();
    }
    return Send(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(cut), bytes.end()));
  }

  std::shared_ptr<CZfkThreadQueue> queue = std::make_shared<CZfkThreadQueue>();
  CZfkSocket client{zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0, TRUE, 4000};

 private:
  SOCKET listener_ = INVALID_SOCKET;
  SOCKET conn_ = INVALID_SOCKET;
  bool ok_ = false;
};

// The client stops reading after a read that comes back short (it took all there was) and reads
// again when more comes: however the stream falls into reads, every message arrives whole, once
// and in order, from the worker and from a request reading its own reply alike.
TEST(ZfkSocket, MessagesArriveWholeHoweverTheReadsCutThem) {
  const ZfkCodecParams params = zfktest::GameParams();
  std::atomic<std::uint32_t> serial{0};
  const auto notification = [&](std::int32_t sequence, std::int32_t code, std::size_t size) {
    return zfktest::WireOf(ZFK_KIND_MESSAGE, sequence, code, zfktest::Pattern(size, code), params, serial);
  };
  const auto expectNotification = [](RawPeer& peer, std::int32_t code, std::size_t size, const char* what) {
    ZfkNotice notice;
    ASSERT_TRUE(peer.queue->Get(notice, kWait)) << what << ": " << code;
    EXPECT_EQ(notice.record->code, code) << what;
    EXPECT_EQ(Bytes(notice.record->data, notice.record->data + notice.record->length),
              zfktest::Pattern(size, code))
        << what << ": " << code;
  };
  {
    RawPeer peer;
    ASSERT_TRUE(peer.Ok());
    Bytes two = notification(1, 701, 100);
    const Bytes second = notification(2, 702, 5000);
    two.insert(two.end(), second.begin(), second.end());
    ASSERT_TRUE(peer.Send(two));
    expectNotification(peer, 701, 100, "two messages in one send");
    expectNotification(peer, 702, 5000, "two messages in one send");
    // Cut inside a packet's header, and between two packets of one message.
    ASSERT_TRUE(peer.SendInTwoReads(notification(3, 703, 3000), 30));
    expectNotification(peer, 703, 3000, "cut inside a header");
    ASSERT_TRUE(
        peer.SendInTwoReads(notification(4, 704, 6000), ZFK_GAME_LARGEST_PAYLOAD + ZFK_PACKET_OVERHEAD));
    expectNotification(peer, 704, 6000, "cut between packets");
    // Longer than one read (several full reads, then a short one).
    ASSERT_TRUE(peer.Send(notification(5, 705, 300000)));
    expectNotification(peer, 705, 300000, "longer than one read");
    ZfkNotice extra;
    EXPECT_FALSE(peer.queue->Get(extra, 100)) << "each once";
  }
  // A request reads its reply itself: a notification behind the reply in the same read, and a
  // reply that comes in two reads.
  for (const bool split : {false, true}) {
    RawPeer peer;
    ASSERT_TRUE(peer.Ok());
    BOOL ok = FALSE;
    ZfkMessage reply;
    std::thread requester([&] {
      ZfkSource source;
      source.replyWanted = 1;
      Bytes data = {1};
      ok = peer.client.SendRequest(source, zfktest::MessageOf(229010, data), &reply, nullptr, kWait);
    });
    const std::int32_t sequence = peer.ReadRequest();
    Bytes wire = zfktest::WireOf(ZFK_KIND_REPLY, sequence, 10, zfktest::Pattern(5000, 9), params, serial);
    const Bytes behind = notification(6, 706, 40);
    wire.insert(wire.end(), behind.begin(), behind.end());
    ASSERT_TRUE(split ? peer.SendInTwoReads(wire, 100) : peer.Send(wire));
    requester.join();
    ASSERT_TRUE(ok) << split;
    EXPECT_EQ(Bytes(reply.data, reply.data + reply.length), zfktest::Pattern(5000, 9)) << split;
    ZfkFreeMessageData(&reply);
    expectNotification(peer, 706, 40, split ? "behind a reply in two reads" : "behind a reply in one read");
  }
}

TEST(ZfkSocket, CloseWithoutStartIsSafe) {
  CZfkSocket socket(nullptr, 0, 0, 0, TRUE, 4000);
  socket.Close();
  socket.Close();
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_EQ(ZfkGetConnectTime(socket.GetSocket()), 0xFFFFFFFFu);
  ZfkSource source;
  ZfkMessage message;
  BOOL timedOut = TRUE;
  EXPECT_FALSE(socket.SendRequest(source, message, nullptr, &timedOut, 10));
  EXPECT_FALSE(timedOut);
}

}  // namespace

// A receiver that does not keep up loses deliveries beyond the queue's capacity; they are freed,
// and the queue takes posts again once it has room.
TEST(ZfkThreadQueue, HoldsABoundedNumberOfDeliveries) {
  CZfkThreadQueue queue;
  auto post = [&queue] {
    ZfkMessagePtr message = ZfkNewMessage();
    message->data = new std::uint8_t[16];  // freed with the record either way
    message->length = 16;
    return queue.PostNotify(std::make_unique<ZfkSource>(), std::move(message));
  };
  for (std::size_t i = 0; i < CZfkThreadQueue::kCapacity; ++i) ASSERT_TRUE(post()) << i;
  EXPECT_FALSE(post());
  EXPECT_EQ(queue.Size(), CZfkThreadQueue::kCapacity);
  // The notice that the connection ended is never the one that is lost.
  for (const std::int32_t code : {NTF_SOCKET_CLOSED, NTF_SOCKET_ERROR}) {
    ZfkMessagePtr notice = ZfkNewMessage();
    notice->code = code;
    EXPECT_TRUE(queue.PostNotify(std::make_unique<ZfkSource>(), std::move(notice))) << code;
  }
  EXPECT_EQ(queue.Size(), CZfkThreadQueue::kCapacity + 2);
  ZfkNotice notice;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue.Get(notice, 0));
  EXPECT_TRUE(post());
}
