// A program that a test starts (a real proxy, say) and that ends with the test: it is stopped
// and reaped when the object goes, whatever happened in between.
#pragma once

#include <sys/types.h>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  // Starts program with args (see FindProgram); its output goes to logFile when one is named.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& logFile = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  // Its pid, also the id of the process group it leads (-1 once it has been reaped).
  pid_t Pid() const { return m_pid; }
  // Whether it still runs.
  bool Running();

 private:
  pid_t m_pid = -1;
};

// Runs `body` in a forked copy of this process and answers its result as the copy's exit code
// (0-255), or -1 when the copy ended by a signal or had not ended within timeoutMs (it is then
// killed). The copy leaves with _exit: no static destructors, no leak report.
int RunInChildProcess(const std::function<int()>& body, int timeoutMs);

// A TCP port on 127.0.0.1 that nothing listened on a moment ago, for programs that need a port
// number given to them.
int FreeLoopbackPort();
// Whether something accepts connections on 127.0.0.1:port within timeoutMs.
bool WaitForLoopbackPort(int port, int timeoutMs);
// Whether a process of the process group led by `group` holds the socket listening on
// 127.0.0.1:port (read from /proc): tells a program the test started from another that took the
// port between its choice and the program's bind, as tests run side by side can.
bool GroupListensOnLoopbackPort(pid_t group, int port);
// The full path of a program on PATH or in the system folders (/usr/sbin, /sbin), or "".
std::string FindProgram(const std::string& program);

}  // namespace testsupport
