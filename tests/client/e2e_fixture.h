// The client end to end in one process: ClientMain on the test's thread with the hall's command
// line, the test game server, the test hall and the HTTP peer as libraries, the fake clock and a
// driver thread that plays a scenario (it waits on what the peers see, runs work on the UI thread,
// moves the clock and posts WM_CLOSE as the close box does). The application object is one per
// process, so each scenario is its own CTest entry. Every wait is bounded: a scenario that hangs
// fails by its time-out and reports what the peers saw; the peers stop with the fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "client/client_main.h"
#include "client/countdown_box.h"
#include "client/frame_panes.h"
#include "client/main_frame.h"
#include "client/qubo_app.h"
#include "client/result_dlg.h"
#include "net/client/comm_thread.h"
#include "net/client/game_ids.h"
#include "net/client/game_keys.h"
#include "net/client/hall_records.h"
#include "platform/base/clock.h"
#include "platform/base/profile.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/surface.h"
#include "platform/hall/hall_channel.h"
#include "platform/shell/shell.h"
#include "platform/skin/skin.h"
#include "tests/client/app_test_support.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/pane_ready_log.h"
#include "tests/client/table_peers.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"
#include "tools/game_server.h"
#include "tools/http_peer/http_peer.h"
#include "tools/test_hall/test_hall.h"

namespace e2etest {

using apptest::CTestCommThread;

constexpr DWORD STEP_MS = 20000;  // each step's bound (real time), ample on a loaded machine
constexpr DWORD FRAME_MS = 30;    // the table's frame clock
constexpr UINT UM_E2E_JOB = WM_APP + 0x2E0;
constexpr std::int32_t USER = 102, TABLE = 2, CHAIR = 1, GAME = 7;
constexpr char TITLE[] = "雀友-二号桌";

std::int32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  std::uint32_t w = 0;
  for (int i = 3; i >= 0; --i) w = (w << 8) | bytes[index * 4 + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(w);
}

// Work the driver hands to the UI thread: run there, then done is set. A job the driver stopped
// waiting for is dropped when its turn comes: it would reach into the driver's finished frame.
struct UiJob {
  std::function<void()> run;
  CEvent done{true};
  std::mutex lock;
  bool started = false;    // the UI thread took it (under lock)
  bool abandoned = false;  // the driver gave up on it first (under lock)
};

// The application as the program has it (the real communication thread, with its wait texts
// recorded, and the real main frame); the driver's jobs run on its thread.
class E2EApp : public CQuboApp {
 public:
  // A test's own general table: then the frame gives the GDI view to that game.
  CMJGame* GetMJGame() override { return gdiGame ? gdiGame : CQuboApp::GetMJGame(); }
  CMJGame* gdiGame = nullptr;
  BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != UM_E2E_JOB) return CQuboApp::OnThreadMessage(message, wParam, lParam);
    auto* job = reinterpret_cast<UiJob*>(wParam);
    {
      std::lock_guard g(job->lock);
      job->started = !job->abandoned;
    }
    if (job->started) job->run();
    job->done.Set();
    return TRUE;
  }

 protected:
  const CRuntimeClass* GetCommThreadClass() const override { return RUNTIME_CLASS(CTestCommThread); }
  const CRuntimeClass* GetMainFrameClass() const override { return RUNTIME_CLASS(CMainFrame); }
};

class ClientRun : public ::testing::Test, protected apptest::TablePeers {
 protected:
  void SetUp() override {
    clienttest::UseMemoryDisplay();
    apptest::Seen().Clear();
    PaneReadyLog().clear();
    platform::SetHallEndpointDir(m_dir.Path() + "halls");
    platform::SetSystemDirectory(m_dir.Path() + "system/");
    // The skins of the build's program folder: the default skin and the table's pictures.
    std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, m_dir.File("skins"));
    ASSERT_TRUE(m_peer.Start());
    CTestGameServer::Options options;
    options.key = kGameKeyTable;  // the game's own key table, as the client ciphers with it
    m_server = std::make_unique<CTestGameServer>(options);
    // The script of scripts/play: version 17.0, entry answered 200500, leave answered 10.
    GameServerRule version;
    version.code = RC_OK;
    version.data = WordBytes({17, 0, 0, 0, 0, 0, 0});
    m_server->SetRule(REQ_VERSION_CHECK, version);
    GameServerRule entry;
    entry.code = 200500;
    m_server->SetRule(REQ_ENTER_TABLE, entry);
    GameServerRule leave;
    leave.code = 10;
    m_server->SetRule(REQ_LEAVE_TABLE, leave);
    ASSERT_TRUE(m_server->Start());
    ASSERT_TRUE(m_hall.Start());
    m_hall.SendRoomDataOnReady(Room(0));
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    if (HasFailure()) {
      std::lock_guard g(m_seenLock);
      std::string all;
      for (const std::string& line : m_seen) all += "  " + line + "\n";
      ADD_FAILURE() << "the peers saw:\n" << all;
    }
    m_server->Stop();
    m_peer.Stop();
    platform::ForgetRemoteWindows();
    platform::SetSystemDirectory("");
    platform::SetHallEndpointDir("");
  }

  std::string CommandLine(int port) const {
    HallCommandLine line;
    line.gameId = GAME;
    line.host = "127.0.0.1";
    line.roomId = 3;
    line.userId = USER;
    line.table = TABLE;
    line.chair = CHAIR;
    line.title = TITLE;
    line.port = port;
    return m_hall.CommandLine(line);
  }

  void Note(std::string line) {
    std::lock_guard g(m_seenLock);
    m_seen.push_back(std::move(line));
  }

  // Runs ClientMain on this thread with the hall's line while `script` plays on the driver
  // thread; the exit code. Once the script is over (also when it failed) the client has STEP_MS
  // to end, then a WM_QUIT is posted, and a client that still runs after that ends the process
  // with the report (the peers go with it).
  int Run(int serverPort, const std::function<void()>& script) {
    m_app.emplace();
    m_app->gdiGame = m_gdiGame;
    m_app->Services().sleep = [this](DWORD ms) {
      Note("client: pause " + std::to_string(ms) + " ms");
      m_clock.Advance(ms);
    };
    m_uiThread = ::GetCurrentThreadId();
    // The UI thread's message queue is made before the driver starts: a job posted to a thread
    // that has none yet is refused (as on Windows), and the client makes its queue only some way
    // into its start, later than the driver's first job on a loaded machine.
    MSG none;
    ::PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
    std::string arg0 = "qubo_client", arg1 = CommandLine(serverPort);
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    CEvent ended(true);
    std::thread driver([&] {
      script();
      if (ended.Wait(STEP_MS) == WAIT_OBJECT_0) return;
      ADD_FAILURE() << "the client did not end after the scenario";
      Note("driver: WM_QUIT posted");
      ::PostThreadMessage(m_uiThread, WM_QUIT, 98, 0);
      if (ended.Wait(STEP_MS) == WAIT_OBJECT_0) return;
      std::lock_guard g(m_seenLock);
      std::fprintf(stderr, "the client does not end; the peers saw:\n");
      for (const std::string& line : m_seen) std::fprintf(stderr, "  %s\n", line.c_str());
      std::abort();
    });
    const int code = ClientMain(2, argv);
    Note("client: exit code " + std::to_string(code));
    ended.Set();
    driver.join();
    return code;
  }

  // fn on the UI thread (from the driver); false when it did not run in time.
  bool OnUi(std::function<void()> fn, DWORD bound = STEP_MS) {
    UiJob* job;
    {
      std::lock_guard g(m_seenLock);
      job = &m_jobs.emplace_back();
    }
    job->run = std::move(fn);
    if (!::PostThreadMessage(m_uiThread, UM_E2E_JOB, reinterpret_cast<WPARAM>(job), 0)) {
      Note("driver: a job could not be posted to the UI thread");
      return false;
    }
    if (job->done.Wait(bound) == WAIT_OBJECT_0) return true;
    {
      std::lock_guard g(job->lock);
      job->abandoned = !job->started;
    }
    // One that started meanwhile gets as long again to end.
    if (!job->abandoned && job->done.Wait(bound) == WAIT_OBJECT_0) return true;
    Note(job->abandoned ? "driver: a job for the UI thread did not run"
                        : "driver: a job on the UI thread did not end");
    return false;
  }
  // The timers the moved clock made due, run on the UI thread. Window timers are taken only when no
  // posted message waits (as on Windows), and the driver posts its next job as soon as one ends:
  // left to the loop, the table's frame and hover timers can starve for a whole scenario.
  static void RunDueTimers() {
    MSG m;
    while (::PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      if (m.message == WM_QUIT) {  // taken whatever the filter: handed back to the loop
        ::PostQuitMessage(static_cast<int>(m.wParam));
        return;
      }
      ::DispatchMessage(&m);
    }
  }
  // One step of the fake clock by ms, then the timers it made due on the UI thread; false when the
  // UI thread did not take the job in time.
  bool Frame(DWORD ms = FRAME_MS) {
    m_clock.Advance(ms);
    return OnUi([] { RunDueTimers(); });
  }
  // The screen as the loop paints it a few frames on: the main window and the round's result
  // dialog over it (captured on the UI thread).
  platform::Surface ComposedScreen() {
    platform::Surface screen;
    // A few frames compose what the table's records say now.
    for (int i = 0; i < 3; ++i) Frame();
    OnUi([&] {
      if (!m_app || !m_app->m_pMainWnd) return;
      ::UpdateWindow(m_app->m_pMainWnd->m_hWnd);
      if (CResultDlg* dlg = m_app->GetResultDlg(); dlg && dlg->m_hWnd) ::UpdateWindow(dlg->m_hWnd);
      platform::CaptureScreen(&screen);
    });
    return screen;
  }
  // Frames of the table's clock until `done` holds on the UI thread (checked after each frame's
  // due timers, first before the clock moves); false when it did not within `frames`. A loaded
  // machine runs the frames faster than the server's answer comes over the socket, so once the
  // frames are spent the check goes on for a bounded real time with the table's clock held: what
  // only waits for the network still comes, what needs the table's time to pass still fails.
  bool FramesUntil(const std::function<bool()>& done, int frames) {
    bool met = false;
    const auto check = [&] {
      return OnUi([&] {
        RunDueTimers();
        met = done();
      });
    };
    for (int i = 0; i < frames; ++i) {
      if (!check()) return false;
      if (met) return true;
      m_clock.Advance(FRAME_MS);
    }
    CEvent nap;
    for (int i = 0; i < 500; ++i) {
      if (!check()) return false;
      if (met) {
        Note("driver: there only after " + std::to_string(frames) + " frames and " + std::to_string(i * 10) +
             " ms more");
        return true;
      }
      nap.Wait(10);
    }
    Note("driver: not there in " + std::to_string(frames) + " frames");
    return false;
  }

  // Waits until the entry's answer has been taken: the panes were told the table is ready.
  bool AtTable() {
    CEvent nap;
    for (int i = 0; i < 1000; ++i) {
      bool ready = false;
      if (!OnUi([&] { ready = !PaneReadyLog().empty(); })) return false;
      if (ready) return true;
      nap.Wait(10);
    }
    Note("client: never at the table");
    return false;
  }
  HWND MainWindow() {
    HWND main = nullptr;
    OnUi([&] { main = m_app->m_pMainWnd ? m_app->m_pMainWnd->m_hWnd : nullptr; });
    return main;
  }

  // Requests up to the one wanted, each noted; those taken on the way count later too.
  bool WaitForRequest(std::int32_t id, GameServerRequest* out = nullptr) {
    for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
      if (it->code != id) continue;
      if (out) *out = *it;
      m_requests.erase(it);
      return true;
    }
    GameServerRequest request;
    while (m_server->WaitRequest(request, STEP_MS)) {
      Note("server: request " + std::to_string(request.code));
      if (request.code == id) {
        if (out) *out = request;
        return true;
      }
      m_requests.push_back(request);
    }
    Note("server: no request " + std::to_string(id) + " in time");
    return false;
  }
  // Hall messages up to one of `message` (0: a closed record, which goes to *closed).
  bool WaitForHall(UINT message, platform::HallMessage* out, HallGameClosedRecord* closed = nullptr,
                   DWORD timeoutMs = STEP_MS) {
    platform::HallMessage m;
    while (m_hall.WaitMessage(m, timeoutMs)) {
      char line[96];
      std::snprintf(line, sizeof line, "hall: message 0x%X dwData %u", m.message, m.dwData);
      Note(line);
      HallGameClosedRecord record;
      const bool isClosed = CTestHall::ClosedRecordOf(m, record);
      if (message == 0 ? isClosed : m.message == message) {
        if (closed) *closed = record;
        if (out) *out = m;
        return true;
      }
    }
    Note("hall: nothing more in time");
    return false;
  }
  bool SawWaitText(const std::string& text) {
    std::lock_guard g(apptest::Seen().lock);
    for (const std::string& seen : apptest::Seen().waitTexts)
      if (seen.rfind(text + "|", 0) == 0) return true;
    return false;
  }
  std::string GameIni() const { return m_dir.File("Qubo.ini"); }

  std::optional<E2EApp> m_app;
  CMJGame* m_gdiGame = nullptr;  // set by a test before Run: the application's game on the GDI view
  DWORD m_uiThread = 0;
  std::mutex m_seenLock;
  std::vector<std::string> m_seen;
  std::deque<UiJob> m_jobs;  // kept to the end: a job may run after its wait gave up
  std::vector<GameServerRequest> m_requests;
};

// The classes the start makes by name are linked as in the program.
[[gnu::used]] inline const CRuntimeClass* const kClassesMadeByName[] = {RUNTIME_CLASS(CGameCommThread),
                                                                        RUNTIME_CLASS(CMainFrame)};

}  // namespace e2etest
