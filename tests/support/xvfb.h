// A virtual X server for one test program: Xvfb on a display number it picks itself
// (-displayfd), listening on its local socket only, stopped with the object.
#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <string>

namespace testsupport {

class XvfbServer {
 public:
  XvfbServer(int width = 1024, int height = 768);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Started() const { return !m_display.empty(); }
  // ":<n>", for DISPLAY.
  const std::string& Display() const { return m_display; }
  // Why it did not start.
  const std::string& Error() const { return m_error; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
  std::string m_error;
};

}  // namespace testsupport

// Ends the test when the server did not start: a failure under CI (CI=true), else a skip.
#define QUBO_NEED_XVFB(server)                                                                   \
  do {                                                                                           \
    if (!(server).Started()) {                                                                   \
      const char* ci = std::getenv("CI");                                                        \
      if (ci && std::string(ci) == "true") FAIL() << "Xvfb did not start: " << (server).Error(); \
      GTEST_SKIP() << "Xvfb did not start: " << (server).Error();                                \
    }                                                                                            \
  } while (0)
