/*
 * Starts Xvfb with a pipe on which it reports the display number it chose, and stops it again. The
 * constructor spawns the program, reads the number and sets m_display only when all went well;
 * else m_error says why. The destructor ends and reaps the process, also when no number came.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "tests/support/child_process.h"

extern char** environ;

namespace testsupport {

XvfbServer::XvfbServer(int width, int height) {
  const std::string program = FindProgram("Xvfb");
  if (program.empty()) {
    m_error = "no Xvfb program (package xvfb)";
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    m_error = "no pipe";
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {
      program, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  // argv points into args, which must stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a server that ends early gives end of file at once instead
  // of a 10 s wait.
  close(fds[1]);
  if (spawned != 0) {
    m_pid = -1;
    close(fds[0]);
    m_error = "Xvfb cannot be started";
    return;
  }
  // The server writes its display number once it accepts clients; 10 s is plenty.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The 10 s run anew for each byte; 99 and a newline give :99.
  while (poll(&p, 1, 10000) == 1) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    m_error = "Xvfb gave no display number";
    return;
  }
  m_display = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
}

}  // namespace testsupport
