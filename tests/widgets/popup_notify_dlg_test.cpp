// The sliding pop-up on a fake clock: where pop-ups open (10 pixels further left for each one open,
// the count falling when one is gone), timer 10 sliding up 24 steps to exactly the full height,
// the show time, 24 steps down and the window's end deleting the object, turning round while
// rising, a template that cannot be made, no focus taken, and the gradient behind hollow labels
// (PNG written).
#include "widgets/popup_notify_dlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/base/clock.h"
#include "platform/display/display.h"
#include "platform/display/memory/memory_display.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using widgets_test::PixelAt;
using widgets_test::Pump;
using widgets_test::Px;

constexpr UINT kTemplate = 9401;
constexpr int kLabel = 1001;
constexpr COLORREF kTeal = RGB(0, 128, 128);

void RegisterTestTemplate() {
  platform::DialogTemplate t;
  t.id = kTemplate;
  t.style = WS_POPUP;
  t.cx = 160;
  t.cy = 80;
  t.items.push_back({WC_STATIC, "请求\r\n看牌", kLabel, WS_VISIBLE | SS_LEFT, 8, 6, 40, 20});
  platform::RegisterDialogTemplate(t);
}

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::SetMemoryDisplayScreen(platform::GetDisplay(), 1024, 768, 32));
    RegisterTestTemplate();
    ASSERT_EQ(CPopupNotifyDlg::GetOpenCount(), 0);
  }
  void TearDown() override {
    // Every pop-up a test left is taken down, which deletes it.
    for (auto& [hwnd, alive] : m_made)
      if (*alive && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    EXPECT_EQ(CPopupNotifyDlg::GetOpenCount(), 0);
  }

  // A new pop-up, shown; the test keeps only its window and whether it lives.
  CPopupNotifyDlg* Open(COLORREF start = kTeal, COLORREF end = RGB(255, 255, 255)) {
    auto* popup = new CPopupNotifyDlg;
    popup->SetStartColor(start);
    popup->SetEndColor(end);
    std::shared_ptr<const bool> alive = popup->AliveToken();
    EXPECT_TRUE(popup->Show(kTemplate, nullptr));
    m_made.push_back({popup->m_hWnd, alive});
    return popup;
  }
  // One tick of the slide timer.
  void Tick(int ms = CPopupNotifyDlg::kSlideMs) {
    m_clock.Advance(ms);
    Pump();
  }
  static CRect WindowRect(HWND hwnd) {
    CRect r;
    ::GetWindowRect(hwnd, &r);
    return r;
  }

  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_time{&m_clock};
  std::vector<std::pair<HWND, std::shared_ptr<const bool>>> m_made;
};

TEST_F(PopupTest, EachOpenPopupMovesTheNextTenPixelsLeftAndTheCountFallsWhenOneIsGone) {
  CPopupNotifyDlg* first = Open();
  CPopupNotifyDlg* second = Open();
  CPopupNotifyDlg* third = Open();
  EXPECT_EQ(first->GetLeft(), 1024 - 250);
  EXPECT_EQ(second->GetLeft(), 1024 - 260);
  EXPECT_EQ(third->GetLeft(), 1024 - 270);
  EXPECT_EQ(CPopupNotifyDlg::GetOpenCount(), 3);
  // Each slides up at its own place.
  Tick();
  EXPECT_EQ(WindowRect(second->m_hWnd), CRect(764, 763, 1004, 768));
  // The first turns round and slides down again: gone after its one step down.
  first->StartClose();
  const HWND firstWindow = first->m_hWnd;
  Tick();
  EXPECT_FALSE(::IsWindow(firstWindow));
  EXPECT_FALSE(*m_made[0].second);
  EXPECT_EQ(CPopupNotifyDlg::GetOpenCount(), 2);
  CPopupNotifyDlg* fourth = Open();
  EXPECT_EQ(fourth->GetLeft(), 1024 - 270);
}

TEST_F(PopupTest, SlidesUpInTwentyFourStepsStaysThreeSecondsAndSlidesDownToItsEnd) {
  CPopupNotifyDlg* popup = Open();
  const HWND hwnd = popup->m_hWnd;
  EXPECT_FALSE(::IsWindowVisible(hwnd));  // nothing shows before the first step
  for (int step = 1; step < 24; ++step) {
    Tick();
    ASSERT_EQ(WindowRect(hwnd), CRect(774, 768 - 5 * step, 1014, 768)) << "step " << step;
    ASSERT_TRUE(::IsWindowVisible(hwnd));
  }
  // The 24th step lands on the full height exactly.
  Tick();
  EXPECT_EQ(WindowRect(hwnd), CRect(774, 648, 1014, 768));
  EXPECT_EQ(popup->GetDirection(), CPopupNotifyDlg::kSlidingUp);
  // Shown for 3000 ms: nothing moves until then.
  Tick(2990);
  EXPECT_EQ(WindowRect(hwnd), CRect(774, 648, 1014, 768));
  Tick(10);
  EXPECT_EQ(popup->GetDirection(), CPopupNotifyDlg::kSlidingDown);
  for (int step = 1; step < 24; ++step) {
    Tick();
    ASSERT_EQ(WindowRect(hwnd), CRect(774, 648 + 5 * step, 1014, 768)) << "down step " << step;
  }
  EXPECT_EQ(CPopupNotifyDlg::GetOpenCount(), 1);
  Tick();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_FALSE(*m_made[0].second) << "the pop-up deletes itself with its window";
  EXPECT_EQ(CPopupNotifyDlg::GetOpenCount(), 0);
}

TEST_F(PopupTest, SizesThatAreNoMultipleOfTheStepStillEndFullyUp) {
  auto* popup = new CPopupNotifyDlg;
  popup->SetSize(215, 123);
  popup->RaiseBaseline(40);
  popup->SetLeft(100);
  popup->SetShowTime(30);
  ASSERT_TRUE(popup->Show(kTemplate, nullptr));
  m_made.push_back({popup->m_hWnd, popup->AliveToken()});
  EXPECT_EQ(popup->GetShowTime(), 30000);
  for (int step = 0; step < 25; ++step) Tick();
  EXPECT_EQ(WindowRect(popup->m_hWnd), CRect(100, 728 - 123, 315, 728));
  Tick(29990);
  EXPECT_EQ(popup->GetDirection(), CPopupNotifyDlg::kSlidingUp);
  Tick(10);
  EXPECT_EQ(popup->GetDirection(), CPopupNotifyDlg::kSlidingDown);
}

TEST_F(PopupTest, StartCloseWhileRisingTurnsItRoundAtTheNextTick) {
  CPopupNotifyDlg* popup = Open();
  for (int step = 0; step < 5; ++step) Tick();
  EXPECT_EQ(WindowRect(popup->m_hWnd).top, 743);
  popup->StartClose();
  Tick();
  EXPECT_EQ(WindowRect(popup->m_hWnd).top, 748);
  // Closing again while it slides down changes nothing; the show timer never starts.
  popup->StartClose();
  for (int step = 0; step < 3; ++step) Tick();
  EXPECT_EQ(WindowRect(popup->m_hWnd).top, 763);
  Tick();
  EXPECT_FALSE(*m_made[0].second);
}

TEST_F(PopupTest, APopupWhoseWindowCannotBeMadeDeletesItselfAndIsNotCounted) {
  auto* popup = new CPopupNotifyDlg;
  std::shared_ptr<const bool> alive = popup->AliveToken();
  EXPECT_FALSE(popup->Show(9999, nullptr));
  EXPECT_FALSE(*alive);
  EXPECT_EQ(CPopupNotifyDlg::GetOpenCount(), 0);
}

TEST_F(PopupTest, TakesNoFocusAndPaintsTheGradientBehindHollowLabels) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  owner.SetFocus();
  CPopupNotifyDlg* popup = Open(kTeal, RGB(255, 255, 255));
  for (int step = 0; step < 24; ++step) Tick();
  EXPECT_EQ(::GetFocus(), owner.m_hWnd);
  const HWND hwnd = popup->m_hWnd;
  // The upper half is the start colour (behind the label too), the bottom fades to white.
  EXPECT_EQ(PixelAt(hwnd, 2, 2), Px(kTeal));
  EXPECT_EQ(PixelAt(hwnd, 120, 59), Px(kTeal));
  CRect label;
  ::GetWindowRect(::GetDlgItem(hwnd, kLabel), &label);
  EXPECT_EQ(PixelAt(::GetDlgItem(hwnd, kLabel), label.Width() - 1, label.Height() - 1), Px(kTeal));
  const COLORREF bottom = platform::PixelToColor(PixelAt(hwnd, 120, 119));
  EXPECT_GT(GetRValue(bottom), 240);
  EXPECT_GT(GetBValue(bottom), 250);
  EXPECT_TRUE(widgets_test::SavePicture(hwnd, "popup_notify_up.png"));
  owner.DestroyWindow();
}

}  // namespace
