#include "client/operate_view.h"

#include "client/game_table_view.h"
#include "client/main_frame.h"
#include "client/qubo_app.h"
#include "client/skin_config.h"
#include "engine/core/game_view_host.h"
#include "platform/skin/skin.h"

void RegisterOperateViewTemplate() {
  static const bool registered = [] {
    platform::RegisterControls();
    platform::DialogTemplate t;
    t.id = IDD_OPERATE_FORM;
    t.style = WS_CHILD;
    t.cx = 195;
    t.cy = 41;
    const DWORD style = WS_VISIBLE | WS_TABSTOP | BS_FLAT;
    const char* captions[] = {"规则", "设置", "", "离开"};
    for (int i = 0; i < 4; ++i)
      t.items.push_back({WC_BUTTON, captions[i], IDC_OPERATE_RULES + i, style, 4 + 48 * i, 2, 30, 36});
    platform::RegisterDialogTemplate(t);
    return true;
  }();
  (void)registered;
}

IMPLEMENT_DYNCREATE(CMJOperateView, CGameFormView)

CMJOperateView::CMJOperateView() : CGameFormView(IDD_OPERATE_FORM) { RegisterOperateViewTemplate(); }

void CMJOperateView::OnInitialUpdate() {
  CGameFormView::OnInitialUpdate();
  SetScrollSizes(MM_TEXT, SIZE{0, 0});
  for (int i = 0; i < 4; ++i)
    if (!m_buttons[i].m_hWnd) m_buttons[i].SubclassDlgItem(IDC_OPERATE_RULES + i, this);
  // The spare button has no caption, no picture and no command: it keeps its place in the row
  // but is not shown.
  if (HWND spare = ::GetDlgItem(m_hWnd, IDC_OPERATE_SPARE)) ::ShowWindow(spare, SW_HIDE);
}

void CMJOperateView::OnSkinChanged() {
  m_background = skinppGetBitmapRes("OperateBK");
  CQuboApp* app = GetQuboApp();
  if (CSkinConfig* skin = app ? app->GetSkin() : nullptr) {
    // A skin without the sizes (0) keeps the ones there are: buttons of no size could not be
    // pressed, and leave is one of them.
    if (skin->GetButtonWidth() > 0) m_buttonWidth = skin->GetButtonWidth();
    if (skin->GetButtonHeight() > 0) m_buttonHeight = skin->GetButtonHeight();
  }
  RECT r{};
  if (m_hWnd) GetClientRect(&r);
  if (r.right > 0 && ::GetDlgItem(m_hWnd, IDC_OPERATE_LEAVE)) LayoutButtons(r.right, r.bottom);
  if (m_hWnd) Invalidate(TRUE);
}

void CMJOperateView::LayoutButtons(int cx, int cy) {
  const int w = m_buttonWidth, h = m_buttonHeight;
  CQuboApp* app = GetQuboApp();
  CMJGameData* data = app ? app->GetGameData() : nullptr;
  auto place = [&](int id, int x, int y) {
    if (HWND button = ::GetDlgItem(m_hWnd, id)) ::MoveWindow(button, x, y, w, h, TRUE);
  };
  if (data && data->GetWord3() == 2 && app->IsSmallScreen()) {
    place(IDC_OPERATE_SETTINGS, 0, 0);
    place(IDC_OPERATE_LEAVE, 0, h);
    place(IDC_OPERATE_RULES, 0, 2 * h);
    place(IDC_OPERATE_SPARE, 0, 3 * h);
    return;
  }
  const int gap = (cx - 4 * w) / 5;
  const int y = (cy - h) / 2;
  for (int i = 0; i < 4; ++i) place(IDC_OPERATE_RULES + i, (i + 1) * gap + i * w, y);
}

void CMJOperateView::OnSize(UINT type, int cx, int cy) {
  CGameFormView::OnSize(type, cx, cy);
  RECT all{0, 0, cx, cy};
  InvalidateRect(&all, TRUE);
  // Not before the buttons exist (the first WM_SIZE comes before the controls) or at no width.
  if (cx != 0 && ::GetDlgItem(m_hWnd, IDC_OPERATE_LEAVE)) LayoutButtons(cx, cy);
}

BOOL CMJOperateView::OnEraseBkgnd(CDC* dc) {
  // The table's colour shows where there is no picture (black unless the skin gave one).
  COLORREF fill = RGB(0, 0, 0);
  CGameFrameWnd* frame = GetMainFrame();
  if (auto* table = dynamic_cast<CGameTableView*>(frame ? frame->GetTableView() : nullptr))
    fill = table->GetBackgroundColor();
  RECT r{};
  GetClientRect(&r);
  TileBitmap(dc->m_hDC, r, m_background, fill);
  return TRUE;
}

BOOL CMJOperateView::OnCommand(WPARAM wParam, LPARAM lParam) {
  CQuboApp* app = GetQuboApp();
  if (HIWORD(wParam) != BN_CLICKED) return CGameFormView::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
    case IDC_OPERATE_RULES:
      if (app) {
        HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        app->OpenInBrowser(app->GetRulesPageUrl());
        SetCursor(before);
      }
      return TRUE;
    case IDC_OPERATE_SETTINGS:
      if (app) app->DoSettingsDialog();
      return TRUE;
    case IDC_OPERATE_SPARE:
      return TRUE;
    case IDC_OPERATE_LEAVE:
      // Sent from inside this handler: the close road may destroy the frame and this pane with
      // it; the framework keeps the object until the handler returns, and nothing here touches
      // it afterwards.
      if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
      return TRUE;
    default:
      return CGameFormView::OnCommand(wParam, lParam);
  }
}

BOOL CMJOperateView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == UM_TABLE_READY) {
    *result = 0;  // nothing to do on the table's entry
    return TRUE;
  }
  return CGameFormView::OnMessage(message, wParam, lParam, result);
}
