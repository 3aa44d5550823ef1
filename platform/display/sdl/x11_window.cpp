#include "platform/display/sdl/x11_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

// Last: X's headers define short macro names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

// The X connection and window that show `window`; false when X does not show it.
bool XWindowOf(SDL_Window* window, Display** x, Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *x = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return *x && *xwindow;
}

// Up to `count` 32-bit items of the window's property; how many there were (0 when it is absent
// or of another type).
int ReadLongs(Display* x, Window w, const char* name, Atom type, long* out, int count) {
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, count, False, type, &actual, &format, &items,
                         &after, &data) != Success)
    return 0;
  int got = 0;
  if (data && actual == type && format == 32) {
    got = static_cast<int>(std::min<unsigned long>(items, static_cast<unsigned long>(count)));
    // Xlib hands 32-bit items as longs.
    std::copy_n(reinterpret_cast<const long*>(data), got, out);
  }
  if (data) XFree(data);
  return got;
}

}  // namespace

void MarkX11Dialog(SDL_Window* window, SDL_Window* owner) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return;
  Display* ownerX;
  Window ownerWindow;
  if (XWindowOf(owner, &ownerX, &ownerWindow))
    XSetTransientForHint(x, w, ownerWindow);
  else
    XDeleteProperty(x, w, XA_WM_TRANSIENT_FOR);
  const Atom dialog = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(x, w, XInternAtom(x, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);
  XFlush(x);
}

void MarkX11Unowned(SDL_Window* window) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return;
  XDeleteProperty(x, w, XA_WM_TRANSIENT_FOR);
  XFlush(x);
}

void ShowX11Popup(SDL_Window* window, bool shown) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return;
  if (shown)
    XMapRaised(x, w);
  else
    XUnmapWindow(x, w);
  // Synced: a picture put on another connection after this finds the window mapped.
  XSync(x, False);
}

bool MapX11Window(SDL_Window* window, int timeoutMs) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return true;
  XMapRaised(x, w);
  XFlush(x);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Takes the window's map report from what X has sent, as SDL's own show does: read later, it
    // would tell SDL the window was restored from a maximised state it asked for before the show.
    XEvent e;
    if (XCheckIfEvent(
            x, &e,
            [](Display*, XEvent* event, XPointer arg) -> Bool {
              return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(arg);
            },
            reinterpret_cast<XPointer>(&w)))
      return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(x), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

bool X11WindowManagerRunning(SDL_Window* window) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return false;
  long check = 0;
  if (ReadLongs(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check, 1) != 1) return false;
  // A manager that ended may leave its name behind: its own window must still be there.
  long self = 0;
  return ReadLongs(x, static_cast<Window>(check), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &self, 1) == 1 &&
         self == check;
}

void AskX11Activation(SDL_Window* window) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // asked by the application itself
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(x);
}

void RaiseX11Windows(const std::vector<SDL_Window*>& bottomToTop) {
  Display* last = nullptr;
  for (SDL_Window* window : bottomToTop) {
    Display* x;
    Window w;
    if (!XWindowOf(window, &x, &w)) continue;
    XRaiseWindow(x, w);
    last = x;
  }
  if (last) XFlush(last);
}

std::vector<SDL_Window*> X11StackingOrder(std::vector<SDL_Window*> windows) {
  if (windows.size() < 2) return windows;
  Display* x;
  Window w;
  if (!XWindowOf(windows.front(), &x, &w)) return windows;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return windows;
  std::vector<std::pair<long, SDL_Window*>> placed;
  for (SDL_Window* window : windows) {
    long at = -1;
    Display* same;
    if (XWindowOf(window, &same, &w))
      for (unsigned i = 0; i < count && at < 0; ++i)
        if (children[i] == w) at = static_cast<long>(i);
    placed.push_back({at, window});
  }
  if (children) XFree(children);
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < placed.size(); ++i) windows[i] = placed[i].second;
  return windows;
}

void FocusX11Window(SDL_Window* window) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return;
  XSetInputFocus(x, w, RevertToParent, CurrentTime);
  XFlush(x);
}

bool X11WorkAreaAndFrame(SDL_Window* window, RECT* workArea, RECT* frame) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return false;
  const Window root = DefaultRootWindow(x);
  XWindowAttributes screen;
  if (!XGetWindowAttributes(x, root, &screen)) return false;
  *workArea = RECT{0, 0, screen.width, screen.height};
  long desktop = 0;
  if (ReadLongs(x, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, &desktop, 1) != 1 || desktop < 0 ||
      desktop > 63)
    desktop = 0;
  // Four numbers a desktop: x, y, width, height.
  long areas[4 * 64] = {};
  const int got = ReadLongs(x, root, "_NET_WORKAREA", XA_CARDINAL, areas, 4 * 64);
  const long* area = got >= 4 * (desktop + 1) ? areas + 4 * desktop : got >= 4 ? areas : nullptr;
  if (area && area[2] > 0 && area[3] > 0)
    *workArea = RECT{static_cast<LONG>(area[0]), static_cast<LONG>(area[1]),
                     static_cast<LONG>(area[0] + area[2]), static_cast<LONG>(area[1] + area[3])};
  long extents[4] = {};  // left, right, top, bottom
  *frame = RECT{};
  if (ReadLongs(x, w, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents, 4) == 4)
    *frame = RECT{static_cast<LONG>(std::max(0L, extents[0])), static_cast<LONG>(std::max(0L, extents[2])),
                  static_cast<LONG>(std::max(0L, extents[1])), static_cast<LONG>(std::max(0L, extents[3]))};
  return true;
}

RECT FitInsideWorkArea(const RECT& client, const RECT& frame, const RECT& workArea) {
  const LONG frameWidth = frame.left + frame.right, frameHeight = frame.top + frame.bottom;
  const LONG areaWidth = workArea.right - workArea.left, areaHeight = workArea.bottom - workArea.top;
  const LONG width = std::max<LONG>(1, std::min(client.right - client.left, areaWidth - frameWidth));
  const LONG height = std::max<LONG>(1, std::min(client.bottom - client.top, areaHeight - frameHeight));
  // The frame's corner, pulled back inside from the far edges first, then from the near ones.
  LONG left = client.left - frame.left, top = client.top - frame.top;
  left = std::max(workArea.left, std::min(left, workArea.right - (width + frameWidth)));
  top = std::max(workArea.top, std::min(top, workArea.bottom - (height + frameHeight)));
  return RECT{left + frame.left, top + frame.top, left + frame.left + width, top + frame.top + height};
}

}  // namespace platform
