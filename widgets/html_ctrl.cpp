/*
 * Puts a web page where a dialog's static control was and turns some of its links into commands.
 * Navigate2 packs raw pointers into one navigation request, while OnBeforeNavigate2 stops "app:"
 * addresses and hands the rest of their text to OnAppCmd.
 */
#include "widgets/html_ctrl.h"

#include <strings.h>

#include <cstring>

#include "platform/controls/controls.h"

IMPLEMENT_DYNCREATE(CFixHtmlView, CHtmlView)
IMPLEMENT_DYNCREATE(CHtmlCtrl, CFixHtmlView)

void CFixHtmlView::Navigate2(const char* url, DWORD flags, const char* target, const char* headers,
                             const void* postData, DWORD postLength) {
  platform::WebNavigation navigation;
  navigation.url = url ? url : "";
  navigation.flags = flags;
  navigation.target = target ? target : "";
  navigation.headers = headers ? headers : "";
  if (postData) {
    const auto* bytes = static_cast<const std::uint8_t*>(postData);
    // A length of 0 means NUL-terminated text; data that may hold a zero byte needs its length
    // given.
    const std::size_t length = postLength ? postLength : std::strlen(static_cast<const char*>(postData));
    navigation.postData.assign(bytes, bytes + length);
  }
  Navigate(std::move(navigation));
}

BOOL CHtmlCtrl::CreateFromStatic(UINT id, CWnd* parent) {
  if (!parent || !parent->m_hWnd) return FALSE;
  CStatic placeholder;
  if (!placeholder.SubclassDlgItem(id, parent)) return FALSE;
  CRect rect;
  // Measured while the placeholder still exists, then turned into the parent's client coordinates,
  // which a child window's position is given in.
  placeholder.GetWindowRect(&rect);
  parent->ScreenToClient(&rect);
  placeholder.DestroyWindow();
  return Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id, nullptr);
}

void CHtmlCtrl::OnAppCmd(const std::string&) {}

void CHtmlCtrl::OnBeforeNavigate2(const std::string& url, DWORD, const std::string&,
                                  const std::vector<std::uint8_t>&, const std::string&, BOOL* cancel) {
  static constexpr char kAppScheme[] = "app:";
  constexpr std::size_t kSchemeLength = sizeof kAppScheme - 1;
  if (url.size() >= kSchemeLength && strncasecmp(url.c_str(), kAppScheme, kSchemeLength) == 0) {
    // Case is ignored, so "APP:open" arrives as "open"; a bare "app:" gives an empty command.
    OnAppCmd(url.substr(kSchemeLength));
    *cancel = TRUE;
  }
}

void CHtmlCtrl::OnDestroy() { CWnd::OnDestroy(); }

BOOL CHtmlCtrl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Passes over the view classes' answer, which in MFC looks to a frame window; the parent here
  // can be a dialog.
  if (message == WM_MOUSEACTIVATE) return CWnd::OnMessage(message, wParam, lParam, result);
  return CFixHtmlView::OnMessage(message, wParam, lParam, result);
}
