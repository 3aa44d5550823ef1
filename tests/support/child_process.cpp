#include "tests/support/child_process.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& logFile) {
  const std::string path = FindProgram(program);
  if (path.empty()) return;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = logFile.empty() ? "/dev/null" : logFile;
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so a program that forks helpers is stopped with all of them.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ) == 0) m_pid = pid;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  if (m_pid <= 0) return;
  kill(-m_pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {  // up to 2 s for a clean end
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-m_pid, SIGKILL);
  waitpid(m_pid, nullptr, 0);
}

bool ChildProcess::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
    m_pid = -1;
    return false;
  }
  return true;
}

int RunInChildProcess(const std::function<int()>& body, int timeoutMs) {
  // The copy holds the write end of a pipe until it ends, so its end is an event to wait on.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return -1;
  }
  if (pid == 0) {
    close(ends[0]);
    _exit(body() & 0xFF);
  }
  close(ends[1]);
  pollfd ended{ends[0], POLLIN, 0};
  const bool inTime = poll(&ended, 1, timeoutMs) > 0;
  close(ends[0]);
  if (!inTime) kill(pid, SIGKILL);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !inTime) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(s);
  return port;
}

bool WaitForLoopbackPort(int port, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (ok) return true;
    // The program is still starting: look again shortly (bounded by the deadline above).
    poll(nullptr, 0, 20);
  }
  return false;
}

namespace {

// A small file read whole with plain reads, "" when it cannot be read: a /proc file of a process
// that ends while it is read fails with ESRCH, which a stream reports by throwing.
std::string ReadProcFile(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  close(fd);
  return bytes;
}

}  // namespace

bool GroupListensOnLoopbackPort(pid_t group, int port) {
  if (group <= 0 || port <= 0) return false;
  // The listening socket's inode: a line of /proc/net/tcp with local address 127.0.0.1:port
  // (0100007F:PPPP, in hexadecimal) in state 0A (listen); its tenth field is the inode.
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
  std::string inode;
  {
    std::istringstream tcp(ReadProcFile("/proc/net/tcp"));
    std::string line;
    while (inode.empty() && std::getline(tcp, line)) {
      std::istringstream fields(line);
      std::vector<std::string> f;
      for (std::string w; f.size() < 10 && fields >> w;) f.push_back(w);
      if (f.size() == 10 && f[1] == local && f[3] == "0A") inode = f[9];
    }
  }
  if (inode.empty()) return false;
  const std::string target = "socket:[" + inode + "]";
  DIR* procs = opendir("/proc");
  if (!procs) return false;
  bool found = false;
  while (!found) {
    const dirent* e = readdir(procs);
    if (!e) break;
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    const std::string dir = std::string("/proc/") + e->d_name;
    // stat's fields after the command's closing parenthesis: state, parent, process group.
    const std::string stat = ReadProcFile(dir + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long parent = 0, pgrp = 0;
    if (!(rest >> state >> parent >> pgrp) || pgrp != group) continue;
    DIR* fds = opendir((dir + "/fd").c_str());
    if (!fds) continue;
    while (const dirent* fd = readdir(fds)) {
      char link[64];
      const ssize_t n = readlink((dir + "/fd/" + fd->d_name).c_str(), link, sizeof link - 1);
      if (n > 0 && std::string(link, static_cast<size_t>(n)) == target) {
        found = true;
        break;
      }
    }
    closedir(fds);
  }
  closedir(procs);
  return found;
}

std::string FindProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  dirs += ":/usr/sbin:/sbin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    const size_t colon = dirs.find(':', pos);
    const std::string dir = dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return "";
}

}  // namespace testsupport
