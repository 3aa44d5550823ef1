/*
 * Runs a Win32-style window system inside the program: a registry of windows and classes behind
 * one lock, a message queue for each thread, and a display backend that top-level windows draw
 * through. A thread takes posted messages, paints and timer ticks with GetMessage or PeekMessage,
 * and DispatchMessage hands them to the window's procedure. A message sent to another thread's
 * window waits in that thread's queue until it asks for messages or itself waits on a send. Calls
 * that change a window record the change under the lock and send the resulting messages after
 * releasing it.
 */
#include "platform/window/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/rect.h"
#include "platform/display/display.h"

struct HCURSOR__ {
  std::uintptr_t id;
};

namespace {

struct ThreadQueue;

// A message sent to a window of another thread, waiting for its answer.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  // Set with the answer, or with result still 0 when the target thread ends; the sender loops on
  // it, since its queue is also woken for other work.
  bool done = false;
  // Whose queue to wake; reset when the sender stops waiting, so a late answer wakes no one.
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  DWORD due = 0;
  TIMERPROC proc = nullptr;
};

// What waits for one thread. Its windows share ownership, so the queue outlives the thread while
// they exist, and alive tells senders that no one will answer. The fields are read and changed
// under Mutex().
struct ThreadQueue {
  DWORD threadId = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int exitCode = 0;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND mainWindow = nullptr;
  std::condition_variable cv;
};

struct Window {
  HWND handle = nullptr;
  WNDPROC proc = nullptr;
  std::string className;
  HWND parent = nullptr;
  std::vector<HWND> children;
  DWORD style = 0;
  RECT rect{};  // in the parent's client coordinates, or the screen's for a top-level window
  bool shown = false;
  // Set on a whole tree before its first WM_DESTROY: from then on TakeMessageLocked makes no
  // WM_PAINT for it, SetTimer refuses it and IsWindow says no.
  bool destroying = false;
  std::shared_ptr<ThreadQueue> queue;
  RECT invalid{};
  bool hasInvalid = false;
  LONG_PTR userData = 0;
  std::unique_ptr<platform::DisplayWindow> display;  // top-level windows only
};

// One lock for the whole registry; window procedures are always called without it.
std::mutex& Mutex() {
  // Never deleted, like the maps below, so a thread that ends late in the program's exit can still
  // retire its queue.
  static auto* m = new std::mutex;
  return *m;
}
std::unordered_map<std::uintptr_t, std::unique_ptr<Window>>& Windows() {
  static auto* w = new std::unordered_map<std::uintptr_t, std::unique_ptr<Window>>;
  return *w;
}
std::map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
  static auto* q = new std::map<DWORD, std::shared_ptr<ThreadQueue>>;
  return *q;
}
std::map<std::string, WNDCLASS>& Classes() {
  static auto* c = new std::map<std::string, WNDCLASS>;
  return *c;
}
// Handles are counted up and looked up in the map, never used as addresses, so a stale one finds
// nothing.
std::uintptr_t g_nextHandle = 0x1000;
UINT_PTR g_nextThreadTimer = 1;
std::atomic<DWORD> g_nextThreadId{1};
POINT g_cursorPos{};
HCURSOR g_cursor = nullptr;
std::function<int(const platform::MessageBoxCall&)>* g_messageBoxHandler = nullptr;

std::uintptr_t Key(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

// The pointer holds only while the lock is held; after a release the window must be looked up
// again.
Window* Find(HWND hwnd) {  // lock held
  auto it = Windows().find(Key(hwnd));
  return it == Windows().end() ? nullptr : it->second.get();
}

// The queue of the calling thread, made on first use and retired when the thread ends: what is
// still sent to it then is answered with 0 so that no sender waits for ever.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    std::lock_guard<std::mutex> lock(Mutex());
    // Windows of this thread may still hold the queue; with the flag down, later sends and posts
    // to them fail at once instead of waiting.
    queue->alive = false;
    for (auto& sent : queue->sent) {
      sent->done = true;
      if (sent->sender) sent->sender->cv.notify_all();
    }
    queue->sent.clear();
    queue->posted.clear();
    queue->timers.clear();
    Queues().erase(queue->threadId);
  }
};
thread_local QueueHolder t_queue;
thread_local DWORD t_threadId = 0;

// A thread enters Queues() only here, so PostThreadMessage fails for one that has not yet needed a
// queue.
std::shared_ptr<ThreadQueue> CurrentQueueLocked() {
  if (!t_queue.queue) {
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = GetCurrentThreadId();
    Queues()[q->threadId] = q;
    t_queue.queue = q;
  }
  return t_queue.queue;
}

bool IsSelfOrChild(HWND window, HWND filter) {  // lock held
  for (HWND h = window; h;) {
    if (h == filter) return true;
    Window* w = Find(h);
    h = w ? w->parent : nullptr;
  }
  return false;
}

// A range of 0 to 0 takes every message. A message without a window never passes a window filter.
bool Matches(const MSG& m, HWND hwnd, UINT min, UINT max) {  // lock held
  if (hwnd && !IsSelfOrChild(m.hwnd, hwnd)) return false;
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

// Every window up to the top must be shown. An unknown handle skips the loop, and the last test
// answers false.
bool VisibleLocked(HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = w->parent ? Find(w->parent) : nullptr)
    if (!w->shown) return false;
  return Find(hwnd) != nullptr;
}

// The top-level window that holds w, and w's offset inside it.
Window* TopLevel(Window* w, POINT* offset) {  // lock held
  // Adds up the positions below the top-level window, whose own is on the screen and left out: a
  // button at (5, 5) in a panel at (10, 20) gives (15, 25).
  POINT off{0, 0};
  while (w && w->parent) {
    off.x += w->rect.left;
    off.y += w->rect.top;
    Window* p = Find(w->parent);
    if (!p) break;
    w = p;
  }
  if (offset) *offset = off;
  return w;
}

// Copies the procedure under the lock and calls it without, because it may call back into the
// functions here and the mutex is not recursive. A window already gone answers 0.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Answers the messages that other threads sent to the calling thread. Lock held on entry and
// exit; released while a procedure runs. True when one was handled.
bool HandleSentLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q) {
  if (q.sent.empty()) return false;
  std::shared_ptr<SentMessage> sent = q.sent.front();
  // Taken off before the call, so a message loop run by the procedure does not handle it twice;
  // the shared pointer keeps the record if the sender gives up meanwhile.
  q.sent.pop_front();
  lock.unlock();
  LRESULT r = CallProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
  lock.lock();
  sent->result = r;
  sent->done = true;
  if (sent->sender) sent->sender->cv.notify_all();
  return true;
}

// One pass over the calling thread's queue. Lock held.
bool TakeMessageLocked(ThreadQueue& q, MSG* msg, HWND hwnd, UINT min, UINT max, bool remove) {
  // The order is posted messages, then WM_QUIT, then WM_PAINT, then timers, so a busy queue delays
  // painting and ticks.
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(*it, hwnd, min, max)) continue;
    *msg = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  // Given out once no posted message fits; the message range does not hold it back, but a window
  // filter does.
  if (q.quit && !hwnd) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(q.exitCode);
    msg->time = GetTickCount();
    if (remove) q.quit = false;
    return true;
  }
  for (auto& [key, w] : Windows()) {
    if (w->queue.get() != &q || !w->hasInvalid || w->destroying) continue;
    MSG m;
    m.hwnd = w->handle;
    m.message = WM_PAINT;
    if (!Matches(m, hwnd, min, max) || !VisibleLocked(w->handle)) continue;
    m.time = GetTickCount();
    *msg = m;
    return true;  // WM_PAINT stays until the window is validated
  }
  const DWORD now = GetTickCount();
  for (Timer& t : q.timers) {
    // The signed difference survives the wrap of the tick count: due 5 and now 0xFFFFFFF0 give
    // -21, not yet due.
    if (static_cast<std::int32_t>(now - t.due) < 0) continue;
    MSG m;
    m.hwnd = t.hwnd;
    m.message = WM_TIMER;
    m.wParam = t.id;
    m.lParam = reinterpret_cast<LPARAM>(t.proc);
    m.time = now;
    if (!Matches(m, hwnd, min, max)) continue;
    *msg = m;
    // Counted from now, so a late timer does not catch up: due at 1000 with elapse 100 and taken
    // at 1350, it is next due at 1450.
    if (remove) t.due = now + t.elapse;
    return true;
  }
  return false;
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
    // An overdue timer gives 0, which keeps it apart from -1.
    long wait = std::max<std::int32_t>(0, static_cast<std::int32_t>(t.due - now));
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

void DestroyTree(HWND hwnd, std::vector<HWND>& order) {  // lock held: collect parent first
  Window* w = Find(hwnd);
  if (!w) return;
  order.push_back(hwnd);
  for (HWND child : w->children) DestroyTree(child, order);
}

void PresentLocked(Window* w, RECT r) {
  POINT off;
  Window* top = TopLevel(w, &off);
  if (!top || !top->display) return;
  OffsetRect(&r, off.x, off.y);
  top->display->Present(&r, 1);
}

}  // namespace

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

// --- Classes and windows ---------------------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
  std::lock_guard<std::mutex> lock(Mutex());
  return Classes().emplace(wc->lpszClassName, *wc).second ? TRUE : FALSE;
}

// Existing windows go on working, as each holds its own copy of the procedure.
BOOL UnregisterClass(const char* className, HINSTANCE) {
  if (!className) return FALSE;
  std::lock_guard<std::mutex> lock(Mutex());
  return Classes().erase(className) ? TRUE : FALSE;
}

// Registers the window for the calling thread, then runs its procedure for WM_CREATE, WM_SIZE and,
// with WS_VISIBLE, the showing. The window is in the map before WM_CREATE, so the procedure can
// already use its handle. Unknown classes and parents give null.
HWND CreateWindowEx(DWORD, const char* className, const char* title, DWORD style, int x, int y, int width,
                    int height, HWND parent, void*, HINSTANCE, void* param) {
  if (!className) return nullptr;
  HWND hwnd = nullptr;
  width = std::max(0, width);
  height = std::max(0, height);
  {
    std::lock_guard<std::mutex> lock(Mutex());
    auto cls = Classes().find(className);
    if (cls == Classes().end()) return nullptr;
    Window* parentWindow = nullptr;
    if (parent) {
      parentWindow = Find(parent);
      if (!parentWindow) return nullptr;
    }
    auto w = std::make_unique<Window>();
    hwnd = reinterpret_cast<HWND>(g_nextHandle++);
    w->handle = hwnd;
    w->proc = cls->second.lpfnWndProc;
    w->className = className;
    w->parent = parentWindow ? parent : nullptr;
    w->style = style;
    w->rect = RECT{x, y, x + width, y + height};
    w->queue = CurrentQueueLocked();
    if (!parentWindow) {
      // Without a display backend the window still gets messages but has no surface.
      if (platform::DisplayBackend* display = platform::GetDisplay())
        w->display = display->CreateWindow(x, y, width, height);
    } else {
      parentWindow->children.push_back(hwnd);
    }
    Windows()[Key(hwnd)] = std::move(w);
  }
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = style;
  cs.lpszName = title;
  cs.lpszClass = className;
  if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The procedure may have destroyed its window in WM_CREATE, or later in WM_SIZE or
  // WM_SHOWWINDOW, so it is looked up again before use.
  if (!IsWindow(hwnd)) return nullptr;
  CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Works only on the thread that made the window, and refuses one already being destroyed, so a
// procedure that calls it again during WM_DESTROY just gets FALSE.
BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> order;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w || w->destroying || w->queue.get() != CurrentQueueLocked().get()) return FALSE;
    DestroyTree(hwnd, order);
    for (HWND h : order) Find(h)->destroying = true;
  }
  // Parents hear first, while the whole tree is still in the map and its links can be followed.
  for (HWND h : order) CallProc(h, WM_DESTROY, 0, 0);
  std::lock_guard<std::mutex> lock(Mutex());
  // Children are removed first, so each parent in the tree is still there to drop its child.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* w = Find(*it);
    if (!w) continue;
    ThreadQueue& q = *w->queue;
    // Focus and capture go without a message. Posted messages stay, but CallProc finds no window
    // for them and answers 0.
    std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == *it; });
    if (q.focus == *it) q.focus = nullptr;
    if (q.capture == *it) q.capture = nullptr;
    if (q.mainWindow == *it) q.mainWindow = nullptr;
    if (w->parent)
      if (Window* p = Find(w->parent)) std::erase(p->children, *it);
    Windows().erase(Key(*it));
  }
  return TRUE;
}

// Says no as soon as destruction begins, though other calls still find the window until WM_DESTROY
// has been handled.
BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  return w && !w->destroying ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  return w ? w->parent : nullptr;
}

HWND GetTopLevelWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* top = TopLevel(Find(hwnd), nullptr);
  return top ? top->handle : nullptr;
}

// Knows only GWLP_USERDATA. A 0 can mean failure or a previous value of 0.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || index != GWLP_USERDATA) return 0;
  LONG_PTR old = w->userData;
  w->userData = value;
  return old;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  return w && index == GWLP_USERDATA ? w->userData : 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair clears the invalid area; without it TakeMessageLocked would hand out the same
      // WM_PAINT for ever.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      return 0;
  }
}

// Any command but SW_HIDE shows. Returns the window's former own flag, whatever its parents'
// state, and sends WM_SHOWWINDOW only on a change.
BOOL ShowWindow(HWND hwnd, int command) {
  bool was = false;
  bool show = command != SW_HIDE;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    was = w->shown;
    w->shown = show;
    if (w->display) w->display->SetVisible(show);
    if (show && !was) {  // a window that appears is painted whole
      w->invalid = RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
      w->hasInvalid = !IsRectEmpty(&w->invalid);
      w->queue->cv.notify_all();  // its paint (and its children's) may be taken now
    }
  }
  // Sent, not called: the procedure runs on the window's own thread.
  if (show != was) SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  return VisibleLocked(hwnd) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  width = std::max(0, width);
  height = std::max(0, height);
  bool resized = false;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // Compared before the rectangle is overwritten: a pure move sends no WM_SIZE.
    resized = RectWidth(w->rect) != width || RectHeight(w->rect) != height;
    w->rect = RECT{x, y, x + width, y + height};
    if (w->display) {
      w->display->SetPosition(x, y);
      w->display->SetSize(width, height);
    }
    if (repaint) {
      w->invalid = RECT{0, 0, width, height};
      w->hasInvalid = !IsRectEmpty(&w->invalid);
      if (w->hasInvalid) w->queue->cv.notify_all();
    }
  }
  if (resized) SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  return TRUE;
}

// A window has no frame here, so client and window rectangles have the same size and corner;
// ClientToScreen and ScreenToClient rely on it.
BOOL GetClientRect(HWND hwnd, RECT* out) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !out) return FALSE;
  *out = RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* out) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !out) return FALSE;
  POINT off;
  Window* top = TopLevel(w, &off);
  *out = RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  // A child at (10, 20) in a top-level window at (100, 50) lands at (110, 70) on the screen.
  OffsetRect(out, top->rect.left + off.x, top->rect.top + off.y);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  RECT r;
  if (!p || !GetWindowRect(hwnd, &r)) return FALSE;
  p->x += r.left;
  p->y += r.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  RECT r;
  if (!p || !GetWindowRect(hwnd, &r)) return FALSE;
  p->x -= r.left;
  p->y -= r.top;
  return TRUE;
}

void SetMainWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  CurrentQueueLocked()->mainWindow = hwnd;
}

HWND GetMainWindow() {
  std::lock_guard<std::mutex> lock(Mutex());
  return CurrentQueueLocked()->mainWindow;
}

// --- Messages ------------------------------------------------------------------------------

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  if (!msg) return FALSE;
  std::unique_lock<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
  // All sent messages are answered first, so senders are not held up, and what their procedures
  // post can be returned by this same call.
  while (HandleSentLocked(lock, *q)) {
  }
  return TakeMessageLocked(*q, msg, hwnd, min, max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Answers sent messages while it waits, and returns FALSE for WM_QUIT. Each wake-up goes through
// the whole loop again, since the condition variable may wake for nothing or for something the
// filter leaves.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) return FALSE;
  std::unique_lock<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
  for (;;) {
    if (HandleSentLocked(lock, *q)) continue;
    if (TakeMessageLocked(*q, msg, hwnd, min, max, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    // The tick count may come from a test's clock, which moves without waking anyone: with
    // timers pending, look again at least every 20 ms.
    long wait = NextTimerWait(*q, hwnd, min, max);
    // A wait of 500 becomes 20, 7 stays 7, and 0 becomes 1.
    if (wait < 0)
      q->cv.wait(lock);
    else
      q->cv.wait_for(lock, std::chrono::milliseconds(std::min<long>(std::max<long>(wait, 1), 20)));
  }
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a live timer of this thread with this window, id and procedure has its procedure
    // called: anyone may post a WM_TIMER, and its lParam is no code address to trust.
    TIMERPROC proc = nullptr;
    {
      std::lock_guard<std::mutex> lock(Mutex());
      for (const Timer& t : CurrentQueueLocked()->timers)
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc &&
            reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
          proc = t.proc;
    }
    if (proc) {
      proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
      return 0;
    }
  }
  // A WM_TIMER without a matching timer comes here too and goes to the window procedure; without a
  // window it is dropped.
  if (!msg->hwnd) return 0;
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }  // no character messages are made here

// Returns 1 when the message was answered, 0 when the window is unknown, its thread has ended or
// time ran out. To a window of the calling thread it is a direct call, which the timeout does not
// limit.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                           DWORD_PTR* result) {
  std::unique_lock<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  std::shared_ptr<ThreadQueue> self = CurrentQueueLocked();
  if (w->queue == self) {
    lock.unlock();
    LRESULT r = CallProc(hwnd, message, wParam, lParam);
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
  }
  // Held on its own, because w may be destroyed as soon as the wait releases the lock.
  std::shared_ptr<ThreadQueue> target = w->queue;
  if (!target->alive) return 0;
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = self;
  target->sent.push_back(sent);
  target->cv.notify_all();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Two threads that send to each other would otherwise both wait for ever, so each answers its
  // own messages in between.
  while (!sent->done) {
    if (HandleSentLocked(lock, *self)) continue;  // a window of ours may be asked meanwhile
    if (timeoutMs == INFINITE) {
      self->cv.wait(lock);
    } else if (self->cv.wait_until(lock, deadline) == std::cv_status::timeout && !sent->done) {
      // Given up: take the message back if it is still waiting; an answer that comes later
      // is dropped.
      std::erase(target->sent, sent);
      sent->sender.reset();
      return 0;
    }
  }
  sent->sender.reset();
  if (result) *result = static_cast<DWORD_PTR>(sent->result);
  return 1;
}

// The result is 0 too when the message could not be delivered.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  SendMessageTimeout(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
  return static_cast<LRESULT>(result);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q;
  if (!hwnd) {
    q = CurrentQueueLocked();
  } else {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  }
  if (!q->alive) return FALSE;
  MSG m;
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = g_cursorPos;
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

// Only sets the flag; a second call before WM_QUIT is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
  q->quit = true;
  q->exitCode = exitCode;
  q->cv.notify_all();
}

// --- Timers --------------------------------------------------------------------------------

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
    // An id is kept only if it names a running thread timer, which is then restarted; otherwise a
    // new one is given: a first call with 5 may return 1.
    for (const Timer& t : q->timers) known = known || (!t.hwnd && t.id == id && id != 0);
    if (!known) id = g_nextThreadTimer++;
  }
  const UINT elapse = std::max(elapseMs, USER_TIMER_MINIMUM);
  // One timer per window and id: setting it again replaces the old one and its due time.
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  q->timers.push_back(Timer{hwnd, id, elapse, GetTickCount() + elapse, proc});
  q->cv.notify_all();
  // 0 means failure, so a window timer with id 0 reports 1; its WM_TIMER and KillTimer still use
  // 0.
  return hwnd && id == 0 ? 1 : id;
}

// WM_TIMER is made from this list when asked for, so a timer removed here leaves no tick of its
// own waiting.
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

// --- Painting ------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT client{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  RECT r = client;
  if (rect && !IntersectRect(&r, rect, &client)) return TRUE;
  if (IsRectEmpty(&r)) return TRUE;
  // Two small corners grow into one large area: (0, 0, 10, 10) and (90, 90, 100, 100) become (0,
  // 0, 100, 100).
  if (w->hasInvalid)
    UnionRect(&w->invalid, &w->invalid, &r);
  else
    w->invalid = r;
  w->hasInvalid = true;
  w->queue->cv.notify_all();
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // The invalid area is kept as one rectangle: validating part of it keeps all of it invalid
  // unless the part covers it.
  RECT both;
  if (!rect || (IntersectRect(&both, rect, &w->invalid) && EqualRect(&both, &w->invalid))) {
    w->hasInvalid = false;
    w->invalid = RECT{};
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !w->hasInvalid) {
    if (out) *out = RECT{};
    return FALSE;
  }
  if (out) *out = w->invalid;
  return TRUE;
}

// Sends WM_PAINT past the queue, so a visible window with an invalid area is painted before this
// returns; its children wait for their turn.
BOOL UpdateWindow(HWND hwnd) {
  bool needs = false;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    needs = w->hasInvalid && VisibleLocked(hwnd);
  }
  if (needs) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

namespace {

// The DC draws on the top-level window's surface, so the origin and the clip are moved by w's
// offset in it.
HDC WindowDC(Window* w, const RECT& area) {  // lock held; area in client coordinates
  POINT off;
  Window* top = TopLevel(w, &off);
  if (!top || !top->display) return platform::CreateSurfaceDC(nullptr, off, RECT{});
  RECT clip = area;
  OffsetRect(&clip, off.x, off.y);
  return platform::CreateSurfaceDC(&top->display->GetSurface(), off, clip);
}

}  // namespace

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) return nullptr;
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  *ps = PAINTSTRUCT{};
  if (!w) return nullptr;
  ps->rcPaint = w->hasInvalid ? w->invalid : RECT{};
  // Cleared before the painting, so an InvalidateRect made during it asks for another WM_PAINT and
  // is not lost.
  w->hasInvalid = false;
  w->invalid = RECT{};
  ps->hdc = WindowDC(w, ps->rcPaint);
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(Mutex());
  // The DC goes even if the window was destroyed while painting; only the showing needs the
  // window.
  DeleteDC(ps->hdc);
  Window* w = Find(hwnd);
  if (w && !IsRectEmpty(&ps->rcPaint)) PresentLocked(w, ps->rcPaint);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  return WindowDC(w, RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)});
}

int ReleaseDC(HWND hwnd, HDC dc) {
  if (!dc) return 0;
  std::lock_guard<std::mutex> lock(Mutex());
  DeleteDC(dc);
  // What was drawn is not tracked, so the whole client area is shown.
  if (Window* w = Find(hwnd)) PresentLocked(w, RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)});
  return 1;
}

// --- Focus, capture, cursor ----------------------------------------------------------------

HWND SetFocus(HWND hwnd) {
  HWND previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (hwnd && !Find(hwnd)) return nullptr;
    std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
    previous = q->focus;
    if (previous == hwnd) return previous;
    // Changed before the messages go out, so GetFocus called inside WM_KILLFOCUS already gives the
    // new window.
    q->focus = hwnd;
  }
  if (previous) SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> lock(Mutex());
  return CurrentQueueLocked()->focus;
}

HWND SetCapture(HWND hwnd) {
  HWND previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    // Null or an unknown window leaves the capture as it is; ReleaseCapture gives it up.
    if (!Find(hwnd)) return nullptr;
    std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
    previous = q->capture;
    q->capture = hwnd;
  }
  if (previous && previous != hwnd)
    SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
    previous = q->capture;
    q->capture = nullptr;
  }
  // The capture is already empty here, so a handler that calls ReleaseCapture again sends nothing
  // more.
  if (previous) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard<std::mutex> lock(Mutex());
  return CurrentQueueLocked()->capture;
}

HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
  static HCURSOR__ cursors[] = {{32512}, {32513}, {32514}, {32515}, {32646}, {32648}, {32649}};
  if (instance) return nullptr;
  // The name is a number passed as a pointer; it is compared and never read as text.
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  for (HCURSOR__& c : cursors)
    if (c.id == id) return &c;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(Mutex());
  HCURSOR previous = g_cursor;
  g_cursor = cursor;
  return previous;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> lock(Mutex());
  return g_cursor;
}

BOOL GetCursorPos(POINT* p) {
  if (!p) return FALSE;
  std::lock_guard<std::mutex> lock(Mutex());
  *p = g_cursorPos;
  return TRUE;
}

// Only records the position for GetCursorPos and posted messages; no mouse message is made.
BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> lock(Mutex());
  g_cursorPos = POINT{x, y};
  return TRUE;
}

// --- Message boxes -------------------------------------------------------------------------

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  // Copied under the lock and called without it, so the handler may use windows or set another
  // handler.
  std::function<int(const platform::MessageBoxCall&)> handler;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (g_messageBoxHandler) handler = *g_messageBoxHandler;
  }
  if (handler) {
    platform::MessageBoxCall call;
    call.owner = owner;
    call.text = text ? text : "";
    call.caption = caption ? caption : "";
    call.type = type;
    return handler(call);
  }
  // Without a handler nobody is asked: yes/no boxes answer IDYES, the others IDOK, even those with
  // a Cancel button.
  const UINT buttons = type & 0x0F;
  return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

namespace platform {

void SetMessageBoxHandler(std::function<int(const MessageBoxCall&)> handler) {
  std::lock_guard<std::mutex> lock(Mutex());
  // A MessageBox under way runs its own copy, so the old handler can be deleted. An empty handler
  // brings back the fixed answers.
  delete g_messageBoxHandler;
  g_messageBoxHandler = handler ? new std::function<int(const MessageBoxCall&)>(std::move(handler)) : nullptr;
}

// The display window owns the surface, so the pointer holds only until the top-level window is
// destroyed.
const Surface* GetWindowSurface(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* top = TopLevel(Find(hwnd), nullptr);
  return top && top->display ? &top->display->GetSurface() : nullptr;
}

int GetWindowPresentCount(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* top = TopLevel(Find(hwnd), nullptr);
  return top && top->display ? top->display->PresentCount() : 0;
}

// Waits for a message but does not answer it: the thread must then call PeekMessage or GetMessage.
// Posted messages wake it, yet the predicate sends it back to waiting.
bool WaitForSentMessage(DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
  return q->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !q->sent.empty(); });
}

}  // namespace platform
