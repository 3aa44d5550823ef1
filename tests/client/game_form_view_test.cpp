// The pane base: the size memory, the one-pixel move out of the splitter cell, no background
// erase, the skin call before hiding, Redraw, the application object and the interface holder;
// and two panes in the skinned splitter filling their cells.
#include "client/game_form_view.h"

#include <gtest/gtest.h>

#include "platform/controls/controls.h"
#include "platform/display/display.h"
#include "platform/skin/skin.h"
#include "tests/support/skin_calls.h"
#include "tests/support/test_output.h"
#include "widgets/skin_splitter.h"

namespace {

constexpr UINT kPaneTemplate = 7108;

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (AfxPreTranslateMessage(&m)) continue;
    DispatchMessage(&m);
  }
}

class TestPane : public CGameFormView {
  DECLARE_DYNCREATE(TestPane)
 public:
  TestPane() : CGameFormView(kPaneTemplate) {}
  void OnDraw(CDC* dc) override {
    ++m_draws;
    CRect r;
    GetClientRect(&r);
    r.DeflateRect(4, 4);  // the edge is left alone: what lies there shows whether anything erased
    dc->FillSolidRect(&r, RGB(250, 240, 200));
  }
  void OnShowWindow(BOOL show, UINT status) override {
    if (!show) m_skinCallsAtHide = static_cast<int>(testsupport::SkinCallLog().size());
    CGameFormView::OnShowWindow(show, status);
  }
  int m_draws = 0;
  int m_skinCallsAtHide = -1;
};
IMPLEMENT_DYNCREATE(TestPane, CGameFormView)

class GameFormViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::RegisterControls();
    platform::DialogTemplate tmpl;
    tmpl.id = kPaneTemplate;
    tmpl.style = WS_CHILD;
    tmpl.cx = 100;
    tmpl.cy = 60;
    platform::RegisterDialogTemplate(tmpl);
  }
  void SetUp() override {
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    m_pane = new TestPane;
    ASSERT_TRUE(m_pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(40, 40, 140, 90), &m_parent, 1,
                               nullptr));
    Pump();
  }
  void TearDown() override {
    m_parent.DestroyWindow();  // the pane goes with it and deletes itself
    testsupport::ClearSkinCallLog();
  }
  CRect PaneRectInParent() const {
    CRect r;
    m_pane->GetWindowRect(&r);
    m_parent.ScreenToClient(&r);
    return r;
  }
  CWnd m_parent;
  TestPane* m_pane = nullptr;
};

TEST(GameFormViewSize, StoresTheLastNonZeroSizeAndReportsOnlyChanges) {
  struct Step {
    int cx, cy, result, width, height;
  } const steps[] = {
      {0, 100, 0, 0, 0},     {200, 100, 1, 200, 100}, {200, 100, 0, 200, 100}, {201, 100, 1, 201, 100},
      {201, 0, 0, 201, 100}, {0, 0, 0, 201, 100},     {201, 101, 1, 201, 101},
  };
  TestPane pane;  // no window: the size memory alone
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.cx) + " x " + std::to_string(s.cy));
    EXPECT_EQ(pane.StoreSize(SIZE_RESTORED, s.cx, s.cy), s.result);
    EXPECT_EQ(pane.GetStoredWidth(), s.width);
    EXPECT_EQ(pane.GetStoredHeight(), s.height);
  }
}

TEST_F(GameFormViewTest, WmSizeFeedsTheSizeMemory) {
  EXPECT_EQ(m_pane->GetStoredWidth(), 100);  // made at 100 x 50
  EXPECT_EQ(m_pane->GetStoredHeight(), 50);
  m_pane->MoveWindow(0, 0, 200, 100);
  EXPECT_EQ(m_pane->GetStoredWidth(), 202);
  EXPECT_EQ(m_pane->GetStoredHeight(), 102);
  m_pane->SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 30));  // a zero width changes nothing
  EXPECT_EQ(m_pane->GetStoredWidth(), 202);
  EXPECT_EQ(m_pane->StoreSize(SIZE_RESTORED, 202, 102), 0);
}

TEST_F(GameFormViewTest, APaneMovesOnePixelOutOfItsPlaceOnEverySide) {
  m_pane->MoveWindow(10, 10, 100, 50);
  EXPECT_EQ(PaneRectInParent(), CRect(9, 9, 111, 61));
  // Calls that keep the place or the size leave it: nothing creeps.
  m_pane->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  m_pane->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
  EXPECT_EQ(PaneRectInParent(), CRect(9, 9, 111, 61));
  m_pane->SetWindowPos(nullptr, 0, 0, 60, 30, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(PaneRectInParent(), CRect(9, 9, 71, 41));
  m_pane->SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(PaneRectInParent(), CRect(19, 19, 81, 51));
}

TEST_F(GameFormViewTest, ThePaneNeverErasesAndRedrawPaintsAtOnce) {
  // What the parent shows under the pane stays at the pane's edge: the form view's face colour
  // never comes.
  CClientDC parentDc(&m_parent);
  parentDc.FillSolidRect(0, 0, 300, 200, RGB(200, 0, 0));
  const int drawsBefore = m_pane->m_draws;
  m_pane->Redraw();
  EXPECT_EQ(m_pane->m_draws, drawsBefore + 1);  // painted within the call
  const platform::Surface* s = platform::GetWindowSurface(m_parent);
  const CRect r = PaneRectInParent();
  EXPECT_EQ(s->Pixel(r.left + 1, r.top + 1), platform::ColorToPixel(RGB(200, 0, 0)));
  EXPECT_EQ(s->Pixel(r.left + 10, r.top + 10), platform::ColorToPixel(RGB(250, 240, 200)));
}

TEST_F(GameFormViewTest, HidingTellsTheSkinLibraryFirstShowingDoesNot) {
  testsupport::ClearSkinCallLog();
  m_pane->ShowView(SW_SHOW);
  EXPECT_TRUE(testsupport::SkinCallLog().empty());
  m_pane->ShowView(SW_HIDE);
  EXPECT_FALSE(m_pane->IsWindowVisible());
  const auto log = testsupport::SkinCallLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].number, 39);
  EXPECT_EQ(m_pane->m_skinCallsAtHide, 1);  // the library heard of it before the window hid
  m_pane->ShowView(SW_SHOW);
  EXPECT_TRUE(m_pane->IsWindowVisible());
  EXPECT_EQ(testsupport::SkinCallLog().size(), 1u);
}

TEST_F(GameFormViewTest, GetGameAppGivesTheApplicationOfTheAskedClass) {
  EXPECT_EQ(m_pane->GetGameApp<CWinApp>(), nullptr);
  {
    CWinApp app("pane test");
    EXPECT_EQ(m_pane->GetGameApp<CWinApp>(), &app);
    struct OtherApp : CWinApp {};
    EXPECT_EQ(m_pane->GetGameApp<OtherApp>(), nullptr);
  }
  EXPECT_EQ(m_pane->GetGameApp<CWinApp>(), nullptr);
}

class CountedInterface : public IReleasable {
 public:
  explicit CountedInterface(int* released) : m_released(released) {}
  ULONG Release() override { return static_cast<ULONG>(++*m_released); }

 private:
  int* m_released;
};

TEST(ComInterfaceHolder, ReleasesWhatItHoldsOnce) {
  int releasedA = 0, releasedB = 0;
  CountedInterface a(&releasedA), b(&releasedB);
  {
    ComInterfaceHolder holder;
    holder.Attach(&a);
    holder.Attach(&a);  // the same reference again is not released
    EXPECT_EQ(releasedA, 0);
    holder.Attach(&b);
    EXPECT_EQ(releasedA, 1);
    EXPECT_EQ(holder.Get(), &b);
    holder.Reset();
    EXPECT_EQ(releasedB, 1);
    EXPECT_EQ(holder.Get(), nullptr);
    holder.Attach(&b);
  }
  EXPECT_EQ(releasedB, 2);
  { ComInterfaceHolder empty; }  // nothing to release
  EXPECT_EQ(releasedA, 1);
}

// Two panes side by side in the skinned splitter: each covers its whole cell, its border included,
// and the 5-pixel bar between them shows.
TEST(GameFormViewInSplitter, PanesCoverTheirCellsAndTheBarShowsBetween) {
  platform::SetDisplay(platform::CreateDisplayBackend("memory"));
  platform::RegisterControls();
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  auto* splitter = new CSkinSplitterWnd;
  ASSERT_TRUE(splitter->CreateStatic(&frame, 1, 2));
  ASSERT_TRUE(splitter->CreateView(0, 0, RUNTIME_CLASS(TestPane), CSize(120, 100), nullptr));
  ASSERT_TRUE(splitter->CreateView(0, 1, RUNTIME_CLASS(TestPane), CSize(0, 100), nullptr));
  Pump();
  for (int col = 0; col < 2; ++col) {
    CRect pane;
    splitter->GetPane(0, col)->GetWindowRect(&pane);
    splitter->ScreenToClient(&pane);
    EXPECT_EQ(pane, CRect(splitter->GetCellRect(0, col))) << "column " << col;
  }
  EXPECT_EQ(CRect(splitter->GetCellRect(0, 1)), CRect(125, 0, 200, 100));
  const platform::Surface* s = platform::GetWindowSurface(frame);
  EXPECT_EQ(s->Pixel(122, 50), platform::ColorToPixel(GetSysColor(COLOR_3DFACE)));  // the bar
  EXPECT_EQ(s->Pixel(60, 50), platform::ColorToPixel(RGB(250, 240, 200)));
  EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("panes_in_splitter.png")));
  frame.DestroyWindow();
  delete splitter;
}

// Only hiding (SW_HIDE) is told to the skin library: every other show command goes straight on.
TEST_F(GameFormViewTest, OnlyHidingIsToldToTheSkinLibrary) {
  for (int show : {SW_SHOWNORMAL, SW_SHOWNA, SW_RESTORE, SW_SHOW}) {
    testsupport::ClearSkinCallLog();
    m_pane->ShowView(show);
    EXPECT_TRUE(testsupport::SkinCallLog().empty()) << show;
    EXPECT_TRUE(m_pane->IsWindowVisible()) << show;
  }
}

// Redraw asks for the background too: a pane that paints its own background in WM_ERASEBKGND
// gets the message within the call.
class ErasingPane : public TestPane {
 public:
  BOOL OnEraseBkgnd(CDC* dc) override {
    ++m_erases;
    return CGameFormView::OnEraseBkgnd(dc);
  }
  int m_erases = 0;
};

TEST_F(GameFormViewTest, RedrawAsksForTheBackgroundToo) {
  auto* pane = new ErasingPane;
  ASSERT_TRUE(
      pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(150, 40, 250, 90), &m_parent, 2, nullptr));
  Pump();
  const int erases = pane->m_erases;
  pane->Redraw();
  EXPECT_EQ(pane->m_erases, erases + 1);
}

}  // namespace
