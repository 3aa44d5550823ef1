// The whole road through a proxy: the hall's PROXY settings, the proxy's handshake, the greeting
// and the version check, against the test game server behind real proxies and failing ones.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/clock.h"
#include "tests/net/client/fake_app.h"
#include "tests/support/real_proxy.h"
#include "tests/support/temp_dir.h"

namespace clienttest {
namespace {

class ProxyRoadTest : public ConnectionTest {
 protected:
  // Writes the hall's ini with a PROXY section and loads it.
  void UseProxy(int sock, int port, const std::string& user, const std::string& password, int need = 1) {
    dir_.Write("DadiZero.ini", "[PROXY]\r\nNeed=" + std::to_string(need) +
                                   "\r\nPort=" + std::to_string(port) + "\r\nSock=" + std::to_string(sock) +
                                   "\r\nHost=127.0.0.1\r\nUser=" + user + "\r\npwd=" + password + "\r\n");
    conn_.LoadProxySettings(dir_.File("DadiZero.ini").c_str());
  }
  void AnswerVersion() { Answer(REQ_VERSION_CHECK, RC_OK, Words({17, 0, 0, 0, 0, 0, 0})); }

  testsupport::TempProgramDir dir_;
};

TEST_F(ProxyRoadTest, GreetingAndVersionCheckThroughEveryRealProxy) {
  AnswerVersion();
  for (const testsupport::RealProxyKind& kind : testsupport::RealProxyKinds()) {
    testsupport::RealProxy proxy(kind, dir_, "bob", "secret");
    ASSERT_TRUE(proxy.WaitReady()) << kind.name << " did not listen; its log:\n" << proxy.Log();
    UseProxy(kind.proxyType, proxy.Port(), kind.credentials ? "bob" : "", "secret");

    BOOL proxyFailed = TRUE;
    ASSERT_TRUE(conn_.Connect("", "127.0.0.1", server_->Port(), &proxyFailed)) << kind.name << "\n"
                                                                               << proxy.Log();
    EXPECT_FALSE(proxyFailed) << kind.name;
    std::string text;
    std::int32_t major = -1, minor = -1;
    EXPECT_TRUE(conn_.CheckVersion(text, major, minor)) << kind.name << ": " << text;
    EXPECT_EQ(Seen().code, REQ_VERSION_CHECK) << kind.name;
    conn_.Close();
  }
}

TEST_F(ProxyRoadTest, FailedProxyRoadsSetTheProxyFlagQuickly) {
  platform::FakeClock clock;  // a road that waited for its time-out would never end on this clock
  platform::ScopedTimeSource time(&clock);
  struct Case {
    const char* what;
    int sock;
    int port;
  };
  const int closedPort = testsupport::FreeLoopbackPort();
  for (const Case& c : {Case{"unreachable proxy", 3, closedPort}, Case{"a type that is not a proxy", 7, 1080},
                        Case{"no proxy type at all", 0, 1080}}) {
    UseProxy(c.sock, c.port, "", "");
    BOOL proxyFailed = FALSE;
    EXPECT_FALSE(conn_.Connect("", "127.0.0.1", server_->Port(), &proxyFailed)) << c.what;
    EXPECT_TRUE(proxyFailed) << c.what;
    EXPECT_EQ(conn_.GetProxyHost(), "127.0.0.1");
  }
  // Need 0 ignores the rest of the section and connects directly.
  UseProxy(3, closedPort, "", "", 0);
  AnswerVersion();
  BOOL proxyFailed = TRUE;
  ASSERT_TRUE(conn_.Connect("", "127.0.0.1", server_->Port(), &proxyFailed));
  EXPECT_FALSE(proxyFailed);
}

}  // namespace
}  // namespace clienttest
