#include "client/frame_panes.h"

#include "platform/controls/controls.h"

namespace {

void RegisterForm(UINT id, int cx, int cy) {
  platform::DialogTemplate t;
  t.id = id;
  t.style = WS_CHILD;
  t.cx = cx;
  t.cy = cy;
  platform::RegisterDialogTemplate(t);
}

}  // namespace

void RegisterFramePaneTemplates() {
  static const bool registered = [] {
    platform::RegisterControls();
    RegisterAdvertTemplates();
    RegisterForm(IDD_CHAT2_FORM, 5, 5);
    RegisterOperateViewTemplate();
    RegisterForm(IDD_TABLE_FORM, 274, 158);
    RegisterForm(IDD_PLAYER_FORM, 187, 100);
    RegisterForm(IDD_CHAT_FORM, 187, 100);
    // The dialog bar: a strip along the top of the frame.
    platform::DialogTemplate bar;
    bar.id = IDD_DIALOG_BAR;
    bar.style = WS_CHILD | DS_CONTROL;
    bar.cx = 400;
    bar.cy = 14;
    platform::RegisterDialogTemplate(bar);
    return true;
  }();
  (void)registered;
}

std::vector<std::string>& PaneReadyLog() {
  static std::vector<std::string> log;
  return log;
}

IMPLEMENT_DYNAMIC(CPlaceholderPane, CGameFormView)

void CPlaceholderPane::OnDraw(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, m_fill);
  dc->Draw3dRect(&r, RGB(255, 255, 255), RGB(128, 128, 128));
  dc->SetBkMode(TRANSPARENT);
  // Dark text on light panes, light text on the felt.
  const int luminance = (GetRValue(m_fill) * 3 + GetGValue(m_fill) * 6 + GetBValue(m_fill)) / 10;
  dc->SetTextColor(luminance < 128 ? RGB(236, 244, 236) : RGB(40, 40, 40));
  CRect text = r;
  text.DeflateRect(8, 6);
  std::string all = m_name;
  for (const std::string& line : Lines()) all += "\n" + line;
  dc->DrawText(all, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

BOOL CPlaceholderPane::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == UM_TABLE_READY) {
    OnTableReady(wParam);
    *result = 0;
    return TRUE;
  }
  return CGameFormView::OnMessage(message, wParam, lParam, result);
}

void CPlaceholderPane::OnTableReady(WPARAM) {
  ++m_ready;
  PaneReadyLog().push_back(GetRuntimeClass()->m_lpszClassName);
  Invalidate();
}

IMPLEMENT_DYNCREATE(CMJGameChatView, CPlaceholderPane)
CMJGameChatView::CMJGameChatView() : CPlaceholderPane(IDD_CHAT_FORM, "聊天", RGB(255, 255, 255)) {}

void CMJGameChatView::AppendSystemText(const std::string& text) {
  m_lines.push_back(text);
  Invalidate();
}

BOOL CMJGameChatView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == UM_CHAT_APPEND) {
    if (const char* line = reinterpret_cast<const char*>(wParam)) m_lines.emplace_back(line);
    Invalidate();
    *result = 0;
    return TRUE;
  }
  return CPlaceholderPane::OnMessage(message, wParam, lParam, result);
}

IMPLEMENT_DYNCREATE(CMJChatView2, CPlaceholderPane)
CMJChatView2::CMJChatView2() : CPlaceholderPane(IDD_CHAT2_FORM, "", RGB(255, 255, 255)) {}
