/*
 * Runs CEventProxySocket and CProxySocket against CScriptedProxy, a local proxy that plays a fixed
 * list of expected and sent bytes. The blocking tests call ConnectBlocking, which either leaves a
 * tunnel to take over with Detach or returns 0. The listening tests deliver the events themselves
 * through DispatchEvents and record the callbacks. Payload sent right behind the last reply shows
 * whether a handshake read too far. Several tests install a fake clock, so that a time-out comes
 * after a known number of steps or not at all.
 */
#include "net/proxy/proxy_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "tests/support/temp_dir.h"
#include "tools/scripted_proxy.h"

namespace {

using Step = CScriptedProxy::Step;

std::string ByteString(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// Reads exactly n bytes from a connected, non-blocking socket within a bounded wait.
std::string ReadN(SOCKET s, std::size_t n) {
  // Returns fewer than n bytes when a wait runs out, the peer closes or the read fails, so the
  // caller's comparison fails and the test does not hang. The 5 s bound holds for each wait, not
  // for the whole read.
  std::string out;
  while (out.size() < n) {
    if (WaitSocket(s, false, nullptr, 5000) <= 0) break;
    char buf[64];
    // Asks for no more than is still missing, so later bytes stay in the socket.
    const int got = SocketRecv(s, buf, std::min(n - out.size(), sizeof buf));
    if (got <= 0) break;
    out.append(buf, static_cast<std::size_t>(got));
  }
  return out;
}

class ProxySocketTest : public ::testing::Test {
 protected:
  // The network log goes to a folder of the test's own.
  testsupport::TempProgramDir dir_;
};

// One tunnel to build: host is the target behind the proxy, not the proxy itself, and an empty
// user means that no credentials are offered.
struct RoadCase {
  const char* what;
  int type;
  const char* host;
  const char* user;
  std::vector<Step> script;
  std::string expectSent;  // what the proxy must have received
};

// GAME goes out in one step with the final reply, so a handshake that read ahead would swallow
// part of it and ReadN would come up short. The .invalid domain is reserved and does not resolve,
// so the rows with game.invalid also show that the name is left to the proxy.
TEST_F(ProxySocketTest, TunnelsStandAndNothingBehindTheHandshakeIsEaten) {
  const std::string socks5Ok = ByteString({5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x40});
  // The counts follow from the requests. SOCKS4a has 9 bytes, the 12 of game.invalid and a zero,
  // 22 in all; the credentials take 1 + 1 + 3 + 1 + 2 = 8; the SOCKS5 request has 5 bytes, the
  // name and a 2-byte port, 19 in all. They must change together with the host, user or password.
  const std::vector<RoadCase> cases = {
      {"socks4a with a name the proxy resolves",
       PROXY_SOCKS4A,
       "game.invalid",
       "",
       {CScriptedProxy::ExpectBytes(10 + 12),
        CScriptedProxy::SendBytes(ByteString({0, 90, 0, 0, 0, 0, 0, 0}) + "GAME")},
       ByteString({4, 1, 0x1F, 0x40, 0, 0, 0, 1, 0}) + "game.invalid" + std::string(1, '\0')},
      {"socks4 by address, dribbled",
       PROXY_SOCKS4,
       "127.0.0.1",
       "",
       {CScriptedProxy::ExpectBytes(9),
        CScriptedProxy::SendBytes(ByteString({0, 90, 0, 0, 0, 0, 0, 0}) + "GAME", true)},
       ByteString({4, 1, 0x1F, 0x40, 127, 0, 0, 1, 0})},
      {"socks5 with user and password, dribbled",
       PROXY_SOCKS5,
       "game.invalid",
       "bob",
       {CScriptedProxy::ExpectBytes(4), CScriptedProxy::SendBytes(ByteString({5, 2}), true),
        CScriptedProxy::ExpectBytes(8), CScriptedProxy::SendBytes(ByteString({1, 0}), true),
        CScriptedProxy::ExpectBytes(7 + 12), CScriptedProxy::SendBytes(socks5Ok + "GAME", true)},
       ByteString({5, 2, 2, 0, 1, 3}) + "bob" + ByteString({2}) + "pw" + ByteString({5, 1, 0, 3, 12}) +
           "game.invalid" + ByteString({0x1F, 0x40})},
      {"http connect with credentials",
       PROXY_HTTP,
       "game.invalid",
       "bob",
       {CScriptedProxy::ExpectHead(),
        CScriptedProxy::SendBytes("HTTP/1.1 200 Connection established\r\n\r\nGAME", true)},
       "CONNECT game.invalid:8000 HTTP/1.1\r\nHost: game.invalid:8000\r\nAuthorization: Basic Ym9iOnB3\r\n"
       "Proxy-Authorization: Basic Ym9iOnB3\r\n\r\n"},
  };
  for (const RoadCase& c : cases) {
    CScriptedProxy proxy(c.script);
    ASSERT_TRUE(proxy.Start()) << c.what;
    CEventProxySocket socket;
    // Port 8000 belongs to the target and appears in the requests; proxy.Port() is where the
    // connection really goes. The last argument is the time-out in seconds.
    ASSERT_EQ(socket.ConnectBlocking(c.host, 8000, c.type, "127.0.0.1", proxy.Port(), c.user, "pw", 5), 1)
        << c.what;
    EXPECT_EQ(socket.GetProxyError(), PROXY_ERR_NONE);
    // Detach hands the handle to the caller and leaves the object empty, so the test has to close
    // it itself.
    const SOCKET s = socket.Detach();
    ASSERT_NE(s, INVALID_SOCKET) << c.what;
    EXPECT_EQ(socket.GetHandle(), INVALID_SOCKET);
    EXPECT_EQ(ReadN(s, 4), "GAME") << c.what;
    // Checked after GAME has come in: the script sends that behind its last expected bytes, so the
    // request is complete by then.
    EXPECT_EQ(proxy.Received(), c.expectSent) << c.what;
    closesocket(s);
  }
}

// A bad method reply, missing credentials and refused credentials have codes of their own, while a
// SOCKS4 rejection, a refused SOCKS5 connect, an HTTP error and a lost connection share
// PROXY_ERR_HANDSHAKE.
TEST_F(ProxySocketTest, RefusalsEndTheWaitAtOnceWithTheirCode) {
  struct Case {
    const char* what;
    int type;
    const char* user;
    std::vector<Step> script;
    int error;
  };
  // The SOCKS5 greeting is 3 bytes without a user and 4 with one, because a second method is then
  // offered.
  const std::vector<Case> cases = {
      {"socks4 rejected",
       PROXY_SOCKS4A,
       "",
       {CScriptedProxy::ExpectBytes(22), CScriptedProxy::SendBytes(ByteString({0, 91, 0, 0, 0, 0, 0, 0}))},
       PROXY_ERR_HANDSHAKE},
      {"socks5 no acceptable method",
       PROXY_SOCKS5,
       "",
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::SendBytes(ByteString({5, 0xFF}))},
       PROXY_ERR_SOCKS5_METHOD_REPLY},
      {"socks5 wants credentials",
       PROXY_SOCKS5,
       "",
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::SendBytes(ByteString({5, 2}))},
       PROXY_ERR_SOCKS5_NO_AUTH},
      {"socks5 credentials refused",
       PROXY_SOCKS5,
       "bob",
       {CScriptedProxy::ExpectBytes(4), CScriptedProxy::SendBytes(ByteString({5, 2})),
        CScriptedProxy::ExpectBytes(8), CScriptedProxy::SendBytes(ByteString({1, 1}))},
       PROXY_ERR_SOCKS5_AUTH},
      {"socks5 connect refused",
       PROXY_SOCKS5,
       "",
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::SendBytes(ByteString({5, 0})),
        CScriptedProxy::ExpectBytes(19),
        CScriptedProxy::SendBytes(ByteString({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}))},
       PROXY_ERR_HANDSHAKE},
      {"http 407",
       PROXY_HTTP,
       "",
       {CScriptedProxy::ExpectHead(),
        CScriptedProxy::SendBytes("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n")},
       PROXY_ERR_HANDSHAKE},
      {"proxy hangs up",
       PROXY_SOCKS5,
       "",
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::CloseNow()},
       PROXY_ERR_HANDSHAKE},
  };
  platform::FakeClock clock;  // a wait that ran into the time-out would never end on this clock
  platform::ScopedTimeSource time(&clock);
  for (const Case& c : cases) {
    CScriptedProxy proxy(c.script);
    ASSERT_TRUE(proxy.Start()) << c.what;
    CEventProxySocket socket;
    EXPECT_EQ(
        socket.ConnectBlocking("game.invalid", 8000, c.type, "127.0.0.1", proxy.Port(), c.user, "pw", 10), 0)
        << c.what;
    EXPECT_EQ(socket.GetProxyError(), c.error) << c.what;
    // A failed attempt leaves no handle behind for the caller to close.
    EXPECT_EQ(socket.GetHandle(), INVALID_SOCKET) << c.what;
  }
}

TEST_F(ProxySocketTest, ASilentProxyEndsByTheTimeOut) {
  CScriptedProxy proxy({CScriptedProxy::StallForever()});
  ASSERT_TRUE(proxy.Start());
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  CEventProxySocket socket;
  int pumped = 0;
  // Each round of the message pump moves the clock on by 100 ms: the 1 s wait is over after ten.
  socket.SetMessagePump([&] {
    ++pumped;
    // The clock moves only here, so the result depends on the number of rounds and not on the
    // speed of the machine.
    clock.Advance(100);
    return true;
  });
  EXPECT_EQ(socket.ConnectBlocking("game.invalid", 8000, PROXY_SOCKS5, "127.0.0.1", proxy.Port(), "", "", 1),
            0);
  // A time-out while waiting for the reply is reported with the same code as a broken handshake.
  EXPECT_EQ(socket.GetProxyError(), PROXY_ERR_HANDSHAKE);
  // Ten rounds of 100 ms make up the 1 s; up to two more are tolerated around the deadline.
  EXPECT_GE(pumped, 10);
  EXPECT_LE(pumped, 12);
}

TEST_F(ProxySocketTest, FailsAtOnceWithoutAProxyToTalkTo) {
  // A port nobody listens on: bind one, learn its number, close it.
  const SOCKET probe = CreateTcpSocket();
  // Port 0 lets the system pick a free port, which GetSocketPort then reads back.
  ASSERT_TRUE(BindSocket(probe, "127.0.0.1", 0));
  const int closedPort = GetSocketPort(probe);
  closesocket(probe);

  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  struct Case {
    const char* what;
    int type;
    const char* host;
    const char* proxyHost;
    int proxyPort;
    int error;
  };
  // SOCKS4 can carry only an IPv4 address and game.invalid does not resolve, so that row ends with
  // PROXY_ERR_SOCKS4_NAME and not the general connect error. PROXY_NONE and type 7 are refused
  // even though a proxy host and port are given.
  for (const Case& c : std::vector<Case>{
           {"refused proxy port", PROXY_SOCKS5, "game.invalid", "127.0.0.1", closedPort, PROXY_ERR_CONNECT},
           {"no proxy host", PROXY_HTTP, "game.invalid", "", 1080, PROXY_ERR_CONNECT},
           {"a type with no handshake", PROXY_NONE, "game.invalid", "127.0.0.1", 1080, PROXY_ERR_CONNECT},
           {"an unknown type", 7, "game.invalid", "127.0.0.1", 1080, PROXY_ERR_CONNECT},
           {"socks4 and a name", PROXY_SOCKS4, "game.invalid", "127.0.0.1", 1080, PROXY_ERR_SOCKS4_NAME},
       }) {
    CEventProxySocket socket;
    EXPECT_EQ(socket.ConnectBlocking(c.host, 8000, c.type, c.proxyHost, c.proxyPort, "", "", 10), 0)
        << c.what;
    EXPECT_EQ(socket.GetProxyError(), c.error) << c.what;
  }
}

TEST_F(ProxySocketTest, AQuitMessageEndsTheWait) {
  CScriptedProxy proxy({CScriptedProxy::StallForever()});
  ASSERT_TRUE(proxy.Start());
  CEventProxySocket socket;
  int rounds = 0;
  // Returns true twice and false on the third round, which must end the wait long before the 30 s
  // are over. A count of exactly 3 shows that the pump is not called again afterwards.
  socket.SetMessagePump([&] { return ++rounds < 3; });
  EXPECT_EQ(socket.ConnectBlocking("game.invalid", 8000, PROXY_HTTP, "127.0.0.1", proxy.Port(), "", "", 30),
            0);
  EXPECT_EQ(rounds, 3);
}

// A message dispatched by the pump closes the socket (the user closed the window): the wait
// notices, in the connect and in the handshake, and fails cleanly without touching what is gone.
TEST_F(ProxySocketTest, APumpThatClosesTheSocketEndsTheWait) {
  CScriptedProxy proxy({CScriptedProxy::StallForever()});
  ASSERT_TRUE(proxy.Start());
  for (const int closeOnRound : {1, 3}) {
    CEventProxySocket socket;
    int rounds = 0;
    socket.SetMessagePump([&] {
      // The pump still returns true, so it is the closed socket that has to end the wait, unlike
      // in the quit test.
      if (++rounds == closeOnRound) socket.Close();
      return true;
    });
    EXPECT_EQ(
        socket.ConnectBlocking("game.invalid", 8000, PROXY_SOCKS5, "127.0.0.1", proxy.Port(), "", "", 30), 0)
        << closeOnRound;
    EXPECT_EQ(rounds, closeOnRound);
    EXPECT_EQ(socket.GetProxyError(), PROXY_ERR_CONNECT);
    EXPECT_FALSE(socket.IsHandshaking());
    EXPECT_EQ(socket.GetHandle(), INVALID_SOCKET);
  }
}

// A socket that listens through the proxy and notes what it is told.
class ListeningSocket : public CProxySocket {
 public:
  void OnProxyBound(std::uint32_t address, int port) override {
    ++bound;
    boundAddress = address;
    boundPort = port;
  }
  void OnAccept(int error) override {
    ++accepted;
    acceptError = error;
  }
  // Keeps the state passed in, because the socket's own handshake state is back at STATE_NONE by
  // the time the tests look.
  void OnProxyError(int state) override {
    ++errors;
    errorState = state;
  }
  // Delivers the socket's events until the road ends (accepted or failed), each wait bounded.
  void Run() {
    // A false result from DispatchEvents also ends the loop, so callers must check the counters to
    // learn how the road ended.
    for (int i = 0; i < 100 && accepted == 0 && errors == 0; ++i) {
      if (!DispatchEvents(5000)) break;
    }
  }
  int bound = 0, accepted = 0, errors = 0;
  std::uint32_t boundAddress = 0;
  // The -1 differs from the 0 of a successful accept, so a callback that did not run is not taken
  // for one that did.
  int boundPort = 0, acceptError = -1, errorState = -1;
};

// The order is request, first reply with OnProxyBound, second reply with OnAccept, then
// AcceptConnection. The script sends the second reply without waiting for anything after the
// first, so the two may arrive together and must still be told apart.
TEST_F(ProxySocketTest, ListeningThroughTheProxyHandsOverThePeersConnection) {
  struct Case {
    const char* what;
    int type;
    std::vector<Step> script;
    std::string expectSent;
    const char* boundAddress;
  };
  const std::string socks5Peer = ByteString({5, 0, 0, 1, 127, 0, 0, 1, 0xC0, 0x01});
  const std::vector<Case> cases = {
      {"socks4",
       PROXY_SOCKS4,
       {CScriptedProxy::ExpectBytes(9),
        CScriptedProxy::SendBytes(ByteString({0, 90, 0x1F, 0x40, 10, 0, 0, 9})),
        CScriptedProxy::SendBytes(ByteString({0, 90, 0, 0, 0, 0, 0, 0}) + "PEER", true)},
       ByteString({4, 2, 0, 0, 127, 0, 0, 1, 0}),
       "10.0.0.9"},
      {"socks4a, no bound address: the proxy's own",
       PROXY_SOCKS4A,
       {CScriptedProxy::ExpectBytes(9),
        CScriptedProxy::SendBytes(ByteString({0, 90, 0x1F, 0x40, 0, 0, 0, 0})),
        CScriptedProxy::SendBytes(ByteString({0, 90, 0, 0, 0, 0, 0, 0}) + "PEER")},
       ByteString({4, 2, 0, 0, 127, 0, 0, 1, 0}),
       "127.0.0.1"},
      {"socks5, dribbled",
       PROXY_SOCKS5,
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::SendBytes(ByteString({5, 0}), true),
        CScriptedProxy::ExpectBytes(10),
        CScriptedProxy::SendBytes(ByteString({5, 0, 0, 1, 10, 0, 0, 9, 0x1F, 0x40}), true),
        CScriptedProxy::SendBytes(socks5Peer + "PEER", true)},
       ByteString({5, 1, 0, 5, 2, 0, 1, 127, 0, 0, 1, 0, 0}),
       "10.0.0.9"},
  };
  for (const Case& c : cases) {
    CScriptedProxy proxy(c.script);
    ASSERT_TRUE(proxy.Start()) << c.what;
    ListeningSocket socket;
    socket.SetProxy(c.type, "127.0.0.1", proxy.Port());
    // The argument is the expected peer in network byte order and goes into the bind request. No
    // events are dispatched before Run, so the checks up to there see the road still open.
    ASSERT_TRUE(socket.ListenViaProxy(inet_addr("127.0.0.1"))) << c.what;
    EXPECT_EQ(socket.GetHandshakeState(), CProxySocket::STATE_LISTEN);
    EXPECT_TRUE(socket.Listen()) << c.what << ": the proxy listens";
    char c1 = 'x';
    // With the road open, Send must fail with would-block, so that a caller takes it for a delay
    // and tries again later.
    EXPECT_EQ(socket.Send(&c1, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    socket.Run();
    EXPECT_EQ(socket.errors, 0) << c.what << ": " << ProxyErrorName(socket.GetProxyError());
    EXPECT_EQ(socket.bound, 1) << c.what;
    EXPECT_EQ(socket.boundAddress, inet_addr(c.boundAddress)) << c.what;
    EXPECT_EQ(socket.boundPort, 8000) << c.what;
    ASSERT_EQ(socket.accepted, 1) << c.what;
    EXPECT_EQ(socket.acceptError, 0) << c.what;
    EXPECT_EQ(socket.GetHandshakeState(), CProxySocket::STATE_NONE) << c.what;
    EXPECT_EQ(proxy.Received(), c.expectSent) << c.what;

    CProxySocket peer;
    // The peer's data comes over the connection that carried the handshake, so the handle moves to
    // peer and the listener is left empty. One bind therefore serves one peer.
    ASSERT_TRUE(socket.AcceptConnection(peer)) << c.what;
    EXPECT_EQ(socket.GetHandle(), INVALID_SOCKET) << c.what;
    EXPECT_EQ(ReadN(peer.GetHandle(), 4), "PEER") << c.what;
    EXPECT_EQ(peer.Send("HOST", 4), 4) << c.what;
  }
}

// The bound count tells the two halves apart: 1 when the failure comes after the first reply, 0
// when it comes before. In both, OnProxyError must be called once and OnAccept not at all.
TEST_F(ProxySocketTest, ListeningThroughTheProxyFailsWithTheRefusalsCode) {
  struct Case {
    const char* what;
    int type;
    const char* user;
    std::vector<Step> script;
    int error;
    int bound;  // whether the proxy had said where it listens
  };
  const std::string bound5 = ByteString({5, 0, 0, 1, 10, 0, 0, 9, 0x1F, 0x40});
  // The bind request takes 9 bytes over SOCKS4, with a zero for the empty user, and 10 over SOCKS5
  // with its IPv4 address.
  const std::vector<Case> cases = {
      {"socks4 bind refused",
       PROXY_SOCKS4,
       "",
       {CScriptedProxy::ExpectBytes(9), CScriptedProxy::SendBytes(ByteString({0, 91, 0, 0, 0, 0, 0, 0}))},
       PROXY_ERR_HANDSHAKE,
       0},
      {"socks4 peer refused",
       PROXY_SOCKS4A,
       "",
       {CScriptedProxy::ExpectBytes(9),
        CScriptedProxy::SendBytes(ByteString({0, 90, 0x1F, 0x40, 10, 0, 0, 9})),
        CScriptedProxy::SendBytes(ByteString({0, 92, 0, 0, 0, 0, 0, 0}))},
       PROXY_ERR_HANDSHAKE,
       1},
      {"socks5 no acceptable method",
       PROXY_SOCKS5,
       "",
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::SendBytes(ByteString({5, 0xFF}))},
       PROXY_ERR_SOCKS5_METHOD_REPLY,
       0},
      {"socks5 unknown method",
       PROXY_SOCKS5,
       "",
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::SendBytes(ByteString({5, 1}))},
       PROXY_ERR_SOCKS5_METHOD,
       0},
      {"socks5 wants credentials",
       PROXY_SOCKS5,
       "",
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::SendBytes(ByteString({5, 2}))},
       PROXY_ERR_SOCKS5_NO_AUTH,
       0},
      {"socks5 credentials refused",
       PROXY_SOCKS5,
       "bob",
       {CScriptedProxy::ExpectBytes(4), CScriptedProxy::SendBytes(ByteString({5, 2})),
        CScriptedProxy::ExpectBytes(8), CScriptedProxy::SendBytes(ByteString({1, 1}))},
       PROXY_ERR_SOCKS5_AUTH,
       0},
      {"socks5 bind refused",
       PROXY_SOCKS5,
       "",
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::SendBytes(ByteString({5, 0})),
        CScriptedProxy::ExpectBytes(10),
        CScriptedProxy::SendBytes(ByteString({5, 7, 0, 1, 0, 0, 0, 0, 0, 0}))},
       PROXY_ERR_HANDSHAKE,
       0},
      {"socks5 peer refused",
       PROXY_SOCKS5,
       "",
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::SendBytes(ByteString({5, 0})),
        CScriptedProxy::ExpectBytes(10), CScriptedProxy::SendBytes(bound5),
        CScriptedProxy::SendBytes(ByteString({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}))},
       PROXY_ERR_HANDSHAKE,
       1},
      {"proxy hangs up while waiting for the peer",
       PROXY_SOCKS5,
       "",
       {CScriptedProxy::ExpectBytes(3), CScriptedProxy::SendBytes(ByteString({5, 0})),
        CScriptedProxy::ExpectBytes(10), CScriptedProxy::SendBytes(bound5), CScriptedProxy::CloseNow()},
       PROXY_ERR_HANDSHAKE,
       1},
  };
  for (const Case& c : cases) {
    CScriptedProxy proxy(c.script);
    ASSERT_TRUE(proxy.Start()) << c.what;
    ListeningSocket socket;
    // An empty user takes the call without credentials, so the greeting has the 3 bytes that those
    // SOCKS5 scripts expect.
    if (*c.user) {
      socket.SetProxyAuth(c.type, "127.0.0.1", proxy.Port(), c.user, "pw");
    } else {
      socket.SetProxy(c.type, "127.0.0.1", proxy.Port());
    }
    ASSERT_TRUE(socket.ListenViaProxy(inet_addr("127.0.0.1"))) << c.what;
    socket.Run();
    EXPECT_EQ(socket.errors, 1) << c.what;
    EXPECT_EQ(socket.errorState, CProxySocket::STATE_LISTEN) << c.what;
    EXPECT_EQ(socket.GetProxyError(), c.error) << c.what;
    EXPECT_EQ(socket.bound, c.bound) << c.what;
    EXPECT_EQ(socket.accepted, 0) << c.what;
    EXPECT_EQ(socket.GetHandle(), INVALID_SOCKET) << c.what;
    EXPECT_EQ(socket.GetHandshakeState(), CProxySocket::STATE_NONE) << c.what;
    CProxySocket peer;
    // Nothing can be handed over after a failure, even where the proxy had already said where it
    // listens.
    EXPECT_FALSE(socket.AcceptConnection(peer)) << c.what;
  }
  // A read told before the connection to the proxy was, so before the first message went out:
  // nothing the proxy sends can answer it yet.
  CScriptedProxy silent({CScriptedProxy::StallForever()});
  ASSERT_TRUE(silent.Start());
  ListeningSocket early;
  early.SetProxy(PROXY_SOCKS5, "127.0.0.1", silent.Port());
  ASSERT_TRUE(early.ListenViaProxy(inet_addr("127.0.0.1")));
  early.OnReceive(0);
  EXPECT_EQ(early.errors, 1);
  EXPECT_EQ(early.errorState, CProxySocket::STATE_LISTEN);
  EXPECT_EQ(early.GetProxyError(), PROXY_ERR_HANDSHAKE);
}

TEST_F(ProxySocketTest, ListeningThroughNoProxyOrAnUnreachableOne) {
  const SOCKET probe = CreateTcpSocket();
  ASSERT_TRUE(BindSocket(probe, "127.0.0.1", 0));
  const int closedPort = GetSocketPort(probe);
  closesocket(probe);

  // Nothing to listen through: refused at once, nobody is called back.
  for (const int type : {PROXY_NONE, PROXY_HTTP}) {
    ListeningSocket socket;
    socket.SetProxy(type, "127.0.0.1", closedPort);
    // HTTP is refused like no proxy at all, since CONNECT has no bind. The answer is known at
    // once, so it comes as the return value and not through OnProxyError.
    EXPECT_FALSE(socket.ListenViaProxy(0)) << type;
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL) << type;
    EXPECT_EQ(socket.GetProxyError(), PROXY_ERR_CONNECT) << type;
    EXPECT_EQ(socket.errors, 0) << type;
  }
  // A proxy that refuses the connection ends the road through OnProxyError.
  ListeningSocket socket;
  socket.SetProxy(PROXY_SOCKS5, "127.0.0.1", closedPort);
  // Starting succeeds even though the port is closed; the refusal of the connection arrives later,
  // as an event delivered in Run.
  ASSERT_TRUE(socket.ListenViaProxy(0));
  socket.Run();
  EXPECT_EQ(socket.errors, 1);
  EXPECT_EQ(socket.errorState, CProxySocket::STATE_LISTEN);
  EXPECT_EQ(socket.GetProxyError(), PROXY_ERR_CONNECT);
  EXPECT_EQ(socket.GetHandle(), INVALID_SOCKET);
}

TEST_F(ProxySocketTest, APlainListenerAcceptsWithoutAProxy) {
  ListeningSocket listener;
  CProxySocket peer;
  // Before Create there is no handle to listen on, hence WSAENOTSOCK.
  EXPECT_FALSE(listener.Listen());
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_FALSE(listener.AcceptConnection(peer));
  ASSERT_TRUE(listener.Create(0, "127.0.0.1"));
  ASSERT_TRUE(listener.Listen());
  EXPECT_FALSE(listener.AcceptConnection(peer));
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK) << "nobody has connected yet";

  const SOCKET client = CreateTcpSocket();
  sockaddr_in address{};
  ASSERT_TRUE(ResolveAddressIPv4("127.0.0.1", GetSocketPort(listener.GetHandle()), &address));
  // The system completes connections to a listening socket before they are accepted, so one thread
  // can connect and send here ahead of AcceptConnection.
  ASSERT_TRUE(ConnectWithTimeout(client, address, 5000));
  ASSERT_EQ(SocketSend(client, "PEER", 4), 4);
  listener.Run();
  EXPECT_EQ(listener.accepted, 1);
  ASSERT_TRUE(listener.AcceptConnection(peer));
  EXPECT_NE(listener.GetHandle(), INVALID_SOCKET) << "the listener goes on listening";
  EXPECT_EQ(ReadN(peer.GetHandle(), 4), "PEER");
  closesocket(client);
}

TEST_F(ProxySocketTest, SendAndReceiveWaitForTheHandshake) {
  CEventProxySocket idle;
  char c = 'x';
  // No handshake was begun here, so the error is that of a missing socket, not the would-block of
  // a road still open.
  EXPECT_EQ(idle.Send(&c, 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(idle.Detach(), INVALID_SOCKET);
}

}  // namespace
