// The life of the process: the start-up chain of the three layers (settings, seat count, view
// kind, log, skin, command line, the communication thread, the server, the main window), the
// connect road with its wait texts, the communication thread's start and stop, and the exit
// chain. A start that fails ends the program with exit code 1, a normal close with 0.
#include <chrono>
#include <cstring>
#include <thread>

#include "client/main_frame.h"
#include "client/menus.h"
#include "client/qubo_app.h"
#include "engine/controls/game_controls.h"
#include "mjgame/mj_game.h"
#include "net/base/zfk_log.h"
#include "net/client/comm_thread.h"
#include "net/zfk/zfk_socket.h"
#include "platform/controls/controls.h"
#include "platform/sound/sound.h"
#include "widgets/chat_rich_edit.h"

namespace {
constexpr std::uint32_t kNetworkLogFlags = 0xA001D;
constexpr DWORD kConnectFailureMs = 2000;
constexpr DWORD kVersionFailureMs = 3000;

}  // namespace

IMPLEMENT_DYNCREATE(CGameDoc, CDocument)
IMPLEMENT_DYNCREATE(CGameView, CView)

void CGameApp::ShowWaitText(const char* text, BOOL show) { ::ShowWaitText(text, show); }

void CGameApp::ShowWaitTextFor(const char* text, int seconds) { ::ShowWaitTextFor(text, seconds); }

void CGameApp::Sleep(DWORD ms) {
  if (m_services.sleep) {
    m_services.sleep(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const CRuntimeClass* CGameApp::GetCommThreadClass() const {
  return CRuntimeClass::FromName("CGameCommThread");
}

BOOL CGameApp::StartCommThread() {
  if (!::StartCommThread(GetCommThreadClass())) return FALSE;  // its failure box is shown
  m_commThread = ::GetCommThread();
  return TRUE;
}

void CGameApp::StopCommThread() {
  if (!m_commThread) return;  // a second call does nothing
  m_commThread = nullptr;
  // Quit is posted and the thread joined; one that is late is logged and waited for, never killed.
  ::StopCommThread();
}

BOOL CGameApp::ConnectServer() {
  CGameConnection* conn = GetConnection();
  if (!conn) return FALSE;
  ShowWaitText("正在连接游戏服务器......", TRUE);
  conn->LoadProxySettings(GetHallIniPath().c_str());
  conn->SetupCodecKey();
  conn->SetCommThreadId(GetCommThreadTarget());
  BOOL proxyFailed = FALSE;
  if (!conn->Connect("", m_launch.serverHost.c_str(), m_launch.serverPort, &proxyFailed)) {
    const std::string text = proxyFailed
                                 ? "无法连接代理服务器【" + conn->GetProxyHost() + "】，请检查设置是否正确。"
                                 : std::string("无法连接游戏服务器，请稍后再试。");
    ShowWaitText(text.c_str(), TRUE);
    Sleep(kConnectFailureMs);
    NotifyHall(nullptr);
    return FALSE;
  }
  std::string text;
  if (!conn->CheckVersion(text, m_serverNewerMajor, m_serverNewerMinor)) {
    ShowWaitText(text.c_str(), TRUE);
    Sleep(kVersionFailureMs);
    NotifyHall(nullptr);
    return FALSE;
  }
  ShowWaitText(nullptr, FALSE);
  return TRUE;
}

BOOL CGameApp::InitInstance() {
  ZfkLogInit("Game", kNetworkLogFlags);
  if (CSkinConfig* skin = GetSkin()) skin->Load();
  if (!ParseCommandLine()) return FALSE;
  // Where the framework enabled its control container and 3-D controls, this platform registers
  // its own: the standard controls, the engine's controls and the effects library.
  platform::RegisterControls();
  RegisterClientMenus();
  InstallGameControls();
  platform::RegisterEffectsLibrary();
  ZfkRegisterSocketWindowClass();
  // Sockets need no start-up call here. The chat log's classes; the result is not checked.
  InitRichEdit2();
  if (!StartCommThread()) return FALSE;
  return ConnectServer();
}

int CGameApp::ExitInstance() {
  if (CSkinConfig* skin = GetSkin()) skin->Unload();
  ZfkLogShutdown();
  ZfkUnregisterSocketWindowClass();
  StopCommThread();
  return CWinApp::ExitInstance();
}

BOOL CGameAppBase::InitInstance() {
  // The game object's view kind picks the table view: 1 the GDI-drawn one, 2 the engine's. An
  // application without a game gets the engine's, the program's own.
  CMJGame* game = GetMJGame();
  SetTableViewKind(game ? game->GetViewKind() : 2);
  return CGameApp::InitInstance();
}

int CGameAppBase::ExitInstance() {
  // The road's relay window goes with the loop that served it.
  if (m_networkErrorRelay && m_networkErrorRelay->m_hWnd) m_networkErrorRelay->DestroyWindow();
  return CGameApp::ExitInstance();
}

BOOL CQuboApp::InitInstance() {
  LoadGameSettings();
  SetPlayerCount(4);
  m_started = CGameAppBase::InitInstance() && CreateMainWindow() > 0;
  return m_started;
}

int CQuboApp::ExitInstance() {
  SaveGameSettings();
  const int code = CGameAppBase::ExitInstance();
  return m_started ? code : 1;
}

int CGameAppBase::CreateMainWindow() { return CreateMainWindowWith(RUNTIME_CLASS(CMJGameFrameWnd)); }

int CQuboApp::CreateMainWindow() { return CreateMainWindowWith(GetMainFrameClass()); }

int CGameAppBase::CreateMainWindowWith(const CRuntimeClass* frameClass) {
  AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(CGameDoc), frameClass, RUNTIME_CLASS(CGameView)));
  CCommandLineInfo info;
  CWinApp::ParseCommandLine(info);
  info.m_nShellCommand = CCommandLineInfo::FileNew;
  m_nCmdShow = SW_SHOWMAXIMIZED;
  if (!ProcessShellCommand(info) || !m_pMainWnd || !m_pMainWnd->m_hWnd) return 0;
  const HWND main = m_pMainWnd->m_hWnd;
  AnnounceReady(main);
  // The frame made itself topmost when it was created.
  SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(main, SW_SHOWMAXIMIZED);
  UpdateWindow(main);
  SetForegroundWindow(main);
  SetWindowText(main, m_launch.windowTitle.c_str());
  return 1;
}
