// The details dialog and the questions in the main frame with the table's peers: hall kind 7
// from the test hall shows the application's one details dialog beside the player pane (a
// looker-on's record naming the player he watches), "刷新" asks the hall again, "关闭" hides it and
// the next record reuses it (PNG written); the player pane's exit question, whose answer comes
// back to the pane as the chat line and the answer request at the server.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "client/ask_popups.h"
#include "client/frame_panes.h"
#include "client/main_frame.h"
#include "client/player_info_dlg.h"
#include "client/player_view.h"
#include "client/qubo_app.h"
#include "engine/core/game_base.h"
#include "net/client/game_keys.h"
#include "platform/base/profile.h"
#include "platform/hall/hall_channel.h"
#include "platform/shell/shell.h"
#include "platform/thread/sync.h"
#include "tests/client/app_test_support.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/pane_frame.h"
#include "tests/client/table_peers.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/generated_skins.h"
#include "tests/support/sound_record.h"
#include "tests/support/test_output.h"

namespace popuptest {

// The chat pane, keeping the permission lines' records.
class CRecordingChat : public CMJGameChatView {
  DECLARE_DYNCREATE(CRecordingChat)
 public:
  void AppendLookOnPermitLine(const std::uint8_t* data, std::size_t n) override {
    std::vector<std::int32_t> words(n / 4);
    if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
    permits.push_back(words);
  }
  std::vector<std::vector<std::int32_t>> permits;
};
IMPLEMENT_DYNCREATE(CRecordingChat, CMJGameChatView)

}  // namespace popuptest

namespace {

class FrameApp : public CQuboApp {
 protected:
  const CRuntimeClass* GetCommThreadClass() const override {
    return &apptest::CTestCommThread::classCTestCommThread;
  }
  const CRuntimeClass* GetMainFrameClass() const override {
    return &panetest::CPaneTestFrame::classCPaneTestFrame;
  }
};

class PlayerPopupsFrameTest : public ::testing::Test, protected panetest::PaneFramePeers {
 protected:
  void SetUp() override {
    panetest::Choice().tableGame = &m_game;
    panetest::Choice().chat = &popuptest::CRecordingChat::classCRecordingChat;
    ASSERT_TRUE(StartPeers());
    // The install record names a hall program in the build's hall folder, where the portraits are.
    WritePrivateProfileStringA("SYSTEM", "ExePath", (std::string(QUBO_HALL_DIR) + "qubo_hall").c_str(),
                               (platform::GetSystemDirectory() + "kbrt.ini").c_str());
    std::string error;
    ASSERT_TRUE(testsupport::LinkDefaultSkin(m_dir.File("skins/skin1"), &error)) << error;
    m_app = std::make_unique<FrameApp>();
    m_app->Services().sleep = [](DWORD) {};
    ASSERT_EQ(m_app->GetSkin()->Load(), TRUE);
    ASSERT_TRUE(ConnectApp(*m_app, false));
    m_server->SetRule(REQ_LOOKON_PERMIT, GameServerRule{});
    m_frame = MakeTableFrame(*m_app, Room(0));
    ASSERT_NE(m_frame, nullptr);
  }
  void TearDown() override {
    // An owned window outlives its owner here: the details dialog goes first (deleting itself).
    if (CPlayerInfoDlg* details = m_app ? m_app->GetPlayerInfoDlg() : nullptr) details->DestroyWindow();
    if (CWnd* main = m_app ? m_app->m_pMainWnd : nullptr; main && IsWindow(main->m_hWnd))
      main->DestroyWindow();
    Drain();
    if (m_app) m_app->GetSkin()->Unload();
    m_app.reset();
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
  // One tick of the pop-ups' slide timer.
  void Tick() {
    m_clock.Advance(CPopupNotifyDlg::kSlideMs);
    Drain();
  }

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
  ASSERT_TRUE(SeenHallMessage(HALL_MSG_SHOW_USER, &asked));
  EXPECT_EQ(static_cast<std::uint32_t>(asked.wParam), WindowId(m_frame->m_hWnd));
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

// The questions from the player pane in the frame, the main window at (0, 0, 1024, 738) on the
// 1024 x 768 screen: the exit question rises 215 x 125 at left 799 to bottom 728, its "同意" goes
// back to the pane, whose chat line appears and whose answer request reaches the server.
TEST_F(PlayerPopupsFrameTest, TheExitQuestionsAnswerIsTheChatLineAndTheRequest) {
  ::ShowWindow(m_frame->m_hWnd, SW_RESTORE);
  m_frame->MoveWindow(0, 0, 1024, 738);
  Drain();
  auto* pane = dynamic_cast<CPlayerView*>(m_frame->GetPlayerPane());
  ASSERT_NE(pane, nullptr);
  testsupport::SoundRecord sounds;
  pane->ShowExitAsk(101, "家里有事");
  EXPECT_EQ(sounds.RequestedIds(), std::vector<int>{SND_EXIT_DIALOG});
  for (int i = 0; i < 30; ++i) Tick();
  // The question is the window at the corner's place.
  auto* popup = dynamic_cast<CExitAskDlg*>(
      CWnd::FromHandlePermanent(::GetTopLevelWindow(::WindowFromPoint(POINT{801, 605}))));
  ASSERT_NE(popup, nullptr);
  const HWND window = popup->m_hWnd;
  CRect r;
  ::GetWindowRect(window, &r);
  EXPECT_EQ(r, CRect(799, 728 - 125, 799 + 215, 728));
  EXPECT_EQ(clienttest::ItemText(window, IDC_EXIT_ASK_NAME), "东");
  platform::PressDialogControl(window, IDC_EXIT_ASK_AGREE);
  Drain();
  CMJGameChatView* chat = m_frame->GetChatView();
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(chat->GetLogText().ends_with(" 南答应东的退出请求 \r\n")) << chat->GetLogText();
  GameServerRequest request;
  ASSERT_TRUE(SeenRequest(REQ_EXIT_ANSWER, &request));
  ASSERT_EQ(request.data.size(), 40u);
  const std::int32_t expected[10] = {102, 3, 5, 1, 101, 1, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) {
    std::int32_t word;
    std::memcpy(&word, request.data.data() + 4 * i, 4);
    EXPECT_EQ(word, expected[i]) << "word " << i;
  }
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_FALSE(::IsWindow(window));
}

// The look-on question from the pane: 160 x 80 in the same corner; its "同意" takes the pane's
// permission road, the request at the server and the permission line.
TEST_F(PlayerPopupsFrameTest, TheLookOnQuestionsAgreeIsThePanesPermission) {
  ::ShowWindow(m_frame->m_hWnd, SW_RESTORE);
  m_frame->MoveWindow(0, 0, 1024, 738);
  Drain();
  auto* pane = dynamic_cast<CPlayerView*>(m_frame->GetPlayerPane());
  ASSERT_NE(pane, nullptr);
  pane->ShowLookOnAsk(201);
  for (int i = 0; i < 30; ++i) Tick();
  auto* popup = dynamic_cast<CLookOnAskWnd*>(
      CWnd::FromHandlePermanent(::GetTopLevelWindow(::WindowFromPoint(POINT{1024 - 170 + 2, 728 - 80 + 2}))));
  ASSERT_NE(popup, nullptr);
  const HWND window = popup->m_hWnd;
  CRect r;
  ::GetWindowRect(window, &r);
  EXPECT_EQ(r, CRect(1024 - 170, 728 - 80, 1024 - 10, 728));
  platform::PressDialogControl(window, IDC_LOOKON_ASK_AGREE);
  Drain();
  GameServerRequest request;
  ASSERT_TRUE(SeenRequest(REQ_LOOKON_PERMIT, &request));
  EXPECT_TRUE(pane->IsLookOnAllowed(201));
  auto* chat = dynamic_cast<popuptest::CRecordingChat*>(m_frame->GetChatView());
  ASSERT_NE(chat, nullptr);
  ASSERT_EQ(chat->permits.size(), 1u);
  EXPECT_EQ(chat->permits[0], (std::vector<std::int32_t>{102, 3, 5, 1, 201, 1, 0, 0, 0, 0}));
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_FALSE(::IsWindow(window));
}

}  // namespace
