// Pop-up menus as a person uses them, on the memory display: hover and click choose, a submenu
// opens on hover, arrows with Enter choose, Escape and a press elsewhere dismiss, and owner-drawn
// items are measured and drawn by the CMenu that holds them (PNG written).
#include "platform/controls/popup_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/display/display.h"
#include "tests/support/test_output.h"

namespace {

using In = platform::DisplayInput;
constexpr UINT kStep = WM_USER + 40;

// Runs a script of steps inside the menu's loop: each step is posted, so what a step injects is
// handled before the next one runs.
class Driver : public CWnd {
 public:
  // The steps usually capture locals of the test by reference, so they must not run after the test
  // has ended. A script has to finish by choosing an item or dismissing the menu, or the menu's
  // loop would go on waiting.
  std::vector<std::function<void()>> steps;
  // Index of the step to run next. A test that plays a second script sets it back to 0 first, or
  // the new steps would be passed over.
  size_t next = 0;
  // Has to be called before Track, which does not return until the menu closes. The posted message
  // waits in the queue until the menu's own loop dispatches it.
  void Start() { PostMessage(kStep); }
  BOOL OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != kStep) return FALSE;
    // The index moves on before the step runs, so a step that dispatches messages itself cannot
    // start again.
    if (next < steps.size()) steps[next++]();
    if (next < steps.size()) PostMessage(kStep);
    *result = 0;
    return TRUE;
  }
};

// Answers the menu's measure and draw requests and records them, so the test can check which items
// were asked for and in which state.
class OwnerDrawnMenu : public CMenu {
 public:
  std::vector<UINT> measured, drawn;
  std::vector<UINT> drawnStates;
  void MeasureItem(MEASUREITEMSTRUCT* item) override {
    measured.push_back(item->itemID);
    // The test computes the menu's window size and the click positions from this 120 by 24.
    item->itemWidth = 120;
    item->itemHeight = 24;
  }
  void DrawItem(DRAWITEMSTRUCT* item) override {
    drawn.push_back(item->itemID);
    drawnStates.push_back(item->itemState);
    // The selected item gets its own colour, which makes the hover visible in the saved picture.
    // The brush is made for each call and freed right after the fill.
    HBRUSH b = CreateSolidBrush((item->itemState & ODS_SELECTED) ? RGB(255, 200, 0) : RGB(200, 230, 255));
    FillRect(item->hDC, &item->rcItem, b);
    DeleteObject(b);
    SetBkMode(item->hDC, TRANSPARENT);
    // A copy is indented for the text, so the background still fills the whole item.
    RECT t = item->rcItem;
    t.left += 8;
    const std::string text = "画出来的 " + std::to_string(item->itemID);
    DrawText(item->hDC, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER);
  }
};

class PopupMenuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::RegisterControls();
  }
  void SetUp() override {
    ASSERT_TRUE(
        m_owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(m_menu.CreatePopupMenu());
    m_sub = CreatePopupMenu();
    AppendMenu(m_sub, MF_STRING, 201, "子项一");
    AppendMenu(m_sub, MF_STRING, 202, "子项二");
    // The positions used by the tests follow from this order: 0 is command 101, 1 the separator, 2
    // the greyed 102, 3 the submenu and 4 the checked 103.
    m_menu.AppendMenu(MF_STRING, 101, "打开\tCtrl+O");
    m_menu.AppendMenu(MF_SEPARATOR);
    m_menu.AppendMenu(MF_STRING | MF_GRAYED, 102, "不能用");
    m_menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(m_sub), "更多");
    m_menu.AppendMenu(MF_STRING | MF_CHECKED, 103, "选中的");
    m_menu.SetDefaultItem(101);
  }
  void TearDown() override { m_owner.DestroyWindow(); }

  // The y of the centre of item i of a level (all text items here are the menu's height; a
  // separator is 9 pixels).
  static int ItemY(int i) {
    // Starts below a 2-pixel frame and adds the heights above the item, with index 1 as the
    // separator. With h = 19, item 3 starts at 2 + 19 + 9 + 19 = 49 and its centre is 58. That
    // rule describes the main menu; in the submenu the tests aim only at item 0.
    const int h = std::max(GetSystemMetrics(SM_CYMENU), 19);
    int y = 2;
    for (int k = 0; k < i; ++k) y += k == 1 ? 9 : h;
    return y + (i == 1 ? 4 : h / 2);
  }
  // Depth 0 is the menu itself and 1 the submenu opened from it.
  void Move(int depth, int item) {
    ASSERT_TRUE(platform::InjectInput(platform::GetPopupMenuWindow(depth), In::MouseMove(30, ItemY(item))));
  }
  void ClickItem(int depth, int item) {
    // The handle is taken once and checked, so the move, press and release all go to the same
    // window.
    HWND w = platform::GetPopupMenuWindow(depth);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(platform::InjectInput(w, In::MouseMove(30, ItemY(item))));
    ASSERT_TRUE(platform::InjectInput(w, In::ButtonDown(1, 30, ItemY(item))));
    ASSERT_TRUE(platform::InjectInput(w, In::ButtonUp(1, 30, ItemY(item))));
  }
  void KeyTo(int depth, UINT key) {
    ASSERT_TRUE(platform::InjectInput(platform::GetPopupMenuWindow(depth), In::KeyDown(key)));
  }
  // With TPM_RETURNCMD the result is the chosen command, or 0 when the menu was dismissed; without
  // it the result only says whether the call succeeded.
  int Track(UINT flags = TPM_RETURNCMD) { return m_menu.TrackPopupMenu(flags, 100, 50, &m_owner); }

  Driver m_owner;
  CMenu m_menu;
  HMENU m_sub = nullptr;
};

TEST_F(PopupMenuTest, HoverAndClickChooseAnItem) {
  m_owner.steps = {[&] { ClickItem(0, 4); }};
  m_owner.Start();
  EXPECT_EQ(Track(), 103);
  EXPECT_EQ(platform::GetPopupMenuWindow(0), nullptr);  // the window went with the run
  // A greyed item and a separator choose nothing; Escape then dismisses.
  m_owner.next = 0;
  // Neither click may close the menu, otherwise the Escape step would find no window at depth 0.
  m_owner.steps = {[&] { ClickItem(0, 2); }, [&] { ClickItem(0, 1); }, [&] { KeyTo(0, VK_ESCAPE); }};
  m_owner.Start();
  EXPECT_EQ(Track(), 0);
}

TEST_F(PopupMenuTest, HoveringASubmenuOpensItAndItsItemIsChosen) {
  HWND submenu = nullptr;
  m_owner.steps = {[&] { Move(0, 3); },
                   [&] {
                     // Looked up in a step of its own, because the submenu opens while the loop
                     // handles the hover injected by the step before.
                     submenu = platform::GetPopupMenuWindow(1);
                     ASSERT_NE(submenu, nullptr);
                     const platform::Surface* s = platform::GetWindowSurface(platform::GetPopupMenuWindow(0));
                     ASSERT_NE(s, nullptr);
                     // Both windows are painted now, so the saved pictures show their current
                     // state.
                     UpdateWindow(platform::GetPopupMenuWindow(0));
                     UpdateWindow(submenu);
                     EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("popup_menu.png")));
                     EXPECT_TRUE(platform::SaveSurfacePng(*platform::GetWindowSurface(submenu),
                                                          testsupport::TestOutputFile("popup_submenu.png")));
                     ClickItem(1, 0);
                   }};
  m_owner.Start();
  EXPECT_EQ(Track(), 201);
}

TEST_F(PopupMenuTest, KeysMoveChooseAndEnterSubmenus) {
  // Down, down: the greyed item (the separator skipped), which Enter does not choose.
  m_owner.steps = {[&] { KeyTo(0, VK_DOWN); }, [&] { KeyTo(0, VK_DOWN); }, [&] { KeyTo(0, VK_RETURN); },
                   [&] { EXPECT_NE(platform::GetPopupMenuWindow(0), nullptr); },
                   [&] { KeyTo(0, VK_ESCAPE); }};
  m_owner.Start();
  EXPECT_EQ(Track(), 0);
  // Down, down, down lands on the submenu; Right opens it on its first item; Down, Enter.
  m_owner.next = 0;
  // The highlight goes 0, 2, 3 as the separator is skipped. Right opens the submenu on 201, and
  // one Down moves to 202.
  m_owner.steps = {[&] { KeyTo(0, VK_DOWN); },  [&] { KeyTo(0, VK_DOWN); }, [&] { KeyTo(0, VK_DOWN); },
                   [&] { KeyTo(0, VK_RIGHT); }, [&] { KeyTo(1, VK_DOWN); }, [&] { KeyTo(1, VK_RETURN); }};
  m_owner.Start();
  EXPECT_EQ(Track(), 202);
  // Escape closes the submenu first, then the menu.
  m_owner.next = 0;
  m_owner.steps = {[&] { Move(0, 3); },
                   [&] { KeyTo(1, VK_ESCAPE); },
                   [&] { EXPECT_EQ(platform::GetPopupMenuWindow(1), nullptr); },
                   [&] { KeyTo(0, VK_UP); },
                   [&] { KeyTo(0, VK_UP); },
                   [&] { KeyTo(0, VK_RETURN); }};
  m_owner.Start();
  EXPECT_EQ(Track(), 101) << "up twice from the submenu's item: the greyed item, then the first";
}

TEST_F(PopupMenuTest, APressElsewhereDismissesAndWithoutReturnCmdTheOwnerIsTold) {
  // The menu opens at (100, 50), so a press at (5, 5) in the owner falls outside it.
  m_owner.steps = {[&] { ASSERT_TRUE(platform::InjectInput(m_owner, In::ButtonDown(1, 5, 5))); }};
  m_owner.Start();
  EXPECT_EQ(Track(), 0);
  m_owner.next = 0;
  m_owner.steps = {[&] { ClickItem(0, 0); }};
  m_owner.Start();
  EXPECT_TRUE(Track(TPM_RIGHTBUTTON));
}

TEST_F(PopupMenuTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheirMenuObject) {
  OwnerDrawnMenu drawn;
  ASSERT_TRUE(drawn.CreatePopupMenu());
  // For an owner-drawn item this argument is a value of the program's own and not a text, hence
  // the cast number.
  drawn.AppendMenu(MF_OWNERDRAW, 301, reinterpret_cast<const char*>(1));
  drawn.AppendMenu(MF_OWNERDRAW | MF_GRAYED, 302, reinterpret_cast<const char*>(2));
  m_owner.steps = {
      [&] {
        HWND w = platform::GetPopupMenuWindow(0);
        RECT r;
        GetClientRect(w, &r);
        // The frame adds 2 pixels on each side: 120 + 4 = 124 wide and 2 * 24 + 4 = 52 high.
        EXPECT_EQ(r.right, 120 + 4);
        EXPECT_EQ(r.bottom, 2 * 24 + 4);
        // y = 14 is the centre of the first item: 2 for the frame and half of its 24 pixels.
        ASSERT_TRUE(platform::InjectInput(w, In::MouseMove(30, 2 + 12)));
      },
      [&] {
        // The hover from the step before is painted here, ahead of the click, so DrawItem is
        // called with the selected state while the menu is still open.
        UpdateWindow(platform::GetPopupMenuWindow(0));
        EXPECT_TRUE(platform::SaveSurfacePng(*platform::GetWindowSurface(platform::GetPopupMenuWindow(0)),
                                             testsupport::TestOutputFile("popup_owner_drawn.png")));
        HWND w = platform::GetPopupMenuWindow(0);
        ASSERT_TRUE(platform::InjectInput(w, In::ButtonDown(1, 30, 2 + 12)));
        ASSERT_TRUE(platform::InjectInput(w, In::ButtonUp(1, 30, 2 + 12)));
      }};
  m_owner.Start();
  EXPECT_EQ(drawn.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &m_owner), 301);
  // Each item is measured exactly once, in menu order.
  EXPECT_EQ(drawn.measured, (std::vector<UINT>{301, 302}));
  ASSERT_FALSE(drawn.drawn.empty());
  bool sawSelected = false, sawGrayed = false;
  // An item may be drawn several times as its state changes, so it is enough that one of its
  // drawings had the expected state.
  for (size_t i = 0; i < drawn.drawn.size(); ++i) {
    sawSelected |= drawn.drawn[i] == 301 && (drawn.drawnStates[i] & ODS_SELECTED);
    sawGrayed |= drawn.drawn[i] == 302 && (drawn.drawnStates[i] & ODS_GRAYED);
  }
  EXPECT_TRUE(sawSelected);
  EXPECT_TRUE(sawGrayed);
}

// A menu opened at a screen edge lies wholly on the screen, a right-aligned one too.
TEST_F(PopupMenuTest, AMenuOpenedAtAScreenEdgeStaysOnTheScreen) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    int x, y;
    // The first case would run off the right and bottom edges, the second off the left because the
    // menu extends leftwards from x = 3, and the third starts beyond the top left corner.
    UINT flags;
  } const cases[] = {{screenW - 5, screenH - 5, 0}, {3, 4, TPM_RIGHTALIGN}, {-50, -50, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << (c.flags ? " right-aligned" : ""));
    RECT r{};
    m_owner.next = 0;
    m_owner.steps = {[&] {
      // Measured from inside the loop, since the window is gone once TrackPopupMenu returns.
      GetWindowRect(platform::GetPopupMenuWindow(0), &r);
      KeyTo(0, VK_ESCAPE);
    }};
    m_owner.Start();
    EXPECT_EQ(m_menu.TrackPopupMenu(TPM_RETURNCMD | c.flags, c.x, c.y, &m_owner), 0);
    // An r still at its initial zeros would pass the edge check below, so this proves that a real
    // window was measured.
    EXPECT_GT(r.right - r.left, 40);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= screenW && r.bottom <= screenH)
        << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
  }
}

}  // namespace
