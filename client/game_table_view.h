// The table pane's framework base: the pane's size, the background (the skin's picture, not
// owned, stretched into a copy the view owns, over a fill colour), the three cursors and the
// one-second turn-clock timer. The engine-drawn table view builds on it (kw_game_table_view.h).
#pragma once

#include "client/game_form_view.h"

// The table pane's form template: 274 x 158 dialog units with seven push buttons made hidden.
inline constexpr UINT TABLE_VIEW_TEMPLATE = 140;
inline constexpr int IDC_TABLE_START = 1800;     // no caption
inline constexpr int IDC_TABLE_LOOK_ASK = 1801;  // "请求看牌"
inline constexpr int IDC_TABLE_PASS = 1810;      // "过"; 1810-1814 are also made disabled
inline constexpr int IDC_TABLE_WIN = 1811;       // "胡"
inline constexpr int IDC_TABLE_KONG = 1812;      // "豆"
inline constexpr int IDC_TABLE_PUNG = 1813;      // "碰"
inline constexpr int IDC_TABLE_CHOW = 1814;      // "吃"

// Registers template 140 (once; later calls do nothing).
void RegisterTableViewTemplate();

class CGameTableView : public CGameFormView {
  DECLARE_DYNAMIC(CGameTableView)
 public:
  // Cursor kinds for WM_SETCURSOR.
  enum CursorKind { CURSOR_ARROW = 0, CURSOR_HAND = 1, CURSOR_SIZEALL = 2 };
  // The clock timer's id in this view and the engine view; the Mahjong views use 10000.
  static constexpr UINT_PTR kClockTimerId = 1000;

  CGameTableView();
  ~CGameTableView() override;

  // Kills a running clock timer, then sets it (1000 ms) and keeps what SetTimer returned (0
  // when it failed: not running).
  virtual void StartClockTimer();
  // Kills the clock timer when it runs; then it does not run (id 0).
  virtual void StopClockTimer();
  // Before the round-end notification is handled: nothing here (the Mahjong views stop the clock).
  virtual void BeforeRoundEnd() {}
  // Paints the background into rect: nothing here (the Mahjong views fill or copy it).
  virtual void DrawBackground(CDC* /*dc*/, const RECT* /*rect*/) {}

  // 0 while the clock timer does not run, else its id.
  UINT_PTR GetClockTimerId() const { return m_clockTimerId; }
  int GetPaneWidth() const { return m_paneWidth; }
  int GetPaneHeight() const { return m_paneHeight; }
  int GetCursorKind() const { return m_cursorKind; }
  void SetCursorKind(int kind) { m_cursorKind = kind; }
  // The background: a fill colour and the skin's picture (the skin keeps owning it), which is
  // stretched at once into the view's own copy of the pane's size.
  void SetBackground(COLORREF color, HBITMAP picture);
  COLORREF GetBackgroundColor() const { return m_bkColor; }
  HBITMAP GetStretchedBackground() const { return m_bkStretched; }

 protected:
  // The id StartClockTimer sets.
  virtual UINT_PTR ClockTimerIdToSet() const { return kClockTimerId; }
  // Makes the stretched copy again from the picture at the pane's size (none without a picture
  // or a size).
  void RestretchBackground();
  // The Mahjong views' background: no picture (stretched width 0), the rectangle in the
  // background colour; else the same rectangle of the stretched background.
  void PaintBackground(CDC* dc, const RECT* rect);
  // The Mahjong views' clock restart: a running clock timer set again (same id, 1000 ms).
  void RestartRunningClockTimer();

  // The application hears of its table view (whose window carries the game's timers) when it is
  // made, and of its going.
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  // By cursor kind: arrow, hand or size-all; TRUE.
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  // The form view's size memory; on a change the pane is invalidated (erasing) and the
  // background stretched again.
  void OnSize(UINT type, int cx, int cy) override;

  int m_paneWidth = 0;
  int m_paneHeight = 0;
  int m_cursorKind = CURSOR_ARROW;
  COLORREF m_bkColor = 0;
  HBITMAP m_bkPicture = nullptr;    // the skin's: never deleted here
  HBITMAP m_bkStretched = nullptr;  // the view's own
  // System cursors: shared, never destroyed.
  HCURSOR m_handCursor = nullptr;
  HCURSOR m_arrowCursor = nullptr;
  HCURSOR m_sizeAllCursor = nullptr;
  UINT_PTR m_clockTimerId = 0;
};
