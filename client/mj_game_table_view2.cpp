#include "client/mj_game_table_view2.h"

#include "client/game_app_base.h"
#include "mjgame/qubo_game.h"
#include "widgets/skin_button.h"

IMJTableView* GetMJTableView(CGameTableView* view) { return dynamic_cast<IMJTableView*>(view); }

IMPLEMENT_DYNCREATE(CMJGameTableView2, CKWGameTableView)

CMJGameTableView2::CMJGameTableView2() {
  SetCreateScreenAtInit(TRUE);
  CreateFonts();
}

void CMJGameTableView2::DrawBackground(CDC* dc, const RECT* rect) { PaintBackground(dc, rect); }

// The game's after-round step is an empty one in this game's classes: nothing to forward.
void CMJGameTableView2::AfterRoundEnd() {}

CMJGame* CMJGameTableView2::GetGame() { return dynamic_cast<CMJGame*>(GetAttachedGame()); }

CSeatVoiceSet* CMJGameTableView2::GetSeatHelper() {
  CGameApp* app = GetClientApp();
  return app ? app->GetSeatHelper() : nullptr;
}

void CMJGameTableView2::RestartClockTimer() { RestartRunningClockTimer(); }

// The engine-drawn buttons are laid out by the game over the whole screen (their height is the
// game data's 24), so the pane's size is not needed here.
void CMJGameTableView2::LayoutButtons(int, int) {
  if (auto* game = dynamic_cast<CQuboGame*>(GetGame())) game->LayoutOperationButtons();
}

void CMJGameTableView2::SetButtonHighlight(CSkinButton* button, BOOL on) { HighlightTableButton(button, on); }

void HighlightTableButton(CSkinButton* button, BOOL on) {
  if (!button) return;
  if (on) {
    for (int index : {0, 2, 4}) button->SetColor(index, RGB(214, 0, 0), FALSE);
  } else {
    button->SetDefaultColors();
  }
  button->EnableWindow(on);
}

// The game's view-closing step is an empty one in this game's classes.
void CMJGameTableView2::OnViewDestroy() {}

void CMJGameTableView2::CreateFonts() { MakeTableViewFonts(&m_buttonFont, &m_largeFont); }

void MakeTableViewFonts(CFont* button, CFont* large) {
  constexpr BYTE kGb2312 = 134;
  button->DeleteObject();
  large->DeleteObject();
  button->CreateFont(-16, 0, 0, 0, 700, 0, 0, 0, kGb2312, 3, 2, 1, 2, "楷体_GB2312");
  large->CreateFont(40, 24, 0, 0, 700, 0, 0, 0, kGb2312, 3, 2, 1, 2, "System");
}

// The skin's table bitmaps and the seat plates' banker mark are the GDI-drawn table's; the
// engine-drawn table takes its pictures from its own style folders, so nothing reloads here.
void CMJGameTableView2::OnSkinChanged() {}

void CMJGameTableView2::OnLButtonDblClk(UINT flags, CPoint point) {
  CGameTableView::OnLButtonDblClk(flags, point);
}
void CMJGameTableView2::OnMButtonDown(UINT flags, CPoint point) {
  CGameTableView::OnMButtonDown(flags, point);
}
void CMJGameTableView2::OnMButtonUp(UINT flags, CPoint point) { CGameTableView::OnMButtonUp(flags, point); }
BOOL CMJGameTableView2::OnMouseWheel(UINT flags, short delta, CPoint point) {
  return CGameTableView::OnMouseWheel(flags, delta, point);
}
