// ClientMain on the memory display: SIGTERM and SIGINT reach the main window as WM_CLOSE through
// the self-pipe (the close runs on the UI thread), a signal during a close confirmation is held
// like a second WM_CLOSE, a signal before the main window ends the start as failed, the command
// line is handed on, and the handlers are restored afterwards.
#include "client/client_main.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/window/framework.h"

namespace {

constexpr UINT UM_RAISE = WM_USER + 71;
constexpr UINT_PTR WATCHDOG_TIMER = 9;
constexpr UINT WATCHDOG_MS = 10000;  // a hang ends the loop with code 99 and fails the test

// The main window: raises the signals the case asks for from its own loop and records the closes.
// With `confirm` the first close opens a confirmation (a nested loop) that another signal reaches.
class MainWindow : public CWnd {
 public:
  MainWindow(std::vector<std::string>* log, bool confirm) : m_log(log), m_confirm(confirm) {}
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    *result = 0;
    if (message == UM_RAISE) {
      m_log->push_back("raise " + std::to_string(wParam));
      ::raise(static_cast<int>(wParam));
      return TRUE;
    }
    if (message == WM_TIMER && wParam == WATCHDOG_TIMER) {
      m_log->push_back("watchdog");
      ::PostQuitMessage(99);
      return TRUE;
    }
    return FALSE;
  }
  void OnClose() override {
    if (m_confirming) {
      m_log->push_back("close held");
      m_held = true;
      return;
    }
    m_log->push_back("close");
    if (m_confirm) {
      // The confirmation's own loop: a SIGINT now must arrive as a second WM_CLOSE and be held.
      m_confirming = true;
      PostMessage(UM_RAISE, SIGINT);
      MSG m;
      while (!m_held && ::GetMessage(&m, nullptr, 0, 0)) ::DispatchMessage(&m);
      m_confirming = false;
      m_log->push_back("confirmed");
    }
    DestroyWindow();
  }
  void OnDestroy() override {
    m_log->push_back("destroyed");
    ::PostQuitMessage(0);
  }

 private:
  std::vector<std::string>* m_log;
  bool m_confirm;
  bool m_confirming = false;
  bool m_held = false;
};

struct Script {
  bool signalBeforeWindow = false;  // SIGTERM raised in InitInstance before the window exists
  bool startResult = true;
  bool signalAfterWindow = false;  // SIGTERM raised in InitInstance once the main window exists
  bool signalAtTable = false;      // SIGTERM raised from the running loop
  bool confirm = false;
};

class SignalApp : public CWinApp {
 public:
  explicit SignalApp(Script script) : m_script(script) {}
  BOOL InitInstance() override {
    log.push_back("init " + ClientCommandLine());
    if (m_script.signalBeforeWindow) {
      // The start goes on until the signal has been seen (its watcher wakes this loop).
      ::raise(SIGTERM);
      const UINT_PTR watchdog = ::SetTimer(nullptr, 0, WATCHDOG_MS, nullptr);
      MSG m;
      while (!ClientStartEndedBySignal() && ::GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && !m.hwnd) {
          log.push_back("watchdog");
          break;
        }
        ::DispatchMessage(&m);
      }
      ::KillTimer(nullptr, watchdog);
    }
    if (!m_script.startResult) return FALSE;
    m_main = new MainWindow(&log, m_script.confirm);
    if (!m_main->CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0))
      return FALSE;
    m_pMainWnd = m_main;
    m_main->SetTimer(WATCHDOG_TIMER, WATCHDOG_MS, nullptr);
    if (m_script.signalAfterWindow) {
      // The framework names the main window when it makes the frame, before the start is over
      // (the hall is told of it then). The start waits until the signal has reached its loop.
      ::SetMainWindow(m_main->m_hWnd);
      ::raise(SIGTERM);
      MSG m;
      while (ClientSignalCount() == 0 && ::GetMessage(&m, nullptr, 0, 0)) ::DispatchMessage(&m);
      log.push_back("start over");
    }
    if (m_script.signalAtTable) m_main->PostMessage(UM_RAISE, SIGTERM);
    return TRUE;
  }
  int ExitInstance() override {
    log.push_back("exit");
    return CWinApp::ExitInstance();
  }
  ~SignalApp() override { delete m_main; }
  std::vector<std::string> log;

 private:
  Script m_script;
  MainWindow* m_main = nullptr;
};

int g_foreignSignals = 0;
void ForeignHandler(int) { ++g_foreignSignals; }

class ClientMainTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::SetDisplay(platform::CreateDisplayBackend("memory")); }
  // A handler of the test's own stands before and must stand again after every run.
  void SetUp() override {
    struct sigaction action {};
    action.sa_handler = ForeignHandler;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &action, &m_oldTerm), 0);
    ASSERT_EQ(::sigaction(SIGINT, &action, &m_oldInt), 0);
    g_foreignSignals = 0;
  }
  void TearDown() override {
    ::raise(SIGTERM);
    ::raise(SIGINT);
    EXPECT_EQ(g_foreignSignals, 2) << "ClientMain left its handlers behind";
    ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    ::sigaction(SIGINT, &m_oldInt, nullptr);
  }
  int Run(SignalApp& app) {
    char arg0[] = "qubo_client", arg1[] = "7", arg2[] = "-hall";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    EXPECT_EQ(AfxGetApp(), &app);
    return ClientMain(3, argv);
  }
  struct sigaction m_oldTerm {};
  struct sigaction m_oldInt {};
};

TEST_F(ClientMainTest, SignalAtTheTableTakesTheCloseBoxRoad) {
  SignalApp app({.signalAtTable = true});
  EXPECT_EQ(Run(app), 0);
  EXPECT_EQ(app.log, (std::vector<std::string>{"init 7 -hall", "raise 15", "close", "destroyed", "exit"}));
  EXPECT_EQ(ClientSignalCount(), 1);
  EXPECT_EQ(ClientCommandLine(), "");
}

// Once the main window exists the close road runs, even when the start is not over yet: the hall
// knows the window and waits for its closed record.
TEST_F(ClientMainTest, SignalAfterTheMainWindowDuringTheStartTakesTheCloseBoxRoad) {
  SignalApp app({.signalAfterWindow = true});
  EXPECT_EQ(Run(app), 0);
  EXPECT_EQ(app.log, (std::vector<std::string>{"init 7 -hall", "start over", "close", "destroyed", "exit"}));
  EXPECT_EQ(ClientSignalCount(), 1);
}

TEST_F(ClientMainTest, SignalDuringTheCloseConfirmationIsHeldLikeASecondClose) {
  SignalApp app({.signalAtTable = true, .confirm = true});
  EXPECT_EQ(Run(app), 0);
  EXPECT_EQ(app.log, (std::vector<std::string>{"init 7 -hall", "raise 15", "close", "raise 2", "close held",
                                               "confirmed", "destroyed", "exit"}));
  EXPECT_EQ(ClientSignalCount(), 2);
}

TEST_F(ClientMainTest, SignalBeforeTheMainWindowEndsTheStartAsFailed) {
  struct Case {
    const char* name;
    bool startResult;
    std::vector<std::string> log;
  } const cases[] = {
      // The start went on to make its window: the window goes and the exit code says failed.
      {"start completed", true, {"init 7 -hall", "destroyed", "exit"}},
      {"start failed anyway", false, {"init 7 -hall", "exit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignalApp app({.signalBeforeWindow = true, .startResult = c.startResult});
    EXPECT_EQ(Run(app), c.startResult ? 1 : 0);
    EXPECT_EQ(app.log, c.log);
    EXPECT_EQ(ClientSignalCount(), 0);
  }
}

TEST_F(ClientMainTest, WithoutAnApplicationObjectTheExitCodeIsOne) {
  ASSERT_EQ(AfxGetApp(), nullptr);
  char arg0[] = "qubo_client";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(ClientMain(1, argv), 1);
}

}  // namespace
