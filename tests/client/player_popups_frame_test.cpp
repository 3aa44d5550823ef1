// The details dialog and the questions in the main frame with the table's peers: hall kind 7
// from the test hall shows the application's one details dialog beside the player pane (a
// looker-on's record naming the player he watches), "刷新" asks the hall again, "关闭" hides it and
// the next record reuses it (PNG written).
#include <gtest/gtest.h>

#include <memory>

#include "client/main_frame.h"
#include "client/player_info_dlg.h"
#include "client/qubo_app.h"
#include "engine/core/game_base.h"
#include "net/client/game_keys.h"
#include "platform/base/profile.h"
#include "platform/hall/hall_channel.h"
#include "platform/shell/shell.h"
#include "platform/thread/sync.h"
#include "tests/client/app_test_support.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/table_peers.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/test_output.h"
#include "tools/skin_gen/skin_gen.h"

namespace popuptest {

// The game the test frame's table pane runs instead of the application's.
GameBase* g_tableGame = nullptr;

class CPopupTestFrame : public CMainFrame {
  DECLARE_DYNCREATE(CPopupTestFrame)
 protected:
  GameBase* GetTableGame() override { return g_tableGame ? g_tableGame : CMainFrame::GetTableGame(); }
};
IMPLEMENT_DYNCREATE(CPopupTestFrame, CMainFrame)

}  // namespace popuptest

namespace {

class FrameApp : public CQuboApp {
 protected:
  const CRuntimeClass* GetCommThreadClass() const override {
    return &apptest::CTestCommThread::classCTestCommThread;
  }
  const CRuntimeClass* GetMainFrameClass() const override {
    return &popuptest::CPopupTestFrame::classCPopupTestFrame;
  }
};

class PlayerPopupsFrameTest : public ::testing::Test, protected apptest::TablePeers {
 protected:
  void SetUp() override {
    popuptest::g_tableGame = &m_game;
    ASSERT_TRUE(StartPeers());
    // The install record names a hall program in the build's hall folder, where the portraits are.
    WritePrivateProfileStringA("SYSTEM", "ExePath", (std::string(QUBO_HALL_DIR) + "qubo_hall").c_str(),
                               (platform::GetSystemDirectory() + "kbrt.ini").c_str());
    std::string error;
    ASSERT_TRUE(skingen::WriteDefaultSkin(m_dir.File("skins/skin1"), &error)) << error;
    m_app = std::make_unique<FrameApp>();
    m_app->Services().sleep = [](DWORD) {};
    ASSERT_EQ(m_app->GetSkin()->Load(), TRUE);
    ASSERT_TRUE(ConnectApp(*m_app, false));
    m_hall.SendRoomDataOnReady(Room(0));
    ASSERT_EQ(m_app->CreateMainWindow(), 1);
    m_frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
    ASSERT_NE(m_frame, nullptr);
    Drain();
  }
  void TearDown() override {
    // An owned window outlives its owner here: the details dialog goes first (deleting itself).
    if (CPlayerInfoDlg* details = m_app ? m_app->GetPlayerInfoDlg() : nullptr) details->DestroyWindow();
    if (CWnd* main = m_app ? m_app->m_pMainWnd : nullptr; main && IsWindow(main->m_hWnd))
      main->DestroyWindow();
    Drain();
    if (m_app) m_app->GetSkin()->Unload();
    m_app.reset();
    popuptest::g_tableGame = nullptr;
    StopPeers();
  }
  // What the hall does on a thread of its own while this thread runs its loop (and so answers
  // what the hall sends).
  template <class F>
  bool HallDoes(F action) {
    std::atomic<bool> finished{false};
    bool ok = false;
    CThread hall;
    hall.Start([&] {
      ok = action();
      finished = true;
    });
    CEvent wake(false);
    for (int i = 0; i < 500 && !finished; ++i) {
      Drain();
      if (!finished) wake.Wait(10);
    }
    hall.Join();
    Drain();
    return ok;
  }
  CPlayerInfoDlg* Details() { return m_app->GetPlayerInfoDlg(); }

  enginetest::RecordingGame m_game;
  std::unique_ptr<FrameApp> m_app;
  CMainFrame* m_frame = nullptr;
};

TEST_F(PlayerPopupsFrameTest, HallDetailsShowTheOneDialogBesideThePlayerPane) {
  ASSERT_EQ(Details(), nullptr) << "made on first use only";
  // A looker-on of chair 1 ("南"), whose portrait file does not exist.
  PlayerRecord looker = apptest::Player(201, 1, 1, "看客");
  looker.portrait = 9999;
  looker.wins = 2;
  ASSERT_TRUE(HallDoes([&] { return m_hall.SendDetails(looker); }));
  CPlayerInfoDlg* dialog = Details();
  ASSERT_NE(dialog, nullptr);
  const HWND window = dialog->m_hWnd;
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(clienttest::ItemText(window, IDC_INFO_USER_NAME), "看客");
  EXPECT_EQ(clienttest::ItemText(window, IDC_INFO_WATCHING), "南") << "the player he watches";
  EXPECT_EQ(clienttest::ItemText(window, IDC_INFO_WIN_RATE), "100.00%");
  // Its right edge 5 pixels left of the player pane, its top level with the table view's.
  CRect dialogRect, paneRect, tableRect;
  ::GetWindowRect(window, &dialogRect);
  m_frame->GetPlayerPane()->GetWindowRect(&paneRect);
  m_frame->GetTableView()->GetWindowRect(&tableRect);
  EXPECT_EQ(dialogRect.right, paneRect.left - 5);
  EXPECT_EQ(dialogRect.top, tableRect.top);
  dialog->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Drain();
  const platform::Surface* picture = platform::GetWindowSurface(window);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(platform::PixelToColor(picture->Pixel(2, 2)), RGB(255, 255, 255)) << "the white background";
  EXPECT_TRUE(platform::SaveSurfacePng(*picture, testsupport::TestOutputFile("player_info_dlg.png")));

  // "刷新": the hall is asked for the shown user's record, with the main window.
  platform::PressDialogControl(window, IDC_INFO_REFRESH);
  Drain();
  platform::HallMessage asked;
  bool found = false;
  while (!found && m_hall.WaitMessage(asked, 5000)) found = asked.message == HALL_MSG_SHOW_USER;
  ASSERT_TRUE(found);
  EXPECT_EQ(asked.wParam, reinterpret_cast<std::uintptr_t>(m_frame->m_hWnd));
  EXPECT_EQ(asked.lParam, 201);

  // "关闭" hides it; the next record shows in the same window, moved back beside the pane.
  platform::PressDialogControl(window, IDC_INFO_CLOSE);
  Drain();
  EXPECT_FALSE(::IsWindowVisible(window));
  dialog->MoveWindow(0, 0, dialogRect.Width(), dialogRect.Height());
  ASSERT_TRUE(HallDoes([&] { return m_hall.SendDetails(apptest::Player(104, 3, 0, "北")); }));
  EXPECT_EQ(Details(), dialog);
  EXPECT_EQ(dialog->m_hWnd, window);
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(clienttest::ItemText(window, IDC_INFO_USER_NAME), "北");
  EXPECT_EQ(clienttest::ItemText(window, IDC_INFO_WATCHING), "");
  CRect again;
  ::GetWindowRect(window, &again);
  EXPECT_EQ(again, dialogRect);
}

}  // namespace
