// The application's player details: the one CPlayerInfoDlg, made on first use beside the player
// pane and shown again with each record the hall sends (hall kind 7).
#include <cstring>

#include "client/main_frame.h"
#include "client/player_info_dlg.h"
#include "client/qubo_app.h"
#include "platform/base/text.h"

namespace {

// What the watching text field holds: 128 bytes of GBK with its NUL.
constexpr std::size_t kWatchingTextBytes = 128;

}  // namespace

CPlayerInfoDlg* CQuboApp::GetPlayerInfoDlg() const {
  return dynamic_cast<CPlayerInfoDlg*>(CWnd::FromHandlePermanent(m_playerInfoWindow));
}

void CQuboApp::ShowPlayerInfo(PlayerRecord& record) {
  // A looker-on's record tells whom he watches: the player at his chair.
  if (record.lookOn) {
    char field[kWatchingTextBytes] = {};
    platform::WriteGbkField(GetChairPlayerName(record.chair), field, sizeof field);
    record.watchingText.assign(field, strnlen(field, sizeof field));
  }
  CPlayerInfoDlg* dialog = GetPlayerInfoDlg();
  if (!dialog) {
    dialog = new CPlayerInfoDlg;  // deletes itself with its window
    const std::shared_ptr<const bool> alive = dialog->AliveToken();
    if (!dialog->Create(IDD_PLAYER_INFO, m_pMainWnd)) {
      if (*alive) delete dialog;
      return;
    }
    m_playerInfoWindow = dialog->m_hWnd;
  }
  // Its right edge 5 pixels left of the player pane, its top level with the table view's.
  auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
  CWnd* pane = frame ? frame->GetPlayerPane() : nullptr;
  CWnd* table = frame ? frame->GetTableView() : nullptr;
  if (pane && pane->m_hWnd && table && table->m_hWnd) {
    CRect paneRect, tableRect, dialogRect;
    pane->GetWindowRect(&paneRect);
    table->GetWindowRect(&tableRect);
    dialog->GetWindowRect(&dialogRect);
    dialog->SetWindowPos(&CWnd::wndTop, paneRect.left - 5 - dialogRect.Width(), tableRect.top, 0, 0,
                         SWP_NOSIZE);
  }
  dialog->SetPlayer(record);
  dialog->Invalidate();
  dialog->UpdateWindow();
  dialog->ShowWindow(SW_SHOW);
}
