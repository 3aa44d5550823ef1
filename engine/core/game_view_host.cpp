#include "engine/core/game_view_host.h"

#include <algorithm>
#include <vector>

#include "engine/core/mouse_input.h"
#include "engine/resources/resource_manager.h"
#include "platform/base/rect.h"
#include "platform/window/idle.h"

namespace {

// Hosts whose frame timer runs through FrameTimerProc (the timer-callback mode), found by window.
std::vector<GameViewHost*>& CallbackHosts() {
  static std::vector<GameViewHost*> hosts;
  return hosts;
}

void ForgetCallbackHost(GameViewHost* host) {
  auto& hosts = CallbackHosts();
  hosts.erase(std::remove(hosts.begin(), hosts.end(), host), hosts.end());
}

}  // namespace

void GameViewHost::FrameTimerProc(HWND hwnd, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
  for (GameViewHost* host : CallbackHosts())
    if (host->m_view == hwnd) {
      host->OnTimer(id);
      return;
    }
}

GameViewHost::~GameViewHost() {
  ForgetCallbackHost(this);
  if (m_idleAdded) platform::RemoveIdleFunction(&GameViewHost::Idle, this);
  if (m_game) m_game->SetHost(nullptr);
}

BOOL GameViewHost::Attach(GameBase* game) {
  m_game = game;
  if (!game) return FALSE;
  game->SetHost(this);
  if (!game->OnAttach()) return FALSE;  // refused: no Init, no screen, no timers
  game->InitScreenParams();
  game->OnBeforeInit();
  game->Init();
  m_attached = true;
  return TRUE;
}

void GameViewHost::MakeScreen() {
  if (!m_attached || m_screenMade || m_started) return;
  HDC dc = GetDC(m_view);
  m_game->InitScreen(dc, m_clientWidth, m_clientHeight);
  WriteWindowPosition();
  m_game->OnScreenReady();
  m_game->LoadResources();
  ReleaseDC(m_view, dc);
  m_screenMade = true;
}

void GameViewHost::WriteWindowPosition() {
  RECT r;
  if (!GetWindowRect(m_view, &r)) return;
  m_viewState.windowLeft = r.left;
  m_viewState.windowTop = r.top;
  m_game->SetViewState(m_viewState);
}

void GameViewHost::OnInitialUpdate() {
  if (m_screenAtInitialUpdate) MakeScreen();
}

void GameViewHost::OnTableReady() {
  if (!m_attached || m_cleanedUp) return;
  if (!m_screenAtInitialUpdate) MakeScreen();
  m_timerCallbackMode = !EngineClock::IsTickCountMode();
  StartFrameTimer();
  // A second table entry must not leave the first hover timer running: its ticks would reach
  // the game's OnTimer as a timer of the game's own.
  if (m_hoverTimer) KillTimer(m_view, m_hoverTimer);
  // The hover id comes from the engine's unique ids (19840323 first), far above the small ids of
  // the game's own timers, which reach the game's OnTimer.
  m_hoverTimer = ResourceManager::Instance().NewUniqueId();
  m_hoverCheck = true;  // where the pointer is, is not known yet
  m_hoverTimerOn = false;
  StartHoverTimer();
  if (!m_idleAdded) platform::AddIdleFunction(&GameViewHost::Idle, this);
  m_idleAdded = true;
  m_game->InitGameData();
  m_game->OnGameBegin();
  m_started = true;
  if (m_screenAtInitialUpdate) m_game->OnResized();
}

void GameViewHost::StartFrameTimer() {
  // On the tick count (the game's mode) the frame timer is a plain 1 ms window timer; otherwise
  // a 5 ms timer callback that runs the due Applies first on every tick.
  if (m_timerCallbackMode) {
    if (std::find(CallbackHosts().begin(), CallbackHosts().end(), this) == CallbackHosts().end())
      CallbackHosts().push_back(this);
    SetTimer(m_view, kFrameTimerId, 5, &GameViewHost::FrameTimerProc);
  } else {
    SetTimer(m_view, kFrameTimerId, 1, nullptr);
  }
  m_frameTimerOn = true;
}

void GameViewHost::StartHoverTimer() {
  if (m_hoverTimerOn || !m_hoverTimer) return;
  SetTimer(m_view, m_hoverTimer, 100, nullptr);
  m_hoverTimerOn = true;
}

void GameViewHost::OnIdle() {
  if (!m_started || m_cleanedUp) return;
  const bool frames = m_game->NeedsFrames();
  if (frames && !m_frameTimerOn) {
    StartFrameTimer();
    // Work that came while the timer slept is not left waiting a timer period: the first tick
    // is taken as soon as the thread looks at its queue again.
    PostMessage(m_view, WM_TIMER, kFrameTimerId, 0);
  } else if (!frames && m_frameTimerOn && !m_game->Engine().IsFrameGateShut()) {
    // It sleeps only once the gate is open again: what comes before is drawn the moment the gate
    // opens, on the ticks of a timer that never stopped.
    KillTimer(m_view, kFrameTimerId);
    m_frameTimerOn = false;
  }
  // The input's timing moves only with ticks while the pointer is inside.
  const bool hover = m_hoverCheck || (m_inside && m_game->NeedsMouseTicks());
  if (hover) {
    StartHoverTimer();
  } else if (m_hoverTimerOn) {
    KillTimer(m_view, m_hoverTimer);
    m_hoverTimerOn = false;
  }
}

void GameViewHost::OnTimer(UINT_PTR id) {
  if (!m_attached || m_cleanedUp) return;
  if (id == kFrameTimerId) {
    FrameTick();
  } else if (m_hoverTimer && id == m_hoverTimer) {
    HoverTick();
  } else {
    m_game->OnTimer(id);
  }
}

void GameViewHost::FrameTick() {
  EngineCore& engine = m_game->Engine();
  const bool due = m_game->NeedsFrames();  // a command the pump runs now counts
  if (m_timerCallbackMode && engine.HasPendingWork()) engine.RunApplies();
  m_game->PumpCallbacks();
  // A tick with nothing to run or draw leaves the gate as it is: no empty frame shuts it, so work
  // that comes later is drawn as soon as the gate allows.
  if (!due && !m_game->NeedsFrames()) return;
  if (!m_game->IsFrameDue()) return;
  const DWORD t0 = m_clock.Update();
  m_game->OnFrame();
  if (!m_timerCallbackMode && engine.HasPendingWork()) engine.RunApplies();
  m_game->Compose();
  // The view repaints only after a frame that changed something, and only where it changed: an
  // idle table costs no copy of its pixels to the window.
  RECT changed;
  const bool hasChanged = m_game->TakeChangedDeviceRect(&changed);
  if (m_game->TakeRedrawFlag() && hasChanged) InvalidateRect(m_view, &changed, FALSE);
  const DWORD elapsed = m_clock.Update() - t0;
  m_viewState.averageFrameTime = AverageFrameTime(elapsed);
  m_game->SetViewState(m_viewState);
}

void GameViewHost::HoverTick() {
  POINT p;
  RECT r;
  GetCursorPos(&p);
  GetWindowRect(m_view, &r);
  // After WM_MOUSELEAVE, with no mouse message since, the pointer is over no part of the view
  // although its last known point may still lie inside: it has left.
  if (!m_leftView && PtInRect(&r, p)) {
    if (!m_inside) {
      m_inside = true;
      m_game->OnMouseEnter();
    }
    m_game->OnMouseTick(m_hoverTimer);
  } else if (m_inside) {
    m_inside = false;
    m_game->OnMouseLeave();
  }
  m_hoverCheck = false;
  // Resting inside, the pointer's leaving comes as WM_MOUSELEAVE, so no tick need watch for it;
  // once it has left, the next mouse message to the view looks again.
  if (m_inside && !m_leaveTracked && !m_cleanedUp) {
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_view;
    m_leaveTracked = TrackMouseEvent(&track) != FALSE;
  }
}

void GameViewHost::OnMouseLeaveMessage() {
  m_leaveTracked = false;
  m_leftView = true;
  m_hoverCheck = true;
}

void GameViewHost::OnSize(int cx, int cy) {
  m_clientWidth = cx;
  m_clientHeight = cy;
  if (!m_game || !m_game->IsScreenReady() || m_cleanedUp) return;
  HDC dc = GetDC(m_view);
  m_game->OnSize(dc, cx, cy);
  WriteWindowPosition();
  if (m_started) m_game->OnResized();
  ReleaseDC(m_view, dc);
}

void GameViewHost::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_view, &ps);
  if (m_game) m_game->Present(dc);
  EndPaint(m_view, &ps);
}

BOOL GameViewHost::OnSetCursor() {
  if (m_game && !m_cleanedUp)
    if (MouseInput* input = m_game->GetMouseInput()) input->OnSetCursor();
  return FALSE;
}

bool GameViewHost::OnInputMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_game || !m_game->IsScreenReady() || m_cleanedUp) return false;
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    // The pointer is over the view: the hover tick looks unless it knows it inside and tracked.
    m_leftView = false;
    if (!m_inside || !m_leaveTracked) m_hoverCheck = true;
  }
  const UINT flags = static_cast<UINT>(wParam);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_MOUSEMOVE:
      m_game->OnMouseMove(flags, x, y);
      return true;
    case WM_MOUSEWHEEL:
      m_game->OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), x, y);
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      m_game->OnLButtonDown(flags, x, y);
      return true;
    case WM_LBUTTONUP:
      m_game->OnLButtonUp(flags, x, y);
      return true;
    case WM_MBUTTONDOWN:
      m_game->OnMButtonDown(flags, x, y);
      return true;
    case WM_MBUTTONUP:
      m_game->OnMButtonUp(flags, x, y);
      return true;
    case WM_RBUTTONDOWN:
      m_game->OnRButtonDown(flags, x, y);
      return true;
    case WM_RBUTTONUP:
      m_game->OnRButtonUp(flags, x, y);
      return true;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      // lParam: repeat count in the low word, the key flags in the high word.
      const UINT repeat = LOWORD(static_cast<DWORD_PTR>(lParam));
      const UINT keyFlags = HIWORD(static_cast<DWORD_PTR>(lParam));
      if (message == WM_KEYDOWN)
        m_game->OnKeyDown(static_cast<UINT>(wParam), repeat, keyFlags);
      else
        m_game->OnKeyUp(static_cast<UINT>(wParam), repeat, keyFlags);
      return true;
    }
    default:
      return false;
  }
}

bool GameViewHost::PreTranslateMessage(const MSG* msg) {
  if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || !m_view) return false;
  bool ours = false;
  for (HWND h = msg->hwnd; h && !ours; h = GetParent(h)) ours = h == m_view;
  if (!ours) return false;
  SendMessage(m_view, msg->message, msg->wParam, msg->lParam);
  return msg->hwnd == m_view;
}

void GameViewHost::OnDestroy() {
  if (m_attached && !m_cleanedUp) {
    m_cleanedUp = true;
    m_game->Cleanup();
  }
  KillTimers();
}

void GameViewHost::KillTimers() {
  if (m_idleAdded) platform::RemoveIdleFunction(&GameViewHost::Idle, this);
  m_idleAdded = false;
  m_frameTimerOn = m_hoverTimerOn = false;
  if (!m_view) return;
  KillTimer(m_view, kFrameTimerId);
  ForgetCallbackHost(this);
  if (m_hoverTimer) KillTimer(m_view, m_hoverTimer);
}

// Over the whole ring of 100: slots not yet filled count as 0, so the average starts low (kept:
// the overlay's figure means "the last 100 frames").
int GameViewHost::AverageFrameTime(DWORD elapsed) {
  m_frameIndex %= 100;
  m_frameTimes[m_frameIndex] = elapsed;
  ++m_frameIndex;
  std::int64_t sum = 0;
  for (DWORD t : m_frameTimes) sum += static_cast<std::int32_t>(t);
  return static_cast<int>(sum / 100);
}

LRESULT GameViewHost::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_view) m_view = hwnd;
  switch (message) {
    case UM_TABLE_READY:
      OnTableReady();
      return 0;
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_SIZE:
      OnSize(LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)));
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_SETCURSOR:
      return OnSetCursor();
    case WM_MOUSELEAVE:
      OnMouseLeaveMessage();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    default:
      break;
  }
  if (OnInputMessage(message, wParam, lParam)) {
    if (message == WM_KEYDOWN || message == WM_KEYUP) return DefWindowProc(hwnd, message, wParam, lParam);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
