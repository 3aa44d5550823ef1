// The main frame with the application, the test hall, the test game server and the HTTP peer:
// the panes at 1024 x 768, table entry, deliveries, the disconnect, player-left and close roads,
// and the notice.
#include "client/main_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>

#include "client/countdown_box.h"
#include "client/exit_request_dlg.h"
#include "client/frame_panes.h"
#include "client/operate_view.h"
#include "client/qubo_app.h"
#include "engine/core/game_base.h"
#include "engine/scene/canvas_entity.h"
#include "image/dib_image.h"
#include "net/base/game_requests.h"
#include "net/client/game_keys.h"
#include "net/client/zfk_window_target.h"
#include "platform/base/clock.h"
#include "platform/base/path.h"
#include "platform/base/profile.h"
#include "platform/hall/hall_channel.h"
#include "platform/shell/shell.h"
#include "tests/client/app_test_support.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/pane_ready_log.h"
#include "tests/client/table_peers.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"
#include "tools/game_server.h"
#include "tools/http_peer/http_peer.h"
#include "tools/test_hall/test_hall.h"

namespace mftest {

// The game the test frame's table view runs; null: the application's game, as in the program.
GameBase* g_tableGame = nullptr;

class CTestMainFrame : public CMainFrame {
  DECLARE_DYNCREATE(CTestMainFrame)
 protected:
  GameBase* GetTableGame() override { return g_tableGame ? g_tableGame : CMainFrame::GetTableGame(); }
};
IMPLEMENT_DYNCREATE(CTestMainFrame, CMainFrame)

}  // namespace mftest

namespace {

using apptest::CTestCommThread;
using clienttest::Pump;
using Calls = std::vector<std::string>;

// Where the tests write down what happened, in order, across the game and the test's own steps.
Calls* g_journal = nullptr;
void Note(const std::string& what) {
  if (g_journal) g_journal->push_back(what);
}

// The application's game with the rebuild's steps written down and done (also safe while no
// engine runs it).
class RebuildRecordingGame : public CQuboGame {
 public:
  void LayoutAllAreas() override {
    Note("LayoutAllAreas");
    CQuboGame::LayoutAllAreas();
  }
  void ResetForNewRound() override {
    Note("ResetForNewRound");
    CQuboGame::ResetForNewRound();
  }
  void RepaintAreaKind(int kind) override {
    Note("RepaintAreaKind " + std::to_string(kind));
    CQuboGame::RepaintAreaKind(kind);
  }
};

class FrameApp : public CQuboApp {
 public:
  RebuildRecordingGame* GetGame() override { return &m_recordingGame; }

 protected:
  const CRuntimeClass* GetCommThreadClass() const override { return RUNTIME_CLASS(CTestCommThread); }
  const CRuntimeClass* GetMainFrameClass() const override {
    return &mftest::CTestMainFrame::classCTestMainFrame;
  }

 private:
  RebuildRecordingGame m_recordingGame;
};

// A game that draws without any picture: a felt, a row of tiles with their numbers and a marker
// that moves one step each frame. Its timer 4321 notes whether it came inside a test's operation.
class DrawingGame : public enginetest::RecordingGame {
 public:
  static constexpr COLORREF kFelt = RGB(20, 110, 60);
  static constexpr COLORREF kTile = RGB(245, 240, 220);
  static constexpr COLORREF kMarker = RGB(220, 30, 30);
  static constexpr UINT_PTR kNoteTimer = 4321;

  void InitGameData() override {
    RecordingGame::InitGameData();
    const int w = GetDeviceWidth(), h = GetDeviceHeight();
    Show(CreateTextEntity(1, w / 2, h / 2, w, h, kFelt, "felt"));
    const char* numbers[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
    for (int i = 0; i < 9; ++i) {
      Entity* tile = CreateTextEntity(2, w / 2 + (i - 4) * 44, h - 60, 40, 56, kTile, "");
      if (!tile) continue;
      CanvasEntity::SetStyleColor(*tile, RGB(160, 20, 20));
      CanvasEntity::DrawText(*tile, 12, 18, numbers[i]);
      Show(tile);
    }
    m_marker = CreateTextEntity(3, 60, 60, 40, 40, kMarker, "marker");
    Show(m_marker);
  }
  void OnFrame() override {
    RecordingGame::OnFrame();
    if (m_marker) MoveEntity(m_marker, 60 + (Count("OnFrame") * 12) % (GetDeviceWidth() - 120), 60);
  }
  // The marker moves every frame: the game has frame work of its own, so its frames never sleep.
  bool HasFrameWork() override { return true; }
  void OnTimer(UINT_PTR id) override {
    RecordingGame::OnTimer(id);
    if (id == kNoteTimer) Note(insideOperation ? "timer inside the operation" : "timer");
  }
  bool insideOperation = false;

 private:
  void Show(Entity* e) {
    if (e) ShowEntity(e, 1);
  }
  Entity* m_marker = nullptr;
};

class RecordingHandler : public IGameNotifyHandler {
 public:
  void Dispatch(std::int32_t id, const std::uint8_t* data, std::size_t length) override {
    seen.push_back({id, std::string(reinterpret_cast<const char*>(data), length)});
  }
  std::vector<std::pair<std::int32_t, std::string>> seen;
};

class MainFrameTest : public ::testing::Test, protected apptest::TablePeers {
 protected:
  void SetUp() override {
    mftest::g_tableGame = &m_game;
    g_journal = &m_journal;
    PaneReadyLog().clear();
    ASSERT_TRUE(StartPeers());
    m_app = std::make_unique<FrameApp>();
    m_app->Services().sleep = [this](DWORD ms) { m_sleeps.push_back(ms); };
    ASSERT_TRUE(ConnectApp(*m_app, false));
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    if (CWnd* main = m_app->m_pMainWnd; main && IsWindow(main->m_hWnd)) main->DestroyWindow();
    Drain();
    m_app.reset();
    mftest::g_tableGame = nullptr;
    g_journal = nullptr;
    StopPeers();
  }
  // The main window made as start-up makes it; the room data come with the hall's ready answer.
  CMainFrame* MakeFrame(const HallRoomData& room) {
    m_hall.SendRoomDataOnReady(room);
    EXPECT_EQ(m_app->CreateMainWindow(), 1);
    auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
    EXPECT_NE(frame, nullptr);
    return frame;
  }
  // The table's frame after its first messages, its deliveries told to `handler`.
  CMainFrame* FrameTelling(RecordingHandler& handler) {
    EnterOk();
    CMainFrame* frame = MakeFrame(Room(0));
    Drain();
    frame->SetNotifyHandler(&handler);
    return frame;
  }
  // The frame's loop without WM_QUIT (the frame's own end posts it).
  void Drain() { m_quits += TablePeers::Drain(); }
  // Frames of the engine's 30 ms each, the loop drained after each.
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) {
      m_clock.Advance(30);
      Drain();
    }
  }
  // The table's frame on the generated table art, the real game attached, a few frames on.
  CMainFrame* TableFrameOnArt() {
    std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, m_dir.File("skins"));
    mftest::g_tableGame = nullptr;
    EnterOk();
    CMainFrame* frame = MakeFrame(Room(0));
    RunFrames(5);
    return frame;
  }
  // Requests the server saw, in order; SeenRequest takes the first of an id that is not taken.
  GameServerRequest SeenRequest(std::int32_t id) {
    for (int round = 0; round < 2; ++round) {
      for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
        if (it->code != id) continue;
        GameServerRequest r = *it;
        m_requests.erase(it);
        return r;
      }
      GameServerRequest r;
      while (m_server->WaitRequest(r, round == 0 ? 3000 : 0)) {
        m_requests.push_back(r);
        if (r.code == id) break;
      }
    }
    ADD_FAILURE() << "request " << id << " not seen";
    return {};
  }
  bool SeenNone(std::int32_t id) {
    GameServerRequest r;
    while (m_server->WaitRequest(r, 50)) m_requests.push_back(r);
    for (const GameServerRequest& seen : m_requests) {
      if (seen.code == id) return false;
    }
    return true;
  }
  void EnterOk() {
    GameServerRule ok;
    ok.code = RC_ENTER_OK;
    m_server->SetRule(REQ_ENTER_TABLE, ok);
  }

  // The frame's table view runs it (declared first: it outlives the frame).
  DrawingGame m_game;
  Calls m_journal;
  std::unique_ptr<FrameApp> m_app;
  std::vector<DWORD> m_sleeps;
  int m_quits = 0;
  std::vector<GameServerRequest> m_requests;
};

TEST_F(MainFrameTest, ThePanesAt1024x768) {
  CMainFrame* frame = MakeFrame(Room(30));
  ASSERT_NE(frame, nullptr);
  Drain();
  int width = 0, minimum = 0;
  frame->GetOuterSplitter().GetColumnInfo(0, width, minimum);
  EXPECT_EQ(width, 796);
  const int rows[] = {36, 138, 200};
  for (int row = 0; row < 3; ++row) {
    int height = 0;
    frame->GetInnerSplitter().GetRowInfo(row, height, minimum);
    EXPECT_EQ(height, rows[row]) << row;
  }
  const RECT chat = frame->GetInnerSplitter().GetCellRect(3, 0);
  const RECT player = frame->GetInnerSplitter().GetCellRect(2, 0);
  RECT inner;
  frame->GetInnerSplitter().GetClientRect(&inner);
  EXPECT_GT(chat.top, player.bottom);
  EXPECT_GT(RectHeight(chat), 100) << "the chat pane takes the rest";
  EXPECT_NEAR(chat.bottom, inner.bottom, 3);
  EXPECT_NE(dynamic_cast<CMJGameTableView2*>(frame->GetTableView()), nullptr);
  EXPECT_NE(dynamic_cast<CMJOperateView*>(frame->GetOperateView()), nullptr);
  EXPECT_NE(dynamic_cast<CAdHistoryView*>(frame->GetScorePane()), nullptr);
  EXPECT_NE(dynamic_cast<CPlayerView*>(frame->GetPlayerPane()), nullptr);
  EXPECT_NE(frame->GetChatView(), nullptr);
  EXPECT_EQ(frame->GetLargeTableView(), frame->GetTableView());
  EXPECT_EQ(frame->GetInnerSplitter().GetDrawMode(), CSkinSplitterWnd::kBitmapBars);
  // The empty dialog bar takes no strip along the top: the panes start at the client's top.
  EXPECT_FALSE(frame->GetDialogBar()->IsWindowVisible());
  RECT panes, client;
  frame->GetOuterSplitter().GetWindowRect(&panes);
  frame->ScreenToClient(&panes);
  frame->GetClientRect(&client);
  EXPECT_EQ(panes.top, client.top);
  RECT window;
  frame->GetWindowRect(&window);
  EXPECT_EQ(RectWidth(window), 1024);
  EXPECT_EQ(RectHeight(window), 768);
  Drain();
  m_clock.Advance(30);  // one frame of the table's game
  Drain();
  const platform::Surface* s = platform::GetWindowSurface(frame->m_hWnd);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("main_frame.png")));
}

// Between its smallest size and the screen the frame is laid out as a maximised window of its size:
// the table takes its share of the width (14 / 18) and the right-hand column the rest, never
// narrower than in the smallest frame, every pane and the column's buttons inside the window. The
// frame answers its smallest size, and a size below it asked of the window is raised to it (a
// restore to the frame's first size among them).
TEST_F(MainFrameTest, AtEverySizeTheTableAndTheColumnShareTheWindowAsAMaximisedOneOfThatSize) {
  CMainFrame* frame = MakeFrame(Room(30));
  ASSERT_NE(frame, nullptr);
  Drain();
  MINMAXINFO info;
  frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize, (POINT{1024, 710}));
  const int smallestColumn = 1024 - 796 - 5;
  struct Case {
    int width, height;  // asked
    int clientWidth, clientHeight;
  };
  const Case cases[] = {{1024, 710, 1024, 710}, {1038, 836, 1038, 836},   {1100, 768, 1100, 768},
                        {1280, 935, 1280, 935}, {1280, 1024, 1280, 1024}, {960, 768, 1024, 768},
                        {700, 500, 1024, 710},  {1024, 709, 1024, 710}};
  for (const Case& c : cases) {
    const std::string at = std::to_string(c.width) + " x " + std::to_string(c.height);
    frame->SetWindowPos(nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOMOVE);
    Drain();
    RECT client;
    frame->GetClientRect(&client);
    ASSERT_EQ(client, (RECT{0, 0, c.clientWidth, c.clientHeight})) << at;
    int table = 0, minimum = 0;
    frame->GetOuterSplitter().GetColumnInfo(0, table, minimum);
    EXPECT_EQ(table, c.clientWidth * 14 / 18) << at;
    const RECT column = frame->GetOuterSplitter().GetCellRect(0, 1);
    EXPECT_GE(RectWidth(column), smallestColumn) << at;
    EXPECT_EQ(column.right, c.clientWidth) << at;
    // Every pane, and each button of the operate pane, lies inside the window.
    auto inside = [&](CWnd* wnd, const std::string& what) {
      ASSERT_NE(wnd, nullptr) << what;
      RECT r;
      wnd->GetWindowRect(&r);
      frame->ScreenToClient(&r);
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom &&
                  RectWidth(r) > 0 && RectHeight(r) > 0)
          << at << ": the " << what << " at " << r.left << "," << r.top << " - " << r.right << ","
          << r.bottom;
    };
    inside(frame->GetTableView(), "table");
    inside(frame->GetOperateView(), "operate pane");
    inside(frame->GetScorePane(), "notice pane");
    inside(frame->GetPlayerPane(), "player list");
    inside(frame->GetChatView(), "chat");
    for (int id : {IDC_OPERATE_RULES, IDC_OPERATE_SETTINGS, IDC_OPERATE_LEAVE})
      inside(CWnd::FromHandle(::GetDlgItem(frame->GetOperateView()->m_hWnd, id)),
             "button " + std::to_string(id));
    RECT tableView;
    frame->GetTableView()->GetClientRect(&tableView);
    EXPECT_GE(RectHeight(tableView), 708) << at << ": the table's smallest height";
    if (c.width == 1024 && c.height == 710) {
      m_clock.Advance(30);
      Drain();
      ASSERT_TRUE(platform::SaveSurfacePng(*platform::GetWindowSurface(frame->m_hWnd),
                                           testsupport::TestOutputFile("main_frame_smallest.png")));
    }
  }
}

// The Mahjong layer's own main window is the Mahjong frame class, made and shown as the game's
// (its table pane runs the application's game on the generated table art).
TEST_F(MainFrameTest, TheMahjongLayersMainWindowIsTheMahjongFrame) {
  std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, m_dir.File("skins"));
  EnterOk();
  m_hall.SendRoomDataOnReady(Room(0));
  ASSERT_EQ(m_app->CGameAppBase::CreateMainWindow(), 1);
  CWnd* main = m_app->m_pMainWnd;
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->IsKindOf(RUNTIME_CLASS(CMJGameFrameWnd)));
  EXPECT_FALSE(main->IsKindOf(RUNTIME_CLASS(CMainFrame)));
  Drain();
  EXPECT_TRUE(IsZoomed(main->m_hWnd));
  EXPECT_EQ(platform::GetWindowTextString(main->m_hWnd), m_app->GetWindowTitle());
  auto* frame = static_cast<CMJGameFrameWnd*>(main);
  EXPECT_NE(dynamic_cast<CMJGameTableView2*>(frame->GetTableView()), nullptr);
  EXPECT_NE(frame->GetPlayerView(), nullptr);
  platform::HallMessage m;
  bool ready = false;
  while (!ready && m_hall.WaitMessage(m, 3000)) ready = m.message == HALL_MSG_GAME_READY;
  EXPECT_TRUE(ready) << "the hall hears that the game is ready";
}

TEST_F(MainFrameTest, EntryStartsTheNoticeTimerEntersAndTellsThePanesInOrder) {
  EnterOk();
  HttpPeerReply notice;
  notice.body = "<NoTiFy>hello";
  m_peer.SetReply("//notify/game/7.txt", notice);
  CMainFrame* frame = MakeFrame(Room(30));
  Drain();  // UM_ROOM_DATA, then UM_ENTER_TABLE
  SeenRequest(REQ_ENTER_TABLE);
  EXPECT_NE(frame->GetTimerId(TIMER_NOTICE), 0u);
  EXPECT_EQ(PaneReadyLog(), (std::vector<std::string>{"CMJGameChatView", "CPlayerView", "CAdHistoryView"}));
  EXPECT_EQ(static_cast<CAdHistoryView*>(frame->GetScorePane())->GetWebView().GetLocationURL(),
            m_app->GetAdvertUrl());
  // The notice once when the chat pane is ready, then after word 70 seconds: into the chat pane,
  // its file gone.
  auto waitForJobs = [&] {
    for (int i = 0; i < 1000 && frame->GetNoticeJobCount() > 0; ++i) {
      Drain();
      CEvent(false).Wait(10);
    }
  };
  ASSERT_TRUE(m_peer.WaitForRequests(1, 5000));
  waitForJobs();
  EXPECT_TRUE(frame->GetChatView()->GetLogText().ends_with("hello")) << frame->GetChatView()->GetLogText();
  frame->GetChatView()->SendMessage(UM_CHAT_CLEAR);
  m_clock.Advance(29999);
  Drain();
  EXPECT_EQ(m_peer.Requests().size(), 1u);
  m_clock.Advance(1);
  Drain();
  ASSERT_TRUE(m_peer.WaitForRequests(2, 5000));
  EXPECT_EQ(m_peer.Requests()[1].target, "//notify/game/7.txt");
  waitForJobs();
  EXPECT_EQ(frame->GetNoticeJobCount(), 0u);
  EXPECT_EQ(frame->GetChatView()->GetLogText(), "hello");
  EXPECT_FALSE(platform::PathExists(m_app->GetTempDir() + "9_7.txt"));
  // The keep-alive 60 s after the entry (30 s have passed).
  m_clock.Advance(29999);
  Drain();
  EXPECT_TRUE(SeenNone(REQ_KEEPALIVE));
  m_clock.Advance(1);
  Drain();
  SeenRequest(REQ_KEEPALIVE);
}

TEST_F(MainFrameTest, ARefusedEntryShowsItsTextPausesTwoSecondsAndCloses) {
  GameServerRule refused;
  refused.code = RC_ENTER_FAILED_2;
  m_server->SetRule(REQ_ENTER_TABLE, refused);
  CMainFrame* frame = MakeFrame(Room(0));
  HWND hwnd = frame->m_hWnd;
  Drain();
  EXPECT_EQ(m_sleeps, std::vector<DWORD>{2000});
  EXPECT_TRUE(SawWaitText("|0")) << "the refusal's text is shown until hidden";
  EXPECT_TRUE(PaneReadyLog().empty());
  EXPECT_FALSE(IsWindow(hwnd)) << "WM_CLOSE ran the close road";
  SeenRequest(REQ_SEAT_USER);
}

// The close road, row by row: what the leave reply and the confirmation decide.
struct CloseRow {
  const char* name;
  bool lookOn;
  int leaveReply;  // 0: no reply (a failed request)
  int requestsBefore;
  int roomOptions;   // word 4
  int dialogAnswer;  // what the test presses in the dialog or box (0: let it time out)
  bool closes;
  UINT expectedDialog;  // 0 none
};
void PrintTo(const CloseRow& row, std::ostream* out) { *out << row.name; }

class CloseRoadTest : public MainFrameTest, public ::testing::WithParamInterface<CloseRow> {};

TEST_P(CloseRoadTest, LeaveReplyAndConfirmationDecide) {
  const CloseRow& row = GetParam();
  HallRoomData room = Room(0);
  room.room[4] = row.roomOptions;
  EnterOk();
  GameServerRule leave;
  leave.code = row.leaveReply;
  if (row.leaveReply == 0) leave.action = GameServerRule::Action::kClose;  // the request fails
  m_server->SetRule(REQ_LEAVE_TABLE, leave);
  if (row.lookOn) {
    HallCommandLine line = apptest::TableFiveLine();
    line.lookOn = 1;
    m_app->SetCommandLine(m_hall.CommandLine(line));
    ASSERT_TRUE(m_app->ParseCommandLine());
  }
  CMainFrame* frame = MakeFrame(room);
  ASSERT_NE(frame, nullptr);
  HWND hwnd = frame->m_hWnd;
  Drain();
  m_app->GetGameData()->GetStartBlock()[1249 + 1] = row.requestsBefore;
  std::vector<UINT> dialogs;
  std::string boxText, boxSeconds;
  bool boxCancels = false;
  platform::SetModalDialogHook([&](UINT id, HWND dialog) {
    dialogs.push_back(id);
    if (id == IDD_COUNTDOWN_BOX) {
      boxText = clienttest::ItemText(dialog, IDC_COUNTDOWN_MESSAGE);
      boxSeconds = clienttest::ItemText(dialog, IDC_COUNTDOWN_SECONDS);
      boxCancels = IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE;
    }
    if (row.dialogAnswer) {
      platform::PressDialogControl(dialog, row.dialogAnswer);
    } else {
      for (int i = 0; i < 5 && IsWindow(dialog); ++i) SendMessage(dialog, WM_TIMER, 1, 0);
    }
  });
  frame->SendMessage(WM_CLOSE);
  Drain();
  if (row.lookOn) {
    EXPECT_TRUE(SeenNone(REQ_LEAVE_TABLE));
  }
  EXPECT_EQ(dialogs, row.expectedDialog ? std::vector<UINT>{row.expectedDialog} : std::vector<UINT>{});
  if (row.roomOptions) {
    EXPECT_EQ(boxText, TEXT_EXIT_FORBIDDEN);
    EXPECT_EQ(boxSeconds, "5");
    EXPECT_FALSE(boxCancels) << "kind 0 only informs";
  } else if (row.expectedDialog == IDD_COUNTDOWN_BOX) {
    EXPECT_EQ(boxText, TEXT_EXIT_QUESTION);
    EXPECT_EQ(boxSeconds, "5");
    EXPECT_TRUE(boxCancels) << "kind 0x21 asks: its time-out cancels";
  }
  EXPECT_EQ(!IsWindow(hwnd), row.closes);
  if (row.closes) {
    // The seat request goes out unless the failed request took the connection with it.
    if (row.leaveReply != 0) SeenRequest(REQ_SEAT_USER);
    HallGameClosedRecord closed;
    EXPECT_TRUE(apptest::NextClosedRecord(m_hall, closed)) << "the hall got the closed record";
    EXPECT_EQ(m_app->GetCommThread(), nullptr) << "the communication thread stopped";
  } else {
    EXPECT_TRUE(SeenNone(REQ_SEAT_USER));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CloseRoadTest,
    ::testing::Values(
        CloseRow{"looking on", true, RC_LEAVE_OK, 0, 0, 0, true, 0},
        CloseRow{"reply 10", false, 10, 0, 0, 0, true, 0},
        CloseRow{"failed request", false, 0, 0, 0, 0, true, 0},
        CloseRow{"exit dialog, stay", false, RC_LEAVE_OK, 0, 0, IDCANCEL, false, IDD_EXIT_REQUEST},
        CloseRow{"exit dialog, force", false, RC_LEAVE_OK, 1, 0, IDOK, true, IDD_EXIT_REQUEST},
        CloseRow{"penalty box timing out", false, RC_LEAVE_OK, 2, 0, 0, false, IDD_COUNTDOWN_BOX},
        CloseRow{"penalty box, OK", false, RC_LEAVE_OK, 2, 0, IDOK, true, IDD_COUNTDOWN_BOX},
        CloseRow{"exit forbidden", false, RC_LEAVE_OK, 2, 0x4000, 0, false, IDD_COUNTDOWN_BOX}));

TEST_F(MainFrameTest, ACloseDuringTheQuestionWaitsForIt) {
  EnterOk();
  GameServerRule leave;
  leave.code = RC_LEAVE_OK;
  m_server->SetRule(REQ_LEAVE_TABLE, leave);
  CMainFrame* frame = MakeFrame(Room(0));
  Drain();
  int dialogs = 0;
  platform::SetModalDialogHook([&](UINT id, HWND dialog) {
    ++dialogs;
    EXPECT_EQ(id, IDD_EXIT_REQUEST);
    if (dialogs == 1) {
      frame->SendMessage(WM_CLOSE);  // e.g. a table-ending notice's close, while the dialog runs
      EXPECT_EQ(dialogs, 1) << "no nested question";
      platform::PressDialogControl(dialog, IDCANCEL);
    } else {
      platform::PressDialogControl(dialog, IDOK);
    }
  });
  frame->SendMessage(WM_CLOSE);
  Drain();
  EXPECT_EQ(dialogs, 2) << "the held close asked once more after the first answer";
  EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

TEST_F(MainFrameTest, DeliveriesOfAnOlderConnectionDoNothingAndACloseNoticeDisconnects) {
  RecordingHandler handler;
  CMainFrame* frame = FrameTelling(handler);
  HWND hwnd = frame->m_hWnd;
  CZfkWindowTarget target(hwnd);
  const int current = m_app->GetConnection()->GetConnectionId();
  auto post = [&](int connection, std::int32_t code, const std::string& data) {
    auto source = std::make_unique<ZfkSource>();
    source->connectionId = connection;
    ZfkMessagePtr message = ZfkNewMessage();
    message->code = code;
    message->length = static_cast<std::int32_t>(data.size());
    message->data = new std::uint8_t[data.size()];
    std::memcpy(message->data, data.data(), data.size());
    target.PostNotify(std::move(source), std::move(message));
  };
  post(current - 1, 201210, "old");
  post(current - 1, NTF_SOCKET_CLOSED, "");
  post(current, 201210, "chat!");
  Drain();
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0].first, 201210);
  EXPECT_EQ(handler.seen[0].second, "chat!");
  EXPECT_TRUE(IsWindow(hwnd));
  // The close notice: the 15-second box with the plain text (no clock runs), then the close road.
  std::string text;
  int seconds = 0;
  platform::SetModalDialogHook([&](UINT id, HWND dialog) {
    EXPECT_EQ(id, IDD_COUNTDOWN_BOX);
    text = clienttest::ItemText(dialog, IDC_COUNTDOWN_MESSAGE);
    seconds = std::stoi(clienttest::ItemText(dialog, IDC_COUNTDOWN_SECONDS));
    platform::PressDialogControl(dialog, IDOK);
  });
  post(current, NTF_SOCKET_ERROR, "");
  Drain();
  EXPECT_EQ(text, TEXT_DISCONNECTED);
  EXPECT_EQ(seconds, 15);
  EXPECT_FALSE(IsWindow(hwnd));
  frame = nullptr;
}

TEST_F(MainFrameTest, ADisconnectWhileTheClockRunsNamesTheArea) {
  EnterOk();
  CMainFrame* frame = MakeFrame(Room(0));
  Drain();
  EXPECT_EQ(frame->GetTimerId(TIMER_NOTICE), 0u) << "word 70 of 0 starts no notice timer";
  auto* table = static_cast<CMJGameTableView2*>(frame->GetTableView());
  EXPECT_EQ(m_app->GetTableViewObject(), table) << "the view made itself known";
  table->StartClockTimer();
  std::string text;
  platform::SetModalDialogHook([&](UINT, HWND dialog) {
    text = clienttest::ItemText(dialog, IDC_COUNTDOWN_MESSAGE);
    platform::PressDialogControl(dialog, IDOK);
  });
  frame->OnDisconnected();
  EXPECT_EQ(text, "断线了！请尽快重入房间续玩。\r\n您的位置【东区_一号房】。");
  EXPECT_EQ(m_app->GetDisconnectClock(), static_cast<int>(CMJGameTableView2::kMJClockTimerId));
  EXPECT_EQ(table->GetClockTimerId(), 0u);  // the view's clock stopped
  Drain();
}

TEST_F(MainFrameTest, APlayerWhoLeftEndsTheTableUnlessHallCommandsStopped) {
  EnterOk();
  CMainFrame* frame = MakeFrame(Room(0));
  HWND hwnd = frame->m_hWnd;
  Drain();
  HallTableUser user;
  user.hallWindow = m_hall.WindowId();
  user.userId = 103;
  user.table = 5;
  user.value = 2;
  // Not accepting: ignored.
  frame->SetAcceptHallCommands(FALSE);
  frame->OnHallTableUser(user);
  EXPECT_EQ(frame->GetTimerId(TIMER_CLOSE), 0u);
  frame->SetAcceptHallCommands(TRUE);
  frame->OnHallTableUser(user);
  const GameServerRequest seat = SeenRequest(REQ_SEAT_USER);
  EXPECT_EQ(seat.data[0], 103);
  Drain();
  EXPECT_TRUE(SawWaitText("西已经退出,游戏结束。|3"));
  EXPECT_NE(frame->GetTimerId(TIMER_CLOSE), 0u);
  // Hall commands stop before the timer: it does not close.
  frame->SetAcceptHallCommands(FALSE);
  m_clock.Advance(3000);
  Drain();
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(frame->GetTimerId(TIMER_CLOSE), 0u);
  frame->SetAcceptHallCommands(TRUE);
  frame->OnHallTableUser(user);
  m_clock.Advance(3000);
  Drain();
  EXPECT_FALSE(IsWindow(hwnd)) << "3 s later the window closed";
}

TEST_F(MainFrameTest, AStalledNoticeIsOneDownloadOverTwoTicksAndEndsWithTheFrame) {
  EnterOk();
  HttpPeerReply stall;
  stall.stall = true;
  m_peer.SetReply("//notify/game/7.txt", stall);
  CMainFrame* frame = MakeFrame(Room(10));
  platform::HttpGetOptions options;
  options.readTimeoutMs = 600000;
  frame->SetNoticeOptions(options);
  Drain();
  m_clock.Advance(10000);
  Drain();
  ASSERT_TRUE(m_peer.WaitForRequests(1, 5000));
  m_clock.Advance(10000);
  Drain();
  EXPECT_EQ(frame->GetNoticeJobCount(), 1u);
  EXPECT_EQ(m_peer.Connections(), 1);
  frame->DestroyWindow();  // the download is ended and joined before its job goes
  Drain();
  EXPECT_EQ(m_peer.Connections(), 1);
}

TEST_F(MainFrameTest, ABrowserJobIsFreedAndTheWaitTextHidden) {
  CMainFrame* frame = MakeFrame(Room(0));
  Drain();
  apptest::Seen().Clear();
  auto* job = new BrowserJob;
  job->window = frame->m_hWnd;
  frame->PostMessage(UM_BROWSER_DONE, reinterpret_cast<WPARAM>(job));
  Drain();  // the sanitizers see a job that is not freed
  EXPECT_TRUE(SawWaitText("hide"));
}

TEST_F(MainFrameTest, TheHallGoneEndsTheLoopAndChatLinesReachTheChatPane) {
  EnterOk();
  CMainFrame* frame = MakeFrame(Room(0));
  Drain();
  AppendChatLine(" <c=2906200>东请求退出 \r\n");
  EXPECT_TRUE(frame->GetChatView()->GetLogText().ends_with(" 东请求退出 \r\n"));
  ASSERT_NE(GetChatLineSink(), nullptr) << "the engine's chat lines go the same way";
  GetChatLineSink()("engine line");
  EXPECT_TRUE(frame->GetChatView()->GetLogText().ends_with(" 东请求退出 \r\nengine line"));
  m_quits = 0;
  m_hall.Vanish();
  // The hall link notices the end of its stream on a thread of its own.
  for (int i = 0; i < 1000 && IsWindow(m_app->GetHallWindow()); ++i) CEvent(false).Wait(10);
  ASSERT_FALSE(IsWindow(m_app->GetHallWindow()));
  m_clock.Advance(1000);
  Drain();
  EXPECT_EQ(m_quits, 1);
}

// The frame's table pane runs the game: after table entry frames are composed and presented into
// the window, which is saved as a picture.
TEST_F(MainFrameTest, TheTablePaneRunsItsGameAndPresentsItsFrames) {
  EnterOk();
  CMainFrame* frame = MakeFrame(Room(0));
  ASSERT_NE(frame, nullptr);
  auto* table = dynamic_cast<CMJGameTableView2*>(frame->GetTableView());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetAttachedGame(), &m_game);
  EXPECT_EQ(m_game.calls,
            (Calls{"OnAttach", "InitScreenParams", "OnBeforeInit", "OnScreenReady", "LoadResources"}))
      << "attached before the initial update, which made the screen";
  m_game.calls.clear();
  Drain();  // room data, entry, UM_TABLE_READY
  SeenRequest(REQ_ENTER_TABLE);
  EXPECT_EQ(m_game.calls, (Calls{"InitGameData", "OnGameBegin", "OnResized"}));
  EXPECT_TRUE(table->IsStarted());
  for (int i = 0; i < 10; ++i) {
    m_clock.Advance(30);
    Drain();
  }
  EXPECT_EQ(m_game.Count("OnFrame"), 10);
  // The table's picture in the window: felt in the middle, the tiles near the bottom, the marker
  // where the tenth frame put it.
  const platform::Surface* s = platform::GetWindowSurface(frame->m_hWnd);
  ASSERT_NE(s, nullptr);
  RECT window, pane;
  frame->GetWindowRect(&window);
  table->GetWindowRect(&pane);
  // The screen keeps colours to a step of the display's format: each channel within 2.
  auto near = [&](int x, int y, COLORREF want) {
    const COLORREF got =
        platform::PixelToColor(s->Pixel(pane.left - window.left + x, pane.top - window.top + y));
    const bool close = std::abs(GetRValue(got) - GetRValue(want)) <= 2 &&
                       std::abs(GetGValue(got) - GetGValue(want)) <= 2 &&
                       std::abs(GetBValue(got) - GetBValue(want)) <= 2;
    return close ? ::testing::AssertionSuccess()
                 : ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << got;
  };
  const int w = m_game.GetDeviceWidth(), h = m_game.GetDeviceHeight();
  EXPECT_TRUE(near(w / 2, h / 2, DrawingGame::kFelt));
  EXPECT_TRUE(near(w / 2 - 4 * 44 - 18, h - 84, DrawingGame::kTile));
  EXPECT_TRUE(near(60 + (10 * 12) % (w - 120), 60, DrawingGame::kMarker));
  EXPECT_TRUE(near(60, 60, DrawingGame::kFelt)) << "its first place was drawn again";
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("main_frame_table.png")));
  // The view's going shuts the game down and the application forgets it.
  table->StartClockTimer();
  frame->DestroyWindow();
  Drain();
  EXPECT_EQ(m_game.Count("OnDestroy"), 1);
  EXPECT_EQ(m_app->GetTableViewObject(), nullptr);
  EXPECT_EQ(m_app->GetTableTimerId(), 0u);
}

// Without a test game the table view runs the application's own, with the table's pictures of
// the build's program folder: the real table in the frame, and its clock through the game host.
TEST_F(MainFrameTest, TheApplicationsGameRunsInTheTablePane) {
  std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, m_dir.File("skins"));
  mftest::g_tableGame = nullptr;
  EnterOk();
  CMainFrame* frame = MakeFrame(Room(0));
  ASSERT_NE(frame, nullptr);
  Drain();
  auto* table = dynamic_cast<CMJGameTableView2*>(frame->GetTableView());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetAttachedGame(), static_cast<GameBase*>(m_app->GetGame()));
  EXPECT_TRUE(table->IsStarted());
  // The game starts the turn clock through its host: the view's timer 10000, which the
  // application reports.
  EXPECT_EQ(m_app->GetTableTimerId(), 0u);
  ASSERT_NE(GetMJGameHost(), nullptr);
  EXPECT_EQ(GetMJGameHost()->GetClockTimerId(), 0u);
  GetMJGameHost()->StartClockTimer();
  EXPECT_EQ(m_app->GetTableTimerId(), CMJGameTableView2::kMJClockTimerId);
  EXPECT_EQ(GetMJGameHost()->GetClockTimerId(), CMJGameTableView2::kMJClockTimerId);
  EXPECT_EQ(GetMJGameHost()->GetTableViewWindow(), table->m_hWnd);
  // The seats came from the table's records at the game's begin: this user (chair 1) at the
  // bottom, the next chair at the left.
  EXPECT_EQ(GetMJGameHost()->GetSeatPlayerName(3), "南");
  EXPECT_EQ(GetMJGameHost()->GetSeatPlayerName(0), "西");
  EXPECT_EQ(GetMJGameHost()->IsGameRunning(), m_app->IsGameRunning());
  // The round's handlers reach the table's names, the user id and the seats' marks.
  EXPECT_EQ(GetMJGameHost()->GetChairPlayerName(1), "南");
  EXPECT_EQ(GetMJGameHost()->GetChairPlayerName(7), "");
  EXPECT_EQ(GetMJGameHost()->GetUserId(), m_app->GetUserId());
  for (int v : {1, 0}) {
    GetMJGameHost()->SetAllBanker(v);
    GetMJGameHost()->SetAllReady(v);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(m_app->GetSeatHelper()->GetSeat(p).banker, v) << p;
      EXPECT_EQ(m_app->GetSeatHelper()->GetSeat(p).ready, v) << p;
    }
  }
  EXPECT_EQ(GetMJTableView(table)->GetSeatHelper(), m_app->GetSeatHelper());
  EXPECT_EQ(GetMJTableView(table)->GetGame(), m_app->GetGame());
  for (int i = 0; i < 5; ++i) {
    m_clock.Advance(30);
    Drain();
  }
  // Releasing the seat stops it.
  m_app->ReleaseSeatAndClose();
  SeenRequest(REQ_SEAT_USER);
  EXPECT_EQ(m_app->GetTableTimerId(), 0u);
  EXPECT_EQ(table->GetClockTimerId(), 0u);
  EXPECT_FALSE(m_app->GetConnection()->IsConnected());
  const platform::Surface* s = platform::GetWindowSurface(frame->m_hWnd);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("main_frame_qubo_table.png")));
}

// The table's screenshot through the game host (the application's writer at quality 75): the
// screen with the frame on it, written beside the frame's picture; a missing folder answers 0
// after the writer's box.
TEST_F(MainFrameTest, TheHostWritesTheScreenWithTheTableAsAJpeg) {
  CMainFrame* frame = TableFrameOnArt();
  ASSERT_NE(frame, nullptr);
  const platform::Surface* window = platform::GetWindowSurface(frame->m_hWnd);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(platform::SaveSurfacePng(*window, testsupport::TestOutputFile("main_frame_screenshot.png")));
  platform::Surface screen;
  ASSERT_TRUE(platform::CaptureScreen(&screen));
  // Written in the test's own folder and read back from there (the copy in the output folder is
  // for a person: other runs of this test side by side write it too).
  const std::string path = m_dir.File("screenshot.jpg");
  ASSERT_NE(GetMJGameHost(), nullptr);
  ASSERT_EQ(GetMJGameHost()->SaveScreenshot(path), 1);
  std::optional<std::string> bytes = platform::ReadFileBytes(path);
  ASSERT_TRUE(bytes.has_value());
  platform::WriteFileAtomic(testsupport::TestOutputFile("main_frame_screenshot.jpg"), *bytes);
  CDibImage image;
  ASSERT_TRUE(image.Decode(reinterpret_cast<BYTE*>(bytes->data()), static_cast<DWORD>(bytes->size()),
                           DIBIMAGE_FORMAT_JPG))
      << image.LastErrorText();
  ASSERT_EQ(static_cast<int>(image.GetWidth()), screen.Width());
  ASSERT_EQ(static_cast<int>(image.GetHeight()), screen.Height());
  // The file is the screen, table and all: on average each channel within a few steps of it.
  long long difference = 0, lit = 0;
  for (int y = 0; y < screen.Height(); y += 4) {
    for (int x = 0; x < screen.Width(); x += 4) {
      const std::uint32_t want = screen.Pixel(x, y);
      const DibColor got = image.GetPixelColor(x, screen.Height() - 1 - y, false);
      difference += std::abs(got.red - static_cast<int>((want >> 16) & 0xFF)) +
                    std::abs(got.green - static_cast<int>((want >> 8) & 0xFF)) +
                    std::abs(got.blue - static_cast<int>(want & 0xFF));
      lit += (want & 0xFFFFFF) != 0;
    }
  }
  const long long samples = (screen.Width() / 4) * (screen.Height() / 4);
  EXPECT_GT(lit, samples / 2) << "the frame is on the screen";
  EXPECT_LT(difference / (samples * 3), 6);
  std::vector<platform::MessageBoxCall> boxes;
  platform::SetMessageBoxHandler([&boxes](const platform::MessageBoxCall& call) {
    boxes.push_back(call);
    return IDOK;
  });
  const std::string missing = m_dir.File("absent/missing.jpg");  // no such folder
  EXPECT_EQ(GetMJGameHost()->SaveScreenshot(missing), 0);
  platform::SetMessageBoxHandler(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "JpegFile :\nCan't open " + missing + "\n");
}

// The table's screenshot control: the game names the file by the time in the program folder's temp
// folder (made when missing), the host writes it and the chat pane gets the saved line.
TEST_F(MainFrameTest, TheScreenshotControlWritesIntoTempAndTellsTheChat) {
  CMainFrame* frame = TableFrameOnArt();
  ASSERT_NE(frame, nullptr);
  // The chat pane's notice at table entry went through the temp folder: it goes again, so the
  // screenshot has to make it.
  for (int i = 0; i < 500 && frame->GetNoticeJobCount() > 0; ++i) {
    Drain();
    CEvent(false).Wait(10);
  }
  std::filesystem::remove_all(m_dir.File("temp"));
  ASSERT_FALSE(platform::PathExists(m_dir.File("temp")));
  m_clock.SetLocalTime(2012, 3, 5, 9, 5, 3);
  m_app->GetGame()->SendControlCommand(CTL_SCREENSHOT, nullptr, 0, 0);
  RunFrames(3);
  const std::string path = m_dir.File("temp/") + m_app->GetGameName() + "_" +
                           std::to_string(m_app->GetUserId()) + "_2012305_90503.jpg";
  std::optional<std::string> bytes = platform::ReadFileBytes(path);
  ASSERT_TRUE(bytes.has_value()) << path;
  EXPECT_EQ(bytes->substr(0, 2), "\xFF\xD8") << "a JPEG";
  EXPECT_TRUE(frame->GetChatView()->GetLogText().ends_with("[系统]：游戏截图已保存到" + path + "\r\n"))
      << frame->GetChatView()->GetLogText();
}

// The network-failure road, from a game request that fails inside an operation of the game.
class NetworkErrorTest : public MainFrameTest {
 protected:
  // An operation of the game that sends the win request `requests` times; the server never
  // answers and the wait ends when the clock has passed the request's time-out.
  void FailingOperation(int requests = 1) {
    GameServerRule silent;
    silent.action = GameServerRule::Action::kNoReply;
    m_server->SetRule(REQ_WIN, silent);
    m_game.insideOperation = true;
    Note("operation");
    for (int i = 0; i < requests; ++i) {
      std::atomic<bool> seen{false};
      CThread timeOut;
      timeOut.Start([&] {
        GameServerRequest r;
        while (m_server->WaitRequest(r, 5000)) {
          m_requests.push_back(r);
          if (r.code == REQ_WIN) break;
        }
        seen = true;
        m_clock.Advance(3000);  // the request's wait in these tests
      });
      std::vector<std::uint8_t> record(WIN_REQUEST_BYTES);
      std::string text;
      const std::int32_t code = m_app->GetConnection()->Win(text, record.data());
      timeOut.Join();
      EXPECT_TRUE(seen);
      Note(code == 0 ? "the request failed" : "the request got " + std::to_string(code));
    }
    m_game.insideOperation = false;
  }
  void Resume(std::int32_t code) {
    GameServerRule resume;
    resume.code = code;
    resume.data.assign(64, 1);
    m_server->SetRule(REQ_RESUME, resume);
  }
  int Seen(std::int32_t id) {
    GameServerRequest r;
    while (m_server->WaitRequest(r, 100)) m_requests.push_back(r);
    int n = 0;
    for (const GameServerRequest& seen : m_requests) n += seen.code == id;
    return n;
  }
};

TEST_F(NetworkErrorTest, AResumeThatSucceedsRebuildsTheTableAfterTheCallerSawItsFailure) {
  EnterOk();
  CMainFrame* frame = MakeFrame(Room(0));
  Drain();
  auto* table = static_cast<CMJGameTableView2*>(frame->GetTableView());
  table->StartClockTimer();
  Resume(RC_OK);
  int boxes = 0;
  platform::SetModalDialogHook([&](UINT, HWND dialog) {
    ++boxes;
    platform::PressDialogControl(dialog, IDOK);
  });
  FailingOperation();
  EXPECT_TRUE(m_app->IsNetworkErrorDue());
  Drain();
  // The rebuild lays the areas out again itself before it fills them from the game data.
  EXPECT_EQ(m_journal, (Calls{"operation", "the request failed", "LayoutAllAreas", "ResetForNewRound",
                              "LayoutAllAreas", "RepaintAreaKind 100"}));
  EXPECT_EQ(Seen(REQ_RESUME), 1);
  // The rebuilt table tells the server the player is back.
  EXPECT_EQ(Seen(REQ_PLAYER_STATE), 1);
  EXPECT_EQ(boxes, 0);
  EXPECT_TRUE(m_sleeps.empty());
  // The clock was stopped for the rebuild, which starts the rebuilt round's clock again.
  EXPECT_NE(table->GetClockTimerId(), 0u);
  EXPECT_TRUE(IsWindow(frame->m_hWnd));
  EXPECT_TRUE(m_app->GetConnection()->IsConnected());
  EXPECT_FALSE(m_app->IsNetworkErrorDue());
}

TEST_F(NetworkErrorTest, ThreeFailedResumesShowTheBoxOutsideTheOperationAndClose) {
  RecordingHandler handler;
  CMainFrame* frame = FrameTelling(handler);
  HWND hwnd = frame->m_hWnd;
  Resume(RC_ENTER_FAILED_2);  // refused: no table data
  CZfkWindowTarget target(hwnd);
  std::string text, seconds;
  bool cancels = false;
  platform::SetModalDialogHook([&](UINT id, HWND dialog) {
    EXPECT_EQ(id, IDD_COUNTDOWN_BOX);
    Note(m_game.insideOperation ? "box inside the operation" : "box");
    text = clienttest::ItemText(dialog, IDC_COUNTDOWN_MESSAGE);
    seconds = clienttest::ItemText(dialog, IDC_COUNTDOWN_SECONDS);
    cancels = GetDlgItem(dialog, IDCANCEL) != nullptr && IsWindowEnabled(GetDlgItem(dialog, IDCANCEL));
    // A delivery and a game timer that come while the box is up.
    auto source = std::make_unique<ZfkSource>();
    source->connectionId = m_app->GetConnection()->GetConnectionId();
    ZfkMessagePtr message = ZfkNewMessage();
    message->code = 201210;
    target.PostNotify(std::move(source), std::move(message));
    ::PostMessage(frame->GetTableView()->m_hWnd, WM_TIMER, DrawingGame::kNoteTimer, 0);
    for (int i = 0; i < 3; ++i) Pump();
    platform::PressDialogControl(dialog, IDOK);
  });
  FailingOperation(2);  // two failures: one road
  EXPECT_EQ(m_journal, (Calls{"operation", "the request failed", "the request failed"}))
      << "no box inside the operation";
  Drain();
  EXPECT_EQ(m_journal, (Calls{"operation", "the request failed", "the request failed", "box", "timer"}));
  EXPECT_EQ(handler.seen.size(), 1u) << "the delivery was handled";
  EXPECT_EQ(Seen(REQ_RESUME), 3);
  EXPECT_EQ(m_sleeps, (std::vector<DWORD>{3000, 3000, 3000}));
  EXPECT_EQ(text, "您的网络出现了异常，请重新登录大厅。");
  EXPECT_EQ(seconds, "10");
  EXPECT_TRUE(cancels) << "flags 0x41: OK and Cancel";
  EXPECT_FALSE(m_app->GetConnection()->IsConnected());
  EXPECT_FALSE(IsWindow(hwnd)) << "WM_CLOSE took the close road";
}

// A close straight after the entry: the advert address posted to its pane is freed with the
// undelivered message (the sanitizer build reports it otherwise).
TEST_F(MainFrameTest, AnAdvertAddressNotTakenIsFreedWithItsPane) {
  CMainFrame* frame = MakeFrame(Room(0));
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(UM_TABLE_READY);  // posts the address to the advert pane
  frame->DestroyWindow();
  Drain();
}

}  // namespace
