/*
 * Lets a player leave an unfinished game by asking the others for consent or by forcing the exit,
 * or else play on. OnInitDialog sets up the buttons from the game data: how many requests the
 * chair has sent and whether forcing is offered. The request button goes through OnCommand to
 * SendRequest, which sends the reason, counts the request and closes the dialog, while forcing
 * ends it with IDOK.
 */
#include "client/exit_request_dlg.h"

#include "client/game_options.h"
#include "client/utilities.h"
#include "net/base/zfk_util.h"
#include "platform/base/text.h"
#include "platform/controls/controls.h"

void RegisterExitRequestTemplate() {
  static const bool registered = [] {
    platform::RegisterControls();
    platform::DialogTemplate t;
    t.id = IDD_EXIT_REQUEST;
    t.caption = "请求退出";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.cx = 232;
    t.cy = 108;
    t.items.push_back(
        {WC_STATIC,
         "游戏还没结束，强退操作将扣除大量积分。输入\n理由请求其他玩家同意。（最多30个汉字，最多请求2次）",
         0xFFFF, WS_VISIBLE | SS_LEFT, 12, 10, 214, 26});
    t.items.push_back({WC_EDIT, "", IDC_EXIT_REASON, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 12,
                       44, 208, 14});
    // Placed in pixels by OnInitDialog; these are their places before that.
    t.items.push_back(
        {WC_BUTTON, "请求退出", IDC_EXIT_ASK, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 12, 82, 55, 17});
    t.items.push_back({WC_BUTTON, "强行退出", IDOK, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 81, 82, 53, 17});
    t.items.push_back(
        {WC_BUTTON, "继续游戏", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 145, 82, 53, 17});
    platform::RegisterDialogTemplate(t);
    return true;
  }();
  (void)registered;
}

CExitRequestDlg::CExitRequestDlg(Context context, CWnd* parent)
    : CDialog(IDD_EXIT_REQUEST, parent), m_context(std::move(context)) {
  RegisterExitRequestTemplate();
}

// OnInitDialog and OnOK both ask this, so the buttons shown and the command accepted agree.
// Without game data forcing is offered.
bool CExitRequestDlg::ForcingOffered() const {
  return !m_context.gameData || m_context.gameData->GetStartWord22() == 0;
}

BOOL CExitRequestDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The count is kept in the game data by chair, so it outlasts this dialog. The label shows what
  // is left, never below 0: with a maximum of 2 and one sent it reads 请求退出(1).
  const int sent = m_context.gameData ? m_context.gameData->GetExitRequests(m_context.chair) : 0;
  SetDlgItemText(IDC_EXIT_ASK,
                 "请求退出(" + std::to_string(sent < MAX_EXIT_REQUESTS ? MAX_EXIT_REQUESTS - sent : 0) + ")");
  if (sent >= MAX_EXIT_REQUESTS) GetDlgItem(IDC_EXIT_ASK)->EnableWindow(FALSE);
  // Client pixels at 96 DPI.
  if (!ForcingOffered()) {
    GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
    MoveWindowDpi(::GetDlgItem(m_hWnd, IDC_EXIT_ASK), 52, 123, 82, 25, TRUE);
    MoveWindowDpi(::GetDlgItem(m_hWnd, IDCANCEL), 177, 123, 80, 25, TRUE);
  } else {
    MoveWindowDpi(::GetDlgItem(m_hWnd, IDC_EXIT_ASK), 18, 123, 82, 25, TRUE);
    MoveWindowDpi(::GetDlgItem(m_hWnd, IDOK), 121, 123, 80, 25, TRUE);
    MoveWindowDpi(::GetDlgItem(m_hWnd, IDCANCEL), 217, 123, 80, 25, TRUE);
  }
  SendDlgItemMessage(IDC_EXIT_REASON, EM_LIMITTEXT, EXIT_REASON_EDIT_LIMIT);
  return TRUE;
}

BOOL CExitRequestDlg::PreTranslateMessage(MSG* msg) {
  // Returning here skips the base class's dialog keys, so Enter after typing a reason does not set
  // off the forced exit on IDOK.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return FALSE;
  return CDialog::PreTranslateMessage(msg);
}

void CExitRequestDlg::OnOK() {
  // Hiding the button does not stop an IDOK command from arriving another way, so the offer is
  // checked again; if it fails, the dialog stays open.
  if (ForcingOffered()) EndDialog(IDOK);
}

BOOL CExitRequestDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_EXIT_ASK && HIWORD(wParam) == BN_CLICKED) {
    SendRequest();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CExitRequestDlg::SendRequest() {
  // The request is counted and the dialog closed whatever the send answers.
  if (m_context.sendExitAsk) m_context.sendExitAsk(GetDlgItemText(IDC_EXIT_REASON));
  if (m_context.gameData) m_context.gameData->AddExitRequest(m_context.chair);
  if (m_context.appendChatLine) {
    m_context.appendChatLine(" <c=" + std::to_string(CHAT_COLOR_USER_ACTION) + ">" +
                             ChatMarkupText(m_context.userName) + "请求退出 \r\n");
  }
  // Comes last because the reason is read from the edit control, which needs the window.
  SendMessage(WM_CLOSE);
}
