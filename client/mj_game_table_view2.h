// The Mahjong table view of this game: the engine view with the Mahjong view operations (round
// end, clock restart, button layout, skin change). Its own message map forwards no wheel,
// middle button or double click to the game. `IMJTableView` is the set of Mahjong view
// operations whose place differs between the engine view and the GDI view, so callers reach
// them without choosing by the view kind.
#pragma once

#include "client/kw_game_table_view.h"

class CMJGame;
class CSeatVoiceSet;
class CSkinButton;

class IMJTableView {
 public:
  virtual ~IMJTableView() = default;
  // After the round-end notification: the game's after-round step (an empty one in this game).
  virtual void AfterRoundEnd() = 0;
  // The application's game object and seat helper (null when there is none).
  virtual CMJGame* GetGame() = 0;
  virtual CSeatVoiceSet* GetSeatHelper() = 0;
  // Sets the running clock timer again (same id, 1000 ms); nothing while it does not run.
  virtual void RestartClockTimer() = 0;
  // The operation buttons laid out for a pane of cx x cy.
  virtual void LayoutButtons(int cx, int cy) = 0;
  // On: colours 0, 2 and 4 of the button red (214, 0, 0) without repaint; off: its default
  // colours; then enabled as on says.
  virtual void SetButtonHighlight(CSkinButton* button, BOOL on) = 0;
  // The view is going: the game's view-closing step (an empty one in this game).
  virtual void OnViewDestroy() = 0;
  // The button font ("楷体_GB2312", -16, bold, GB2312) and the large font ("System", 40 x 24).
  virtual void CreateFonts() = 0;
  // The skin changed: the table's own resources and the seat helper's banker mark again.
  virtual void OnSkinChanged() = 0;
};

// The Mahjong view operations of a table view; null for a view without them.
IMJTableView* GetMJTableView(CGameTableView* view);
// What both Mahjong views do alike: a claim button highlighted (SetButtonHighlight) and the two
// fonts made (CreateFonts).
void HighlightTableButton(CSkinButton* button, BOOL on);
void MakeTableViewFonts(CFont* button, CFont* large);

class CMJGameTableView2 : public CKWGameTableView, public IMJTableView {
  DECLARE_DYNCREATE(CMJGameTableView2)
 public:
  // The turn clock's timer id in the Mahjong views.
  static constexpr UINT_PTR kMJClockTimerId = 10000;
  // The game data's height of the operation buttons.
  static constexpr int kButtonHeight = 24;

  // The screen is made at the initial update.
  CMJGameTableView2();

  // Stops the clock before the round-end notification is handled.
  void BeforeRoundEnd() override { StopClockTimer(); }
  // PaintBackground: the fill colour or the stretched picture.
  void DrawBackground(CDC* dc, const RECT* rect) override;

  void AfterRoundEnd() override;
  CMJGame* GetGame() override;
  CSeatVoiceSet* GetSeatHelper() override;
  void RestartClockTimer() override;
  void LayoutButtons(int cx, int cy) override;
  void SetButtonHighlight(CSkinButton* button, BOOL on) override;
  void OnViewDestroy() override;
  void CreateFonts() override;
  void OnSkinChanged() override;

  CFont& GetButtonFont() { return m_buttonFont; }
  CFont& GetLargeFont() { return m_largeFont; }

 protected:
  UINT_PTR ClockTimerIdToSet() const override { return kMJClockTimerId; }
  // Not in this view's map: the wheel, the middle button and the double click reach neither the
  // game nor the base.
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMButtonDown(UINT flags, CPoint point) override;
  void OnMButtonUp(UINT flags, CPoint point) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;

  CFont m_buttonFont;
  CFont m_largeFont;
};
