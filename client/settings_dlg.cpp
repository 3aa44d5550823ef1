/*
 * Builds the template of a small modal dialog in code and moves three settings between the caller
 * and its check boxes. The constructor takes the values and registers the template, OnInitDialog
 * shows them as ticks, and OnOK reads the ticks back for the getters.
 */
#include "client/settings_dlg.h"

#include "platform/controls/controls.h"

void RegisterGameSetTemplate() {
  // The initialiser of a function-local static runs once, so later dialogs find the template
  // already registered.
  static const bool registered = [] {
    platform::RegisterControls();
    platform::DialogTemplate t;
    t.id = IDD_GAME_SET;
    t.caption = "游戏设置";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.cx = 236;
    t.cy = 96;
    // BS_AUTOCHECKBOX lets each box toggle itself on a click, so the dialog needs no click
    // handlers.
    const DWORD box = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    t.items.push_back({WC_BUTTON, "打牌时保持安静", IDC_SET_SILENCE, box, 14, 12, 210, 12});
    t.items.push_back({WC_BUTTON, "不接受看牌请求", IDC_SET_REJECT_LOOK, box, 14, 28, 210, 12});
    t.items.push_back({WC_BUTTON, "快速抓牌（可能会泄漏牌张信息，高手之间打牌慎用）", IDC_SET_QUICK_CATCH,
                       box, 14, 44, 214, 12});
    t.items.push_back({WC_BUTTON, "确定", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 62, 72, 50, 16});
    t.items.push_back(
        {WC_BUTTON, "取消", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 124, 72, 50, 16});
    platform::RegisterDialogTemplate(t);
    return true;
  }();
  (void)registered;
}

CGameSetDlg::CGameSetDlg(int silence, int rejectKanPaiAsk, int quickCatch, CWnd* parent)
    : CDialog(IDD_GAME_SET, parent),
      m_silence(silence),
      m_rejectKanPaiAsk(rejectKanPaiAsk),
      m_quickCatch(quickCatch) {
  RegisterGameSetTemplate();
}

BOOL CGameSetDlg::OnInitDialog() {
  // The boxes exist by now, so their ticks can be set; any non-zero value ticks one.
  CDialog::OnInitDialog();
  auto check = [this](int id, int value) {
    SendDlgItemMessage(id, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED);
  };
  check(IDC_SET_SILENCE, m_silence);
  check(IDC_SET_REJECT_LOOK, m_rejectKanPaiAsk);
  check(IDC_SET_QUICK_CATCH, m_quickCatch);
  return TRUE;
}

void CGameSetDlg::OnOK() {
  // Gives back exactly 1 or 0, whatever non-zero value came in.
  auto checked = [this](int id) { return SendDlgItemMessage(id, BM_GETCHECK) == BST_CHECKED ? 1 : 0; };
  m_silence = checked(IDC_SET_SILENCE);
  m_rejectKanPaiAsk = checked(IDC_SET_REJECT_LOOK);
  m_quickCatch = checked(IDC_SET_QUICK_CATCH);
  EndDialog(1);
}
