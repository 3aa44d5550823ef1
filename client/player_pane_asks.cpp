// The player pane's part in the two questions: it opens them (the notification sink asks it to),
// and the exit answer that comes back to it (UM_EXIT_ANSWER) becomes a chat line and the answer
// request. The look-on answer (UM_LOOKON_PERMIT) takes the pane's own permission road.
#include "client/ask_popups.h"
#include "client/exit_request_dlg.h"
#include "client/main_frame.h"
#include "client/player_view.h"
#include "client/qubo_app.h"
#include "net/base/zfk_util.h"

void CPlayerView::ShowExitAsk(std::int32_t requester, const std::string& reason) {
  ShowExitAskPopup(m_hWnd, requester, reason);
}

void CGamePlayerView::ShowLookOnAsk(std::int32_t lookOnUser) { ShowLookOnAskPopup(m_hWnd, lookOnUser); }

void CPlayerView::OnExitAnswer(std::int32_t requester, BOOL agree) {
  CQuboApp* app = GetQuboApp();
  if (!app) return;
  AppendChatLine(" <c=" + std::to_string(CHAT_COLOR_USER_ACTION) + ">" +
                 ChatMarkupText(app->GetUserName(app->GetUserId())) + (agree ? "答应" : "拒绝") +
                 ChatMarkupText(app->GetUserName(requester)) + "的退出请求 \r\n");
  app->GetConnection()->SendExitAnswer(requester, agree);
}

BOOL CPlayerView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == UM_EXIT_ANSWER) {
    OnExitAnswer(static_cast<std::int32_t>(wParam), lParam != 0);
    *result = 0;
    return TRUE;
  }
  return CGamePlayerView::OnMessage(message, wParam, lParam, result);
}
