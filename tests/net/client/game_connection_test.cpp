/*
 * Drives the client's connection against an in-process game server and checks both ends: the bytes
 * the server received and what the caller got back as result, text and data. A test usually sets a
 * rule for a request id, sends the request through the connection, then takes it from the server
 * with Seen. Requests queue up at the server in the order sent, so a test that looks at several
 * must take them in that order. Reply data reach the game through the fake application's buffer,
 * whose 0xEE filling shows which bytes were written. Time-outs run either on a shortened wait or
 * on a fake clock.
 */
#include "net/client/game_connection.h"
#include "net/client/qubo_server_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/window/window.h"
#include "tests/net/client/fake_app.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace clienttest {
namespace {

constexpr DWORD kLongWaitMs = 10000;

// The client counts as version 17.0 here. A server at 17.1 or 18.0 means the client is too old,
// and only the number that differs is handed out: 17.1 sets minor to 1 and leaves major at -1,
// while 18.0 sets major to 18 and leaves minor. An older server, such as 16.5, gives the "being
// updated" text and hands out nothing.
TEST_F(ConnectionTest, VersionTable) {
  struct Case {
    const char* what;
    int reply;  // 0 data, 1 no data, 2 silent, 3 short data
    std::int32_t major, minor;
    BOOL result;
    const char* text;
    std::int32_t outMajor, outMinor;
  } cases[] = {
      {"equal", 0, 17, 0, TRUE, "", -1, -1},
      {"newer minor", 0, 17, 1, FALSE, "您的游戏程序需要更新。", -1, 1},
      {"older", 0, 16, 5, FALSE, "服务正在更新中，请稍候再试。", -1, -1},
      {"older minor", 0, 17, -1, FALSE, "服务正在更新中，请稍候再试。", -1, -1},
      {"newer major", 0, 18, 0, FALSE, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 18, -1},
      {"no reply data", 1, 0, 0, FALSE, "服务器繁忙，请稍候再试。", -1, -1},
      {"silent server", 2, 0, 0, FALSE, "服务器繁忙，请稍候再试。", -1, -1},
      {"short reply", 3, 17, 0, FALSE, "服务器繁忙，请稍候再试。", -1, -1},
  };
  Connect();
  for (const Case& c : cases) {
    // A full reply is seven words, 28 bytes. The short case keeps 8 bytes, which still hold both
    // version numbers, yet it must be refused like an empty reply.
    Bytes data = Words({c.major, c.minor, 0, 0, 0, 0, 0});
    if (c.reply == 1) data.clear();
    if (c.reply == 3) data.resize(8);
    if (c.reply == 2) {
      Silent(REQ_VERSION_CHECK);
    } else {
      Answer(REQ_VERSION_CHECK, RC_OK, data);
    }
    std::string text;
    // Set anew for each case, so -1 afterwards means the call left the value alone.
    std::int32_t major = -1, minor = -1;
    EXPECT_EQ(conn_.CheckVersion(text, major, minor), c.result) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_EQ(major, c.outMajor) << c.what;
    EXPECT_EQ(minor, c.outMinor) << c.what;
    // Taking the request out in each round keeps the server's queue in step with the table.
    EXPECT_EQ(Seen().code, REQ_VERSION_CHECK);
  }
}

TEST_F(ConnectionTest, EnterTableRecordByteForByte) {
  Bytes table(100);
  // Steps of 3 give 100 different byte values, so a shifted or repeated copy cannot compare equal.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 3 + 1);
  Answer(REQ_ENTER_TABLE, RC_ENTER_OK, table);
  Connect();
  std::string text;
  ASSERT_TRUE(conn_.EnterTable(text)) << text;
  const GameServerRequest r = Seen();
  EXPECT_TRUE(r.replyWanted);
  // Six words fill bytes 0 to 23: the user id, word 1 of the own record, then game, room, table
  // and chair. The machine id field takes bytes 24 to 55, and twelve more words start at 56. Among
  // these, 1026, 1020 and 1021 are words 26, 20 and 21 of the own record, and room word 74 goes
  // before 73. Zeros fill the record to its full size.
  Bytes expected = Words({5001, 1001, 77, 12, 3, 2});
  expected.resize(56, 0);
  std::memcpy(expected.data() + 24, "00e04c680001", 12);
  const Bytes rest = Words({0, 1026, 1020, 1021, 1, 0x55, 74, 73, 76, 77, 78, 79});
  expected.insert(expected.end(), rest.begin(), rest.end());
  expected.resize(ENTER_TABLE_RECORD_BYTES, 0);
  EXPECT_EQ(r.data, expected);
  // A reply with data to a seated player marks the game as running; the next test shows the two
  // roads that do not.
  EXPECT_EQ(app_.gameRunning, TRUE);
  EXPECT_TRUE(std::equal(table.begin(), table.end(), app_.dataBuffer.begin()));
}

// The reply 200500 without data, when looking on, and other codes.
TEST_F(ConnectionTest, EnterTableRoads) {
  Connect();
  std::string text;
  Answer(REQ_ENTER_TABLE, RC_ENTER_OK);
  ASSERT_TRUE(conn_.EnterTable(text));
  EXPECT_EQ(app_.gameRunning, FALSE);
  EXPECT_EQ(app_.dataBuffer[0], 0xEE) << "nothing stored";

  // A looker-on gets the table data stored like a player, but the game is not marked as running.
  app_.lookOn = TRUE;
  Answer(REQ_ENTER_TABLE, RC_ENTER_OK, {1, 2, 3});
  ASSERT_TRUE(conn_.EnterTable(text));
  EXPECT_EQ(app_.gameRunning, FALSE);
  EXPECT_EQ(app_.dataBuffer[0], 1);

  Answer(REQ_ENTER_TABLE, RC_ENTER_FAILED_2);
  EXPECT_FALSE(conn_.EnterTable(text));
  EXPECT_EQ(text, "进入游戏失败，请重新开始。");

  app_.havePlayer = false;
  // The text of the failed request before must go, or the check below could not show that this
  // call set its own.
  text.clear();
  EXPECT_FALSE(conn_.EnterTable(text));
  EXPECT_EQ(text, "对象不存在。");
  // Takes out the three requests sent above, so a request found afterwards could only come from
  // the last call.
  for (int i = 0; i < 3; ++i) Seen();
  GameServerRequest none;
  EXPECT_FALSE(server_->WaitRequest(none, 200)) << "nothing sent without the own record";
}

TEST_F(ConnectionTest, TableDataNeverPassesTheBufferCapacity) {
  Connect();
  // Sizes 200, 201 and 256: an exact fit, one byte too many, and the whole array. The surplus is
  // cut and entering still succeeds. The array is larger than the capacity it reports, so a copy
  // that ran over would land in the 0xEE bytes and be seen.
  for (const std::size_t n : {app_.capacity, app_.capacity + 1, app_.dataBuffer.size()}) {
    app_.dataBuffer.fill(0xEE);
    Answer(REQ_ENTER_TABLE, RC_ENTER_OK, Bytes(n, 0x11));
    std::string text;
    ASSERT_TRUE(conn_.EnterTable(text)) << n;
    EXPECT_EQ(app_.dataBuffer[app_.capacity - 1], 0x11) << n;
    EXPECT_EQ(app_.dataBuffer[app_.capacity], 0xEE) << n << ": the byte after the block is untouched";
  }
}

TEST_F(ConnectionTest, ResultTextTable) {
  // A code without a text of its own leaves the caller's text as it was. That holds for RC_OK as
  // well as for unknown, negative and large codes, so callers may preset a text.
  const struct {
    std::int32_t code;
    const char* text;
  } cases[] = {{RC_OK, "before"},
               {RC_NOT_EXIST, "对象不存在。"},
               {RC_EXISTS, "对象已存在。"},
               {RC_FAILED, "请求处理失败。"},
               {RC_TIMEOUT, "请求处理超时。"},
               {RC_DISCONNECTED, "与服务器连接已经断开。"},
               {RC_UNSUPPORTED, "不支持的请求。"},
               {RC_AUTH_FAILED, "用户认证失败。"},
               {RC_LOOKON_NOT_READY, "游戏还没有准备好,请稍候再旁观。"},
               {RC_LOOKON_FULL, "没有空余的旁观位置。"},
               {RC_ENTER_FAILED, "进入游戏失败，请重新开始。"},
               {RC_ENTER_FAILED_2, "进入游戏失败，请重新开始。"},
               {1, "before"},
               {-7, "before"},
               {229101, "before"}};
  for (const auto& c : cases) {
    std::string text = "before";
    conn_.GetResultText(text, c.code);
    EXPECT_EQ(text, c.text) << c.code;
  }
}

// Not connected and timed out: a defined code and its text, no reply data; a reply owns its bytes.
TEST_F(ConnectionTest, FailedRequestsGiveDefinedCodes) {
  std::string text;
  GameReply reply;
  // Preset to values the connection would not give, so the checks prove that a failed request
  // overwrites the code and drops old data.
  reply.code = 12345;
  reply.data = {7};
  const Bytes record(16, 1);
  // Sent before Connect. Even a request that wants no reply must report the lost connection.
  EXPECT_FALSE(conn_.Request(text, {REQ_KEEPALIVE, record.data(), record.size(), FALSE}, reply));
  EXPECT_EQ(reply.code, RC_DISCONNECTED);
  EXPECT_EQ(text, "与服务器连接已经断开。");
  EXPECT_TRUE(reply.data.empty());

  Connect();
  Silent(REQ_LEAVE_TABLE);
  reply.code = 12345;
  EXPECT_FALSE(conn_.Request(text, {REQ_LEAVE_TABLE, nullptr, 0, TRUE}, reply));
  EXPECT_EQ(reply.code, RC_TIMEOUT);
  EXPECT_EQ(text, "请求处理超时。");

  // Request succeeds when a reply arrives, whatever its code: 1234 is passed on for the caller to
  // judge, and the text stays as it was.
  Answer(201999, 1234, {9, 9});
  text = "kept";
  ASSERT_TRUE(conn_.Request(text, {201999, nullptr, 0, TRUE}, reply));
  EXPECT_EQ(reply.code, 1234);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(reply.data, Bytes({9, 9}));
}

// The server closing the connection wakes a waiting request at once with 1031; the connection
// then says so, and later requests fail at once with 1031 too.
TEST_F(ConnectionTest, AnEndedConnectionAnswersDisconnectedAtOnce) {
  GameServerRule close;
  close.action = GameServerRule::Action::kClose;
  server_->SetRule(REQ_LEAVE_TABLE, close);
  // With a wait of 60 seconds, returning within 5 can only mean that the close ended the wait.
  conn_.SetReplyWaitForTests(60000);
  Connect();
  std::string text;
  GameReply reply;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(conn_.Request(text, {REQ_LEAVE_TABLE, nullptr, 0, TRUE}, reply));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(reply.code, RC_DISCONNECTED);
  EXPECT_EQ(text, "与服务器连接已经断开。");
  EXPECT_FALSE(conn_.IsConnected());
  const auto again = std::chrono::steady_clock::now();
  EXPECT_FALSE(conn_.Request(text, {REQ_RESUME, nullptr, 0, TRUE}, reply));
  EXPECT_EQ(reply.code, RC_DISCONNECTED);
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(1));
}

// The wait cursor shows for the whole request and the cursor before comes back after it.
TEST_F(ConnectionTest, TheWaitCursorShowsDuringARequest) {
  Connect();
  Silent(REQ_LEAVE_TABLE);
  // Must come after Silent, which sets 300 ms; the request has to stay open until the test answers
  // it by hand.
  conn_.SetReplyWaitForTests(kLongWaitMs);
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(arrow);
  HCURSOR during = nullptr;
  std::thread requester([&] { conn_.LeaveTable(); });
  GameServerRequest seen;
  // Once the server holds the request, the requester is inside its call and cannot finish before
  // the reply. The cursor is therefore read between these two steps.
  ASSERT_TRUE(server_->WaitRequest(seen, 5000));
  during = GetCursor();
  server_->SendReply(seen.sequence, RC_LEAVE_OK, {});
  requester.join();
  EXPECT_EQ(during, LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(GetCursor(), arrow);
}

// The real reply waits, on a test clock: a reply that comes a millisecond before the wait is over
// is taken; at the wait's end the request gives up with 1030.
TEST_F(ConnectionTest, RequestTimeoutsOnTheClock) {
  const struct {
    std::int32_t id;
    DWORD ms;
  } cases[] = {
      {REQ_LEAVE_TABLE, 5000}, {REQ_VERSION_CHECK, 15000}, {REQ_ENTER_TABLE, 30000}, {REQ_DRAW, 10000}};
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  conn_.SetReplyWaitForTests(0);
  Connect();
  for (const auto& c : cases) {
    Silent(c.id);
    // Silent has just set 300 ms; 0 brings back the waits that belong to each request id.
    conn_.SetReplyWaitForTests(0);
    for (const bool late : {false, true}) {
      std::string text;
      GameReply reply;
      BOOL ok = FALSE;
      std::thread requester([&] {
        // The qualified name calls the base class's Request directly, past any override.
        ok = conn_.CGameConnection::Request(text, {c.id, nullptr, 0, TRUE}, reply);
      });
      GameServerRequest seen;
      ASSERT_TRUE(server_->WaitRequest(seen, 5000)) << c.id;
      // The clock moves only after the server has the request. For REQ_LEAVE_TABLE that is 4999 ms
      // followed by a reply, which is taken, then 5000 ms without one, which times out. Real time
      // plays no part in the result.
      clock.Advance(late ? c.ms : c.ms - 1);
      if (!late) server_->SendReply(seen.sequence, RC_OK, {});
      requester.join();
      EXPECT_EQ(ok, late ? FALSE : TRUE) << c.id << (late ? " at the end" : " just before");
      EXPECT_EQ(reply.code, late ? RC_TIMEOUT : RC_OK) << c.id;
    }
  }
}

TEST(GameConnection, RequestTimeouts) {
  CMJConnection mj;
  CQuboServerClient qubo;
  const struct {
    std::int32_t id;
    int seconds;
  } cases[] = {{REQ_ENTER_TABLE, 30}, {REQ_VERSION_CHECK, 15}, {REQ_LEAVE_TABLE, 5}, {REQ_KEEPALIVE, 10},
               {REQ_DISCARD, 10},     {REQ_DRAW, 10},          {REQ_WIN, 10}};
  // Both kinds of connection must give the same waits. The casts give the braced list one common
  // element type.
  for (CGameConnection* connection :
       {static_cast<CGameConnection*>(&mj), static_cast<CGameConnection*>(&qubo)}) {
    for (const auto& c : cases) EXPECT_EQ(connection->GetRequestTimeout(c.id), c.seconds) << c.id;
  }
}

TEST_F(ConnectionTest, LeaveAndResume) {
  Connect();
  Answer(REQ_LEAVE_TABLE, RC_LEAVE_OK, {1});
  EXPECT_TRUE(conn_.LeaveTable());
  // RC_OK is not enough here: leaving succeeds only with RC_LEAVE_OK, while Resume below wants
  // RC_OK together with data.
  Answer(REQ_LEAVE_TABLE, RC_OK);
  EXPECT_FALSE(conn_.LeaveTable());
  Answer(REQ_RESUME, RC_OK, {4, 5, 6});
  EXPECT_TRUE(conn_.Resume());
  EXPECT_EQ(app_.dataBuffer[2], 6);
  Answer(REQ_RESUME, RC_OK);
  EXPECT_FALSE(conn_.Resume()) << "no data";
  // Leaving and resuming send the same 32 bytes, user, room, table and chair followed by four zero
  // words, whether the call succeeded or not.
  for (int i = 0; i < 4; ++i) {
    const GameServerRequest r = Seen();
    EXPECT_EQ(r.data, Words({5001, 12, 3, 2, 0, 0, 0, 0}));
  }
}

// The room requests without a reply: id, the bytes of the record.
TEST_F(ConnectionTest, RoomRequestRecords) {
  Connect();
  std::string text = "x";
  ASSERT_TRUE(conn_.Ready(text));
  // Ready empties the text it is given when it succeeds.
  EXPECT_EQ(text, "");
  ASSERT_TRUE(conn_.KeepAlive());
  ASSERT_TRUE(conn_.SendValue201180(-9));
  ASSERT_TRUE(conn_.CallUser(4242));
  ASSERT_TRUE(conn_.SeatUser(4242, 6));
  // Eight words take 32 bytes, so the machine id starts at byte 32. The invited user comes first
  // and the sender, 5001, last; the 6 is the chair argument of the call, not the sender's own
  // chair 2.
  Bytes seat = Words({4242, 12, 3, 6, 1, 3, 2, 5001});
  seat.resize(SEAT_USER_RECORD_BYTES, 0);
  std::memcpy(seat.data() + 32, "00e04c680001", 12);
  const struct {
    std::int32_t id;
    Bytes data;
  } expected[] = {{REQ_READY, Words({5001, 12, 3, 2, 0, 0, 0, 0})},
                  {REQ_KEEPALIVE, Words({5001, 0, 0, 0})},
                  {REQ_201180, Words({5001, 12, 3, 2, -9, 0, 0, 0, 0})},
                  {REQ_CALL_USER, Words({5001, 12, 3, 2, 4242, 1, 0, 0, 0, 0})},
                  {REQ_SEAT_USER, seat}};
  for (const auto& e : expected) {
    const GameServerRequest r = Seen();
    EXPECT_EQ(r.code, e.id);
    EXPECT_FALSE(r.replyWanted);
    EXPECT_EQ(r.data, e.data) << e.id;
  }
}

// The chat line goes as GBK, at most 61 bytes and a NUL, cut between characters.
TEST_F(ConnectionTest, ChatLineIsGbkAndCutAtACharacter) {
  Connect();
  const std::string ascii(100, 'a');
  // Each of these characters is two bytes in GBK and three in UTF-8. The limit of 61 bytes is odd,
  // so 30 whole characters, 60 bytes, fit and half of the next is left out; in UTF-8 those 30 are
  // 90 bytes.
  std::string chinese;
  for (int i = 0; i < 40; ++i) chinese += "中";
  ASSERT_TRUE(conn_.Chat(ascii));
  ASSERT_TRUE(conn_.Chat(chinese));
  GameServerRequest r = Seen();
  ASSERT_EQ(r.data.size(), CHAT_RECORD_BYTES);
  EXPECT_EQ(Bytes(r.data.begin(), r.data.begin() + 16), Words({5001, 12, 3, 2}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data.data() + 16)), "00e04c680001");
  // The text field starts at byte 48, after four words and the 32 bytes of the machine id. The
  // bytes behind the text must be zero, so no old memory goes out with it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data.data() + 48)), std::string(61, 'a'));
  EXPECT_TRUE(std::all_of(r.data.begin() + 48 + 61, r.data.end(), [](std::uint8_t b) { return b == 0; }));
  r = Seen();
  const std::string line(reinterpret_cast<const char*>(r.data.data() + 48));
  EXPECT_EQ(line.size(), 60u) << "30 characters of two bytes";
  EXPECT_EQ(platform::GbkToUtf8(line), chinese.substr(0, 30 * 3));
}

TEST_F(ConnectionTest, ProxySettingsAndTheProxyRoad) {
  testsupport::TempDir dir;
  // A proxy on a loopback port nobody listens on: the road fails without any name lookup.
  const int closedPort = testsupport::FreeLoopbackPort();
  dir.Write("DadiZero.ini", "[PROXY]\nNeed=1\nPort=" + std::to_string(closedPort) +
                                "\nSock=2\nHost=127.0.0.1\nUser=me\npwd=secret\n");
  conn_.LoadProxySettings(dir.File("DadiZero.ini").c_str());
  EXPECT_EQ(conn_.GetProxyHost(), "127.0.0.1");
  BOOL proxyFailed = FALSE;
  // The game server itself can be reached, so the failure and the flag show that the proxy was
  // really used and no direct connection was tried instead.
  EXPECT_FALSE(conn_.Connect("", "127.0.0.1", server_->Port(), &proxyFailed));
  EXPECT_TRUE(proxyFailed);
  dir.Write("DadiZero.ini", "[PROXY]\nNeed=0\n");
  // Loading again must forget the earlier host; otherwise the direct connection below would still
  // go to the closed port.
  conn_.LoadProxySettings(dir.File("DadiZero.ini").c_str());
  EXPECT_EQ(conn_.GetProxyHost(), "");
  EXPECT_TRUE(conn_.Connect("", "127.0.0.1", server_->Port(), &proxyFailed));
  EXPECT_FALSE(proxyFailed);
  std::vector<std::uint8_t> greeting;
  ASSERT_TRUE(server_->WaitGreeting(greeting, 5000));
  EXPECT_EQ(greeting.size(), 25u);
}

}  // namespace
}  // namespace clienttest
