// Timers: WM_TIMER on the tick count (a test's FakeClock drives them), per window or per thread.
#include <algorithm>

#include "platform/base/clock.h"
#include "platform/window/window_internal.h"

namespace platform::window_detail {

namespace {
UINT_PTR g_nextThreadTimer = 1;
}  // namespace

// The most overdue timer that the filter takes, as a WM_TIMER; taking it (remove) re-arms it.
// Taking the most overdue one first means a short timer that is always due cannot starve the
// others.
bool TakeTimerLocked(ThreadQueue& q, MSG* msg, HWND hwnd, UINT min, UINT max, bool remove) {
  const DWORD now = GetTickCount();
  Timer* best = nullptr;
  for (Timer& t : q.timers) {
    const std::int32_t late = static_cast<std::int32_t>(now - t.due);
    if (late < 0) continue;
    MSG m;
    m.hwnd = t.hwnd;
    m.message = WM_TIMER;
    if (!Matches(m, hwnd, min, max)) continue;
    if (!best || late > static_cast<std::int32_t>(now - best->due)) best = &t;
  }
  if (!best) return false;
  MSG m;
  m.hwnd = best->hwnd;
  m.message = WM_TIMER;
  m.wParam = best->id;
  m.lParam = reinterpret_cast<LPARAM>(best->proc);
  m.time = now;
  *msg = m;
  if (remove) best->due = now + best->elapse;
  return true;
}

// Milliseconds until the next timer that the filter takes is due, or -1 without such timers:
// a timer the filter leaves alone must not keep the wait short. Lock held.
long NextTimerWait(const ThreadQueue& q, HWND hwnd, UINT min, UINT max) {
  if (q.timers.empty()) return -1;
  const DWORD now = GetTickCount();
  long best = -1;
  for (const Timer& t : q.timers) {
    MSG m;
    m.hwnd = t.hwnd;
    m.message = WM_TIMER;
    if (!Matches(m, hwnd, min, max)) continue;
    long wait = std::max<std::int32_t>(0, static_cast<std::int32_t>(t.due - now));
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

// The procedure of the live timer of q with msg's window, id and procedure, or null: anyone may
// post a WM_TIMER, and its lParam is no code address to trust.
TIMERPROC FindTimerProcLocked(const ThreadQueue& q, const MSG& msg) {
  TIMERPROC proc = nullptr;
  for (const Timer& t : q.timers)
    if (t.hwnd == msg.hwnd && t.id == msg.wParam && t.proc && reinterpret_cast<LPARAM>(t.proc) == msg.lParam)
      proc = t.proc;
  return proc;
}

}  // namespace platform::window_detail

using namespace platform::window_detail;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  std::lock_guard<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    Window* w = Find(hwnd);
    if (!w || w->destroying) return 0;
    q = w->queue;
  } else {
    q = CurrentQueueLocked();
    bool known = false;
    for (const Timer& t : q->timers) known = known || (!t.hwnd && t.id == id && id != 0);
    if (!known) id = g_nextThreadTimer++;
  }
  const UINT elapse = std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  q->timers.push_back(Timer{hwnd, id, elapse, GetTickCount() + elapse, proc});
  q->cv.notify_all();
  return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  } else {
    q = CurrentQueueLocked();
  }
  return std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) ? TRUE
                                                                                                : FALSE;
}
