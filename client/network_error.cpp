// The network-failure road of the application: a game request that waited for its reply got
// none. The request calls OnNetworkError from inside the game's operation, so the road is only
// posted there; it runs from the thread's loop once the operation has seen its failure and
// returned. Run in place it would rebuild the table under the operation (which then handled its
// failure on the new table) and, in its box's loop, hand timers and deliveries to a game that is
// still inside that operation.
#include "client/countdown_box.h"
#include "client/game_app_base.h"
#include "client/game_table_view.h"
#include "client/seat_voice.h"
#include "mjgame/mj_table_game.h"
#include "net/base/zfk_log.h"
#include "net/client/game_connection.h"

namespace {

constexpr int kResumeTries = 3;
constexpr DWORD kResumePauseMs = 3000;
constexpr int kFailureBoxSeconds = 10;
constexpr UINT kFailureBoxFlags = MB_OKCANCEL | MB_ICONINFORMATION;  // 0x41
constexpr int kRepaintEverything = 100;
constexpr char kFailureText[] = "您的网络出现了异常，请重新登录大厅。";
// The relay window's one message: run the road.
constexpr UINT UM_RUN_NETWORK_ERROR = WM_USER + 1;

// A hidden window of the UI thread that takes the posted road.
class CNetworkErrorRelay : public CWnd {
 public:
  explicit CNetworkErrorRelay(CGameAppBase& app) : m_app(app) {}
  BOOL OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != UM_RUN_NETWORK_ERROR) return FALSE;
    *result = 0;
    m_app.RunNetworkErrorRoad();
    return TRUE;
  }

 private:
  CGameAppBase& m_app;
};

}  // namespace

CGameAppBase::~CGameAppBase() {
  if (m_networkErrorRelay && m_networkErrorRelay->m_hWnd) m_networkErrorRelay->DestroyWindow();
}

void CGameAppBase::OnNetworkError() {
  if (m_networkErrorDue) return;  // the road that is due answers this failure too
  m_networkErrorDue = TRUE;
  if (!m_networkErrorRelay) {
    auto relay = std::make_unique<CNetworkErrorRelay>(*this);
    if (relay->CreateEx(0, nullptr, "qubo network error", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0))
      m_networkErrorRelay = std::move(relay);
  }
  if (m_networkErrorRelay && m_networkErrorRelay->PostMessage(UM_RUN_NETWORK_ERROR)) return;
  ZfkLogWrite("network failure: the road cannot be posted and runs at once");
  RunNetworkErrorRoad();
}

void CGameAppBase::RunNetworkErrorRoad() {
  m_networkErrorDue = TRUE;
  CGameConnection* conn = GetConnection();
  for (int attempt = 0; attempt < kResumeTries; ++attempt) {
    if (conn && conn->Resume()) {
      RebuildTable();
      m_networkErrorDue = FALSE;
      return;
    }
    Sleep(kResumePauseMs);  // after the last failure too
  }
  ShowTimedMessage(kFailureText, kFailureBoxSeconds, kFailureBoxFlags);
  if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd)) {
    CloseConnection();
    ::PostMessage(m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
    return;  // the table ends: later failures of this connection start no second road
  }
  m_networkErrorDue = FALSE;
}

void CGameAppBase::RebuildTable() {
  CGameTableView* view = GetTableViewObject();
  if (view) view->StopClockTimer();
  if (m_tableViewKind == 1) {
    // The GDI-drawn table: the seats again, the round reset, the pane painted anew.
    if (CSeatVoiceSet* seats = GetSeatHelper()) seats->Refresh();
    if (CMJGame* game = GetMJGame()) game->ResetForNewRound();
    if (view) view->Redraw();
    return;
  }
  if (auto* game = dynamic_cast<CMJTableGame*>(GetGame())) {
    game->LayoutAllAreas();
    game->ResetForNewRound();
    game->RepaintAreaKind(kRepaintEverything);
  }
}
