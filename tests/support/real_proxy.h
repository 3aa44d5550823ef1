// Real proxies from the system's packages (tinyproxy, microsocks, dante), started on loopback
// with a configuration written for the test and stopped with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

struct RealProxyKind {
  const char* name;
  const char* program;
  int proxyType;  // as the PROXY "Sock" setting: 1 SOCKS4, 3 SOCKS5, 4 HTTP CONNECT
  bool credentials;
};

// Every kind the tests run: tinyproxy without and with Basic credentials, microsocks without
// and with user and password, dante for SOCKS5 and SOCKS4 without credentials.
const std::vector<RealProxyKind>& RealProxyKinds();

class RealProxy {
 public:
  // Starts the proxy with its files in dir; with credentials it takes user and password.
  RealProxy(const RealProxyKind& kind, const TempDir& dir, const std::string& user,
            const std::string& password);
  // Whether it runs and accepts connections (waits up to 10 s for it to listen; a proxy whose
  // port another program took is started again on a new one, so Port() is read after this).
  bool WaitReady();
  int Port() const { return m_port; }
  // The process group it runs in (its pid), or -1.
  pid_t Pid() const { return m_process ? m_process->Pid() : -1; }
  // What the proxy wrote, for failure messages.
  std::string Log() const;

 private:
  void Start();

  RealProxyKind m_kind;
  const TempDir& m_dir;
  std::string m_user;
  std::string m_password;
  std::string m_logName;
  int m_port = 0;
  std::unique_ptr<ChildProcess> m_process;
};

}  // namespace testsupport
