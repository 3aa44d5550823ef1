#include "widgets/hyperlink_static.h"

IMPLEMENT_DYNAMIC(CHyperLinkStatic, CStatic)

CHyperLinkStatic::CHyperLinkStatic() : m_hoverColor(GetSysColor(COLOR_HIGHLIGHT)) {}

CHyperLinkStatic::~CHyperLinkStatic() {
  if (m_hWnd) DestroyWindow();  // before the font it was given goes
}

void CHyperLinkStatic::SetColors(COLORREF link, COLORREF visited, COLORREF hover) {
  m_linkColor = link;
  m_visitedColor = visited;
  m_hoverColor = hover == kHoverIsHighlight ? GetSysColor(COLOR_HIGHLIGHT) : hover;
  if (m_hWnd) Invalidate();
}

void CHyperLinkStatic::PreSubclassWindow() {
  ModifyStyle(0, SS_NOTIFY);
  m_address = GetWindowText();
  LOGFONT logfont;
  if (CFont* font = GetFont(); font && font->GetLogFont(&logfont)) {
    m_font.DeleteObject();
    if (m_font.CreateFontIndirect(&logfont)) SetFont(&m_font, FALSE);
  }
  // The system's hand stands for the one the original took from a help program's file.
  if (!m_cursor) m_cursor = ::LoadCursor(nullptr, IDC_HAND);
  if (!m_tooltip.m_hWnd && m_tooltip.Create(this)) {
    CRect client;
    GetClientRect(&client);
    m_tooltip.AddTool(this, m_address, &client, kToolId);
  }
  CStatic::PreSubclassWindow();
}

BOOL CHyperLinkStatic::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == m_hWnd && m_tooltip.m_hWnd) m_tooltip.RelayEvent(msg);
  return CStatic::PreTranslateMessage(msg);
}

HBRUSH CHyperLinkStatic::CtlColor(CDC* dc, UINT) {
  dc->SetTextColor(m_hover ? m_hoverColor : m_linkColor);
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CHyperLinkStatic::OnMouseMove(UINT flags, CPoint point) {
  CStatic::OnMouseMove(flags, point);
  if (!m_hover) {
    m_hover = TRUE;
    RedrawNow();
    SetCapture();
    return;
  }
  CRect client;
  GetClientRect(&client);
  if (client.PtInRect(point)) return;
  m_hover = FALSE;
  ::ReleaseCapture();
  RedrawNow();
}

// A capture taken away (by another window, a menu, a hidden label) ends the hover too, so the
// label never stays in the hover colour with the mouse elsewhere.
void CHyperLinkStatic::OnCaptureChanged(CWnd* wnd) {
  CStatic::OnCaptureChanged(wnd);
  if (!m_hover || (wnd && wnd->m_hWnd == m_hWnd)) return;
  m_hover = FALSE;
  RedrawNow();
}

BOOL CHyperLinkStatic::OnSetCursor(CWnd*, UINT, UINT) {
  if (!m_cursor) return FALSE;
  ::SetCursor(m_cursor);
  return TRUE;
}
