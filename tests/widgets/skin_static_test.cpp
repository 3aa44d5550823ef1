// The busy bar: stripe colours from the band and background colours, the stripes' widths, the
// wandering on a fake clock, and the bar bound to a dialog's static control (PNG written).
#include "widgets/skin_static.h"

#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using widgets_test::PixelAt;
using widgets_test::Pump;
using widgets_test::Px;

struct ColorCase {
  const char* name;
  COLORREF band, background;
  COLORREF stripes[6];
};

TEST(SkinStaticColors, StripesFadeFromTheBandInStripeThreeTowardsTheBackground) {
  const ColorCase cases[] = {
      {"blue on white",
       RGB(0, 0, 255),
       RGB(255, 255, 255),
       {RGB(255, 255, 255), RGB(170, 170, 255), RGB(85, 85, 255), RGB(0, 0, 255), RGB(85, 85, 255),
        RGB(170, 170, 255)}},
      // The wait dialog's default skin colours: steps -23, -26, -13 truncated toward zero.
      {"dark green on light green",
       RGB(46, 70, 26),
       RGB(115, 148, 66),
       {RGB(115, 148, 65), RGB(92, 122, 52), RGB(69, 96, 39), RGB(46, 70, 26), RGB(69, 96, 39),
        RGB(92, 122, 52)}},
      // A band lighter than the background steps down; a step of 2 stops at the background.
      {"light on dark, uneven",
       RGB(200, 7, 0),
       RGB(50, 0, 0),
       {RGB(50, 1, 0), RGB(100, 3, 0), RGB(150, 5, 0), RGB(200, 7, 0), RGB(150, 5, 0), RGB(100, 3, 0)}},
      // A difference of one or two gives a step of 0: that channel keeps the band's value in
      // every stripe, whichever side of the background it lies.
      {"channels within two of the background",
       RGB(10, 1, 200),
       RGB(0, 0, 255),
       {RGB(1, 1, 254), RGB(4, 1, 236), RGB(7, 1, 218), RGB(10, 1, 200), RGB(7, 1, 218), RGB(4, 1, 236)}},
      {"every step 0",
       RGB(2, 101, 0),
       RGB(0, 100, 2),
       {RGB(2, 101, 0), RGB(2, 101, 0), RGB(2, 101, 0), RGB(2, 101, 0), RGB(2, 101, 0), RGB(2, 101, 0)}},
      {"band equals background",
       RGB(9, 9, 9),
       RGB(9, 9, 9),
       {RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSkinStatic bar;
    bar.SetColors(c.band, c.background);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bar.GetStripeColor(i), c.stripes[i]) << "stripe " << i;
  }
}

TEST(SkinStaticColors, AFreshBarHasTheHighlightBandOnWhite) {
  CSkinStatic bar;
  EXPECT_EQ(bar.GetBandColor(), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(bar.GetBackgroundColor(), RGB(255, 255, 255));
  EXPECT_EQ(bar.GetStripeColor(3), GetSysColor(COLOR_HIGHLIGHT));
}

class SkinStaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 140, 40), nullptr, 0));
    ASSERT_TRUE(m_bar.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 10, 120, 30), &m_parent, 1008));
    m_bar.SetColors(RGB(0, 0, 255), RGB(255, 255, 255));
    Pump();
  }
  void TearDown() override {
    m_bar.DestroyWindow();
    m_parent.DestroyWindow();
  }
  CWnd m_parent;
  CSkinStatic m_bar;
};

TEST_F(SkinStaticTest, AHundredPixelBarHasStripesOfSixteenAndALastOfTwenty) {
  for (int x = 0; x < 100; ++x) {
    const int stripe = std::min(x / 16, 5);
    EXPECT_EQ(PixelAt(m_bar, x, 0), Px(m_bar.GetStripeColor(stripe))) << "x " << x;
    EXPECT_EQ(PixelAt(m_bar, x, 19), Px(m_bar.GetStripeColor(stripe))) << "x " << x;
  }
  EXPECT_EQ(PixelAt(m_bar, 79, 5), Px(RGB(85, 85, 255)));    // stripe 4 ends at 80
  EXPECT_EQ(PixelAt(m_bar, 80, 5), Px(RGB(170, 170, 255)));  // the last stripe takes the 20 left
  EXPECT_EQ(PixelAt(m_bar, 99, 5), Px(RGB(170, 170, 255)));
}

TEST_F(SkinStaticTest, EachTickMovesTheColoursOneStripeRightUntilStopped) {
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  m_bar.StartAnimation(200);
  const COLORREF before[6] = {m_bar.GetStripeColor(0), m_bar.GetStripeColor(1), m_bar.GetStripeColor(2),
                              m_bar.GetStripeColor(3), m_bar.GetStripeColor(4), m_bar.GetStripeColor(5)};
  clock.Advance(199);
  Pump();
  EXPECT_EQ(PixelAt(m_bar, 50, 5), Px(RGB(0, 0, 255)));  // not yet
  for (int tick = 1; tick <= 7; ++tick) {
    clock.Advance(tick == 1 ? 1 : 200);
    Pump();
    for (int i = 0; i < 6; ++i) {
      const COLORREF expected = before[(i - tick % 6 + 6) % 6];
      EXPECT_EQ(m_bar.GetStripeColor(i), expected) << "tick " << tick << " stripe " << i;
      EXPECT_EQ(PixelAt(m_bar, i * 16 + 8, 5), Px(expected)) << "tick " << tick << " stripe " << i;
    }
  }
  // Restarting keeps one timer: one more step after the new interval, not two.
  m_bar.StartAnimation(100);
  m_bar.StartAnimation(100);
  clock.Advance(100);
  Pump();
  EXPECT_EQ(m_bar.GetStripeColor(0), before[(0 - 8 + 12) % 6]);
  m_bar.StopAnimation();
  clock.Advance(1000);
  Pump();
  EXPECT_EQ(m_bar.GetStripeColor(0), before[4]);
}

TEST(SkinStaticNoWindow, AnimationAndDrawingWithoutAWindowDoNothing) {
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  CSkinStatic bar;
  bar.StartAnimation(10);  // no thread timer may appear
  bar.DrawBands();
  bar.StopAnimation();
  clock.Advance(100);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

// The bar bound to the static control 1008 of a dialog laid out like the wait dialog, as the
// dialog binds it; the picture shows the stripes under the text.
constexpr UINT kBarDialog = 6101;
class BarDialog : public CDialog {
 public:
  BarDialog() : CDialog(kBarDialog) {}
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1008, m_bar); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    m_bar.SetColors(RGB(46, 70, 26), RGB(115, 148, 66));
    m_bar.StartAnimation(200);
    return TRUE;
  }
  CSkinStatic m_bar;
};

TEST(SkinStaticDialog, TheBarBoundToADialogControlPaintsItsStripes) {
  platform::DialogTemplate tmpl;
  tmpl.id = kBarDialog;
  tmpl.caption = "请稍候";
  tmpl.style = WS_POPUP | DS_SETFONT;
  tmpl.cx = 207;
  tmpl.cy = 45;
  platform::DialogItem text{WC_STATIC, "正在连接服务器，请稍候……", 1009, WS_VISIBLE, 17, 12, 174, 18};
  platform::DialogItem bar{WC_STATIC, "", 1008, WS_VISIBLE, 5, 32, 197, 9};
  tmpl.items = {text, bar};
  platform::RegisterDialogTemplate(tmpl);

  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  BarDialog dialog;
  ASSERT_TRUE(dialog.Create(kBarDialog));
  dialog.ShowWindow(SW_SHOW);
  Pump();
  ASSERT_NE(dialog.m_bar.m_hWnd, nullptr);
  CRect r;
  dialog.m_bar.GetClientRect(&r);
  const int stripe = r.Width() / 6;
  EXPECT_EQ(PixelAt(dialog.m_bar, stripe * 3 + 1, r.Height() / 2), Px(RGB(46, 70, 26)));
  EXPECT_EQ(PixelAt(dialog.m_bar, r.Width() - 1, r.Height() / 2), Px(RGB(92, 122, 52)));
  clock.Advance(200);
  Pump();
  EXPECT_EQ(PixelAt(dialog.m_bar, stripe * 4 + 1, r.Height() / 2), Px(RGB(46, 70, 26)));
  EXPECT_TRUE(widgets_test::SavePicture(dialog, "busy_bar.png"));
  dialog.DestroyWindow();
}

}  // namespace
