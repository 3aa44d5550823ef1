#include "platform/display/sdl/x11_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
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

bool RequestX11Map(SDL_Window* window) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return true;
  XMapRaised(x, w);
  // With nobody holding the root's redirect, X has mapped it once the request is handled.
  XWindowAttributes at;
  XSync(x, False);
  if (!XGetWindowAttributes(x, w, &at) || at.map_state == IsUnmapped) return false;
  // Its map report is taken from what X has sent, as SDL's own show does: read later, it would
  // tell SDL the window was restored from a maximised state asked for before the show.
  XEvent e;
  XCheckIfEvent(
      x, &e,
      [](Display*, XEvent* event, XPointer arg) -> Bool {
        return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(arg);
      },
      reinterpret_cast<XPointer>(&w));
  return true;
}

void WithdrawX11Window(SDL_Window* window) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return;
  XWithdrawWindow(x, w, DefaultScreen(x));
  XFlush(x);
}

bool SetX11ShowState(SDL_Window* window, DisplayWindow::ShowState state) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return false;
  const Atom maximized[2] = {XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                             XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
  const bool maximize = state == DisplayWindow::ShowState::kMaximized;
  // The state the manager gives the window at its next map: an icon only while minimised (a plain
  // show after a hide keeps the state the window had).
  XWMHints* hints = XGetWMHints(x, w);
  XWMHints fresh{};
  XWMHints* target = hints ? hints : &fresh;
  target->flags |= StateHint;
  target->initial_state = state == DisplayWindow::ShowState::kMinimized ? IconicState : NormalState;
  XSetWMHints(x, w, target);
  if (hints) XFree(hints);
  // WM_STATE is the manager's: Normal (and mapped) or Iconic while it holds the window. Normal on
  // an unmapped window is a withdrawal the manager has not handled yet.
  const Atom wmState = XInternAtom(x, "WM_STATE", False);
  long held = WithdrawnState;
  XWindowAttributes at{};
  const bool mapped = XGetWindowAttributes(x, w, &at) && at.map_state != IsUnmapped;
  if (ReadLongs(x, w, "WM_STATE", wmState, &held, 1) == 1 &&
      ((held == NormalState && mapped) || held == IconicState)) {
    if (state == DisplayWindow::ShowState::kMinimized) {
      XIconifyWindow(x, w, DefaultScreen(x));
    } else {
      if (held == IconicState) XMapWindow(x, w);  // back from the icon
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = maximize ? 1 : 0;  // add or remove
      e.xclient.data.l[1] = static_cast<long>(maximized[0]);
      e.xclient.data.l[2] = static_cast<long>(maximized[1]);
      e.xclient.data.l[3] = 1;  // asked by the application itself
      XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    XFlush(x);
    return true;
  }
  // Not held: what the manager reads when it maps the window (a window not yet mapped cannot be
  // iconified: a minimised show is the initial state above).
  if (state != DisplayWindow::ShowState::kMinimized) {
    long atoms[64] = {};
    const Atom netState = XInternAtom(x, "_NET_WM_STATE", False);
    const int got = ReadLongs(x, w, "_NET_WM_STATE", XA_ATOM, atoms, 64);
    long kept[66] = {};
    int count = 0;
    for (int i = 0; i < got; ++i)
      if (atoms[i] != static_cast<long>(maximized[0]) && atoms[i] != static_cast<long>(maximized[1]))
        kept[count++] = atoms[i];
    if (maximize) {
      kept[count++] = static_cast<long>(maximized[0]);
      kept[count++] = static_cast<long>(maximized[1]);
    }
    XChangeProperty(x, w, netState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(kept),
                    count);
  }
  XFlush(x);
  return true;
}

bool X11WindowMaximized(SDL_Window* window) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return false;
  const long vertical = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  const long horizontal = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  long atoms[64] = {};
  const int got = ReadLongs(x, w, "_NET_WM_STATE", XA_ATOM, atoms, 64);
  return std::find(atoms, atoms + got, vertical) != atoms + got &&
         std::find(atoms, atoms + got, horizontal) != atoms + got;
}

bool X11WindowStateChanged(const SDL_SysWMmsg& message, SDL_Window* window) {
  if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != PropertyNotify) return false;
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return false;
  const XEvent& e = message.msg.x11.event;
  return e.xproperty.window == w && e.xproperty.atom == XInternAtom(x, "_NET_WM_STATE", False);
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

bool X11WindowHasFocus(SDL_Window* window) {
  Display* x;
  Window w;
  if (!XWindowOf(window, &x, &w)) return SDL_GetKeyboardFocus() == window;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  return focus == w;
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
