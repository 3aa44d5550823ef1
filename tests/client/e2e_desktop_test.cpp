// The table as a person sees it: scripts/play's three programs (the game server with its script,
// the HTTP peer with the notice, the test hall starting the client on the sdl display) under an
// Xvfb and a real window manager (openbox, which draws the frame's close box and sends
// WM_DELETE_WINDOW) that the test starts. The screen is read back from the X server as a PNG, and
// a click injected with XTest on the close box takes the close road to exit code 0. The round runs
// through scripts/play --round itself. Skipped only when Xvfb is not installed; every program is
// stopped by its pid (its process group) at the end.
#include <gtest/gtest.h>
#include <algorithm>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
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

  // An Xvfb of 1024 x 768 with openbox on it, and what every program started here inherits: this X
  // server, the sdl display, a hall endpoint folder of the test's own, no sound device. SDL keeps
  // blocks until the process ends, so the client runs without the leak checker here (the
  // memory-display runs keep it).
  void StartDesktop() {
    m_xvfb = std::make_unique<testsupport::XvfbServer>(1024, 768);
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
    m_wm = std::make_unique<testsupport::ChildProcess>(
        "openbox", std::vector<std::string>{"--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"},
        m_dir.File("openbox.log"));
    ASSERT_TRUE(m_wm->Started());
    // The manager is up once it names itself on the root window.
    ASSERT_TRUE(WaitFor([&] {
      return !Property(DefaultRootWindow(m_x), "_NET_SUPPORTING_WM_CHECK", "WINDOW").empty();
    })) << ReadFile(m_dir.File("openbox.log"));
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
  // The client window with that title anywhere under the root (the manager reparents it), or 0.
  Window FindTitled(Window w, const std::string& title) {
    if (Property(w, "_NET_WM_NAME", "UTF8_STRING") == title) return w;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(m_x, w, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) found = FindTitled(children[i], title);
    if (children) XFree(children);
    return found;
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

  void PressKey(KeySym key) {
    const KeyCode code = XKeysymToKeycode(m_x, key);
    XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    XTestFakeKeyEvent(m_x, code, False, CurrentTime);
    XFlush(m_x);
  }
  void Click(int x, int y) {
    XTestFakeMotionEvent(m_x, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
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
  ASSERT_TRUE(WaitFor([&] { return (client = FindTitled(DefaultRootWindow(m_x), TITLE)) != 0; }));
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

// The round through scripts/play --round, as a person starts it: the test's own fast round script
// (turns of 3 s, claims of 2 s; chair 3 wins on the own seat's second discard), no build, the
// test's build tree. The start button is clicked where the table's layout puts it (the middle of
// the table view, six sevenths down) at the window's size; the own seat then plays by its clock.
// The game server's log (in the test's folder) shows every event; the terminal only the hall's
// lines and the rounds' starts and ends. The screen is read back after the deal, in the round and at
// the result; the result's 确定 and the start button then have the server deal the next round,
// played to its result too. The close box ends the client with exit code 0 and scripts/play ends by
// itself with every program it started gone.
TEST_F(DesktopRunTest, TheRoundThroughScriptsPlay) {
  if (testsupport::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  StartDesktop();
  if (HasFatalFailure()) return;
  m_dir.Write("fast.round",
              R"(# a fast round for the desktop test: chair 3 wins on the client's second discard
own 1
banker 2
dice 3 5 2 6
indicator 36
turn-seconds 3
claim-seconds 2
hand 1 1 2 3 11 12 13 21 22 23 31 31 35 36
hand 2 14 15 16 24 25 26 32 32 33 5 6 7 19 17
hand 3 1 2 3 4 5 6 7 8 9 11 12 13 34
draws 33 27 28 29 34
takes 3 win
)");
  setenv("QUBO_PLAY_NO_BUILD", "1", 1);
  setenv("QUBO_PLAY_TREE", QUBO_BUILD_TREE, 1);
  // The first move once the dice and the deal are over, with room for a slow (sanitizer) build.
  setenv("QUBO_PLAY_FIRST_MS", "10000", 1);
  setenv("QUBO_PLAY_STEP_MS", "500", 1);
  setenv("QUBO_PLAY_LOGS", m_dir.Path().c_str(), 1);
  m_hall = std::make_unique<testsupport::ChildProcess>(
      QUBO_PLAY_SCRIPT, std::vector<std::string>{"--round", m_dir.File("fast.round")},
      m_dir.File("play.log"));
  ASSERT_TRUE(m_hall->Started());
  const pid_t group = m_hall->Pid();
  auto saw = [&](const char* text) {
    return ReadFile(m_dir.File("play.log")).find(text) != std::string::npos;
  };
  auto serverSaw = [&](const char* text) {
    return ReadFile(m_dir.File("server.log")).find(text) != std::string::npos;
  };
  ASSERT_TRUE(WaitFor([&] { return saw("\nready: "); }, 40000)) << ReadFile(m_dir.File("play.log"));

  Window client = 0;
  ASSERT_TRUE(WaitFor([&] { return (client = FindTitled(DefaultRootWindow(m_x), TITLE)) != 0; }));
  XWindowAttributes at;
  ASSERT_TRUE(XGetWindowAttributes(m_x, client, &at));
  int cx = 0, cy = 0;
  Window child;
  XTranslateCoordinates(m_x, client, DefaultRootWindow(m_x), 0, 0, &cx, &cy, &child);
  // The table view: the window's left pane, 796 wide on a 1024 screen, from the top of its felt
  // (below the frame's bar) to the window's bottom.
  const int tableWidth = 796;
  platform::Surface screen;
  int top = -1;
  ASSERT_TRUE(WaitFor([&] {
    screen = Screen();
    for (int y = cy; y < cy + at.height / 2 && top < 0; ++y)
      if (Felt(screen.Pixel(cx + tableWidth / 5, y)) && Felt(screen.Pixel(cx + tableWidth / 2, y))) top = y;
    return top >= 0;
  })) << "the table's felt";
  const int tableHeight = cy + at.height - top;
  const int startX = cx + tableWidth / 2, startY = top + 6 * tableHeight / 7;
  // The start button stands there once the table is laid out: not felt.
  ASSERT_TRUE(WaitFor([&] { return !Felt(Screen().Pixel(startX, startY)); })) << "the start button";
  Click(startX, startY);
  ASSERT_TRUE(WaitFor([&] { return serverSaw("notice 221200 chair 1"); })) << "the deal";
  ASSERT_TRUE(WaitFor([&] { return serverSaw("notice 221170 chair 2"); })) << "the banker's first discard";

  // The deal done (the dice and the animation take about 5.5 s, the first move came after them):
  // the own row's light faces.
  ASSERT_TRUE(WaitFor([&] {
    screen = Screen();
    // The tiles' faces, cream (the felt is green, the backs blue).
    return LightPixels(screen, cx + 150, top + tableHeight - 110, tableWidth - 250, 100, 200, 170) > 3000;
  })) << "the own row";
  ASSERT_TRUE(platform::SaveSurfacePng(screen, testsupport::TestOutputFile("round_desktop_deal.png")));

  // In the round: the own seat's clock runs out into its draw, then into the discard of it.
  ASSERT_TRUE(WaitFor([&] { return serverSaw("request 229000 chair 1"); })) << "the own draw by the clock";
  ASSERT_TRUE(WaitFor([&] { return serverSaw("request 221080 chair 1"); })) << "the own discard by the clock";
  ASSERT_TRUE(platform::SaveSurfacePng(Screen(), testsupport::TestOutputFile("round_desktop_mid.png")));

  // The round end, and the result dialog over the table: a large light face.
  ASSERT_TRUE(WaitFor([&] { return serverSaw("round end: chair 3 wins"); }, 40000)) << "the round end";
  // The terminal names the round's start and end, and none of the server's routine lines.
  ASSERT_TRUE(WaitFor([&] { return saw("\nround end: chair 3 wins\n"); })) << "the round end on the terminal";
  EXPECT_TRUE(saw("\nround 1 starts: chair 2 deals\n"));
  EXPECT_FALSE(saw("\nrequest ") || saw("\nnotice ")) << ReadFile(m_dir.File("play.log"));
  ASSERT_TRUE(WaitFor([&] {
    screen = Screen();
    return LightPixels(screen, cx + tableWidth / 4, top + tableHeight / 4, tableWidth / 2, tableHeight / 2,
                       225, 225) > 8000;
  })) << "the result dialog";
  ASSERT_TRUE(platform::SaveSurfacePng(screen, testsupport::TestOutputFile("round_desktop_result.png")));

  // Round after round: the result's 确定 by its key (the dialog has the focus), then 开始 again
  // where it stood; the game server deals the next round, which plays as the first did.
  const auto resultShown = [&] {
    return LightPixels(Screen(), cx + tableWidth / 4, top + tableHeight / 4, tableWidth / 2, tableHeight / 2,
                       225, 225) > 8000;
  };
  PressKey(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return !resultShown(); })) << "the result closed by its 确定";
  ASSERT_TRUE(WaitFor([&] { return !Felt(Screen().Pixel(startX, startY)); })) << "the start button again";
  Click(startX, startY);
  ASSERT_TRUE(WaitFor([&] { return saw("\nround 2 starts: chair 2 deals\n"); })) << "the next round dealt";
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string play = ReadFile(m_dir.File("play.log"));
        const std::size_t next = play.find("\nround 2 starts");
        return next != std::string::npos &&
               play.find("\nround end: chair 3 wins\n", next) != std::string::npos;
      },
      40000))
      << "the next round's end";
  ASSERT_TRUE(WaitFor(resultShown)) << "the next round's result";
  ASSERT_TRUE(platform::SaveSurfacePng(Screen(), testsupport::TestOutputFile("round_desktop_result_2.png")));

  // The close box: the client ends with 0, and scripts/play with every program it started.
  ClickCloseBox(client);
  ASSERT_TRUE(WaitFor([&] { return saw("client ended with"); }));
  EXPECT_TRUE(saw("client ended with 0\n"));
  EXPECT_TRUE(WaitFor([&] { return !m_hall->Running(); })) << "scripts/play ended by itself";
  EXPECT_TRUE(WaitFor([&] { return kill(-group, 0) != 0 && errno == ESRCH; })) << "every program is gone";
}

}  // namespace
