// The proxy handshakes against real proxies from the system's packages, each started by the test
// on loopback with a configuration the test writes, in front of a small server that greets every
// connection with "GAME".
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "net/proxy/proxy_socket.h"
#include "platform/thread/sync.h"
#include "tests/support/child_process.h"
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

struct RealProxy {
  const char* name;
  const char* program;
  int type;
  const char* user;  // "" for none
  // The configuration file's text for a port (empty for programs configured by arguments).
  std::string (*config)(int port, const char* user);
  std::vector<std::string> (*args)(int port, const std::string& configFile, const char* user);
};

std::string TinyproxyConfig(int port, const char* user) {
  std::string c = "Port " + std::to_string(port) +
                  "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
                  "MaxClients 8\nUser nobody\nGroup nogroup\n";
  if (*user) c += "BasicAuth " + std::string(user) + " pw\n";
  return c;
}

std::string DanteConfig(int port, const char*) {
  return "logoutput: stderr\n"
         "internal: 127.0.0.1 port = " +
         std::to_string(port) +
         "\n"
         "external: 127.0.0.1\n"
         "socksmethod: none\n"
         "clientmethod: none\n"
         "user.privileged: root\n"
         "user.unprivileged: nobody\n"
         "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
         "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n";
}

std::string NoConfig(int, const char*) { return ""; }

std::vector<std::string> ConfigFileArgs(int, const std::string& file, const char*) {
  return {"-d", "-c", file};
}
std::vector<std::string> DanteArgs(int, const std::string& file, const char*) { return {"-f", file}; }
std::vector<std::string> MicrosocksArgs(int port, const std::string&, const char* user) {
  std::vector<std::string> a{"-i", "127.0.0.1", "-p", std::to_string(port)};
  if (*user) a.insert(a.end(), {"-u", user, "-P", "pw"});
  return a;
}

TEST(RealProxy, EveryHandshakeReachesTheServer) {
  const std::vector<RealProxy> proxies = {
      {"tinyproxy", "tinyproxy", PROXY_HTTP, "", TinyproxyConfig, ConfigFileArgs},
      {"tinyproxy with Basic credentials", "tinyproxy", PROXY_HTTP, "bob", TinyproxyConfig, ConfigFileArgs},
      {"microsocks", "microsocks", PROXY_SOCKS5, "", NoConfig, MicrosocksArgs},
      {"microsocks with user and password", "microsocks", PROXY_SOCKS5, "bob", NoConfig, MicrosocksArgs},
      {"dante, SOCKS5", "danted", PROXY_SOCKS5, "", DanteConfig, DanteArgs},
      {"dante, SOCKS4", "danted", PROXY_SOCKS4, "", DanteConfig, DanteArgs},
  };
  testsupport::TempProgramDir dir;
  GreetingServer server;
  ASSERT_GT(server.Port(), 0);
  for (const RealProxy& p : proxies) {
    if (testsupport::FindProgram(p.program).empty()) {
      ADD_FAILURE() << p.program << " is not installed (scripts/setup installs it)";
      continue;
    }
    const int port = testsupport::FreeLoopbackPort();
    const std::string config = dir.File(std::string(p.program) + ".conf");
    dir.Write(std::string(p.program) + ".conf", p.config(port, p.user));
    testsupport::ChildProcess proxy(p.program, p.args(port, config, p.user),
                                    dir.File(std::string(p.program) + ".log"));
    ASSERT_TRUE(proxy.Started()) << p.name;
    ASSERT_TRUE(testsupport::WaitForLoopbackPort(port, 10000)) << p.name << " did not listen; its log:\n"
                                                               << dir.Read(std::string(p.program) + ".log");

    CEventProxySocket socket;
    ASSERT_EQ(socket.ConnectBlocking("127.0.0.1", server.Port(), p.type, "127.0.0.1", port, p.user, "pw", 10),
              1)
        << p.name << ": " << ProxyErrorName(socket.GetProxyError()) << "; its log:\n"
        << dir.Read(std::string(p.program) + ".log");
    const SOCKET s = socket.Detach();
    EXPECT_EQ(ReadGreeting(s), "GAME") << p.name;
    closesocket(s);

    if (*p.user) {
      // The same proxy with a wrong password refuses the tunnel.
      CEventProxySocket wrong;
      EXPECT_EQ(
          wrong.ConnectBlocking("127.0.0.1", server.Port(), p.type, "127.0.0.1", port, p.user, "wrong", 10),
          0)
          << p.name;
      EXPECT_NE(wrong.GetProxyError(), PROXY_ERR_NONE) << p.name;
    }
  }
}

}  // namespace
