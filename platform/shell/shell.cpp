/*
 * Starts programs with posix_spawnp, keeps track of when they end, and works out the browser
 * command and the system folder from set values, the environment and defaults. Each successful
 * Spawn enters its pid in the shared Children map and leaves a detached thread that reaps the
 * process and marks it done; both wait functions sleep on that map's condition variable.
 * OpenWebAddress passes through IsWebAddress, GetBrowserCommand and SplitCommandLine before it
 * reaches Spawn. The settings have a mutex of their own, separate from the one for the children.
 */
#include "platform/shell/shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/system.h"

extern char** environ;

namespace platform {
namespace {

// The processes the shells started, by id: true once ended and reaped. Never destroyed, so a
// waiter thread may still report at the program's end.
struct Children {
  std::mutex mutex;
  std::condition_variable ended;
  // Entries are never removed, so waiting for a process that ended long ago answers true at once.
  // A pid the system hands out again starts over at false.
  std::map<int, bool> done;
};
Children& TheChildren() {
  static Children* children = new Children;
  return *children;
}

// Starts the program; a start that fails says why on the terminal unless `quiet`.
int Spawn(const std::string& program, const std::vector<std::string>& arguments, bool quiet = false) {
  if (program.empty()) return 0;
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of `words`, so `words` must not change from here until
  // posix_spawnp has returned.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // Only the standard three descriptors go along: our sockets and files stay ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // A clean start: no blocked signals, and the default action for the ones we change.
  sigset_t none, changed;
  sigemptyset(&none);
  sigemptyset(&changed);
  sigaddset(&changed, SIGPIPE);
  sigaddset(&changed, SIGCHLD);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &changed);
  // The mask and the default set above take effect only with these flags.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  Children& children = TheChildren();
  pid_t pid = 0;
  int error;
  {
    // Registered before its waiter can report it.
    std::lock_guard lock(children.mutex);
    error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (error == 0) children.done[pid] = false;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    if (!quiet) std::fprintf(stderr, "shell: cannot start %s: %s\n", program.c_str(), std::strerror(error));
    return 0;
  }
  std::thread([pid] {
    int status = 0;
    // A signal may interrupt the wait, which is then repeated. Any other failure leaves the loop
    // and counts as ended, so that waiters are not left hanging.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Children& c = TheChildren();
    std::lock_guard lock(c.mutex);
    c.done[pid] = true;
    c.ended.notify_all();
  }).detach();
  return pid;
}

class PosixShell final : public Shell {
 public:
  int StartProcess(const std::string& program, const std::vector<std::string>& arguments) override {
    return Spawn(program, arguments);
  }
  bool OpenWebAddress(const std::string& address) override {
    if (!IsWebAddress(address)) {
      std::fprintf(stderr, "shell: not a web address, not opened: %.64s\n", address.c_str());
      return false;
    }
    // A command such as "/opt/my browser" -n, quotes included, gives the program /opt/my browser
    // with the arguments -n and the address. The address stays one argument whatever characters it
    // holds, since no command shell parses it. A command of blanks alone gives no words and opens
    // nothing.
    std::vector<std::string> words = SplitCommandLine(GetBrowserCommand());
    if (words.empty()) return false;
    const std::string program = words.front();
    words.erase(words.begin());
    words.push_back(address);
    // Without a browser the caller tells the player where the page is; the reason is a detail.
    return Spawn(program, words, !VerboseRun()) != 0;
  }
};

std::mutex g_settingsMutex;
std::unique_ptr<Shell> g_shell;
std::string g_browserCommand;
std::string g_systemDirectory;

}  // namespace

std::unique_ptr<Shell> CreatePosixShell() { return std::make_unique<PosixShell>(); }

Shell& GetShell() {
  std::lock_guard lock(g_settingsMutex);
  if (!g_shell) g_shell = CreatePosixShell();
  // The reference outlives the lock: once SetShell has moved this shell out, it is valid only as
  // long as the new owner keeps the object.
  return *g_shell;
}

std::unique_ptr<Shell> SetShell(std::unique_ptr<Shell> shell) {
  std::lock_guard lock(g_settingsMutex);
  std::unique_ptr<Shell> previous = std::move(g_shell);
  // Storing null is enough to bring the real shell back, because the next GetShell then creates
  // one.
  g_shell = std::move(shell);
  return previous;
}

void SetBrowserCommand(std::string command) {
  std::lock_guard lock(g_settingsMutex);
  g_browserCommand = std::move(command);
}

std::string GetBrowserCommand() {
  std::lock_guard lock(g_settingsMutex);
  if (!g_browserCommand.empty()) return g_browserCommand;
  const char* set = std::getenv("QUBO_BROWSER");
  // A variable that is set but empty counts as unset.
  return set && *set ? set : "xdg-open";
}

bool WaitForProcessEnd(int pid, int timeoutMs) {
  Children& children = TheChildren();
  std::unique_lock lock(children.mutex);
  // Unknown ids must be turned away first: the lookup in the predicate below would insert them as
  // false and wait out the whole timeout.
  if (!children.done.count(pid)) return false;
  return children.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return children.done[pid]; });
}

std::string GetProgramFile() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

bool WaitForStartedProcesses(int timeoutMs) {
  Children& children = TheChildren();
  std::unique_lock lock(children.mutex);
  // The predicate walks the whole map at each wake-up, so processes started during the wait count
  // too. With none started it is true at once.
  return children.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (const auto& [pid, done] : children.done)
      if (!done) return false;
    return true;
  });
}

bool IsWebAddress(std::string_view address) {
  auto startsWith = [&](std::string_view scheme) {
    if (address.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  std::string word;
  // `inWord` is kept apart from the text so that an empty pair of quotes still yields an empty
  // word. Quotes may also open inside a word: x"y z" becomes xy z. An unclosed quote runs to the
  // end of the line.
  bool inWord = false, quoted = false;
  for (char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string GetSystemDirectory() {
  std::string folder;
  {
    std::lock_guard lock(g_settingsMutex);
    folder = g_systemDirectory;
  }
  if (folder.empty()) {
    const char* set = std::getenv("QUBO_SYSTEM_DIR");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (set && *set)
      folder = set;
    else if (config && *config)
      folder = std::string(config) + "/qubo";
    else
      folder = std::string(home && *home ? home : "/tmp") + "/.config/qubo";
  }
  // Each branch above leaves some text, so back() has a character to read. With none of the
  // variables set the result is /tmp/.config/qubo/.
  if (folder.back() != '/') folder += '/';
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

void SetSystemDirectory(std::string folder) {
  std::lock_guard lock(g_settingsMutex);
  g_systemDirectory = std::move(folder);
}

}  // namespace platform
