/*
 * Registers the table pane's dialog template and runs the pane's window-level chores. Creation and
 * destruction tell the application which window is the table. A size change or a new background
 * ends in RestretchBackground, so painting is a plain copy from a bitmap that already fits, or a
 * colour fill when there is none. The clock methods share m_clockTimerId, where 0 means not
 * running.
 */
#include "client/game_table_view.h"

#include "client/game_app_base.h"
#include "platform/controls/controls.h"
#include "platform/window/dialog.h"

void RegisterTableViewTemplate() {
  // The static's initialiser runs once per process, so each further view constructed finds the
  // template already registered.
  static const bool registered = [] {
    platform::RegisterControls();
    platform::DialogTemplate t;
    t.id = TABLE_VIEW_TEMPLATE;
    t.style = WS_CHILD;
    t.cx = 274;
    t.cy = 158;
    auto button = [&t](int id, const char* text, DWORD extra) {
      platform::DialogItem item;
      item.className = "BUTTON";
      item.text = text;
      item.id = id;
      // No position is set for the items, just the size and the hidden state.
      item.style = BS_PUSHBUTTON | WS_TABSTOP | extra;  // not WS_VISIBLE: made hidden
      item.cx = 40;
      item.cy = 14;
      t.items.push_back(item);
    };
    button(IDC_TABLE_START, "", 0);
    button(IDC_TABLE_LOOK_ASK, "请求看牌", 0);
    button(IDC_TABLE_PASS, "过", WS_DISABLED);
    button(IDC_TABLE_WIN, "胡", WS_DISABLED);
    button(IDC_TABLE_KONG, "豆", WS_DISABLED);
    button(IDC_TABLE_PUNG, "碰", WS_DISABLED);
    button(IDC_TABLE_CHOW, "吃", WS_DISABLED);
    platform::RegisterDialogTemplate(t);
    return true;
  }();
  (void)registered;
}

IMPLEMENT_DYNAMIC(CGameTableView, CGameFormView)

CGameTableView::CGameTableView() : CGameFormView(TABLE_VIEW_TEMPLATE) {
  RegisterTableViewTemplate();
  m_handCursor = LoadCursor(nullptr, IDC_HAND);
  m_arrowCursor = LoadCursor(nullptr, IDC_ARROW);
  m_sizeAllCursor = LoadCursor(nullptr, IDC_SIZEALL);
}

CGameTableView::~CGameTableView() {
  // Only the stretched copy is the view's; the picture belongs to the skin library and the
  // cursors are the system's.
  if (m_bkStretched) DeleteObject(m_bkStretched);
}

void CGameTableView::StartClockTimer() {
  // The old timer is killed by its stored id, since a derived class may have ClockTimerIdToSet
  // return another one.
  if (m_clockTimerId && m_hWnd) ::KillTimer(m_hWnd, m_clockTimerId);
  m_clockTimerId = m_hWnd ? ::SetTimer(m_hWnd, ClockTimerIdToSet(), 1000, nullptr) : 0;
}

void CGameTableView::StopClockTimer() {
  if (!m_clockTimerId) return;
  if (m_hWnd) ::KillTimer(m_hWnd, m_clockTimerId);
  m_clockTimerId = 0;
}

void CGameTableView::SetBackground(COLORREF color, HBITMAP picture) {
  m_bkColor = color;
  // Only the handle is kept, and each later resize reads it again, so the picture must outlive its
  // use here: set a new one before the old is deleted.
  m_bkPicture = picture;
  RestretchBackground();
}

void CGameTableView::RestretchBackground() {
  if (m_bkStretched) DeleteObject(m_bkStretched);
  // Cleared before the early returns, so each of them leaves no copy and PaintBackground falls
  // back to the colour.
  m_bkStretched = nullptr;
  if (!m_bkPicture || m_paneWidth <= 0 || m_paneHeight <= 0) return;
  const int w = m_bkPicture->surface.Width(), h = m_bkPicture->surface.Height();
  if (w <= 0 || h <= 0) return;
  m_bkStretched = CreateCompatibleBitmap(nullptr, m_paneWidth, m_paneHeight);
  if (!m_bkStretched) return;
  HDC src = CreateCompatibleDC(nullptr);
  HDC dst = CreateCompatibleDC(nullptr);
  HGDIOBJ oldSrc = SelectObject(src, m_bkPicture);
  HGDIOBJ oldDst = SelectObject(dst, m_bkStretched);
  SetStretchBltMode(dst, COLORONCOLOR);
  StretchBlt(dst, 0, 0, m_paneWidth, m_paneHeight, src, 0, 0, w, h, SRCCOPY);
  // A bitmap still selected into a DC cannot be deleted, so both go back before the DCs go.
  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
}

void CGameTableView::PaintBackground(CDC* dc, const RECT* rect) {
  if (!dc || !rect) return;
  if (!m_bkStretched || m_bkStretched->surface.Width() == 0) {
    HBRUSH brush = CreateSolidBrush(m_bkColor);
    FillRect(dc->GetSafeHdc(), rect, brush);
    DeleteObject(brush);
    return;
  }
  HDC src = CreateCompatibleDC(dc->GetSafeHdc());
  HGDIOBJ old = SelectObject(src, m_bkStretched);
  // Source and target share coordinates, so partial repaints join without a seam: rect
  // (10,20)-(110,70) takes the 100 x 50 block at (10,20) of the copy.
  BitBlt(dc->GetSafeHdc(), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, src,
         rect->left, rect->top, SRCCOPY);
  SelectObject(src, old);
  DeleteDC(src);
}

void CGameTableView::RestartRunningClockTimer() {
  if (!m_clockTimerId || !m_hWnd) return;
  ::KillTimer(m_hWnd, m_clockTimerId);
  // The full second starts over: restarted 700 ms into a tick, the next comes after 1000 ms, not
  // 300.
  m_clockTimerId = ::SetTimer(m_hWnd, m_clockTimerId, 1000, nullptr);
}

int CGameTableView::OnCreate(CREATESTRUCT* cs) {
  const int result = CGameFormView::OnCreate(cs);
  if (result != -1)
    if (CGameApp* app = GetClientApp()) app->SetTableView(m_hWnd);
  return result;
}

void CGameTableView::OnDestroy() {
  // The handle is compared first, so a view that goes late does not clear the entry of another
  // registered since.
  if (CGameApp* app = GetClientApp(); app && app->GetTableViewHandle() == m_hWnd) app->SetTableView(nullptr);
  CGameFormView::OnDestroy();
}

BOOL CGameTableView::OnSetCursor(CWnd*, UINT, UINT) {
  switch (m_cursorKind) {
    case CURSOR_HAND:
      ::SetCursor(m_handCursor);
      break;
    case CURSOR_SIZEALL:
      ::SetCursor(m_sizeAllCursor);
      break;
    default:
      ::SetCursor(m_arrowCursor);
      break;
  }
  // TRUE ends the message here; default handling would set the window class's cursor over this
  // one.
  return TRUE;
}

void CGameTableView::OnSize(UINT type, int cx, int cy) {
  CFormView::OnSize(type, cx, cy);
  if (!StoreSize(type, cx, cy)) return;
  m_paneWidth = cx;
  m_paneHeight = cy;
  const RECT all{0, 0, cx, cy};
  // This only marks the pane; the paint comes by a later message, when the background has its new
  // size.
  InvalidateRect(&all, TRUE);
  RestretchBackground();
}
