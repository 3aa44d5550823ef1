#include "engine/core/game_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/console.h"
#include "engine/base/day_log.h"
#include "engine/core/game_view_host.h"
#include "engine/core/mouse_input.h"
#include "engine/core/script_host.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/rich_text.h"
#include "platform/display/display.h"
#include "platform/window/window.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/engine/scene/scene_test_support.h"

namespace {

using enginetest::RecordingGame;

GameViewHost* g_host = nullptr;

LRESULT ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_host) return g_host->HandleMessage(hwnd, message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT ChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A view window at (30, 40) of 200 x 100 that routes its messages through a GameViewHost.
class HostTest : public enginetest::LoggedTest {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    WNDCLASS wc;
    wc.lpfnWndProc = &ViewProc;
    wc.lpszClassName = "EngineTestView";
    RegisterClass(&wc);
    wc.lpfnWndProc = &ChildProc;
    wc.lpszClassName = "EngineTestChild";
    RegisterClass(&wc);
  }
  void SetUp() override {
    m_clock.SetTicks(10000);
    g_host = &host;
    view = CreateWindowEx(0, "EngineTestView", "view", WS_VISIBLE, 30, 40, 200, 100, nullptr, nullptr,
                          nullptr, nullptr);
    host.SetWindow(view);
    Drain();
  }
  void TearDown() override {
    if (IsWindow(view)) DestroyWindow(view);
    g_host = nullptr;
    SetMainWindow(nullptr);
  }
  // Handles every message that is there now.
  void Drain() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!host.PreTranslateMessage(&m)) DispatchMessage(&m);
    }
  }
  // Binds every event of the input's own record to command 1000 + event, so the global events
  // it sends wait in the command queue for GlobalEvents.
  void BindGlobalEvents() {
    ControlRecord* record = game.GetMouseInput()->GetRecord();
    for (int k = 1; k < ControlRecord::kSlots; ++k) record->SetEventCommand(k, 1000 + k);
  }
  // The global events sent since the last look: those a frame tick's pump ran already (the
  // game's OnCommand), then those still queued, taken off the queue (their snapshots released).
  std::vector<int> GlobalEvents() {
    std::vector<int> out;
    if (m_callsLooked > game.calls.size()) m_callsLooked = 0;  // the test cleared them
    for (; m_callsLooked < game.calls.size(); ++m_callsLooked) {
      const std::string& call = game.calls[m_callsLooked];
      if (call.rfind("OnCommand 10", 0) == 0) out.push_back(std::stoi(call.substr(10)) - 1000);
    }
    EngineCore& core = game.Engine();
    for (QueuedCommand c = core.PopCommand(); c.command != 0; c = core.PopCommand()) {
      out.push_back(static_cast<int>(c.command) - 1000);
      core.FinishCommand(c.arg, 1);
    }
    return out;
  }
  int StateWord(int word) const { return game.GetMouseInput()->GetState()[word]; }
  // Attach, initial update and table entry, as the client's view does them.
  void Start() {
    ASSERT_TRUE(host.Attach(&game));
    host.OnInitialUpdate();
    PostMessage(view, UM_TABLE_READY, 0, 0);
    Drain();
  }
  // Moves the clock by ms in steps of 10 ms, handling what comes due at each; the messages the
  // thread took meanwhile (each one a wake-up of a thread that would otherwise sleep).
  int Steps(DWORD ms) {
    int taken = 0;
    for (DWORD t = 0; t < ms; t += 10) {
      m_clock.Advance(10);
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        ++taken;
        if (!host.PreTranslateMessage(&m)) DispatchMessage(&m);
      }
    }
    return taken;
  }
  // Steps until both of the view's timers sleep; false when they still run after 3 s.
  bool UntilAsleep() {
    for (int i = 0; i < 300; ++i) {
      if (!host.FrameTimerRunning() && !host.HoverTimerRunning()) return true;
      Steps(10);
    }
    return false;
  }
  // Steps until a frame is drawn (OnFrame); the milliseconds that took, or -1 after ms.
  int MsUntilFrame(DWORD ms) {
    const int frames = game.Count("OnFrame");
    Drain();
    for (DWORD t = 0;; t += 10) {
      if (game.Count("OnFrame") > frames) return static_cast<int>(t);
      if (t >= ms) return -1;
      Steps(10);
    }
  }
  int IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < game.calls.size(); ++i)
      if (game.calls[i] == name) return static_cast<int>(i);
    return -1;
  }

  RecordingGame game;
  GameViewHost host;
  HWND view = nullptr;
  std::size_t m_callsLooked = 0;
};

TEST_F(HostTest, AttachInitialUpdateAndTableEntryRunInTheContractsOrder) {
  const int refs = ResourceManager::Instance().RefCount();
  Start();
  EXPECT_EQ(game.calls,
            (std::vector<std::string>{"OnAttach", "InitScreenParams", "OnBeforeInit", "OnScreenReady",
                                      "LoadResources", "InitGameData", "OnGameBegin", "OnResized"}));
  // Init: the input object and the script host are the first objects and controls.
  ASSERT_NE(game.GetMouseInput(), nullptr);
  EXPECT_EQ(game.GetMouseInput()->GetRecord()->id, 1u);
  EXPECT_EQ(game.Engine().GetMouseControlId(), 1u);
  EXPECT_EQ(game.Engine().GetObjectCount(), 2);
  EXPECT_NE(game.Engine().FindControl(2), nullptr);
  EXPECT_EQ(ResourceManager::Instance().GetScriptHost()->GetFunctionSets(), 7u);
  EXPECT_EQ(game.Engine().GetFrameInterval(), 30u);
  EXPECT_EQ(ResourceManager::Instance().GetTextRenderer(), &RichText::Shared());
  EXPECT_STREQ(RichText::Shared().Format().face, "宋体");
  EXPECT_EQ(RichText::Shared().Format().size, 20);
  EXPECT_EQ(RichText::Shared().Format().weight, 400);
  EXPECT_EQ(RichText::Shared().Format().wrap, 1u);
  EXPECT_EQ(ResourceManager::Instance().RefCount(), refs + 1);
  // The screen: sizes from the view, its position written into the game.
  EXPECT_EQ(game.IsScreenReady(), 1);
  EXPECT_EQ(game.GetDeviceWidth(), 200);
  EXPECT_EQ(game.GetLogicalHeight(), 100);
  EXPECT_EQ(game.GetViewState().windowLeft, 30);
  EXPECT_EQ(game.GetViewState().windowTop, 40);
  EXPECT_EQ(game.GetEdgeScrollSpeed(), 5);
  EXPECT_TRUE(host.Started());
  EXPECT_GE(host.HoverTimerId(), 19840323u);
  host.OnDestroy();
  EXPECT_EQ(ResourceManager::Instance().RefCount(), refs);
}

TEST_F(HostTest, ARefusedAttachNeverGetsInitScreenOrTimers) {
  game.attachResult = 0;
  EXPECT_FALSE(host.Attach(&game));
  host.OnInitialUpdate();
  PostMessage(view, UM_TABLE_READY, 0, 0);
  Drain();
  m_clock.Advance(1000);
  Drain();
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnAttach"}));
  EXPECT_EQ(game.GetMouseInput(), nullptr);
  EXPECT_EQ(game.IsScreenReady(), 0);
  host.OnDestroy();
  EXPECT_EQ(game.Count("OnDestroy"), 0);
}

TEST_F(HostTest, FrameTimerRunsThePumpEveryTickAndTheFrameEvery30Ms) {
  Start();
  game.calls.clear();
  game.Engine().PushSystemCallback(1000, nullptr);
  m_clock.Advance(30);
  Drain();  // the gate opens: pump, then the frame, then a paint
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnCommand 1000", "OnFrame"}));
  game.calls.clear();
  game.Engine().PushSystemCallback(1001, nullptr);
  m_clock.Advance(29);
  host.FrameTick();  // 29 ms later: the pump only
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnCommand 1001"}));
  m_clock.Advance(1);
  game.Engine().PushSystemCallback(1002, nullptr);
  host.FrameTick();
  EXPECT_EQ(game.calls.back(), "OnFrame");
  // A tick with nothing to run or draw makes no frame, however long ago the last one was.
  game.calls.clear();
  m_clock.Advance(60);
  host.FrameTick();
  EXPECT_TRUE(game.calls.empty());
  EXPECT_EQ(game.GetMouseInput() != nullptr, true);
  host.OnDestroy();
}

// An Apply step written into the game's call journal.
std::vector<std::string>* g_calls = nullptr;
int JournalTick(Entity*, ApplyParams*, ApplyHost*, DWORD) {
  if (g_calls) g_calls->push_back("apply");
  return 0;
}

TEST_F(HostTest, OnTheTickCountTheAppliesRunInsideTheFrameGateAfterTheFrameLogic) {
  Start();
  g_calls = &game.calls;
  game.Engine().GetScreen()->Invalidate(0, 0, 10, 10);
  m_clock.Advance(30);
  Drain();  // a frame: the gate shuts for 30 ms
  game.Engine().RequestApply(0, game.Engine().MakeApplyParams(5, 0, nullptr, 0), &JournalTick, 0, 0, 0, 2);
  game.calls.clear();
  for (int i = 0; i < 5; ++i) {
    m_clock.Advance(5);
    Drain();
  }
  EXPECT_TRUE(game.calls.empty());  // due, but the frame gate is shut
  m_clock.Advance(5);
  Drain();
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnFrame", "apply"}));
  g_calls = nullptr;
  host.OnDestroy();
}

TEST_F(HostTest, InTheTimerCallbackModeDueAppliesRunFirstOnEveryTick) {
  EngineClock::SetTickCountMode(0);
  Start();
  EngineClock::SetTickCountMode(1);
  g_calls = &game.calls;
  // The window system raises the 5 ms timer to its 10 ms minimum, as Windows does.
  game.Engine().GetScreen()->Invalidate(0, 0, 10, 10);
  m_clock.Advance(10);
  Drain();  // the first tick through the timer callback opens the frame gate
  EXPECT_EQ(game.calls.back(), "OnFrame");
  game.Engine().RequestApply(0, game.Engine().MakeApplyParams(5, 0, nullptr, 0), &JournalTick, 0, 0, 0, 2);
  game.Engine().PushSystemCallback(1000, nullptr);
  game.calls.clear();
  for (int i = 0; i < 3; ++i) {
    m_clock.Advance(10);
    Drain();
  }
  // Every tick steps the Apply before the pump; the third tick opens the gate again, and the
  // Apply does not run a second time inside it.
  EXPECT_EQ(game.calls, (std::vector<std::string>{"apply", "OnCommand 1000", "apply", "apply", "OnFrame"}));
  g_calls = nullptr;
  host.OnDestroy();
}

TEST_F(HostTest, PaintAfterAFramePresentsTheComposedPicture) {
  Start();
  m_clock.Advance(30);
  Drain();
  const platform::Surface* surface = platform::GetWindowSurface(view);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->Pixel(0, 0), 0xFF000000u);  // the screen's black background
  EXPECT_EQ(surface->Pixel(199, 99), 0xFF000000u);
  host.OnDestroy();
}

TEST_F(HostTest, AfterCleanupNoTickReachesTheGameAndPaintingDrawsNothing) {
  game.fixedWidth = 100;  // the frame is stretched into the device buffer, which outlives Cleanup
  game.fixedHeight = 50;
  Start();
  // Something to draw, so the frame is composed and stretched into the device buffer.
  game.Engine().GetScreen()->Invalidate(0, 0, 100, 50);
  m_clock.Advance(30);
  Drain();
  EXPECT_EQ(game.Count("OnFrame"), 1);
  HDC probe = GetDC(view);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT whole{0, 0, 200, 100};
  FillRect(probe, &whole, red);
  DeleteObject(red);
  game.Present(probe);  // the composed frame (the black background) covers the red
  ReleaseDC(view, probe);
  ASSERT_EQ(platform::GetWindowSurface(view)->Pixel(5, 5), 0xFF000000u);
  host.OnDestroy();
  EXPECT_EQ(game.Count("OnDestroy"), 1);
  EXPECT_EQ(game.Engine().GetControlCount(), 0);
  EXPECT_EQ(game.GetMouseInput(), nullptr);
  game.calls.clear();
  m_clock.Advance(1000);
  Drain();
  EXPECT_TRUE(game.calls.empty());
  // Paint the window white, then let the game present: nothing of the freed buffers shows.
  HDC dc = GetDC(view);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT all{0, 0, 200, 100};
  FillRect(dc, &all, white);
  DeleteObject(white);
  EXPECT_EQ(game.Present(dc), 0);
  ReleaseDC(view, dc);
  EXPECT_EQ(platform::GetWindowSurface(view)->Pixel(5, 5), 0xFFFFFFFFu);
  // Input after cleanup goes nowhere (the input object is gone), and so do cursor requests.
  SendMessage(view, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  game.OnLButtonDown(0, 1, 1);
  EXPECT_EQ(game.Engine().GetMouseInput(), nullptr);
  game.SetCursorImage("hand");
  game.SetSystemCursor(32512);
}

// Destroyed after Init without Cleanup: the resource manager gets its reference back and keeps
// no pointer to the script host that the engine deletes.
TEST(GameObjectLife, DestroyedWithoutCleanupGivesBackWhatInitTook) {
  ResourceManager& rm = ResourceManager::Instance();
  rm.AddRef();  // someone else's reference: the manager lives on, so its fields are what shows
  const int refs = rm.RefCount();
  {
    RecordingGame game;
    game.Init();
    EXPECT_EQ(rm.RefCount(), refs + 1);
    ASSERT_NE(rm.GetScriptHost(), nullptr);
  }
  EXPECT_EQ(rm.RefCount(), refs);
  EXPECT_EQ(rm.GetScriptHost(), nullptr);
  // Cleaned up (twice), then destroyed: the reference is given back once only, and the deleted
  // script host is forgotten there too.
  {
    RecordingGame game;
    game.Init();
    game.Cleanup();
    EXPECT_EQ(rm.GetScriptHost(), nullptr);
    game.Cleanup();
  }
  EXPECT_EQ(rm.RefCount(), refs);
  rm.ReleaseAll();
}

// The application holds its game object in static storage, made before anything asked for the
// resource manager: at exit the game, started and never cleaned up, gives its reference back to a
// manager that still exists (the sanitizer build sees a walk of the manager's freed table).
TEST(GameObjectLife, AGameOfStaticStorageStillFindsTheManagerAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no manager made yet
  EXPECT_EXIT(
      {
        static RecordingGame game;
        game.Init();
        ResourceManager::Instance().RegisterResource("table.bmp", nullptr, ".imge", false, 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(HostTest, DestroyingTheViewCleansUpOnce) {
  Start();
  DestroyWindow(view);
  EXPECT_EQ(game.Count("OnDestroy"), 1);
  EXPECT_EQ(game.Engine().GetEntityCount(), 0);
}

TEST_F(HostTest, MouseMovesAreScaledToAFixedLogicalScreenAndButtonsAreNot) {
  game.fixedWidth = 100;
  game.fixedHeight = 50;
  SendMessage(view, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));  // before the screen: not forwarded
  Start();
  EXPECT_EQ(game.GetLogicalWidth(), 100);
  EXPECT_EQ(game.GetDeviceWidth(), 200);
  BindGlobalEvents();
  EXPECT_EQ(StateWord(MouseInput::kX), 0);
  SendMessage(view, WM_MOUSEMOVE, 0, MAKELPARAM(199, 99));
  EXPECT_EQ(StateWord(MouseInput::kX), 99);
  EXPECT_EQ(StateWord(MouseInput::kY), 49);
  SendMessage(view, WM_LBUTTONDOWN, 1, MAKELPARAM(199, 99));
  // The double click arrives as a second press; with no control under the pointer the click
  // timer never restarted, so it is a plain press.
  SendMessage(view, WM_LBUTTONDBLCLK, 1, MAKELPARAM(3, 4));
  SendMessage(view, WM_RBUTTONUP, 0, MAKELPARAM(3, 4));
  EXPECT_EQ(GlobalEvents(), (std::vector<int>{MEV_MOVE, MEV_PRESS, MEV_PRESS, MEV_RIGHT_RELEASE}));

  // Resizing keeps the fixed logical size and rebuilds only the device side.
  game.calls.clear();
  MoveWindow(view, 30, 40, 300, 150, FALSE);
  EXPECT_EQ(game.GetLogicalWidth(), 100);
  EXPECT_EQ(game.GetDeviceWidth(), 300);
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnResized"}));
  SendMessage(view, WM_MOUSEMOVE, 0, MAKELPARAM(150, 75));
  EXPECT_EQ(StateWord(MouseInput::kX), 50);
  EXPECT_EQ(StateWord(MouseInput::kY), 25);
  host.OnDestroy();
}

TEST_F(HostTest, InputPlayedIntoTheDisplayReachesTheEngineThroughTheWindow) {
  // The whole road a person's input takes: the display, the window's queue, the view host, the
  // engine's input object.
  Start();
  BindGlobalEvents();
  using platform::DisplayInput;
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::MouseMove(123, 45)));
  Drain();
  EXPECT_EQ(StateWord(MouseInput::kX), 123);
  EXPECT_EQ(StateWord(MouseInput::kY), 45);
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::ButtonDown(1, 123, 45)));
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::ButtonUp(1, 123, 45)));
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::MouseMove(10, 20)));
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::ButtonDown(3, 10, 20)));
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::ButtonUp(3, 10, 20)));
  Drain();
  EXPECT_EQ(StateWord(MouseInput::kX), 10);
  EXPECT_EQ(StateWord(MouseInput::kY), 20);
  const std::vector<int> events = GlobalEvents();
  for (int wanted : {MEV_MOVE, MEV_PRESS, MEV_RELEASE, MEV_RIGHT_PRESS, MEV_RIGHT_RELEASE})
    EXPECT_NE(std::find(events.begin(), events.end(), wanted), events.end()) << "event " << wanted;
  EXPECT_LT(std::find(events.begin(), events.end(), MEV_PRESS) - events.begin(),
            std::find(events.begin(), events.end(), MEV_RIGHT_PRESS) - events.begin());
  host.OnDestroy();
}

TEST_F(HostTest, EqualSizesPassThePointAndAResizeFollowsTheWindow) {
  Start();
  SendMessage(view, WM_MOUSEMOVE, 0, MAKELPARAM(123, 45));
  EXPECT_EQ(StateWord(MouseInput::kX), 123);
  EXPECT_EQ(StateWord(MouseInput::kY), 45);
  MoveWindow(view, 30, 40, 160, 90, FALSE);
  EXPECT_EQ(game.GetLogicalWidth(), 160);
  EXPECT_EQ(game.GetDeviceHeight(), 90);
  m_clock.Advance(30);
  Drain();
  EXPECT_EQ(platform::GetWindowSurface(view)->Pixel(159, 89), 0xFF000000u);
  host.OnDestroy();
}

TEST_F(HostTest, KeysForTheViewOrItsChildrenGoStraightToTheView) {
  Start();
  HWND child = CreateWindowEx(0, "EngineTestChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, view, nullptr,
                              nullptr, nullptr);
  PostMessage(child, WM_KEYDOWN, 'A', MAKELPARAM(1, 0x1E));
  Drain();
  EXPECT_EQ(StateWord(MouseInput::kKeyDown), 'A');
  EXPECT_EQ(StateWord(MouseInput::kRepeat), 1);
  EXPECT_EQ(StateWord(MouseInput::kKeyFlags), 0x1E);
  MSG other{};
  other.hwnd = nullptr;
  other.message = WM_KEYUP;
  EXPECT_FALSE(host.PreTranslateMessage(&other));
  SetCursor(nullptr);
  EXPECT_EQ(SendMessage(view, WM_SETCURSOR, 0, 0), FALSE);
  EXPECT_EQ(GetCursor(), game.GetMouseInput()->GetCursor());  // the input's cursor is shown again
  host.OnDestroy();
}

TEST_F(HostTest, HoverTimerReportsEnteringTicksAndLeaving) {
  Start();
  game.calls.clear();
  SetCursorPos(50, 60);  // inside the view at (30, 40)-(230, 140)
  host.OnTimer(host.HoverTimerId());
  host.OnTimer(host.HoverTimerId());
  SetCursorPos(5, 5);
  host.OnTimer(host.HoverTimerId());
  host.OnTimer(host.HoverTimerId());
  host.OnTimer(77);
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnMouseEnter", "OnMouseTick", "OnMouseTick",
                                                  "OnMouseLeave", "OnTimer 77"}));
  EXPECT_EQ(StateWord(MouseInput::kX), MouseInput::kLeftWindow);  // moved out of the window
  host.OnDestroy();
}

// With nothing due, the view's timers sleep: a whole minute passes without one message for the
// thread. Whatever makes work due again, here from a game timer's tick, gets its frame at once,
// well within one frame interval, and once the work is done the timers sleep again.
TEST_F(HostTest, AnIdleViewSleepsAndWorkMadeDueGetsItsFrameWithinAFrameInterval) {
  Entity* e = nullptr;
  UINT suspended = 0;
  const struct Case {
    const char* name;
    std::function<void()> make;  // run in the game's OnTimer
  } cases[] = {
      {"a queued command", [&] { game.Engine().PushSystemCallback(1000, nullptr); }},
      {"an Apply",
       [&] {
         game.Engine().RequestApply(0, game.Engine().MakeApplyParams(30, 0, nullptr, 0), nullptr, 0, 0, 0, 2);
       }},
      {"a suspended Apply restarted", [&] { game.Engine().RestartApply(suspended); }},
      {"an Event", [&] { game.Engine().PostEvent(Event{}); }},
      {"an entity changed",
       [&] {
         e->MoveBy(3, 0);
         e->Redraw();
       }},
      {"the game's frame work", [&] { game.frameWork = true; }},
  };
  Start();
  e = game.Engine().CreateEntity(ENTITY_IMAGE, "e", 20, 20, 10, 10, 0.0, 1, 1, 1.0);
  scenetest::MakeFilled(*e, 0xFFFF0000u);
  ASSERT_NE(e->AddToScreen(game.Engine().GetScreen(), 2), 0u);
  // A suspended Apply waits for its restart: it keeps no timer running.
  suspended =
      game.Engine().RequestApply(0, game.Engine().MakeApplyParams(30, 0, nullptr, 0), nullptr, 0, 0, 1, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(UntilAsleep());
    const int renders = game.Engine().GetScreen()->GetRenderCount();
    const int frames = game.Count("OnFrame");
    EXPECT_EQ(Steps(60000), 0) << "a message within the idle minute";
    EXPECT_EQ(game.Engine().GetScreen()->GetRenderCount(), renders);
    EXPECT_EQ(game.Count("OnFrame"), frames);

    game.onTimer = [&](UINT_PTR id) {
      if (id == 77) c.make();
    };
    SetTimer(view, 77, 1000, nullptr);
    EXPECT_EQ(Steps(990), 0);
    m_clock.Advance(10);  // the game's timer comes due
    const int at = MsUntilFrame(100);
    EXPECT_GE(at, 0) << "no frame";
    EXPECT_LE(at, 30);
    KillTimer(view, 77);
    game.onTimer = nullptr;
    if (game.frameWork) {
      // While the game has frame work of its own, a frame comes every interval.
      const int before = game.Count("OnFrame");
      Steps(300);
      EXPECT_EQ(game.Count("OnFrame"), before + 10);
      game.frameWork = false;
    }
  }
  ASSERT_TRUE(UntilAsleep());
  host.OnDestroy();
}

// Input wakes the sleeping view: a click's commands run at once. The hover timer sees the pointer
// come in and then rests while the pointer does, its leaving tracked; a held key keeps it timing
// the repetition.
TEST_F(HostTest, InputWakesTheViewAndTheHoverTimerSleepsWhileThePointerRests) {
  Start();
  BindGlobalEvents();
  ASSERT_TRUE(UntilAsleep());
  using platform::DisplayInput;
  game.calls.clear();
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::MouseMove(50, 30)));
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::ButtonDown(1, 50, 30)));
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::ButtonUp(1, 50, 30)));
  Drain();
  // The press and the click went through the game's pump at once, not a timer period later.
  EXPECT_NE(IndexOf("OnCommand " + std::to_string(1000 + MEV_PRESS)), -1);
  EXPECT_NE(IndexOf("OnCommand " + std::to_string(1000 + MEV_CLICK)), -1);
  EXPECT_EQ(game.Engine().GetSystemCallbackCount(), 0);
  EXPECT_TRUE(host.HoverTimerRunning());
  Steps(100);
  EXPECT_EQ(game.Count("OnMouseEnter"), 1);
  EXPECT_FALSE(host.HoverTimerRunning());
  EXPECT_EQ(Steps(10000), 0);

  // A key held down is timed for its repetition on the hover ticks until it is let go.
  const int ticks = game.Count("OnMouseTick");
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::KeyDown('A')));
  Drain();
  Steps(1000);
  EXPECT_EQ(game.Count("OnMouseTick"), ticks + 10);
  EXPECT_NE(IndexOf("OnCommand " + std::to_string(1000 + MEV_KEY_REPEAT)), -1);
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::KeyUp('A')));
  Steps(100);
  EXPECT_FALSE(host.HoverTimerRunning());

  host.OnDestroy();
}

// The pointer leaving the resting view wakes the hover timer: the game is told the pointer left
// although its last known point lies inside the view (the display reports no point outside), and
// the timer rests again. Coming back, the pointer enters once more.
TEST_F(HostTest, ThePointerLeavingTheRestingViewIsToldTheGameAndTheHoverTimerRestsAgain) {
  Start();
  using platform::DisplayInput;
  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::MouseMove(50, 30)));
  Drain();
  ASSERT_TRUE(UntilAsleep());
  ASSERT_EQ(game.Count("OnMouseEnter"), 1);
  game.calls.clear();

  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::MouseLeave()));
  Drain();
  EXPECT_TRUE(host.HoverTimerRunning());
  Steps(100);
  EXPECT_EQ(game.Count("OnMouseLeave"), 1);
  EXPECT_EQ(StateWord(MouseInput::kX), MouseInput::kLeftWindow);
  ASSERT_TRUE(UntilAsleep());
  EXPECT_EQ(Steps(10000), 0);
  EXPECT_EQ(game.Count("OnMouseLeave"), 1);

  ASSERT_TRUE(platform::InjectInput(view, DisplayInput::MouseMove(60, 30)));
  Drain();
  Steps(100);
  EXPECT_EQ(game.Count("OnMouseEnter"), 1);
  ASSERT_TRUE(UntilAsleep());
  host.OnDestroy();
}

TEST_F(HostTest, CompositionStopsWhileTheMainWindowIsHidden) {
  Start();
  SetMainWindow(view);
  const int renders = game.Engine().GetScreen()->GetRenderCount();
  ShowWindow(view, SW_HIDE);
  game.Compose();
  EXPECT_EQ(game.Engine().GetScreen()->GetRenderCount(), renders);
  ShowWindow(view, SW_SHOW);
  game.Compose();
  EXPECT_EQ(game.Engine().GetScreen()->GetRenderCount(), renders + 1);
  host.OnDestroy();
}

TEST(FrameTimeRing, AverageCountsUnfilledEntriesAsZero) {
  GameViewHost host;
  int average = 0;
  for (int i = 0; i < 50; ++i) average = host.AverageFrameTime(20);
  EXPECT_EQ(average, 10);
  for (int i = 0; i < 100; ++i) average = host.AverageFrameTime(7);
  EXPECT_EQ(average, 7);
}

class GameLogTest : public enginetest::LoggedTest {};

TEST_F(GameLogTest, LogWritesOnlyWhileTheFlagIsSet) {
  RecordingGame game;
  game.Log("one");
  EXPECT_EQ(game.OnConsoleCommand("/logon"), 1);
  game.Log("two");
  EXPECT_EQ(game.OnConsoleCommand("/logon "), 0);
  EXPECT_EQ(game.OnConsoleCommand("/logoff"), 1);
  game.Log("three");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"two"}));
}

TEST_F(GameLogTest, ConsoleWordsSetTheirFlags) {
  RecordingGame game;
  EXPECT_EQ(game.OnConsoleCommand("/showfps"), 1);
  EXPECT_EQ(game.GetShowFrameTime(), 1);
  game.OnConsoleCommand("/hidefps");
  EXPECT_EQ(game.GetShowFrameTime(), 0);
  game.OnConsoleCommand("/invalidate fullscreen");
  EXPECT_EQ(game.Engine().GetScreen()->GetFullRedraw(), 1);
  game.OnConsoleCommand("/invalidate need");
  EXPECT_EQ(game.Engine().GetScreen()->GetFullRedraw(), 0);
  game.OnConsoleCommand("/show invalidatearea");
  EXPECT_EQ(game.GetShowInvalidAreas(), 1);
  game.OnConsoleCommand("/hide invalidatearea");
  EXPECT_EQ(game.GetShowInvalidAreas(), 0);
  EXPECT_EQ(game.OnConsoleCommand(std::string(kHiddenConsoleWord).c_str()), 1);
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnHiddenCommand"}));
  EXPECT_EQ(game.OnConsoleCommand(nullptr), 0);
  EXPECT_EQ(game.OnConsoleCommand("/endgame"), 1);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
}

TEST_F(GameLogTest, InitAndCleanupWriteTheirLinesWithTheFlag) {
  RecordingGame game;
  game.SetLogFlag(1);
  game.Init();
  game.Cleanup();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"GameBase系统初始化开始...", "GameBase系统清理完毕...!"}));
}

TEST_F(GameLogTest, FixedLogicalSizeOfZeroWarns) {
  RecordingGame game;
  game.SetLogFlag(1);
  game.SetFixedLogicalSize(1, 0, 0);
  game.InitScreen(nullptr, 40, 30);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"GameBase初始化屏幕...", "警告，0值初始化逻辑屏幕!",
                                                  "GameBase图形引擎初始化完毕...!"}));
  EXPECT_EQ(game.IsScreenReady(), 1);
  EXPECT_EQ(game.GetDeviceWidth(), 40);
}

TEST(ShowLastError, ShowsTheErrorTextInAnErrorBox) {
  std::vector<platform::MessageBoxCall> calls;
  platform::SetMessageBoxHandler([&](const platform::MessageBoxCall& call) {
    calls.push_back(call);
    return IDOK;
  });
  errno = ENOENT;
  ShowLastError("打开文件");
  platform::SetMessageBoxHandler(nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "错误");
  EXPECT_EQ(calls[0].type & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(calls[0].text.rfind("打开文件 由于以下错误而失败: ", 0), 0u);
  EXPECT_GT(calls[0].text.size(), std::string("打开文件 由于以下错误而失败: ").size());
}

}  // namespace
