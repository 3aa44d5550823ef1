// The skins menu and the switch in the main frame, with the generated skins "默认" (skin1) and
// "青花" (skin2), the table's peers and the application's game on the generated table art: the
// menu at the frame's corner, the switch of the library, the settings, the game ini, the wait
// dialog, the splitters and the panes, and the choices that switch nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/advert_views.h"
#include "client/app_processes.h"
#include "client/frame_panes.h"
#include "client/main_frame.h"
#include "client/menus.h"
#include "client/qubo_app.h"
#include "client/skin_config.h"
#include "engine/core/game_base.h"
#include "net/client/comm_thread.h"
#include "platform/base/profile.h"
#include "platform/controls/popup_menu.h"
#include "platform/shell/shell.h"
#include "platform/skin/skin.h"
#include "tests/client/table_peers.h"
#include "tests/support/skin_calls.h"
#include "tests/support/test_output.h"
#include "tools/skin_gen/skin_gen.h"

namespace sstest {

// The table pane counts its skin hook.
class CCountingTableView : public CMJGameTableView2 {
  DECLARE_DYNCREATE(CCountingTableView)
 public:
  void OnSkinChanged() override {
    ++skinChanges;
    CMJGameTableView2::OnSkinChanged();
  }
  int skinChanges = 0;
};
IMPLEMENT_DYNCREATE(CCountingTableView, CMJGameTableView2)

class CSkinTestFrame : public CMainFrame {
  DECLARE_DYNCREATE(CSkinTestFrame)
 protected:
  const CRuntimeClass* GetTableViewClass() const override { return RUNTIME_CLASS(CCountingTableView); }
};
IMPLEMENT_DYNCREATE(CSkinTestFrame, CMainFrame)

}  // namespace sstest

namespace {

using In = platform::DisplayInput;

class SkinApp : public CQuboApp {
 protected:
  const CRuntimeClass* GetCommThreadClass() const override {
    return &apptest::CTestCommThread::classCTestCommThread;
  }
  const CRuntimeClass* GetMainFrameClass() const override {
    return &sstest::CSkinTestFrame::classCSkinTestFrame;
  }
};

// Runs steps inside a modal loop (the menu's): each step is posted, so what one injects is
// handled before the next runs.
class StepWindow : public CWnd {
 public:
  static constexpr UINT kStep = WM_USER + 41;
  std::vector<std::function<void()>> steps;
  std::size_t next = 0;
  BOOL OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != kStep) return FALSE;
    if (next < steps.size()) steps[next++]();
    if (next < steps.size()) PostMessage(kStep);
    *result = 0;
    return TRUE;
  }
};

// The mean colour of a rectangle of a surface.
struct Mean {
  double red = 0, green = 0, blue = 0;
};
Mean MeanColour(const platform::Surface& s, const RECT& r) {
  Mean m;
  int n = 0;
  for (int y = std::max(0, int(r.top)); y < std::min(s.Height(), int(r.bottom)); ++y) {
    for (int x = std::max(0, int(r.left)); x < std::min(s.Width(), int(r.right)); ++x) {
      const std::uint32_t p = s.Pixel(x, y);
      m.red += (p >> 16) & 0xFF;
      m.green += (p >> 8) & 0xFF;
      m.blue += p & 0xFF;
      ++n;
    }
  }
  if (n) m = {m.red / n, m.green / n, m.blue / n};
  return m;
}
// Jade is green over blue, cobalt blue over green.
bool Jade(const Mean& m) { return m.green > m.blue + 10; }
bool Cobalt(const Mean& m) { return m.blue > m.green + 30; }

class SkinSwitchTest : public ::testing::Test, protected apptest::TablePeers {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartPeers());
    m_previousShell = platform::SetShell(std::make_unique<platform::RecordingShell>());
    RegisterClientMenus();
    SkinUnload();
    // The two skins of the build, and the table's art beside them.
    std::string error;
    ASSERT_TRUE(skingen::WriteDefaultSkin(m_dir.File("skins/skin1"), &error)) << error;
    ASSERT_TRUE(skingen::WriteSecondSkin(m_dir.File("skins/skin2"), &error)) << error;
    for (const auto& entry : std::filesystem::directory_iterator(QUBO_SKINS_DIR)) {
      if (!std::filesystem::exists(entry.path() / "skin.ini"))
        std::filesystem::create_directory_symlink(entry.path(),
                                                  m_dir.File("skins/" + entry.path().filename().string()));
    }
    m_skin1 = m_dir.File("skins/skin1/skin.ini");
    m_skin2 = m_dir.File("skins/skin2/skin.ini");
    m_app = std::make_unique<SkinApp>();
    m_app->Services().sleep = [](DWORD) {};
    // The skin loads before the communication thread starts, as at start-up: the wait dialog
    // takes it from the game ini.
    ASSERT_EQ(m_app->GetSkin()->Load(), TRUE);
    ASSERT_TRUE(ConnectApp(*m_app, false));
    testsupport::ClearSkinCallLog();
  }
  void TearDown() override {
    platform::SetPopupMenuHook(nullptr);
    if (CWnd* main = m_app->m_pMainWnd; main && IsWindow(main->m_hWnd)) main->DestroyWindow();
    Drain();
    m_app->GetSkin()->Unload();
    m_app.reset();
    platform::SetShell(std::move(m_previousShell));
    StopPeers();
  }
  // The table's frame after the entry and a frame of its game.
  CMainFrame* MakeFrame() {
    m_hall.SendRoomDataOnReady(Room(0));
    EXPECT_EQ(m_app->CreateMainWindow(), 1);
    auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
    EXPECT_NE(frame, nullptr);
    Drain();
    m_clock.Advance(30);
    Drain();
    return frame;
  }
  CSkinConfig& Skin() { return *m_app->GetSkin(); }
  std::string StoredPath() {
    return platform::ReadProfileString("SKIN", "Path", "", Skin().GetGameIniPath());
  }
  std::string WaitDialogSkin() {
    CGameCommThread* thread = GetCommThread();
    return thread && thread->GetWaitDialog() ? thread->GetWaitDialog()->GetSkinPath() : "(none)";
  }
  // The switches the library was asked for, as "path, 1".
  std::vector<std::string> Switches() {
    std::vector<std::string> out;
    for (const platform::SkinCall& call : testsupport::SkinCallLog())
      if (call.number == 5) out.push_back(call.args);
    return out;
  }
  int TableSkinChanges(CMainFrame* frame) {
    auto* table = dynamic_cast<sstest::CCountingTableView*>(frame->GetTableView());
    return table ? table->skinChanges : -1;
  }
  // The frame's picture as the window shows it, and the mean colour of a pane's or bar's
  // rectangle (screen coordinates) in it.
  static const platform::Surface& Picture(CMainFrame* frame) {
    return *platform::GetWindowSurface(frame->m_hWnd);
  }
  static Mean Area(CMainFrame* frame, RECT r) {
    RECT window;
    frame->GetWindowRect(&window);
    OffsetRect(&r, -window.left, -window.top);
    return MeanColour(Picture(frame), r);
  }
  // The bar between the table and the right-hand column, and the operation pane.
  static RECT VerticalBar(CMainFrame* frame) {
    RECT table, operate;
    frame->GetTableView()->GetWindowRect(&table);
    frame->GetOperateView()->GetWindowRect(&operate);
    return RECT{table.right, table.top + 40, operate.left, table.bottom - 40};
  }
  static RECT OperatePane(CMainFrame* frame) {
    RECT r;
    frame->GetOperateView()->GetWindowRect(&r);
    return RECT{r.left + 2, r.top + 1, r.left + 8, r.bottom - 1};  // left of the buttons
  }

  std::unique_ptr<SkinApp> m_app;
  std::unique_ptr<platform::Shell> m_previousShell;
  std::string m_skin1, m_skin2;
};

// The menu opened at the frame's corner and driven as a person does: skin2 clicked, then the
// switch one timer tick later. Pictures: the open menu, the frame before and after.
TEST_F(SkinSwitchTest, ChoosingSkin2InTheMenuSwitchesTheFrameAndItsPanes) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(
      platform::SaveSurfacePng(Picture(frame), testsupport::TestOutputFile("skin_switch_before.png")));
  EXPECT_TRUE(Jade(Area(frame, VerticalBar(frame))));
  EXPECT_TRUE(Jade(Area(frame, OperatePane(frame))));
  ASSERT_EQ(WaitDialogSkin(), m_skin1);
  const int tableChanges = TableSkinChanges(frame);
  auto* scores = dynamic_cast<CAdHistoryView*>(frame->GetScorePane());
  ASSERT_NE(scores, nullptr);
  const HBITMAP skin1Picture = scores->GetSkinBitmap();
  ASSERT_NE(skin1Picture, nullptr);

  StepWindow steps;
  ASSERT_TRUE(steps.CreateEx(0, nullptr, "steps", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  const int itemHeight = std::max(GetSystemMetrics(SM_CYMENU), 19);
  const int skin2Y = 2 + itemHeight + itemHeight / 2;
  RECT menuWindow{};
  steps.steps = {[&] {
                   HWND menu = platform::GetPopupMenuWindow(0);
                   ASSERT_NE(menu, nullptr);
                   ASSERT_TRUE(platform::InjectInput(menu, In::MouseMove(40, skin2Y)));
                 },
                 [&] {
                   HWND menu = platform::GetPopupMenuWindow(0);
                   GetWindowRect(menu, &menuWindow);
                   UpdateWindow(menu);
                   EXPECT_TRUE(platform::SaveSurfacePng(*platform::GetWindowSurface(menu),
                                                        testsupport::TestOutputFile("skin_menu.png")));
                   ASSERT_TRUE(platform::InjectInput(menu, In::ButtonDown(1, 40, skin2Y)));
                   ASSERT_TRUE(platform::InjectInput(menu, In::ButtonUp(1, 40, skin2Y)));
                 }};
  steps.PostMessage(StepWindow::kStep);
  RECT button{900, 4, 960, 30};  // where a skins button of the dialog bar would be
  frame->SendMessage(UM_SKIN_MENU_AT, reinterpret_cast<WPARAM>(&button));
  steps.DestroyWindow();
  RECT window;
  frame->GetWindowRect(&window);
  EXPECT_EQ(menuWindow.right, std::min<LONG>(window.right, GetSystemMetrics(SM_CXSCREEN)))
      << "right-aligned at the frame's right edge";
  EXPECT_EQ(menuWindow.top, window.top + 30);

  Drain();  // the posted UM_SKIN 20002: minimised, timer 4
  EXPECT_TRUE(frame->IsIconic());
  EXPECT_NE(frame->GetTimerId(TIMER_SKIN), 0u);
  EXPECT_EQ(Skin().GetPendingSkin(), m_skin2);
  EXPECT_TRUE(Switches().empty()) << "the switch waits for the timer";

  m_clock.Advance(USER_TIMER_MINIMUM);  // timer 4 asks for 1 ms: the shortest timer
  Drain();
  EXPECT_EQ(frame->GetTimerId(TIMER_SKIN), 0u);
  EXPECT_FALSE(frame->IsIconic()) << "restored";
  EXPECT_EQ(Switches(), std::vector<std::string>{m_skin2 + ", 1"});
  EXPECT_EQ(platform::LoadedSkinIni(), m_skin2);
  EXPECT_EQ(Skin().GetSelectedSkinPath(), m_skin2);
  EXPECT_EQ(Skin().GetPendingSkin(), "");
  EXPECT_EQ(StoredPath(), m_skin2);
  EXPECT_EQ(WaitDialogSkin(), m_skin2);
  EXPECT_EQ(TableSkinChanges(frame), tableChanges + 1);
  auto* operate = dynamic_cast<CMJOperateView*>(frame->GetOperateView());
  ASSERT_NE(operate, nullptr);
  EXPECT_EQ(operate->GetBackground(), skinppGetBitmapRes("OperateBK"));
  EXPECT_EQ(scores->GetSkinBitmap(), skinppGetBitmapRes("OperateBK")) << "the score pane's hook ran";
  EXPECT_NE(scores->GetSkinBitmap(), skin1Picture);
  m_clock.Advance(30);
  Drain();
  ASSERT_TRUE(platform::SaveSurfacePng(Picture(frame), testsupport::TestOutputFile("skin_switch_after.png")));
  EXPECT_TRUE(Cobalt(Area(frame, VerticalBar(frame)))) << "the splitters' bars are skin2's";
  EXPECT_TRUE(Cobalt(Area(frame, OperatePane(frame)))) << "the operation pane lies over skin2's OperateBK";

  // The next start: a fresh skin settings object loads skin2.
  testsupport::ClearSkinCallLog();
  CQuboSkin next(Skin().GetGameIniPath());
  EXPECT_EQ(next.Load(), TRUE);
  EXPECT_EQ(next.GetSelectedSkinPath(), m_skin2);
  ASSERT_FALSE(testsupport::SkinCallLog().empty());
  EXPECT_EQ(testsupport::SkinCallLog()[0].number, 3);
  EXPECT_EQ(testsupport::SkinCallLog()[0].args, m_skin2 + ", 1");
}

// The menu's place and owner, and its answer posted back: 20002 arrives as UM_SKIN 20002; a
// dismissed menu posts nothing.
TEST_F(SkinSwitchTest, TheMenuAtTheFramesCornerAndItsAnswer) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  std::vector<platform::TrackedMenu> seen;
  UINT answer = 20002;
  platform::SetPopupMenuHook([&](const platform::TrackedMenu& menu) {
    seen.push_back(menu);
    return answer;
  });
  RECT window;
  frame->GetWindowRect(&window);
  RECT button{10, 2, 50, 27};
  frame->SendMessage(UM_SKIN_MENU_AT, reinterpret_cast<WPARAM>(&button));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].at.x, std::min<LONG>(window.right, GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_EQ(seen[0].at.y, window.top + 27);
  EXPECT_EQ(seen[0].owner, frame->GetDialogBar()->m_hWnd);
  EXPECT_EQ(seen[0].flags, TPM_RIGHTALIGN | TPM_RETURNCMD);
  MSG posted;
  ASSERT_TRUE(PeekMessage(&posted, frame->m_hWnd, UM_SKIN, UM_SKIN, PM_REMOVE));
  EXPECT_EQ(posted.wParam, 20002u);

  answer = 0;
  frame->SendMessage(UM_SKIN_MENU_AT, reinterpret_cast<WPARAM>(&button));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(PeekMessage(&posted, frame->m_hWnd, UM_SKIN, UM_SKIN, PM_REMOVE)) << "dismissed: nothing";
}

// Choices that switch nothing: the frame stays, no timer, the library, settings and ini keep skin1.
struct NoSwitchCase {
  const char* name;
  UINT id;
  enum class Before {
    kNothing,
    kCurrentInOtherLetters,
    kSkin2Deleted,
    kLongPathFirst
  } before = Before::kNothing;
};
void PrintTo(const NoSwitchCase& c, std::ostream* out) { *out << c.name; }

class NoSwitchTest : public SkinSwitchTest, public ::testing::WithParamInterface<NoSwitchCase> {};

TEST_P(NoSwitchTest, SwitchesNothing) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  if (GetParam().before == NoSwitchCase::Before::kCurrentInOtherLetters) {
    std::string upper = m_skin1;
    upper.replace(upper.rfind("skin1"), 5, "SKIN1");
    Skin().SetSkinPath(upper);
  } else if (GetParam().before == NoSwitchCase::Before::kSkin2Deleted) {
    std::filesystem::remove_all(m_dir.File("skins/skin2"));
  } else if (GetParam().before == NoSwitchCase::Before::kLongPathFirst) {
    // A skin whose ini path is longer than the 259 bytes the game ini's Path is read back in (and
    // the wait dialog takes): listed first, by its name.
    const std::string folder = m_dir.File("skins/") + std::string(230, 'k');
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(m_skin2, folder + "/skin.ini");
    ASSERT_GT(folder.size() + 9, WAIT_SKIN_PATH_MAX);
    Skin().ScanSkins();
    ASSERT_EQ(Skin().GetSkinList().at(0), folder + "/skin.ini");
  }
  const std::string selected = Skin().GetSelectedSkinPath();
  const std::string stored = StoredPath();
  frame->SendMessage(UM_SKIN, GetParam().id);
  EXPECT_FALSE(frame->IsIconic());
  EXPECT_EQ(frame->GetTimerId(TIMER_SKIN), 0u);
  EXPECT_EQ(Skin().GetPendingSkin(), "");
  m_clock.Advance(USER_TIMER_MINIMUM);  // timer 4 asks for 1 ms: the shortest timer
  Drain();
  EXPECT_TRUE(Switches().empty());
  EXPECT_EQ(platform::LoadedSkinIni(), m_skin1);
  EXPECT_EQ(Skin().GetSelectedSkinPath(), selected);
  EXPECT_EQ(StoredPath(), stored);
  EXPECT_EQ(WaitDialogSkin(), m_skin1);
  EXPECT_TRUE(static_cast<platform::RecordingShell&>(platform::GetShell()).addresses.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoSwitchTest,
    ::testing::Values(NoSwitchCase{"the current skin", 20001},
                      NoSwitchCase{"the current skin in other letters", 20001,
                                   NoSwitchCase::Before::kCurrentInOtherLetters},
                      NoSwitchCase{"an index without a skin", 20003}, NoSwitchCase{"past the ids", 20065},
                      NoSwitchCase{"below the ids", 19999},
                      NoSwitchCase{"a folder deleted since", 20002, NoSwitchCase::Before::kSkin2Deleted},
                      NoSwitchCase{"a path too long to keep", 20001, NoSwitchCase::Before::kLongPathFirst}),
    [](const ::testing::TestParamInfo<NoSwitchCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// "更多皮肤...": the skins page in the browser.
TEST_F(SkinSwitchTest, MoreSkinsOpensTheSkinsPage) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(UM_SKIN, ID_SKIN_MORE);
  ASSERT_TRUE(WaitForBrowserJobs(5000));
  Drain();
  EXPECT_EQ(static_cast<platform::RecordingShell&>(platform::GetShell()).addresses,
            std::vector<std::string>{m_app->GetSkinPageUrl()});
  EXPECT_FALSE(frame->IsIconic());
  EXPECT_TRUE(Switches().empty());
}

// skin2's ini gone between the menu and the switch: a log line; the library, the settings, the
// game ini and the wait dialog stay on skin1, the panes keep skin1's pictures, and the frame is
// restored and drawn in them.
TEST_F(SkinSwitchTest, ASkinThatCannotBeLoadedAtTheSwitchLeavesTheOldOneWhole) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  auto* operate = dynamic_cast<CMJOperateView*>(frame->GetOperateView());
  ASSERT_NE(operate, nullptr);
  const HBITMAP picture = operate->GetBackground();
  ASSERT_NE(picture, nullptr);
  auto* scores = dynamic_cast<CAdHistoryView*>(frame->GetScorePane());
  ASSERT_NE(scores, nullptr);
  ASSERT_EQ(scores->GetSkinBitmap(), picture);
  frame->SendMessage(UM_SKIN, 20002);
  ASSERT_TRUE(frame->IsIconic());
  std::filesystem::remove(m_skin2);
  std::filesystem::create_directory(m_skin2);  // a folder where the file was
  ::testing::internal::CaptureStderr();
  m_clock.Advance(USER_TIMER_MINIMUM);  // timer 4 asks for 1 ms: the shortest timer
  Drain();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("skin: cannot switch to " + m_skin2), std::string::npos) << log;
  EXPECT_EQ(Switches(), std::vector<std::string>{m_skin2 + ", 1"});
  EXPECT_EQ(platform::LoadedSkinIni(), m_skin1);
  EXPECT_EQ(Skin().GetSelectedSkinPath(), m_skin1);
  EXPECT_EQ(StoredPath(), m_skin1);
  EXPECT_EQ(WaitDialogSkin(), m_skin1);
  EXPECT_FALSE(frame->IsIconic());
  EXPECT_EQ(operate->GetBackground(), picture);
  EXPECT_EQ(scores->GetSkinBitmap(), picture);
  EXPECT_EQ(skinppGetBitmapRes("OperateBK"), picture) << "the picture is still the library's";
  frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Drain();
  EXPECT_TRUE(Jade(Area(frame, VerticalBar(frame))));
  EXPECT_TRUE(Jade(Area(frame, OperatePane(frame))));
}

// A frame destroyed before timer 4 switches nothing.
TEST_F(SkinSwitchTest, TheTimerEndsWithTheFrame) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(UM_SKIN, 20002);
  ASSERT_NE(frame->GetTimerId(TIMER_SKIN), 0u);
  frame->DestroyWindow();
  m_clock.Advance(USER_TIMER_MINIMUM);  // timer 4 asks for 1 ms: the shortest timer
  Drain();
  EXPECT_TRUE(Switches().empty());
  EXPECT_EQ(platform::LoadedSkinIni(), m_skin1);
}

}  // namespace
