/*
 * Starts other processes for the client: the hall, the program's own file with a rebuilt or given
 * command line, and the browser. The first two go straight to the platform shell and return
 * whether the start succeeded. A web address is checked first, then opened on a detached thread
 * that reports back by a posted message carrying its job. A shared count of running threads,
 * guarded by a mutex, lets a caller wait for them.
 */
#include "client/app_processes.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "client/utilities.h"
#include "platform/shell/shell.h"

namespace {

// The first `count` characters of a UTF-8 text (never half a character).
std::string FirstCharacters(const std::string& text, int count) {
  std::size_t end = 0;
  // Each pass takes one lead byte and then its continuation bytes (10xxxxxx): for "正a" and count
  // 1, end goes to 1, then over AD and A3 to 3.
  for (int n = 0; n < count && end < text.size(); ++n) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

// The browser threads still running. Never destroyed: a thread may end at the program's end.
struct BrowserThreads {
  std::mutex mutex;
  std::condition_variable done;
  int running = 0;
};
BrowserThreads& Threads() {
  static BrowserThreads* threads = new BrowserThreads;
  return *threads;
}

}  // namespace

bool WaitForBrowserJobs(int timeoutMs) {
  BrowserThreads& t = Threads();
  std::unique_lock lock(t.mutex);
  // The predicate is tested before sleeping, so with no thread running this returns true at once.
  return t.done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return t.running == 0; });
}

BOOL StartHall() {
  const std::string hall = GetPlatformExePath();
  if (hall.empty()) {
    std::fprintf(stderr, "client: the install record names no hall program\n");
    return FALSE;
  }
  return platform::GetShell().StartProcess(hall, {}) != 0 ? TRUE : FALSE;
}

std::string FormatRelaunchCommandLine(const LaunchState& s) {
  char line[1024];
  // Game 5, host h, room 7, window 0, field4 0, user 9, table 2, chair 1, title T and port 80 give
  // "5|h|7|0|0|9|2|1|0|1|T|80", quotes included.
  std::snprintf(line, sizeof line, "\"%d|%s|%d|%d|%d|%d|%d|%d|%d|%d|%s|%d\"", s.gameId, s.serverHost.c_str(),
                s.roomId, static_cast<int>(s.hallWindow), s.field4, s.userId, s.table, s.chair, 0, 1,
                s.windowTitle.c_str(), s.serverPort);
  return line;
}

BOOL RelaunchSelf(LaunchState& state) {
  // Both marks are set before the start and stay set when it returns FALSE.
  state.gameRunning = 1;
  state.lookOn = 0;
  return platform::GetShell().StartProcess(platform::GetProgramFile(),
                                           platform::SplitCommandLine(FormatRelaunchCommandLine(state))) != 0
             ? TRUE
             : FALSE;
}

BOOL RelaunchWithArgs(LaunchState& state, const char* args) {
  state.gameRunning = 1;
  state.lookOn = 0;
  std::string text = args ? args : "";
  if (text.size() > 1024) text = FirstCharacters(text.substr(0, 1024), 1024);
  return platform::GetShell().StartProcess(platform::GetProgramFile(), platform::SplitCommandLine(text)) != 0
             ? TRUE
             : FALSE;
}

BOOL OpenInBrowser(const char* url, HWND mainWindow,
                   const std::function<void(const std::string& text, int seconds)>& showWaitText) {
  const std::string address = url ? url : "";
  // The job keeps the address in 260 bytes with its NUL; anything but a web address could run
  // a program or open a file.
  if (address.size() >= sizeof BrowserJob::url || !platform::IsWebAddress(address)) {
    std::fprintf(stderr, "client: not opened in the browser: %.64s\n", address.c_str());
    return FALSE;
  }
  // A job whose message is discarded undelivered (its window was destroyed) is freed there.
  static std::once_flag dropRegistered;
  std::call_once(dropRegistered, [] {
    platform::SetMessageDropFunction(
        UM_BROWSER_DONE, [](UINT, WPARAM job, LPARAM) { delete reinterpret_cast<BrowserJob*>(job); });
  });
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (showWaitText) showWaitText("正在打开" + FirstCharacters(address, 32) + "...", 20);
  auto job = std::make_unique<BrowserJob>();
  job->window = mainWindow;
  // The length check above leaves room for the NUL: at most 259 + 1 bytes.
  std::memcpy(job->url, address.c_str(), address.size() + 1);
  {
    std::lock_guard lock(Threads().mutex);
    // Counted before the thread exists, so a wait begun right after this call cannot miss it.
    ++Threads().running;
  }
  std::thread([job = std::move(job)]() mutable {
    job->opened = platform::GetShell().OpenWebAddress(job->url);
    // Once posted, the job belongs to the receiver and must not be touched here.
    BrowserJob* done = job.release();
    if (!done->window || !PostMessage(done->window, UM_BROWSER_DONE, reinterpret_cast<WPARAM>(done), 0))
      delete done;  // nobody to hand it to
    BrowserThreads& t = Threads();
    std::lock_guard lock(t.mutex);
    // Lowered after the post, so a successful wait means the messages are already queued or their
    // jobs freed.
    --t.running;
    t.done.notify_all();
  }).detach();
  SetCursor(previous);
  return TRUE;
}
