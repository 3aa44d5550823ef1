// The advert panes: the score-history pane alone (its initial update, the scores, the tabs on the
// fake clock, the table entry with a heap address), the two plain advert panes, and the
// score-history pane in the main frame with the table's peers (its skin hook, the game host's
// scores, the pictures of its two tabs).
#include "client/advert_views.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/frame_panes.h"
#include "client/main_frame.h"
#include "client/qubo_app.h"
#include "engine/core/game_view_host.h"
#include "platform/base/clock.h"
#include "platform/shell/shell.h"
#include "platform/skin/skin.h"
#include "tests/client/app_test_support.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/pane_ready_log.h"
#include "tests/client/table_peers.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/generated_skins.h"
#include "tests/support/test_output.h"

namespace avtest {

// The game the test frame's table pane runs instead of the application's.
GameBase* g_tableGame = nullptr;

class CAdvertTestFrame : public CMainFrame {
  DECLARE_DYNCREATE(CAdvertTestFrame)
 protected:
  GameBase* GetTableGame() override { return g_tableGame ? g_tableGame : CMainFrame::GetTableGame(); }
};
IMPLEMENT_DYNCREATE(CAdvertTestFrame, CMainFrame)

}  // namespace avtest

namespace {

using clienttest::Pump;
using In = platform::DisplayInput;

const char* const kNames[4] = {"东风", "南风", "西风", "北风"};
constexpr char kAddress[] = "http://ads.example.com/advert/window/7/kw.htm";

class PaneApp : public CQuboApp {
 protected:
  const CRuntimeClass* GetCommThreadClass() const override {
    return &apptest::CTestCommThread::classCTestCommThread;
  }
  const CRuntimeClass* GetMainFrameClass() const override {
    return &avtest::CAdvertTestFrame::classCAdvertTestFrame;
  }
};

// The frame's heap copy of an address, as the pane takes it.
WPARAM HeapAddress(const char* address) {
  char* copy = new char[std::strlen(address) + 2]();
  std::memcpy(copy, address, std::strlen(address));
  return reinterpret_cast<WPARAM>(copy);
}

// The rows of the score list: name, last round, total.
std::vector<std::vector<std::string>> Rows(CColumnListCtrl& list) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < list.GetItemCount(); ++i)
    rows.push_back({list.GetItemText(i, 0), list.GetItemText(i, 1), list.GetItemText(i, 2)});
  return rows;
}

// A pane alone in a top-level window of its own, the application holding the table's four
// players, time on a fake clock, links at a recording shell.
class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clienttest::UseMemoryDisplay();
    m_app = std::make_unique<PaneApp>();
    HallRoomData room;
    for (int c = 0; c < 4; ++c) room.players.push_back(apptest::Player(201 + c, c, 0, kNames[c]));
    const auto bytes = room.Write();
    m_app->StoreRoomData(bytes.data(), bytes.size());
    m_previousShell = platform::SetShell(std::make_unique<platform::RecordingShell>());
    m_host =
        CreateWindowEx(0, WC_STATIC, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(m_host, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_host);
    Pump();
    platform::SetShell(std::move(m_previousShell));
    m_app.reset();
  }
  // Makes the pane (a view: it deletes itself with its window) at a client size of cx x cy.
  template <typename Pane>
  Pane* Make(int cx, int cy) {
    auto* pane = new Pane;
    const RECT r{0, 0, cx - 2, cy - 2};
    if (!pane->Create(nullptr, "", WS_CHILD | WS_VISIBLE, r, CWnd::FromHandle(m_host), 1, nullptr))
      return nullptr;
    // Placed as a splitter places it (a pane grows by two over its place); the size comes before
    // the initial update, as in the frame.
    ::MoveWindow(pane->m_hWnd, 0, 0, cx - 2, cy - 2, TRUE);
    pane->OnInitialUpdate();
    Pump();
    return pane;
  }
  // A child's rectangle in its parent's client pixels.
  static RECT PlaceOf(CWnd& child) {
    RECT r{};
    child.GetWindowRect(&r);
    POINT origin{0, 0};
    ClientToScreen(::GetParent(child.m_hWnd), &origin);
    OffsetRect(&r, -origin.x, -origin.y);
    return r;
  }
  bool SaveHost(const char* name) {
    const platform::Surface* s = platform::GetWindowSurface(m_host);
    return s && platform::SaveSurfacePng(*s, testsupport::TestOutputFile(name));
  }

  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_time{&m_clock};
  std::unique_ptr<PaneApp> m_app;
  std::unique_ptr<platform::Shell> m_previousShell;
  HWND m_host = nullptr;
};

class AdHistoryViewTest : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    m_pane = Make<CAdHistoryView>(240, 180);
    ASSERT_NE(m_pane, nullptr);
  }
  // A left click on tab `index` of the strip, played through the display.
  void ClickTab(int index) {
    const CustomTabItem* tab = m_pane->GetTabCtrl().GetItem(index);
    ASSERT_NE(tab, nullptr);
    POINT p{(tab->text.left + tab->text.right) / 2, (tab->tab.top + tab->tab.bottom) / 2};
    ClientToScreen(m_pane->GetTabCtrl().m_hWnd, &p);
    ScreenToClient(m_host, &p);
    ASSERT_TRUE(platform::InjectInput(m_host, In::ButtonDown(1, p.x, p.y)));
    ASSERT_TRUE(platform::InjectInput(m_host, In::ButtonUp(1, p.x, p.y)));
    Pump();
  }
  void Advance(DWORD ms) {
    m_clock.Advance(ms);
    Pump();
  }
  bool PageShown() {
    return m_pane->GetWebView().IsWindowVisible() && !m_pane->GetScoreList().IsWindowVisible();
  }
  bool ListShown() {
    return !m_pane->GetWebView().IsWindowVisible() && m_pane->GetScoreList().IsWindowVisible();
  }

  CAdHistoryView* m_pane = nullptr;
};

TEST_F(AdHistoryViewTest, TheInitialUpdateMakesTheTabsThePageAndTheHiddenScoreList) {
  CCustomTabCtrl& tabs = m_pane->GetTabCtrl();
  ASSERT_EQ(tabs.GetItemCount(), 2);
  EXPECT_EQ(tabs.GetItem(0)->caption, "Corvane");
  EXPECT_EQ(tabs.GetItem(0)->data, 4u);
  EXPECT_EQ(tabs.GetItem(1)->caption, "积分榜");
  EXPECT_EQ(tabs.GetItem(1)->data, 5u);
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_EQ(m_pane->GetCurrentTab(), 0);
  EXPECT_EQ(tabs.GetStyle() & (CTCS_TOP | CTCS_AUTOHIDEBUTTONS), CTCS_TOP | CTCS_AUTOHIDEBUTTONS);
  EXPECT_EQ(m_pane->GetDlgItem(IDC_ADVERT_PAGE)->m_hWnd, m_pane->GetWebView().m_hWnd);
  EXPECT_TRUE(PageShown());
  // The strip along the top; the page and the list share the rest.
  const RECT strip = PlaceOf(tabs), page = PlaceOf(m_pane->GetWebView()),
             list = PlaceOf(m_pane->GetScoreList());
  EXPECT_EQ(strip.top, 0);
  EXPECT_EQ(RectWidth(strip), 240);
  EXPECT_GT(RectHeight(strip), 10);
  const RECT below{0, strip.bottom, 240, 180};
  EXPECT_TRUE(EqualRect(&page, &below));
  EXPECT_TRUE(EqualRect(&list, &below));
  // The list: three columns, grid lines and full rows, the font of 14 pixels, rows of 22.
  CColumnListCtrl& scores = m_pane->GetScoreList();
  const char* titles[] = {"用户名", "上一局", "总银子"};
  const int widths[] = {100, 60, 60};
  ASSERT_EQ(scores.GetHeaderCtrl()->GetItemCount(), 3);
  for (int c = 0; c < 3; ++c) {
    char text[32] = {};
    HDITEM item;
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(scores.GetHeaderCtrl()->GetItem(c, &item));
    EXPECT_STREQ(text, titles[c]);
    EXPECT_EQ(scores.GetColumnWidth(c), widths[c]);
  }
  EXPECT_EQ(scores.GetExtendedStyle() & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
            LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  LOGFONT font;
  m_pane->GetListFont().GetLogFont(&font);
  EXPECT_EQ(font.lfHeight, -14);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  EXPECT_EQ(scores.SendMessage(WM_GETFONT),
            reinterpret_cast<LRESULT>(static_cast<HFONT>(m_pane->GetListFont())));
  m_pane->SendMessage(UM_TABLE_READY, HeapAddress(kAddress));
  RECT row{};
  ASSERT_TRUE(scores.GetItemRect(0, &row, LVIR_BOUNDS));
  EXPECT_EQ(RectHeight(row), 22);
}

TEST_F(AdHistoryViewTest, TheTableEntryNavigatesFreesTheAddressAndMakesFourRowsEachTime) {
  m_pane->SendMessage(UM_TABLE_READY, HeapAddress(kAddress));  // the sanitizer build sees it freed
  EXPECT_EQ(m_pane->GetWebView().GetLocationURL(), kAddress);
  using R = std::vector<std::string>;
  EXPECT_EQ(Rows(m_pane->GetScoreList()),
            (std::vector<R>{{"东风", "0", "0"}, {"南风", "0", "0"}, {"西风", "0", "0"}, {"北风", "0", "0"}}));
  EXPECT_EQ(m_pane->GetChairName(3), "北风");
  m_pane->AddRoundScore(1, 40);
  // Again, without a text: the page becomes an empty address; four rows, the values kept.
  m_pane->SendMessage(UM_TABLE_READY, 0);
  EXPECT_EQ(m_pane->GetWebView().GetLocationURL(), "");
  EXPECT_EQ(m_pane->GetWebView().GetNavigationCount(), 2);
  EXPECT_EQ(
      Rows(m_pane->GetScoreList()),
      (std::vector<R>{{"东风", "0", "0"}, {"南风", "40", "40"}, {"西风", "0", "0"}, {"北风", "0", "0"}}));
  EXPECT_EQ(PaneReadyLog().back(), "CAdHistoryView");
}

TEST_F(AdHistoryViewTest, RoundScoresKeepTheLastAndAddUpTheTotalForChairsZeroToThree) {
  m_pane->SendMessage(UM_TABLE_READY, HeapAddress(kAddress));
  struct Step {
    int chair;
    std::int32_t value;
  } const steps[] = {{2, 100}, {2, -50}, {4, 999}, {-1, 999}, {2, 30}, {0, -7}};
  for (const Step& s : steps) m_pane->AddRoundScore(s.chair, s.value);
  using R = std::vector<std::string>;
  EXPECT_EQ(
      Rows(m_pane->GetScoreList()),
      (std::vector<R>{{"东风", "-7", "-7"}, {"南风", "0", "0"}, {"西风", "30", "80"}, {"北风", "0", "0"}}));
  EXPECT_EQ(m_pane->GetLastRound(4), 0);
  EXPECT_EQ(m_pane->GetTotalSilver(-1), 0);
  // The server's values cannot overflow the total: it stops at the limits.
  m_pane->AddRoundScore(3, INT_MAX);
  m_pane->AddRoundScore(3, 5);
  m_pane->AddRoundScore(1, INT_MIN);
  m_pane->AddRoundScore(1, -5);
  EXPECT_EQ(m_pane->GetScoreList().GetItemText(3, 2), "2147483647");
  EXPECT_EQ(m_pane->GetScoreList().GetItemText(3, 1), "5");
  EXPECT_EQ(m_pane->GetScoreList().GetItemText(1, 2), "-2147483648");
}

TEST_F(AdHistoryViewTest, ThePickedScoreListFallsBackToThePageAfterFiveSeconds) {
  ClickTab(1);
  EXPECT_EQ(m_pane->GetCurrentTab(), 1);
  EXPECT_EQ(m_pane->GetTabCtrl().GetCurSel(), 1);
  EXPECT_TRUE(ListShown());
  Advance(SCORE_TAB_MS - 1);
  EXPECT_TRUE(ListShown());
  Advance(1);
  EXPECT_TRUE(PageShown());
  EXPECT_EQ(m_pane->GetTabCtrl().GetCurSel(), 0);
  EXPECT_FALSE(KillTimer(m_pane->m_hWnd, TIMER_SCORE_TAB)) << "the timer was killed";
  // The page picked before the time is up: the timer comes, goes and changes nothing.
  ClickTab(1);
  Advance(2000);
  ClickTab(0);
  EXPECT_TRUE(PageShown());
  Advance(3000);
  EXPECT_TRUE(PageShown());
  EXPECT_EQ(m_pane->GetCurrentTab(), 0);
  EXPECT_FALSE(KillTimer(m_pane->m_hWnd, TIMER_SCORE_TAB));
}

TEST_F(PaneTest, TheAdvertPaneShowsItsPageOverTheWholePane) {
  auto* pane = Make<CAdvertView>(240, 120);
  ASSERT_NE(pane, nullptr);
  const RECT page = PlaceOf(pane->GetWebView()), whole{0, 0, 240, 120};
  EXPECT_TRUE(EqualRect(&page, &whole));
  EXPECT_EQ(pane->GetDlgItem(IDC_ADVERT_PAGE)->m_hWnd, pane->GetWebView().m_hWnd);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(pane->m_hWnd, IDC_SCORE_TABS))) << "the form's unused tab strip";
  pane->SendMessage(UM_TABLE_READY, HeapAddress(kAddress));
  EXPECT_EQ(pane->GetWebView().GetLocationURL(), kAddress);
  ::MoveWindow(pane->m_hWnd, 0, 0, 298, 138, TRUE);
  Pump();
  const RECT grown = PlaceOf(pane->GetWebView()), all{0, 0, 300, 140};
  EXPECT_TRUE(EqualRect(&grown, &all));
  EXPECT_TRUE(SaveHost("advert_view.png"));
  pane->SendMessage(UM_TABLE_READY, 0);
  EXPECT_EQ(pane->GetWebView().GetLocationURL(), "");
}

TEST_F(PaneTest, TheTopAdvertPaneTakesPlaceholder133AndKeepsItsPageWithoutAnAddress) {
  auto* pane = Make<CTopAdvertView>(240, 120);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetDlgItem(IDC_TOP_ADVERT_PAGE)->m_hWnd, pane->GetWebView().m_hWnd);
  const platform::DialogTemplate* form = platform::FindDialogTemplate(IDD_TOP_ADVERT_FORM);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->cx, 187);
  EXPECT_EQ(form->cy, 96);
  pane->SendMessage(UM_TABLE_READY, HeapAddress(kAddress));
  pane->SendMessage(UM_TABLE_READY, 0);
  EXPECT_EQ(pane->GetWebView().GetLocationURL(), kAddress);
  EXPECT_EQ(pane->GetWebView().GetNavigationCount(), 1);
  Pump();
  EXPECT_TRUE(SaveHost("top_advert_view.png"));
}

// The score-history pane in the main frame with the table's peers and the default skin.
class ScorePaneInFrameTest : public ::testing::Test, protected apptest::TablePeers {
 protected:
  void SetUp() override {
    avtest::g_tableGame = &m_game;
    PaneReadyLog().clear();
    ASSERT_TRUE(StartPeers());
    std::string error;
    ASSERT_TRUE(testsupport::LinkDefaultSkin(m_dir.File("skins/skin1"), &error)) << error;
    ASSERT_TRUE(testsupport::LinkSecondSkin(m_dir.File("skins/skin2"), &error)) << error;
    m_app = std::make_unique<PaneApp>();
    m_app->Services().sleep = [](DWORD) {};
    ASSERT_EQ(m_app->GetSkin()->Load(), TRUE);
    ASSERT_TRUE(ConnectApp(*m_app, false));
    m_previousShell = platform::SetShell(std::make_unique<platform::RecordingShell>());
  }
  void TearDown() override {
    if (CWnd* main = m_app->m_pMainWnd; main && IsWindow(main->m_hWnd)) main->DestroyWindow();
    Drain();
    m_app->GetSkin()->Unload();
    m_app.reset();
    platform::SetShell(std::move(m_previousShell));
    avtest::g_tableGame = nullptr;
    StopPeers();
  }
  CMainFrame* MakeFrame() {
    m_hall.SendRoomDataOnReady(Room(0));
    EXPECT_EQ(m_app->CreateMainWindow(), 1);
    Drain();  // the room data, the entry, UM_TABLE_READY
    return dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
  }
  bool SaveFrame(CMainFrame* frame, const char* name) {
    frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Drain();
    const platform::Surface* s = platform::GetWindowSurface(frame->m_hWnd);
    return s && platform::SaveSurfacePng(*s, testsupport::TestOutputFile(name));
  }

  enginetest::RecordingGame m_game;
  std::unique_ptr<PaneApp> m_app;
  std::unique_ptr<platform::Shell> m_previousShell;
};

TEST_F(ScorePaneInFrameTest, TheSkinHookTheGameHostsScoresAndThePaneInBothTabs) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  auto* pane = dynamic_cast<CAdHistoryView*>(frame->GetScorePane());
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetWebView().GetLocationURL(), m_app->GetAdvertUrl());
  EXPECT_EQ(pane->GetScoreList().GetItemCount(), 4);
  // The frame's re-skin runs the pane's hook, which keeps the library's current picture.
  ASSERT_NE(skinppGetBitmapRes("OperateBK"), nullptr);
  EXPECT_EQ(pane->GetSkinBitmap(), skinppGetBitmapRes("OperateBK"));
  ASSERT_TRUE(SkinSwitch(m_dir.File("skins/skin2/skin.ini").c_str(), 1));
  frame->OnSkinChanged();
  EXPECT_EQ(pane->GetSkinBitmap(), skinppGetBitmapRes("OperateBK"));
  EXPECT_TRUE(SaveFrame(frame, "score_pane_page.png"));
  // Two rounds through the game's host; the list in front is drawn again.
  CMJGameHost* host = m_app->GetGameHost();
  const std::int32_t rounds[2][4] = {{120, -40, -40, -40}, {-60, 90, -10, -20}};
  for (const auto& round : rounds)
    for (int chair = 0; chair < 4; ++chair) host->AddRoundScore(chair, round[chair]);
  EXPECT_EQ(pane->GetScoreList().GetItemText(0, 1), "-60");
  EXPECT_EQ(pane->GetScoreList().GetItemText(0, 2), "60");
  EXPECT_EQ(pane->GetScoreList().GetItemText(1, 2), "50");
  pane->ShowTab(1);
  Drain();
  host->AddRoundScore(2, 0);
  RECT dirty{};
  EXPECT_TRUE(GetUpdateRect(pane->m_hWnd, &dirty, FALSE)) << "the pane is redrawn while its list shows";
  EXPECT_TRUE(SaveFrame(frame, "score_pane_list.png"));
  ASSERT_TRUE(SkinUnload());
  frame->OnSkinChanged();
  EXPECT_EQ(pane->GetSkinBitmap(), nullptr) << "no skin, no picture (the old one is freed)";
}

}  // namespace
