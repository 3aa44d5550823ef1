// The web view that stands in for the browser control: a view that takes navigations (address,
// flags, target frame, headers, POST bytes) and keeps the last one, with a before-navigate hook
// that may cancel any of them. It fetches no page: it paints the page's address as one link on a
// plain light panel, and a click on that link is a navigation of its own whose address, when the
// hook lets it pass, opens in the user's browser through platform/shell (http and https only;
// POST data and headers cannot be handed on to it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/framework_doc.h"

// A click's activation question to a child window; a view answers MA_ACTIVATE and becomes its
// frame's active view.
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr int MA_ACTIVATE = 1;

namespace platform {

// One navigation as the browser is given it.
struct WebNavigation {
  std::string url;
  DWORD flags = 0;
  std::string target;  // the target frame's name
  std::string headers;
  std::vector<std::uint8_t> postData;
};

}  // namespace platform

class CHtmlView : public CView {
  DECLARE_DYNCREATE(CHtmlView)
 public:
  static constexpr COLORREF kPanelColor = RGB(252, 252, 250);
  static constexpr COLORREF kLinkColor = RGB(0, 0, 238);
  static constexpr int kMargin = 8;  // pixels between the panel's edge and the link

  // The browser's navigation: the before-navigate hook runs first; a navigation it lets pass
  // becomes the page (kept, its address painted). FALSE when the hook cancelled it.
  BOOL Navigate(platform::WebNavigation navigation);
  // The page's navigation (empty before the first).
  const platform::WebNavigation& GetLastNavigation() const { return m_page; }
  const std::string& GetLocationURL() const { return m_page.url; }
  // Navigations that became the page.
  int GetNavigationCount() const { return m_navigations; }
  // The painted link in client coordinates; empty without an address or a window.
  RECT GetLinkRect() const;
  // A click on the link: the hook runs for the page's address; one it lets pass goes to OpenLink
  // when it is an http or https address (anything else is refused with a log line). OpenLink's
  // answer.
  BOOL FollowLink();

 protected:
  // Before every navigation (also a followed link); *cancel = TRUE stops it. Lets all pass.
  virtual void OnBeforeNavigate2(const std::string& url, DWORD flags, const std::string& target,
                                 const std::vector<std::uint8_t>& postData, const std::string& headers,
                                 BOOL* cancel);
  // Where a followed link goes: the user's browser through platform/shell, with a log line when
  // none starts. A program that opens pages its own way (and tells its user when it cannot)
  // replaces it. TRUE when the page is opened or on its way.
  virtual BOOL OpenLink(const std::string& url);
  void OnDraw(CDC* dc) override;
  BOOL OnEraseBkgnd(CDC* dc) override;  // the drawing covers the whole view
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  // WM_MOUSEACTIVATE as the framework's views answer it: the view becomes its frame's active
  // view.
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // The link's rectangle for a client width (the address wrapped to it).
  RECT MeasureLink(HDC dc, int width) const;
  HFONT LinkFont();

  platform::WebNavigation m_page;
  int m_navigations = 0;
  bool m_pressed = false;  // the left button went down on the link
  CFont m_linkFont;
};
