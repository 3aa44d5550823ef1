// The inert web view on the memory display: navigations through the before-navigate hook, the
// address painted as a link (an empty one paints the panel only), the link followed at a
// recording shell (http and https only, the hook asked first), the hand cursor over the link, and
// the view taking its frame's activation.
#include "platform/controls/web_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/display/display.h"
#include "platform/shell/shell.h"
#include "tests/support/test_output.h"

namespace {

using In = platform::DisplayInput;

// Drains the queue without waiting: PM_REMOVE takes each message out, and the loop ends when none
// is left. The tests call it after input and navigations, so that pending painting is done before
// pixels are read.
void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// A view whose hook writes down every address and cancels those that contain "stop" (all of them
// once told to).
class HookedView : public CHtmlView {
 public:
  std::vector<std::string> asked;
  bool cancelAll = false;

 protected:
  void OnBeforeNavigate2(const std::string& url, DWORD, const std::string&, const std::vector<std::uint8_t>&,
                         const std::string&, BOOL* cancel) override {
    // Written down before the decision, so a cancelled address is in the list too.
    asked.push_back(url);
    // The flag is only ever set to TRUE here; a navigation that may pass leaves it as the caller
    // gave it.
    if (cancelAll || url.find("stop") != std::string::npos) *cancel = TRUE;
  }
};

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display comes before the windows, because the tests read pixels from it and inject input
    // into it.
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::RegisterControls();
    // A fresh recording shell for each test starts with no addresses; the one it replaces is kept
    // for TearDown to put back.
    m_previousShell = platform::SetShell(std::make_unique<platform::RecordingShell>());
    // A bare popup has no caption or border, so its client area starts at its own corner. The view
    // inside takes 10..250 by 10..130, which is 240 x 120 pixels; hence the 10 added to
    // coordinates throughout.
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 140), nullptr, 0));
    m_view = new HookedView;  // a view: it deletes itself with its window
    ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 250, 130), &m_host, 7,
                               nullptr));
    Pump();
  }
  void TearDown() override {
    // Takes the child view with it, and the view then deletes itself, so m_view must not be used
    // after this line. The windows go while the recording shell is still in place.
    m_host.DestroyWindow();
    platform::SetShell(std::move(m_previousShell));
  }
  // The cast holds only between SetUp and TearDown, while the recording shell is installed.
  platform::RecordingShell& Shell() { return static_cast<platform::RecordingShell&>(platform::GetShell()); }
  // Counts the view's pixels of a colour inside and outside a rectangle of its client area.
  std::pair<int, int> CountPixels(COLORREF color, const RECT& area) {
    // The picture belongs to the top-level host and holds the child's pixels too, so the view's
    // (0, 0) is read at (10, 10).
    const platform::Surface* s = platform::GetWindowSurface(m_host.m_hWnd);
    int inside = 0, outside = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 240; ++x) {
        if (s->Pixel(10 + x, 10 + y) != platform::ColorToPixel(color)) continue;
        // PtInRect leaves out the right and bottom edges, and an empty rectangle holds no point,
        // so with one every match counts as outside.
        const POINT p{x, y};
        (PtInRect(&area, p) ? inside : outside) += 1;
      }
    }
    return {inside, outside};
  }
  // Takes a point in the view's client area and sends a move, a press and a release in the host's
  // coordinates: (3, 4) goes in as (13, 14).
  void Click(POINT p) {
    EXPECT_TRUE(platform::InjectInput(m_host.m_hWnd, In::MouseMove(10 + p.x, 10 + p.y)));
    EXPECT_TRUE(platform::InjectInput(m_host.m_hWnd, In::ButtonDown(1, 10 + p.x, 10 + p.y)));
    EXPECT_TRUE(platform::InjectInput(m_host.m_hWnd, In::ButtonUp(1, 10 + p.x, 10 + p.y)));
    Pump();
  }
  // Fills in the address alone and does not look at the result; a test that needs the answer calls
  // Navigate itself.
  void NavigateTo(const std::string& url) {
    platform::WebNavigation n;
    n.url = url;
    m_view->Navigate(n);
    Pump();
  }

  CWnd m_host;
  // Not owned: the view lives as long as its window.
  HookedView* m_view = nullptr;
  std::unique_ptr<platform::Shell> m_previousShell;
};

TEST_F(WebViewTest, ANavigationThatPassesTheHookBecomesThePageACancelledOneChangesNothing) {
  platform::WebNavigation n;
  n.url = "http://ads.example/a";
  n.flags = 4;
  n.target = "_self";
  n.headers = "X-Seat: 2\r\n";
  n.postData = {'a', '=', '1'};
  EXPECT_TRUE(m_view->Navigate(n));
  EXPECT_EQ(m_view->GetLocationURL(), "http://ads.example/a");
  const platform::WebNavigation& page = m_view->GetLastNavigation();
  EXPECT_EQ(page.flags, 4u);
  EXPECT_EQ(page.target, "_self");
  EXPECT_EQ(page.headers, "X-Seat: 2\r\n");
  EXPECT_EQ(page.postData, (std::vector<std::uint8_t>{'a', '=', '1'}));
  // Only the address changes. It contains "stop", so the hook cancels it: the count stays at 1
  // while the hook's list grows to two.
  n.url = "http://ads.example/stop";
  EXPECT_FALSE(m_view->Navigate(n));
  EXPECT_EQ(m_view->GetLocationURL(), "http://ads.example/a");
  EXPECT_EQ(m_view->GetNavigationCount(), 1);
  EXPECT_EQ(m_view->asked, (std::vector<std::string>{"http://ads.example/a", "http://ads.example/stop"}));
  EXPECT_TRUE(Shell().addresses.empty()) << "a navigation fetches and opens nothing";
}

TEST_F(WebViewTest, TheAddressIsOneWrappedLinkOnThePanelAndNoAddressPaintsThePanelOnly) {
  RECT none = m_view->GetLinkRect();
  EXPECT_TRUE(IsRectEmpty(&none));
  // With an empty rectangle all matches land in the second number; 240 * 120 there means that no
  // pixel of the view has another colour.
  auto [inside, outside] = CountPixels(CHtmlView::kPanelColor, RECT{});
  EXPECT_EQ(outside, 240 * 120) << "the panel alone";
  NavigateTo("http://ads.example.com/advert/window/7/kw.htm?seat=2&table=15&room=3&user=1234567");
  const RECT link = m_view->GetLinkRect();
  EXPECT_EQ(link.left, CHtmlView::kMargin);
  EXPECT_EQ(link.top, CHtmlView::kMargin);
  EXPECT_LE(link.right, 240 - CHtmlView::kMargin);
  EXPECT_GT(RectHeight(link), 20) << "the long address wraps to more than one line";
  std::tie(inside, outside) = CountPixels(CHtmlView::kLinkColor, link);
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
  // Underlined: the link colour runs unbroken along some row of the first line.
  const platform::Surface* s = platform::GetWindowSurface(m_host.m_hWnd);
  int longestRun = 0;
  for (int y = link.top; y < link.top + 16; ++y) {
    int run = 0;
    for (int x = link.left; x < link.right; ++x) {
      // A pixel of another colour sets the run back to 0. Letters leave gaps between them, so a
      // run longer than half the link's width has to be the underline.
      run = s->Pixel(10 + x, 10 + y) == platform::ColorToPixel(CHtmlView::kLinkColor) ? run + 1 : 0;
      longestRun = std::max(longestRun, run);
    }
  }
  EXPECT_GT(longestRun, RectWidth(link) / 2);
  EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("web_view.png")));
}

struct ClickCase {
  const char* name;
  const char* page;
  bool onLink;
  std::vector<std::string> opened;
  std::vector<std::string> asked;  // after the page's own navigation
};
// Makes gtest name a failing case by its label instead of dumping the bytes of the structure.
void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class WebViewClickTest : public WebViewTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(WebViewClickTest, AClickOnTheLinkIsANavigationThatOpensOnlyWebAddresses) {
  const ClickCase& c = GetParam();
  NavigateTo(c.page);
  // Drops the entry that the page's own navigation left, so the list holds only what the click
  // asks.
  m_view->asked.clear();
  const RECT link = m_view->GetLinkRect();
  // The second point is near the view's bottom right corner, far from the short addresses at the
  // top left.
  Click(c.onLink ? POINT{link.left + 3, link.top + 4} : POINT{200, 110});
  EXPECT_EQ(Shell().addresses, c.opened);
  EXPECT_EQ(m_view->asked, c.asked);
  EXPECT_EQ(m_view->GetLocationURL(), c.page) << "the page stays";
}

// The capital HTTPS case shows that the scheme is matched without regard to case and the address
// is passed on unchanged. The file address reaches the hook but not the shell, so passing the hook
// is not enough to be opened.
INSTANTIATE_TEST_SUITE_P(
    Clicks, WebViewClickTest,
    ::testing::Values(
        ClickCase{"http", "http://x/y", true, {"http://x/y"}, {"http://x/y"}},
        ClickCase{"https", "HTTPS://x/y", true, {"HTTPS://x/y"}, {"HTTPS://x/y"}},
        ClickCase{"beside the link", "http://x/y", false, {}, {}},
        ClickCase{"a file address is refused", "file:///etc/passwd", true, {}, {"file:///etc/passwd"}}));

TEST_F(WebViewTest, TheHookStopsAFollowedLinkAndTheHandShowsOverTheLinkOnly) {
  NavigateTo("http://x/y");
  m_view->asked.clear();
  m_view->cancelAll = true;
  const RECT link = m_view->GetLinkRect();
  Click(POINT{link.left + 2, link.top + 4});
  EXPECT_EQ(m_view->asked, std::vector<std::string>{"http://x/y"});
  EXPECT_TRUE(Shell().addresses.empty()) << "the hook cancelled the click's navigation";
  // The lParam of WM_SETCURSOR: the hit-test code in the low word, the mouse message in the high
  // word.
  const LPARAM hit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  // The pointer is moved first because WM_SETCURSOR carries no position of its own.
  ASSERT_TRUE(platform::InjectInput(m_host.m_hWnd, In::MouseMove(10 + link.left + 2, 10 + link.top + 4)));
  Pump();
  m_view->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_view->m_hWnd), hit);
  EXPECT_EQ(::GetCursor(), LoadCursor(nullptr, IDC_HAND));
  // These are host coordinates, so the point is (190, 100) in the view: still inside it, but off
  // the link.
  ASSERT_TRUE(platform::InjectInput(m_host.m_hWnd, In::MouseMove(200, 110)));
  Pump();
  m_view->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_view->m_hWnd), hit);
  EXPECT_NE(::GetCursor(), LoadCursor(nullptr, IDC_HAND));
}

// Uses no fixture, so it sets its own display and sends the activation message by hand instead of
// clicking.
TEST(WebViewFrame, AClickActivationMakesTheViewItsFramesActiveView) {
  platform::SetDisplay(platform::CreateDisplayBackend("memory"));
  auto* frame = new CFrameWnd;  // frames delete themselves with their window
  ASSERT_TRUE(frame->CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  auto* view = new CHtmlView;
  ASSERT_TRUE(
      view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), frame, 1, nullptr));
  EXPECT_EQ(view->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0), MA_ACTIVATE);
  EXPECT_EQ(frame->GetActiveView(), view);
  // Ends both objects, since the view's window is a child of the frame; neither pointer is valid
  // afterwards.
  frame->DestroyWindow();
}

}  // namespace
