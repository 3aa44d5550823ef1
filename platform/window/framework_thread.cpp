// User-interface threads and the application: the message loop with pre-translation from the
// target window up through its parents, thread messages, threads made by class name and joined,
// and the application's start and exit codes.
#include <atomic>
#include <thread>

#include "platform/thread/sync.h"
#include "platform/window/framework.h"

namespace {
thread_local CWinThread* t_thread = nullptr;
CWinApp* g_app = nullptr;
}  // namespace

struct CWinThread::Runner {
  std::thread thread;
  CEvent started{true};
  CEvent ended{true};
  std::atomic<DWORD> id{0};
};

IMPLEMENT_DYNAMIC(CWinThread, CObject)

CWinThread::CWinThread() = default;

CWinThread::~CWinThread() {
  if (m_runner && m_runner->thread.joinable()) {
    if (!m_runner->ended.IsSet()) ::PostThreadMessage(m_nThreadID, WM_QUIT, 0, 0);
    m_runner->thread.join();
  }
  if (t_thread == this) t_thread = nullptr;
}

CWinThread* CWinThread::GetCurrent() { return t_thread; }

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
  if (!msg->hwnd) return OnThreadMessage(msg->message, msg->wParam, msg->lParam);
  // The target window first, then each parent: the first that consumes the message ends it.
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    if (!::IsWindow(msg->hwnd)) return TRUE;  // consumed by its own destruction
  }
  return FALSE;
}

BOOL AfxPreTranslateMessage(MSG* msg) {
  if (CWinThread* thread = CWinThread::GetCurrent()) return thread->PreTranslateMessage(msg);
  if (!msg->hwnd) return FALSE;
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    if (!::IsWindow(msg->hwnd)) return TRUE;
  }
  return FALSE;
}

BOOL CWinThread::PumpMessage() {
  if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
  MSG msg = m_msgCur;
  if (!PreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  return TRUE;
}

int CWinThread::Run() {
  t_thread = this;
  if (m_pMainWnd && m_pMainWnd->m_hWnd) ::SetMainWindow(m_pMainWnd->m_hWnd);
  while (PumpMessage()) {
    if (m_pMainWnd && m_pMainWnd->m_hWnd && ::GetMainWindow() != m_pMainWnd->m_hWnd)
      ::SetMainWindow(m_pMainWnd->m_hWnd);
  }
  return ExitInstance();
}

// The exit code is the one WM_QUIT carried (0 when the loop never ran).
int CWinThread::ExitInstance() { return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0; }

BOOL CWinThread::CreateThread() {
  if (m_runner) return FALSE;
  m_runner = std::make_unique<Runner>();
  Runner* runner = m_runner.get();
  try {
    runner->thread = std::thread([this, runner] {
      t_thread = this;
      m_nThreadID = ::GetCurrentThreadId();
      MSG ignored;
      ::PeekMessage(&ignored, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
      runner->id = m_nThreadID;
      runner->started.Set();
      int code = InitInstance() ? Run() : ExitInstance();
      // Windows the thread still has are destroyed on it before it ends.
      if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->DestroyWindow();
      m_exitCode = code;
      t_thread = nullptr;
      runner->ended.Set();
    });
  } catch (...) {
    m_runner.reset();
    return FALSE;
  }
  runner->started.Wait();
  return TRUE;
}

DWORD CWinThread::WaitForExit(DWORD timeoutMs) {
  if (!m_runner) return WAIT_OBJECT_0;
  return m_runner->ended.Wait(timeoutMs);
}

int CWinThread::Join() {
  if (m_runner && m_runner->thread.joinable()) m_runner->thread.join();
  return m_exitCode;
}

int CWinThread::Stop() {
  if (m_runner && m_runner->thread.joinable()) {
    if (!m_runner->ended.IsSet()) ::PostThreadMessage(m_nThreadID, WM_QUIT, 0, 0);
    m_runner->thread.join();
  }
  return m_exitCode;
}

int CWinThread::GetExitCode() const { return m_exitCode; }

CWinThread* AfxBeginThread(const CRuntimeClass* cls) {
  if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  auto* thread = static_cast<CWinThread*>(cls->CreateObject());
  if (!thread) return nullptr;
  if (!thread->CreateThread()) {
    delete thread;
    return nullptr;
  }
  return thread;
}

// --- The application ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "") {
  if (!g_app) g_app = this;
  if (!t_thread) t_thread = this;  // the application is the thread object of the thread that made it
}

int CWinApp::RunApplication() {
  t_thread = this;
  m_nThreadID = ::GetCurrentThreadId();
  return InitInstance() ? Run() : ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }

namespace platform::window_detail {
void ForgetApp(CWinApp* app) {
  if (g_app == app) g_app = nullptr;
  if (t_thread == app) t_thread = nullptr;
}
}  // namespace platform::window_detail

CWnd* AfxGetMainWnd() {
  CWinThread* thread = CWinThread::GetCurrent();
  return thread ? thread->m_pMainWnd : nullptr;
}
