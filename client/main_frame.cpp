// CMJGameFrameWnd and CMainFrame: the panes, their getters, the re-skin, the table-ready
// broadcast and this game's exit question.
#include "client/main_frame.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "client/exit_request_dlg.h"
#include "client/frame_panes.h"
#include "client/game_options.h"
#include "client/mj_game_table_view.h"
#include "client/qubo_app.h"
#include "client/utilities.h"
#include "mjgame/game_data.h"
#include "mjgame/mj_game.h"
#include "platform/skin/skin.h"

IMPLEMENT_DYNCREATE(CMJGameFrameWnd, CGameFrameWnd)
IMPLEMENT_DYNCREATE(CMainFrame, CMJGameFrameWnd)

namespace {

// The narrowest screen laid out with the large tiles that the frame is made for: its maximised
// window is the smallest width, the table's share and the column beside it.
constexpr int kSmallestWidth = 1024;
// The lowest table at which every seat's row, name label and wind disc stand clear of the other
// seats' and of the discards (the top seat's wind disc comes down to the top seat's discards),
// and the table pane's border above and below it.
constexpr int kSmallestTableHeight = 708;
constexpr int kTableBorders = 2;
// The gap the splitter's bar takes between the table and the column.
constexpr int kSplitterGap = 5;

}  // namespace

void AppendChatLine(const std::string& line) {
  CGameFrameWnd* frame = GetMainFrame();
  CMJGameChatView* chat = frame ? frame->GetChatView() : nullptr;
  if (chat && chat->m_hWnd) chat->SendMessage(UM_CHAT_APPEND, reinterpret_cast<WPARAM>(line.c_str()));
}

BOOL CMJGameFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // The frame's first size is its size when restored: never below its smallest.
  const SIZE least = GetSmallestClientSize();
  cs.cx = std::max<int>(cs.cx, least.cx);
  cs.cy = std::max<int>(cs.cy, least.cy);
  cs.x = std::max(0, std::min<int>(cs.x, GetSystemMetrics(SM_CXSCREEN) - cs.cx));
  cs.y = std::max(0, std::min<int>(cs.y, GetSystemMetrics(SM_CYSCREEN) - cs.cy));
  return CGameFrameWnd::PreCreateWindow(cs);
}

SIZE CMJGameFrameWnd::GetSmallestClientSize() {
  CGameApp* app = GetClientApp();
  if (app && app->IsSmallScreen()) return SIZE{0, 0};  // the small screen's layout is the screen's own
  return SIZE{std::min(kSmallestWidth, GetSystemMetrics(SM_CXSCREEN)),
              std::min(kSmallestTableHeight + kTableBorders, GetSystemMetrics(SM_CYSCREEN))};
}

int CMJGameFrameWnd::GetTableWidthFor(int width) {
  CGameApp* app = GetClientApp();
  CMJGameData* data = GetGameData();
  const BOOL small = app ? app->IsSmallScreen() : FALSE;
  auto share = [&](int w) { return data ? data->GetTableViewWidth(w, small) : w * 14 / 18; };
  if (small) return std::max(0, share(width));
  const int column = kSmallestWidth - share(kSmallestWidth) - kSplitterGap;
  return std::max(0, std::min(share(width), width - kSplitterGap - column));
}

void CMJGameFrameWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
  const SIZE least = GetSmallestClientSize();
  info->ptMinTrackSize = POINT{least.cx, least.cy};
}

void CMJGameFrameWnd::OnSize(UINT type, int cx, int cy) {
  // The table's share follows the window's width before the panes are laid out.
  if (type != SIZE_MINIMIZED && cx > 0 && m_outer.m_hWnd) {
    int current = 0, minimum = 0;
    m_outer.GetColumnInfo(0, current, minimum);
    m_outer.SetColumnInfo(0, GetTableWidthFor(cx), minimum);
  }
  CGameFrameWnd::OnSize(type, cx, cy);
}

int CMJGameFrameWnd::OnCreate(CREATESTRUCT* cs) {
  if (CGameFrameWnd::OnCreate(cs) == -1) return -1;
  if (!CreateDialogBar()) return -1;
  SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return 0;
}

BOOL CMJGameFrameWnd::CreateDialogBar() {
  RegisterFramePaneTemplates();
  if (!m_dialogBar.Create(this, IDD_DIALOG_BAR, CBRS_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY,
                          IDD_DIALOG_BAR))
    return FALSE;
  // The bar holds no control, and no skin of this game gives it a picture: a blank strip along
  // the top would show. It stays as the skin menu's owner, out of sight and out of the layout.
  m_dialogBar.ShowWindow(SW_HIDE);
  return TRUE;
}

CMJGameData* CMJGameFrameWnd::GetGameData() {
  CGameApp* app = GetClientApp();
  return app ? app->GetGameData() : nullptr;
}

const CRuntimeClass* CMJGameFrameWnd::GetAdvertPaneClass() const { return RUNTIME_CLASS(CAdvertView); }

int CMJGameFrameWnd::GetAdvertPaneHeight() const {
  CMJGameData* data = const_cast<CMJGameFrameWnd*>(this)->GetGameData();
  const int screen = GetSystemMetrics(SM_CYSCREEN);
  return data ? data->GetAdvertPaneHeight(screen) : screen / 6;
}

const CRuntimeClass* CMJGameFrameWnd::GetPlayerPaneClass() const { return RUNTIME_CLASS(CMJGamePlayerView); }
const CRuntimeClass* CMJGameFrameWnd::GetChatPaneClass() const { return RUNTIME_CLASS(CMJGameChatView); }
const CRuntimeClass* CMJGameFrameWnd::GetTableViewClass() const { return RUNTIME_CLASS(CMJGameTableView2); }

BOOL CMJGameFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext* context) {
  RegisterFramePaneTemplates();
  CGameApp* app = GetClientApp();
  CMJGameData* data = GetGameData();
  const BOOL small = app ? app->IsSmallScreen() : FALSE;
  const int tableWidth = data ? data->GetTableViewWidth(GetSystemMetrics(SM_CXSCREEN), small)
                              : GetSystemMetrics(SM_CXSCREEN) * 14 / 18;
  if (!m_outer.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
  // The game's view kind picks the table view: 1 the GDI-drawn view, which reaches the game
  // through the application; else the engine's view (kind 2), which runs the game from now on,
  // attached before the view's initial update that makes the engine's screen.
  CMJGame* mjGame = app ? app->GetMJGame() : nullptr;
  const bool gdi = mjGame && mjGame->GetViewKind() == 1;
  if (!m_outer.CreateView(0, 0, gdi ? RUNTIME_CLASS(CMJGameTableView) : GetTableViewClass(),
                          CSize(tableWidth, 0), context))
    return FALSE;
  if (auto* table = dynamic_cast<CKWGameTableView*>(m_outer.GetPane(0, 0)); table && !gdi)
    if (GameBase* game = GetTableGame()) table->AttachGame(game);
  if (!m_inner.CreateStatic(&m_outer, 4, 1, WS_CHILD | WS_VISIBLE, m_outer.IdFromRowCol(0, 1))) return FALSE;
  const int operateHeight = data ? data->GetOperatePaneHeight(small) : 36;
  if (!m_inner.CreateView(0, 0, RUNTIME_CLASS(CMJOperateView), CSize(0, operateHeight), context))
    return FALSE;
  if (!m_inner.CreateView(1, 0, GetAdvertPaneClass(), CSize(0, GetAdvertPaneHeight()), context)) return FALSE;
  const int playerHeight = data ? data->GetPlayerListHeight(small) : 4 * 32 + 72;
  if (!m_inner.CreateView(2, 0, GetPlayerPaneClass(), CSize(0, playerHeight), context)) return FALSE;
  if (!m_inner.CreateView(3, 0, GetChatPaneClass(), CSize(0, 0), context)) {
    if (app) app->SetNoChatPane(TRUE);
    if (!m_inner.CreateView(3, 0, RUNTIME_CLASS(CMJChatView2), CSize(0, 0), context)) return FALSE;
  }
  OnPanesCreated();
  OnSkinChanged();
  return TRUE;
}

GameBase* CMJGameFrameWnd::GetTableGame() {
  CGameApp* app = GetClientApp();
  return app ? dynamic_cast<GameBase*>(app->GetGame()) : nullptr;
}

CWnd* CMJGameFrameWnd::GetTableView() { return m_outer.m_hWnd ? m_outer.GetPane(0, 0) : nullptr; }

CMJGameChatView* CMJGameFrameWnd::GetChatView() {
  CGameApp* app = GetClientApp();
  if ((app && app->HasNoChatPane()) || !m_inner.m_hWnd) return nullptr;
  return dynamic_cast<CMJGameChatView*>(m_inner.GetPane(3, 0));
}

CWnd* CMJGameFrameWnd::GetPlayerView() { return m_inner.m_hWnd ? m_inner.GetPane(2, 0) : nullptr; }
CWnd* CMJGameFrameWnd::GetAdvertPane() { return m_inner.m_hWnd ? m_inner.GetPane(1, 0) : nullptr; }
CWnd* CMJGameFrameWnd::GetOperateView() { return m_inner.m_hWnd ? m_inner.GetPane(0, 0) : nullptr; }

void CMJGameFrameWnd::OnSkinChanged() {
  HBITMAP vertical = skinppGetBitmapRes("SplitterVerBK");
  HBITMAP horizontal = skinppGetBitmapRes("SplitterHorBK");
  for (CSkinSplitterWnd* splitter : {&m_outer, &m_inner}) {
    splitter->SetDrawMode(CSkinSplitterWnd::kBitmapBars);
    splitter->SetBarBitmaps(vertical, horizontal);
  }
  if (auto* operate = dynamic_cast<CMJOperateView*>(GetOperateView())) operate->OnSkinChanged();
  if (auto* scores = dynamic_cast<CAdHistoryView*>(GetAdvertPane())) scores->OnSkinChanged();
  if (IMJTableView* table = GetMJTableView(dynamic_cast<CGameTableView*>(GetTableView())))
    table->OnSkinChanged();
}

void CMJGameFrameWnd::PostAdvertAddress(CWnd* pane) {
  // A copy whose message is discarded undelivered (the pane went first, e.g. a close straight
  // after the entry) is freed there; only this post gives UM_TABLE_READY a wParam.
  static std::once_flag dropRegistered;
  std::call_once(dropRegistered, [] {
    platform::SetMessageDropFunction(
        UM_TABLE_READY, [](UINT, WPARAM copy, LPARAM) { delete[] reinterpret_cast<char*>(copy); });
  });
  CGameApp* app = GetClientApp();
  const std::string address = app ? app->GetAdvertUrl() : std::string();
  char* copy = new char[address.size() + 2]();
  std::memcpy(copy, address.data(), address.size());
  if (!pane->PostMessage(UM_TABLE_READY, reinterpret_cast<WPARAM>(copy))) delete[] copy;
}

void CMJGameFrameWnd::OnTableReady() {
  if (CWnd* chat = GetChatView()) chat->SendMessage(UM_TABLE_READY);
  if (CWnd* players = GetPlayerView()) players->SendMessage(UM_TABLE_READY);
  if (CWnd* table = GetTableView()) table->SendMessage(UM_TABLE_READY);
  if (CWnd* advert = GetAdvertPane()) PostAdvertAddress(advert);
}

BOOL CMJGameFrameWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == UM_TABLE_READY) {
    OnTableReady();
    *result = 0;
    return TRUE;
  }
  if (message == UM_SHOW_DETAILS) {
    CGameApp* app = GetClientApp();
    if (app && wParam) app->ShowPlayerInfo(*reinterpret_cast<PlayerRecord*>(wParam));
    *result = 0;
    return TRUE;
  }
  return CGameFrameWnd::OnMessage(message, wParam, lParam, result);
}

// --- CMainFrame ---------------------------------------------------------------------------------

const CRuntimeClass* CMainFrame::GetAdvertPaneClass() const { return RUNTIME_CLASS(CAdHistoryView); }
const CRuntimeClass* CMainFrame::GetPlayerPaneClass() const { return RUNTIME_CLASS(CPlayerView); }

void CMainFrame::OnPanesCreated() {
  m_scorePane = m_inner.GetPane(1, 0);
  m_playerPane = m_inner.GetPane(2, 0);
}

CWnd* CMainFrame::GetLargeTableView() {
  CGameApp* app = GetClientApp();
  return app && app->IsSmallScreen() ? nullptr : GetTableView();
}

void CMainFrame::OnTableReady() {
  if (CWnd* chat = GetChatView()) chat->SendMessage(UM_TABLE_READY);
  if (CWnd* players = GetPlayerView()) players->SendMessage(UM_TABLE_READY);
  if (CWnd* table = GetTableView()) table->SendMessage(UM_TABLE_READY);
  if (m_scorePane) PostAdvertAddress(m_scorePane);
}

int CMainFrame::ConfirmExit() {
  CQuboApp* app = GetQuboApp();
  CQuboGameOptions* options = app ? app->GetGameData() : nullptr;
  if (!app || !options || options->GetExitRequests(app->GetChairId()) >= MAX_EXIT_REQUESTS)
    return CGameFrameWnd::ConfirmExit();
  // Played directly: the Silence setting does not hold for this question.
  PlaySoundResource(SND_EXIT_DIALOG);
  CExitRequestDlg::Context context;
  context.gameData = options;
  context.chair = app->GetChairId();
  context.userName = app->GetUserName(app->GetUserId());
  context.sendExitAsk = [app](const std::string& reason) {
    return app->GetConnection()->SendExitAsk(reason);
  };
  context.appendChatLine = AppendChatLine;
  CExitRequestDlg dialog(context, this);
  return dialog.DoModal() == IDOK ? 1 : 0;
}
