// The table harness of the game tests: a 1024 x 738 view window on the memory display, hosting a
// game object through the engine's GameViewHost, with a fake game host, a fake clock and a
// temporary program folder (the day log goes there). Frames are composed and painted as the
// client's view does it, and can be saved as PNG pictures a person can open.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_view_host.h"
#include "engine/resources/resource_manager.h"
#include "mjgame/qubo_game.h"
#include "platform/base/clock.h"
#include "platform/display/display.h"
#include "platform/window/window.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/support/temp_dir.h"

namespace mjtest {

inline constexpr int kTableWidth = 1024;
inline constexpr int kTableHeight = 738;

// Where the pictures for people go: QUBO_TEST_PICTURES when set, else test-pictures/ of the
// build tree.
inline std::string TestPicturesDir() {
  std::filesystem::path dir;
  if (const char* env = std::getenv("QUBO_TEST_PICTURES"); env && *env)
    dir = env;
  else
    dir = std::filesystem::path(QUBO_BINARY_DIR) / "test-pictures";
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir.string();
}

// Saves the surface as <pictures>/<name>.png; the path, or "" when it could not be written.
inline std::string SaveTestPicture(const platform::Surface& surface, const std::string& name) {
  const std::string path = (std::filesystem::path(TestPicturesDir()) / (name + ".png")).string();
  return platform::SaveSurfacePng(surface, path) ? path : std::string();
}

// The view window's procedure routes everything through the harness's GameViewHost.
inline GameViewHost*& CurrentViewHost() {
  static GameViewHost* host = nullptr;
  return host;
}

inline LRESULT TableViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GameViewHost* host = CurrentViewHost()) return host->HandleMessage(hwnd, message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

template <class Game = CQuboGame>
class TableHarness {
 public:
  TableHarness() {
    static const bool once = [] {
      platform::SetDisplay(platform::CreateDisplayBackend("memory"));
      WNDCLASS wc;
      wc.lpfnWndProc = &TableViewProc;
      wc.lpszClassName = "MJTableTestView";
      RegisterClass(&wc);
      return true;
    }();
    (void)once;
    clock.SetLocalTime(2026, 3, 4, 10, 0, 0);
    clock.SetTicks(10000);
    // The program folder's skins/ is the generated table art, which the game loads on table entry.
    std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, dir.File("skins"));
    CurrentViewHost() = &viewHost;
    window = CreateWindowEx(0, "MJTableTestView", "table", WS_VISIBLE, 0, 0, kTableWidth, kTableHeight,
                            nullptr, nullptr, nullptr, nullptr);
    viewHost.SetWindow(window);
    SetMainWindow(window);
    host.tableView = window;
    host.viewWidth = kTableWidth;
    host.viewHeight = kTableHeight;
    Drain();
  }
  ~TableHarness() {
    if (IsWindow(window)) DestroyWindow(window);
    CurrentViewHost() = nullptr;
    SetMainWindow(nullptr);
  }
  TableHarness(const TableHarness&) = delete;
  TableHarness& operator=(const TableHarness&) = delete;

  // Attach, initial update and table entry, as the client's table view does them.
  void Start() {
    ASSERT_TRUE(viewHost.Attach(&game));
    viewHost.OnInitialUpdate();
    PostMessage(window, UM_TABLE_READY, 0, 0);
    Drain();
    game.SetLogFlag(1);  // the game's error lines go to the day log
  }
  // Handles every message waiting now.
  void Drain() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (!viewHost.PreTranslateMessage(&m)) DispatchMessage(&m);
  }
  // Lets ms pass in steps of one frame: the pump, the frame and the paint run on each.
  void Run(int ms = 30) {
    for (int left = ms; left > 0; left -= 30) {
      clock.Advance(left < 30 ? left : 30);
      Drain();
    }
  }
  // The mouse at (x, y) of the view (the window lies at the screen's origin), as the display
  // delivers it, so the pointer is known to be over the view; then one frame.
  void MoveMouse(int x, int y) {
    platform::InjectInput(window, platform::DisplayInput::MouseMove(x, y));
    Drain();
    Run();
  }
  // The window's picture as last presented.
  const platform::Surface& Picture() const { return *platform::GetWindowSurface(window); }
  // Redraws the whole view, then saves its picture under the harness's pictures folder.
  std::string SaveFrame(const std::string& name) {
    game.Engine().GetScreen()->InvalidateAll();
    Run();
    return SaveTestPicture(Picture(), name);
  }
  // The day log's lines so far, without their time stamps.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    std::istringstream in(dir.Read("Game20260304.log"));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t at = line.find("      ", 21);
      out.push_back(at == std::string::npos ? line : line.substr(at + 6));
    }
    return out;
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : LogLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  testsupport::TempProgramDir dir;
  platform::FakeClock clock;
  platform::ScopedTimeSource time{&clock};
  FakeGameHost host;
  Game game;
  GameViewHost viewHost;
  HWND window = nullptr;
};

// Registers a picture made in code under a resource name, as the table's pictures are: written
// as PNG into the program folder and registered with the resource manager (loaded at once).
inline UINT RegisterTestPicture(const std::string& name, const platform::Surface& picture,
                                const testsupport::TempDir& dir) {
  const std::string file = dir.File(name + ".png");
  if (!platform::SaveSurfacePng(picture, file)) return 0;
  return ResourceManager::Instance().RegisterResource(file.c_str(), name.c_str(), ".imge", true, 0);
}

}  // namespace mjtest
