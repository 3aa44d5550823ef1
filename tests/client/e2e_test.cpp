// The client's first table end to end (the fixture in e2e_fixture.h): the start, the table, the
// close box, and the ends without a server, when the server closes and when the hall vanishes.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/client/e2e_fixture.h"
#include "tests/support/skin_calls.h"

namespace {

using namespace e2etest;

class ClientE2E : public ClientRun {};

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
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Frame());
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
    for (int i = 0; i < 500 && !chat.ends_with("hello"); ++i) {
      ASSERT_TRUE(OnUi([&] {
        auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
        if (frame && frame->GetChatView()) chat = frame->GetChatView()->GetLogText();
      }));
      nap.Wait(10);
    }
    // The keep-alive 60 s after the entry.
    ASSERT_TRUE(Frame(30000));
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
  EXPECT_TRUE(chat.ends_with("hello")) << chat;
  EXPECT_TRUE(chat.starts_with(" 欢迎来到")) << chat;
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
    testsupport::ClearSkinCallLog();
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
  for (const platform::SkinCall& call : testsupport::SkinCallLog()) unloaded |= call.number == 2;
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
