// CGameFrameWnd: the frame's platform layer.
#include <cstdio>
#include <memory>

#include "client/client_main.h"
#include "client/countdown_box.h"
#include "client/frame_panes.h"
#include "client/main_frame.h"
#include "engine/core/game_base.h"
#include "mjgame/chat_lines.h"
#include "net/client/game_connection.h"
#include "net/client/zfk_window_target.h"
#include "platform/base/clock.h"
#include "platform/skin/skin.h"
#include "platform/window/dialog.h"

IMPLEMENT_DYNAMIC(CGameFrameWnd, CFrameWnd)

namespace {

// How long the hall window is looked for, and the close after a player left.
constexpr UINT kHallAliveMs = 1000;
constexpr UINT kTableUserLeftMs = 3000;
// The text of a refused entry stays this long before the window closes.
constexpr DWORD kEntryRefusedPauseMs = 2000;
// The skin library's frame-attach flags.
constexpr DWORD kSkinFrameFlags = 128;

// The engine's chat lines (its debug command's two lines) go to the chat pane.
void EngineChatLine(const char* text) { AppendChatLine(text ? text : ""); }

}  // namespace

CGameFrameWnd* GetMainFrame() { return dynamic_cast<CGameFrameWnd*>(AfxGetMainWnd()); }

CGameFrameWnd::CGameFrameWnd() : m_notices(std::make_unique<CNoticeDownloads>()) {}

CGameFrameWnd::~CGameFrameWnd() = default;

UINT_PTR CGameFrameWnd::GetTimerId(UINT_PTR timer) const {
  switch (timer) {
    case TIMER_HALL_ALIVE:
      return m_timer1;
    case TIMER_NOTICE:
      return m_timer2;
    case TIMER_CLOSE:
      return m_timer3;
    case TIMER_SKIN:
      return m_timer4;
    case TIMER_KEEPALIVE:
      return m_timer5;
    default:
      return 0;
  }
}

BOOL CGameFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // The application sets the title itself.
  cs.style &= ~FWS_ADDTOTITLE;
  return CFrameWnd::PreCreateWindow(cs);
}

void CGameFrameWnd::ActivateFrame(int showCommand) {
  SetMenu(nullptr);
  CFrameWnd::ActivateFrame(showCommand);
}

int CGameFrameWnd::OnCreate(CREATESTRUCT* cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  SkinMainWindowCreated(m_hWnd, kSkinFrameFlags);
  // The application's notification handler takes the server's notifications from now on.
  if (CGameApp* app = GetClientApp(); app && !m_notifyHandler) m_notifyHandler = app->GetEventHandler();
  SetChatLineSink(&EngineChatLine);
  m_timer1 = SetTimer(TIMER_HALL_ALIVE, kHallAliveMs);
  return 0;
}

BOOL CGameFrameWnd::OnCopyData(CWnd* from, COPYDATASTRUCT* data) {
  CGameApp* app = GetClientApp();
  if (app && app->OnCopyData(m_hWnd, data, this)) return TRUE;
  return CFrameWnd::OnCopyData(from, data);
}

void CGameFrameWnd::OnHallLookerEnter(const PlayerRecord& record) {
  // The record is in its look-on slot already: a row for it, then the chat's arrival line.
  if (auto* players = dynamic_cast<CGamePlayerView*>(GetPlayerView()); players && players->m_hWnd)
    players->AddLookOnUser(&record);
  if (CMJGameChatView* chat = GetChatView(); chat && chat->m_hWnd) chat->AppendLookOnEnter(record);
}

void CGameFrameWnd::OnHallTableUser(const HallTableUser& user) {
  CGameApp* app = GetClientApp();
  if (!app || !m_acceptHallCommands) return;
  if (!app->IsLookOn()) {
    if (CGameConnection* connection = app->GetConnection()) connection->SeatUser(user.userId, user.value);
  }
  StopTableClock();
  OnTableUserLeft(user);
}

void CGameFrameWnd::OnTableUserLeft(const HallTableUser& user) {
  CGameApp* app = GetClientApp();
  const std::string label = app ? app->GetChairPlayerLabel(user.value) : std::string();
  CGameApp::ShowWaitTextFor((label + "已经退出,游戏结束。").c_str(), 3);
  m_timer3 = SetTimer(TIMER_CLOSE, kTableUserLeftMs);
}

void CGameFrameWnd::StartKeepAlive(int seconds) {
  if (m_timer5) KillTimer(m_timer5);
  m_timer5 = SetTimer(TIMER_KEEPALIVE, static_cast<UINT>(seconds) * 1000u);
}

void CGameFrameWnd::OnTimer(UINT_PTR id) {
  CGameApp* app = GetClientApp();
  if (id == m_timer1 && id != 0) {
    // The hall is gone: the loop ends here, without the closed record (nobody is left to read it)
    // and without the leave road, as the hall's end has always ended its games.
    if (app && !IsWindow(app->GetHallWindow())) PostQuitMessage(0);
  } else if (id == m_timer2 && id != 0) {
    StartNoticeDownload();
  } else if (id == m_timer3 && id != 0) {
    KillTimer(m_timer3);
    m_timer3 = 0;
    if (m_acceptHallCommands && AfxGetMainWnd()) PostMessage(WM_CLOSE);
  } else if (id == m_timer4 && id != 0) {
    KillTimer(m_timer4);
    m_timer4 = 0;
    ApplySkin();
  } else if (id == m_timer5 && id != 0) {
    if (app && app->GetConnection()) app->GetConnection()->KeepAlive();
  } else {
    CFrameWnd::OnTimer(id);
  }
}

void CGameFrameWnd::StopTableClock() {
  if (auto* view = dynamic_cast<CMJGameTableView2*>(GetTableView())) view->BeforeRoundEnd();
}

LRESULT CGameFrameWnd::OnRoomData() {
  CGameApp* app = GetClientApp();
  if (!app) return 0;
  // A room without a notice interval (word 70 of 0 or less) downloads no notice.
  const std::int32_t seconds = app->GetHallTable().Room()[70];
  if (m_timer2) KillTimer(m_timer2);
  m_timer2 = seconds > 0 ? SetTimer(TIMER_NOTICE, static_cast<UINT>(seconds) * 1000u) : 0;
  app->BuildPortraitImageLists();
  PostMessage(UM_ENTER_TABLE);
  return 0;
}

LRESULT CGameFrameWnd::OnEnterTable() {
  CGameApp* app = GetClientApp();
  CGameConnection* connection = app ? app->GetConnection() : nullptr;
  if (!connection) return 0;
  std::string text;
  if (connection->EnterTable(text)) {
    SendMessage(UM_TABLE_READY);
    StartDefaultKeepAlive();
    return 1;
  }
  // The refusal's text stays 2 s on the UI thread before the window closes, as it always has: the
  // player reads why the table could not be entered before the window goes.
  CGameApp::ShowWaitText(text.c_str(), TRUE);
  if (app->Services().sleep) {
    app->Services().sleep(kEntryRefusedPauseMs);
  } else {
    Sleep(kEntryRefusedPauseMs);
  }
  PostMessage(WM_CLOSE);
  return 0;
}

LRESULT CGameFrameWnd::OnSocketNotify(WPARAM wParam, LPARAM lParam) {
  ZfkSourcePtr source;
  ZfkMessagePtr message;
  ZfkTakeNotify(wParam, lParam, source, message);  // both freed when this returns
  CGameApp* app = GetClientApp();
  CGameConnection* connection = app ? app->GetConnection() : nullptr;
  if (!source || !message || !connection) return 0;
  // Deliveries of an older connection are only freed.
  if (source->connectionId != connection->GetConnectionId()) return 0;
  if (message->code == NTF_SOCKET_CLOSED || message->code == NTF_SOCKET_ERROR) {
    OnDisconnected();
  } else if (m_notifyHandler) {
    m_notifyHandler->Dispatch(message->code, message->data, static_cast<std::size_t>(message->length));
  }
  return 0;
}

void CGameFrameWnd::OnDisconnected() {
  CGameApp* app = GetClientApp();
  if (!app) return;
  app->SetDisconnectClock(static_cast<int>(app->GetTableTimerId()));
  app->CloseConnection();
  std::string text = TEXT_DISCONNECTED;
  if (app->GetDisconnectClock() != 0 && !app->IsLookOn()) {
    text =
        "断线了！请尽快重入房间续玩。\r\n您的位置【" + app->GetAreaName() + "_" + app->GetRoomName() + "】。";
  }
  StopTableClock();
  int seconds = 15;
  ShowCountdownBox(text, "确定", "取消", seconds, MB_ICONERROR);
  if (AfxGetMainWnd()) PostMessage(WM_CLOSE);
}

int CGameFrameWnd::ConfirmExit() {
  CGameApp* app = GetClientApp();
  int seconds = 5;
  if (app && app->IsExitForbidden()) {
    ShowCountdownBox(TEXT_EXIT_FORBIDDEN, "确定", "取消", seconds, 0);
    return 0;
  }
  return ShowCountdownBox(TEXT_EXIT_QUESTION, "确定", "取消", seconds, MB_OKCANCEL | MB_ICONQUESTION) !=
                 IDCANCEL
             ? 1
             : 0;
}

void CGameFrameWnd::CloseBySignal() {
  m_closeBySignal = true;
  // No dialog waits on a person any more: each one that is up ends as cancelled.
  platform::SetModalDialogsEnded(TRUE);
  // A dialog's loop is on the stack (the frame is its disabled owner): the close runs once the
  // loops have unwound, not inside them. The count bounds a frame disabled for another reason.
  if ((m_confirming || !IsWindowEnabled()) && m_signalReposts < kMaxSignalReposts) {
    ++m_signalReposts;
    PostMessage(WM_CLOSE, CLOSE_BY_SIGNAL);
    return;
  }
  OnClose();
}

void CGameFrameWnd::OnClose() {
  // A WM_CLOSE that comes while the confirmation's dialog runs is held, not run inside it.
  if (m_confirming) {
    m_closeHeld = true;
    return;
  }
  CGameApp* app = GetClientApp();
  CGameConnection* connection = app ? app->GetConnection() : nullptr;
  // A signal's close tells the server too, but asks nobody whether to leave.
  if (app && connection && !app->IsLookOn() && connection->LeaveTable() && !m_closeBySignal) {
    m_confirming = true;
    m_closeHeld = false;
    const int leave = ConfirmExit();
    m_confirming = false;
    if (!leave && !m_closeBySignal) {
      // The held close asks again now that the question is answered.
      if (m_closeHeld) {
        m_closeHeld = false;
        PostMessage(WM_CLOSE);
      }
      return;
    }
  }
  CloseRoad();
}

void CGameFrameWnd::CloseRoad() {
  if (CGameApp* app = GetClientApp()) {
    if (CGameConnection* connection = app->GetConnection())
      connection->SeatUser(app->GetUserId(), app->GetChairId());
    app->NotifyHall(m_hWnd);
    app->StopCommThread();
  }
  CFrameWnd::OnClose();
}

void CGameFrameWnd::StartNoticeDownload() {
  CGameApp* app = GetClientApp();
  if (!app) return;
  char path[64];
  std::snprintf(path, sizeof path, "/notify/game/%d.txt", app->GetGameId());
  char file[64];
  std::snprintf(file, sizeof file, "%d_%d.txt", app->GetRoomWord3(), app->GetGameId());
  m_notices->Start(m_hWnd, app->GetNoticeHost(), path, app->GetTempDir() + file);
}

LRESULT CGameFrameWnd::OnNoticeReady(WPARAM wParam) {
  std::string text;
  if (!m_notices->TakeReady(reinterpret_cast<NoticeJob*>(wParam), text) || text.empty()) return 0;
  if (CMJGameChatView* chat = GetChatView()) chat->AppendSystemText(text);
  return 0;
}

LRESULT CGameFrameWnd::OnBrowserDone(WPARAM wParam) {
  const std::unique_ptr<BrowserJob> job(reinterpret_cast<BrowserJob*>(wParam));
  CGameApp::ShowWaitText("", FALSE);
  // No browser could be started (none installed, no desktop): the player learns where the page
  // is instead of seeing nothing happen.
  if (job && !job->opened)
    AppendChatLine(FormatChatLine("<c=%d>[系统]<c=%d>无法启动浏览器，请自行打开网页：%s\r\n",
                                  CHAT_SYSTEM_TAG_COLOR, CHAT_SYSTEM_TEXT_COLOR, job->url));
  return 0;
}

LRESULT CGameFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE && wParam == CLOSE_BY_SIGNAL) {
    CloseBySignal();
    return 0;
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL CGameFrameWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case UM_ROOM_DATA:
      *result = OnRoomData();
      return TRUE;
    case UM_ENTER_TABLE:
      *result = OnEnterTable();
      return TRUE;
    case ZFK_MSG_NOTIFY:
      *result = OnSocketNotify(wParam, lParam);
      return TRUE;
    case UM_NOTICE_READY:
      *result = OnNoticeReady(wParam);
      return TRUE;
    case UM_BROWSER_DONE:
      *result = OnBrowserDone(wParam);
      return TRUE;
    case UM_SKIN_MENU_AT:
      *result = OnSkinMenuAt(wParam);
      return TRUE;
    case UM_SKIN:
      *result = OnSkinCommand(wParam);
      return TRUE;
    default:
      return CFrameWnd::OnMessage(message, wParam, lParam, result);
  }
}

void CGameFrameWnd::OnDestroy() {
  for (UINT_PTR* timer : {&m_timer1, &m_timer2, &m_timer3, &m_timer4, &m_timer5}) {
    if (*timer) KillTimer(*timer);
    *timer = 0;
  }
  // Every download is ended and its thread joined before its job is freed.
  m_notices->CancelAll();
  if (GetChatLineSink() == &EngineChatLine) SetChatLineSink(nullptr);
  CFrameWnd::OnDestroy();
}
