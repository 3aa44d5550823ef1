// The operation pane: its button layouts, its background, its four commands (the rules page at
// the shell, the settings dialog, nothing, the leave road), and the pane in the main frame over
// the default skin's "OperateBK".
#include "client/operate_view.h"

#include <gtest/gtest.h>

#include <memory>

#include "client/main_frame.h"
#include "client/qubo_app.h"
#include "client/settings_dlg.h"
#include "engine/core/game_base.h"
#include "net/base/game_requests.h"
#include "net/client/game_keys.h"
#include "platform/display/display_backend.h"
#include "platform/hall/hall_channel.h"
#include "platform/shell/shell.h"
#include "platform/skin/skin.h"
#include "tests/client/app_test_support.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/table_peers.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/generated_skins.h"
#include "tests/support/test_output.h"

namespace optest {

// The game the test frame's table pane runs instead of the application's.
GameBase* g_tableGame = nullptr;

// Runs the frame over the test's game: GetTableGame() returns g_tableGame while it is set and the
// base class's answer when it is null. It is a DYNCREATE class because PaneApp hands its runtime
// class to the application instead of an object.
class COperateTestFrame : public CMainFrame {
  DECLARE_DYNCREATE(COperateTestFrame)
 protected:
  GameBase* GetTableGame() override { return g_tableGame ? g_tableGame : CMainFrame::GetTableGame(); }
};
IMPLEMENT_DYNCREATE(COperateTestFrame, CMainFrame)

}  // namespace optest

namespace {

using clienttest::Pump;

// BM_GETCHECK gives 0 for a clear box and 1 for a ticked one, so the result compares directly with
// the 0 or 1 settings.
int Checked(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

// The application with two runtime classes swapped for test ones, the communication thread and the
// main frame, and with the small-screen flag open to the tests.
class PaneApp : public CQuboApp {
 public:
  void SetSmallScreen(BOOL small) { m_smallScreen = small; }

 protected:
  const CRuntimeClass* GetCommThreadClass() const override {
    return &apptest::CTestCommThread::classCTestCommThread;
  }
  const CRuntimeClass* GetMainFrameClass() const override {
    return &optest::COperateTestFrame::classCOperateTestFrame;
  }
};

// The pane alone in a top-level window of its own.
class OperateViewTest : public ::testing::Test {
 protected:
  // The order matters: the application stands before any window, and the host before its child
  // pane. No frame sends the view its initial update here, so it is called by hand.
  void SetUp() override {
    clienttest::UseMemoryDisplay();
    m_app = std::make_unique<PaneApp>();
    m_host = CreateWindowEx(0, WC_STATIC, "", WS_POPUP | WS_VISIBLE, 0, 0, 1100, 200, nullptr, 0, nullptr,
                            nullptr);
    ASSERT_NE(m_host, nullptr);
    m_pane = new CMJOperateView;  // a view: it deletes itself with its window
    RECT r{0, 0, 200, 41};
    ASSERT_TRUE(m_pane->Create(nullptr, "", WS_CHILD | WS_VISIBLE, r, CWnd::FromHandle(m_host), 1, nullptr));
    m_pane->OnInitialUpdate();
    m_paneWindow = m_pane->m_hWnd;
    m_previousShell = platform::SetShell(std::make_unique<platform::RecordingShell>());
  }
  // The modal hook goes first, since it captures locals of a test body that has already ended. The
  // recording shell stays in place until the browser's jobs have finished, so that a late one
  // still lands there, and the application goes last, after the windows.
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    if (IsWindow(m_paneWindow)) DestroyWindow(m_paneWindow);
    DestroyWindow(m_host);
    Pump();
    WaitForBrowserJobs(5000);
    platform::SetShell(std::move(m_previousShell));
    m_app.reset();
  }
  // The pane's client size: a form view grows by two over the place it is given, its border
  // lying outside its splitter cell.
  void Size(int cx, int cy) {
    ::MoveWindow(m_paneWindow, 0, 0, cx - 2, cy - 2, TRUE);
    Pump();
  }
  // A button's rectangle in the pane's client pixels.
  RECT Button(int id) {
    // GetWindowRect answers in screen pixels for both windows, so taking off the pane's corner
    // makes the result independent of where the host stands.
    RECT r{}, pane{};
    GetWindowRect(GetDlgItem(m_paneWindow, id), &r);
    GetWindowRect(m_paneWindow, &pane);
    OffsetRect(&r, -pane.left, -pane.top);
    return r;
  }
  void Press(int id) {
    platform::PressDialogControl(m_paneWindow, id);
    Pump();
  }

  std::unique_ptr<PaneApp> m_app;
  HWND m_host = nullptr;
  CMJOperateView* m_pane = nullptr;
  // Kept apart from m_pane because the view deletes itself with its window: the handle can still
  // be given to IsWindow() when the pointer is no longer valid.
  HWND m_paneWindow = nullptr;
  std::unique_ptr<platform::Shell> m_previousShell;
};

// One layout: the inputs, the pane's client size, and the four wanted rectangles as left, top,
// right, bottom. {160, 2, 210, 38} is thus a button of 50x36 at 160,2.
struct LayoutCase {
  const char* name;
  BOOL smallScreen;
  int word3;
  int cx, cy;
  RECT buttons[4];  // 1001-1004
};
// googletest finds this by argument lookup and shows the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class OperateLayoutTest : public OperateViewTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(OperateLayoutTest, ButtonsStandWhereTheSizeAndTheSeatsSay) {
  const LayoutCase& c = GetParam();
  // The flag and the seat word are set before Size(), because the resize brings on the layout that
  // reads them.
  m_app->SetSmallScreen(c.smallScreen);
  m_app->GetGameData()->SetWord3(c.word3);
  Size(c.cx, c.cy);
  for (int i = 0; i < 4; ++i) {
    // Relies on the four button ids being consecutive, in the order of the rectangles in the case.
    const RECT r = Button(IDC_OPERATE_RULES + i);
    const RECT& want = c.buttons[i];
    EXPECT_TRUE(EqualRect(&r, &want))
        << 1001 + i << ": " << r.left << "," << r.top << " " << RectWidth(r) << "x" << RectHeight(r);
  }
}

// In a row, the width left over by the buttons is shared among five gaps: (1000 - 4 * 50) / 5 =
// 160, so the lefts are 160, 370, 580 and 790, and the top is (41 - 36) / 2 = 2. The small row
// gives (250 - 200) / 5 = 10. The column has no gaps, as 4 * 36 = 144 fills the height; it stands
// at the left edge and runs from the top 1002, 1004, 1001, 1003.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OperateLayoutTest,
    ::testing::Values(
        LayoutCase{"row",
                   FALSE,
                   1,
                   1000,
                   41,
                   {{160, 2, 210, 38}, {370, 2, 420, 38}, {580, 2, 630, 38}, {790, 2, 840, 38}}},
        LayoutCase{"row on a small screen, seat word 1",
                   TRUE,
                   1,
                   250,
                   36,
                   {{10, 0, 60, 36}, {70, 0, 120, 36}, {130, 0, 180, 36}, {190, 0, 240, 36}}},
        LayoutCase{"column on a small screen, seat word 2",
                   TRUE,
                   2,
                   60,
                   144,
                   {{0, 72, 50, 108}, {0, 0, 50, 36}, {0, 108, 50, 144}, {0, 36, 50, 72}}}));

TEST_F(OperateViewTest, NoLayoutAtNoWidthAndBlackWithoutAPicture) {
  Size(1000, 41);
  const RECT before = Button(IDC_OPERATE_LEAVE);
  // Sent directly, so the window keeps its real size and only the handler sees a width of 0. The
  // row's spacing would otherwise come out as (0 - 200) / 5 = -40.
  m_pane->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 41));
  Pump();
  const RECT after = Button(IDC_OPERATE_LEAVE);
  EXPECT_TRUE(EqualRect(&before, &after)) << "a zero width lays nothing out";
  Size(400, 41);
  m_pane->OnSkinChanged();  // no skin: no picture and no sizes, which keeps the sizes there are
  EXPECT_EQ(m_pane->GetBackground(), nullptr);
  EXPECT_EQ(m_pane->GetButtonWidth(), 50);
  EXPECT_EQ(m_pane->GetButtonHeight(), 36);
  m_pane->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  // The pane is a child at the host's origin, so its pixels are read from the host's surface. At a
  // width of 400 the first button starts at (400 - 200) / 5 = 40, which leaves the point 3,20 on
  // bare background.
  const platform::Surface* s = platform::GetWindowSurface(m_host);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(platform::PixelToColor(s->Pixel(3, 20)), RGB(0, 0, 0)) << "the table's colour, black";
}

TEST_F(OperateViewTest, RulesSettingsAndTheSpareButton) {
  Size(1000, 41);
  // 1001: the rules page at the shell, on the browser's own thread.
  Press(IDC_OPERATE_RULES);
  // The address is recorded on another thread, so the list may be read only after its job is done.
  ASSERT_TRUE(WaitForBrowserJobs(5000));
  auto& shell = static_cast<platform::RecordingShell&>(platform::GetShell());
  EXPECT_EQ(shell.addresses, std::vector<std::string>{m_app->GetRulesPageUrl()});
  // 1002: the settings dialog shows the values; OK takes the boxes, Cancel keeps the values.
  m_app->SetGameSettings(1, 0, 1);
  std::vector<UINT> dialogs;
  bool saved = false;
  int answer = IDOK;
  // Runs for each modal dialog while Press() is still inside it. It captures by reference, so
  // changing answer later turns the same steps from OK to Cancel.
  platform::SetModalDialogHook([&](UINT id, HWND dialog) {
    dialogs.push_back(id);
    // Compared before any box is pressed, so the second opening also shows that the dialog starts
    // from the values the first one stored.
    EXPECT_EQ(Checked(dialog, IDC_SET_SILENCE), (m_app->GetSilence()));
    EXPECT_EQ(Checked(dialog, IDC_SET_REJECT_LOOK), (m_app->GetRejectKanPaiAsk()));
    EXPECT_EQ(Checked(dialog, IDC_SET_QUICK_CATCH), (m_app->GetQuickCatch()));
    // Each press flips a box: silence from 1 to 0 and reject-look from 0 to 1 on the first
    // opening. Quick catch is left alone and must stay 1.
    platform::PressDialogControl(dialog, IDC_SET_SILENCE);
    platform::PressDialogControl(dialog, IDC_SET_REJECT_LOOK);
    if (!saved) {
      Pump();  // painted
      const platform::Surface* s = platform::GetWindowSurface(dialog);
      ASSERT_NE(s, nullptr);
      EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("settings_dialog.png")));
      saved = true;
    }
    platform::PressDialogControl(dialog, answer);
  });
  Press(IDC_OPERATE_SETTINGS);
  EXPECT_EQ(dialogs, std::vector<UINT>{IDD_GAME_SET});
  EXPECT_EQ(m_app->GetSilence(), 0);
  EXPECT_EQ(m_app->GetRejectKanPaiAsk(), 1);
  EXPECT_EQ(m_app->GetQuickCatch(), 1);
  // This time the boxes open at 0 and 1 and are flipped to 1 and 0, but the stored values must
  // remain 0 and 1.
  answer = IDCANCEL;
  Press(IDC_OPERATE_SETTINGS);
  EXPECT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(m_app->GetSilence(), 0);
  EXPECT_EQ(m_app->GetRejectKanPaiAsk(), 1);
  // 1003: nothing, and not shown: it has neither caption nor picture.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(m_paneWindow, IDC_OPERATE_SPARE)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(m_paneWindow, IDC_OPERATE_LEAVE)));
  // The press goes to the hidden button all the same; the unchanged counts of dialogs and
  // addresses show that its command does nothing.
  Press(IDC_OPERATE_SPARE);
  EXPECT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(shell.addresses.size(), 1u);
  EXPECT_TRUE(IsWindow(m_paneWindow));
}

// The pane in the main frame with the table's peers: the default skin's picture behind it, and
// its leave button's close road, which ends the frame and the pane with it inside the handler.
class OperateInFrameTest : public ::testing::Test, protected apptest::TablePeers {
 protected:
  void SetUp() override {
    // Set before the main window is created, so that the frame finds this game when it asks for
    // one.
    optest::g_tableGame = &m_game;
    clienttest::UseMemoryDisplay();
    apptest::Seen().Clear();
    platform::SetHallEndpointDir(m_dir.Path() + "halls");
    platform::SetSystemDirectory(m_dir.Path() + "system/");
    CTestGameServer::Options options;
    options.key = kGameKeyTable;
    m_server = std::make_unique<CTestGameServer>(options);
    ASSERT_TRUE(m_server->Start());
    ASSERT_TRUE(m_hall.Start());
    std::string error;
    ASSERT_TRUE(testsupport::LinkDefaultSkin(m_dir.File("skins/skin1"), &error)) << error;
    m_app = std::make_unique<PaneApp>();
    // Pauses taken through this service return at once, so the test does not wait them out.
    m_app->Services().sleep = [](DWORD) {};
    m_app->SetTableViewKind(2);
    // Needs the default skin linked into the test's folder above; the pane's picture and button
    // sizes come from it.
    ASSERT_EQ(m_app->GetSkin()->Load(), TRUE);
    m_app->SetCommandLine(m_hall.CommandLine(apptest::TableFiveLine()));
    ASSERT_TRUE(m_app->ParseCommandLine());
    ASSERT_TRUE(m_app->StartCommThread());
    CQuboServerClient* server = m_app->GetConnection();
    server->SetupCodecKey();
    server->SetReplyWaitForTests(3000);
    BOOL proxyFailed = FALSE;
    ASSERT_TRUE(server->Connect("", "127.0.0.1", m_server->Port(), &proxyFailed));
    // The server's answers to entering and leaving the table are fixed before the main window
    // exists.
    GameServerRule ok;
    ok.code = RC_ENTER_OK;
    m_server->SetRule(REQ_ENTER_TABLE, ok);
    GameServerRule leave;
    leave.code = 10;
    m_server->SetRule(REQ_LEAVE_TABLE, leave);
  }
  // The leave test has already closed the frame, so both the pointer and its window are checked
  // first. The skin is unloaded while the application that owns it still exists, and g_tableGame
  // is cleared because m_game dies with the fixture.
  void TearDown() override {
    if (CWnd* main = m_app->m_pMainWnd; main && IsWindow(main->m_hWnd)) main->DestroyWindow();
    Drain();
    m_app->GetSkin()->Unload();
    m_app.reset();
    optest::g_tableGame = nullptr;
    platform::ForgetRemoteWindows();
    platform::SetSystemDirectory("");
    platform::SetHallEndpointDir("");
  }
  // Empties the queue without blocking. WM_QUIT, which closing a main window can post, is skipped
  // rather than obeyed, so messages behind it are still handled.
  void Drain() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) continue;
      if (AfxPreTranslateMessage(&m)) continue;
      DispatchMessage(&m);
    }
  }

  enginetest::RecordingGame m_game;
  std::unique_ptr<PaneApp> m_app;
};

TEST_F(OperateInFrameTest, ThePaneOverOperateBKAndItsLeaveRoad) {
  // Arranged before the window is created, so the hall has the room data to hand when the game
  // reports ready.
  m_hall.SendRoomDataOnReady(Room(0));
  ASSERT_EQ(m_app->CreateMainWindow(), 1);
  auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  Drain();
  auto* pane = dynamic_cast<CMJOperateView*>(frame->GetOperateView());
  ASSERT_NE(pane, nullptr);
  EXPECT_NE(pane->GetBackground(), nullptr) << "the default skin's OperateBK";
  EXPECT_EQ(pane->GetBackground(), skinppGetBitmapRes("OperateBK"));
  const HWND paneWindow = pane->m_hWnd;
  RECT paneRect{}, frameRect{};
  GetWindowRect(paneWindow, &paneRect);
  GetWindowRect(frame->m_hWnd, &frameRect);
  RECT leave{};
  GetWindowRect(GetDlgItem(paneWindow, IDC_OPERATE_LEAVE), &leave);
  // The skin's 48x30 replaces the 50x36 that the pane has without a skin.
  EXPECT_EQ(RectWidth(leave), 48) << "the default skin's size";
  EXPECT_EQ(RectHeight(leave), 30);
  EXPECT_GT(leave.left, paneRect.left + RectWidth(paneRect) / 2) << "the leave button at the right";
  pane->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Drain();
  const platform::Surface* s = platform::GetWindowSurface(frame->m_hWnd);
  ASSERT_NE(s, nullptr);
  // The picture, not the black fill, lies between the buttons.
  const int y = paneRect.top - frameRect.top + 3;
  // The surface belongs to the frame, so the pane's screen position is made relative to the
  // frame's corner; the point lies 4 pixels right of and 3 below the pane's own corner.
  EXPECT_NE(platform::PixelToColor(s->Pixel(paneRect.left - frameRect.left + 4, y)), RGB(0, 0, 0));
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("operate_pane_in_frame.png")));
  // Leave: the frame's close road with the server's leave reply of 10 closes the window; the
  // hall gets the closed record.
  const HWND frameWindow = frame->m_hWnd;
  // The frame and the pane are destroyed during this press, so neither pointer may be used
  // afterwards; the checks below go by the saved handles.
  platform::PressDialogControl(paneWindow, IDC_OPERATE_LEAVE);
  Drain();
  EXPECT_FALSE(IsWindow(paneWindow));
  EXPECT_FALSE(IsWindow(frameWindow));
  HallGameClosedRecord closed;
  EXPECT_TRUE(apptest::NextClosedRecord(m_hall, closed)) << "the hall got the closed record";
}

}  // namespace
