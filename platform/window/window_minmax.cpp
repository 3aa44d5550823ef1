// The smallest size of a sizable top-level window: asked of the window itself (WM_GETMINMAXINFO),
// kept when the program sizes it, and given to the display so that the window manager keeps it
// when the person sizes it.
#include <algorithm>

#include "platform/window/window_internal.h"

namespace platform::window_detail {

namespace {

// The window's answer, for a top-level window with a sizing border; 0, 0 for any other window
// (a child is laid out by its parent, a fixed dialog keeps its own size).
POINT MinimumTrackSize(HWND hwnd) {
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w || w->parent || w->destroying || !(w->style & WS_THICKFRAME)) return POINT{0, 0};
  }
  MINMAXINFO info;
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return POINT{std::max<LONG>(0, info.ptMinTrackSize.x), std::max<LONG>(0, info.ptMinTrackSize.y)};
}

}  // namespace

void KeepMinimumSize(HWND hwnd, WINDOWPOS* pos) {
  if (!pos || (pos->flags & SWP_NOSIZE)) return;
  const POINT least = MinimumTrackSize(hwnd);
  pos->cx = std::max<int>(pos->cx, least.x);
  pos->cy = std::max<int>(pos->cy, least.y);
}

void TellDisplayMinimumSize(HWND hwnd) {
  const POINT least = MinimumTrackSize(hwnd);
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (w && w->display && !w->parent) w->display->SetMinimumSize(least.x, least.y);
}

}  // namespace platform::window_detail
