// What X and a window manager are told about each kind of window the sdl display makes: pop-ups
// outside the manager and never focused, dialogs named as their owner's, frames only where the
// style asks for one, a press that gives a window the keyboard with no manager to do it, and
// framed windows kept inside the work area under openbox. Every property is read back from X.
// Each case runs in a process of its own, on an Xvfb of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/rect.h"
#include "platform/display/display.h"
#include "platform/display/sdl/sdl_display.h"
#include "platform/display/sdl/x11_window.h"
#include "platform/window/dialog.h"
#include "platform/window/framework.h"
#include "platform/window/window.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb.h"

// Last: X's headers define short macro names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

std::vector<std::pair<HWND, UINT>> g_seen;
std::vector<std::pair<HWND, SIZE>> g_sizes;  // every WM_SIZE, in order

LRESULT KindsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS || message == WM_CHAR || message == WM_LBUTTONDOWN)
    g_seen.push_back({hwnd, message});
  if (message == WM_SIZE) g_sizes.push_back({hwnd, SIZE{LOWORD(lParam), HIWORD(lParam)}});
  if (message == WM_CLOSE) return 0;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr UINT IDD_CAPTIONED = 9101;
constexpr UINT IDD_BARE = 9102;    // a dialog without a caption, as the wait dialog
constexpr UINT IDD_NOTICE = 9103;  // a caption-less dialog of nobody's, as a notice that slides in

class SdlWindowKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_server = std::make_unique<testsupport::XvfbServer>(800, 600);
    QUBO_NEED_XVFB(*m_server);
    setenv("DISPLAY", m_server->Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    m_x = XOpenDisplay(m_server->Display().c_str());
    ASSERT_NE(m_x, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    m_previous = platform::SetDisplay(platform::CreateDisplayBackend("sdl"));
    ASSERT_NE(platform::GetDisplay(), nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = &KindsProc;
    wc.lpszClassName = "SdlWindowKinds";
    RegisterClass(&wc);
    platform::DialogTemplate captioned;
    captioned.id = IDD_CAPTIONED;
    captioned.caption = "captioned dialog";
    captioned.cx = 120;
    captioned.cy = 60;
    platform::RegisterDialogTemplate(captioned);
    platform::DialogTemplate bare = captioned;
    bare.id = IDD_BARE;
    bare.caption = "bare dialog";
    bare.style = WS_POPUP | WS_BORDER;
    platform::RegisterDialogTemplate(bare);
    platform::DialogTemplate notice = bare;
    notice.id = IDD_NOTICE;
    notice.caption = "notice";
    notice.style = WS_POPUP;
    platform::RegisterDialogTemplate(notice);
  }
  void TearDown() override {
    m_dialogs.clear();
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) DestroyWindow(*it);
    if (platform::GetDisplay()) platform::SyncSdlDisplay(platform::GetDisplay());
    if (m_server && m_server->Started()) platform::SetDisplay(std::move(m_previous));
    m_wm.reset();
    if (m_x) XCloseDisplay(m_x);
  }

  // openbox on the server, once it handles requests.
  void StartWindowManager() {
    std::string error;
    m_wm = testsupport::StartOpenbox(m_server->Display(), m_dir.File("openbox.log"), &error);
    ASSERT_TRUE(m_wm) << error;
  }

  // openbox beneath a 40-pixel panel along the top, as a desktop has: the work area starts below
  // it. The panel is mapped before the manager starts, which takes over every window it finds.
  void StartWindowManagerUnderAPanel(Window* panelOut) {
    XSetWindowAttributes attributes{};
    const Window panel = *panelOut =
        XCreateWindow(m_x, DefaultRootWindow(m_x), 0, 0, 800, 40, 0, CopyFromParent, InputOutput,
                      CopyFromParent, 0, &attributes);
    const Atom dock = XInternAtom(m_x, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(m_x, panel, XInternAtom(m_x, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    const long strut[4] = {0, 0, 40, 0};
    XChangeProperty(m_x, panel, XInternAtom(m_x, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(m_x, panel);
    XFlush(m_x);
    StartWindowManager();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PumpUntil([&] { return WorkArea().top == 40; }));
  }

  HWND Make(const char* title, DWORD style, int x, int y, int width, int height, HWND owner = nullptr) {
    HWND w = CreateWindowEx(0, "SdlWindowKinds", title, style, x, y, width, height, owner, nullptr, nullptr,
                            nullptr);
    m_windows.push_back(w);
    return w;
  }
  CDialog* MakeDialog(UINT id, HWND owner) {
    m_dialogs.push_back(std::make_unique<CDialog>(id, nullptr));
    CDialog* d = m_dialogs.back().get();
    return d->Create(id, CWnd::FromHandle(owner)) ? d : nullptr;
  }

  // Handles the thread's messages until `done` holds; false after timeoutMs without it.
  static bool PumpUntil(const std::function<bool()>& done, UINT timeoutMs = 5000) {
    const UINT_PTR guard = SetTimer(nullptr, 0, timeoutMs, nullptr);
    MSG msg;
    bool ok = done();
    while (!ok) {
      // Also wakes every 50 ms: X's own state (a property, the focus) sends the program nothing.
      const UINT_PTR tick = SetTimer(nullptr, 0, 50, nullptr);
      if (!GetMessage(&msg, nullptr, 0, 0)) break;
      KillTimer(nullptr, tick);
      if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == guard) break;
      DispatchMessage(&msg);
      ok = done();
    }
    KillTimer(nullptr, guard);
    return ok;
  }
  void Settle() {
    platform::SyncSdlDisplay(platform::GetDisplay());
    XSync(m_x, False);
  }

  std::vector<long> Longs(Window w, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(m_x, w, XInternAtom(m_x, name, False), 0, 1024, False, type, &actual, &format,
                           &items, &after, &data) == Success &&
        data && format == 32)
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
    if (data) XFree(data);
    return values;
  }
  // The X window with that title (a window manager reparents it), or 0.
  Window Find(const std::string& title) { return testsupport::FindTitledWindow(m_x, title); }
  // The viewable X window of that title, or 0 when none is viewable within the wait.
  Window Shown(const char* title) {
    Window found = 0;
    const bool viewable = PumpUntil([&] {
      found = Find(title);
      XWindowAttributes at;
      return found && XGetWindowAttributes(m_x, found, &at) && at.map_state == IsViewable;
    });
    return viewable ? found : 0;
  }
  Window Focus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_x, &focus, &revert);
    return focus;
  }
  bool OverrideRedirect(Window w) {
    XWindowAttributes at;
    return XGetWindowAttributes(m_x, w, &at) && at.override_redirect;
  }
  std::string WindowType(Window w) {
    const std::vector<long> types = Longs(w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    if (types.empty()) return "";
    char* name = XGetAtomName(m_x, static_cast<Atom>(types[0]));
    std::string text = name ? name : "";
    if (name) XFree(name);
    return text;
  }
  Window TransientFor(Window w) {
    Window owner = 0;
    return XGetTransientForHint(m_x, w, &owner) ? owner : 0;
  }
  // Whether the window asks for no decorations (_MOTIF_WM_HINTS with its decorations flag and none).
  bool Undecorated(Window w) {
    const std::vector<long> hints = Longs(w, "_MOTIF_WM_HINTS", XInternAtom(m_x, "_MOTIF_WM_HINTS", False));
    return hints.size() >= 3 && (hints[0] & 2) && hints[2] == 0;
  }
  bool FixedSize(Window w) {
    XSizeHints hints{};
    long supplied = 0;
    return XGetWMNormalHints(m_x, w, &hints, &supplied) && (hints.flags & PMinSize) &&
           (hints.flags & PMaxSize) && hints.min_width == hints.max_width &&
           hints.min_height == hints.max_height;
  }
  void ClickAt(Window w, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, w, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(m_x, -1, sx, sy, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
    XFlush(m_x);
  }
  void Type(KeySym key) {
    const KeyCode code = XKeysymToKeycode(m_x, key);
    XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    XTestFakeKeyEvent(m_x, code, False, CurrentTime);
    XFlush(m_x);
  }
  static bool Saw(HWND hwnd, UINT message) {
    for (const auto& [h, m] : g_seen)
      if (h == hwnd && m == message) return true;
    return false;
  }
  // Where the window lies in X's stacking order: the index of the root's child that holds it (a
  // manager's frame), higher above; -1 when it is not viewable.
  int Level(Window w) {
    XWindowAttributes at;
    if (!XGetWindowAttributes(m_x, w, &at) || at.map_state != IsViewable) return -1;
    Window top = w;
    for (;;) {
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(m_x, top, &root, &parent, &children, &count)) return -1;
      if (children) XFree(children);
      if (parent == root) break;
      top = parent;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    int level = -1;
    if (XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count))
      for (unsigned i = 0; i < count; ++i)
        if (children[i] == top) level = static_cast<int>(i);
    if (children) XFree(children);
    return level;
  }
  // Whether the windows lie in this order, each above the one before it.
  bool StackedInOrder(const std::vector<Window>& bottomToTop) {
    int below = -1;
    for (Window w : bottomToTop) {
      const int level = Level(w);
      if (level <= below) return false;
      below = level;
    }
    return true;
  }
  // A press inside the window's client area where none of `others` covers it (a window manager may
  // place the windows elsewhere than asked).
  void ClickClearOf(Window w, const std::vector<Window>& others) {
    XWindowAttributes at;
    ASSERT_TRUE(XGetWindowAttributes(m_x, w, &at));
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, w, DefaultRootWindow(m_x), 0, 0, &sx, &sy, &child);
    for (int y = 5; y < at.height; y += 10)
      for (int x = 5; x < at.width; x += 10) {
        const POINT p{sx + x, sy + y};
        if (std::none_of(others.begin(), others.end(), [&](Window o) {
              const RECT r = FrameRect(o);
              return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
            }))
          return ClickAt(w, x, y);
      }
    FAIL() << "the other windows cover the whole window";
  }
  // A main window, another window of nobody's over its right half and a dialog of the main's that
  // the other one covers in part, as the program and its dialogs overlap with other windows: a
  // press beside the dialog, on the other window, then on the main window beside the dialog (also
  // while the dialog disables it, as a modal one does); SetForegroundWindow and BringWindowToTop
  // between. The dialog stays above the main window through all of it, and the keyboard goes where
  // a desktop sends it.
  void DialogsStayAboveTheirOwner() {
    HWND main = Make("owner", WS_OVERLAPPEDWINDOW, 20, 20, 400, 300);
    ShowWindow(main, SW_SHOW);
    const Window mainX = Shown("owner");
    ASSERT_NE(mainX, 0u);
    CDialog* dialog = MakeDialog(IDD_CAPTIONED, main);
    ASSERT_NE(dialog, nullptr);
    dialog->ShowWindow(SW_SHOW);
    const Window dialogX = Shown("captioned dialog");
    ASSERT_NE(dialogX, 0u);
    HWND other = Make("other", WS_OVERLAPPEDWINDOW, 200, 60, 400, 300);
    ShowWindow(other, SW_SHOW);
    const Window otherX = Shown("other");
    ASSERT_NE(otherX, 0u);
    // Where the keyboard is and how the three lie, for a failure's message.
    auto state = [&] {
      std::string focus = Focus() == mainX     ? "owner"
                          : Focus() == dialogX ? "dialog"
                          : Focus() == otherX  ? "other"
                                               : "elsewhere";
      return "; the keyboard with the " + focus + ", levels: owner " + std::to_string(Level(mainX)) +
             ", dialog " + std::to_string(Level(dialogX)) + ", other " + std::to_string(Level(otherX));
    };
    ASSERT_TRUE(PumpUntil([&] { return StackedInOrder({mainX, dialogX, otherX}); })) << state();

    // The main window pressed beside its dialog: it takes the keyboard, the dialog stays above it.
    // (The program has the press once it has asked a manager to activate the window: the next press
    // comes after that request.)
    g_seen.clear();
    ClickClearOf(mainX, {dialogX, otherX});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(PumpUntil([&] {
      return Saw(main, WM_LBUTTONDOWN) && Focus() == mainX && StackedInOrder({otherX, mainX, dialogX});
    })) << "a press on the owner leaves its dialog above it"
        << state();
    ClickClearOf(otherX, {mainX, dialogX});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PumpUntil([&] {
      return Saw(other, WM_LBUTTONDOWN) && Focus() == otherX && StackedInOrder({mainX, dialogX, otherX});
    })) << state();
    BringWindowToTop(main);
    EXPECT_TRUE(PumpUntil([&] {
      return Focus() == mainX && StackedInOrder({otherX, mainX, dialogX});
    })) << "BringWindowToTop brings the owner and its dialog to the front"
        << state();
    SetForegroundWindow(other);
    EXPECT_TRUE(PumpUntil([&] {
      return Focus() == otherX && StackedInOrder({mainX, dialogX, otherX});
    })) << "SetForegroundWindow activates the window"
        << state();

    // The dialog disables its owner, as a modal one does: a press on the owner activates the dialog.
    EnableWindow(main, FALSE);
    ClickClearOf(mainX, {dialogX, otherX});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(PumpUntil([&] {
      return Focus() == dialogX && StackedInOrder({otherX, mainX, dialogX});
    })) << "a press on the disabled owner activates its dialog"
        << state();
    SetForegroundWindow(other);
    ASSERT_TRUE(PumpUntil([&] {
      return Focus() == otherX && StackedInOrder({mainX, dialogX, otherX});
    })) << state();
    // (openbox brings the dialog alone to the front: the owner may stay below the other window.)
    SetForegroundWindow(main);
    EXPECT_TRUE(PumpUntil([&] {
      return Focus() == dialogX && StackedInOrder({otherX, dialogX}) && StackedInOrder({mainX, dialogX});
    })) << "SetForegroundWindow of the disabled owner activates its dialog"
        << state();
    EnableWindow(main, TRUE);
  }

  // The window's frame on the screen: its client area and the manager's extents around it.
  RECT FrameRect(Window w) { return testsupport::FrameOnScreen(m_x, w); }
  RECT WorkArea() {
    const std::vector<long> a = Longs(DefaultRootWindow(m_x), "_NET_WORKAREA", XA_CARDINAL);
    if (a.size() < 4) return RECT{};
    return RECT{static_cast<LONG>(a[0]), static_cast<LONG>(a[1]), static_cast<LONG>(a[0] + a[2]),
                static_cast<LONG>(a[1] + a[3])};
  }
  static bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
  }

  // The test's own connection takes a window manager's place: map requests come to it and wait
  // until it maps the window itself (a client holding the redirect maps directly).
  void HoldMapRequests() {
    XSelectInput(m_x, DefaultRootWindow(m_x), SubstructureRedirectMask);
    XSync(m_x, False);
  }
  // How many map requests for `w` reached the stand-in manager since the last call.
  int TakeMapRequests(Window w) {
    XSync(m_x, False);
    int count = 0;
    XEvent e;
    while (XCheckIfEvent(
        m_x, &e,
        [](Display*, XEvent* event, XPointer arg) -> Bool {
          return event->type == MapRequest && event->xmaprequest.window == *reinterpret_cast<Window*>(arg);
        },
        reinterpret_cast<XPointer>(&w)))
      ++count;
    return count;
  }
  // Whether the stand-in manager was told that the program withdrew `w` (ICCCM's synthetic unmap
  // report on the root), taken off its queue.
  bool TakeWithdrawal(Window w) {
    XSync(m_x, False);
    XEvent e;
    return XCheckIfEvent(
        m_x, &e,
        [](Display*, XEvent* event, XPointer arg) -> Bool {
          return event->type == UnmapNotify && event->xunmap.send_event &&
                 event->xunmap.window == *reinterpret_cast<Window*>(arg);
        },
        reinterpret_cast<XPointer>(&w));
  }
  int MapState(Window w) {
    XWindowAttributes at{};
    return XGetWindowAttributes(m_x, w, &at) ? at.map_state : IsUnmapped;
  }
  bool MaximizedInX(Window w) {
    const std::vector<long> state = Longs(w, "_NET_WM_STATE", XA_ATOM);
    const auto has = [&](const char* name) {
      return std::find(state.begin(), state.end(), static_cast<long>(XInternAtom(m_x, name, False))) !=
             state.end();
    };
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  // The window's client area on the screen, read from X.
  RECT ClientOnScreen(Window w) {
    XWindowAttributes at{};
    int sx = 0, sy = 0;
    Window child;
    if (!XGetWindowAttributes(m_x, w, &at)) return RECT{};
    XTranslateCoordinates(m_x, w, DefaultRootWindow(m_x), 0, 0, &sx, &sy, &child);
    return RECT{sx, sy, sx + at.width, sy + at.height};
  }
  // The screen's pixel at (x, y), 0xRRGGBB.
  unsigned long ScreenPixel(int x, int y) {
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  // A caption-less dialog owned by a hidden window of its own and made before the main window, as
  // the communication thread's wait dialog is, appears in the middle of the main window.
  void ExpectTheWaitBoxInTheMiddleOfTheMainWindow() {
    CWinApp app;
    app.m_nThreadID = GetCurrentThreadId();
    HWND hidden = Make("hidden owner", 0, 0, 0, 0, 0);
    CDialog* box = MakeDialog(IDD_BARE, hidden);
    ASSERT_NE(box, nullptr);
    HWND main = Make("main window", WS_OVERLAPPEDWINDOW, 150, 120, 400, 300);
    SetMainWindow(main);
    ShowWindow(main, SW_SHOW);
    const Window mainX = Shown("main window");
    ASSERT_NE(mainX, 0u);
    // The program knows where the manager put its window.
    ASSERT_TRUE(PumpUntil([&] {
      RECT r;
      GetWindowRect(main, &r);
      const RECT x = ClientOnScreen(mainX);
      return r.left == x.left && r.top == x.top && RectWidth(r) == RectWidth(x);
    }));
    box->CenterWindow();  // as the wait dialog does when it appears
    box->ShowWindow(SW_SHOW);
    const Window boxX = Shown("bare dialog");
    ASSERT_NE(boxX, 0u);
    const auto middle = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    EXPECT_TRUE(PumpUntil([&] {
      const POINT a = middle(ClientOnScreen(boxX)), b = middle(ClientOnScreen(mainX));
      return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2;
    })) << "the box at "
        << ClientOnScreen(boxX).left << "," << ClientOnScreen(boxX).top << ", the main window at "
        << ClientOnScreen(mainX).left << "," << ClientOnScreen(mainX).top;
    SetMainWindow(nullptr);
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::XvfbServer> m_server;
  std::unique_ptr<platform::DisplayBackend> m_previous;
  std::unique_ptr<testsupport::ChildProcess> m_wm;
  Display* m_x = nullptr;
  std::vector<HWND> m_windows;
  std::vector<std::unique_ptr<CDialog>> m_dialogs;
};

// A framed window pulled inside the work area, frame included; one that fits stays where it is.
TEST(FitInsideWorkArea, MovesAndShrinksOnlyWhatMust) {
  struct Case {
    const char* name;
    RECT client, frame, area, expected;
  } cases[] = {
      {"fits: kept", {100, 100, 300, 200}, {4, 24, 4, 4}, {0, 0, 800, 600}, {100, 100, 300, 200}},
      {"the title bar above the screen",
       {0, 0, 200, 100},
       {4, 24, 4, 4},
       {0, 0, 800, 600},
       {4, 24, 204, 124}},
      {"past the bottom right", {700, 550, 900, 650}, {4, 24, 4, 4}, {0, 0, 800, 600}, {596, 496, 796, 596}},
      {"as large as the screen", {0, 0, 800, 600}, {4, 24, 4, 4}, {0, 40, 800, 600}, {4, 64, 796, 596}},
      {"a panel on top", {10, 10, 110, 60}, {0, 0, 0, 0}, {0, 40, 800, 600}, {10, 40, 110, 90}},
      {"no room at all", {0, 0, 100, 100}, {4, 24, 4, 4}, {0, 0, 6, 20}, {4, 24, 5, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT fitted = platform::FitInsideWorkArea(c.client, c.frame, c.area);
    EXPECT_EQ(fitted.left, c.expected.left);
    EXPECT_EQ(fitted.top, c.expected.top);
    EXPECT_EQ(fitted.right, c.expected.right);
    EXPECT_EQ(fitted.bottom, c.expected.bottom);
  }
}

// With no window manager: pop-ups are override-redirect and showing one leaves the focus where it
// was; dialogs name their owner and are dialogs; frames and sizing borders only where asked.
TEST_F(SdlWindowKindsTest, EachKindTellsXWhatItIs) {
  HWND main = Make("main window", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200);
  ShowWindow(main, SW_SHOW);
  const Window mainX = Shown("main window");
  ASSERT_NE(mainX, 0u);
  // The main window takes the keyboard: showing pop-ups must leave it there.
  ClickAt(mainX, 10, 10);
  ASSERT_TRUE(PumpUntil([&] { return Focus() == mainX; }));
  EXPECT_FALSE(OverrideRedirect(mainX));
  // A window of nobody's names no owner (SDL names the root window when no manager runs).
  Window named = 0;
  EXPECT_FALSE(XGetTransientForHint(m_x, mainX, &named)) << "WM_TRANSIENT_FOR names " << named;
  EXPECT_EQ(WindowType(mainX), "_NET_WM_WINDOW_TYPE_NORMAL");
  EXPECT_FALSE(Undecorated(mainX));
  EXPECT_FALSE(FixedSize(mainX));

  // A tooltip (owned) and a menu (no owner): pop-ups without a caption.
  HWND tip = Make("tip", WS_POPUP, 60, 60, 80, 20, main);
  HWND menu = Make("menu", WS_POPUP, 80, 80, 100, 120);
  for (HWND popup : {tip, menu}) {
    ShowWindow(popup, SW_SHOWNA);
    const Window shown = Shown(popup == tip ? "tip" : "menu");
    ASSERT_NE(shown, 0u);
    EXPECT_TRUE(OverrideRedirect(shown));
    Settle();
    EXPECT_EQ(Focus(), mainX) << "a pop-up never takes the keyboard";
    // Hidden at once after it was shown: it goes from the screen all the same.
    ShowWindow(popup, SW_HIDE);
    ASSERT_TRUE(PumpUntil([&] {
      XWindowAttributes at;
      return XGetWindowAttributes(m_x, shown, &at) && at.map_state == IsUnmapped;
    }));
  }

  // Dialogs of the main window, with and without a caption.
  CDialog* captioned = MakeDialog(IDD_CAPTIONED, main);
  CDialog* bare = MakeDialog(IDD_BARE, main);
  ASSERT_TRUE(captioned && bare);
  captioned->ShowWindow(SW_SHOW);
  bare->ShowWindow(SW_SHOW);
  const Window captionedX = Shown("captioned dialog"), bareX = Shown("bare dialog");
  ASSERT_TRUE(captionedX && bareX);
  for (Window dialog : {captionedX, bareX}) {
    EXPECT_FALSE(OverrideRedirect(dialog));
    EXPECT_EQ(TransientFor(dialog), mainX);
    EXPECT_EQ(WindowType(dialog), "_NET_WM_WINDOW_TYPE_DIALOG");
    EXPECT_TRUE(FixedSize(dialog)) << "no sizing border";
  }
  EXPECT_FALSE(Undecorated(captionedX));
  EXPECT_TRUE(Undecorated(bareX));

  // A caption-less dialog of nobody's, shown without activation: a pop-up, the keyboard left alone.
  ClickAt(mainX, 10, 10);
  ASSERT_TRUE(PumpUntil([&] { return Focus() == mainX; }));
  CDialog* notice = MakeDialog(IDD_NOTICE, nullptr);
  ASSERT_NE(notice, nullptr);
  notice->ShowWindow(SW_SHOWNA);
  const Window noticeX = Shown("notice");
  ASSERT_NE(noticeX, 0u);
  EXPECT_TRUE(OverrideRedirect(noticeX));
  Settle();
  EXPECT_EQ(Focus(), mainX) << "a notice never takes the keyboard";
}

// With no window manager, a press in a window that does not have the keyboard gives it the
// keyboard: the program hears the focus, then the press, and typed text comes to it.
TEST_F(SdlWindowKindsTest, APressGivesTheKeyboardWithNoWindowManager) {
  HWND first = Make("first", WS_OVERLAPPEDWINDOW, 20, 20, 200, 150);
  HWND second = Make("second", WS_OVERLAPPEDWINDOW, 300, 20, 200, 150);
  ShowWindow(first, SW_SHOW);
  ShowWindow(second, SW_SHOW);
  const Window firstX = Shown("first"), secondX = Shown("second");
  ASSERT_TRUE(firstX && secondX);
  for (auto [hwnd, xw] : {std::pair{first, firstX}, std::pair{second, secondX}, std::pair{first, firstX}}) {
    g_seen.clear();
    ClickAt(xw, 30, 30);
    ASSERT_TRUE(PumpUntil([&] { return Saw(hwnd, WM_LBUTTONDOWN); }));
    EXPECT_EQ(Focus(), xw);
    ASSERT_TRUE(Saw(hwnd, WM_SETFOCUS));
    Type(XK_q);
    ASSERT_TRUE(PumpUntil([&] { return Saw(hwnd, WM_CHAR); })) << "typed text reaches the pressed window";
  }
}

// With no window manager, the program keeps what a manager would: a dialog above its owner, the
// keyboard with the window pressed or asked for, and with the dialog while it disables its owner.
TEST_F(SdlWindowKindsTest, WithNoWindowManagerDialogsStayAboveTheirOwner) { DialogsStayAboveTheirOwner(); }

// The same under openbox: the manager keeps the dialog above; the program asks it to activate.
TEST_F(SdlWindowKindsTest, UnderAWindowManagerDialogsStayAboveTheirOwner) {
  StartWindowManager();
  if (HasFatalFailure()) return;
  DialogsStayAboveTheirOwner();
}

// A press on a pop-up leaves the keyboard where it was and the pop-up above every window; with no
// window manager, a press on the window under it leaves the pop-up above that window too.
TEST_F(SdlWindowKindsTest, APressOnAPopUpTakesNoKeyboard) {
  HWND main = Make("main window", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200);
  HWND other = Make("other", WS_OVERLAPPEDWINDOW, 250, 50, 300, 200);
  ShowWindow(main, SW_SHOW);
  ShowWindow(other, SW_SHOW);
  const Window mainX = Shown("main window"), otherX = Shown("other");
  ASSERT_TRUE(mainX && otherX);
  HWND tip = Make("tip", WS_POPUP, 200, 100, 100, 40, main);
  ShowWindow(tip, SW_SHOWNA);
  const Window tipX = Shown("tip");
  ASSERT_NE(tipX, 0u);
  ClickAt(mainX, 10, 10);
  ASSERT_TRUE(PumpUntil([&] { return Focus() == mainX; }));
  EXPECT_TRUE(PumpUntil([&] {
    return StackedInOrder({otherX, mainX, tipX});
  })) << "the pop-up stays above the window pressed";
  g_seen.clear();
  ClickAt(tipX, 10, 10);
  ASSERT_TRUE(PumpUntil([&] { return Saw(tip, WM_LBUTTONDOWN); }));
  Settle();
  EXPECT_EQ(Focus(), mainX) << "a press on a pop-up never takes the keyboard";
  EXPECT_FALSE(Saw(tip, WM_SETFOCUS));
  EXPECT_TRUE(StackedInOrder({otherX, mainX, tipX}));
  ClickAt(otherX, 250, 150);
  EXPECT_TRUE(PumpUntil([&] {
    return Focus() == otherX && StackedInOrder({mainX, otherX, tipX});
  })) << "the pop-up stays above every window";
}

// Under openbox: a dialog is kept above its owner and active; a pop-up leaves the active window as
// it was; a maximised window and one placed past the screen's edge lie inside the work area,
// frame included (a panel's strut takes the top 40 rows).
TEST_F(SdlWindowKindsTest, UnderAWindowManagerWindowsStayInsideTheWorkAreaAndDialogsOnTop) {
  Window panel = 0;
  StartWindowManagerUnderAPanel(&panel);
  if (HasFatalFailure()) return;

  HWND main = Make("maximised", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600);
  ShowWindow(main, SW_SHOWMAXIMIZED);
  const Window mainX = Shown("maximised");
  ASSERT_NE(mainX, 0u);
  ASSERT_TRUE(PumpUntil([&] { return Longs(mainX, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4; }));
  ASSERT_TRUE(PumpUntil([&] { return Inside(FrameRect(mainX), WorkArea()); }))
      << "frame " << FrameRect(mainX).left << "," << FrameRect(mainX).top << " - " << FrameRect(mainX).right
      << "," << FrameRect(mainX).bottom;
  // The program knows the size it was given.
  XWindowAttributes at;
  ASSERT_TRUE(XGetWindowAttributes(m_x, mainX, &at));
  ASSERT_TRUE(PumpUntil([&] {
    RECT r;
    GetWindowRect(main, &r);
    return RectWidth(r) == at.width && RectHeight(r) == at.height;
  }));

  HWND placed = Make("placed", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  ShowWindow(placed, SW_SHOW);
  const Window placedX = Shown("placed");
  ASSERT_TRUE(PumpUntil([&] { return Longs(placedX, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4; }));
  SetWindowPos(placed, nullptr, 700, -30, 300, 200, SWP_NOZORDER);
  ASSERT_TRUE(
      PumpUntil([&] { return Inside(FrameRect(placedX), WorkArea()) && FrameRect(placedX).right == 800; }));
  ASSERT_TRUE(PumpUntil([&] {
    RECT r;
    GetWindowRect(placed, &r);
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, placedX, DefaultRootWindow(m_x), 0, 0, &sx, &sy, &child);
    return r.left == sx && r.top == sy;
  })) << "the program knows where its window went";

  // A dialog of the main window: on top of the stacking order, active, named as the main's.
  const Window root = DefaultRootWindow(m_x);
  CDialog* dialog = MakeDialog(IDD_CAPTIONED, main);
  ASSERT_NE(dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  const Window dialogX = Shown("captioned dialog");
  ASSERT_NE(dialogX, 0u);
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<long> active = Longs(root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // Below the panel (a dock is above every window), above every other window.
    std::vector<long> stacking = Longs(root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    std::erase(stacking, static_cast<long>(panel));
    return active.size() == 1 && static_cast<Window>(active[0]) == dialogX && !stacking.empty() &&
           static_cast<Window>(stacking.back()) == dialogX;
  })) << "the dialog is active and on top";
  EXPECT_EQ(TransientFor(dialogX), mainX);

  // A pop-up over it: the manager never sees it, the active window stays.
  HWND tip = Make("tip", WS_POPUP, 200, 200, 80, 20, main);
  ShowWindow(tip, SW_SHOWNA);
  const Window tipX = Shown("tip");
  ASSERT_NE(tipX, 0u);
  EXPECT_TRUE(OverrideRedirect(tipX));
  Settle();
  EXPECT_EQ(Longs(root, "_NET_ACTIVE_WINDOW", XA_WINDOW), std::vector<long>{static_cast<long>(dialogX)});
  for (long managed : Longs(root, "_NET_CLIENT_LIST", XA_WINDOW))
    EXPECT_NE(static_cast<Window>(managed), tipX);
  XDestroyWindow(m_x, panel);
}

// Maximised under a window manager, a window is mapped maximised at once: the program, which took
// the screen's size when it asked, never hears the window's own size in between (a table entered
// then would be laid out for it), and ends with the size X gave.
TEST_F(SdlWindowKindsTest, AWindowShownMaximisedNeverShrinksToItsSizeBeforeTheManagerMaximisesIt) {
  StartWindowManager();
  if (HasFatalFailure()) return;
  HWND main = Make("maximised", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200);
  g_sizes.clear();
  ShowWindow(main, SW_SHOWMAXIMIZED);
  const Window mainX = Shown("maximised");
  ASSERT_NE(mainX, 0u);
  XWindowAttributes at{};
  const bool held = PumpUntil([&] {
    const std::vector<long> state = Longs(mainX, "_NET_WM_STATE", XA_ATOM);
    if (std::find(state.begin(), state.end(),
                  static_cast<long>(XInternAtom(m_x, "_NET_WM_STATE_MAXIMIZED_VERT", False))) == state.end())
      return false;
    RECT r;
    GetClientRect(main, &r);
    return XGetWindowAttributes(m_x, mainX, &at) && at.width > 700 && RectWidth(r) == at.width &&
           RectHeight(r) == at.height;
  });
  RECT r;
  GetClientRect(main, &r);
  ASSERT_TRUE(held) << "the program holds the maximised size: X " << at.width << " x " << at.height
                    << ", the program " << RectWidth(r) << " x " << RectHeight(r);
  for (const auto& [hwnd, size] : g_sizes) {
    if (hwnd != main) continue;
    EXPECT_GT(size.cx, 700) << "a WM_SIZE of " << size.cx << " x " << size.cy;
  }
}

// A window manager that leaves a window unmapped (one that hangs, or ends with the request
// unanswered) does not stop the display: what the program asks after the show is done, and once
// the window is mapped after all it hides when asked.
TEST_F(SdlWindowKindsTest, AWindowManagerThatNeverMapsAWindowDoesNotStopTheDisplay) {
  // The test's own connection takes a manager's place and answers no map request.
  XSelectInput(m_x, DefaultRootWindow(m_x), SubstructureRedirectMask);
  XSync(m_x, False);
  HWND w = Make("unanswered", WS_OVERLAPPEDWINDOW, 50, 50, 200, 100);
  ShowWindow(w, SW_SHOW);
  SetWindowText(w, "asked after the show");
  Window xw = 0;
  EXPECT_TRUE(PumpUntil([&] { return (xw = Find("asked after the show")) != 0; }, 15000))
      << "the title asked after the show never reached X";
  if (!xw) xw = Find("unanswered");
  ASSERT_NE(xw, 0u);
  XWindowAttributes at{};
  ASSERT_TRUE(XGetWindowAttributes(m_x, xw, &at));
  EXPECT_EQ(at.map_state, IsUnmapped);
  // The manager maps it at last (a client holding the redirect maps directly).
  XMapWindow(m_x, xw);
  XSync(m_x, False);
  ASSERT_TRUE(PumpUntil([&] { return XGetWindowAttributes(m_x, xw, &at) && at.map_state == IsViewable; }));
  EXPECT_TRUE(platform::SyncSdlDisplay(platform::GetDisplay(), 15000));
  ShowWindow(w, SW_HIDE);
  EXPECT_TRUE(PumpUntil([&] { return XGetWindowAttributes(m_x, xw, &at) && at.map_state == IsUnmapped; }))
      << "the window mapped late does not hide";
}

// A window manager that maps a window late: the display waits for nobody (a second show asks
// nothing more, and input to the other windows goes on meanwhile), and a hide before the map lands
// withdraws the window, which the manager is told of; mapped late all the same, it is hidden again.
TEST_F(SdlWindowKindsTest, AMapStillPendingWaitsForNobodyAndAHideWithdrawsIt) {
  HWND other = Make("other", WS_OVERLAPPEDWINDOW, 20, 20, 200, 150);
  ShowWindow(other, SW_SHOW);
  const Window otherX = Shown("other");
  ASSERT_NE(otherX, 0u);
  HoldMapRequests();
  HWND late = Make("late", WS_OVERLAPPEDWINDOW, 300, 20, 200, 100);
  ShowWindow(late, SW_SHOW);
  ShowWindow(late, SW_SHOW);
  // Far below the time a stalled display would take (5 s a show, as it once waited).
  EXPECT_TRUE(platform::SyncSdlDisplay(platform::GetDisplay(), 2000)) << "the display waits for the map";
  const Window lateX = Find("late");
  ASSERT_NE(lateX, 0u);
  EXPECT_EQ(TakeMapRequests(lateX), 1) << "one map asked for the two shows";
  g_seen.clear();
  ClickAt(otherX, 30, 30);
  EXPECT_TRUE(PumpUntil([&] { return Saw(other, WM_LBUTTONDOWN); }, 2000))
      << "a press in another window waits for the map";

  ShowWindow(late, SW_HIDE);
  Settle();
  EXPECT_TRUE(TakeWithdrawal(lateX)) << "the manager is not told of the hide";
  // The manager carries out the map it had before the withdrawal: the window goes again.
  XMapWindow(m_x, lateX);
  XSync(m_x, False);
  EXPECT_TRUE(PumpUntil([&] { return MapState(lateX) == IsUnmapped; }))
      << "the window mapped after the program hid it stays on the screen";
  Settle();
  EXPECT_EQ(MapState(lateX), IsUnmapped);

  // Shown again: a new map is asked, and the manager's map shows it for good.
  ShowWindow(late, SW_SHOW);
  Settle();
  EXPECT_EQ(TakeMapRequests(lateX), 1);
  XMapWindow(m_x, lateX);
  XSync(m_x, False);
  ASSERT_TRUE(PumpUntil([&] { return MapState(lateX) == IsViewable; }));
  Settle();
  EXPECT_EQ(MapState(lateX), IsViewable);
}

// Under openbox, a window shown maximised and then restored by the manager (a title-bar double
// click sends the manager the same request as here) takes the size the program asks next.
TEST_F(SdlWindowKindsTest, ARestoreByTheWindowManagerLetsTheProgramSizeTheWindow) {
  StartWindowManager();
  if (HasFatalFailure()) return;
  HWND main = Make("restored", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200);
  ShowWindow(main, SW_SHOWMAXIMIZED);
  const Window mainX = Shown("restored");
  ASSERT_NE(mainX, 0u);
  ASSERT_TRUE(PumpUntil([&] { return MaximizedInX(mainX) && RectWidth(ClientOnScreen(mainX)) > 700; }));
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = mainX;
  e.xclient.message_type = XInternAtom(m_x, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 0;  // remove
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(m_x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  e.xclient.data.l[2] = static_cast<long>(XInternAtom(m_x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  e.xclient.data.l[3] = 2;  // asked by the person, through the manager or a pager
  XSendEvent(m_x, DefaultRootWindow(m_x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(m_x, False);
  ASSERT_TRUE(PumpUntil([&] { return !MaximizedInX(mainX); }));
  Settle();
  SetWindowPos(main, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(PumpUntil([&] {
    const RECT r = ClientOnScreen(mainX);
    return RectWidth(r) == 320 && RectHeight(r) == 240;
  })) << "the size asked after the manager's restore is dropped: X has "
      << RectWidth(ClientOnScreen(mainX)) << " x " << RectHeight(ClientOnScreen(mainX));
}

// Under openbox with a panel along the top, a caption-less window goes where the program puts it,
// over the panel's rows: only framed windows are kept inside the work area.
TEST_F(SdlWindowKindsTest, ACaptionlessWindowIsNotPushedIntoTheWorkArea) {
  Window panel = 0;
  StartWindowManagerUnderAPanel(&panel);
  if (HasFatalFailure()) return;
  HWND main = Make("main window", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300);
  ShowWindow(main, SW_SHOW);
  ASSERT_NE(Shown("main window"), 0u);
  CDialog* bare = MakeDialog(IDD_BARE, main);
  ASSERT_NE(bare, nullptr);
  bare->ShowWindow(SW_SHOW);
  const Window bareX = Shown("bare dialog");
  ASSERT_NE(bareX, 0u);
  Settle();
  RECT r;
  bare->GetWindowRect(&r);
  bare->SetWindowPos(nullptr, 200, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(PumpUntil([&] { return ClientOnScreen(bareX).left == 200 && ClientOnScreen(bareX).top == 10; }))
      << "at " << ClientOnScreen(bareX).left << "," << ClientOnScreen(bareX).top;
  Settle();
  EXPECT_EQ(ClientOnScreen(bareX).top, 10);
  RECT known;
  bare->GetWindowRect(&known);
  EXPECT_EQ(known.top, 10) << "the program was told of a move that did not happen";
  EXPECT_EQ(RectWidth(known), RectWidth(r));
  XDestroyWindow(m_x, panel);
}

// The wait box appears in the middle of the window it serves, with no window manager and under
// openbox.
TEST_F(SdlWindowKindsTest, TheWaitBoxAppearsInTheMiddleOfTheMainWindow) {
  ExpectTheWaitBoxInTheMiddleOfTheMainWindow();
}

TEST_F(SdlWindowKindsTest, TheWaitBoxAppearsInTheMiddleOfTheMainWindowUnderAWindowManager) {
  StartWindowManager();
  if (HasFatalFailure()) return;
  ExpectTheWaitBoxInTheMiddleOfTheMainWindow();
}

// A pop-up shown again shows the picture it kept at once: the screen holds it as soon as the
// display has done the show, before the program paints anything.
TEST_F(SdlWindowKindsTest, APopupsShowPutsItsPicture) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &KindsProc;
  wc.lpszClassName = "SdlWindowKindsRed";
  wc.hbrBackground = CreateSolidBrush(RGB(200, 30, 40));
  RegisterClass(&wc);
  HWND tip = CreateWindowEx(0, "SdlWindowKindsRed", "red tip", WS_POPUP, 100, 100, 80, 40, nullptr, nullptr,
                            nullptr, nullptr);
  m_windows.push_back(tip);
  constexpr unsigned long kRed = 0xC81E28;
  ShowWindow(tip, SW_SHOWNA);
  const Window tipX = Shown("red tip");
  ASSERT_NE(tipX, 0u);
  ASSERT_TRUE(PumpUntil([&] {
    Settle();
    return ScreenPixel(140, 120) == kRed;
  })) << "the pop-up was never painted";
  ShowWindow(tip, SW_HIDE);
  Settle();
  ASSERT_EQ(MapState(tipX), IsUnmapped);
  ASSERT_NE(ScreenPixel(140, 120), kRed);
  ShowWindow(tip, SW_SHOWNA);  // no message is handled from here on: nothing paints
  Settle();
  EXPECT_EQ(ScreenPixel(140, 120), kRed);
}

// Under openbox, a hidden window shown minimised is mapped as an icon (asked to iconify first, an
// unmapped window is left alone and showed restored); shown restored, it comes back.
TEST_F(SdlWindowKindsTest, AWindowShownMinimisedAppearsAsAnIcon) {
  StartWindowManager();
  if (HasFatalFailure()) return;
  HWND w = Make("minimised", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200);
  ShowWindow(w, SW_MINIMIZE);
  Window wX = 0;
  ASSERT_TRUE(PumpUntil([&] { return (wX = Find("minimised")) != 0; }));
  const Atom wmState = XInternAtom(m_x, "WM_STATE", False);
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<long> state = Longs(wX, "WM_STATE", wmState);
    return !state.empty() && state[0] == IconicState;
  })) << "the manager did not take it as an icon";
  Settle();
  EXPECT_NE(MapState(wX), IsViewable) << "shown restored";
  ShowWindow(w, SW_RESTORE);
  EXPECT_TRUE(PumpUntil([&] { return MapState(wX) == IsViewable; }));
}

}  // namespace
