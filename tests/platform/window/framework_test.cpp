// The framework classes on the memory display: message order and pre-translation up the parent
// chain, exit codes, threads made by name, windows destroyed inside their own handlers,
// reflection, subclassing, placement, enabling, double clicks, mouse leave, cursors and paint.
#include "platform/window/framework.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/window/dialog.h"

namespace {

// UM_PING carries a number in wParam, which Recorder answers plus one and NamedThread adds up.
// UM_STOP makes NamedThread destroy its window.
constexpr UINT UM_PING = WM_USER + 40;
constexpr UINT UM_STOP = WM_USER + 41;

// Set to the running test's log by the fixture and null outside it, when Log drops its lines.
std::vector<std::string>* g_log = nullptr;
void Log(const std::string& line) {
  if (g_log) g_log->push_back(line);
}

// A window that records what it sees and can consume keys in pre-translation.
class Recorder : public CWnd {
 public:
  explicit Recorder(std::string name, bool consumeKeys = false)
      : m_name(std::move(name)), m_consume(consumeKeys) {}
  // FALSE hands the key on to the next parent in the walk. TRUE ends the walk, and the callers
  // here then skip DispatchMessage, so OnKeyDown never sees the key.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_KEYDOWN) return FALSE;
    Log(m_name + ":pre");
    return m_consume;
  }
  void OnKeyDown(UINT key, UINT, UINT) override { Log(m_name + ":key" + std::to_string(key)); }
  void OnLButtonDown(UINT, CPoint p) override { Log(m_name + ":down" + std::to_string(p.x)); }
  void OnLButtonDblClk(UINT, CPoint) override { Log(m_name + ":dbl"); }
  void OnMouseLeave() override { Log(m_name + ":leave"); }
  void OnEnable(BOOL enable) override { Log(m_name + (enable ? ":enabled" : ":disabled")); }
  // TRUE marks the message as handled with *result as its answer. Adding one tells a real answer
  // from an echo or a default 0: a ping of 4 gives 5.
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message != UM_PING) return FALSE;
    Log(m_name + ":ping" + std::to_string(wParam));
    *result = static_cast<LRESULT>(wParam + 1);
    return TRUE;
  }
  // Made without WS_VISIBLE: the tests post messages straight to the window, so it need not be on
  // screen to receive them.
  BOOL MakeTop(int w = 200, int h = 100) {
    return CreateEx(0, nullptr, m_name.c_str(), WS_POPUP, CRect(0, 0, w, h), nullptr, 0);
  }
  BOOL MakeChild(CWnd* parent, const CRect& r, UINT id = 1) {
    return CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, r, parent, id);
  }

 private:
  std::string m_name;
  bool m_consume;
};

// Empties the queue and returns; PeekMessage does not block when nothing is left. Keys go through
// pre-translation first, as in the framework's loop, and a consumed message is not dispatched.
void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (AfxPreTranslateMessage(&m)) continue;
    DispatchMessage(&m);
  }
}

// gtest builds a new fixture object for each test, so m_log starts empty, while the memory display
// is set once for the whole suite.
class FrameworkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::SetDisplay(platform::CreateDisplayBackend("memory")); }
  void SetUp() override {
    g_log = &m_log;
    // The tests share one thread and so one message queue: what an earlier test left there is
    // drained before this one starts.
    Pump();
  }
  // m_log dies with the fixture, so the pointer is cleared first; a later Log call then does
  // nothing instead of writing to a freed vector.
  void TearDown() override { g_log = nullptr; }
  std::vector<std::string> m_log;
};

// A loop object for tests that pump through the thread's pre-translation.
class LoopThread : public CWinThread {
 public:
  BOOL InitInstance() override { return TRUE; }
};

TEST_F(FrameworkTest, PreTranslationWalksFromTheTargetUpThroughItsParents) {
  // No loop is run from this object: the test takes messages out itself and calls
  // PreTranslateMessage on it by hand.
  LoopThread loop;
  Recorder top("top"), middle("middle"), leaf("leaf");
  ASSERT_TRUE(top.MakeTop());
  ASSERT_TRUE(middle.MakeChild(&top, CRect(0, 0, 100, 50)));
  ASSERT_TRUE(leaf.MakeChild(&middle, CRect(0, 0, 50, 20)));
  PostMessage(leaf, WM_KEYDOWN, 65, 1);
  MSG m;
  // The filter takes just the key out and leaves other messages queued, so none of them can add
  // lines to the log.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  if (!loop.PreTranslateMessage(&m)) DispatchMessage(&m);
  EXPECT_EQ(m_log, (std::vector<std::string>{"leaf:pre", "middle:pre", "top:pre", "leaf:key65"}));

  // A parent that consumes the key ends the walk and the key never reaches the window.
  Recorder eater("eater", true), inner("inner");
  ASSERT_TRUE(eater.MakeTop());
  ASSERT_TRUE(inner.MakeChild(&eater, CRect(0, 0, 10, 10)));
  m_log.clear();
  PostMessage(inner, WM_KEYDOWN, 66, 1);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  if (!loop.PreTranslateMessage(&m)) DispatchMessage(&m);
  EXPECT_EQ(m_log, (std::vector<std::string>{"inner:pre", "eater:pre"}));

  // Private messages reach OnMessage, with their result.
  EXPECT_EQ(top.SendMessage(UM_PING, 4), 5);
}

// One scripted run of an application. m_start decides whether InitInstance succeeds; m_quit from 0
// up is posted as the quit code, while -1 closes the main window instead; m_exit from 0 up
// replaces the framework's exit code.
class ExitApp : public CWinApp {
 public:
  ExitApp(bool start, int exitCode, int quitCode) : m_start(start), m_exit(exitCode), m_quit(quitCode) {}
  BOOL InitInstance() override {
    Log("init");
    if (!m_start) return FALSE;
    auto* frame = new Recorder("main");
    frame->MakeTop();
    m_pMainWnd = frame;
    // A pointer of its own for the cleanup in ExitInstance, which therefore does not depend on
    // what m_pMainWnd holds by then.
    m_frame = frame;
    if (m_quit >= 0)
      PostQuitMessage(m_quit);
    else
      frame->PostMessage(WM_CLOSE);  // closing the main window ends the loop with 0
    return TRUE;
  }
  int ExitInstance() override {
    Log("exit");
    // The framework's code is the answer when m_exit is negative: 5 after PostQuitMessage(5), 0
    // after a closed main window or a failed start.
    const int base = CWinApp::ExitInstance();
    // After a posted quit code the window still exists and must go before its object is deleted.
    // After a failed start m_frame is null, and deleting null does nothing.
    if (m_frame && m_frame->m_hWnd) m_frame->DestroyWindow();
    delete m_frame;
    m_frame = nullptr;
    return m_exit >= 0 ? m_exit : base;
  }

 private:
  bool m_start;
  int m_exit, m_quit;
  Recorder* m_frame = nullptr;
};

TEST_F(FrameworkTest, ExitInstanceGivesTheExitCodeAlsoAfterAFailedStart) {
  // The fourth case sets both codes: ExitInstance returns 9 and wins over the quit code 5.
  struct Case {
    const char* name;
    bool start;
    int exitCode;  // -1: the framework's (the quit code)
    int quitCode;  // -1: the main window is closed
    int want;
  } const cases[] = {
      {"failed start", false, 7, -1, 7},       {"failed start, framework's code", false, -1, -1, 0},
      {"quit code", true, -1, 5, 5},           {"own code", true, 9, 5, 9},
      {"main window closed", true, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.clear();
    ExitApp app(c.start, c.exitCode, c.quitCode);
    // Constructing the object is enough to make it the current application, before RunApplication
    // is called. Each case builds a new one, and the last one is gone by then.
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(app.RunApplication(), c.want);
    // The same two lines are expected in all cases: ExitInstance runs even when InitInstance
    // returned FALSE.
    EXPECT_EQ(m_log, (std::vector<std::string>{"init", "exit"}));
  }
}

// A user-interface thread made from its class name.
class NamedThread : public CWinThread {
  DECLARE_DYNCREATE(NamedThread)
 public:
  BOOL InitInstance() override {
    m_window = std::make_unique<Recorder>("hidden");
    m_window->MakeTop(10, 10);
    // Ties the loop to this window: UM_STOP destroys it, and that ends the thread without a posted
    // quit message.
    m_pMainWnd = m_window.get();
    return TRUE;
  }
  BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM) override {
    if (message == UM_PING) {
      // Messages come out in the order they were posted, so pings sent before UM_STOP are counted.
      // The test does not read m_pings itself; it gets the sum through the exit code after the
      // join.
      m_pings += static_cast<int>(wParam);
      return TRUE;
    }
    if (message == UM_STOP) {
      if (m_window) m_window->DestroyWindow();  // the main window gone ends the loop
      return TRUE;
    }
    return FALSE;
  }
  // The 40 sets this code apart from a default 0: pings of 1 and 2 give 43, a single ping of 5
  // gives 45.
  int ExitInstance() override { return 40 + m_pings; }
  int m_pings = 0;
  // Owned by the thread object and not freed when the window is destroyed, so the handler for
  // UM_STOP can end the window while its Recorder lives on.
  std::unique_ptr<Recorder> m_window;
};
// Together with DECLARE_DYNCREATE this makes the class known by the text of its name. FromName
// finds it by that text, so renaming the class means changing the string in the test too.
IMPLEMENT_DYNCREATE(NamedThread, CWinThread)

TEST_F(FrameworkTest, AThreadMadeByNameHandlesThreadMessagesAndIsJoined) {
  EXPECT_EQ(CRuntimeClass::FromName("NoSuchThread"), nullptr);
  EXPECT_EQ(AfxBeginThread(nullptr), nullptr);
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);  // not a thread class
  const CRuntimeClass* cls = CRuntimeClass::FromName("NamedThread");
  // Lookup by name and RUNTIME_CLASS must give the same record, as classes are compared by
  // address.
  ASSERT_EQ(cls, RUNTIME_CLASS(NamedThread));
  // The caller owns the thread object. It outlives the thread itself, so the exit code and
  // m_nThreadID can still be read after the join.
  std::unique_ptr<CWinThread> thread(AfxBeginThread(cls));
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(thread->m_nThreadID, 0u);
  EXPECT_TRUE(thread->PostThreadMessage(UM_PING, 1, 0));
  EXPECT_TRUE(thread->PostThreadMessage(UM_PING, 2, 0));
  EXPECT_TRUE(thread->PostThreadMessage(UM_STOP, 0, 0));
  // A loop that does not end is reported here after five seconds, before Join is reached.
  ASSERT_EQ(thread->WaitForExit(5000), WAIT_OBJECT_0);
  EXPECT_EQ(thread->Join(), 43);
  EXPECT_FALSE(PostThreadMessage(thread->m_nThreadID, UM_PING, 1, 0));  // its queue is gone

  // Stop ends a running thread: WM_QUIT, then the join.
  std::unique_ptr<CWinThread> running(AfxBeginThread(cls));
  ASSERT_NE(running, nullptr);
  // Posted before Stop, so it is handled ahead of the quit: 40 + 5 = 45, with no UM_STOP needed.
  EXPECT_TRUE(running->PostThreadMessage(UM_PING, 5, 0));
  EXPECT_EQ(running->Stop(), 45);
  EXPECT_EQ(running->WaitForExit(0), WAIT_OBJECT_0);
}

// Deletes itself when its window goes, and destroys its window inside its own handler.
class SelfDestroyer : public CWnd {
 public:
  explicit SelfDestroyer(bool* deleted) : m_deleted(deleted) {}
  ~SelfDestroyer() override { *m_deleted = true; }
  // DestroyWindow leads to PostNcDestroy, which deletes this object, so no member may be used
  // after the call. The same holds for OnClose.
  void OnLButtonDown(UINT, CPoint) override {
    DestroyWindow();
    // Nothing of the object may be touched here by the framework after this returns.
  }
  void OnClose() override { DestroyWindow(); }
  // The object has to come from new, and whoever made it must not delete it as well.
  void PostNcDestroy() override { delete this; }

 private:
  // Points to a flag of the test, which must outlive the object because the destructor writes to
  // it.
  bool* m_deleted;
};

TEST_F(FrameworkTest, AWindowDestroyedInsideItsOwnHandlerIsNotUsedAfterItIsFreed) {
  // Covers two ways into the handler, a mouse message and a close request, with a new object for
  // each.
  for (UINT message : {WM_LBUTTONDOWN, WM_CLOSE}) {
    bool deleted = false;
    auto* w = new SelfDestroyer(&deleted);
    ASSERT_TRUE(w->CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 30, 30), nullptr, 0));
    // Copied out while w is still valid: after Pump the object is gone and its m_hWnd may not be
    // read.
    HWND hwnd = w->m_hWnd;
    PostMessage(hwnd, message, 0, MAKELPARAM(3, 3));
    PostMessage(hwnd, UM_PING, 0, 0);  // queued behind: dropped with the window
    Pump();                            // under the address sanitizer, any use after the delete fails here
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(IsWindow(hwnd));
    // The map from handles to objects must drop its entry too, or the lookup would hand out a
    // dangling pointer.
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  }
}

// A control that takes its own notifications first (reflection).
class ReflectingChild : public CWnd {
 public:
  // Called before the parent's own handling. FALSE lets the parent see the command as well: code 3
  // is logged by both, code 7 by the child alone.
  BOOL OnReflectedCommand(UINT code) override {
    Log("child:command" + std::to_string(code));
    return code == 7;  // code 7 stops at the child
  }
  // The returned brush becomes the result of the parent's WM_CTLCOLORSTATIC, and the text colour
  // stays set in the sender's device context. The test checks both.
  HBRUSH CtlColor(CDC* dc, UINT ctlColor) override {
    Log("child:color" + std::to_string(ctlColor));
    dc->SetTextColor(RGB(255, 255, 0));
    return m_brush;
  }
  void DrawItem(DRAWITEMSTRUCT* item) override { Log("child:draw" + std::to_string(item->CtlID)); }
  // A member and not a local in CtlColor, because the sender uses the brush after that call has
  // returned.
  CBrush m_brush{RGB(1, 2, 3)};
};

class Parent : public CWnd {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The base class does the reflecting, so it is asked first. The parent logs just those
    // commands that the control did not keep.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    Log("parent:command" + std::to_string(HIWORD(wParam)));
    return TRUE;
  }
};

TEST_F(FrameworkTest, NotificationsAreReflectedToTheControlsOwnObject) {
  Parent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  ReflectingChild child;
  ASSERT_TRUE(child.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), &parent, 12));
  // The low word of wParam is the control's id, the high word the notification code, and lParam
  // the control's window.
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(12, 3), reinterpret_cast<LPARAM>(child.m_hWnd));
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(12, 7), reinterpret_cast<LPARAM>(child.m_hWnd));
  HDC dc = CreateCompatibleDC(nullptr);
  const LRESULT brush = parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(child.m_hWnd));
  EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), HBRUSH(child.m_brush));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 0));
  DeleteDC(dc);
  DRAWITEMSTRUCT item;
  item.CtlID = 12;
  item.hwndItem = child.m_hWnd;
  parent.SendMessage(WM_DRAWITEM, 12, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(m_log, (std::vector<std::string>{"child:command3", "parent:command3", "child:command7",
                                             "child:color6", "child:draw12"}));
}

// Answers with a fixed 100, so the result shows the route taken: 101 when the object sits on top,
// 100 when the message comes here directly.
LRESULT OriginalProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_PING) {
    Log("original:ping");
    return 100;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class Subclasser : public CWnd {
 public:
  void PreSubclassWindow() override { Log("presubclass"); }
  // Default takes no arguments: it passes on the message being handled now to the procedure the
  // window had before. It is therefore of use only inside a handler.
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != UM_PING) return FALSE;
    Log("object:ping");
    *result = Default() + 1;  // the window's own procedure still answers underneath
    return TRUE;
  }
};

TEST_F(FrameworkTest, SubclassingRoutesThroughTheObjectAndDefaultReachesTheOriginalProcedure) {
  WNDCLASS wc;
  wc.lpfnWndProc = &OriginalProc;
  wc.lpszClassName = "FrameworkOriginal";
  RegisterClass(&wc);
  Parent dialog;
  ASSERT_TRUE(dialog.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  // For a child window the menu argument carries the control id, here 33, which SubclassDlgItem
  // looks for below.
  HWND item = CreateWindowEx(0, "FrameworkOriginal", "", WS_CHILD, 0, 0, 5, 5, dialog,
                             reinterpret_cast<void*>(33), nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  Subclasser sub;
  // The failed attempt must leave the object free for the next line and log nothing: the expected
  // log holds a single presubclass.
  EXPECT_FALSE(sub.SubclassDlgItem(34, &dialog));  // no such control
  ASSERT_TRUE(sub.SubclassDlgItem(33, &dialog));
  EXPECT_EQ(CWnd::FromHandlePermanent(item), &sub);
  EXPECT_EQ(SendMessage(item, UM_PING, 0, 0), 101);
  EXPECT_EQ(m_log, (std::vector<std::string>{"presubclass", "object:ping", "original:ping"}));
  // Gives the window back its former procedure and returns the handle, so the next ping bypasses
  // the object and gets 100 without the added 1.
  EXPECT_EQ(sub.UnsubclassWindow(), item);
  m_log.clear();
  EXPECT_EQ(SendMessage(item, UM_PING, 0, 0), 100);
  EXPECT_EQ(CWnd::FromHandle(item), CWnd::FromHandle(item));  // one temporary object per window
  // A handle that names no window gives null and not a temporary object.
  EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(0x7FFFFFF)), nullptr);
}

// A pane that keeps its border outside its cell, as the client's panes do.
class BorderOutside : public CWnd {
 public:
  // The base class goes first, then the proposed place grows by one pixel on each side: moving the
  // corner by -1 takes up one pixel of the added 2, and the other falls at the right or bottom.
  void OnWindowPosChanging(WINDOWPOS* pos) override {
    CWnd::OnWindowPosChanging(pos);
    pos->x -= 1;
    pos->y -= 1;
    pos->cx += 2;
    pos->cy += 2;
  }
  void OnSize(UINT, int cx, int cy) override { Log("size" + std::to_string(cx) + "x" + std::to_string(cy)); }
};

TEST_F(FrameworkTest, ChangesMadeInWindowPosChangingAreHonoured) {
  Parent top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
  BorderOutside pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &top, 1));
  // Drops the sizes logged during creation, so that the log shows the move alone.
  m_log.clear();
  pane.MoveWindow(10, 20, 100, 50);
  CRect r;
  pane.GetWindowRect(&r);
  // GetWindowRect answers in screen coordinates, so the result is brought into the parent's. The
  // request for 100 x 50 at (10, 20) becomes 102 x 52 at (9, 19), which ends at (111, 71).
  top.ScreenToClient(&r);
  EXPECT_EQ(r, CRect(9, 19, 111, 71));
  EXPECT_EQ(m_log, (std::vector<std::string>{"size102x52"}));
}

TEST_F(FrameworkTest, MaximisedFillsTheScreenAndRestoresItsPlace) {
  Recorder frame("frame");
  // The rectangle gives corners: 200 x 100 pixels at (30, 40). It lies away from the origin, so a
  // restore that lost the place would show.
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(30, 40, 230, 140), nullptr, 0));
  frame.ShowWindow(SW_SHOWMAXIMIZED);
  CRect r;
  frame.GetWindowRect(&r);
  EXPECT_EQ(r, CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_TRUE(frame.IsZoomed());
  EXPECT_TRUE(frame.GetStyle() & WS_MAXIMIZE);
  // The surface has to grow with the window, or there would be no pixels to paint the new area
  // into.
  EXPECT_EQ(platform::GetWindowSurface(frame)->Width(), GetSystemMetrics(SM_CXSCREEN));
  frame.ShowWindow(SW_RESTORE);
  frame.GetWindowRect(&r);
  EXPECT_EQ(r, CRect(30, 40, 230, 140));
  EXPECT_FALSE(frame.IsZoomed());
}

TEST_F(FrameworkTest, InputToADisabledWindowIsDroppedAndWmEnableTellsTheChange) {
  Recorder top("top"), child("child");
  ASSERT_TRUE(top.MakeTop());
  ASSERT_TRUE(child.MakeChild(&top, CRect(0, 0, 20, 20)));
  // EnableWindow returns whether the window was disabled before the call, not whether the call
  // succeeded.
  EXPECT_FALSE(top.EnableWindow(FALSE));  // it was enabled
  EXPECT_FALSE(top.IsWindowEnabled());
  EXPECT_TRUE(child.IsWindowEnabled());  // its own flag; input still goes nowhere
  PostMessage(child, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
  PostMessage(child, WM_KEYDOWN, 65, 1);
  PostMessage(child, UM_PING, 1, 0);  // not input: delivered
  Pump();
  top.EnableWindow(TRUE);
  // The x of 2 tells this click from the dropped one at 1: had that one been kept back and
  // delivered later, child:down1 would appear in the log.
  PostMessage(child, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
  Pump();
  // The key still passes pre-translation; only its delivery is dropped.
  EXPECT_EQ(m_log, (std::vector<std::string>{"top:disabled", "child:pre", "top:pre", "child:ping1",
                                             "top:enabled", "child:down2"}));
}

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) Log("plain:down");
  if (message == WM_LBUTTONDBLCLK) Log("plain:dbl");
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(FrameworkTest, DoubleClicksReachOnlyClassesThatAskForThem) {
  WNDCLASS wc;
  wc.lpfnWndProc = &PlainProc;
  wc.lpszClassName = "FrameworkNoDoubleClicks";
  RegisterClass(&wc);
  HWND plain = CreateWindowEx(0, "FrameworkNoDoubleClicks", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  Recorder framework("fw");  // the framework's class has CS_DBLCLKS
  ASSERT_TRUE(framework.MakeTop());
  // Both windows are sent the same double click. The class registered without CS_DBLCLKS receives
  // it as an ordinary button press.
  PostMessage(plain, WM_LBUTTONDBLCLK, 0, 0);
  PostMessage(framework, WM_LBUTTONDBLCLK, 0, 0);
  Pump();
  EXPECT_EQ(m_log, (std::vector<std::string>{"plain:down", "fw:dbl"}));
  DestroyWindow(plain);
}

class CursorSetter : public CWnd {
 public:
  // TRUE says the cursor has been chosen, so default handling does not put another in its place.
  BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message) override {
    Log("setcursor" + std::to_string(hit) + "/" + std::to_string(message));
    ::SetCursor(LoadCursor(nullptr, IDC_HAND));
    return TRUE;
  }
  void OnMouseMove(UINT, CPoint) override { Log("move"); }
};

TEST_F(FrameworkTest, SetCursorComesBeforeEachMouseMessageAndSystemCursorsStay) {
  CursorSetter w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // Starting from the arrow proves that the hand found later was set by OnSetCursor.
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  PostMessage(w, WM_MOUSEMOVE, 0, 0);
  Pump();
  // The 1 is the hit code for the client area (HTCLIENT) and 512 is WM_MOUSEMOVE, 0x0200. The
  // cursor is asked for before the move is delivered.
  EXPECT_EQ(m_log, (std::vector<std::string>{"setcursor1/512", "move"}));
  // Handles can be compared because loading the same system cursor again gives the same handle.
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  // A system cursor is never destroyed; unknown names give null.
  EXPECT_TRUE(DestroyCursor(LoadCursor(nullptr, IDC_HAND)));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  EXPECT_EQ(LoadCursor(nullptr, reinterpret_cast<const char*>(1)), nullptr);
}

TEST_F(FrameworkTest, UnknownClassesTemplatesAndControlIdsGiveNull) {
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  CWnd w;
  EXPECT_FALSE(w.CreateEx(0, "NoSuchClass", "", WS_POPUP, CRect(0, 0, 5, 5), nullptr, 0));
  EXPECT_EQ(platform::FindDialogTemplate(987654), nullptr);
  CDialog d(987654);
  // The missing template comes to light when the dialog is run or created: DoModal reports it with
  // -1, Create with FALSE.
  EXPECT_EQ(d.DoModal(), -1);
  EXPECT_FALSE(d.Create(987654));
  Parent p;
  ASSERT_TRUE(p.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 5, 5), nullptr, 0));
  // The member form gives an object and the global one a handle; both are null for an id that no
  // child has.
  EXPECT_EQ(p.GetDlgItem(42), nullptr);
  EXPECT_EQ(GetDlgItem(p, 42), nullptr);
}

TEST_F(FrameworkTest, DialogUnitsNeverGiveEmptyOrNegativeControls) {
  // Base units of 6 x 12 pixels: x values are multiplied by 6/4 and y values by 12/8. In the first
  // case x 10 gives 15 and width 40 gives 60, so right is 75; y 8 gives 12 and height 16 gives 24,
  // so bottom is 36. Zero and negative sizes become one pixel.
  const SIZE units{6, 12};
  struct Case {
    int x, y, cx, cy;
    RECT want;
  } const cases[] = {
      {10, 8, 40, 16, {15, 12, 75, 36}},
      {0, 0, 0, 0, {0, 0, 1, 1}},
      {4, 4, -20, -8, {6, 6, 7, 7}},
      {2, 2, 1, 1, {3, 3, 4, 4}},  // a quarter of a unit rounds to nothing: one pixel
  };
  for (const Case& c : cases) {
    const RECT r = platform::DialogUnitsToPixels(c.x, c.y, c.cx, c.cy, units);
    EXPECT_EQ(r, c.want) << c.x << "," << c.y << " " << c.cx << "x" << c.cy;
  }
  CFont font;
  font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
  const SIZE real = platform::DialogBaseUnits(font);
  // Ranges and not exact numbers, since the measured size depends on the font that answers to the
  // name. The negative height above asks for characters of 12 pixels, the lower bound for cy.
  EXPECT_GE(real.cx, 4);
  EXPECT_LE(real.cx, 9);
  EXPECT_GE(real.cy, 12);
  EXPECT_LE(real.cy, 18);
}

// Paints its whole area in one colour, counting paints and erases.
class Painter : public CWnd {
 public:
  Painter(std::string name, COLORREF color) : m_name(std::move(name)), m_color(color) {}
  void OnPaint() override {
    // Constructing the paint context sends the erase, which is why the erase line comes before the
    // paint line in the log.
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, m_color);
    // fErase stays set when nobody handled the erase, so an unexpected "+unerased" would make the
    // log comparison fail.
    Log(m_name + ":paint" + (dc.m_ps.fErase ? "+unerased" : ""));
  }
  // TRUE claims the erase as done although nothing is drawn; OnPaint fills the whole client area
  // anyway.
  BOOL OnEraseBkgnd(CDC*) override {
    Log(m_name + ":erase");
    return TRUE;
  }

 private:
  std::string m_name;
  COLORREF m_color;
};

TEST_F(FrameworkTest, ParentsPaintBeforeTheirChildrenAndChildrenAreClippedToTheirParents) {
  Painter top("top", RGB(0, 0, 255)), child("child", RGB(255, 0, 0)), grandchild("grand", RGB(0, 255, 0));
  ASSERT_TRUE(top.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 60, 40), nullptr, 0));
  ASSERT_TRUE(child.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 30, 30), &top, 1));
  // Half outside its parent: what lies outside is never drawn.
  ASSERT_TRUE(grandchild.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 40, 40), &child, 2));
  // The top window is shown after all three exist, so a single Pump paints the whole tree.
  top.ShowWindow(SW_SHOW);
  Pump();
  EXPECT_EQ(m_log, (std::vector<std::string>{"top:erase", "top:paint", "child:erase", "child:paint",
                                             "grand:erase", "grand:paint"}));
  const platform::Surface* s = platform::GetWindowSurface(top);
  ASSERT_NE(s, nullptr);
  // In the top window's coordinates the child covers 10 to 30 and the grandchild 20 to 50, cut off
  // at 30. The four points thus meet top, child, grandchild and top again. Surface pixels are
  // alpha, red, green, blue, so RGB(0, 0, 255) reads as 0xFF0000FF.
  EXPECT_EQ(s->Pixel(5, 5), 0xFF0000FFu);
  EXPECT_EQ(s->Pixel(12, 12), 0xFFFF0000u);
  EXPECT_EQ(s->Pixel(25, 25), 0xFF00FF00u);
  EXPECT_EQ(s->Pixel(35, 35), 0xFF0000FFu);  // outside the child: the grandchild never drew here
  // Invalidating the parent repaints the children it covers, after it.
  m_log.clear();
  // FALSE asks for no erase, so the log holds paint lines only.
  top.Invalidate(FALSE);
  Pump();
  EXPECT_EQ(m_log, (std::vector<std::string>{"top:paint", "child:paint", "grand:paint"}));
  EXPECT_EQ(s->Pixel(25, 25), 0xFF00FF00u);
  // Hiding a child lets its parent paint where it was.
  m_log.clear();
  // Nothing is invalidated by hand: hiding the child must itself mark the uncovered part of the
  // parent for painting.
  child.ShowWindow(SW_HIDE);
  Pump();
  EXPECT_EQ(s->Pixel(12, 12), 0xFF0000FFu);
}

// A 3-D frame is one pixel wide on all four sides: top and left in the first colour, bottom and
// right (corners included) in the second, nothing inside.
TEST(CDCDraw, Draw3dRectDrawsAllFourSides) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 8, 6);
  HGDIOBJ old = SelectObject(mem, bitmap);
  CDC dc;
  dc.Attach(mem);
  dc.FillSolidRect(0, 0, 8, 6, RGB(0, 0, 0));
  const COLORREF a = RGB(10, 20, 30), b = RGB(200, 210, 220);
  // Right and bottom are exclusive: the frame covers x 1 to 6 and y 1 to 4, which leaves a ring of
  // background pixels to catch drawing outside it.
  dc.Draw3dRect(CRect(1, 1, 7, 5), a, b);
  // One character for each pixel, read as rows[y][x]; a dot stands for the black background. The
  // top right and bottom left corners are 'b', as the second colour wins where sides meet.
  const char* const rows[] = {"........", ".aaaaab.", ".a....b.", ".a....b.", ".bbbbbb.", "........"};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const char want = rows[y][x];
      EXPECT_EQ(dc.GetPixel(x, y), want == 'a' ? a : want == 'b' ? b : RGB(0, 0, 0)) << x << ", " << y;
    }
  // Takes the handle back from dc, whose destructor would otherwise delete the device context a
  // second time.
  dc.Detach();
  // The first bitmap goes back in before the cleanup, because a bitmap still selected into a
  // device context cannot be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bitmap);
}

}  // namespace
