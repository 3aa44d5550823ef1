// The window registry: classes, windows and their tree, the queue of each thread, and the
// geometry of windows (show, move, rectangles, coordinates).
#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/base/rect.h"
#include "platform/hall/hall_channel.h"
#include "platform/window/owned_hidden.h"
#include "platform/window/window_internal.h"

namespace platform::window_detail {

namespace {

std::map<std::string, WNDCLASS>& Classes() {
  static auto* c = new std::map<std::string, WNDCLASS>;
  return *c;
}
std::uintptr_t g_nextHandle = 0x1000;

// How the window manager is to treat a top-level window of this style (lock held; owner null or
// the owner's record): a pop-up without a caption that is no dialog (a tooltip, a menu, a dropped
// list, a picker) stays outside it; a window with an owner is its dialog; a window without a
// caption or a sizing border gets none.
platform::DisplayWindowKind DisplayKindLocked(DWORD style, bool dialog, Window* owner) {
  platform::DisplayWindowKind kind;
  const bool popup = (style & WS_POPUP) != 0;
  // An overlapped window always has its caption; a pop-up only when it asks for one.
  kind.caption = !popup || (style & WS_CAPTION) == WS_CAPTION;
  kind.sizable = (style & WS_THICKFRAME) != 0;
  kind.owner = owner ? owner->display.get() : nullptr;
  // A caption-less dialog of nobody's (a notice that slides in, shown without activation) is a
  // pop-up too; one with an owner (the wait dialog) stays its owner's dialog.
  if (popup && !kind.caption && (!dialog || !owner))
    kind.role = platform::DisplayWindowKind::Role::kPopup;
  else if (owner)
    kind.role = platform::DisplayWindowKind::Role::kOwned;
  return kind;
}

std::atomic<DWORD> g_nextThreadId{1};

// The queue of the calling thread, made on first use and retired when the thread ends: what is
// still sent to it then is answered with 0 so that no sender waits for ever.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    std::vector<MSG> dropped;
    {
      std::lock_guard<std::mutex> lock(Mutex());
      queue->alive = false;
      for (auto& sent : queue->sent) {
        sent->done = true;
        if (sent->sender) sent->sender->cv.notify_all();
      }
      queue->sent.clear();
      dropped.assign(queue->posted.begin(), queue->posted.end());
      queue->posted.clear();
      queue->timers.clear();
      Queues().erase(queue->threadId);
    }
    DropMessages(dropped);  // what the posted messages own is freed, not lost
  }
};
thread_local QueueHolder t_queue;
thread_local DWORD t_threadId = 0;

// Lock held: collects the window first, then its children and the top-level windows it owns (of
// its own thread), which go with it as on the desktop platform: a dialog left open must not outlive
// the frame that owns it.
void DestroyTree(HWND hwnd, std::vector<HWND>& order) {
  Window* w = Find(hwnd);
  if (!w) return;
  order.push_back(hwnd);
  for (HWND child : w->children) DestroyTree(child, order);
  std::vector<HWND> owned;
  for (const auto& [key, other] : Windows())
    if (other->owner == hwnd && !other->destroying && other->queue == w->queue)
      owned.push_back(other->handle);
  for (HWND h : owned) DestroyTree(h, order);
}

// The shown top-level windows of w's thread owned by the top-level window that holds w, but for
// those in skip: they hear WM_OWNEDWINDOWHIDDEN when w stops showing. Lock held.
std::vector<HWND> OwnedToTellLocked(Window* w, const std::vector<HWND>& skip) {
  std::vector<HWND> out;
  const Window* top = TopLevel(w, nullptr);
  for (const auto& [key, other] : Windows())
    if (other->owner == top->handle && other->shown && !other->destroying && other->queue == w->queue &&
        std::find(skip.begin(), skip.end(), other->handle) == skip.end())
      out.push_back(other->handle);
  return out;
}

void TellOwnedWindows(const std::vector<HWND>& owned, HWND hidden) {
  for (HWND h : owned) SendMessage(h, WM_OWNEDWINDOWHIDDEN, reinterpret_cast<WPARAM>(hidden), 0);
}

}  // namespace

thread_local bool t_nextIsDialog = false;

// One lock for the whole registry; window procedures are always called without it.
std::mutex& Mutex() {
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

std::uintptr_t Key(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

Window* Find(HWND hwnd) {  // lock held
  auto it = Windows().find(Key(hwnd));
  return it == Windows().end() ? nullptr : it->second.get();
}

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

bool VisibleLocked(HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = w->parent ? Find(w->parent) : nullptr)
    if (!w->shown) return false;
  return Find(hwnd) != nullptr;
}

// The top-level window that holds w, and w's offset inside it.
Window* TopLevel(Window* w, POINT* offset) {  // lock held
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

}  // namespace platform::window_detail

using namespace platform::window_detail;

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

BOOL RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
  std::lock_guard<std::mutex> lock(Mutex());
  return Classes().emplace(wc->lpszClassName, *wc).second ? TRUE : FALSE;
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
  if (!className) return FALSE;
  std::lock_guard<std::mutex> lock(Mutex());
  return Classes().erase(className) ? TRUE : FALSE;
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, void* menu, HINSTANCE, void* param) {
  const bool dialog = std::exchange(t_nextIsDialog, false);
  if (!className) return nullptr;
  HWND hwnd = nullptr;
  width = std::max(0, width);
  height = std::max(0, height);
  {
    std::lock_guard<std::mutex> lock(Mutex());
    auto cls = Classes().find(className);
    if (cls == Classes().end()) return nullptr;
    Window* parentWindow = nullptr;
    HWND owner = nullptr;
    if (parent) {
      Window* given = Find(parent);
      if (!given) return nullptr;
      // Only a WS_CHILD window lives inside its parent; any other is top-level, owned by it. A
      // window that also says WS_POPUP is a pop-up: it may reach past its owner's edges.
      if ((style & WS_CHILD) && !(style & WS_POPUP))
        parentWindow = given;
      else
        owner = TopLevel(given, nullptr)->handle;
    }
    auto w = std::make_unique<Window>();
    // A window id of the hall's stays the hall's: no local window is given it.
    do {
      hwnd = reinterpret_cast<HWND>(g_nextHandle++);
    } while (IsRemote(hwnd));
    w->handle = hwnd;
    w->proc = cls->second.lpfnWndProc;
    w->className = className;
    w->parent = parentWindow ? parent : nullptr;
    w->style = style & ~WS_VISIBLE;  // ShowWindow sets it below
    w->exStyle = exStyle;
    w->owner = owner;
    w->text = title ? title : "";
    w->id = parentWindow ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
    w->classStyle = cls->second.style;
    w->classCursor = cls->second.hCursor;
    w->classBrush = cls->second.hbrBackground;
    w->rect = RECT{x, y, x + width, y + height};
    w->queue = CurrentQueueLocked();
    if (!parentWindow) {
      if (platform::DisplayBackend* display = platform::GetDisplay())
        w->display =
            display->CreateWindow(x, y, width, height, DisplayKindLocked(style, dialog, Find(owner)));
      if (w->display) {
        w->display->SetTitle(title ? title : "");
        w->display->SetInputSink(
            [hwnd](const platform::DisplayInput& in) { platform::DeliverDisplayInput(hwnd, in); });
      }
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
  if (!IsWindow(hwnd)) return nullptr;
  CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> order, owned;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w || w->destroying || w->queue.get() != CurrentQueueLocked().get()) return FALSE;
    DestroyTree(hwnd, order);
    if (w->shown) owned = OwnedToTellLocked(w, order);
    for (HWND h : order) Find(h)->destroying = true;
  }
  for (HWND h : order) CallProc(h, WM_DESTROY, 0, 0);
  // The last message of each window, children first: its object may free itself here.
  for (auto it = order.rbegin(); it != order.rend(); ++it) CallProc(*it, WM_NCDESTROY, 0, 0);
  std::vector<MSG> dropped;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      Window* w = Find(*it);
      if (!w) continue;
      ThreadQueue& q = *w->queue;
      std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == *it; });
      // The window's posted messages can reach nobody now.
      std::erase_if(q.posted, [&](const MSG& m) {
        if (m.hwnd != *it) return false;
        dropped.push_back(m);
        return true;
      });
      if (q.focus == *it) q.focus = nullptr;
      if (q.capture == *it) q.capture = nullptr;
      if (q.mainWindow == *it) q.mainWindow = nullptr;
      if (q.lastMouse == *it) q.lastMouse = nullptr;
      if (w->parent)
        if (Window* p = Find(w->parent)) std::erase(p->children, *it);
      Windows().erase(Key(*it));
    }
  }
  DropMessages(dropped);
  TellOwnedWindows(owned, hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (Window* w = Find(hwnd)) return !w->destroying ? TRUE : FALSE;
  }
  return IsRemote(hwnd) ? platform::HallLink::IsWindow(static_cast<std::uint32_t>(Key(hwnd))) : FALSE;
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

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE || index == GWLP_ID)
    return SetWindowLong(hwnd, index, static_cast<LONG>(value));
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  if (index == GWLP_USERDATA) {
    old = w->userData;
    w->userData = value;
  } else if (index == GWLP_WNDPROC && value) {  // subclassing: the new procedure from now on
    old = reinterpret_cast<LONG_PTR>(w->proc);
    w->proc = reinterpret_cast<WNDPROC>(value);
  }
  return old;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE || index == GWLP_ID) return GetWindowLong(hwnd, index);
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (index == GWLP_USERDATA) return w->userData;
  if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(w->proc);
  return 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {  // the class brush, when the class has one
      HBRUSH brush = nullptr;
      RECT client{};
      {
        std::lock_guard<std::mutex> lock(Mutex());
        Window* w = Find(hwnd);
        if (!w) return 0;
        brush = w->classBrush;
        client = RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
      }
      if (!brush || !wParam) return 0;
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_SETTEXT:
      StoreWindowText(hwnd, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_SETCURSOR: {  // the parent decides first, then the class cursor
      HWND parent = GetParent(hwnd);
      if (parent && SendMessage(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      HCURSOR cursor = nullptr;
      {
        std::lock_guard<std::mutex> lock(Mutex());
        Window* w = Find(hwnd);
        if (!w) return FALSE;
        cursor = w->classCursor;
      }
      if (reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
      SetCursor(cursor ? cursor : LoadCursor(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGING:
      KeepMinimumSize(hwnd, reinterpret_cast<WINDOWPOS*>(lParam));
      return 0;
    default:
      return 0;
  }
}

BOOL ShowWindow(HWND hwnd, int command) {
  if (command != SW_HIDE) TellDisplayMinimumSize(hwnd);  // before the window manager maps it
  bool was = false;
  bool show = command != SW_HIDE;
  enum class Size { kNone, kMaximize, kMinimize, kRestore } size = Size::kNone;
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    was = w->shown;
    w->shown = show;
    if (was && !show) owned = OwnedToTellLocked(w, {hwnd});
    if (!w->parent && show) {
      if (command == SW_SHOWMAXIMIZED && !w->zoomed)
        size = Size::kMaximize;
      else if (command == SW_MINIMIZE && !w->iconic)
        size = Size::kMinimize;
      else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) && (w->zoomed || w->iconic))
        size = Size::kRestore;
    }
    if (w->display) {
      // The state before the show: a window manager then maps the window maximised at once. Shown
      // first, it was mapped at its own size and maximised a moment later, and the program heard
      // that first size after it had taken the screen's (a table entered then was laid out too small).
      // A plain show keeps the state the window has.
      using State = platform::DisplayWindow::ShowState;
      if (command == SW_SHOWMAXIMIZED)
        w->display->SetShowState(State::kMaximized);
      else if (command == SW_MINIMIZE)
        w->display->SetShowState(State::kMinimized);
      else if (command == SW_RESTORE || command == SW_SHOWNORMAL)
        w->display->SetShowState(State::kNormal);
      w->display->SetVisible(show);
    }
    if (show && !was) {
      InvalidateLocked(w, nullptr, true);  // a window that appears is painted whole
      MarkInvalidInsideLocked(w);          // and so do the invalid areas kept while it was hidden
    }
    if (!show && was && w->parent)  // what it covered is painted again by its parent
      if (Window* p = Find(w->parent)) InvalidateLocked(p, &w->rect, true);
  }
  // Sent, not called: the procedure runs on the window's own thread.
  if (show != was) SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  TellOwnedWindows(owned, hwnd);
  switch (size) {
    case Size::kMaximize: {
      RECT restore;
      GetWindowRect(hwnd, &restore);
      const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
      SetWindowPos(hwnd, nullptr, 0, 0, cx, cy, SWP_NOZORDER);
      std::lock_guard<std::mutex> lock(Mutex());
      if (Window* w = Find(hwnd)) {
        w->zoomed = true;
        w->iconic = false;
        w->restoreRect = restore;
      }
      break;
    }
    case Size::kMinimize: {
      {
        std::lock_guard<std::mutex> lock(Mutex());
        Window* w = Find(hwnd);
        if (!w) break;
        w->iconic = true;
      }
      SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    }
    case Size::kRestore: {
      RECT r{};
      bool wasZoomed = false;
      {
        std::lock_guard<std::mutex> lock(Mutex());
        Window* w = Find(hwnd);
        if (!w) break;
        wasZoomed = w->zoomed && !w->iconic;
        w->iconic = false;
        r = w->rect;
        if (wasZoomed) {
          r = w->restoreRect;
          w->zoomed = false;
        }
      }
      if (wasZoomed)
        SetWindowPos(hwnd, nullptr, r.left, r.top, RectWidth(r), RectHeight(r), SWP_NOZORDER);
      else
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(RectWidth(r), RectHeight(r)));
      break;
    }
    case Size::kNone:
      break;
  }
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  return VisibleLocked(hwnd) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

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

HWND GetThreadMainWindow(DWORD threadId) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = Queues().find(threadId);
  return it != Queues().end() ? it->second->mainWindow : nullptr;
}
