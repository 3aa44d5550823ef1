// The queues: get, peek and dispatch, posts to windows and threads, and the quit message.
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/fake_time.h"
#include "platform/hall/hall_channel.h"
#include "platform/window/window_internal.h"

namespace platform::window_detail {

bool Matches(const MSG& m, HWND hwnd, UINT min, UINT max) {  // lock held
  if (hwnd && !IsSelfOrChild(m.hwnd, hwnd)) return false;
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

namespace {

// One pass over the calling thread's queue. Lock held.
bool TakeMessageLocked(ThreadQueue& q, MSG* msg, HWND hwnd, UINT min, UINT max, bool remove) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(*it, hwnd, min, max)) continue;
    *msg = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  if (q.quit && !hwnd) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(q.exitCode);
    msg->time = GetTickCount();
    if (remove) q.quit = false;
    return true;
  }
  if (TakePaintLocked(q, msg, hwnd, min, max)) return true;
  return TakeTimerLocked(q, msg, hwnd, min, max, remove);
}

// Runs the thread's idle functions with the lock released; false when it has none (or they are
// running already further up this thread's stack).
bool RunIdleLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q) {
  if (q.idle.empty() || q.inIdle) return false;
  const auto functions = q.idle;
  q.inIdle = true;
  for (const auto& entry : functions) {
    // One of them may have removed a later one (its owner went).
    if (std::find(q.idle.begin(), q.idle.end(), entry) == q.idle.end()) continue;
    lock.unlock();
    entry.first(entry.second);
    lock.lock();
  }
  q.inIdle = false;
  return true;
}

}  // namespace

}  // namespace platform::window_detail

using namespace platform::window_detail;

void platform::AddIdleFunction(IdleFunction function, void* context) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto& idle = CurrentQueueLocked()->idle;
  if (std::find(idle.begin(), idle.end(), std::pair{function, context}) == idle.end())
    idle.emplace_back(function, context);
}

void platform::RemoveIdleFunction(IdleFunction function, void* context) {
  std::lock_guard<std::mutex> lock(Mutex());
  std::erase(CurrentQueueLocked()->idle, std::pair{function, context});
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  if (!msg) return FALSE;
  std::unique_lock<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
  const bool take = (remove & PM_REMOVE) != 0;
  for (bool idleRan = false;; idleRan = true) {
    while (HandleSentLocked(lock, *q) || RunHallIncomingLocked(lock, *q)) {
    }
    if (TakeMessageLocked(*q, msg, hwnd, min, max, take)) return TRUE;
    if (idleRan || !RunIdleLocked(lock, *q)) return FALSE;
  }
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) return FALSE;
  std::unique_lock<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
  bool idleRan = false;
  for (;;) {
    if (HandleSentLocked(lock, *q)) continue;
    if (RunHallIncomingLocked(lock, *q)) continue;
    if (TakeMessageLocked(*q, msg, hwnd, min, max, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (!idleRan && RunIdleLocked(lock, *q)) {
      idleRan = true;  // once per wait: what it made due is taken first
      continue;
    }
    idleRan = false;
    long wait = NextTimerWait(*q, hwnd, min, max);
    if (wait < 0) {
      q->cv.wait(lock);
    } else if (platform::IsSystemTimeSource()) {
      // The system clock wakes the wait when the timer comes due; waking before would cost the
      // thread a wake-up for nothing.
      q->cv.wait_for(lock, std::chrono::milliseconds(std::max<long>(wait, 1)));
    } else {
      // Any other clock (a test's) moves without waking anyone: look again every 20 ms at most.
      q->cv.wait_for(lock, std::chrono::milliseconds(std::min<long>(std::max<long>(wait, 1), 20)));
    }
  }
}

namespace {

std::mutex& DropLock() {
  static std::mutex lock;
  return lock;
}
std::map<UINT, platform::MessageDropFunction>& DropFunctions() {
  static std::map<UINT, platform::MessageDropFunction> functions;
  return functions;
}

}  // namespace

void platform::SetMessageDropFunction(UINT message, MessageDropFunction drop) {
  std::lock_guard<std::mutex> lock(DropLock());
  if (drop) {
    DropFunctions()[message] = drop;
  } else {
    DropFunctions().erase(message);
  }
}

void platform::window_detail::DropMessages(const std::vector<MSG>& messages) {
  for (const MSG& m : messages) {
    platform::MessageDropFunction drop = nullptr;
    {
      std::lock_guard<std::mutex> lock(DropLock());
      const auto it = DropFunctions().find(m.message);
      if (it != DropFunctions().end()) drop = it->second;
    }
    if (drop) drop(m.message, m.wParam, m.lParam);
  }
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_DISPLAY_GEOMETRY) {
    ApplyDisplayGeometry(msg->hwnd);
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a live timer of this thread with this window, id and procedure has its procedure
    // called: anyone may post a WM_TIMER, and its lParam is no code address to trust.
    TIMERPROC proc = nullptr;
    {
      std::lock_guard<std::mutex> lock(Mutex());
      proc = FindTimerProcLocked(*CurrentQueueLocked(), *msg);
    }
    if (proc) {
      proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
      return 0;
    }
  }
  bool windowThere = false;
  MSG m = *msg;
  bool setCursor = false;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = m.hwnd ? Find(m.hwnd) : nullptr;
    windowThere = w != nullptr;
    if (w) {
      const bool mouse = m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST;
      const bool key = m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST;
      // Input to a disabled window (or one inside a disabled parent) goes nowhere.
      if ((mouse || key) && !EnabledLocked(w)) return 0;
      // Only classes that ask for double clicks get them; the others see a second press.
      if (!(w->classStyle & CS_DBLCLKS)) {
        if (m.message == WM_LBUTTONDBLCLK) m.message = WM_LBUTTONDOWN;
        if (m.message == WM_RBUTTONDBLCLK) m.message = WM_RBUTTONDOWN;
        if (m.message == WM_MBUTTONDBLCLK) m.message = WM_MBUTTONDOWN;
      }
      if (mouse && m.message != WM_MOUSEWHEEL && m.message != WM_MOUSELEAVE) setCursor = true;
    }
  }
  if (!windowThere) {
    DropMessages({*msg});  // nobody takes it: what it owns is freed
    return 0;
  }
  if (setCursor)
    CallProc(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd),
             MAKELPARAM(HTCLIENT, static_cast<int>(m.message)));
  return CallProc(m.hwnd, m.message, m.wParam, m.lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }  // no character messages are made here

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::unique_lock<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q;
  if (!hwnd) {
    q = CurrentQueueLocked();
  } else {
    Window* w = Find(hwnd);
    if (!w) {
      lock.unlock();
      if (!IsRemote(hwnd)) return FALSE;
      return platform::HallLink::PostMessage(static_cast<std::uint32_t>(Key(hwnd)), message, wParam, lParam);
    }
    q = w->queue;
  }
  if (!q->alive) return FALSE;
  MSG m;
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = CursorPosLocked();
  q->posted.push_back(m);
  q->cv.notify_all();
  return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = Queues().find(threadId);
  if (it == Queues().end() || !it->second->alive) return FALSE;
  MSG m;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  it->second->posted.push_back(m);
  it->second->cv.notify_all();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
  q->quit = true;
  q->exitCode = exitCode;
  q->cv.notify_all();
}
