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

void CMJGameTableView2::DrawBackground(CDC* dc, const RECT* rect) {
  if (!dc || !rect) return;
  if (!m_bkStretched || m_bkStretched->surface.Width() == 0) {
    HBRUSH brush = CreateSolidBrush(m_bkColor);
    FillRect(dc->GetSafeHdc(), rect, brush);
    DeleteObject(brush);
    return;
  }
  HDC src = CreateCompatibleDC(dc->GetSafeHdc());
  HGDIOBJ old = SelectObject(src, m_bkStretched);
  BitBlt(dc->GetSafeHdc(), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, src,
         rect->left, rect->top, SRCCOPY);
  SelectObject(src, old);
  DeleteDC(src);
}

// The game's after-round step is an empty one in this game's classes: nothing to forward.
void CMJGameTableView2::AfterRoundEnd() {}

CQuboGame* CMJGameTableView2::GetGame() { return dynamic_cast<CQuboGame*>(GetAttachedGame()); }

CSeatVoiceSet* CMJGameTableView2::GetSeatHelper() {
  CGameApp* app = GetClientApp();
  return app ? app->GetSeatHelper() : nullptr;
}

void CMJGameTableView2::RestartClockTimer() {
  if (!m_clockTimerId || !m_hWnd) return;
  ::KillTimer(m_hWnd, m_clockTimerId);
  m_clockTimerId = ::SetTimer(m_hWnd, m_clockTimerId, 1000, nullptr);
}

// The engine-drawn buttons are laid out by the game over the whole screen (their height is the
// game data's 24), so the pane's size is not needed here.
void CMJGameTableView2::LayoutButtons(int, int) {
  if (CQuboGame* game = GetGame()) game->LayoutOperationButtons();
}

void CMJGameTableView2::SetButtonHighlight(CSkinButton* button, BOOL on) {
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

void CMJGameTableView2::CreateFonts() {
  m_buttonFont.DeleteObject();
  m_largeFont.DeleteObject();
  constexpr BYTE kGb2312 = 134;
  m_buttonFont.CreateFont(-16, 0, 0, 0, 700, 0, 0, 0, kGb2312, 3, 2, 1, 2, "楷体_GB2312");
  m_largeFont.CreateFont(40, 24, 0, 0, 700, 0, 0, 0, kGb2312, 3, 2, 1, 2, "System");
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
