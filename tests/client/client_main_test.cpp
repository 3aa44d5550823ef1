// ClientMain on the memory display: SIGTERM and SIGINT reach the main window as WM_CLOSE through
// the self-pipe (the close runs on the UI thread), a signal during a close confirmation is held
// like a second WM_CLOSE, a signal before the main window ends the start as failed, a signal ends
// the boxes that hold the start, the fatal road ends the process with its code and no static
// destructor, the command line is handed on, and the handlers are restored afterwards.
#include "client/client_main.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resources/resource_manager.h"
#include "platform/controls/controls.h"
#include "platform/display/display.h"
#include "platform/window/dialog.h"
#include "platform/window/framework.h"

namespace {

constexpr UINT UM_RAISE = WM_USER + 71;
constexpr UINT UM_FATAL = WM_USER + 72;
constexpr UINT_PTR WATCHDOG_TIMER = 9;
constexpr UINT WATCHDOG_MS = 10000;  // a hang ends the loop with code 99 and fails the test

// The real message box of the controls, shown on the memory display. The test's hook sees each
// box: a box of the start ("start") gets SIGTERM while it is up, any other (the close's question,
// the fatal road's box) is answered with its default button. A box nobody ends gets its default
// button from the watchdog, so a hang shows as a wrong answer.
std::vector<std::string>* g_boxLog = nullptr;
HWND g_box = nullptr;

void PressDefaultButton(HWND box) {
  platform::PressDialogControl(box, LOWORD(::SendMessage(box, DM_GETDEFID, 0, 0)));
}

void SeeBox(UINT, HWND box) {
  g_box = box;
  const std::string caption = platform::GetWindowTextString(box);
  if (g_boxLog) g_boxLog->push_back("shown " + caption);
  if (caption == "start")
    ::raise(SIGTERM);
  else
    PressDefaultButton(box);
}

void PressTheBox(HWND, UINT, UINT_PTR, DWORD) {
  if (g_boxLog) g_boxLog->push_back("watchdog");
  if (::IsWindow(g_box)) PressDefaultButton(g_box);
}

// The fatal road of a missing picture.
void FatalLoadError() { ResourceManager::Instance().FatalLoadError("skins/Classic/mj_back0.bmp"); }

// The main window: raises the signals the case asks for from its own loop and records the closes.
// With `confirm` the first close opens a confirmation (a nested loop) that another signal reaches;
// with `confirmBox` the close asks in a message box first.
class MainWindow : public CWnd {
 public:
  MainWindow(std::vector<std::string>* log, bool confirm, bool confirmBox)
      : m_log(log), m_confirm(confirm), m_confirmBox(confirmBox) {}
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    *result = 0;
    if (message == UM_FATAL) {
      FatalLoadError();
      return TRUE;
    }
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
    if (m_confirmBox)
      m_log->push_back("confirm " + std::to_string(::MessageBox(m_hWnd, "离开?", "confirm", MB_OKCANCEL)));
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
  bool m_confirmBox;
  bool m_confirming = false;
  bool m_held = false;
};

// Where the fatal road runs.
enum class Fatal { NONE, START_BEFORE_WINDOW, START_WITH_WINDOW, AT_TABLE };

struct Script {
  bool signalBeforeWindow = false;  // SIGTERM raised in InitInstance before the window exists
  bool startResult = true;
  bool signalAfterWindow = false;  // SIGTERM raised in InitInstance once the main window exists
  bool signalAtTable = false;      // SIGTERM raised from the running loop
  bool confirm = false;
  // Two boxes in the start, SIGTERM raised while the first is up: before the main window exists,
  // or once it is named the main window.
  bool boxesBeforeWindow = false;
  bool boxesAfterWindow = false;
  bool confirmBox = false;  // the close asks in a box
  bool boxAtExit = false;   // ExitInstance asks in a box
  Fatal fatal = Fatal::NONE;
};

class SignalApp : public CWinApp {
 public:
  explicit SignalApp(Script script) : m_script(script) {}
  BOOL InitInstance() override {
    log.push_back("init " + ClientCommandLine());
    if (m_script.fatal == Fatal::START_BEFORE_WINDOW) FatalLoadError();
    if (m_script.boxesBeforeWindow) TwoBoxes();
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
    m_main = new MainWindow(&log, m_script.confirm, m_script.confirmBox);
    if (!m_main->CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0))
      return FALSE;
    m_pMainWnd = m_main;
    m_main->SetTimer(WATCHDOG_TIMER, WATCHDOG_MS, nullptr);
    if (m_script.fatal == Fatal::START_WITH_WINDOW) {
      ::SetMainWindow(m_main->m_hWnd);
      FatalLoadError();
    }
    if (m_script.fatal == Fatal::AT_TABLE) m_main->PostMessage(UM_FATAL);
    if (m_script.boxesAfterWindow) {
      ::SetMainWindow(m_main->m_hWnd);
      TwoBoxes();
      log.push_back("start over");
    }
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
    if (m_script.boxAtExit)
      log.push_back("exit box " + std::to_string(::MessageBox(nullptr, "保存设置?", "exit", MB_OKCANCEL)));
    return CWinApp::ExitInstance();
  }
  ~SignalApp() override { delete m_main; }
  std::vector<std::string> log;

 private:
  // The first box gets SIGTERM while it is up; the second comes after it, in the same start.
  void TwoBoxes() {
    g_boxLog = &log;
    const UINT_PTR watchdog = ::SetTimer(nullptr, 0, WATCHDOG_MS, &PressTheBox);
    log.push_back("box " + std::to_string(::MessageBox(nullptr, "资源未能正确的载入", "start", MB_OK)));
    log.push_back("box " + std::to_string(::MessageBox(nullptr, "是否启动游戏大厅？", "then", MB_YESNO)));
    ::KillTimer(nullptr, watchdog);
  }

  Script m_script;
  MainWindow* m_main = nullptr;
};

int g_foreignSignals = 0;
void ForeignHandler(int) { ++g_foreignSignals; }

class ClientMainTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::RegisterControls();
  }
  // A handler of the test's own stands before and must stand again after every run.
  void SetUp() override {
    struct sigaction action {};
    action.sa_handler = ForeignHandler;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &action, &m_oldTerm), 0);
    ASSERT_EQ(::sigaction(SIGINT, &action, &m_oldInt), 0);
    g_foreignSignals = 0;
    platform::SetModalDialogHook(&SeeBox);
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    g_boxLog = nullptr;
    g_box = nullptr;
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
    const int code = ClientMain(3, argv);
    // A main window destroyed outside the loop leaves its quit behind: the next run starts clean.
    MSG m;
    while (::PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    return code;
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

// A start held by a box is not left waiting on a person: the signal ends the box as cancelled
// (IDCANCEL), and any later box of that start answers the same at once, unseen. Without a main
// window the start then fails; with one the close road runs once the start is over, and its own
// question is shown and answered as usual.
TEST_F(ClientMainTest, ASignalEndsTheBoxesThatHoldTheStart) {
  struct Case {
    const char* name;
    Script script;
    int code;
    int signals;
    std::vector<std::string> log;
  } const cases[] = {
      {"before the main window",
       {.boxesBeforeWindow = true},
       1,
       0,
       {"init 7 -hall", "shown start", "box 2", "box 2", "destroyed", "exit"}},
      {"with the main window",
       {.boxesAfterWindow = true, .confirmBox = true},
       0,
       1,
       {"init 7 -hall", "shown start", "box 2", "box 2", "start over", "close", "shown confirm", "confirm 1",
        "destroyed", "exit"}},
      // The signal ended the start before its box came up, in the end of the start.
      {"at the end of a start the signal ended",
       {.signalBeforeWindow = true, .boxAtExit = true},
       1,
       0,
       {"init 7 -hall", "destroyed", "exit", "exit box 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignalApp app(c.script);
    EXPECT_EQ(Run(app), c.code);
    EXPECT_EQ(app.log, c.log);
    EXPECT_EQ(ClientSignalCount(), c.signals);
    g_boxLog = nullptr;
  }
  // Boxes after ClientMain are shown again.
  std::vector<std::string> log;
  g_boxLog = &log;
  EXPECT_EQ(::MessageBox(nullptr, "t", "after", MB_OK), IDOK);
  EXPECT_EQ(log, std::vector<std::string>{"shown after"});
}

// The fatal road (its box answered) ends the process with the fatal code wherever it runs: no
// static destructor and no exit handler runs (one of the test's would change the code to 77),
// as they would under the program's live threads.
TEST_F(ClientMainTest, TheFatalRoadEndsTheProcessWithItsCodeAndNoExitHandlers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (Fatal where : {Fatal::START_BEFORE_WINDOW, Fatal::START_WITH_WINDOW, Fatal::AT_TABLE}) {
    SCOPED_TRACE(static_cast<int>(where));
    EXPECT_EXIT(
        {
          std::atexit([] { ::_exit(77); });
          SignalApp app({.fatal = where});
          Run(app);
          std::fprintf(stderr, "ClientMain returned\n");
          std::exit(0);
        },
        ::testing::ExitedWithCode(ResourceManager::kFatalExitCode),
        "fatal error: the program ends with code 1");
  }
}

TEST_F(ClientMainTest, WithoutAnApplicationObjectTheExitCodeIsOne) {
  ASSERT_EQ(AfxGetApp(), nullptr);
  char arg0[] = "qubo_client";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(ClientMain(1, argv), 1);
}

}  // namespace
