// The link label: what attaching takes (style, address, tooltip, cursor), the colours it asks for,
// hover with capture and the colour change at once, the click going to the parent, the cursor, and
// the tooltip showing the address (PNG of both looks written).
#include "widgets/hyperlink_static.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/clock.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using widgets_test::PixelAt;
using widgets_test::Pump;
using widgets_test::Px;
using In = platform::DisplayInput;

constexpr COLORREF kLink = RGB(0, 0, 238), kHover = RGB(210, 30, 30), kBack = RGB(250, 248, 240);

// A framework parent with a light background that counts the labels' clicks.
class Host : public CWnd {
 public:
  BOOL OnEraseBkgnd(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, kBack);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    if (HIWORD(wParam) == STN_CLICKED) m_clicks.push_back(LOWORD(wParam));
    return TRUE;
  }
  std::vector<int> m_clicks;
};

int CountPixels(HWND hwnd, COLORREF color) {
  CRect r;
  GetClientRect(hwnd, &r);
  int n = 0;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) n += PixelAt(hwnd, x, y) == Px(color);
  return n;
}

class HyperLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 240, 60), nullptr, 0));
    ASSERT_TRUE(m_link.Create("Help", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &m_host, 21));
    m_link.SetColors(kLink, RGB(85, 26, 139), kHover);
    Pump();
  }
  void TearDown() override { m_host.DestroyWindow(); }
  void Play(const In& in) {
    EXPECT_TRUE(platform::InjectInput(m_host, in));
    Pump();
  }
  Host m_host;
  CHyperLinkStatic m_link;
};

TEST_F(HyperLinkTest, AttachingTakesNotifyTheAddressAsTooltipAndTheHandCursor) {
  EXPECT_TRUE(m_link.GetStyle() & SS_NOTIFY);
  EXPECT_EQ(m_link.GetAddress(), "Help");
  ASSERT_NE(m_link.GetTooltip()->m_hWnd, nullptr);
  EXPECT_EQ(m_link.GetTooltip()->GetToolCount(), 1);
  EXPECT_EQ(m_link.GetTooltip()->GetText(&m_link, CHyperLinkStatic::kToolId), "Help");
  EXPECT_EQ(m_link.GetLinkCursor(), LoadCursor(nullptr, IDC_HAND));
  CHyperLinkStatic fresh;
  EXPECT_EQ(fresh.GetLinkColor(), RGB(0, 0, 238));
  EXPECT_EQ(fresh.GetVisitedColor(), RGB(85, 26, 139));
  EXPECT_EQ(fresh.GetHoverColor(), GetSysColor(COLOR_HIGHLIGHT));
  fresh.SetColors(RGB(1, 2, 3), RGB(4, 5, 6), CHyperLinkStatic::kHoverIsHighlight);
  EXPECT_EQ(fresh.GetHoverColor(), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(HyperLinkTest, HoverColourWhileOverLinkColourAtOnceWhenTheMouseLeaves) {
  EXPECT_GT(CountPixels(m_link, kLink), 0);
  EXPECT_EQ(CountPixels(m_link, kHover), 0);
  EXPECT_TRUE(widgets_test::SavePicture(m_host, "hyperlink_link.png"));
  Play(In::MouseMove(20, 15));
  EXPECT_TRUE(m_link.IsHovering());
  EXPECT_EQ(::GetCapture(), m_link.m_hWnd);
  EXPECT_GT(CountPixels(m_link, kHover), 0);
  EXPECT_EQ(CountPixels(m_link, kLink), 0);
  Play(In::MouseMove(60, 25));  // still over it: nothing changes
  EXPECT_TRUE(m_link.IsHovering());
  EXPECT_TRUE(widgets_test::SavePicture(m_host, "hyperlink_hover.png"));
  // Out of the label: the captured move ends the hover and repaints within the message.
  m_link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(150, 5));
  EXPECT_FALSE(m_link.IsHovering());
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_GT(CountPixels(m_link, kLink), 0);
  EXPECT_EQ(CountPixels(m_link, kHover), 0);
}

TEST_F(HyperLinkTest, ACaptureTakenAwayEndsTheHover) {
  Play(In::MouseMove(20, 15));
  ASSERT_TRUE(m_link.IsHovering());
  m_host.SetCapture();
  EXPECT_FALSE(m_link.IsHovering());
  EXPECT_EQ(CountPixels(m_link, kHover), 0);
  ::ReleaseCapture();
}

TEST_F(HyperLinkTest, AClickOnlyTellsTheParent) {
  Play(In::MouseMove(20, 15));
  Play(In::ButtonDown(1, 20, 15));
  Play(In::ButtonUp(1, 20, 15));
  EXPECT_EQ(m_host.m_clicks, std::vector<int>{21});
}

TEST_F(HyperLinkTest, TheCursorIsShownOnlyWhenOneIsSet) {
  const LPARAM hit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  EXPECT_TRUE(m_link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_link.m_hWnd), hit));
  EXPECT_EQ(::GetCursor(), LoadCursor(nullptr, IDC_HAND));
  m_link.SetLinkCursor(nullptr);
  EXPECT_FALSE(m_link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_link.m_hWnd), hit));
}

// New colours show at once on a label that exists, the text drawn over the parent's background
// (no text cell painted behind it).
TEST_F(HyperLinkTest, NewColoursRepaintTheLabelOverItsParentsBackground) {
  constexpr COLORREF kGreen = RGB(0, 128, 0);
  m_link.SetColors(kGreen, RGB(85, 26, 139), kHover);
  Pump();
  EXPECT_GT(CountPixels(m_link, kGreen), 0);
  EXPECT_EQ(CountPixels(m_link, kLink), 0);
  EXPECT_EQ(CountPixels(m_link, GetSysColor(COLOR_3DFACE)), 0);  // no text cell behind the text
  EXPECT_EQ(PixelAt(m_link, 99, 19), Px(kBack));
}

// A cursor given before the label is attached is the one it shows, not the hand.
TEST_F(HyperLinkTest, ACursorSetBeforeAttachingIsKept) {
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  CHyperLinkStatic other;
  other.SetLinkCursor(arrow);
  ASSERT_TRUE(other.Create("Rules", WS_CHILD | WS_VISIBLE, CRect(120, 10, 220, 30), &m_host, 23));
  EXPECT_EQ(other.GetLinkCursor(), arrow);
}

// The label draws with its own copy of the font it had when attached: the caller's font may go.
TEST_F(HyperLinkTest, TheLabelDrawsWithItsOwnCopyOfItsFont) {
  CFont given;
  ASSERT_TRUE(given.CreateFont(-18, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体"));
  HWND hwnd = CreateWindowEx(0, WC_STATIC, "帮助", WS_CHILD | WS_VISIBLE, 120, 10, 100, 40, m_host, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ::SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(given.m_hObject), FALSE);
  CHyperLinkStatic big;
  ASSERT_TRUE(big.SubclassWindow(hwnd));
  ASSERT_NE(big.GetFont(), nullptr);
  EXPECT_NE(big.GetFont()->m_hObject, given.m_hObject);
  LOGFONT copy;
  ASSERT_TRUE(big.GetFont()->GetLogFont(&copy));
  EXPECT_EQ(copy.lfHeight, -18);
  EXPECT_EQ(copy.lfWeight, FW_BOLD);
  // The label leaves its background to the parent: repaint both, as the parent's own repaint does.
  auto repaint = [this] {
    m_host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
  };
  repaint();
  const int before = CountPixels(big, kLink);
  EXPECT_GT(before, 0);
  given.DeleteObject();
  repaint();
  EXPECT_EQ(CountPixels(big, kLink), before);
}

TEST_F(HyperLinkTest, TheTooltipShowsTheAddressWhenTheMouseRests) {
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  Play(In::MouseMove(20, 15));
  clock.Advance(platform::kTooltipDelayMs + 10);
  Pump();
  CToolTipCtrl* tip = m_link.GetTooltip();
  EXPECT_TRUE(tip->IsWindowVisible());
  EXPECT_EQ(tip->GetWindowText(), "Help");
}

}  // namespace
