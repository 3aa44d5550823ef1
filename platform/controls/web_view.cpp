// The inert web view: navigations kept and painted as a link, the link followed in the user's
// browser.
#include "platform/controls/web_view.h"

#include <cstdio>

#include "platform/shell/shell.h"

IMPLEMENT_DYNCREATE(CHtmlView, CView)

namespace {

constexpr UINT kLinkFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

}  // namespace

// A cancelled navigation changes nothing: the earlier page, its painted address and the count stay
// as they were.
BOOL CHtmlView::Navigate(platform::WebNavigation navigation) {
  BOOL cancel = FALSE;
  OnBeforeNavigate2(navigation.url, navigation.flags, navigation.target, navigation.postData,
                    navigation.headers, &cancel);
  if (cancel) return FALSE;
  // Moved only now, because the hook reads the strings and POST bytes of `navigation` by
  // reference.
  m_page = std::move(navigation);
  ++m_navigations;
  // Without a window the page is only stored; OnDraw reads m_page whenever it paints.
  if (m_hWnd) Invalidate();
  return TRUE;
}

void CHtmlView::OnBeforeNavigate2(const std::string&, DWORD, const std::string&,
                                  const std::vector<std::uint8_t>&, const std::string&, BOOL*) {}

// Creates the underlined 12-pixel font on the first call and keeps it in m_linkFont, so measuring
// and painting share one font and break lines alike.
HFONT CHtmlView::LinkFont() {
  if (!m_linkFont.m_hObject)
    m_linkFont.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, TRUE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
  return m_linkFont;
}

// The caller must have selected LinkFont() into `dc`, or the measured size won't match the painted
// text. With a width of 200 the address wraps between x = 8 and x = 192, and DT_CALCRECT sets the
// bottom from the wrapped lines. A width of 16 or less leaves no room between the margins and
// gives an empty rectangle.
RECT CHtmlView::MeasureLink(HDC dc, int width) const {
  RECT r{kMargin, kMargin, width - kMargin, kMargin};
  if (m_page.url.empty() || r.right <= r.left) return RECT{};
  DrawText(dc, m_page.url.c_str(), static_cast<int>(m_page.url.size()), &r, kLinkFormat | DT_CALCRECT);
  return r;
}

// Measured afresh on each call, so hit tests follow the current address and client width with no
// stored rectangle to keep in step.
RECT CHtmlView::GetLinkRect() const {
  if (!m_hWnd) return RECT{};
  RECT client{};
  GetClientRect(&client);
  HDC dc = ::GetDC(m_hWnd);
  // The cast is needed because LinkFont may create the font on this first use.
  HGDIOBJ old = SelectObject(dc, const_cast<CHtmlView*>(this)->LinkFont());
  const RECT r = MeasureLink(dc, client.right);
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return r;
}

void CHtmlView::OnDraw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  dc->FillSolidRect(&client, kPanelColor);
  if (m_page.url.empty()) return;
  HGDIOBJ old = dc->SelectObject(LinkFont());
  RECT link = MeasureLink(*dc, client.right);
  // The measured height, but the width the text was wrapped to, so the lines break the same way.
  link.right = client.right - kMargin;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kLinkColor);
  dc->DrawText(m_page.url, &link, kLinkFormat);
  dc->SelectObject(old);
}

BOOL CHtmlView::OnEraseBkgnd(CDC*) { return TRUE; }

void CHtmlView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  Invalidate();  // the address wraps to the new width
}

void CHtmlView::OnLButtonDown(UINT, CPoint point) {
  const RECT link = GetLinkRect();
  m_pressed = PtInRect(&link, point) != FALSE;
}

void CHtmlView::OnLButtonUp(UINT, CPoint point) {
  // The flag is cleared before FollowLink runs, whose hook or OpenLink override may run other
  // code. A release off the link also ends the press.
  const bool pressed = m_pressed;
  m_pressed = false;
  const RECT link = GetLinkRect();
  if (pressed && PtInRect(&link, point)) FollowLink();
}

BOOL CHtmlView::FollowLink() {
  // A copy, since an overridden hook could call Navigate and replace m_page while the address is
  // still in use.
  const std::string url = m_page.url;
  if (url.empty()) return FALSE;
  BOOL cancel = FALSE;
  // The hook sees a plain request here: flags, target, POST data and headers are empty even if the
  // page came with them. Following a link changes neither m_page nor the navigation count.
  OnBeforeNavigate2(url, 0, std::string(), {}, std::string(), &cancel);
  if (cancel) return FALSE;
  if (!platform::IsWebAddress(url)) {
    std::fprintf(stderr, "web view: only http and https addresses open in the browser, not \"%s\"\n",
                 url.c_str());
    return FALSE;
  }
  return OpenLink(url);
}

BOOL CHtmlView::OpenLink(const std::string& url) {
  if (platform::GetShell().OpenWebAddress(url)) return TRUE;
  std::fprintf(stderr, "web view: no browser could be started for \"%s\"\n", url.c_str());
  return FALSE;
}

BOOL CHtmlView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  POINT p{};
  if (hitTest == HTCLIENT && GetCursorPos(&p)) {
    // GetCursorPos gives screen coordinates, while the link's rectangle is in client coordinates.
    ScreenToClient(&p);
    const RECT link = GetLinkRect();
    if (PtInRect(&link, p)) {
      SetCursor(LoadCursor(nullptr, IDC_HAND));
      return TRUE;
    }
  }
  return CView::OnSetCursor(wnd, hitTest, message);
}

BOOL CHtmlView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_MOUSEACTIVATE) {
    // Walks up to the nearest enclosing frame and stops there, so an outer frame keeps its active
    // view. With no frame above, the click is still answered with MA_ACTIVATE.
    for (CWnd* up = GetParent(); up; up = up->GetParent()) {
      if (auto* frame = dynamic_cast<CFrameWnd*>(up)) {
        frame->SetActiveView(this);
        break;
      }
    }
    *result = MA_ACTIVATE;
    return TRUE;
  }
  return CView::OnMessage(message, wParam, lParam, result);
}
