// The proxy handshakes against real proxies from the system's packages, each started by the test
// on loopback with a configuration the test writes, in front of a small server that greets every
// connection with "GAME"; and dante listening in the client's stead (SOCKS bind).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "net/proxy/proxy_socket.h"
#include "platform/thread/sync.h"
#include "tests/support/child_process.h"
#include "tests/support/real_proxy.h"
#include "tests/support/temp_dir.h"

namespace {

// Each wait's bound: a proxy's children start slowly on a loaded machine (dante took over 5 s to
// answer its first request there).
constexpr DWORD kWaitMs = 20000;

// Accepts connections on 127.0.0.1 and greets each with "GAME" until it is destroyed.
class GreetingServer {
 public:
  GreetingServer() {
    m_listener = CreateTcpSocket();
    if (m_listener != INVALID_SOCKET && BindSocket(m_listener, "127.0.0.1", 0) &&
        ListenSocket(m_listener, 8)) {
      m_port = GetSocketPort(m_listener);
      m_thread.Start([this] { Run(); });
    }
  }
  ~GreetingServer() {
    m_stop.Set();
    m_thread.Join();
    closesocket(m_listener);
  }
  int Port() const { return m_port; }
  int Accepted() const { return m_accepted.load(); }

 private:
  void Run() {
    while (WaitSocket(m_listener, false, &m_stop, INFINITE) == WAIT_SOCKET_READY) {
      const SOCKET s = AcceptSocket(m_listener, 0);
      if (s == INVALID_SOCKET) continue;
      ++m_accepted;
      SocketSend(s, "GAME", 4);
      // Keep it open until the client is done, so the greeting is not lost to a reset.
      WaitSocket(s, false, &m_stop, 5000);
      closesocket(s);
    }
  }

  SOCKET m_listener = INVALID_SOCKET;
  int m_port = 0;
  std::atomic<int> m_accepted{0};
  CSocketWakeup m_stop;
  CThread m_thread;
};

std::string ReadFourBytes(SOCKET s) {
  std::string out;
  while (out.size() < 4 && WaitSocket(s, false, nullptr, kWaitMs) > 0) {
    char buf[8];
    const int got = SocketRecv(s, buf, 4 - out.size());
    if (got <= 0) break;
    out.append(buf, static_cast<size_t>(got));
  }
  return out;
}

TEST(RealProxy, EveryHandshakeReachesTheServer) {
  testsupport::TempProgramDir dir;
  GreetingServer server;
  ASSERT_GT(server.Port(), 0);
  for (const testsupport::RealProxyKind& kind : testsupport::RealProxyKinds()) {
    const char* user = kind.credentials ? "bob" : "";
    testsupport::RealProxy proxy(kind, dir, "bob", "pw");
    ASSERT_TRUE(proxy.WaitReady()) << kind.name << " did not listen (scripts/setup installs it); its log:\n"
                                   << proxy.Log();

    CEventProxySocket socket;
    ASSERT_EQ(socket.ConnectBlocking("127.0.0.1", server.Port(), kind.proxyType, "127.0.0.1", proxy.Port(),
                                     user, "pw", kWaitMs / 1000),
              1)
        << kind.name << ": " << ProxyErrorName(socket.GetProxyError()) << "; its log:\n"
        << proxy.Log();
    const SOCKET s = socket.Detach();
    EXPECT_EQ(ReadFourBytes(s), "GAME") << kind.name;
    closesocket(s);

    if (kind.credentials) {
      // The same proxy with a wrong password refuses the tunnel.
      CEventProxySocket wrong;
      EXPECT_EQ(wrong.ConnectBlocking("127.0.0.1", server.Port(), kind.proxyType, "127.0.0.1", proxy.Port(),
                                      user, "wrong", kWaitMs / 1000),
                0)
          << kind.name;
      EXPECT_NE(wrong.GetProxyError(), PROXY_ERR_NONE) << kind.name;
    }
  }
}

// A proxy is known by the socket it listens on, not by its port answering: another program that
// took the port first answers there too.
TEST(RealProxy, TheListenerOfAPortIsToldFromAnotherProgram) {
  testsupport::TempProgramDir dir;
  GreetingServer ours;
  ASSERT_GT(ours.Port(), 0);
  testsupport::RealProxy proxy(testsupport::RealProxyKinds()[2], dir, "", "");  // microsocks
  ASSERT_TRUE(proxy.WaitReady()) << proxy.Log();
  EXPECT_TRUE(testsupport::GroupListensOnLoopbackPort(proxy.Pid(), proxy.Port()));
  EXPECT_FALSE(testsupport::GroupListensOnLoopbackPort(proxy.Pid(), ours.Port()))
      << "this process listens there";
  EXPECT_TRUE(testsupport::GroupListensOnLoopbackPort(getpgrp(), ours.Port()));
  EXPECT_FALSE(testsupport::GroupListensOnLoopbackPort(getpgrp(), proxy.Port())) << "the proxy listens there";
}

// Notes what the listening road tells.
class BindingSocket : public CProxySocket {
 public:
  void OnProxyBound(std::uint32_t address, int port) override {
    boundAddress = address;
    boundPort = port;
  }
  void OnAccept(int) override { accepted = true; }
  void OnProxyError(int) override { failed = true; }
  // Delivers events until `done` holds or the road failed, each wait bounded.
  template <class Done>
  void RunUntil(Done done) {
    for (int i = 0; i < 100 && !done() && !failed; ++i) {
      if (!DispatchEvents(kWaitMs)) break;
    }
  }
  std::uint32_t boundAddress = 0;
  int boundPort = 0;
  bool accepted = false;
  bool failed = false;
};

TEST(RealProxy, DanteListensForAPeerInTheClientsStead) {
  testsupport::TempProgramDir dir;
  for (const testsupport::RealProxyKind& kind : testsupport::RealProxyKinds()) {
    if (std::string(kind.program) != "danted") continue;
    testsupport::RealProxy proxy(kind, dir, "", "");
    ASSERT_TRUE(proxy.WaitReady()) << kind.name << " did not listen; its log:\n" << proxy.Log();

    BindingSocket socket;
    socket.SetProxy(kind.proxyType, "127.0.0.1", proxy.Port());
    ASSERT_TRUE(socket.ListenViaProxy(inet_addr("127.0.0.1"))) << kind.name;
    socket.RunUntil([&] { return socket.boundPort != 0; });
    ASSERT_NE(socket.boundPort, 0) << kind.name << ": " << ProxyErrorName(socket.GetProxyError())
                                   << "; its log:\n"
                                   << proxy.Log();
    EXPECT_EQ(socket.boundAddress, inet_addr("127.0.0.1")) << kind.name;

    // The peer connects to where the proxy listens and speaks first.
    const SOCKET peer = CreateTcpSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = socket.boundAddress;
    address.sin_port = htons(static_cast<std::uint16_t>(socket.boundPort));
    ASSERT_TRUE(ConnectWithTimeout(peer, address, kWaitMs)) << kind.name;
    ASSERT_EQ(SocketSend(peer, "PEER", 4), 4);
    socket.RunUntil([&] { return socket.accepted; });
    ASSERT_TRUE(socket.accepted) << kind.name << ": " << ProxyErrorName(socket.GetProxyError())
                                 << "; its log:\n"
                                 << proxy.Log();

    CProxySocket tunnel;
    ASSERT_TRUE(socket.AcceptConnection(tunnel)) << kind.name;
    EXPECT_EQ(ReadFourBytes(tunnel.GetHandle()), "PEER") << kind.name;
    EXPECT_EQ(tunnel.Send("HOST", 4), 4) << kind.name;
    EXPECT_EQ(ReadFourBytes(peer), "HOST") << kind.name;
    closesocket(peer);
  }
}

}  // namespace
