// The proxy handshakes against real proxies from the system's packages, each started by the test
// on loopback with a configuration the test writes, in front of a small server that greets every
// connection with "GAME".
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "net/proxy/proxy_socket.h"
#include "platform/thread/sync.h"
#include "tests/support/real_proxy.h"
#include "tests/support/temp_dir.h"

namespace {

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

std::string ReadGreeting(SOCKET s) {
  std::string out;
  while (out.size() < 4 && WaitSocket(s, false, nullptr, 5000) > 0) {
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
                                     user, "pw", 10),
              1)
        << kind.name << ": " << ProxyErrorName(socket.GetProxyError()) << "; its log:\n"
        << proxy.Log();
    const SOCKET s = socket.Detach();
    EXPECT_EQ(ReadGreeting(s), "GAME") << kind.name;
    closesocket(s);

    if (kind.credentials) {
      // The same proxy with a wrong password refuses the tunnel.
      CEventProxySocket wrong;
      EXPECT_EQ(wrong.ConnectBlocking("127.0.0.1", server.Port(), kind.proxyType, "127.0.0.1", proxy.Port(),
                                      user, "wrong", 10),
                0)
          << kind.name;
      EXPECT_NE(wrong.GetProxyError(), PROXY_ERR_NONE) << kind.name;
    }
  }
}

}  // namespace
