// The GDI-drawn Mahjong table view (view kind 1): a table pane whose game, the general table
// class, draws the table itself into the view's back buffer. Real push buttons (start, the
// look-on request, the five claims and up to five extra buttons the game may ask for), name
// plates drawn by the seat helper, and the mouse handed straight to the game's hand operations.
// The frame builds it for a game whose view kind is 1; it is not attached: it reaches the game
// through the application.
#pragma once

#include <string>

#include "client/mj_game_table_view2.h"
#include "widgets/skin_button.h"

inline constexpr int IDC_TABLE_EXTRA0 = 1815;  // extra buttons 1815-1819

class CMJGameTableView;

// A claim button of the GDI view: the skin's button face ("MJ_BUTTON": ready, offered, off) over
// the table behind it, its caption written on the face. Highlighted (offered) it shows the red
// face; disabled the grey one.
class CTableClaimButton : public CSkinButton {
 public:
  void SetTable(CMJGameTableView* view) { m_view = view; }

 protected:
  void OnDrawBackground(CDC* dc, const CRect& rect) override;
  void DrawTheText(CDC* dc, const std::string& text, CRect* caption, BOOL pressed, BOOL disabled) override;

 private:
  CMJGameTableView* m_view = nullptr;
};

class CMJGameTableView : public CGameTableView, public IMJTableView {
  DECLARE_DYNCREATE(CMJGameTableView)
 public:
  static constexpr int kExtraButtons = 5;
  // The game's view timer that gives the look-on request back after 15 s.
  static constexpr UINT_PTR kLookOnTimerId = 7;
  static constexpr UINT kLookOnLockMs = 15000;

  CMJGameTableView();
  ~CMJGameTableView() override;

  void BeforeRoundEnd() override { StopClockTimer(); }
  // PaintBackground: the fill colour or the stretched picture.
  void DrawBackground(CDC* dc, const RECT* rect) override;

  // After the round end, while the main window exists and the clock is stopped: the round word
  // cleared, the areas laid out, the seats' ready and banker marks cleared, the pane redrawn;
  // a player gets the start button and the claim buttons hidden.
  void AfterRoundEnd() override;
  CMJGame* GetGame() override;
  CSeatVoiceSet* GetSeatHelper() override;
  // The whole table into the back buffer (background, plates, the game's areas), not shown.
  virtual void RedrawTable();
  void RestartClockTimer() override { RestartRunningClockTimer(); }
  // The look-on button at the bottom-left (70 x the buttons' height 24), the start button centred
  // 160 above the bottom (80 x 30), then the game's claim buttons.
  void LayoutButtons(int cx, int cy) override;
  void SetButtonHighlight(CSkinButton* button, BOOL on) override { HighlightTableButton(button, on); }
  // The game's view-closing step.
  void OnViewDestroy() override;
  void CreateFonts() override { MakeTableViewFonts(&m_buttonFont, &m_largeFont); }
  // The skin's "CommColors" "TableColor" (0x4000 when it has none) and "TableCloth" as the
  // background, then the game's table pictures and the seats' banker mark again.
  void OnSkinChanged() override;

  // The back buffer shown on the window, then handed to the skin library as the background.
  void OnDraw(CDC* dc) override;
  // The buttons bound and given the button font, the claim and extra buttons handed to the skin
  // library (call 37), the game's ready signs and areas laid out.
  void OnInitialUpdate() override;

  // The claim button of an id 1810-1814, or an extra button 1815-1819 when bound; else null.
  CSkinButton* GetClaimButton(int id);
  CButton& GetStartButton() { return m_start; }
  CButton& GetLookOnButton() { return m_lookOn; }
  // The back buffer (no DC until the first paint).
  HDC GetBackBufferDC() const { return m_memDC.m_hDC; }
  // The table behind a child window copied into dc at (0, 0): the back buffer where it has been
  // drawn, else the background colour.
  void PaintTableBehind(HWND child, HDC dc);
  // The skin's face picture of the claim buttons and of the start button (null without them).
  static constexpr const char* kClaimFacePicture = "MJ_BUTTON";
  static constexpr const char* kStartPicture = "MJ_START";
  static constexpr int kClaimFaces = 3;
  CFont& GetButtonFont() { return m_buttonFont; }

 protected:
  UINT_PTR ClockTimerIdToSet() const override { return CMJGameTableView2::kMJClockTimerId; }
  // Binds the seven buttons of the template, and extra button i only when the game asks for it.
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Every timer (the clock's and the game's view timers) goes to the game.
  void OnTimer(UINT_PTR id) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnRButtonUp(UINT flags, CPoint point) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Statics: yellow text over the table (transparent, the hollow brush).
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  // The start button is drawn here: the skin's start picture over the table; the claim buttons
  // draw themselves.
  void OnDrawItem(int id, DRAWITEMSTRUCT* item) override;
  // The claim buttons take the size of the skin's button face.
  void SizeClaimButtons();
  void OnDestroy() override;

  // The look-on request (1801): a looker-on asks the watched player to show his hand.
  void OnLookOnRequest();
  // Where the view's own chat lines go (the main frame's chat pane).
  virtual void AppendChat(const std::string& line);

  CTableClaimButton m_pung, m_win, m_kong, m_pass, m_chow;
  CButton m_lookOn, m_start;
  CSkinButton m_extra[kExtraButtons];
  bool m_extraBound[kExtraButtons] = {};
  BOOL m_rebuildBackBuffer = TRUE;
  CFont m_buttonFont;
  CFont m_largeFont;

 private:
  // Background, plates and the game's areas into the back buffer.
  void DrawTableIntoBackBuffer();
  // The skin library lets go of the back buffer (before it is freed).
  void TakeBackBufferFromSkin();
  // The back buffer freed (the skin library told first).
  void FreeBackBuffer();

  CBitmap m_backBitmap;
  HGDIOBJ m_backOld = nullptr;
  bool m_backHanded = false;  // the skin library holds the back buffer as the background
};
