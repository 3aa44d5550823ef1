// The client's first table end to end: ClientMain on this thread with the hall's command line,
// the test game server, the test hall and the HTTP peer as libraries in this process, the fake
// clock, scripted boxes and a driver thread that plays the scenario (it waits on what the peers
// see, moves the clock and posts WM_CLOSE as the close box does). The application object is one
// per process, so each scenario is its own CTest entry. Every wait is bounded: a scenario that
// hangs fails by its time-out and reports what the peers saw; the peers stop with the fixture.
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
#include "net/client/comm_thread.h"
#include "net/client/game_ids.h"
#include "net/client/game_keys.h"
#include "net/client/hall_records.h"
#include "platform/base/clock.h"
#include "platform/base/profile.h"
#include "platform/display/display_backend.h"
#include "platform/hall/hall_channel.h"
#include "platform/shell/shell.h"
#include "platform/skin/skin.h"
#include "tests/client/app_test_support.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/table_peers.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"
#include "tools/game_server.h"
#include "tools/http_peer/http_peer.h"
#include "tools/test_hall/test_hall.h"

namespace {

using apptest::CTestCommThread;

constexpr DWORD STEP_MS = 10000;  // each step's bound (real time)
constexpr UINT UM_E2E_JOB = WM_APP + 0x2E0;
constexpr std::int32_t USER = 102, TABLE = 2, CHAIR = 1, GAME = 7;
constexpr char TITLE[] = "雀友-二号桌";

std::int32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  std::uint32_t w = 0;
  for (int i = 3; i >= 0; --i) w = (w << 8) | bytes[index * 4 + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(w);
}

// Work the driver hands to the UI thread: run there, then done is set.
struct UiJob {
  std::function<void()> run;
  CEvent done{true};
};

// The application as the program has it (the real communication thread, with its wait texts
// recorded, and the real main frame); the driver's jobs run on its thread.
class E2EApp : public CQuboApp {
 public:
  BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != UM_E2E_JOB) return CQuboApp::OnThreadMessage(message, wParam, lParam);
    auto* job = reinterpret_cast<UiJob*>(wParam);
    job->run();
    job->done.Set();
    return TRUE;
  }

 protected:
  const CRuntimeClass* GetCommThreadClass() const override { return RUNTIME_CLASS(CTestCommThread); }
  const CRuntimeClass* GetMainFrameClass() const override { return RUNTIME_CLASS(CMainFrame); }
};

class ClientE2E : public ::testing::Test, protected apptest::TablePeers {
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
    m_app->Services().sleep = [this](DWORD ms) {
      Note("client: pause " + std::to_string(ms) + " ms");
      m_clock.Advance(ms);
    };
    m_uiThread = ::GetCurrentThreadId();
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
  bool OnUi(std::function<void()> fn) {
    UiJob* job;
    {
      std::lock_guard g(m_seenLock);
      job = &m_jobs.emplace_back();
    }
    job->run = std::move(fn);
    if (!::PostThreadMessage(m_uiThread, UM_E2E_JOB, reinterpret_cast<WPARAM>(job), 0)) return false;
    const bool ran = job->done.Wait(STEP_MS) == WAIT_OBJECT_0;
    if (!ran) Note("driver: a job for the UI thread did not run");
    return ran;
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
  DWORD m_uiThread = 0;
  std::mutex m_seenLock;
  std::vector<std::string> m_seen;
  std::deque<UiJob> m_jobs;  // kept to the end: a job may run after its wait gave up
  std::vector<GameServerRequest> m_requests;
};

// The classes the start makes by name are linked as in the program.
[[gnu::used]] const CRuntimeClass* const kClassesMadeByName[] = {RUNTIME_CLASS(CGameCommThread),
                                                                 RUNTIME_CLASS(CMainFrame)};

// 1. The start: the greeting with its NUL, the version check answered 17.0, the main window with
// the line's title and its panes at their sizes on a 1024 x 768 screen, the hall told the window
// and table 2.
TEST_F(ClientE2E, Start) {
  std::vector<std::uint8_t> greeting;
  HWND main = nullptr;
  std::string title;
  int column = 0;
  std::vector<int> rows;
  RECT window{};
  const int code = Run(m_server->Port(), [&] {
    ASSERT_TRUE(m_server->WaitGreeting(greeting, STEP_MS));
    ASSERT_TRUE(WaitForRequest(REQ_VERSION_CHECK));
    platform::HallMessage ready;
    ASSERT_TRUE(WaitForHall(HALL_MSG_GAME_READY, &ready));
    EXPECT_EQ(ready.lParam, TABLE);
    EXPECT_NE(ready.wParam, 0u);
    ASSERT_TRUE(OnUi([&] {
      auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
      if (!frame) return;
      main = frame->m_hWnd;
      title = platform::GetWindowTextString(main);
      frame->GetWindowRect(&window);
      int minimum = 0;
      frame->GetOuterSplitter().GetColumnInfo(0, column, minimum);
      for (int row = 0; row < 3; ++row) {
        int height = 0;
        frame->GetInnerSplitter().GetRowInfo(row, height, minimum);
        rows.push_back(height);
      }
    }));
    ASSERT_NE(main, nullptr) << "the main window is a CMainFrame";
    ::PostMessage(main, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(code, 0);
  // The greeting: its length word, then the text with its NUL.
  ASSERT_EQ(greeting.size(), 25u);
  EXPECT_EQ(Word(greeting, 0), 21);
  EXPECT_EQ(std::string(greeting.begin() + 4, greeting.end()), std::string("Lvwjt! Qpgn Pedltkk.", 21));
  EXPECT_EQ(title, TITLE);
  EXPECT_EQ(RectWidth(window), 1024);
  EXPECT_EQ(RectHeight(window), 768);
  EXPECT_EQ(column, 796);
  EXPECT_EQ(rows, (std::vector<int>{36, 138, 200}));
}

// 2. The room data at the table: the entry request carries the room's words 73-79, the panes are
// told the table is ready, the table view composes and presents frames (one written as PNG), the
// notice reaches the chat pane after word 70's seconds, and 60 s bring the keep-alive.
TEST_F(ClientE2E, Table) {
  HttpPeerReply notice;
  notice.body = "<NoTiFy>hello";
  m_peer.SetReply("//notify/game/7.txt", notice);
  m_hall.SendRoomDataOnReady(Room(30));
  GameServerRequest entry;
  std::vector<std::string> panes;
  std::size_t colours = 0;
  std::string chat;
  const int code = Run(m_server->Port(), [&] {
    ASSERT_TRUE(WaitForRequest(REQ_ENTER_TABLE, &entry));
    ASSERT_TRUE(AtTable());
    // A few frames of the table's 30 ms clock.
    for (int i = 0; i < 5; ++i) {
      m_clock.Advance(30);
      ASSERT_TRUE(OnUi([] {}));
    }
    ASSERT_TRUE(OnUi([&] {
      panes = PaneReadyLog();
      // The table view repaints only what its frames changed, when the loop gets to the paint:
      // the picture is what the window shows once the paints waiting now are done.
      ::UpdateWindow(m_app->m_pMainWnd->m_hWnd);
      const platform::Surface* s = platform::GetWindowSurface(m_app->m_pMainWnd->m_hWnd);
      if (!s) return;
      std::set<std::uint32_t> seen;
      for (int y = 40; y < s->Height(); y += 4)
        for (int x = 0; x < 796 && x < s->Width(); x += 4) seen.insert(s->Pixel(x, y));
      colours = seen.size();
      platform::SaveSurfacePng(*s, testsupport::TestOutputFile("e2e_table.png"));
    }));
    // The notice after 30 s, into the chat pane.
    m_clock.Advance(30000);
    ASSERT_TRUE(m_peer.WaitForRequests(1, STEP_MS));
    CEvent nap;
    for (int i = 0; i < 500 && chat.empty(); ++i) {
      ASSERT_TRUE(OnUi([&] {
        auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
        if (frame && frame->GetChatView() && !frame->GetChatView()->GetLines().empty())
          chat = frame->GetChatView()->GetLines().back();
      }));
      nap.Wait(10);
    }
    // The keep-alive 60 s after the entry.
    m_clock.Advance(30000);
    ASSERT_TRUE(OnUi([] {}));
    ASSERT_TRUE(WaitForRequest(REQ_KEEPALIVE));
    ::PostMessage(MainWindow(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(code, 0);
  // The entry record: game, room, table and chair in words 2-5, the room's words 74, 73 and
  // 76-79 (740, 730, 760 ... 790) in words 20-25.
  ASSERT_GE(entry.data.size(), 26u * 4);
  std::vector<std::int32_t> words;
  for (std::size_t i = 2; i < 26; ++i)
    if (i <= 5 || i >= 20) words.push_back(Word(entry.data, i));
  EXPECT_EQ(words, (std::vector<std::int32_t>{GAME, 3, TABLE, CHAIR, 740, 730, 760, 770, 780, 790}));
  EXPECT_EQ(panes, (std::vector<std::string>{"CMJGameChatView", "CPlayerView", "CAdHistoryView"}));
  EXPECT_GT(colours, 20u) << "the table was composed and presented";
  EXPECT_EQ(chat, "<NoTiFy>hello");
}

// 3. The close box's WM_CLOSE at the table: leave (answered 10), the seat given back, the closed
// record, the game settings written, the skin unloaded (its call 2), exit code 0.
TEST_F(ClientE2E, Close) {
  GameServerRequest seat;
  HallGameClosedRecord closed;
  platform::HallMessage record;
  const int code = Run(m_server->Port(), [&] {
    ASSERT_TRUE(WaitForRequest(REQ_ENTER_TABLE));
    ASSERT_TRUE(AtTable());
    const HWND main = MainWindow();
    ASSERT_NE(main, nullptr);
    platform::ClearSkinCallLog();
    ::PostMessage(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitForRequest(REQ_LEAVE_TABLE));
    ASSERT_TRUE(WaitForRequest(REQ_SEAT_USER, &seat));
    ASSERT_TRUE(WaitForHall(0, &record, &closed));
  });
  EXPECT_EQ(code, 0);
  ASSERT_GE(seat.data.size(), 32u);
  EXPECT_EQ(Word(seat.data, 0), USER);
  EXPECT_EQ(Word(seat.data, 2), TABLE);
  EXPECT_EQ(Word(seat.data, 3), CHAIR);
  EXPECT_EQ(record.dwData, HALL_CD_GAME_CLOSED);
  ASSERT_GE(record.data.size(), 32u);
  EXPECT_EQ(closed.userId, USER);
  EXPECT_EQ(closed.table, TABLE);
  EXPECT_EQ(closed.chair, CHAIR);
  EXPECT_EQ(closed.gameId, GAME);
  EXPECT_NE(closed.mainWindow, 0u);
  for (const char* key : {"QuickCatch", "Silence", "RejectKanPaiAsk"})
    EXPECT_NE(platform::ReadProfileString("GAMESET", key, "", GameIni()), "") << key;
  bool unloaded = false;
  for (const platform::SkinCall& call : platform::SkinCallLog()) unloaded |= call.number == 2;
  EXPECT_TRUE(unloaded) << "the skin library's call 2";
}

// 4a. No server at the start: the text stays up for its pause, the closed record without a
// window (word 0 is 0), exit code 1.
TEST_F(ClientE2E, NoServer) {
  HallGameClosedRecord closed;
  platform::HallMessage record;
  const int port = testsupport::FreeLoopbackPort();
  const int code = Run(port, [&] { ASSERT_TRUE(WaitForHall(0, &record, &closed)); });
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(SawWaitText("无法连接游戏服务器，请稍后再试。"));
  EXPECT_EQ(record.dwData, HALL_CD_GAME_CLOSED);
  EXPECT_EQ(closed.mainWindow, 0u);
  EXPECT_EQ(closed.userId, USER);
  platform::HallMessage m;
  while (m_hall.WaitMessage(m, 0)) EXPECT_NE(m.message, HALL_MSG_GAME_READY) << "no window was announced";
}

// 4b. The server closes at the table: "与服务器连接断开。" counts down 15 s of the fake clock, then
// the close road runs (the closed record) and the exit code is 0.
TEST_F(ClientE2E, ServerCloses) {
  std::mutex lock;
  std::string text;
  int seconds = 0;
  HWND box = nullptr;
  CEvent shown(true);
  platform::SetModalDialogHook([&](UINT id, HWND dialog) {
    if (id != IDD_COUNTDOWN_BOX) return;
    std::lock_guard g(lock);
    box = dialog;
    text = clienttest::ItemText(dialog, IDC_COUNTDOWN_MESSAGE);
    seconds = std::stoi(clienttest::ItemText(dialog, IDC_COUNTDOWN_SECONDS));
    shown.Set();
  });
  HallGameClosedRecord closed;
  int ticks = 0;
  const int code = Run(m_server->Port(), [&] {
    ASSERT_TRUE(WaitForRequest(REQ_ENTER_TABLE));
    ASSERT_TRUE(AtTable());
    m_server->CloseConnection();
    Note("server: connection closed");
    ASSERT_EQ(shown.Wait(STEP_MS), WAIT_OBJECT_0) << "the box came up";
    // One second of fake time at a time, each taken by the box's clock before the next.
    HWND dialog;
    {
      std::lock_guard g(lock);
      dialog = box;
    }
    while (::IsWindow(dialog) && ticks < 30) {
      const std::string before = clienttest::ItemText(dialog, IDC_COUNTDOWN_SECONDS);
      m_clock.Advance(1000);
      ++ticks;
      CEvent nap;
      for (int i = 0;
           i < 400 && ::IsWindow(dialog) && clienttest::ItemText(dialog, IDC_COUNTDOWN_SECONDS) == before;
           ++i)
        nap.Wait(5);
    }
    Note("driver: the box ended after " + std::to_string(ticks) + " s");
    ASSERT_TRUE(WaitForHall(0, nullptr, &closed));
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text, TEXT_DISCONNECTED);
  EXPECT_EQ(seconds, 15);
  EXPECT_EQ(ticks, 15);
  EXPECT_EQ(closed.userId, USER);
}

// 4c. The hall vanishes at the table: the loop ends within 1 s of fake time, no closed record,
// exit code 0.
TEST_F(ClientE2E, HallVanishes) {
  const int code = Run(m_server->Port(), [&] {
    ASSERT_TRUE(WaitForRequest(REQ_ENTER_TABLE));
    ASSERT_TRUE(AtTable());
    HWND hall = nullptr;
    ASSERT_TRUE(OnUi([&] { hall = m_app->GetHallWindow(); }));
    m_hall.Vanish();
    Note("hall: vanished");
    // The hall link notices the end of its stream on a thread of its own.
    CEvent nap;
    for (int i = 0; i < 2000 && ::IsWindow(hall); ++i) nap.Wait(5);
    ASSERT_FALSE(::IsWindow(hall));
    m_clock.Advance(1000);
  });
  EXPECT_EQ(code, 0);
  platform::HallMessage m;
  HallGameClosedRecord closed;
  while (m_hall.WaitMessage(m, 0)) EXPECT_FALSE(CTestHall::ClosedRecordOf(m, closed));
}

}  // namespace
