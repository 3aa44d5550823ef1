/*
 * Passes the pane's window messages on to the engine host, which holds the game and does the work.
 * The frame attaches the game after the view is created and before its initial update; the later
 * UM_TABLE_READY tells the host that the table is ready. From then on timers, input, sizes and
 * paints go through m_host, some of them in place of the base class's handling and some besides
 * it.
 */
#include "client/kw_game_table_view.h"

IMPLEMENT_DYNAMIC(CKWGameTableView, CGameTableView)

CKWGameTableView::CKWGameTableView() = default;

BOOL CKWGameTableView::AttachGame(GameBase* game) { return m_host.Attach(game); }

int CKWGameTableView::OnCreate(CREATESTRUCT* cs) {
  const int result = CGameTableView::OnCreate(cs);
  m_host.SetWindow(m_hWnd);
  return result;
}

void CKWGameTableView::OnInitialUpdate() {
  CGameTableView::OnInitialUpdate();
  SetScrollSizes(MM_TEXT, SIZE{0, 0});  // the pane never scrolls
  m_host.OnInitialUpdate();
}

BOOL CKWGameTableView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == UM_TABLE_READY) {
    // Nothing without an attached game (the host checks); a second entry keeps one hover timer.
    m_host.OnTableReady();
    *result = 0;
    return TRUE;
  }
  return CGameTableView::OnMessage(message, wParam, lParam, result);
}

// The base is not called, so every timer set on this window, whatever its id, ends up at the host.
void CKWGameTableView::OnTimer(UINT_PTR id) { m_host.OnTimer(id); }

void CKWGameTableView::ForwardMouse(UINT message, UINT flags, CPoint point) {
  // Rebuilds the raw message's lParam, x in the low word and y in the high. Each keeps 16 bits, so
  // x = -5 travels as 0xFFFB and must be read back as signed.
  m_host.OnInputMessage(message, flags, MAKELPARAM(point.x, point.y));
}

void CKWGameTableView::OnMouseMove(UINT flags, CPoint point) { ForwardMouse(WM_MOUSEMOVE, flags, point); }
void CKWGameTableView::OnLButtonDown(UINT flags, CPoint point) { ForwardMouse(WM_LBUTTONDOWN, flags, point); }
void CKWGameTableView::OnLButtonUp(UINT flags, CPoint point) { ForwardMouse(WM_LBUTTONUP, flags, point); }
// The second press of a double click is a press for the game.
void CKWGameTableView::OnLButtonDblClk(UINT flags, CPoint point) {
  ForwardMouse(WM_LBUTTONDBLCLK, flags, point);
}
void CKWGameTableView::OnRButtonDown(UINT flags, CPoint point) { ForwardMouse(WM_RBUTTONDOWN, flags, point); }
void CKWGameTableView::OnRButtonUp(UINT flags, CPoint point) { ForwardMouse(WM_RBUTTONUP, flags, point); }
void CKWGameTableView::OnMButtonDown(UINT flags, CPoint point) { ForwardMouse(WM_MBUTTONDOWN, flags, point); }
void CKWGameTableView::OnMButtonUp(UINT flags, CPoint point) { ForwardMouse(WM_MBUTTONUP, flags, point); }

BOOL CKWGameTableView::OnMouseWheel(UINT flags, short delta, CPoint point) {
  // The cast keeps a negative delta out of the flags' half: -120 with no flags gives 0xFF880000.
  m_host.OnInputMessage(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<WORD>(delta)),
                        MAKELPARAM(point.x, point.y));
  return TRUE;
}

void CKWGameTableView::OnMouseLeave() { m_host.OnMouseLeaveMessage(); }

void CKWGameTableView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // The game gets the key first, then the base still has its turn, unlike the mouse handlers,
  // which stop at the host.
  m_host.OnInputMessage(WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
  CGameTableView::OnKeyDown(key, repeat, flags);
}

void CKWGameTableView::OnKeyUp(UINT key, UINT repeat, UINT flags) {
  m_host.OnInputMessage(WM_KEYUP, key, MAKELPARAM(repeat, flags));
  CGameTableView::OnKeyUp(key, repeat, flags);
}

BOOL CKWGameTableView::OnSetCursor(CWnd*, UINT, UINT) { return m_host.OnSetCursor(); }

void CKWGameTableView::OnSize(UINT type, int cx, int cy) {
  // Skips CGameTableView::OnSize, so no background is stretched here. StoreSize's answer is
  // ignored too: the host hears of every size message, even one that changes nothing.
  CFormView::OnSize(type, cx, cy);
  StoreSize(type, cx, cy);
  m_paneWidth = cx;
  m_paneHeight = cy;
  m_host.OnSize(cx, cy);
}

void CKWGameTableView::OnDraw(CDC* dc) {
  // Tests Attached rather than the pointer, which stays set after a refused attach.
  if (m_host.Attached()) m_host.Game()->Present(dc->GetSafeHdc());
}

void CKWGameTableView::OnDestroy() {
  // The host shuts down first, while the window its timers belong to still exists.
  m_host.OnDestroy();
  CGameTableView::OnDestroy();
}

BOOL CKWGameTableView::PreTranslateMessage(MSG* msg) {
  // IsChild is true for descendants at any depth, so keys typed in a control nested in the pane
  // count as well.
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hWnd &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    return m_host.PreTranslateMessage(msg) ? TRUE : FALSE;
  return CGameTableView::PreTranslateMessage(msg);
}
