// The life of the process: the start-up chain of the three layers (settings, seat count, view
// kind, log, skin, command line, the communication thread, the server, the main window), the
// connect road with its wait texts, the communication thread's start and stop, and the exit
// chain. A start that fails ends the program with exit code 1, a normal close with 0.
#include <chrono>
#include <cstring>
#include <thread>

#include "client/qubo_app.h"
#include "engine/controls/game_controls.h"
#include "net/base/zfk_log.h"
#include "net/client/zfk_window_target.h"
#include "net/zfk/zfk_socket.h"
#include "platform/controls/controls.h"
#include "platform/sound/sound.h"

namespace {
constexpr std::uint32_t kNetworkLogFlags = 0xA001D;
constexpr DWORD kCommThreadStopMs = 1000;
constexpr DWORD kConnectFailureMs = 2000;
constexpr DWORD kVersionFailureMs = 3000;

// Posts a wait text to the communication thread: a heap copy (length + 2 bytes) that the thread
// frees, or wParam 0 to hide the dialog. Nothing without a thread.
void PostWaitText(const char* text, LPARAM lParam, bool hide) {
  CGameApp* app = GetClientApp();
  CWinThread* thread = app ? app->GetCommThread() : nullptr;
  if (!thread) return;
  char* copy = nullptr;
  if (!hide) {
    const std::size_t n = text ? std::strlen(text) : 0;
    copy = new char[n + 2]();
    if (n) std::memcpy(copy, text, n);
  }
  if (!thread->PostThreadMessage(UM_WAIT_TEXT, reinterpret_cast<WPARAM>(copy), lParam)) delete[] copy;
}
}  // namespace

void CGameApp::ShowWaitText(const char* text, BOOL show) { PostWaitText(text, 0, !show); }

void CGameApp::ShowWaitTextFor(const char* text, int seconds) { PostWaitText(text, seconds, false); }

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
  CWinThread* thread = AfxBeginThread(GetCommThreadClass());
  if (!thread) {
    MessageBox(nullptr, "通讯线程创建失败。", m_gameName.c_str(), MB_ICONERROR);
    return FALSE;
  }
  m_commThread = thread;
  m_commTarget = CZfkWindowTarget::ForThread(thread->m_nThreadID);
  return TRUE;
}

void CGameApp::StopCommThread() {
  CWinThread* thread = m_commThread;
  if (!thread) return;
  m_commThread = nullptr;
  m_commTarget.reset();
  thread->PostThreadMessage(UM_COMM_QUIT, 0, 0);
  if (thread->WaitForExit(kCommThreadStopMs) != WAIT_OBJECT_0) {
    // Never killed: a thread stopped in the middle could leave a lock or a record behind. It
    // ends with the process; its object is not freed under it.
    ZfkLogWrite(
        "communication thread still running %u ms after its quit message; left to end with the process",
        static_cast<unsigned>(kCommThreadStopMs));
    return;
  }
  thread->Join();
  delete thread;
}

BOOL CGameApp::ConnectServer() {
  CGameConnection* conn = GetConnection();
  if (!conn) return FALSE;
  ShowWaitText("正在连接游戏服务器......", TRUE);
  conn->LoadProxySettings(GetHallIniPath().c_str());
  conn->SetupCodecKey();
  conn->SetCommThreadId(m_commTarget);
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
  InstallGameControls();
  platform::RegisterEffectsLibrary();
  ZfkRegisterSocketWindowClass();
  // Sockets need no start-up call here, and the rich-edit control needs no library.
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
  SetTableViewKind(2);  // the game object's view kind: the engine-drawn table
  return CGameApp::InitInstance();
}

int CGameAppBase::ExitInstance() { return CGameApp::ExitInstance(); }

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

int CQuboApp::CreateMainWindow() {
  AddDocTemplate(
      new CSingleDocTemplate(128, RUNTIME_CLASS(CGameDoc), GetMainFrameClass(), RUNTIME_CLASS(CGameView)));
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
