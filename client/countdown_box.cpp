/*
 * Runs a modal box that answers itself when its time runs out. The setters only store values,
 * which OnInitDialog uses to fill the controls and resize the window, so they are to be called
 * before DoModal. OnInitDialog also starts the timer, and OnTimer then counts m_seconds down until
 * it ends the dialog through OnCancel or OnOK, unless the user answers first. The count stays in
 * the box object after its window is gone, which is how ShowCountdownBox hands the rest back to
 * its caller.
 */
#include "client/countdown_box.h"

#include "client/system_icons.h"
#include "client/utilities.h"
#include "platform/controls/controls.h"

namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 1000;

// The box's kinds (the caller's message-box flags).
constexpr UINT kKindPlain = 0;
constexpr UINT kKindHand = MB_ICONERROR;                             // 16
constexpr UINT kKindQuestion = MB_ICONQUESTION | MB_OKCANCEL;        // 33
constexpr UINT kKindExclamation = MB_ICONWARNING;                    // 48
constexpr UINT kKindInformation = MB_ICONINFORMATION | MB_OKCANCEL;  // 65

// Kinds that only inform: Cancel and the close box are disabled, and the time-out answers IDOK.
bool OnlyInforms(UINT kind) { return kind == kKindPlain || kind == kKindHand || kind == kKindExclamation; }

// Matches the whole flag word, not its icon bits: 33 finds the question icon, while
// MB_ICONQUESTION alone, 32, falls to the default and gives null, which leaves the icon control as
// the template made it.
HICON IconOfKind(UINT kind) {
  switch (kind) {
    case kKindPlain:
    case kKindInformation:
      return GetSystemIcon(SystemIcon::kInformation);
    case kKindHand:
      return GetSystemIcon(SystemIcon::kError);
    case kKindExclamation:
      return GetSystemIcon(SystemIcon::kWarning);
    case kKindQuestion:
      return GetSystemIcon(SystemIcon::kQuestion);
    default:
      return nullptr;
  }
}

}  // namespace

void RegisterCountdownBoxTemplate() {
  // The static's initialiser runs once, so each box's constructor may call this without
  // registering the template again.
  static const bool registered = [] {
    platform::RegisterControls();
    platform::DialogTemplate t;
    t.id = IDD_COUNTDOWN_BOX;
    t.caption = "游戏";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.cx = 204;
    t.cy = 80;
    // Buttons first, so the first tab stop is "确定".
    t.items.push_back({WC_BUTTON, "确定", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 88, 58, 50, 14});
    t.items.push_back(
        {WC_BUTTON, "取消", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 144, 58, 50, 14});
    t.items.push_back({WC_STATIC, "", IDC_COUNTDOWN_ICON, WS_VISIBLE | SS_ICON, 10, 10, 22, 21});
    t.items.push_back({WC_STATIC, "", IDC_COUNTDOWN_MESSAGE, WS_VISIBLE | SS_LEFT, 40, 12, 154, 38});
    t.items.push_back({WC_STATIC, "10", IDC_COUNTDOWN_SECONDS, WS_VISIBLE | SS_LEFT, 12, 61, 30, 10});
    platform::RegisterDialogTemplate(t);
    return true;
  }();
  (void)registered;
}

CCountdownMsgBox::CCountdownMsgBox(CWnd* parent) : CDialog(IDD_COUNTDOWN_BOX, parent) {
  RegisterCountdownBoxTemplate();
}

CCountdownMsgBox::~CCountdownMsgBox() = default;

// GetWindowRect gives screen coordinates while MoveWindow on a child takes the parent's client
// coordinates, hence the conversion. An id without a control is ignored.
void CCountdownMsgBox::ShiftControl(int id, int dx, int dy, int dw, int dh) {
  CWnd* control = GetDlgItem(id);
  if (!control) return;
  CRect r;
  control->GetWindowRect(&r);
  ScreenToClient(&r);
  control->MoveWindow(r.left + dx, r.top + dy, r.Width() + dw, r.Height() + dh);
}

BOOL CCountdownMsgBox::OnInitDialog() {
  CDialog::OnInitDialog();
  // The caption is the game window's title, which the application gives the main window.
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd && main->m_hWnd != m_hWnd) {
    const std::string title = main->GetWindowText();
    if (!title.empty()) SetWindowText(title);
  }
  if (HICON icon = IconOfKind(m_iconKind))
    SendDlgItemMessage(IDC_COUNTDOWN_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon));
  // Disabling Cancel also decides the time-out: OnTimer asks whether this button is enabled, not
  // which kind the box has.
  if (OnlyInforms(m_iconKind)) {
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
    EnableCloseBox(FALSE);
  }
  SetDlgItemText(IDC_COUNTDOWN_MESSAGE, m_message);
  if (!m_okText.empty()) SetDlgItemText(IDOK, m_okText);
  if (!m_cancelText.empty()) SetDlgItemText(IDCANCEL, m_cancelText);
  m_timerId = SetTimer(kTickTimer, kTickMs);
  SetDlgItemText(IDC_COUNTDOWN_SECONDS, std::to_string(m_seconds));
  // The bottom row moves down by the height gained and the message grows into it. ShiftControl
  // starts from each control's present place, so the width step below adds to this one.
  if (m_extraHeight != 0) {
    CRect r;
    GetWindowRect(&r);
    MoveWindow(r.left, r.top, r.Width(), r.Height() + m_extraHeight);
    ShiftControl(IDOK, 0, m_extraHeight, 0, 0);
    ShiftControl(IDCANCEL, 0, m_extraHeight, 0, 0);
    ShiftControl(IDC_COUNTDOWN_SECONDS, 0, m_extraHeight, 0, 0);
    ShiftControl(IDC_COUNTDOWN_MESSAGE, 0, 0, 0, m_extraHeight);
  }
  if (m_extraWidth != 0) {
    CRect r;
    GetWindowRect(&r);
    MoveWindow(r.left, r.top, r.Width() + m_extraWidth, r.Height());
    ShiftControl(IDC_COUNTDOWN_MESSAGE, 0, 0, m_extraWidth, 0);
    ShiftControl(IDC_COUNTDOWN_SECONDS, m_extraWidth, 0, 0, 0);
    ShiftControl(IDOK, m_extraWidth, 0, 0, 0);
    ShiftControl(IDCANCEL, m_extraWidth, 0, 0, 0);
  }
  // Comes after the width step so that OK is centred in the final width: in a box 300 wide, a
  // button 80 wide goes to x = 110. Cancel is hidden but not disabled here, so the kind still sets
  // the time-out's answer.
  if (m_singleButton) {
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
    if (CWnd* ok = GetDlgItem(IDOK)) {
      CRect box, r;
      GetWindowRect(&box);
      ok->GetWindowRect(&r);
      ScreenToClient(&r);
      ok->MoveWindow((box.Width() - r.Width()) / 2, r.top, r.Width(), r.Height());
    }
  }
  PlaySoundResource(SND_MSGBOX);
  if (m_focusOk) {
    // Returning FALSE keeps this focus instead of the first tab stop's.
    if (CWnd* ok = GetDlgItem(IDOK)) ok->SetFocus();
    return FALSE;
  }
  return TRUE;
}

// A box opened with 10 shows 9 at the first tick and 1 at the ninth; the tenth brings the count to
// 0 and answers without displaying it.
void CCountdownMsgBox::OnTimer(UINT_PTR id) {
  if (m_timerId == 0 || id != m_timerId) {
    CDialog::OnTimer(id);
    return;
  }
  --m_seconds;
  // A box given 0 or fewer seconds answers at its first tick too, not after the count wrapped.
  if (m_seconds > 0) {
    SetDlgItemText(IDC_COUNTDOWN_SECONDS, std::to_string(m_seconds));
    return;
  }
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (cancel && cancel->IsWindowEnabled()) {
    OnCancel();
  } else {
    OnOK();
  }
}

BOOL CCountdownMsgBox::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE)) {
    SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

// With m_timerId cleared, OnTimer passes a late tick to the base class instead of counting it.
void CCountdownMsgBox::OnDestroy() {
  if (m_timerId != 0) {
    KillTimer(m_timerId);
    m_timerId = 0;
  }
  CDialog::OnDestroy();
}

HBRUSH CCountdownMsgBox::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  // Set after the base class has handled the message, so its own choice of text colour cannot
  // replace this one.
  if (wnd && wnd->GetDlgCtrlID() == IDC_COUNTDOWN_MESSAGE) dc->SetTextColor(m_messageColor);
  return brush;
}

INT_PTR ShowCountdownBox(const std::string& text, const std::string& okText, const std::string& cancelText,
                         int& seconds, UINT flags) {
  CCountdownMsgBox box(AfxGetMainWnd());
  box.SetMessage(text);
  box.SetButtonTexts(okText, cancelText);
  box.SetSeconds(seconds);
  box.SetIconKind(flags);
  const INT_PTR result = box.DoModal();
  seconds = box.GetSeconds();
  return result;
}

// The seconds are a copy here, so the remaining time that ShowCountdownBox writes back is dropped.
INT_PTR ShowTimedMessage(const std::string& text, int seconds, UINT flags) {
  return ShowCountdownBox(text, "确定", "取消", seconds, flags);
}
