#include "net/client/comm_thread.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "net/base/zfk_log.h"
#include "net/client/wait_dialog.h"
#include "net/client/zfk_window_target.h"

IMPLEMENT_DYNCREATE(CGameCommThread, CWinThread)

namespace {

std::atomic<std::uint64_t> g_relayed{0};
std::atomic<std::uint64_t> g_freed{0};

// A wait text that never reached the thread (its queue ended first) is freed here.
void DropWaitText(UINT, WPARAM wParam, LPARAM) { delete[] reinterpret_cast<char*>(wParam); }

void RegisterDrops() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::SetMessageDropFunction(UM_WAIT_TEXT, &DropWaitText);
    ZfkRegisterNotifyDrop();
  });
}

// The application's one communication thread. Started and stopped on the UI thread; the lock
// lets the senders run on any thread meanwhile.
std::mutex g_lock;
std::unique_ptr<CGameCommThread> g_thread;
std::function<void()> g_lateHook;

// A thread that did not end even after the second wait stays running with its object: the
// object is kept here (never destroyed, since destroying it would wait for the thread again).
void KeepRunningThread(std::unique_ptr<CGameCommThread> thread) {
  static auto* const kept = new std::vector<std::unique_ptr<CGameCommThread>>;
  kept->push_back(std::move(thread));
}

// A heap copy of the text with two NULs after it (the length the thread message carries).
char* HeapText(const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  char* copy = new char[n + 2]{};
  if (n) std::memcpy(copy, text, n);
  return copy;
}

BOOL PostWaitText(char* text, LPARAM seconds) {
  const DWORD id = GetCommThreadId();
  if (id != 0 && ::PostThreadMessage(id, UM_WAIT_TEXT, reinterpret_cast<WPARAM>(text), seconds)) return TRUE;
  delete[] text;  // never queued: still ours
  return FALSE;
}

}  // namespace

CGameCommThread::CGameCommThread() { RegisterDrops(); }

// The loop must have ended before the members go: they are the thread's.
CGameCommThread::~CGameCommThread() { Stop(); }

BOOL CGameCommThread::InitInstance() {
  if (m_hiddenWnd.CreateEx(0, nullptr, "", 0, RECT{}, nullptr, 0)) {
    m_pMainWnd = &m_hiddenWnd;
  } else {
    ZfkLogWrite("communication thread: its hidden window could not be made");
  }
  auto dialog = std::make_unique<CWaitDlg>();
  if (dialog->Create(m_hiddenWnd.m_hWnd ? &m_hiddenWnd : nullptr)) {
    m_waitDlg = std::move(dialog);
  } else {
    ZfkLogWrite("communication thread: the wait dialog could not be made");
  }
  return TRUE;
}

BOOL CGameCommThread::OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UM_COMM_TARGET:
      OnSetTarget(wParam, lParam);
      return TRUE;
    case UM_COMM_QUIT:
      OnQuit(wParam, lParam);
      return TRUE;
    case ZFK_MSG_NOTIFY:
      OnNotify(wParam, lParam);
      return TRUE;
    case UM_WAIT_TEXT:
      OnWaitText(wParam, lParam);
      return TRUE;
    default:
      return CWinThread::OnThreadMessage(message, wParam, lParam);
  }
}

LRESULT CGameCommThread::OnSetTarget(WPARAM wParam, LPARAM) {
  m_target = reinterpret_cast<HWND>(wParam);
  return 0;
}

LRESULT CGameCommThread::OnQuit(WPARAM, LPARAM) {
  if (m_waitDlg && m_waitDlg->m_hWnd) m_waitDlg->DestroyWindow();
  if (m_hiddenWnd.m_hWnd) m_hiddenWnd.DestroyWindow();
  m_pMainWnd = nullptr;
  ::PostQuitMessage(0);  // deliveries queued before the quit are still relayed or freed
  return 0;
}

int CGameCommThread::ExitInstance() {
  if (m_waitDlg && m_waitDlg->m_hWnd) m_waitDlg->DestroyWindow();
  if (m_hiddenWnd.m_hWnd) m_hiddenWnd.DestroyWindow();
  m_pMainWnd = nullptr;
  return CWinThread::ExitInstance();
}

LRESULT CGameCommThread::OnNotify(WPARAM wParam, LPARAM lParam) {
  ZfkSourcePtr source;
  ZfkMessagePtr message;
  ZfkTakeNotify(wParam, lParam, source, message);
  if (m_target && ::IsWindow(m_target)) {
    // Counted before the post: the target can take the delivery before PostMessage returns here.
    g_relayed.fetch_add(1);
    if (::PostMessage(m_target, ZFK_MSG_NOTIFY, wParam, lParam)) {
      source.release();  // the target frees them now (or the drop function, should it go first)
      message.release();
      return 0;
    }
    g_relayed.fetch_sub(1);
  }
  // No target yet, or the post to it failed: both records are freed here.
  g_freed.fetch_add(1);
  return 0;
}

LRESULT CGameCommThread::OnWaitText(WPARAM wParam, LPARAM lParam) {
  const std::unique_ptr<char[]> text(reinterpret_cast<char*>(wParam));
  if (!m_waitDlg || !m_waitDlg->m_hWnd) return 0;
  if (text)
    m_waitDlg->ShowText(text.get(), static_cast<int>(lParam));
  else
    m_waitDlg->ShowWindow(SW_HIDE);
  return 0;
}

std::uint64_t CGameCommThread::RelayedCount() { return g_relayed.load(); }
std::uint64_t CGameCommThread::FreedCount() { return g_freed.load(); }

BOOL StartCommThread(const CRuntimeClass* cls) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_thread) return TRUE;
  CWinThread* thread =
      cls && cls->IsDerivedFrom(RUNTIME_CLASS(CGameCommThread)) ? AfxBeginThread(cls) : nullptr;
  if (!thread) {
    CWinApp* app = AfxGetApp();
    ::MessageBox(nullptr, "通讯线程创建失败。", app ? app->m_pszAppName.c_str() : "", MB_OK | MB_ICONERROR);
    return FALSE;
  }
  g_thread.reset(static_cast<CGameCommThread*>(thread));
  return TRUE;
}

void StopCommThread(DWORD waitMs, DWORD lateWaitMs) {
  std::unique_ptr<CGameCommThread> thread;
  std::function<void()> late;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    thread = std::move(g_thread);
    late = g_lateHook;
  }
  if (!thread) return;
  thread->PostThreadMessage(UM_COMM_QUIT, 0, 0);
  if (thread->WaitForExit(waitMs) != WAIT_OBJECT_0) {
    // The thread's loop never blocks, so this is a fault to find; ending it from outside could
    // leave its windows and the records it holds half done, so it is waited for.
    ZfkLogWrite("communication thread %lu has not ended %lu ms after it was asked to; waiting for it",
                static_cast<unsigned long>(thread->m_nThreadID), static_cast<unsigned long>(waitMs));
    if (late) late();
    if (thread->WaitForExit(lateWaitMs) != WAIT_OBJECT_0) {
      // Closing the program must not hang on it: it is left running, still never killed.
      ZfkLogWrite("communication thread %lu has still not ended %lu ms later; left running",
                  static_cast<unsigned long>(thread->m_nThreadID), static_cast<unsigned long>(lateWaitMs));
      KeepRunningThread(std::move(thread));
      return;
    }
  }
  thread->Join();
}

CGameCommThread* GetCommThread() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_thread.get();
}

DWORD GetCommThreadId() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_thread ? g_thread->m_nThreadID : 0;
}

std::shared_ptr<IZfkNotifyTarget> GetCommThreadTarget() {
  const DWORD id = GetCommThreadId();
  return id != 0 ? CZfkWindowTarget::ForThread(id) : nullptr;
}

BOOL SetCommTarget(HWND target) {
  const DWORD id = GetCommThreadId();
  return id != 0 && ::PostThreadMessage(id, UM_COMM_TARGET, reinterpret_cast<WPARAM>(target), 0);
}

BOOL ShowWaitText(const char* text, BOOL show) { return PostWaitText(show ? HeapText(text) : nullptr, 0); }

BOOL ShowWaitTextFor(const char* text, int seconds) { return PostWaitText(HeapText(text), seconds); }

void SetCommStopLateHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_lateHook = std::move(hook);
}
