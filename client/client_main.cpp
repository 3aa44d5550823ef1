// ClientMain: the application's life on the calling thread with SIGTERM and SIGINT turned into
// the close box's road through a self-pipe, and the fatal road's end of the process.
#include "client/client_main.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "client/game_app_base.h"
#include "engine/resources/resource_manager.h"
#include "platform/display/display.h"
#include "platform/window/dialog.h"
#include "platform/window/framework.h"

namespace {

// The wake window's message: a signal arrived (wParam its number).
constexpr UINT UM_CLIENT_SIGNAL = WM_USER + 0x3A0;
// The wake window's message: a signal ended the start (the UI thread only wakes).
constexpr UINT UM_CLIENT_START_FAILED = WM_USER + 0x3A1;
// The byte the watcher's own stop writes into the pipe (signal numbers are never 0).
constexpr unsigned char STOP_BYTE = 0;

// Where the application is in its life, as far as signals care. The watcher alone moves STARTING
// to START_FAILED, ClientMain alone moves STARTING to RUNNING: whichever comes first holds.
enum Phase : int { STARTING, RUNNING, START_FAILED };

std::atomic<int> g_signalFd{-1};  // the pipe's write end, as the handler sees it
std::atomic<int> g_phase{STARTING};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");
std::string g_commandLine;
std::atomic<int> g_signalCount{0};

// Only async-signal-safe work: one byte (the signal's number) into the pipe, errno kept. A full
// pipe drops the byte, which is fine: a close is already on its way.
void OnSignal(int signo) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  const int fd = g_signalFd.load();
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

// The fatal road's end (a game file missing): its box has been answered, and the process ends at
// once with the code. The error comes from deep inside the start or a paint, whose callers would
// go on with the pictures released and tell the hall of a window that is not wanted; and exit()
// would run the static destructors under the live display, sound and communication threads.
// The logs are written line by line; only stdio holds anything.
[[noreturn]] void EndAtFatalError(int code) {
  std::fprintf(stderr, "qubo_client: fatal error: the program ends with code %d\n", code);
  std::fflush(nullptr);
  ::_exit(code);
}

// The main window the application has (or the thread's named one), or null.
HWND MainWindowOf(CWinApp* app) {
  HWND main = app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
  if (!main || !::IsWindow(main)) main = ::GetMainWindow();
  return main && ::IsWindow(main) ? main : nullptr;
}

// A hidden window of the UI thread that the watcher posts to. At the table the UI thread, woken,
// posts WM_CLOSE to the main window as the close box does. During the start no box may hold the
// start any more: the thread's modal dialogs end as cancelled, and so does every later one until
// the start is over; a close asked for while the main window exists runs once the start is over,
// never nested inside it.
class WakeWindow : public CWnd {
 public:
  explicit WakeWindow(CWinApp* app) : m_app(app) {}
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message == UM_CLIENT_START_FAILED) {
      *result = 0;
      platform::SetModalDialogsEnded(TRUE);
      return TRUE;
    }
    if (message != UM_CLIENT_SIGNAL) return FALSE;
    *result = 0;
    const int phase = g_phase.load();
    if (phase == START_FAILED) {
      platform::SetModalDialogsEnded(TRUE);
      return TRUE;
    }
    if (phase == STARTING) {
      ++g_signalCount;
      std::fprintf(stderr,
                   "qubo_client: signal %d during the start: the main window closes when it is over\n",
                   static_cast<int>(wParam));
      m_closePending = true;
      platform::SetModalDialogsEnded(TRUE);
      return TRUE;
    }
    if (HWND main = MainWindowOf(m_app)) {
      ++g_signalCount;
      std::fprintf(stderr, "qubo_client: signal %d: closing the main window\n", static_cast<int>(wParam));
      ::PostMessage(main, WM_CLOSE, CLOSE_BY_SIGNAL, 0);
    }
    return TRUE;
  }
  // The start is over with its main window: boxes run again, and a close asked for during the
  // start takes the close box's road now.
  void StartIsOver() {
    platform::SetModalDialogsEnded(FALSE);
    if (!m_closePending) return;
    m_closePending = false;
    if (HWND main = MainWindowOf(m_app)) ::PostMessage(main, WM_CLOSE, CLOSE_BY_SIGNAL, 0);
  }

 private:
  CWinApp* m_app;
  bool m_closePending = false;
};

// The pipe, the handlers and the watcher thread for one ClientMain.
class SignalRoad {
 public:
  explicit SignalRoad(CWinApp* app) : m_wake(app), m_uiThread(::GetCurrentThreadId()) {}
  ~SignalRoad() { Close(); }

  bool Open() {
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      std::perror("qubo_client: signal pipe");
      return false;
    }
    if (!m_wake.CreateEx(0, nullptr, "qubo signal wake", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0)) {
      std::fprintf(stderr, "qubo_client: the signal wake window cannot be made\n");
      return false;
    }
    m_wakeHwnd = m_wake.m_hWnd;
    g_phase = STARTING;
    g_signalFd = m_pipe[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed =
        ::sigaction(SIGTERM, &action, &m_oldTerm) == 0 && ::sigaction(SIGINT, &action, &m_oldInt) == 0;
    m_watcher = std::thread([this] { Watch(); });
    return m_installed;
  }

  // The start is over with a main window: from now on every signal closes it. False when a signal
  // came before the main window existed (the start then ends as failed).
  bool MarkRunning() {
    int expected = STARTING;
    if (!g_phase.compare_exchange_strong(expected, RUNNING)) return false;
    m_wake.StartIsOver();
    return true;
  }

  void Close() {
    if (m_installed) {
      ::sigaction(SIGTERM, &m_oldTerm, nullptr);
      ::sigaction(SIGINT, &m_oldInt, nullptr);
      m_installed = false;
    }
    g_signalFd = -1;
    if (m_watcher.joinable()) {
      const unsigned char stop = STOP_BYTE;
      while (::write(m_pipe[1], &stop, 1) < 0 && errno == EINTR) {
      }
      m_watcher.join();
    }
    if (m_wake.m_hWnd) m_wake.DestroyWindow();
    platform::SetModalDialogsEnded(FALSE);
    for (int& fd : m_pipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

 private:
  // The watcher: waits on the pipe. A signal that comes while the application starts and has no
  // main window yet ends the start as failed; any other wakes the UI thread through its window,
  // which sees to the close of the main window. The main window counts from its creation, not from
  // the end of the start: once the hall has been told of it, only the close road may end the game.
  void Watch() {
    for (;;) {
      pollfd p{m_pipe[0], POLLIN, 0};
      if (::poll(&p, 1, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      unsigned char bytes[16];
      const ssize_t n = ::read(m_pipe[0], bytes, sizeof bytes);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      for (ssize_t i = 0; i < n; ++i) {
        if (bytes[i] == STOP_BYTE) return;
        int expected = STARTING;
        if (g_phase.load() == STARTING && !::IsWindow(::GetThreadMainWindow(m_uiThread)) &&
            g_phase.compare_exchange_strong(expected, START_FAILED)) {
          std::fprintf(stderr, "qubo_client: signal %d before the main window: the start fails\n", bytes[i]);
          ::PostMessage(m_wakeHwnd, UM_CLIENT_START_FAILED, bytes[i], 0);
          continue;
        }
        if (g_phase.load() == START_FAILED) continue;  // the start ends anyway
        ::PostMessage(m_wakeHwnd, UM_CLIENT_SIGNAL, bytes[i], 0);
      }
    }
  }

  int m_pipe[2] = {-1, -1};
  WakeWindow m_wake;
  HWND m_wakeHwnd = nullptr;
  DWORD m_uiThread;
  bool m_installed = false;
  struct sigaction m_oldTerm {};
  struct sigaction m_oldInt {};
  std::thread m_watcher;
};

}  // namespace

const std::string& ClientCommandLine() { return g_commandLine; }

int ClientSignalCount() { return g_signalCount.load(); }

bool ClientStartEndedBySignal() { return g_phase.load() == START_FAILED; }

int ClientMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) {
    std::fprintf(stderr, "qubo_client: no application object\n");
    return 1;
  }
  // The display was chosen when the application object was made; without one nothing can be
  // shown (the display has said why), so the program ends before it reaches the server.
  if (!platform::GetDisplay()) {
    std::fprintf(stderr, "qubo_client: no display to show the game on; the program ends\n");
    return 1;
  }
  g_commandLine = argv ? CGameApp::JoinArguments(argc, argv) : std::string();
  // The game's application parses the hall's line itself in its start.
  if (auto* game = dynamic_cast<CGameApp*>(app)) game->SetCommandLine(g_commandLine);
  g_signalCount = 0;
  app->m_nThreadID = ::GetCurrentThreadId();

  int code = 1;
  ResourceManager::SetFatalExit(&EndAtFatalError);
  {
    SignalRoad road(app);
    if (!road.Open()) {
      ResourceManager::SetFatalExit(nullptr);
      g_commandLine.clear();
      return 1;
    }
    const BOOL started = app->InitInstance();
    if (started && road.MarkRunning()) {
      code = app->Run();
    } else {
      // No box of the end of a start that a signal ended waits on a person.
      if (ClientStartEndedBySignal()) platform::SetModalDialogsEnded(TRUE);
      if (!started) {
        code = app->ExitInstance();
      } else {
        // A signal came before the main window existed: the start ends as failed.
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        app->ExitInstance();
        code = 1;
      }
    }
  }
  ResourceManager::SetFatalExit(nullptr);
  g_commandLine.clear();
  return code;
}
