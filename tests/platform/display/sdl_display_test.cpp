// The sdl display on a virtual X server that the test starts itself: what the client's windows
// show and what a person's mouse and keyboard do to them, read and played through X.
#include "platform/display/sdl/sdl_display.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/rect.h"
#include "platform/display/display.h"
#include "platform/window/window.h"
#include "tests/support/verbose_run.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb.h"

// Last: X's headers define short macro names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace {

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;
COLORREF g_firstQuarter = RGB(200, 30, 30);  // a test changes it to paint a changed rectangle

// Paints four coloured quarters, and keeps a WM_CLOSE without closing.
LRESULT CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT && message != WM_TIMER) g_seen.push_back({hwnd, message, wParam, lParam});
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    const int w = client.right, h = client.bottom;
    const COLORREF colours[4] = {g_firstQuarter, RGB(30, 160, 60), RGB(40, 60, 220), RGB(240, 200, 40)};
    for (int i = 0; i < 4; ++i) {
      RECT r{(i % 2) * w / 2, (i / 2) * h / 2, (i % 2 + 1) * w / 2, (i / 2 + 1) * h / 2};
      HBRUSH brush = CreateSolidBrush(colours[i]);
      FillRect(dc, &r, brush);
      DeleteObject(brush);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (message == WM_CLOSE) return 0;  // the client's own close road decides
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class SdlDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new testsupport::XvfbServer;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (!server->Started()) return;
    setenv("DISPLAY", server->Display().c_str(), 1);
    previous = platform::SetDisplay(platform::CreateDisplayBackend("sdl")).release();
    x = XOpenDisplay(server->Display().c_str());
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;  // the input test expects double clicks
    wc.lpfnWndProc = &CALLBACK_Proc;
    wc.lpszClassName = "SdlDisplayTest";
    RegisterClass(&wc);
  }
  static void TearDownTestSuite() {
    if (x) XCloseDisplay(x);
    if (server->Started()) platform::SetDisplay(std::unique_ptr<platform::DisplayBackend>(previous));
    delete server;
  }
  void SetUp() override {
    QUBO_NEED_XVFB(*server);
    ASSERT_NE(platform::GetDisplay(), nullptr);
    ASSERT_STREQ(platform::GetDisplay()->Name(), "sdl");
    ASSERT_NE(x, nullptr);
    g_seen.clear();
  }
  void TearDown() override {
    for (HWND w : windows) DestroyWindow(w);
    windows.clear();
    if (server->Started()) platform::SyncSdlDisplay(platform::GetDisplay());
  }

  HWND Make(const char* title, int left, int top, int width, int height, HWND parent = nullptr) {
    HWND w = CreateWindowEx(0, "SdlDisplayTest", title,
                            parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE, left, top,
                            width, height, parent, nullptr, nullptr, nullptr);
    if (!parent) windows.push_back(w);
    return w;
  }

  // Handles the thread's messages until `done` holds; false after timeoutMs without it.
  static bool PumpUntil(const std::function<bool()>& done, UINT timeoutMs = 5000) {
    const UINT_PTR guard = SetTimer(nullptr, 0, timeoutMs, nullptr);
    MSG msg;
    bool ok = done();
    while (!ok && GetMessage(&msg, nullptr, 0, 0)) {
      if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == guard) break;
      DispatchMessage(&msg);
      ok = done();
    }
    KillTimer(nullptr, guard);
    return ok;
  }
  static bool SawMessage(UINT message, HWND hwnd = nullptr) {
    for (const Seen& s : g_seen)
      if (s.message == message && (!hwnd || s.hwnd == hwnd)) return true;
    return false;
  }
  static const Seen* Find(UINT message) {
    for (const Seen& s : g_seen)
      if (s.message == message) return &s;
    return nullptr;
  }

  // The X window with that title (read from X), or 0.
  static Window FindXWindow(const std::string& title) { return testsupport::FindTitledWindow(x, title); }
  // Waits until the display has drawn everything asked of it and X has it.
  static void Settle() {
    platform::SyncSdlDisplay(platform::GetDisplay());
    XSync(x, False);
  }
  // How many pixels of the X window differ from the window's surface (the first one is named), and
  // what X shows, as a picture.
  static int DifferingFromSurface(Window xw, HWND hwnd, platform::Surface* shown = nullptr) {
    const platform::Surface* painted = platform::GetWindowSurface(hwnd);
    return painted ? DifferingFromPicture(xw, *painted, shown) : -1;
  }
  static int DifferingFromPicture(Window xw, const platform::Surface& painted, platform::Surface* shown) {
    const int w = painted.Width(), h = painted.Height();
    XImage* image =
        XGetImage(x, xw, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return -1;
    if (shown) shown->Resize(w, h);
    int differing = 0;
    for (int py = 0; py < h; ++py) {
      for (int px = 0; px < w; ++px) {
        const std::uint32_t on = static_cast<std::uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFF;
        if (shown) shown->SetPixel(px, py, 0xFF000000u | on);
        if (on != (painted.Pixel(px, py) & 0xFFFFFF) && differing++ == 0)
          ADD_FAILURE() << "first differing pixel at " << px << "," << py;
      }
    }
    XDestroyImage(image);
    return differing;
  }
  // Where the window's client area starts on the screen.
  static POINT ScreenOrigin(Window w) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &sx, &sy, &child);
    return POINT{sx, sy};
  }
  static void Click(int button, int times = 1) {
    for (int i = 0; i < times; ++i) {
      XTestFakeButtonEvent(x, button, True, CurrentTime);
      XTestFakeButtonEvent(x, button, False, CurrentTime);
    }
    XFlush(x);
  }

  static testsupport::XvfbServer* server;
  static platform::DisplayBackend* previous;
  static Display* x;
  std::vector<HWND> windows;
};

testsupport::XvfbServer* SdlDisplayTest::server = nullptr;
platform::DisplayBackend* SdlDisplayTest::previous = nullptr;
Display* SdlDisplayTest::x = nullptr;

TEST_F(SdlDisplayTest, AWindowAppearsWithItsTitleAndShowsWhatWasPaintedPixelForPixel) {
  HWND hwnd = Make("麻将 Qubo 窗口", 100, 50, 160, 120);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > 0; }));
  Settle();
  const Window xw = FindXWindow("麻将 Qubo 窗口");
  ASSERT_NE(xw, 0u);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(x, xw, &attributes));
  EXPECT_EQ(attributes.width, 160);
  EXPECT_EQ(attributes.height, 120);
  EXPECT_EQ(attributes.map_state, IsViewable);

  platform::Surface shown;
  EXPECT_EQ(DifferingFromSurface(xw, hwnd, &shown), 0);
  EXPECT_EQ(shown.Pixel(10, 10) & 0xFFFFFF, 0xC81E1Eu);  // the red quarter, read from X
  EXPECT_TRUE(platform::SaveSurfacePng(shown, "sdl_window_from_x.png"));
}

// A picture presented while the window is still hidden (a first paint that wins the race with
// the map) is what X shows as soon as the window is shown, with nothing painted again.
TEST_F(SdlDisplayTest, APicturePresentedBeforeTheWindowIsShownIsWhatXShowsOnceShown) {
  std::unique_ptr<platform::DisplayWindow> window = platform::GetDisplay()->CreateWindow(60, 40, 120, 90);
  ASSERT_NE(window, nullptr);
  window->SetTitle("painted before the map");
  platform::Surface& surface = window->GetSurface();
  for (int py = 0; py < 90; ++py)
    for (int px = 0; px < 120; ++px)
      surface.SetPixel(px, py, 0xFF000000u | (px * 2) << 16 | (py * 2) << 8 | (px < 60 ? 0x30 : 0xC0));
  const RECT all{0, 0, 120, 90};
  window->Present(&all, 1);
  Settle();  // the window exists in X, unmapped, and the present has gone nowhere
  window->SetVisible(true);
  Settle();
  const Window xw = FindXWindow("painted before the map");
  ASSERT_NE(xw, 0u);
  platform::Surface shown;
  EXPECT_EQ(DifferingFromPicture(xw, surface, &shown), 0);
  EXPECT_TRUE(platform::SaveSurfacePng(shown, "sdl_painted_before_the_map_from_x.png"));
}

// The window's surface is the very picture X reads: after the program resizes the window (a new
// picture) and after one changed rectangle is presented, X shows exactly the surface.
TEST_F(SdlDisplayTest, XShowsTheSurfaceAfterAProgramResizeAndAChangedRectangle) {
  HWND hwnd = Make("shared picture", 20, 20, 160, 120);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > 0; }));
  int presents = platform::GetWindowPresentCount(hwnd);
  SetWindowPos(hwnd, nullptr, 0, 0, 210, 150, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > presents; }));
  Settle();
  const Window xw = FindXWindow("shared picture");
  ASSERT_NE(xw, 0u);
  ASSERT_EQ(platform::GetWindowSurface(hwnd)->Width(), 210);
  EXPECT_EQ(DifferingFromSurface(xw, hwnd), 0);

  // A 64 x 64 block of the red quarter painted anew in another colour, presented alone.
  g_firstQuarter = RGB(20, 200, 210);
  presents = platform::GetWindowPresentCount(hwnd);
  const RECT block{30, 20, 94, 84};
  InvalidateRect(hwnd, &block, FALSE);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > presents; }));
  g_firstQuarter = RGB(200, 30, 30);
  Settle();
  platform::Surface shown;
  EXPECT_EQ(DifferingFromSurface(xw, hwnd, &shown), 0);
  EXPECT_EQ(shown.Pixel(30, 20) & 0xFFFFFF, 0x14C8D2u);  // inside the block: the new colour
  EXPECT_EQ(shown.Pixel(29, 20) & 0xFFFFFF, 0xC81E1Eu);  // beside it: the quarter as it was
  EXPECT_TRUE(platform::SaveSurfacePng(shown, "sdl_window_changed_block_from_x.png"));
}

TEST_F(SdlDisplayTest, AnXErrorIsALineNotTheEndOfTheProgram) {
  HWND hwnd = Make("X 错误", 10, 10, 40, 30);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > 0; }));
  // A request about a window that names nothing (as one that has just gone): Xlib's own handler
  // would end this process here.
  XWindowAttributes attributes;
  EXPECT_FALSE(XGetWindowAttributes(x, static_cast<Window>(0x1FFFF0), &attributes));
  XSync(x, False);
  const int presents = platform::GetWindowPresentCount(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
  EXPECT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > presents; }));
  DestroyWindow(hwnd);
}

// An X error the program survives is a line on the terminal only when the run asks for details.
TEST_F(SdlDisplayTest, AnXErrorIsToldOnlyInAVerboseRun) {
  struct Case {
    const char* verbose;  // QUBO_VERBOSE, or null for unset
    bool told;
  };
  const Case cases[] = {{nullptr, false}, {"0", false}, {"1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verbose ? c.verbose : "(unset)");
    const testsupport::ScopedVerbose verbose(c.verbose);
    ::testing::internal::CaptureStderr();
    XWindowAttributes attributes;
    EXPECT_FALSE(XGetWindowAttributes(x, static_cast<Window>(0x1FFFF0), &attributes));
    XSync(x, False);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("display: X error") != std::string::npos, c.told) << err;
  }
}

TEST_F(SdlDisplayTest, MouseWheelKeysAndTextArriveAsTheRightWindowMessages) {
  HWND top = Make("input", 100, 50, 160, 120);
  HWND right = Make("right", 80, 0, 80, 120, top);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(top) > 0; }));
  Settle();
  const Window xw = FindXWindow("input");
  ASSERT_NE(xw, 0u);
  const POINT origin = ScreenOrigin(xw);
  XSetInputFocus(x, xw, RevertToParent, CurrentTime);

  // A click on the left half goes to the top-level window, in its own coordinates.
  XTestFakeMotionEvent(x, -1, origin.x + 20, origin.y + 30, CurrentTime);
  Click(1);
  ASSERT_TRUE(PumpUntil([&] { return SawMessage(WM_LBUTTONUP, top); }));
  const Seen* down = Find(WM_LBUTTONDOWN);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->hwnd, top);
  EXPECT_EQ(GET_X_LPARAM(down->lParam), 20);
  EXPECT_EQ(GET_Y_LPARAM(down->lParam), 30);

  // A double click on the right half goes to the child, the second press as a double click.
  g_seen.clear();
  XTestFakeMotionEvent(x, -1, origin.x + 100, origin.y + 10, CurrentTime);
  Click(1, 2);
  ASSERT_TRUE(PumpUntil([&] { return SawMessage(WM_LBUTTONDBLCLK, right); }));
  const Seen* dbl = Find(WM_LBUTTONDBLCLK);
  EXPECT_EQ(GET_X_LPARAM(dbl->lParam), 20);
  EXPECT_EQ(GET_Y_LPARAM(dbl->lParam), 10);

  // The wheel: one step away from the user is +120.
  g_seen.clear();
  Click(4);
  ASSERT_TRUE(PumpUntil([&] { return SawMessage(WM_MOUSEWHEEL); }));
  EXPECT_EQ(static_cast<short>(HIWORD(Find(WM_MOUSEWHEEL)->wParam)), 120);

  // A key gives its virtual key and its character; a Chinese character comes through the text
  // road (a spare key code is given the character's key symbol, as an input method would).
  g_seen.clear();
  const KeyCode a = XKeysymToKeycode(x, XK_a);
  XTestFakeKeyEvent(x, a, True, CurrentTime);
  XTestFakeKeyEvent(x, a, False, CurrentTime);
  KeySym zhong = 0x1004E2D;  // U+4E2D
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(x, &minCode, &maxCode);
  XChangeKeyboardMapping(x, maxCode, 1, &zhong, 1);
  XSync(x, False);
  XTestFakeKeyEvent(x, maxCode, True, CurrentTime);
  XTestFakeKeyEvent(x, maxCode, False, CurrentTime);
  XFlush(x);
  ASSERT_TRUE(PumpUntil([&] {
    for (const Seen& s : g_seen)
      if (s.message == WM_CHAR && s.wParam == 0x4E2D) return true;
    return false;
  }));
  std::vector<std::pair<UINT, WPARAM>> keys;
  for (const Seen& s : g_seen)
    if (s.message == WM_KEYDOWN || s.message == WM_KEYUP || s.message == WM_CHAR)
      keys.push_back({s.message, s.wParam});
  EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{
                      {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}, {WM_CHAR, 0x4E2D}}));
}

TEST_F(SdlDisplayTest, ClosingThroughTheWindowManagerRunsTheCloseRoad) {
  HWND hwnd = Make("close me", 40, 40, 100, 80);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > 0; }));
  Settle();
  const Window xw = FindXWindow("close me");
  ASSERT_NE(xw, 0u);
  // What a window manager sends when the user closes a window.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xw;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, xw, False, NoEventMask, &event);
  XFlush(x);
  ASSERT_TRUE(PumpUntil([&] { return SawMessage(WM_CLOSE, hwnd); }));
  // The procedure kept the window: nothing closed it behind the program's back.
  EXPECT_TRUE(IsWindow(hwnd));
  Settle();
  EXPECT_NE(FindXWindow("close me"), 0u);
}

// The cursor X shows now, as its size and pixels.
std::vector<unsigned long> CursorOnScreen(Display* x) {
  XFixesCursorImage* image = XFixesGetCursorImage(x);
  if (!image) return {};
  std::vector<unsigned long> out{image->width, image->height};
  out.insert(out.end(), image->pixels, image->pixels + image->width * image->height);
  XFree(image);
  return out;
}

TEST_F(SdlDisplayTest, TheCursorTheProgramSetsIsTheOneXShows) {
  HWND hwnd = Make("cursor", 200, 200, 100, 100);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > 0; }));
  Settle();
  const Window xw = FindXWindow("cursor");
  ASSERT_NE(xw, 0u);
  const POINT origin = ScreenOrigin(xw);
  XTestFakeMotionEvent(x, -1, origin.x + 50, origin.y + 50, CurrentTime);
  XSync(x, False);
  auto show = [&](const char* name) {
    SetCursor(LoadCursor(nullptr, name));
    Settle();
    return CursorOnScreen(x);
  };
  const auto hand = show(IDC_HAND);
  const auto arrow = show(IDC_ARROW);
  const auto beam = show(IDC_IBEAM);
  ASSERT_GT(hand.size(), 2u);
  EXPECT_NE(hand, arrow);
  EXPECT_NE(beam, arrow);
  EXPECT_NE(beam, hand);
  EXPECT_EQ(show(IDC_HAND), hand);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(SdlDisplayTest, ACursorMadeFromAPictureIsTheOneXShowsWithItsHotSpot) {
  HWND hwnd = Make("picture cursor", 220, 220, 100, 100);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > 0; }));
  Settle();
  const Window xw = FindXWindow("picture cursor");
  ASSERT_NE(xw, 0u);
  const POINT origin = ScreenOrigin(xw);
  XTestFakeMotionEvent(x, -1, origin.x + 50, origin.y + 50, CurrentTime);
  XSync(x, False);
  // An opaque 24 x 20 picture: a red frame around green, a blue diagonal.
  platform::Surface picture(24, 20);
  picture.Fill(0xFF20C040);
  for (int i = 0; i < 24; ++i) picture.SetPixel(i, 0, 0xFFE02020), picture.SetPixel(i, 19, 0xFFE02020);
  for (int i = 0; i < 20; ++i) picture.SetPixel(0, i, 0xFFE02020), picture.SetPixel(23, i, 0xFFE02020);
  for (int i = 1; i < 19; ++i) picture.SetPixel(i, i, 0xFF2040E0);
  HCURSOR cursor = platform::CreateCursorFromPicture(picture, 5, 6);
  ASSERT_NE(cursor, nullptr);
  SetCursor(cursor);
  Settle();
  XFixesCursorImage* image = XFixesGetCursorImage(x);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 24);
  EXPECT_EQ(image->height, 20);
  EXPECT_EQ(image->xhot, 5);
  EXPECT_EQ(image->yhot, 6);
  int differing = 0;
  platform::Surface shown(image->width, image->height);
  for (int py = 0; py < image->height && image->width == 24; ++py)
    for (int px = 0; px < image->width; ++px) {
      const auto on = static_cast<std::uint32_t>(image->pixels[py * image->width + px]);
      shown.SetPixel(px, py, on);
      if (on != picture.Pixel(px, py) && differing++ == 0)
        ADD_FAILURE() << "first differing pixel " << px << "," << py;
    }
  XFree(image);
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(platform::SaveSurfacePng(shown, "sdl_picture_cursor_from_x.png"));
  // Freed while shown: X shows the arrow again.
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  Settle();
  const auto arrow = CursorOnScreen(x);
  SetCursor(cursor);
  DestroyCursor(cursor);
  Settle();
  EXPECT_EQ(CursorOnScreen(x), arrow);
}

TEST_F(SdlDisplayTest, TheWindowIconIsTheOneXHolds) {
  HWND hwnd = Make("icon", 30, 30, 80, 60);
  platform::Surface icon(16, 16);
  for (int py = 0; py < 16; ++py)
    for (int px = 0; px < 16; ++px)
      icon.SetPixel(px, py, 0xFF000000u | (px * 16) << 16 | (py * 16) << 8 | 0x80);
  icon.SetPixel(0, 0, 0x00000000);  // a transparent corner
  ASSERT_TRUE(platform::SetWindowIcon(hwnd, icon));
  Settle();
  const Window xw = FindXWindow("icon");
  ASSERT_NE(xw, 0u);
  Atom type;
  int format;
  unsigned long items = 0, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(x, xw, XInternAtom(x, "_NET_WM_ICON", False), 0, 4096, False, XA_CARDINAL,
                               &type, &format, &items, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  const auto* words = reinterpret_cast<const unsigned long*>(data);  // format 32 comes as longs
  ASSERT_EQ(items, 2u + 16 * 16);
  EXPECT_EQ(words[0], 16u);
  EXPECT_EQ(words[1], 16u);
  int differing = 0;
  for (int i = 0; i < 256; ++i)
    if ((words[2 + i] & 0xFFFFFFFFu) != icon.Pixel(i % 16, i / 16) && differing++ == 0)
      ADD_FAILURE() << "first differing icon pixel " << i % 16 << "," << i / 16;
  XFree(data);
  EXPECT_EQ(differing, 0);
}

TEST_F(SdlDisplayTest, AResizeByTheWindowManagerIsFollowedAndPaintedWhole) {
  HWND hwnd = Make("resize me", 40, 40, 160, 120);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > 0; }));
  Settle();
  const Window xw = FindXWindow("resize me");
  ASSERT_NE(xw, 0u);
  g_seen.clear();
  // What a window manager does when the user drags a corner (Xvfb runs none: the test is it).
  XMoveResizeWindow(x, xw, 60, 70, 240, 180);
  XFlush(x);
  ASSERT_TRUE(PumpUntil([&] {
    const Seen* size = Find(WM_SIZE);
    return size && LOWORD(size->lParam) == 240 && HIWORD(size->lParam) == 180;
  }));
  RECT rect;
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(RectWidth(rect), 240);
  EXPECT_EQ(RectHeight(rect), 180);
  ASSERT_TRUE(PumpUntil([&] {
    GetWindowRect(hwnd, &rect);
    return rect.left == 60 && rect.top == 70;
  }));
  EXPECT_TRUE(SawMessage(WM_MOVE, hwnd));
  EXPECT_EQ(platform::GetWindowSurface(hwnd)->Width(), 240);
  // Painted whole at the new size: the yellow quarter now starts at (120, 90).
  const int presents = platform::GetWindowPresentCount(hwnd);
  PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > presents; });
  Settle();
  XImage* image = XGetImage(x, xw, 0, 0, 240, 180, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(XGetPixel(image, 239, 179) & 0xFFFFFF, 0xF0C828u);
  EXPECT_EQ(XGetPixel(image, 119, 89) & 0xFFFFFF, 0xC81E1Eu);
  EXPECT_EQ(XGetPixel(image, 120, 90) & 0xFFFFFF, 0xF0C828u);
  XDestroyImage(image);
}

TEST_F(SdlDisplayTest, TheScreenPictureHoldsWhatTheWindowsShow) {
  HWND hwnd = Make("screen", 300, 200, 160, 120);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > 0; }));
  Settle();
  const Window xw = FindXWindow("screen");
  ASSERT_NE(xw, 0u);
  const POINT origin = ScreenOrigin(xw);
  const platform::Surface* painted = platform::GetWindowSurface(hwnd);
  platform::Surface screen;
  // The sync above waited for the window's first picture: the screen is read once.
  ASSERT_TRUE(platform::CaptureScreen(&screen)) << "the screen could not be read";
  // The pixels the window's place on the screen shows that its surface does not, and the first.
  int differing = 0;
  POINT first{};
  for (int py = 0; py < 120; ++py)
    for (int px = 0; px < 160; ++px)
      if ((screen.Pixel(origin.x + px, origin.y + py) & 0xFFFFFF) != (painted->Pixel(px, py) & 0xFFFFFF) &&
          differing++ == 0)
        first = POINT{px, py};
  EXPECT_EQ(screen.Width(), DisplayWidth(x, DefaultScreen(x)));
  EXPECT_EQ(screen.Height(), DisplayHeight(x, DefaultScreen(x)));
  EXPECT_TRUE(platform::SaveSurfacePng(screen, "sdl_screen.png"));
  EXPECT_EQ(differing, 0) << "first differing pixel " << first.x << "," << first.y;

  // A blit from the desktop's DC reads its block of the X screen straight into the copy: the
  // whole picture cut there, over the window's corner and past the screen's bottom right corner.
  HWND desktop = GetDesktopWindow();
  HDC live = GetDC(desktop);
  ASSERT_NE(live, nullptr);
  HDC memory = CreateCompatibleDC(live);
  HBITMAP bitmap = CreateCompatibleBitmap(live, 200, 150);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const POINT corners[] = {{origin.x + 100, origin.y + 60}, {screen.Width() - 50, screen.Height() - 40}};
  for (const POINT& from : corners) {
    BitBlt(memory, 0, 0, 200, 150, nullptr, 0, 0, BLACKNESS);
    ASSERT_TRUE(BitBlt(memory, 0, 0, 200, 150, live, from.x, from.y, SRCCOPY));
    int wrong = 0;
    for (int py = 0; py < 150; ++py)
      for (int px = 0; px < 200; ++px) {
        const bool on = from.x + px < screen.Width() && from.y + py < screen.Height();
        const COLORREF want =
            on ? platform::PixelToColor(screen.Pixel(from.x + px, from.y + py)) : RGB(0, 0, 0);
        if (GetPixel(memory, px, py) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "block at " << from.x << "," << from.y;
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(desktop, live);
}

TEST_F(SdlDisplayTest, KeysFromTheKeyboardCarryTheirDetailsAndAltMakesSystemKeys) {
  HWND hwnd = Make("keys", 100, 50, 160, 120);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > 0; }));
  Settle();
  const Window xw = FindXWindow("keys");
  ASSERT_NE(xw, 0u);
  XSetInputFocus(x, xw, RevertToParent, CurrentTime);
  XSync(x, False);
  PumpUntil([] { return false; }, 200);
  g_seen.clear();
  auto press = [&](KeySym sym, bool down) {
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), down ? True : False, CurrentTime);
  };
  press(XK_a, true);
  press(XK_a, false);
  press(XK_Left, true);
  press(XK_Left, false);
  press(XK_Alt_L, true);
  press(XK_x, true);
  press(XK_x, false);
  press(XK_Alt_L, false);
  XFlush(x);
  ASSERT_TRUE(PumpUntil([&] { return SawMessage(WM_SYSKEYUP) && Find(WM_SYSKEYUP)->wParam == 'X'; }) &&
              PumpUntil([&] {
                int ups = 0;
                for (const Seen& s : g_seen) ups += s.message == WM_SYSKEYUP;
                return ups == 2;
              }));
  std::vector<std::tuple<UINT, WPARAM, DWORD>> keys;
  for (const Seen& s : g_seen)
    if (s.message >= WM_KEYDOWN && s.message <= WM_SYSKEYUP && s.message != WM_CHAR)
      keys.emplace_back(s.message, s.wParam, static_cast<DWORD>(s.lParam));
  EXPECT_EQ(keys, (std::vector<std::tuple<UINT, WPARAM, DWORD>>{{WM_KEYDOWN, 'A', 0x001E0001},
                                                                {WM_KEYUP, 'A', 0xC01E0001},
                                                                {WM_KEYDOWN, VK_LEFT, 0x014B0001},
                                                                {WM_KEYUP, VK_LEFT, 0xC14B0001},
                                                                {WM_SYSKEYDOWN, VK_MENU, 0x20380001},
                                                                {WM_SYSKEYDOWN, 'X', 0x202D0001},
                                                                {WM_SYSKEYUP, 'X', 0xE02D0001},
                                                                {WM_SYSKEYUP, VK_MENU, 0xC0380001}}));
  // Alt with a letter types nothing.
  std::vector<WPARAM> typed;
  for (const Seen& s : g_seen)
    if (s.message == WM_CHAR) typed.push_back(s.wParam);
  EXPECT_EQ(typed, std::vector<WPARAM>{'a'});
}

TEST_F(SdlDisplayTest, TheMouseLeavingAChildThatAskedGivesOneLeave) {
  HWND top = Make("leave", 100, 100, 160, 120);
  HWND right = Make("right", 80, 0, 80, 120, top);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(top) > 0; }));
  Settle();
  const Window xw = FindXWindow("leave");
  ASSERT_NE(xw, 0u);
  const POINT origin = ScreenOrigin(xw);
  XTestFakeMotionEvent(x, -1, origin.x + 100, origin.y + 50, CurrentTime);
  XFlush(x);
  ASSERT_TRUE(PumpUntil([&] { return SawMessage(WM_MOUSEMOVE, right); }));
  TRACKMOUSEEVENT request;
  request.dwFlags = TME_LEAVE;
  request.hwndTrack = right;
  ASSERT_TRUE(TrackMouseEvent(&request));
  ASSERT_TRUE(TrackMouseEvent(&request));
  g_seen.clear();
  // Off the window altogether, then back and off again: one leave, for the one request.
  XTestFakeMotionEvent(x, -1, origin.x + 400, origin.y + 300, CurrentTime);
  XTestFakeMotionEvent(x, -1, origin.x + 100, origin.y + 50, CurrentTime);
  XTestFakeMotionEvent(x, -1, origin.x + 400, origin.y + 300, CurrentTime);
  XFlush(x);
  ASSERT_TRUE(PumpUntil([&] { return SawMessage(WM_MOUSELEAVE, right); }));
  PumpUntil([] { return false; }, 300);
  int leaves = 0;
  for (const Seen& s : g_seen) leaves += s.message == WM_MOUSELEAVE;
  EXPECT_EQ(leaves, 1);
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

TEST_F(SdlDisplayTest, AnIdleWindowsThreadSleeps) {
  HWND hwnd = Make("idle", 10, 10, 200, 150);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetWindowPresentCount(hwnd) > 0; }));
  Settle();
  PumpUntil([] { return false; }, 200);  // what showing the window brought is handled
  // Two seconds of idling: the thread is woken for nothing but the test's own timer. A thread that
  // polls shows in the messages it handles, whatever the machine's load; one that spins, in its
  // CPU time (a bound far above what the few wake-ups of a loaded sanitizer build cost).
  const double before = ThreadCpuSeconds();
  const UINT_PTR guard = SetTimer(nullptr, 0, 2000, nullptr);
  std::vector<UINT> handled;
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == guard) break;
    handled.push_back(msg.message);
    DispatchMessage(&msg);
  }
  KillTimer(nullptr, guard);
  const double used = ThreadCpuSeconds() - before;
  EXPECT_LE(handled.size(), 2u) << "the UI thread handled " << handled.size() << " messages in 2 s of idling"
                                << ", the first 0x" << std::hex << (handled.empty() ? 0 : handled[0]);
  EXPECT_LT(used, 0.5) << "the UI thread used " << used << " s of CPU in 2 s of idling";
}

TEST(SdlDisplayNoScreen, WithoutAnXServerTheBackendSaysSoAndIsNotMade) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DISPLAY", ":9999", 1);
        std::exit(platform::CreateDisplayBackend("sdl") ? 0 : 3);
      },
      ::testing::ExitedWithCode(3), "display: no screen to show windows on");
}

// No X display named at all (a plain terminal): the backend is not made, and says what to do; SDL
// is not left to fall back on windows nobody sees.
TEST(SdlDisplayNoScreen, WithoutAnyDisplayNamedTheBackendSaysWhatToDo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* const drivers[] = {nullptr, "x11"};  // SDL_VIDEODRIVER: SDL's choice, or X named
  for (const char* driver : drivers) {
    SCOPED_TRACE(driver ? driver : "(unset)");
    EXPECT_EXIT(
        {
          unsetenv("DISPLAY");
          unsetenv("WAYLAND_DISPLAY");
          if (driver)
            setenv("SDL_VIDEODRIVER", driver, 1);
          else
            unsetenv("SDL_VIDEODRIVER");
          std::exit(platform::CreateDisplayBackend("sdl") ? 0 : 3);
        },
        ::testing::ExitedWithCode(3), "DISPLAY is not set.*xvfb-run.*QUBO_DISPLAY=memory");
  }
}

}  // namespace
