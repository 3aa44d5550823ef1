// The table views hosting the game: start-up, the frame tick and its average, the hover timer,
// input gating and the built view's message map, keys for the view and its children, the
// clock timer, and the background the view owns. A recording game object stands in for the
// game; the fake clock drives every timer on the memory display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/mj_game_table_view2.h"
#include "engine/core/mouse_input.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/screen.h"
#include "platform/display/display.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/engine/scene/scene_test_support.h"

namespace {

// The recording game, also writing down input, the redraw flag and resizes; each frame may
// cost a set time on the fake clock.
class ViewGame : public enginetest::RecordingGame {
 public:
  void OnMouseMove(UINT f, int x, int y) override {
    Note("OnMouseMove", [&] { GameBase::OnMouseMove(f, x, y); });
  }
  void OnLButtonDown(UINT f, int x, int y) override {
    Note("OnLButtonDown", [&] { GameBase::OnLButtonDown(f, x, y); });
  }
  void OnLButtonUp(UINT f, int x, int y) override {
    Note("OnLButtonUp", [&] { GameBase::OnLButtonUp(f, x, y); });
  }
  void OnRButtonDown(UINT f, int x, int y) override {
    Note("OnRButtonDown", [&] { GameBase::OnRButtonDown(f, x, y); });
  }
  void OnRButtonUp(UINT f, int x, int y) override {
    Note("OnRButtonUp", [&] { GameBase::OnRButtonUp(f, x, y); });
  }
  void OnMButtonDown(UINT f, int x, int y) override {
    Note("OnMButtonDown", [&] { GameBase::OnMButtonDown(f, x, y); });
  }
  void OnMButtonUp(UINT f, int x, int y) override {
    Note("OnMButtonUp", [&] { GameBase::OnMButtonUp(f, x, y); });
  }
  void OnMouseWheel(UINT f, int d, int x, int y) override {
    Note("OnMouseWheel", [&] { GameBase::OnMouseWheel(f, d, x, y); });
  }
  void OnKeyDown(UINT k, UINT r, UINT f) override {
    Note("OnKeyDown", [&] { GameBase::OnKeyDown(k, r, f); });
  }
  void OnKeyUp(UINT k, UINT r, UINT f) override {
    Note("OnKeyUp", [&] { GameBase::OnKeyUp(k, r, f); });
  }
  int TakeRedrawFlag() override {
    calls.push_back("TakeRedrawFlag");
    return GameBase::TakeRedrawFlag();
  }
  void OnSize(HDC dc, int cx, int cy) override {
    calls.push_back("OnSize " + std::to_string(cx) + "x" + std::to_string(cy));
    GameBase::OnSize(dc, cx, cy);
  }
  void OnFrame() override {
    RecordingGame::OnFrame();
    if (clock && frameCost) clock->Advance(frameCost);
  }

  platform::FakeClock* clock = nullptr;
  DWORD frameCost = 0;

 private:
  template <class F>
  void Note(const char* name, F&& base) {
    calls.push_back(name);
    base();
  }
};

// The built view with its erase requests counted.
class TestTableView : public CMJGameTableView2 {
 public:
  int erases = 0;

 protected:
  BOOL OnEraseBkgnd(CDC* dc) override {
    ++erases;
    return CMJGameTableView2::OnEraseBkgnd(dc);
  }
};

// The engine view as it is, with its full message map.
class TestKWView : public CKWGameTableView {};

// An Apply step written into the game's call journal.
std::vector<std::string>* g_journal = nullptr;
int JournalStep(Entity*, ApplyParams*, ApplyHost*, DWORD) {
  if (g_journal) g_journal->push_back("apply");
  return 0;
}

std::vector<std::string> g_childMessages;
LRESULT ChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) g_childMessages.push_back("WM_KEYDOWN " + std::to_string(wParam));
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class TableViewTest : public enginetest::LoggedTest {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    RegisterTableViewTemplate();
    WNDCLASS wc;
    wc.lpfnWndProc = &ChildProc;
    wc.lpszClassName = "TableViewTestChild";
    RegisterClass(&wc);
  }
  void SetUp() override {
    m_clock.SetTicks(10000);
    game.clock = &m_clock;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(30, 40, 430, 340), nullptr, 0));
  }
  void TearDown() override {
    parent.DestroyWindow();  // the view goes with it and deletes itself
    SetMainWindow(nullptr);
    g_childMessages.clear();
  }
  template <class View = TestTableView>
  View* MakeView() {
    auto* v = new View;
    EXPECT_TRUE(
        v->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 200), &parent, 1, nullptr));
    view = v;
    Pump();
    return v;
  }
  // Attach, initial update and table entry, as the frame does them.
  void Start(CKWGameTableView* v) {
    ASSERT_TRUE(v->AttachGame(&game));
    v->OnInitialUpdate();
    PostMessage(v->GetSafeHwnd(), UM_TABLE_READY, 0, 0);
    Pump();
  }
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (AfxPreTranslateMessage(&m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // The WM_TIMER ids of the view that come due within ms, each taken once, not dispatched.
  std::vector<UINT_PTR> DueTimers(DWORD ms) {
    m_clock.Advance(ms);
    std::vector<UINT_PTR> ids;
    MSG m;
    while (PeekMessage(&m, view->GetSafeHwnd(), WM_TIMER, WM_TIMER, PM_REMOVE)) {
      if (std::find(ids.begin(), ids.end(), m.wParam) != ids.end()) break;  // came round again
      ids.push_back(m.wParam);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  int Renders() { return game.Engine().GetScreen()->GetRenderCount(); }

  ViewGame game;
  CWnd parent;
  CKWGameTableView* view = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(TableViewTest, BuiltViewMakesTheScreenAtTheInitialUpdateAndStartsAtTableEntry) {
  TestTableView* v = MakeView();
  ASSERT_TRUE(v->AttachGame(&game));
  EXPECT_EQ(game.calls, (Calls{"OnAttach", "InitScreenParams", "OnBeforeInit"}));
  game.calls.clear();
  v->OnInitialUpdate();
  EXPECT_EQ(game.calls, (Calls{"OnScreenReady", "LoadResources"}));
  EXPECT_EQ(game.IsScreenReady(), 1);
  EXPECT_EQ(game.GetDeviceWidth(), v->GetPaneWidth());
  game.calls.clear();
  PostMessage(v->GetSafeHwnd(), UM_TABLE_READY, 0, 0);
  Pump();
  EXPECT_EQ(game.calls, (Calls{"InitGameData", "OnGameBegin", "OnResized"}));
  EXPECT_TRUE(v->IsStarted());
  // Both timers run while there is something to draw: the frame timer (id 0, kept: a game timer
  // 0 would be a frame tick) and the hover timer with an id of the engine's unique ids, which
  // begin at 19840323.
  EXPECT_GE(v->GetHoverTimerId(), 19840323u);
  game.Engine().GetScreen()->Invalidate(0, 0, 5, 5);
  EXPECT_EQ(DueTimers(100), (std::vector<UINT_PTR>{0, v->GetHoverTimerId()}));
}

TEST_F(TableViewTest, EngineViewMakesTheScreenAtTableEntryWithoutResizing) {
  TestKWView* v = MakeView<TestKWView>();
  Start(v);
  EXPECT_EQ(game.calls, (Calls{"OnAttach", "InitScreenParams", "OnBeforeInit", "OnScreenReady",
                               "LoadResources", "InitGameData", "OnGameBegin"}));
  RECT r;
  ::GetWindowRect(v->GetSafeHwnd(), &r);
  EXPECT_EQ(game.GetViewState().windowLeft, r.left);
  EXPECT_EQ(game.GetViewState().windowTop, r.top);
}

TEST_F(TableViewTest, RefusedAttachLeavesTimersInputAndPaintingIdle) {
  TestTableView* v = MakeView();
  game.attachResult = 0;
  EXPECT_FALSE(v->AttachGame(&game));
  v->OnInitialUpdate();
  PostMessage(v->GetSafeHwnd(), UM_TABLE_READY, 0, 0);
  SendMessage(v->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  SendMessage(v->GetSafeHwnd(), WM_KEYDOWN, 'A', 1);
  Pump();
  EXPECT_TRUE(DueTimers(1000).empty());
  v->Invalidate(FALSE);
  v->UpdateWindow();
  SendMessage(v->GetSafeHwnd(), WM_TIMER, 77, 0);
  EXPECT_EQ(game.calls, (Calls{"OnAttach"}));
  EXPECT_FALSE(v->IsStarted());
  EXPECT_EQ(game.IsScreenReady(), 0);
}

TEST_F(TableViewTest, ClosedGateOnlyPumpsAndAnOpenGateDrawsTheFrame) {
  TestTableView* v = MakeView();
  Start(v);
  const HWND hwnd = v->GetSafeHwnd();
  m_clock.Advance(30);
  SendMessage(hwnd, WM_TIMER, 0, 0);  // a frame now, so the next gate is 30 ms away
  ::ValidateRect(hwnd, nullptr);
  game.calls.clear();
  const int renders = Renders();
  game.Engine().PushSystemCallback(1000, nullptr);
  m_clock.Advance(10);
  SendMessage(hwnd, WM_TIMER, 0, 0);
  EXPECT_EQ(game.calls, (Calls{"OnCommand 1000"}));
  EXPECT_EQ(Renders(), renders);
  RECT dirty;
  EXPECT_FALSE(::GetUpdateRect(hwnd, &dirty, FALSE));

  g_journal = &game.calls;
  game.Engine().RequestApply(0, game.Engine().MakeApplyParams(5, 0, nullptr, 0), &JournalStep, 0, 0, 0, 2);
  game.Engine().PushSystemCallback(1001, nullptr);
  game.Engine().GetScreen()->Invalidate(10, 20, 110, 70);
  game.calls.clear();
  m_clock.Advance(20);
  game.frameCost = 7;
  SendMessage(hwnd, WM_TIMER, 0, 0);
  g_journal = nullptr;
  EXPECT_EQ(game.calls, (Calls{"OnCommand 1001", "OnFrame", "apply", "TakeRedrawFlag"}));
  EXPECT_EQ(Renders(), renders + 1);
  // Only what the frame changed is repainted.
  ASSERT_TRUE(::GetUpdateRect(hwnd, &dirty, FALSE));
  EXPECT_EQ(dirty, (RECT{10, 20, 110, 70}));
  auto* built = static_cast<TestTableView*>(v);
  const int erases = built->erases;
  v->UpdateWindow();
  EXPECT_EQ(built->erases, erases);  // invalidated without erasing
  // Frame-time word: this frame's 7 ms over a ring of 100 that starts empty.
  EXPECT_EQ(game.GetViewState().averageFrameTime, (7 + 0) / 100);

  // A frame that changes nothing leaves the window alone; its redraw flag was taken, so a
  // change after it is repainted by the next frame.
  game.calls.clear();
  m_clock.Advance(30);
  SendMessage(hwnd, WM_TIMER, 0, 0);
  EXPECT_EQ(game.calls, (Calls{"OnFrame", "TakeRedrawFlag"}));
  EXPECT_FALSE(::GetUpdateRect(hwnd, &dirty, FALSE));
  game.Engine().GetScreen()->Invalidate(0, 0, 5, 5);
  m_clock.Advance(30);
  SendMessage(hwnd, WM_TIMER, 0, 0);
  ASSERT_TRUE(::GetUpdateRect(hwnd, &dirty, FALSE));
  EXPECT_EQ(dirty, (RECT{0, 0, 5, 5}));
}

// Frames repaint only what they changed: after a picture moves twice, the window still shows
// exactly the composed frame, its old places cleared.
TEST_F(TableViewTest, TheWindowShowsEachFrameThoughOnlyItsChangesArePainted) {
  TestTableView* v = MakeView();
  Start(v);
  const HWND hwnd = v->GetSafeHwnd();
  Entity* e = game.Engine().CreateEntity(ENTITY_IMAGE, "e", 20, 20, 10, 10, 0.0, 1, 1, 1.0);
  scenetest::MakeFilled(*e, 0xFFFF0000u);
  ASSERT_NE(e->AddToScreen(game.Engine().GetScreen(), 2), 0u);
  auto frame = [&] {
    m_clock.Advance(30);
    SendMessage(hwnd, WM_TIMER, 0, 0);
    v->UpdateWindow();
  };
  frame();
  e->MoveTo(60, 40);
  e->Redraw();
  frame();
  e->MoveTo(200, 150);
  e->Redraw();
  frame();
  frame();  // nothing changed

  // The view sits at the top-left corner of its top-level parent.
  const platform::Surface* window = platform::GetWindowSurface(hwnd);
  const ScreenTarget composed = game.Engine().GetScreen()->GetBackBuffer();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(composed.width, 320);
  ASSERT_EQ(composed.height, 200);
  int differing = 0;
  for (int y = 0; y < composed.height; ++y)
    for (int x = 0; x < composed.width; ++x)
      if ((window->Pixel(x, y) & 0xFFFFFFu) != (composed.pixels[y * composed.Pitch() + x] & 0xFFFFFFu))
        ++differing;
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(window->Pixel(200, 150) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_NE(window->Pixel(60, 40) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_NE(window->Pixel(20, 20) & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(TableViewTest, FrameTimeAverageStartsLowAndFollowsTheLastHundredFrames) {
  TestTableView* v = MakeView();
  Start(v);
  game.frameWork = true;  // a frame at every interval
  const HWND hwnd = v->GetSafeHwnd();
  auto frame = [&](DWORD cost) {
    game.frameCost = cost;
    m_clock.Advance(30);
    const int before = game.Count("OnFrame");
    SendMessage(hwnd, WM_TIMER, 0, 0);
    EXPECT_EQ(game.Count("OnFrame"), before + 1);
    return game.GetViewState().averageFrameTime;
  };
  EXPECT_EQ(frame(50), 0);  // unfilled slots count as 0: the average starts low
  int average = 0;
  for (int i = 0; i < 100; ++i) average = frame(30);
  EXPECT_EQ(average, 30);
  EXPECT_EQ(frame(130), 31);
}

TEST_F(TableViewTest, HoverTicksEnterTickAndLeaveAndOtherIdsReachTheGame) {
  TestTableView* v = MakeView();
  Start(v);
  game.calls.clear();
  const HWND hwnd = v->GetSafeHwnd();
  const UINT_PTR hover = v->GetHoverTimerId();
  RECT r;
  ::GetWindowRect(hwnd, &r);
  SetCursorPos(r.left + 10, r.top + 10);
  SendMessage(hwnd, WM_TIMER, hover, 0);
  SendMessage(hwnd, WM_TIMER, hover, 0);
  SetCursorPos(r.right + 20, r.bottom + 20);
  SendMessage(hwnd, WM_TIMER, hover, 0);
  SendMessage(hwnd, WM_TIMER, hover, 0);
  SendMessage(hwnd, WM_TIMER, 77, 0);
  SendMessage(hwnd, WM_TIMER, CMJGameTableView2::kMJClockTimerId, 0);
  EXPECT_EQ(game.calls, (Calls{"OnMouseEnter", "OnMouseTick", "OnMouseTick", "OnMouseLeave", "OnTimer 77",
                               "OnTimer 10000"}));
}

TEST_F(TableViewTest, SecondTableEntryLeavesOneHoverTimer) {
  TestTableView* v = MakeView();
  Start(v);
  const UINT_PTR first = v->GetHoverTimerId();
  PostMessage(v->GetSafeHwnd(), UM_TABLE_READY, 0, 0);
  Pump();
  const UINT_PTR second = v->GetHoverTimerId();
  EXPECT_NE(second, first);
  game.Engine().GetScreen()->Invalidate(0, 0, 5, 5);
  EXPECT_EQ(DueTimers(100), (std::vector<UINT_PTR>{0, second}));
  game.calls.clear();
  for (int i = 0; i < 5; ++i) {
    m_clock.Advance(100);
    Pump();
  }
  for (const std::string& call : game.calls) EXPECT_EQ(call.rfind("OnTimer", 0), std::string::npos) << call;
}

TEST_F(TableViewTest, InputBeforeTheScreenIsReadyReachesNothingAndAResizeOnlyKeepsTheSize) {
  TestKWView* v = MakeView<TestKWView>();  // its screen waits for table entry
  ASSERT_TRUE(v->AttachGame(&game));
  v->OnInitialUpdate();
  game.calls.clear();
  const HWND hwnd = v->GetSafeHwnd();
  SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessage(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  SendMessage(hwnd, WM_KEYDOWN, 'A', 1);
  v->SetWindowPos(nullptr, 0, 0, 250, 150, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(game.calls.empty());
  CRect client;
  v->GetClientRect(&client);
  EXPECT_EQ(v->GetPaneWidth(), client.Width());
  EXPECT_EQ(v->GetPaneHeight(), client.Height());
  // Table entry makes the screen at the kept size.
  PostMessage(hwnd, UM_TABLE_READY, 0, 0);
  Pump();
  EXPECT_EQ(game.GetDeviceWidth(), client.Width());
  EXPECT_EQ(game.GetDeviceHeight(), client.Height());
}

TEST_F(TableViewTest, BuiltViewGivesNoWheelMiddleButtonOrDoubleClick) {
  struct Case {
    bool built;
    Calls expected;
  };
  for (const Case& c : {Case{true, {"OnLButtonDown", "OnLButtonUp", "OnLButtonUp"}},
                        Case{false,
                             {"OnLButtonDown", "OnLButtonUp", "OnLButtonDown", "OnLButtonUp", "OnMouseWheel",
                              "OnMButtonDown", "OnMButtonUp"}}}) {
    SCOPED_TRACE(c.built ? "CMJGameTableView2" : "CKWGameTableView");
    ViewGame local;
    game.calls.clear();
    CKWGameTableView* v = c.built ? static_cast<CKWGameTableView*>(MakeView()) : MakeView<TestKWView>();
    ASSERT_TRUE(v->AttachGame(&local));
    v->CreateScreen();
    const HWND hwnd = v->GetSafeHwnd();
    const LPARAM at = MAKELPARAM(20, 30);
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(hwnd, WM_LBUTTONUP, 0, at);
    SendMessage(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessage(hwnd, WM_LBUTTONUP, 0, at);
    SendMessage(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), at);
    SendMessage(hwnd, WM_MBUTTONDOWN, MK_MBUTTON, at);
    SendMessage(hwnd, WM_MBUTTONUP, 0, at);
    Calls input;
    for (const std::string& call : local.calls)
      if (call.rfind("OnL", 0) == 0 || call.rfind("OnM", 0) == 0) input.push_back(call);
    EXPECT_EQ(input, c.expected);
    v->DestroyWindow();
  }
}

TEST_F(TableViewTest, KeyForTheViewReachesTheGameOnceAndAChildsKeyStillReachesTheChild) {
  TestTableView* v = MakeView();
  Start(v);
  const HWND hwnd = v->GetSafeHwnd();
  HWND child = CreateWindowEx(0, "TableViewTestChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hwnd, nullptr,
                              nullptr, nullptr);
  game.calls.clear();
  PostMessage(hwnd, WM_KEYDOWN, 'A', MAKELPARAM(1, 0x1E));
  Pump();
  EXPECT_EQ(game.Count("OnKeyDown"), 1);
  EXPECT_EQ(game.GetMouseInput()->GetState()[MouseInput::kKeyDown], 'A');
  PostMessage(child, WM_KEYDOWN, 'B', MAKELPARAM(1, 0x30));
  Pump();
  EXPECT_EQ(game.Count("OnKeyDown"), 2);
  EXPECT_EQ(game.GetMouseInput()->GetState()[MouseInput::kKeyDown], 'B');
  EXPECT_EQ(g_childMessages, (Calls{"WM_KEYDOWN 66"}));
  // A key of another window is left to its own.
  MSG other{};
  other.hwnd = parent.GetSafeHwnd();
  other.message = WM_KEYDOWN;
  EXPECT_FALSE(v->PreTranslateMessage(&other));
}

TEST_F(TableViewTest, ClockTimerRunsOnceWithTheMahjongIdAndRestartsOnlyWhileRunning) {
  TestTableView* v = MakeView();
  Start(v);
  v->RestartClockTimer();  // stopped: nothing
  EXPECT_EQ(v->GetClockTimerId(), 0u);
  v->StartClockTimer();
  v->StartClockTimer();
  EXPECT_EQ(v->GetClockTimerId(), CMJGameTableView2::kMJClockTimerId);
  std::vector<UINT_PTR> due = DueTimers(1000);
  EXPECT_EQ(std::count(due.begin(), due.end(), CMJGameTableView2::kMJClockTimerId), 1);
  v->RestartClockTimer();
  EXPECT_EQ(v->GetClockTimerId(), CMJGameTableView2::kMJClockTimerId);
  v->BeforeRoundEnd();  // stops the clock
  EXPECT_EQ(v->GetClockTimerId(), 0u);
  due = DueTimers(1000);
  EXPECT_EQ(std::count(due.begin(), due.end(), CMJGameTableView2::kMJClockTimerId), 0);
  v->StopClockTimer();  // again: nothing
  EXPECT_EQ(v->GetClockTimerId(), 0u);
  // The Mahjong operations are reached without knowing the view's class.
  EXPECT_EQ(GetMJTableView(v), static_cast<IMJTableView*>(v));
}

TEST_F(TableViewTest, BaseViewSetsItsClockWithItsOwnIdAndShowsTheCursorOfItsKind) {
  auto* v = new CGameTableView;
  ASSERT_TRUE(v->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 80), &parent, 2, nullptr));
  v->StartClockTimer();
  EXPECT_EQ(v->GetClockTimerId(), CGameTableView::kClockTimerId);
  struct Case {
    int kind;
    const char* cursor;
  };
  for (const Case& c :
       {Case{CGameTableView::CURSOR_ARROW, IDC_ARROW}, Case{CGameTableView::CURSOR_HAND, IDC_HAND},
        Case{CGameTableView::CURSOR_SIZEALL, IDC_SIZEALL}}) {
    v->SetCursorKind(c.kind);
    ::SetCursor(nullptr);
    EXPECT_EQ(SendMessage(v->GetSafeHwnd(), WM_SETCURSOR, 0, HTCLIENT), TRUE);
    EXPECT_EQ(::GetCursor(), LoadCursor(nullptr, c.cursor)) << c.kind;
  }
  // A resize of the base view stretches the background again to the new size.
  HBITMAP picture = CreateCompatibleBitmap(nullptr, 4, 4);
  v->SetBackground(RGB(1, 2, 3), picture);
  v->SetWindowPos(nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER);
  CRect client;
  v->GetClientRect(&client);
  ASSERT_NE(v->GetStretchedBackground(), nullptr);
  EXPECT_EQ(v->GetStretchedBackground()->surface.Width(), client.Width());
  EXPECT_EQ(v->GetStretchedBackground()->surface.Height(), client.Height());
  v->DestroyWindow();
  EXPECT_TRUE(DeleteObject(picture));
}

TEST_F(TableViewTest, TheViewDeletesOnlyItsStretchedCopyNeverTheSkinsPicture) {
  TestTableView* v = MakeView();
  // The skin's picture: 4 x 4, left half red, right half blue.
  HBITMAP picture = CreateCompatibleBitmap(nullptr, 4, 4);
  ASSERT_NE(picture, nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      picture->surface.SetPixel(
          x, y, x < 2 ? platform::ColorToPixel(RGB(200, 0, 0)) : platform::ColorToPixel(RGB(0, 0, 200)));
  const int w = v->GetPaneWidth(), h = v->GetPaneHeight();
  ASSERT_GT(w, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(nullptr, w, h);
  HGDIOBJ old = SelectObject(dc, target);
  CDC cdc;
  cdc.Attach(dc);
  const RECT all{0, 0, w, h};
  // Without a picture the background colour fills the rectangle.
  v->SetBackground(RGB(0, 64, 0), nullptr);
  EXPECT_EQ(v->GetStretchedBackground(), nullptr);
  v->DrawBackground(&cdc, &all);
  EXPECT_EQ(GetPixel(dc, w - 1, h - 1), RGB(0, 64, 0));
  // With one, the view's own copy at the pane's size is drawn.
  v->SetBackground(RGB(0, 64, 0), picture);
  HBITMAP stretched = v->GetStretchedBackground();
  ASSERT_NE(stretched, nullptr);
  EXPECT_NE(stretched, picture);
  EXPECT_EQ(stretched->surface.Width(), w);
  EXPECT_EQ(stretched->surface.Height(), h);
  v->DrawBackground(&cdc, &all);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(dc, w - 1, h - 1), RGB(0, 0, 200));
  cdc.Detach();
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  // Destroying the view leaves the skin's picture whole and the system cursors in place.
  v->DestroyWindow();
  view = nullptr;
  EXPECT_EQ(picture->surface.Width(), 4);  // still the skin's (a freed one fails under the sanitizers)
  EXPECT_EQ(picture->surface.Pixel(3, 3), platform::ColorToPixel(RGB(0, 0, 200)));
  EXPECT_TRUE(DeleteObject(picture));
  EXPECT_NE(LoadCursor(nullptr, IDC_HAND), nullptr);
  ::SetCursor(LoadCursor(nullptr, IDC_HAND));
  EXPECT_EQ(::GetCursor(), LoadCursor(nullptr, IDC_HAND));
}

TEST_F(TableViewTest, DestroyingTheViewShutsTheEngineDownOnce) {
  TestTableView* v = MakeView();
  Start(v);
  v->DestroyWindow();
  view = nullptr;
  EXPECT_EQ(game.Count("OnDestroy"), 1);
  EXPECT_EQ(game.GetMouseInput(), nullptr);
}

}  // namespace
