#include "tests/support/real_proxy.h"

namespace testsupport {

const std::vector<RealProxyKind>& RealProxyKinds() {
  static const std::vector<RealProxyKind> kinds = {
      {"tinyproxy", "tinyproxy", 4, false},   {"tinyproxy with Basic credentials", "tinyproxy", 4, true},
      {"microsocks", "microsocks", 3, false}, {"microsocks with user and password", "microsocks", 3, true},
      {"dante, SOCKS5", "danted", 3, false},  {"dante, SOCKS4", "danted", 1, false},
  };
  return kinds;
}

RealProxy::RealProxy(const RealProxyKind& kind, const TempDir& dir, const std::string& user,
                     const std::string& password)
    : m_kind(kind),
      m_dir(dir),
      m_user(user),
      m_password(password),
      m_logName(std::string(kind.program) + ".log") {
  Start();
}

void RealProxy::Start() {
  m_process.reset();  // a proxy started before on a port another program took
  m_port = FreeLoopbackPort();
  const RealProxyKind& kind = m_kind;
  const TempDir& dir = m_dir;
  const std::string& user = m_user;
  const std::string& password = m_password;
  const std::string program = kind.program;
  const std::string port = std::to_string(m_port);
  const std::string config = dir.File(program + ".conf");
  std::vector<std::string> args;
  if (program == "tinyproxy") {
    std::string c = "Port " + port +
                    "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 8\n"
                    "User nobody\nGroup nogroup\n";
    if (kind.credentials) c += "BasicAuth " + user + " " + password + "\n";
    dir.Write(program + ".conf", c);
    args = {"-d", "-c", config};
  } else if (program == "microsocks") {
    args = {"-i", "127.0.0.1", "-p", port};
    if (kind.credentials) args.insert(args.end(), {"-u", user, "-P", password});
  } else {
    dir.Write(program + ".conf",
              "logoutput: stderr\n"
              "internal: 127.0.0.1 port = " +
                  port +
                  "\n"
                  "external: 127.0.0.1\n"
                  "socksmethod: none\n"
                  "clientmethod: none\n"
                  "user.privileged: root\n"
                  "user.unprivileged: nobody\n"
                  "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                  "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n");
    args = {"-f", config};
  }
  m_process = std::make_unique<ChildProcess>(program, args, dir.File(m_logName));
}

bool RealProxy::WaitReady() {
  // The port is free when it is chosen, but another program (a test beside this one) can take it
  // before the proxy binds it: then the proxy ends or something else answers there, and the proxy
  // starts again on a new port.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (m_port <= 0 || !m_process->Started()) return false;
    if (WaitForLoopbackPort(m_port, 10000) && GroupListensOnLoopbackPort(m_process->Pid(), m_port))
      return true;
    Start();
  }
  return false;
}

std::string RealProxy::Log() const { return m_dir.Read(m_logName); }

}  // namespace testsupport
