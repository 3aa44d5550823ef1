// Focus, capture and cursors: focus and capture belong to a thread's queue; the cursor and its
// position are one for the whole program.
#include "platform/window/window_internal.h"

namespace platform::window_detail {

namespace {
POINT g_cursorPos{};
HCURSOR g_cursor = nullptr;
}  // namespace

// Neither this nor the setter below takes the lock; the caller must hold Mutex(), which guards
// both cursor variables.
POINT CursorPosLocked() { return g_cursorPos; }
void SetCursorPosLocked(POINT p) { g_cursorPos = p; }

}  // namespace platform::window_detail

using namespace platform::window_detail;

// The new focus is stored before any message goes out, so a handler asking GetFocus already sees
// it. Setting the same window again sends nothing. Null clears the focus, while an unknown window
// changes nothing and returns null.
HWND SetFocus(HWND hwnd) {
  HWND previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (hwnd && !Find(hwnd)) return nullptr;
    std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
    previous = q->focus;
    if (previous == hwnd) return previous;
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
    if (!Find(hwnd)) return nullptr;
    std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
    previous = q->capture;
    q->capture = hwnd;
  }
  // Only a different window is told that it lost the capture; taking it again is silent.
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
  // Sent after the lock is released and the capture cleared, so the handler may call SetCapture or
  // GetCapture itself.
  if (previous) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard<std::mutex> lock(Mutex());
  return CurrentQueueLocked()->capture;
}

// The name is an integer id carried in a pointer; it is compared and never read as text. The table
// is static, so a returned cursor stays valid and one id gives one pointer, which SetCursor relies
// on to notice changes.
HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
  static HCURSOR__ cursors[] = {{32512}, {32513}, {32514}, {32515}, {32646}, {32648}, {32649}};
  if (instance) return nullptr;
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  for (HCURSOR__& c : cursors)
    if (c.id == id) return &c;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(Mutex());
  HCURSOR previous = g_cursor;
  g_cursor = cursor;
  // The display is called only on a real change, which keeps repeated calls with the same cursor
  // cheap; a null cursor is passed on as 0.
  if (cursor != previous)
    if (platform::DisplayBackend* display = platform::GetDisplay())
      display->SetSystemCursor(cursor ? static_cast<int>(cursor->id) : 0);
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

BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> lock(Mutex());
  g_cursorPos = POINT{x, y};
  return TRUE;
}
