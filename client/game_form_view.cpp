/*
 * Registers pane templates and supplies the window behaviour panes share. A size message goes
 * through the framework and then into StoreSize, whose result tells a caller whether a new layout
 * is due. Position changes are adjusted before Windows applies them.
 */
#include "client/game_form_view.h"

#include "platform/skin/skin.h"

void RegisterPaneForm(UINT id, int cx, int cy, std::vector<platform::DialogItem> items) {
  platform::DialogTemplate t;
  t.id = id;
  t.style = WS_CHILD;
  t.cx = cx;
  t.cy = cy;
  t.items = std::move(items);
  platform::RegisterDialogTemplate(t);
}

IMPLEMENT_DYNAMIC(CGameFormView, CFormView)

void CGameFormView::ShowView(int nCmdShow) {
  if (nCmdShow == SW_HIDE) SkinWindowHiding(m_hWnd);
  ShowWindow(nCmdShow);
}

void CGameFormView::Redraw() {
  InvalidateRect(nullptr, TRUE);
  UpdateWindow();
}

int CGameFormView::StoreSize(UINT, int cx, int cy) {
  if (cx == 0 || cy == 0) return 0;  // minimised: keep the last real size
  if (cx == m_nWidth && cy == m_nHeight) return 0;
  m_nWidth = cx;
  m_nHeight = cy;
  return 1;
}

void CGameFormView::OnSize(UINT type, int cx, int cy) {
  CFormView::OnSize(type, cx, cy);
  StoreSize(type, cx, cy);
}

void CGameFormView::OnWindowPosChanging(WINDOWPOS* pos) {
  CFormView::OnWindowPosChanging(pos);
  // Only what the call changes: a call that keeps the place or the size must not creep.
  if (!(pos->flags & SWP_NOMOVE)) {
    // A pane placed at (10, 20) with 100 x 50 becomes (9, 19) with 102 x 52, one pixel over on
    // each side.
    pos->x -= 1;
    pos->y -= 1;
  }
  if (!(pos->flags & SWP_NOSIZE)) {
    pos->cx += 2;
    pos->cy += 2;
  }
}

// TRUE reports the background as handled, so Windows leaves the old pixels in place.
BOOL CGameFormView::OnEraseBkgnd(CDC*) { return TRUE; }
