// The table as a person sees it: scripts/play's three programs (the game server with its script,
// the HTTP peer with the notice, the test hall starting the client on the sdl display) under an
// Xvfb and a real window manager (openbox, which draws the frame's close box and sends
// WM_DELETE_WINDOW) that the test starts. The screen is read back from the X server as a PNG, and
// a click injected with XTest on the close box takes the close road to exit code 0. The round runs
// through scripts/play --round itself; what the manager makes of each of the client's windows
// (frames, stacking, the active window, override-redirect pop-ups) is read from X's properties, and
// one run has no window manager at all. Skipped only when Xvfb is not installed; every program is
// stopped by its pid (its process group) at the end.
#include <gtest/gtest.h>
#include <algorithm>

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/client/hall_records.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/surface.h"
#include "platform/thread/sync.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb.h"
// Last: Xlib's macros (None, Bool, Status) would spoil the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int WAIT_MS = 20000;        // each step's bound (real time)
constexpr char TITLE[] = "测试大厅";  // the test hall's title for the client's window

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls `done` every 20 ms until it holds; false after timeoutMs.
template <typename F>
bool WaitFor(F done, int timeoutMs = WAIT_MS) {
  CEvent nap;
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (done()) return true;
    nap.Wait(20);
  }
  return done();
}

class DesktopRunTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The client goes with the hall's process group, then the peers, the window manager, X.
    m_hall.reset();
    m_peers.clear();
    m_wm.reset();
    if (m_x) XCloseDisplay(m_x);
    if (HasFailure()) {
      ADD_FAILURE() << "the hall saw:\n"
                    << ReadFile(m_dir.File("hall.log")) << "the server saw:\n"
                    << ReadFile(m_dir.File("server.log")) << "scripts/play printed:\n"
                    << ReadFile(m_dir.File("play.log"));
    }
  }

  // An Xvfb of 1024 x 768 (or the size given) with openbox on it (unless asked for none; with its
  // rc.xml when one is given), and what every program started here inherits: this X server, the sdl
  // display, a hall endpoint folder of the test's own, no sound device. SDL keeps blocks until the
  // process ends, so the client runs without the leak checker here (the memory-display runs keep it).
  void StartDesktop(bool windowManager = true, int width = 1024, int height = 768,
                    const std::string& openboxConfig = "") {
    m_xvfb = std::make_unique<testsupport::XvfbServer>(width, height);
    ASSERT_TRUE(m_xvfb->Started()) << m_xvfb->Error();
    ASSERT_FALSE(testsupport::FindProgram("openbox").empty()) << "openbox is not installed (scripts/setup)";
    m_x = XOpenDisplay(m_xvfb->Display().c_str());
    ASSERT_NE(m_x, nullptr);
    // The client makes and drops windows while the tree is walked: a window gone in between is no
    // reason to end the process (Xlib's own handler would, leaving the programs behind).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    setenv("DISPLAY", m_xvfb->Display().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
    setenv("QUBO_DISPLAY", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0", 1);
    // No session bus: where dbus-launch is installed, a library that asks for the bus would start
    // one for this display, and it stays until the X server ends, in the programs' own group.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_dir.File("no-session-bus")).c_str(), 1);
    if (!windowManager) return;
    std::string error;
    m_wm =
        testsupport::StartOpenbox(m_xvfb->Display(), m_dir.File("openbox.log"), &error, 20000, openboxConfig);
    ASSERT_TRUE(m_wm) << error << "\n" << ReadFile(m_dir.File("openbox.log"));
  }

  // scripts/play --round with the round of scripts/play.d/round.table at a test's pace (the own
  // seat's turns of 1 s, claims of 2 s, the other chairs' moves 200 ms apart), no build, the test's
  // build tree; returns once the client is at its table.
  void StartRound() {
    m_dir.Write("paced.round",
                ReadFile(QUBO_PLAY_ROUND) + "\n# the test's pace\nturn-seconds 1\nclaim-seconds 2\n");
    setenv("QUBO_PLAY_NO_BUILD", "1", 1);
    setenv("QUBO_PLAY_TREE", QUBO_BUILD_TREE, 1);
    // The first move once the dice and the deal are over, with room for a slow (sanitizer) build.
    setenv("QUBO_PLAY_FIRST_MS", "10000", 1);
    setenv("QUBO_PLAY_STEP_MS", "200", 1);
    setenv("QUBO_PLAY_LOGS", m_dir.Path().c_str(), 1);
    m_hall = std::make_unique<testsupport::ChildProcess>(
        QUBO_PLAY_SCRIPT, std::vector<std::string>{"--round", m_dir.File("paced.round")},
        m_dir.File("play.log"));
    ASSERT_TRUE(m_hall->Started());
    ASSERT_TRUE(WaitFor([&] { return Saw("\nready: "); }, 40000)) << ReadFile(m_dir.File("play.log"));
  }
  // The terminal (the hall's lines, the rounds' starts and ends) and the game server's whole log.
  bool Saw(const char* text) { return ReadFile(m_dir.File("play.log")).find(text) != std::string::npos; }
  bool ServerSaw(const char* text) {
    return ReadFile(m_dir.File("server.log")).find(text) != std::string::npos;
  }

  std::string Property(Window w, const char* name, const char* type) {
    Atom actual;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(m_x, w, XInternAtom(m_x, name, False), 0, 1024, False,
                           XInternAtom(m_x, type, False), &actual, &format, &items, &after,
                           &data) == Success &&
        data) {
      // Xlib hands 32-bit items as longs.
      const unsigned long size = format == 32 ? sizeof(long) : static_cast<unsigned long>(format / 8);
      value.assign(reinterpret_cast<char*>(data), items * size);
      XFree(data);
    }
    return value;
  }
  // The 32-bit items of a property (windows, atoms, numbers).
  std::vector<long> Longs(Window w, const char* name, const char* type) {
    const std::string bytes = Property(w, name, type);
    std::vector<long> items(bytes.size() / sizeof(long));
    std::memcpy(items.data(), bytes.data(), items.size() * sizeof(long));
    return items;
  }
  Window ActiveWindow() {
    const std::vector<long> active = Longs(DefaultRootWindow(m_x), "_NET_ACTIVE_WINDOW", "WINDOW");
    return active.empty() ? 0 : static_cast<Window>(active[0]);
  }
  // The override-redirect windows shown on the screen now: the pop-ups no manager handles (with
  // `any`, every window shown on the root).
  std::set<Window> PopUps(bool any = false) {
    std::set<Window> shown;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count)) return shown;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes at;
      if (XGetWindowAttributes(m_x, children[i], &at) && (any || at.override_redirect) &&
          at.map_state == IsViewable)
        shown.insert(children[i]);
    }
    if (children) XFree(children);
    return shown;
  }
  // A pop-up (or with `any`, a window) shown since `before` was taken, or 0 after the time-out.
  Window NewPopUp(const std::set<Window>& before, bool any = false) {
    Window found = 0;
    WaitFor([&] {
      for (Window w : PopUps(any))
        if (!before.count(w)) found = w;
      return found != 0;
    });
    return found;
  }
  // The window's frame on the screen: its client area and the manager's extents around it.
  // The screen's block of `width` x `height` at `corner`, as pixels (empty when it cannot be read).
  std::vector<std::uint32_t> Block(POINT corner, int width, int height) {
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), corner.x, corner.y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return pixels;
  }
  // Near-black pixels among `pixels` (typed text; a caret is one column of them).
  static int Dark(const std::vector<std::uint32_t>& pixels) {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
      return ((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80;
    }));
  }
  // With the face picker open (`picker`), a click on the chat edit at `at` (its left end 40 pixels
  // before), then, once the picker has gone with the focus (the client has taken the click), "hi"
  // typed key by key and Return: the text shows in the edit, and Return takes it out into the chat
  // log (`log`, the corner of a block of 150 x 340 over the log's lines) and leaves the edit empty.
  void ClickTypeAndSend(POINT at, POINT log, Window picker) {
    const POINT edit{at.x - 34, at.y - 6};  // clear of the splitter on its left
    auto text = [&] { return Dark(Block(edit, 60, 13)); };
    Click(at.x, at.y);
    ASSERT_TRUE(WaitFor([&] {
      XWindowAttributes grid;
      return !XGetWindowAttributes(m_x, picker, &grid) || grid.map_state != IsViewable;
    })) << "the face picker went with the focus";
    Key(XK_h);
    Key(XK_i);
    EXPECT_TRUE(WaitFor([&] { return text() >= 20; })) << "the typed text shows in the edit";
    const std::vector<std::uint32_t> lines = Block(log, 150, 340);
    Key(XK_Return);
    EXPECT_TRUE(WaitFor([&] { return text() < 20 && Block(log, 150, 340) != lines; }))
        << "Return sent the text to the chat log";
    ASSERT_TRUE(platform::SaveSurfacePng(Screen(), testsupport::TestOutputFile("chat_sent.png")));
  }
  void Key(KeySym key) {
    const KeyCode code = XKeysymToKeycode(m_x, key);
    XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    XTestFakeKeyEvent(m_x, code, False, CurrentTime);
    XFlush(m_x);
  }
  void Hover(int x, int y) {
    XTestFakeMotionEvent(m_x, -1, x, y, CurrentTime);
    XFlush(m_x);
  }
  // The top-level window holding w (the manager's frame).
  Window FrameOf(Window w) {
    for (;;) {
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(m_x, w, &root, &parent, &children, &count)) return 0;
      if (children) XFree(children);
      if (parent == root) return w;
      w = parent;
    }
  }
  // The whole screen as a surface.
  platform::Surface Screen() {
    XWindowAttributes root;
    XGetWindowAttributes(m_x, DefaultRootWindow(m_x), &root);
    platform::Surface shown(root.width, root.height);
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), 0, 0, static_cast<unsigned>(root.width),
                              static_cast<unsigned>(root.height), AllPlanes, ZPixmap);
    if (!image) return shown;
    for (int py = 0; py < root.height; ++py)
      for (int px = 0; px < root.width; ++px)
        shown.SetPixel(px, py,
                       0xFF000000u | (static_cast<std::uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFF));
    XDestroyImage(image);
    return shown;
  }
  // Colours in a rectangle of the screen (a drawn table has many, an empty window one).
  static std::size_t Colours(const platform::Surface& s, int left, int top, int width, int height) {
    std::set<std::uint32_t> seen;
    for (int y = top; y < top + height && y < s.Height(); y += 2)
      for (int x = left; x < left + width && x < s.Width(); x += 2) seen.insert(s.Pixel(x, y));
    return seen.size();
  }

  // Clearly blue pixels in a rectangle of the screen: the backs of the wall's tiles (the felt is
  // green, the panes light, the title bar pale).
  static int BluePixels(const platform::Surface& s, int left, int top, int width, int height) {
    int blue = 0;
    for (int y = std::max(top, 0); y < top + height && y < s.Height(); ++y)
      for (int x = std::max(left, 0); x < left + width && x < s.Width(); ++x) {
        const std::uint32_t p = s.Pixel(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (b > 150 && b > g + 30 && b > r + 80) ++blue;
      }
    return blue;
  }

  void Click(int x, int y, unsigned button = 1) {
    XTestFakeMotionEvent(m_x, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_x, button, True, CurrentTime);
    XTestFakeButtonEvent(m_x, button, False, CurrentTime);
    XFlush(m_x);
  }
  // A click on the close box of the client's frame: the right end of the title bar, as tall as the
  // bar (read from the manager's frame extents).
  void ClickCloseBox(Window client) {
    const Window frame = FrameOf(client);
    XWindowAttributes at;
    ASSERT_TRUE(XGetWindowAttributes(m_x, frame, &at));
    const std::string extents = Property(client, "_NET_FRAME_EXTENTS", "CARDINAL");
    ASSERT_EQ(extents.size(), 4 * sizeof(long));
    const long* e = reinterpret_cast<const long*>(extents.data());
    const long right = e[1], top = e[2];
    ASSERT_GT(top, 8) << "a title bar";
    Click(at.x + at.width - static_cast<int>(right) - static_cast<int>(top) / 2 - 1,
          at.y + static_cast<int>(top) / 2);
  }
  // Light pixels (every channel above `floor`, blue above `blueFloor`) among every second pixel of
  // every second row of a rectangle of the screen.
  static int LightPixels(const platform::Surface& s, int left, int top, int width, int height, int floor,
                         int blueFloor) {
    int light = 0;
    for (int y = top; y < top + height; y += 2)
      for (int x = left; x < left + width; x += 2) {
        const std::uint32_t p = s.Pixel(x, y);
        if (static_cast<int>((p >> 16) & 0xFF) > floor && static_cast<int>((p >> 8) & 0xFF) > floor &&
            static_cast<int>(p & 0xFF) > blueFloor)
          ++light;
      }
    return light;
  }
  // The felt's green (the table cloth, darkened or lit towards its edges).
  static bool Felt(std::uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return g > 50 && g > r + 20 && g > b + 10;
  }

  // Where the table lies on the screen once it is laid out: the client area's corner and size, the
  // felt's top row, and the start button (the middle of the table view, six sevenths down).
  struct Table {
    int cx = 0, cy = 0, width = 0, height = 0;
    int top = -1;
    int tableHeight = 0;
    POINT start{};
  };
  // The table view: the window's left pane, 796 wide on a 1024 screen, from the top of its felt
  // (below the frame's bar) to the window's bottom.
  static constexpr int kTableWidth = 796;
  void FindTable(Window client, Table* table) {
    XWindowAttributes at;
    ASSERT_TRUE(XGetWindowAttributes(m_x, client, &at));
    Window child;
    XTranslateCoordinates(m_x, client, DefaultRootWindow(m_x), 0, 0, &table->cx, &table->cy, &child);
    table->width = at.width;
    table->height = at.height;
    ASSERT_TRUE(WaitFor([&] {
      const platform::Surface screen = Screen();
      for (int y = table->cy; y < table->cy + at.height / 2 && table->top < 0; ++y)
        if (Felt(screen.Pixel(table->cx + kTableWidth / 5, y)) &&
            Felt(screen.Pixel(table->cx + kTableWidth / 2, y)))
          table->top = y;
      return table->top >= 0;
    })) << "the table's felt";
    table->tableHeight = table->cy + at.height - table->top;
    table->start = POINT{table->cx + kTableWidth / 2, table->top + 6 * table->tableHeight / 7};
    // The start button stands there once the table is laid out: not felt.
    ASSERT_TRUE(WaitFor([&] { return !Felt(Screen().Pixel(table->start.x, table->start.y)); }))
        << "the start button";
  }
  // A click on the start button, and the round on to its result dialog over the table: the deal
  // (the own row's light faces), the own seat's draw and discard by its clock, the round's end. The
  // screen is saved after each as <name>_deal.png, <name>_mid.png and <name>_result.png.
  void PlayToTheResult(const Table& t, const std::string& name) {
    auto serverSaw = [&](const char* text) { return ServerSaw(text); };
    Click(t.start.x, t.start.y);
    ASSERT_TRUE(WaitFor([&] { return serverSaw("notice 221200 chair 1"); })) << "the deal";
    ASSERT_TRUE(WaitFor([&] { return serverSaw("notice 221170 chair 2"); })) << "the banker's first discard";
    // The deal done (the dice and the animation take about 5.5 s, the first move came after them):
    // the own row's light faces.
    platform::Surface screen;
    const bool ownRow = WaitFor([&] {
      screen = Screen();
      // The tiles' faces, cream (the felt is green, the backs blue).
      return LightPixels(screen, t.cx + 150, t.top + t.tableHeight - 110, kTableWidth - 250, 100, 200, 170) >
             3000;
    });
    ASSERT_TRUE(platform::SaveSurfacePng(screen, testsupport::TestOutputFile(name + "_deal.png")));
    ASSERT_TRUE(ownRow) << "the own row (see " << name << "_deal.png)";
    // In the round: the own seat's clock runs out into its draw, then into the discard of it.
    ASSERT_TRUE(WaitFor([&] { return serverSaw("request 229000 chair 1"); })) << "the own draw by the clock";
    ASSERT_TRUE(WaitFor([&] { return serverSaw("request 221080 chair 1"); }))
        << "the own discard by the clock";
    ASSERT_TRUE(platform::SaveSurfacePng(Screen(), testsupport::TestOutputFile(name + "_mid.png")));
    // The round end, and the result dialog over the table: a large light face.
    ASSERT_TRUE(WaitFor([&] { return serverSaw("round end"); }, 150000)) << "the round end";
    ASSERT_TRUE(WaitFor([&] {
      screen = Screen();
      return LightPixels(screen, t.cx + kTableWidth / 4, t.top + t.tableHeight / 4, kTableWidth / 2,
                         t.tableHeight / 2, 225, 225) > 8000;
    })) << "the result dialog";
    ASSERT_TRUE(platform::SaveSurfacePng(screen, testsupport::TestOutputFile(name + "_result.png")));
  }
  // A click at the OK of the result dialog `result` closes it; the next round's start control then
  // takes a click (a second ready request) and the game server deals the next round on the same
  // connection.
  void CloseTheResultAndDealAgain(Window result, const Table& t) {
    XWindowAttributes box;
    ASSERT_TRUE(XGetWindowAttributes(m_x, result, &box));
    int bx = 0, by = 0;
    Window child;
    XTranslateCoordinates(m_x, result, DefaultRootWindow(m_x), 0, 0, &bx, &by, &child);
    // OK sits in the middle of the bottom row: 162, 195 of the template's 324 x 208 units.
    Click(bx + box.width * 162 / 324, by + box.height * 195 / 208);
    ASSERT_TRUE(WaitFor([&] {
      XWindowAttributes at;
      return !XGetWindowAttributes(m_x, result, &at) || at.map_state != IsViewable;
    })) << "OK closed the result dialog";
    auto readies = [&] {
      const std::string log = ReadFile(m_dir.File("server.log"));
      int n = 0;
      for (std::size_t at = log.find("request 201160 chair 1"); at != std::string::npos;
           at = log.find("request 201160 chair 1", at + 1))
        ++n;
      return n;
    };
    const int readyBefore = readies();
    ASSERT_TRUE(WaitFor([&] { return !Felt(Screen().Pixel(t.start.x, t.start.y)); }))
        << "the start button again";
    Click(t.start.x, t.start.y);
    EXPECT_TRUE(WaitFor([&] { return readies() > readyBefore; })) << "the next round's start was clicked";
    EXPECT_TRUE(WaitFor([&] { return Saw("\nround 2 starts: chair 2 deals\n"); })) << "the next round dealt";
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::XvfbServer> m_xvfb;
  Display* m_x = nullptr;
  std::unique_ptr<testsupport::ChildProcess> m_wm;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> m_peers;
  std::unique_ptr<testsupport::ChildProcess> m_hall;
};

TEST_F(DesktopRunTest, TheTableUnderAWindowManagerClosesFromItsCloseBox) {
  if (testsupport::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  StartDesktop();
  if (HasFatalFailure()) return;

  // The notice as the web host keeps it: GBK text behind "<notify>".
  m_dir.Write("notify.txt", "<notify>" + PlayerRecord::Gbk("欢迎来到雀友测试桌！"));
  m_peers.push_back(std::make_unique<testsupport::ChildProcess>(
      QUBO_GAME_SERVER,
      std::vector<std::string>{"--portfile", m_dir.File("server.port"), "--script", QUBO_PLAY_RULES,
                               "--seconds", "120"},
      m_dir.File("server.log")));
  m_peers.push_back(std::make_unique<testsupport::ChildProcess>(
      QUBO_HTTP_PEER,
      std::vector<std::string>{"--portfile", m_dir.File("http.port"), "--seconds", "120",
                               "//notify/game/3.txt=" + m_dir.File("notify.txt"),
                               "/notify/game/3.txt=" + m_dir.File("notify.txt")},
      m_dir.File("http.log")));
  ASSERT_TRUE(
      WaitFor([&] { return !m_dir.Read("server.port").empty() && !m_dir.Read("http.port").empty(); }));
  const std::string serverPort = std::to_string(std::atoi(m_dir.Read("server.port").c_str()));
  const std::string httpPort = std::to_string(std::atoi(m_dir.Read("http.port").c_str()));
  m_hall = std::make_unique<testsupport::ChildProcess>(
      QUBO_TEST_HALL,
      std::vector<std::string>{"--client", QUBO_CLIENT_PATH, "--port", serverPort, "--notice",
                               "127.0.0.1:" + httpPort, "--seconds", "120"},
      m_dir.File("hall.log"));
  ASSERT_TRUE(m_hall->Started());
  auto hallSaw = [&](const char* text) {
    return ReadFile(m_dir.File("hall.log")).find(text) != std::string::npos;
  };
  ASSERT_TRUE(WaitFor([&] { return hallSaw("\nready: "); })) << "the client reached its table";

  // The client's window, managed and drawn: its panes and their texts give it many colours.
  Window client = 0;
  ASSERT_TRUE(WaitFor([&] { return (client = testsupport::FindTitledWindow(m_x, TITLE)) != 0; }));
  const Window frame = FrameOf(client);
  ASSERT_NE(frame, client) << "the window manager framed the client";
  XWindowAttributes at;
  ASSERT_TRUE(XGetWindowAttributes(m_x, frame, &at));
  int cx = 0, cy = 0;
  Window child;
  XTranslateCoordinates(m_x, client, DefaultRootWindow(m_x), 0, 0, &cx, &cy, &child);
  platform::Surface screen;
  ASSERT_TRUE(WaitFor([&] {
    screen = Screen();
    return Colours(screen, cx, cy, at.width, at.height) > 20;
  })) << "the window was drawn";
  // Then the table itself, drawn by the engine after the entry and shown only where its frames
  // changed: the blue backs of the wall's tiles over the green felt.
  const bool wall = WaitFor([&] {
    screen = Screen();
    return BluePixels(screen, cx, cy, at.width * 3 / 4, at.height) > 3000;
  });
  ASSERT_TRUE(platform::SaveSurfacePng(screen, testsupport::TestOutputFile("e2e_desktop_table.png")));
  ASSERT_TRUE(wall) << "the table's wall was shown (see e2e_desktop_table.png)";

  ClickCloseBox(client);

  // The close road: leave answered 10, the closed record, the client's exit code 0.
  ASSERT_TRUE(WaitFor([&] { return hallSaw("client ended with"); }));
  EXPECT_TRUE(hallSaw("closed (kind 2)"));
  EXPECT_TRUE(hallSaw("client ended with 0\n"));
}

// The round through scripts/play --round, as a person starts it: the round of round.table at the
// test's pace, no build, the test's build tree. The start button is clicked where the table's layout puts it
// (the middle of the table view, six sevenths down) at the window's size; the own seat then plays by its
// clock. The game server's log (in the test's folder) shows every event, the terminal only the hall's lines
// and the rounds' starts and ends; the screen is read back after the deal, in the round and at the result;
// the close box ends the client with exit code 0 and scripts/play ends by itself with every program it
// started gone. On the way, as a person meets them under openbox: the maximised window inside the work area
// with its frame, the chat edit taking typed text after a click, the pop-ups (the chat's history list, the
// face picker, a face's tooltip, a player's menu) shown outside the manager without changing the active
// window, and the result dialog on top and active, named the main window's, closed by a click at its OK; the
// start button then takes a click and the server deals the next round.
TEST_F(DesktopRunTest, TheRoundThroughScriptsPlay) {
  if (testsupport::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  StartDesktop();
  if (HasFatalFailure()) return;
  StartRound();
  if (HasFatalFailure()) return;
  const pid_t group = m_hall->Pid();
  auto saw = [&](const char* text) { return Saw(text); };

  Window client = 0;
  ASSERT_TRUE(WaitFor([&] { return (client = testsupport::FindTitledWindow(m_x, TITLE)) != 0; }));
  // The main window, maximised, lies wholly inside the work area with its frame and title bar.
  const Window root = DefaultRootWindow(m_x);
  std::vector<long> area;
  RECT frameRect{};
  ASSERT_TRUE(WaitFor([&] {
    area = Longs(root, "_NET_WORKAREA", "CARDINAL");
    frameRect = testsupport::FrameOnScreen(m_x, client);
    return area.size() >= 4 && Longs(client, "_NET_FRAME_EXTENTS", "CARDINAL").size() == 4 &&
           frameRect.left >= area[0] && frameRect.top >= area[1] && frameRect.right <= area[0] + area[2] &&
           frameRect.bottom <= area[1] + area[3] && frameRect.bottom - frameRect.top >= area[3] * 9 / 10;
  })) << "the frame "
      << frameRect.left << "," << frameRect.top << " - " << frameRect.right << "," << frameRect.bottom
      << " in the work area";
  Table table;
  FindTable(client, &table);
  if (HasFatalFailure()) return;
  const int cx = table.cx, cy = table.cy, tableWidth = kTableWidth;
  ASSERT_TRUE(platform::SaveSurfacePng(Screen(), testsupport::TestOutputFile("round_desktop_start.png")));

  // Before the round: the chat edit takes typed text after a click on it, and the pop-ups (the
  // chat's history list, the face picker and a face's tooltip, a player's menu) show without a
  // frame, outside the manager, leaving the main window active.
  ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == client; })) << "the main window is active";
  const int right = cx + table.width, bottom = cy + table.height;
  const POINT chatEdit{cx + tableWidth + 40, bottom - 10};
  auto popUpLeavesTheActiveWindow = [&](const char* what, const std::function<void()>& open) {
    const std::set<Window> before = PopUps();
    open();
    const Window shown = NewPopUp(before);
    EXPECT_NE(shown, 0u) << what << " shows as an override-redirect window";
    EXPECT_EQ(ActiveWindow(), client) << what << " leaves the main window active";
    return shown;
  };
  auto gone = [&](Window w) { return WaitFor([&] { return !PopUps().count(w); }); };
  // The face picker (the button at the bottom right corner) and a face's tooltip over it; a click
  // on the chat edit closes the picker, and typed text goes to the edit.
  const Window picker =
      popUpLeavesTheActiveWindow("the face picker", [&] { Click(right - 10, bottom - 10); });
  ASSERT_NE(picker, 0u);
  XWindowAttributes grid;
  ASSERT_TRUE(XGetWindowAttributes(m_x, picker, &grid));
  popUpLeavesTheActiveWindow("a face's tooltip", [&] { Hover(grid.x + 10, grid.y + 10); });
  ClickTypeAndSend(chatEdit, POINT{cx + tableWidth + 6, bottom - 370}, picker);
  if (HasFatalFailure()) return;
  // The history list, holding the line just sent: the drop button at the right end of the chat
  // edit (the face button beside it).
  const Window list =
      popUpLeavesTheActiveWindow("the chat history list", [&] { Click(right - 20 - 8, bottom - 10); });
  Click(right - 20 - 8, bottom - 10);  // the drop button again: the list closes
  ASSERT_TRUE(gone(list)) << "the history list closed";
  // The player list's first row: below the operate bar, the notice pane and the list's header.
  const POINT playerRow{cx + tableWidth + 60, cy + 220};
  const Window menu =
      popUpLeavesTheActiveWindow("a player's menu", [&] { Click(playerRow.x, playerRow.y, 3); });
  ASSERT_TRUE(platform::SaveSurfacePng(Screen(), testsupport::TestOutputFile("round_desktop_menu.png")));
  Key(XK_Escape);
  ASSERT_TRUE(gone(menu)) << "the menu closed";
  ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == client; }));

  PlayToTheResult(table, "round_desktop");
  if (HasFatalFailure()) return;
  // The terminal names the round's start and end, and none of the server's routine lines.
  ASSERT_TRUE(WaitFor([&] { return saw("\nround end"); })) << "the round end on the terminal";
  EXPECT_TRUE(saw("\nround 1 starts: chair 2 deals\n"));
  EXPECT_FALSE(saw("\nrequest ") || saw("\nnotice ")) << ReadFile(m_dir.File("play.log"));

  // The result dialog is the topmost managed window and the active one, a dialog of the main
  // window; a click at its OK closes it.
  Window result = 0;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<long> stacking = Longs(root, "_NET_CLIENT_LIST_STACKING", "WINDOW");
    Window owner = 0;
    result = stacking.empty() ? 0 : static_cast<Window>(stacking.back());
    return result != client && XGetTransientForHint(m_x, result, &owner) && owner == client &&
           ActiveWindow() == result;
  })) << "the result dialog is on top and active";
  const std::vector<long> type = Longs(result, "_NET_WM_WINDOW_TYPE", "ATOM");
  ASSERT_FALSE(type.empty());
  EXPECT_EQ(static_cast<Atom>(type[0]), XInternAtom(m_x, "_NET_WM_WINDOW_TYPE_DIALOG", False));
  CloseTheResultAndDealAgain(result, table);
  if (HasFatalFailure()) return;

  // The close box: the client ends with 0, and scripts/play with every program it started.
  ClickCloseBox(client);
  ASSERT_TRUE(WaitFor([&] { return saw("client ended with"); }));
  EXPECT_TRUE(saw("client ended with 0\n"));
  EXPECT_TRUE(WaitFor([&] { return !m_hall->Running(); })) << "scripts/play ended by itself";
  EXPECT_TRUE(WaitFor([&] { return kill(-group, 0) != 0 && errno == ESRCH; })) << "every program is gone";
}

// The round with no window manager (plain xvfb-run, as the README says). A click on the chat edit
// gives the client's window the keyboard: typed text lands in the edit and Return sends it to the
// server. At the round's result a click on the table beside the result dialog gives the table's
// window the keyboard and leaves the dialog above it (no manager keeps it there: the client does);
// OK then closes it by a click and the next round is dealt.
TEST_F(DesktopRunTest, TheRoundWithoutAWindowManager) {
  if (testsupport::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  StartDesktop(false);
  if (HasFatalFailure()) return;
  StartRound();
  if (HasFatalFailure()) return;
  Window client = 0;
  ASSERT_TRUE(WaitFor([&] { return (client = testsupport::FindTitledWindow(m_x, TITLE)) != 0; }));
  XWindowAttributes at;
  ASSERT_TRUE(WaitFor([&] { return XGetWindowAttributes(m_x, client, &at) && at.height >= 700; }))
      << "the window fills the screen";
  int cx = 0, cy = 0;
  Window child;
  XTranslateCoordinates(m_x, client, DefaultRootWindow(m_x), 0, 0, &cx, &cy, &child);
  ASSERT_TRUE(WaitFor([&] { return Colours(Screen(), cx, cy, at.width, at.height) > 20; })) << "drawn";
  // A face's tooltip over the face picker (the button at the bottom right corner), then a click on
  // the chat edit: the bottom line of the right-hand column (the table view is 796 wide). Neither
  // pop-up may leave the keyboard nowhere.
  const std::set<Window> before = PopUps(true);
  Click(cx + at.width - 10, cy + at.height - 10);
  const Window picker = NewPopUp(before, true);
  ASSERT_NE(picker, 0u) << "the face picker";
  XWindowAttributes grid;
  ASSERT_TRUE(XGetWindowAttributes(m_x, picker, &grid));
  std::set<Window> withPicker = before;
  withPicker.insert(picker);
  Hover(grid.x + 10, grid.y + 10);
  ASSERT_NE(NewPopUp(withPicker, true), 0u) << "a face's tooltip";
  ClickTypeAndSend(POINT{cx + kTableWidth + 40, cy + at.height - 10},
                   POINT{cx + kTableWidth + 6, cy + at.height - 370}, picker);
  if (HasFatalFailure()) return;

  Table table;
  FindTable(client, &table);
  if (HasFatalFailure()) return;
  PlayToTheResult(table, "round_no_wm");
  if (HasFatalFailure()) return;
  // The result dialog: a shown window that names the client's as its owner, above it.
  const Window root = DefaultRootWindow(m_x);
  auto level = [&](Window w) {  // the place among the root's children, higher above
    Window r, parent, *children = nullptr;
    unsigned count = 0;
    int found = -1;
    if (XQueryTree(m_x, root, &r, &parent, &children, &count))
      for (unsigned i = 0; i < count; ++i)
        if (children[i] == w) found = static_cast<int>(i);
    if (children) XFree(children);
    return found;
  };
  Window result = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (Window w : PopUps(true)) {
      Window owner = 0;
      if (XGetTransientForHint(m_x, w, &owner) && owner == client) result = w;
    }
    return result != 0;
  })) << "the result dialog is shown, named the client's";
  EXPECT_GT(level(result), level(client)) << "the result dialog opens above the table";
  XWindowAttributes box;
  ASSERT_TRUE(XGetWindowAttributes(m_x, result, &box));
  // The table beside the dialog: halfway from the table's left edge to the dialog's, level with
  // the dialog's middle.
  ASSERT_GT(box.x - table.cx, 40) << "room beside the dialog";
  const POINT beside{(table.cx + box.x) / 2, box.y + box.height / 2};
  Click(beside.x, beside.y);
  Window focus = 0;
  EXPECT_TRUE(WaitFor([&] {
    int revert = 0;
    XGetInputFocus(m_x, &focus, &revert);
    return focus == client && level(result) > level(client);
  })) << "the click gives the table the keyboard and leaves the dialog above it: focus "
      << focus << " (table " << client << ", dialog " << result << "), table " << level(client) << ", dialog "
      << level(result);
  ASSERT_TRUE(platform::SaveSurfacePng(Screen(), testsupport::TestOutputFile("round_no_wm_beside.png")));
  CloseTheResultAndDealAgain(result, table);
}

// The client program among the processes under `root` (its children and theirs), or 0.
pid_t ClientUnder(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // (pid, parent pid)
  std::vector<std::pair<pid_t, std::string>> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (comm) state ppid ...": the name may hold blanks, so it is read up to the last ')'.
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    const std::size_t close = stat.rfind(')'), open = stat.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str()));
    parents.emplace_back(pid, static_cast<pid_t>(std::atoi(stat.c_str() + close + 4)));
    names.emplace_back(pid, stat.substr(open + 1, close - open - 1));
  }
  std::vector<pid_t> under{root};
  for (std::size_t i = 0; i < under.size(); ++i)
    for (const auto& [pid, parent] : parents)
      if (parent == under[i]) under.push_back(pid);
  for (const auto& [pid, name] : names)
    if (name == "qubo_client" && std::find(under.begin(), under.end(), pid) != under.end()) return pid;
  return 0;
}

// Two scripts/play side by side on one display: a second run into the log folder of one that runs is
// refused at once, naming QUBO_PLAY_LOGS, and leaves that folder's logs as they were; with a folder
// of its own it plays beside the first, and its end is on its own terminal only.
TEST_F(DesktopRunTest, TwoScriptsPlayRunsKeepTheirLogsApart) {
  if (testsupport::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  StartDesktop(false);
  if (HasFatalFailure()) return;
  setenv("QUBO_PLAY_NO_BUILD", "1", 1);
  setenv("QUBO_PLAY_TREE", QUBO_BUILD_TREE, 1);
  auto play = [&](const std::string& logs, const std::string& terminal) {
    setenv("QUBO_PLAY_LOGS", logs.c_str(), 1);
    return std::make_unique<testsupport::ChildProcess>(QUBO_PLAY_SCRIPT, std::vector<std::string>{},
                                                       terminal);
  };
  m_hall = play(m_dir.Path(), m_dir.File("play.log"));
  ASSERT_TRUE(WaitFor([&] { return Saw("\nready: "); }, 40000));
  const std::string firstHall = ReadFile(m_dir.File("hall.log"));

  auto refused = play(m_dir.Path(), m_dir.File("refused.log"));
  ASSERT_TRUE(WaitFor([&] { return !refused->Running(); })) << "refused at once";
  const std::string refusal = ReadFile(m_dir.File("refused.log"));
  EXPECT_NE(refusal.find("another scripts/play"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("QUBO_PLAY_LOGS="), std::string::npos) << refusal;
  EXPECT_EQ(ReadFile(m_dir.File("hall.log")).substr(0, firstHall.size()), firstHall)
      << "the first run's log kept";

  const std::string second = m_dir.File("second/");
  std::filesystem::create_directory(second);
  auto other = play(second, m_dir.File("second.log"));
  auto secondSaw = [&](const char* text) {
    return ReadFile(m_dir.File("second.log")).find(text) != std::string::npos;
  };
  ASSERT_TRUE(WaitFor([&] { return secondSaw("\nready: "); }, 40000)) << ReadFile(m_dir.File("second.log"));
  // The second run's client ends (as its window closes): its end is in the second run's log, and the
  // first run's client plays on with nothing of it on the first terminal.
  const pid_t secondClient = ClientUnder(other->Pid());
  ASSERT_GT(secondClient, 0);
  ASSERT_NE(secondClient, ClientUnder(m_hall->Pid()));
  kill(secondClient, SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return !other->Running(); })) << "the second run ended by itself";
  EXPECT_NE(ReadFile(second + "hall.log").find("client ended"), std::string::npos);
  EXPECT_FALSE(Saw("client ended")) << ReadFile(m_dir.File("play.log"));
  EXPECT_EQ(ReadFile(m_dir.File("play.log")).find("truncated"), std::string::npos);
  EXPECT_TRUE(m_hall->Running()) << "the first run plays on";
  EXPECT_EQ(ReadFile(m_dir.File("hall.log")).find("client ended"), std::string::npos);
}

// On a work area lower than the screen (openbox keeping 30 pixels at the top and 40 at the bottom of
// a 1280 x 1024 screen free, the window's client area 1280 x 935) the table is laid out in the
// height the window has, the same in every run: after the deal the top seat's row of backs lies
// inside the window, at the same height in two runs of the client. The window tells the manager its
// smallest size (WM_NORMAL_HINTS), and the manager keeps the window inside the work area.
TEST_F(DesktopRunTest, OnAShortWorkAreaTheTopSeatsRowIsDrawnAtOneHeightInEveryRun) {
  if (testsupport::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  const std::string config = m_dir.File("rc.xml");
  ASSERT_TRUE(testsupport::WriteOpenboxConfigWithMargins(config, 30, 40));
  StartDesktop(true, 1280, 1024, config);
  if (HasFatalFailure()) return;
  const Window root = DefaultRootWindow(m_x);
  int rowTop[2] = {-1, -1};
  for (int run = 0; run < 2; ++run) {
    std::remove(m_dir.File("play.log").c_str());
    StartRound();
    if (HasFatalFailure()) return;
    Window client = 0;
    ASSERT_TRUE(WaitFor([&] { return (client = testsupport::FindTitledWindow(m_x, TITLE)) != 0; }));
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(m_x, client, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 1024);
    EXPECT_EQ(hints.min_height, 710);
    // Maximised inside the work area 0, 30, 1280 x 954.
    XWindowAttributes at{};
    RECT frameRect{};
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<long> area = Longs(root, "_NET_WORKAREA", "CARDINAL");
      frameRect = testsupport::FrameOnScreen(m_x, client);
      return area.size() >= 4 && area[1] == 30 && area[3] == 954 &&
             Longs(client, "_NET_FRAME_EXTENTS", "CARDINAL").size() == 4 && frameRect.top >= 30 &&
             frameRect.bottom <= 984 && frameRect.bottom - frameRect.top >= 900 &&
             XGetWindowAttributes(m_x, client, &at) && at.width == 1280;
    })) << "run "
        << run << ": the frame " << frameRect.top << " - " << frameRect.bottom;
    int cx = 0, cy = 0;
    Window child;
    XTranslateCoordinates(m_x, client, root, 0, 0, &cx, &cy, &child);
    const int tableWidth = at.width * 14 / 18;
    const int startX = cx + tableWidth / 2, startY = cy + 6 * at.height / 7;
    ASSERT_TRUE(WaitFor([&] { return !Felt(Screen().Pixel(startX, startY)); }))
        << "run " << run << ": the start button";
    Click(startX, startY);
    ASSERT_TRUE(WaitFor([&] { return ServerSaw("notice 221200 chair 1"); })) << "run " << run << ": the deal";
    // The own row's faces once the deal's animation is over, then the top seat's blue backs in the
    // band along the window's top edge, around the table's middle.
    platform::Surface screen;
    ASSERT_TRUE(WaitFor([&] {
      screen = Screen();
      return LightPixels(screen, cx + 150, cy + at.height - 110, tableWidth - 250, 100, 200, 170) > 3000;
    })) << "run "
        << run << ": the own row";
    const int bandLeft = cx + tableWidth / 2 - 230, bandTop = cy;
    const bool topRow = WaitFor([&] {
      screen = Screen();
      return BluePixels(screen, bandLeft, bandTop, 460, 120) > 2000;
    });
    ASSERT_TRUE(platform::SaveSurfacePng(
        screen, testsupport::TestOutputFile("short_work_area_run" + std::to_string(run + 1) + ".png")));
    ASSERT_TRUE(topRow) << "run " << run << ": the top seat's row (see short_work_area_run" << run + 1
                        << ".png)";
    for (int y = bandTop; y < bandTop + 120 && rowTop[run] < 0; ++y)
      if (BluePixels(screen, bandLeft, y, 460, 1) > 100) rowTop[run] = y - cy;
    // The client and scripts/play's programs end with the hall's process group.
    m_hall.reset();
    ASSERT_TRUE(WaitFor([&] { return testsupport::FindTitledWindow(m_x, TITLE) == 0; }));
  }
  EXPECT_EQ(rowTop[0], rowTop[1]) << "the top seat's row at one height in both runs";
  EXPECT_GT(rowTop[0], 0) << "the row's top edge inside the window";
}

}  // namespace
