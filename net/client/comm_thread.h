// The communication thread: a user-interface thread of its own between the connection's worker
// and the main window. The worker posts every delivery (ZFK_MSG_NOTIFY) to this thread's queue;
// the thread re-posts it to the relay target window the application names, or frees it while
// there is none. It also owns the modeless wait dialog, which keeps animating while the UI thread
// waits in a request. The application starts and stops the thread and sends it the target and
// the wait texts through the free functions below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/window/framework.h"

// Thread messages of the communication thread.
inline constexpr UINT UM_COMM_QUIT = 0x903C;    // the thread ends
inline constexpr UINT UM_COMM_TARGET = 0x903D;  // wParam: the relay target window
// wParam: a heap text (new char[], the thread frees it) to show, or 0 to hide the dialog;
// lParam: seconds after which the shown text hides again (0: it stays).
inline constexpr UINT UM_WAIT_TEXT = 0x9051;
// How long StopCommThread waits before it reports a thread that does not end, and how much longer
// it then waits before it leaves the thread running.
inline constexpr DWORD COMM_STOP_WAIT_MS = 1000;
inline constexpr DWORD COMM_STOP_LATE_WAIT_MS = 5000;

class CWaitDlg;
class IZfkNotifyTarget;

class CGameCommThread : public CWinThread {
  DECLARE_DYNCREATE(CGameCommThread)
 public:
  CGameCommThread();
  ~CGameCommThread() override;

  // Makes the hidden window (the thread's main window) and the wait dialog, hidden. Always 1:
  // without its dialog the thread still relays.
  BOOL InitInstance() override;
  BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Destroys, on this thread, windows still there when the loop ended without UM_COMM_QUIT.
  int ExitInstance() override;

  // The handlers of the four thread messages (each returns 0).
  LRESULT OnSetTarget(WPARAM wParam, LPARAM lParam);
  LRESULT OnQuit(WPARAM wParam, LPARAM lParam);
  LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnWaitText(WPARAM wParam, LPARAM lParam);

  // The wait dialog (null when it could not be made); its window belongs to this thread.
  CWaitDlg* GetWaitDialog() { return m_waitDlg.get(); }

  // Deliveries relayed to a target, and deliveries freed here (no target, or the post to it
  // failed), by every thread of this class since the start (every build counts them).
  static std::uint64_t RelayedCount();
  static std::uint64_t FreedCount();

 protected:
  CWnd m_hiddenWnd;
  std::unique_ptr<CWaitDlg> m_waitDlg;
  HWND m_target = nullptr;  // touched only on this thread
};

// Creates the communication thread from its run-time class (a class derived from
// CGameCommThread; tests pass their own) and keeps it. On failure shows "通讯线程创建失败。" and
// answers FALSE: start-up ends. TRUE at once when one is already running.
BOOL StartCommThread(const CRuntimeClass* cls = RUNTIME_CLASS(CGameCommThread));
// Posts UM_COMM_QUIT, waits up to waitMs for the thread to end; a thread that has not ended by
// then is reported in the day log and waited for up to lateWaitMs more (it is never killed). An
// ended thread's object is deleted; one still running after both waits is reported again and left
// running with its object. Either way the thread is forgotten. Nothing when no thread runs.
void StopCommThread(DWORD waitMs = COMM_STOP_WAIT_MS, DWORD lateWaitMs = COMM_STOP_LATE_WAIT_MS);
// The running thread (null when none); for the connection's delivery target and for tests.
CGameCommThread* GetCommThread();
DWORD GetCommThreadId();
// The connection's delivery target: the running thread's queue (posts fail once it ended); null
// when no thread runs.
std::shared_ptr<IZfkNotifyTarget> GetCommThreadTarget();
// Posts UM_COMM_TARGET with the window that relayed deliveries go to.
BOOL SetCommTarget(HWND target);
// show TRUE: posts UM_WAIT_TEXT with a heap copy of the text and 0 seconds; FALSE: posts 0, which
// hides the dialog. FALSE when the post fails (the copy is freed).
BOOL ShowWaitText(const char* text, BOOL show);
// Posts UM_WAIT_TEXT with a heap copy of the text and the seconds after which it hides.
BOOL ShowWaitTextFor(const char* text, int seconds);

// Called by StopCommThread right after it reported a late thread, before it waits on: a test
// releases the thread it stalled here. An empty function removes it.
void SetCommStopLateHook(std::function<void()> hook);
