// The host side of the engine: what a view window that hosts the game object does, step by
// step, from attaching the game to its destruction. The client's table view owns one and calls
// it from its message handlers (or routes its whole procedure through HandleMessage).
#pragma once

#include <array>

#include "engine/base/engine_clock.h"
#include "engine/core/game_base.h"
#include "platform/window/window.h"

// Private message after which the view makes the screen (if not yet made) and starts the game.
inline constexpr UINT UM_TABLE_READY = 33124;

class GameViewHost : public GameHostLink {
 public:
  // screenAtInitialUpdate: the screen is made at the view's initial update (the table view's
  // choice), else at table entry.
  explicit GameViewHost(bool screenAtInitialUpdate = true) : m_screenAtInitialUpdate(screenAtInitialUpdate) {}
  ~GameViewHost() override;

  void SetWindow(HWND view) { m_view = view; }
  // Chooses when the screen is made (see the constructor); taken only before table entry.
  void SetScreenAtInitialUpdate(bool atInitialUpdate) {
    if (!m_started) m_screenAtInitialUpdate = atInitialUpdate;
  }
  bool ScreenAtInitialUpdate() const { return m_screenAtInitialUpdate; }
  HWND Window() const { return m_view; }
  GameBase* Game() const { return m_game; }

  // Keeps the game, then OnAttach (0 stops here: FALSE), InitScreenParams, OnBeforeInit, Init.
  BOOL Attach(GameBase* game);
  // The view's first update: makes the screen when so chosen.
  void OnInitialUpdate();
  // Makes the screen now (once, only while attached and not started): InitScreen at the client
  // size, the window position into the game, OnScreenReady, LoadResources.
  void CreateScreen() { MakeScreen(); }
  // True after an attach that the game took (OnAttach non-zero).
  bool Attached() const { return m_attached; }
  // UM_TABLE_READY: screen (if not made), frame timer (id 0, 1 ms), hover timer (100 ms; a
  // second table entry replaces the first one's), InitGameData, OnGameBegin, started.
  void OnTableReady();
  // Before the UI thread waits for its next message: the frame timer runs while the game has
  // frame work (NeedsFrames) and sleeps while it has none; starting again, its first tick is
  // posted at once. The hover timer runs while an entering or leaving is to be seen (after a
  // mouse message or WM_MOUSELEAVE), or the input still times something with the pointer
  // inside; resting inside, its leaving is tracked by WM_MOUSELEAVE instead.
  void OnIdle();
  bool FrameTimerRunning() const { return m_frameTimerOn; }
  bool HoverTimerRunning() const { return m_hoverTimerOn; }
  // WM_TIMER: the frame tick, the hover tick, or the game's own timer.
  void OnTimer(UINT_PTR id);
  // The frame tick: the pump on every tick, the frame when the gate opens and the game has frame
  // work (NeedsFrames, before or after the pump). In the timer-callback mode the due Applies run
  // first, on every tick.
  void FrameTick();
  void OnSize(int cx, int cy);
  // WM_PAINT.
  void OnPaint();
  // WM_MOUSELEAVE: the pointer left the view, which the next hover tick tells the game.
  void OnMouseLeaveMessage();
  // WM_SETCURSOR: always FALSE, without default processing.
  BOOL OnSetCursor();
  // Mouse and key messages: forwarded while the screen is ready; true when forwarded.
  bool OnInputMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Before translation: a key message for the view or one of its children is sent straight to
  // the view. True for the view's own message, which is then done (dispatching it too would give
  // the game the key twice); false for a child's, which still goes on to the child.
  bool PreTranslateMessage(const MSG* msg);
  // WM_DESTROY: the engine shuts down.
  void OnDestroy();
  void KillTimers() override;
  // Writes elapsed into the ring of 100 frame times and returns the ring's average.
  int AverageFrameTime(DWORD elapsed);

  // A whole window procedure for a view that needs nothing else: routes the messages above and
  // leaves the rest to DefWindowProc.
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  static constexpr UINT_PTR kFrameTimerId = 0;
  UINT_PTR HoverTimerId() const { return m_hoverTimer; }
  bool Started() const { return m_started; }

 private:
  void MakeScreen();
  void WriteWindowPosition();
  void HoverTick();
  void StartFrameTimer();
  void StartHoverTimer();
  static void FrameTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
  static void Idle(void* host) { static_cast<GameViewHost*>(host)->OnIdle(); }

  HWND m_view = nullptr;
  GameBase* m_game = nullptr;
  UINT_PTR m_hoverTimer = 0;
  std::array<DWORD, 100> m_frameTimes{};
  unsigned m_frameIndex = 0;
  bool m_attached = false;
  bool m_inside = false;
  bool m_started = false;
  bool m_screenMade = false;
  bool m_cleanedUp = false;
  bool m_timerCallbackMode = false;
  bool m_frameTimerOn = false;
  bool m_hoverTimerOn = false;
  bool m_hoverCheck = false;    // an entering or leaving may have happened: the next tick looks
  bool m_leaveTracked = false;  // a WM_MOUSELEAVE will come when the pointer leaves the view
  bool m_leftView = false;      // WM_MOUSELEAVE came, and no mouse message since
  bool m_idleAdded = false;
  bool m_screenAtInitialUpdate;
  int m_clientWidth = 0, m_clientHeight = 0;
  HostViewState m_viewState;  // handed to the game whenever it changes
  EngineClock m_clock;
};
