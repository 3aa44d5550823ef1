// What the window services share inside platform/window: the registry of windows, the queue of
// each thread, and the small helpers every service file uses. One lock guards all of it; window
// procedures are always called without it. Not for use outside this folder.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/display/display.h"
#include "platform/window/idle.h"
#include "platform/window/window.h"

// A cursor handle: a system cursor's number or a picture cursor's number from the display.
struct HCURSOR__ {
  std::uintptr_t id;
};

namespace platform::window_detail {

struct ThreadQueue;

// A message sent to a window of another thread, waiting for its answer.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  DWORD due = 0;
  TIMERPROC proc = nullptr;
};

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
  HWND lastMouse = nullptr;   // the window the last mouse message went to
  bool hallIncoming = false;  // the hall link has messages for this thread to run
  // A visible window of this thread may hold an invalid area: set whenever one is invalidated or
  // shown, cleared by a search for WM_PAINT that finds none, so an idle thread's messages skip
  // that search.
  bool mayPaint = false;
  std::vector<std::pair<platform::IdleFunction, void*>> idle;  // AddIdleFunction
  bool inIdle = false;  // the idle functions run: one of them peeking does not run them again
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
  bool destroying = false;
  std::shared_ptr<ThreadQueue> queue;
  RECT invalid{};
  bool hasInvalid = false;
  LONG_PTR userData = 0;
  std::unique_ptr<platform::DisplayWindow> display;  // top-level windows only
  std::string text;
  DWORD exStyle = 0;
  int id = 0;            // a child's id (the menu argument of CreateWindowEx)
  HWND owner = nullptr;  // a top-level window's owner (the parent it was made with)
  UINT classStyle = 0;
  HCURSOR classCursor = nullptr;
  HBRUSH classBrush = nullptr;
  bool needErase = false;
  bool zoomed = false;
  bool iconic = false;
  RECT restoreRect{};  // where a maximised window returns to
};

// The registry (window_registry.cpp). "lock held" marks helpers called under Mutex().
std::mutex& Mutex();
std::unordered_map<std::uintptr_t, std::unique_ptr<Window>>& Windows();
std::map<DWORD, std::shared_ptr<ThreadQueue>>& Queues();
std::uintptr_t Key(HWND hwnd);
Window* Find(HWND hwnd);                                                  // lock held
std::shared_ptr<ThreadQueue> CurrentQueueLocked();                        // lock held; made on first use
bool IsSelfOrChild(HWND window, HWND filter);                             // lock held
bool VisibleLocked(HWND hwnd);                                            // lock held
Window* TopLevel(Window* w, POINT* offset);                               // lock held; offset of w inside it
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // lock not held

// Hands messages discarded undelivered to their drop functions (window_queue.cpp). Lock not held.
void DropMessages(const std::vector<MSG>& messages);

// Whether a message passes a get/peek filter (window_queue.cpp). Lock held.
bool Matches(const MSG& m, HWND hwnd, UINT min, UINT max);

// Sends (window_send.cpp): answers one message another thread sent to q. Lock held on entry and
// exit; released while the procedure runs. True when one was handled.
bool HandleSentLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q);

// Timers (window_timer.cpp). Lock held.
bool TakeTimerLocked(ThreadQueue& q, MSG* msg, HWND hwnd, UINT min, UINT max, bool remove);
long NextTimerWait(const ThreadQueue& q, HWND hwnd, UINT min, UINT max);
TIMERPROC FindTimerProcLocked(const ThreadQueue& q, const MSG& msg);

// Paint (window_paint.cpp). Lock held.
bool TakePaintLocked(ThreadQueue& q, MSG* msg, HWND hwnd, UINT min, UINT max);

// The window manager moved or sized a top-level window: the display road posts this to it, and
// DispatchMessage takes it there, on the window's own thread, with ApplyDisplayGeometry
// (window_input.cpp; lock not held): the window follows (its surface too), then WM_MOVE and
// WM_SIZE. Never reaches a procedure.
inline constexpr UINT WM_DISPLAY_GEOMETRY = 0x03F0;
void ApplyDisplayGeometry(HWND hwnd);
// Invalidates r (client coordinates of w, clipped to it) in w and in the visible children it
// overlaps, so what a parent paints over is painted again by the child. Lock held.
void InvalidateLocked(Window* w, const RECT* r, bool erase);
// w was shown: the threads of w and of the windows inside it that kept an invalid area while
// hidden search for WM_PAINT again. Lock held.
void MarkInvalidInsideLocked(Window* w);
// Whether input may reach w: it and all its parents are enabled. Lock held.
bool EnabledLocked(Window* w);
// The desktop window's DC: reads the screen at each blit (window_desktop.cpp; lock not needed).
HDC DesktopDC();

// The hall link (window_remote.cpp). Whether hwnd is a window id of the hall's (lock held or not), and
// the messages the hall sent to this thread's windows, run when its flag is set (lock held on
// entry and exit, released while they run; true when some ran).
bool IsRemote(HWND hwnd);
bool RunHallIncomingLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q);

// The smallest size of a sizable top-level window (window_minmax.cpp; lock not held): DefWindowProc's
// WM_WINDOWPOSCHANGING raises a size below the window's WM_GETMINMAXINFO answer to it, and a shown
// window's display is told the same bound.
void KeepMinimumSize(HWND hwnd, WINDOWPOS* pos);
void TellDisplayMinimumSize(HWND hwnd);

// DefWindowProc's WM_SETTEXT (window_data.cpp). Lock not held.
void StoreWindowText(HWND hwnd, const char* text);

// The cursor's position, stamped on posted messages (window_focus.cpp). Lock held.
POINT CursorPosLocked();
void SetCursorPosLocked(POINT p);

// The next top-level window CreateWindowEx makes on this thread is a dialog (dialog.cpp sets it
// just before; the call takes it back): a dialog without a caption is still a window the window
// manager keeps and focuses, where any other captionless pop-up is one it never sees.
extern thread_local bool t_nextIsDialog;

// What a top-level window is centred on, on the screen: its owner when that is shown and not
// minimised; else the application's main window when that is (a dialog of a thread's hidden
// window belongs to it as a person sees it); else the work area (dialog.cpp). Lock not held.
RECT CentringArea(HWND owner);

}  // namespace platform::window_detail
