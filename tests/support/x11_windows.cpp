/*
 * Runs openbox on an X server and reads back what became of the windows there. StartOpenbox opens
 * a display connection of its own, asks openbox for the frame extents of a probe window until they
 * appear as a property, and closes the connection again, so the caller gets only the process. The
 * functions for titles, searches and frames work on the caller's connection and keep no state
 * between calls.
 */
#include "tests/support/x11_windows.h"

#include <poll.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

// Last: Xlib's macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testsupport {
namespace {

// Xlib hands out format 32 items as C longs, eight bytes each on 64-bit Linux, hence the cast to
// long. An absent property, another type or another format gives an empty vector; at most 64 items
// are read.
std::vector<long> Longs(Display* x, Window w, const char* name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 64, False, type, &actual, &format, &items,
                         &after, &data) == Success &&
      data && format == 32)
    values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
  if (data) XFree(data);
  return values;
}

// Sends the manager a frame-extents request for `w` (a window it does not manage yet) until it
// sets the window's _NET_FRAME_EXTENTS; false at the deadline or once `manager` has ended.
bool Answers(Display* x, Window w, ChildProcess& manager, std::chrono::steady_clock::time_point deadline) {
  const Atom request = XInternAtom(x, "_NET_REQUEST_FRAME_EXTENTS", False);
  while (std::chrono::steady_clock::now() < deadline && manager.Running()) {
    // Built anew on each pass, because the loop that drains the events overwrites e.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    // poll watches only the socket, so a request still in Xlib's buffer would not go out while it
    // waits.
    XFlush(x);
    // The answer is a property change on `w`: wait for X to say something, 50 ms at most.
    pollfd fd{ConnectionNumber(x), POLLIN, 0};
    poll(&fd, 1, 50);
    while (XPending(x)) XNextEvent(x, &e);
    // The property itself decides, not the kind of event that came; a complete answer has four
    // values.
    if (Longs(x, w, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4) return true;
  }
  return false;
}

}  // namespace

namespace {
constexpr char kOpenboxConfig[] = "/etc/xdg/openbox/rc.xml";
}  // namespace

bool WriteOpenboxConfigWithMargins(const std::string& path, int top, int bottom) {
  std::ifstream in(kOpenboxConfig);
  std::stringstream text;
  text << in.rdbuf();
  std::string config = text.str();
  const std::size_t open = config.find("<margins>"), close = config.find("</margins>");
  if (!in || open == std::string::npos || close == std::string::npos || close < open) return false;
  const std::string margins = "<margins><top>" + std::to_string(top) + "</top><bottom>" +
                              std::to_string(bottom) + "</bottom><left>0</left><right>0</right>";
  config.replace(open, close - open, margins);
  std::ofstream out(path, std::ios::binary);
  out << config;
  // Flushed before the test, so that a failed write shows as well as a failed open.
  return static_cast<bool>(out.flush());
}

std::unique_ptr<ChildProcess> StartOpenbox(const std::string& display, const std::string& logFile,
                                           std::string* error, int timeoutMs, const std::string& configFile) {
  if (FindProgram("openbox").empty()) {
    *error = "openbox is not installed (scripts/setup)";
    return nullptr;
  }
  Display* x = XOpenDisplay(display.c_str());
  if (!x) {
    *error = "cannot open the X display " + display;
    return nullptr;
  }
  // Taken before openbox starts, so its start counts against timeoutMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The configuration is always named, so a user's own rc.xml plays no part.
  auto manager = std::make_unique<ChildProcess>(
      "openbox",
      std::vector<std::string>{"--sm-disable", "--config-file",
                               configFile.empty() ? kOpenboxConfig : configFile},
      logFile);
  // Never mapped, so openbox does not manage it; property changes are selected so that the answer
  // wakes the poll in Answers.
  const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(x, probe, PropertyChangeMask);
  const bool answered = manager->Started() && Answers(x, probe, *manager, deadline);
  XDestroyWindow(x, probe);
  XCloseDisplay(x);
  if (!answered) {
    *error = manager->Running() ? "openbox did not answer within " + std::to_string(timeoutMs) + " ms"
                                : "openbox could not start or ended at its start (its log: " + logFile + ")";
    return nullptr;
  }
  return manager;
}

std::string WindowTitle(Display* x, unsigned long w) {
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length is in 32-bit units, so 1024 reads at most 4096 bytes of title.
  if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(x, "UTF8_STRING", False), &actual, &format, &items, &after,
                         &data) == Success &&
      data)
    title.assign(reinterpret_cast<char*>(data), items);
  if (data) XFree(data);
  return title;
}

namespace {

// Searches depth first, a window before its children, and stops at the first match.
Window FindTitledUnder(Display* x, Window w, const std::string& title) {
  if (WindowTitle(x, w) == title) return w;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(x, w, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindTitledUnder(x, children[i], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

unsigned long FindTitledWindow(Display* x, const std::string& title) {
  return FindTitledUnder(x, DefaultRootWindow(x), title);
}

// A client reparented into a frame has a position relative to that frame, so its origin is
// translated to the root's. With the origin at 101,121, a size of 200 x 100 and extents 1, 1, 21,
// 1 the result is 100,100 to 302,222.
RECT FrameOnScreen(Display* x, unsigned long client) {
  XWindowAttributes at{};
  XGetWindowAttributes(x, client, &at);
  int sx = 0, sy = 0;
  Window child;
  XTranslateCoordinates(x, client, DefaultRootWindow(x), 0, 0, &sx, &sy, &child);
  std::vector<long> e = Longs(x, client, "_NET_FRAME_EXTENTS", XA_CARDINAL);  // left, right, top, bottom
  e.resize(4);
  return RECT{static_cast<LONG>(sx - e[0]), static_cast<LONG>(sy - e[2]),
              static_cast<LONG>(sx + at.width + e[1]), static_cast<LONG>(sy + at.height + e[3])};
}

}  // namespace testsupport
