// The table view that hosts the 2-D engine's game object: attaches the game, makes the engine's
// screen, starts the game at table entry (UM_TABLE_READY), drives the frame loop from a window
// timer, follows the mouse entering and leaving, and forwards input while the screen is ready.
// The steps themselves are the engine's GameViewHost; this class wires them to the pane's
// messages.
#pragma once

#include "client/game_table_view.h"
#include "engine/core/game_view_host.h"

class CKWGameTableView : public CGameTableView {
  DECLARE_DYNAMIC(CKWGameTableView)
 public:
  CKWGameTableView();

  // Keeps the game (not owned), then its OnAttach; FALSE when that refuses (the pointer stays,
  // but nothing is started: table entry, timers, input and painting stay idle); else the
  // engine is initialised and TRUE.
  BOOL AttachGame(GameBase* game);
  GameBase* GetAttachedGame() const { return m_host.Game(); }
  // Whether the screen is made at the initial update (else at table entry); only before the
  // start-up has run.
  void SetCreateScreenAtInit(BOOL flag) { m_host.SetScreenAtInitialUpdate(flag != FALSE); }
  // Kills the frame and the hover timer (the engine's clean-up calls it).
  void KillTimers() { m_host.KillTimers(); }
  // Makes the engine's screen, once, while not started.
  void CreateScreen() { m_host.CreateScreen(); }
  bool IsStarted() const { return m_host.Started(); }
  UINT_PTR GetHoverTimerId() const { return m_host.HoverTimerId(); }

  // Key messages (WM_KEYDOWN to 0x108) for the view or one of its children go to the view at
  // once; the form view's dialog keys never see them. The view's own is then done, so the game
  // hears each key once; a child's goes on to the child. Others: the form view's.
  BOOL PreTranslateMessage(MSG* msg) override;
  // Presents the engine's composed picture (while a game is attached).
  void OnDraw(CDC* dc) override;
  void OnInitialUpdate() override;

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The frame tick (id 0), the hover tick (the hover id) or the game's OnTimer. Frame timer id 0
  // is kept: a game timer of id 0 would be taken for a frame tick, so the game's use others.
  void OnTimer(UINT_PTR id) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnRButtonUp(UINT flags, CPoint point) override;
  void OnMButtonDown(UINT flags, CPoint point) override;
  void OnMButtonUp(UINT flags, CPoint point) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  // The pointer left the view (the hover timer tracks it so while the pointer rests inside).
  void OnMouseLeave() override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
  // The engine's mouse input sets its cursor; FALSE, without the default cursor.
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  // The pane's size; with a ready screen the game's OnSize, its window position and (once
  // started) OnResized. Before that only the size is kept.
  void OnSize(UINT type, int cx, int cy) override;
  // The engine shuts down (the game's OnDestroy, the timers killed), then the view goes.
  void OnDestroy() override;

  // Mouse input to the game while the screen is ready.
  void ForwardMouse(UINT message, UINT flags, CPoint point);

  // The engine clock runs on the tick count here, so the frame timer is the 1 ms WM_TIMER; the
  // 5 ms timer-callback mode of other clocks is not used by this client.
  GameViewHost m_host{false};
};
