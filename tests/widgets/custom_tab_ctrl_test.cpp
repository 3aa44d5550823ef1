// The tab strip: inserting and its limits, the geometry of tabs and their polygons with a fake
// text measure, which buttons show, the mouse through the display's input road with a parent
// that notes every notification, holding a scroll button on the fake clock, highlighting, docking
// on WM_SIZEPARENT, caption editing in its own loop (also when a posted close destroys everything
// or a quit arrives meanwhile), and the strips as a person sees them (PNGs).
#include "widgets/custom_tab_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/window/size_parent.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using widgets_test::Pump;
using In = platform::DisplayInput;

// Drives the tab strip in a parent window and checks its layout, state and notifications. The
// fixture installs a fixed text measure and creates Host, and Make fills a strip; input goes
// through InjectInput, and Pump lets strip and parent handle it before the checks. Host keeps
// copies of the notifications and also plays the user while a caption is edited, because EditLabel
// blocks in its own message loop. Whatever should happen inside that loop must therefore be posted
// before it starts. Two further parents free their strip while such a loop is still running.
constexpr int kTabId = 1096;
constexpr UINT kTypeAndEnter = WM_APP + 1;

// Skips UTF-8 continuation bytes (10xxxxxx), so a character counts once however many bytes it has:
// "bb" gives 20, and the three bytes of "积" give 10. The layout numbers in the tests rest on this.
int TenPerCharacter(const std::string& caption) {
  int n = 0;
  for (const char c : caption) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return 10 * n;
}

// Holds its own copies of the notification's fields, so that a test can read them long after the
// strip's structure is gone.
struct Note {
  int code;
  int index;
  std::string caption;
  DWORD data;
  RECT text;
  POINT point;
};

// A parent that notes the strip's notifications; code 4 is answered from m_refusals first.
class Host : public CWnd {
 public:
  BOOL OnEraseBkgnd(CDC* dc) override {  // a pane's face under the strips
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    return TRUE;
  }
  // Strips with another id are turned away here, so the extra ones in the picture test, kTabId + 1
  // and + 2, leave no notes.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    const auto* n = reinterpret_cast<const CustomTabNotify*>(lParam);
    if (n->hdr.idFrom != kTabId) return FALSE;
    m_notes.push_back(
        Note{static_cast<int>(n->hdr.code), n->index, n->caption, n->data, n->textRect, n->point});
    *result = 0;
    // A result of 1 refuses the new caption and keeps the editor open. The count drops first, so
    // with m_refusals = 1 the Enter posted here leads to a second question, which gets 0 and ends
    // the editing.
    if (static_cast<int>(n->hdr.code) == CTCN_LABELUPDATE && m_refusals > 0) {
      --m_refusals;
      *result = 1;
      ::PostMessage(m_editor, WM_KEYDOWN, VK_RETURN, 0);  // the user presses Enter again
    }
    return TRUE;
  }
  // Types into the open editor on behalf of the test. The message has to be dispatched while the
  // caption is being edited: without an editor it is consumed, but nothing is typed and no key is
  // posted.
  BOOL OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != kTypeAndEnter || !m_tab) return FALSE;
    CEdit* editor = m_tab->GetEditor();
    if (editor) {
      // Kept for OnNotify, which needs the window to post the repeated Enter after a refusal.
      m_editor = editor->m_hWnd;
      editor->ReplaceSel(m_typed);
      ::PostMessage(m_editor, WM_KEYDOWN, m_finalKey, 0);
    }
    *result = 0;
    return TRUE;
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Note& n : m_notes) codes.push_back(n.code);
    return codes;
  }
  std::vector<Note> m_notes;
  CCustomTabCtrl* m_tab = nullptr;
  std::string m_typed;
  // VK_RETURN offers the typed text to the parent, VK_ESCAPE drops it.
  UINT m_finalKey = VK_RETURN;
  int m_refusals = 0;
  HWND m_editor = nullptr;
};

// The text measure is set on the class, not on one strip, so it also applies to strips a test
// creates itself, and TearDown has to take it back or later tests would measure with it too.
class TabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CCustomTabCtrl::SetTextMeasure(&TenPerCharacter);
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 80), nullptr, 0));
    m_host.m_tab = &m_tab;
  }
  // The windows go while m_host and m_tab are both still alive; the members themselves are
  // destroyed only afterwards, m_tab first.
  void TearDown() override {
    CCustomTabCtrl::SetTextMeasure(nullptr);
    m_host.DestroyWindow();
  }
  // Item i gets the data 100 + i, which lets a notification be matched to its tab: the second tab
  // carries 101. The parent is always m_host and the id kTabId, so notifications of any strip made
  // here are noted.
  void Make(CCustomTabCtrl& tab, DWORD style, const CRect& rect, const std::vector<std::string>& captions) {
    ASSERT_TRUE(
        tab.Create(CCustomTabCtrl::kClassName, "", WS_CHILD | WS_VISIBLE | style, rect, &m_host, kTabId));
    for (size_t i = 0; i < captions.size(); ++i)
      ASSERT_EQ(tab.InsertItem(static_cast<int>(i), captions[i], static_cast<DWORD>(100 + i)),
                static_cast<int>(i));
    Pump();
  }
  void Make(DWORD style, const CRect& rect, const std::vector<std::string>& captions) {
    Make(m_tab, style, rect, captions);
  }
  // The client point of a strip point (horizontal strips: the same).
  void Click(POINT p, int clicks = 1, int button = 1) {
    // The move comes first so that the strip has the mouse over the point before the press. Button
    // 1 is the left and 3 the right one; clicks = 2 makes the press a double click.
    EXPECT_TRUE(platform::InjectInput(m_tab, In::MouseMove(p.x, p.y)));
    EXPECT_TRUE(platform::InjectInput(m_tab, In::ButtonDown(button, p.x, p.y, clicks)));
    EXPECT_TRUE(platform::InjectInput(m_tab, In::ButtonUp(button, p.x, p.y)));
    Pump();
  }
  // Aims at the text rather than the whole tab, because neighbours overlap at their slanted edges:
  // in a strip of "a" and "bb" the tabs cover 0..34 and 24..68, while the texts cover 10..24 and
  // 34..58. The fixed y of 10 suits strips 20 pixels high.
  POINT CentreOf(int tab) {
    const RECT& r = m_tab.GetItem(tab)->text;
    return POINT{(r.left + r.right) / 2, 10};
  }
  POINT CentreOf(CCustomTabCtrl::Button b) {
    const RECT r = m_tab.GetButtonRect(b);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  Host m_host;
  CCustomTabCtrl m_tab;
};

TEST_F(TabTest, InsertingChecksIndexAndLengthAndKeepsTheSelectedTab) {
  Make(CTCS_AUTOHIDEBUTTONS, CRect(0, 0, 400, 20), {"a", "b"});
  // The longest caption taken has 29 characters; one more is refused and leaves the item count as
  // it was, so the next insertion is at 3 again.
  EXPECT_EQ(m_tab.InsertItem(2, std::string(29, 'x')), 2);
  EXPECT_EQ(m_tab.InsertItem(3, std::string(30, 'x')), CTCERR_TEXTTOOLONG);
  std::string chinese;
  for (int i = 0; i < 29; ++i) chinese += "积";
  // 29 characters, but 87 bytes in UTF-8.
  EXPECT_EQ(m_tab.InsertItem(3, chinese), 3);  // characters count, not bytes
  // Four items are in, so 4 would append and 5 would leave a gap.
  EXPECT_EQ(m_tab.InsertItem(5, "late"), CTCERR_INDEXOUTOFRANGE);
  EXPECT_EQ(m_tab.InsertItem(-1, "early"), CTCERR_INDEXOUTOFRANGE);
  EXPECT_EQ(m_tab.SetCurSel(0), 0);
  EXPECT_EQ(m_tab.InsertItem(0, "first"), 0);
  // The insertion before the selected tab pushed it from 0 to 1; the selection follows the tab,
  // not the index.
  EXPECT_EQ(m_tab.GetCurSel(), 1);
  EXPECT_EQ(m_tab.GetItem(1)->caption, "a");
  EXPECT_EQ(m_tab.SetItemData(5, 7), CTCERR_INDEXOUTOFRANGE);
  EXPECT_EQ(m_tab.SetItemData(4, 7), 0);
  EXPECT_EQ(m_tab.GetItem(4)->data, 7u);
  EXPECT_EQ(m_tab.SetCurSel(9), CTCERR_INDEXOUTOFRANGE);
  // Make does not pass this style, so the strip has added it itself.
  EXPECT_TRUE(m_tab.GetStyle() & WS_CLIPCHILDREN);
}

TEST_F(TabTest, TabsAndTheirPolygonsFollowTheCaptionWidths) {
  // With a height of 20 a full tab is 10 + text + 4 + 10 wide, and the next one starts 10 before
  // its end. So "a" takes 0..34, "bb" 24..68 and "ccc" 58..112.
  struct Case {
    const char* name;
    DWORD style;
    int width;
    int select;
    int scroll;  // RecalcLayout(1) this often
    int tab;
    RECT rect;
    // The outline has six points in each case. A selected or last tab runs out to its right edge
    // (68, 112); one lying under its neighbour turns back at the bend, so tab 0 ends at 25 and not
    // at 34. Stubs have fewer corners and repeat their last point to fill the six.
    std::vector<POINT> points;
  } const cases[] = {
      {"full under the next, bottom",
       CTCS_AUTOHIDEBUTTONS,
       400,
       1,
       0,
       0,
       {0, 1, 34, 19},
       {{0, 1}, {4, 9}, {9, 19}, {25, 19}, {30, 9}, {25, 1}}},
      {"full selected, bottom",
       CTCS_AUTOHIDEBUTTONS,
       400,
       1,
       0,
       1,
       {24, 1, 68, 19},
       {{24, 1}, {28, 9}, {33, 19}, {59, 19}, {64, 9}, {68, 1}}},
      {"full last, bottom",
       CTCS_AUTOHIDEBUTTONS,
       400,
       1,
       0,
       2,
       {58, 1, 112, 19},
       {{58, 1}, {62, 9}, {67, 19}, {103, 19}, {108, 9}, {112, 1}}},
      {"full under the next, top",
       CTCS_AUTOHIDEBUTTONS | CTCS_TOP,
       400,
       1,
       0,
       0,
       {0, 0, 34, 18},
       {{0, 19}, {4, 9}, {9, 0}, {25, 0}, {30, 9}, {25, 19}}},
      {"full selected, top",
       CTCS_AUTOHIDEBUTTONS | CTCS_TOP,
       400,
       1,
       0,
       1,
       {24, 0, 68, 18},
       {{24, 19}, {28, 9}, {33, 0}, {59, 0}, {64, 9}, {68, 19}}},
      // A narrow strip with previous and next (37 pixels): scrolled once, tab 0 is a stub.
      {"stub of the selected, bottom",
       0,
       100,
       0,
       1,
       0,
       {37, 1, 47, 19},
       {{37, 1}, {37, 19}, {46, 1}, {46, 1}, {46, 1}, {46, 1}}},
      {"stub of another, bottom",
       0,
       100,
       2,
       0,
       1,
       {37, 1, 47, 19},
       {{37, 1}, {41, 9}, {37, 19}, {37, 19}, {37, 19}, {37, 19}}},
      {"stub of the selected, top",
       CTCS_TOP,
       100,
       0,
       1,
       0,
       {37, 1, 47, 19},
       {{37, 20}, {37, 1}, {46, 20}, {46, 20}, {46, 20}, {46, 20}}},
      {"stub of another, top",
       CTCS_TOP,
       100,
       2,
       0,
       1,
       {37, 1, 47, 19},
       {{37, 20}, {41, 9}, {37, 1}, {37, 1}, {37, 1}, {37, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new strip for each case, so that neither scroll position nor selection carries over.
    CCustomTabCtrl strip;
    Make(strip, c.style, CRect(0, 0, c.width, 20), {"a", "bb", "ccc"});
    // Selecting can scroll by itself: in the cases with select 2 and scroll 0, tab 1 is already a
    // stub.
    strip.SetCurSel(c.select);
    for (int i = 0; i < c.scroll; ++i) strip.RecalcLayout(1);
    const CustomTabItem* tab = strip.GetItem(c.tab);
    EXPECT_EQ(tab->tab.left, c.rect.left);
    EXPECT_EQ(tab->tab.top, c.rect.top);
    EXPECT_EQ(tab->tab.right, c.rect.right);
    EXPECT_EQ(tab->tab.bottom, c.rect.bottom);
    // These two stop the test on failure, since the loop below reads through the pointer and up to
    // index 5.
    ASSERT_NE(tab->region, nullptr);
    ASSERT_EQ(tab->region->points.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(tab->region->points[i].x, c.points[i].x) << i;
      EXPECT_EQ(tab->region->points[i].y, c.points[i].y) << i;
    }
  }
  // The text rectangles: from h / 2 into the tab, w + 4 long.
  Make(CTCS_AUTOHIDEBUTTONS, CRect(0, 0, 400, 20), {"a", "bb", "ccc"});
  // Tab 1 starts at 24, so its text starts at 24 + 10 = 34 and ends at 34 + 20 + 4 = 58.
  EXPECT_EQ(m_tab.GetItem(1)->text.left, 34);
  EXPECT_EQ(m_tab.GetItem(1)->text.right, 58);
  // The new style takes effect within the call, with no Pump or RecalcLayout. Tab 0 grows from 34
  // to 54, the width "ccc" needs.
  m_tab.ModifyStyle(0, CTCS_FIXEDWIDTH);  // every tab as wide as the widest caption
  EXPECT_EQ(m_tab.GetItem(0)->tab.right - m_tab.GetItem(0)->tab.left, 20 + 30 + 4);
}

// The button states used in these tests are 0 hidden, 1 shown, 2 under the mouse and 3 held down.
TEST_F(TabTest, ButtonsShowAsTheStyleAndTheRoomSay) {
  Make(CTCS_AUTOHIDEBUTTONS, CRect(0, 0, 400, 20), {"a", "b"});
  for (auto b : {CCustomTabCtrl::kPrev, CCustomTabCtrl::kNext, CCustomTabCtrl::kFirst, CCustomTabCtrl::kLast,
                 CCustomTabCtrl::kClose})
    EXPECT_EQ(m_tab.GetButtonState(b), 0);
  // The two tabs take 0..34 and 24..58, so 58 pixels are needed and 40 are there.
  m_tab.MoveWindow(0, 0, 40, 20);  // too short for both
  EXPECT_EQ(m_tab.GetButtonState(CCustomTabCtrl::kPrev), 1);
  EXPECT_EQ(m_tab.GetButtonState(CCustomTabCtrl::kNext), 1);
  EXPECT_EQ(m_tab.GetButtonState(CCustomTabCtrl::kFirst), 0);
  m_tab.ModifyStyle(0, CTCS_FOURBUTTONS | CTCS_CLOSEBUTTON);
  EXPECT_EQ(m_tab.GetButtonState(CCustomTabCtrl::kFirst), 1);
  EXPECT_EQ(m_tab.GetButtonState(CCustomTabCtrl::kLast), 1);
  EXPECT_EQ(m_tab.GetButtonState(CCustomTabCtrl::kClose), 1);
  EXPECT_LT(m_tab.GetButtonRect(CCustomTabCtrl::kClose).left,
            m_tab.GetButtonRect(CCustomTabCtrl::kFirst).left);
  // Wide enough again that the far end is well clear of the start; with the buttons moved there,
  // the first tab begins at 0.
  m_tab.MoveWindow(0, 0, 200, 20);
  m_tab.ModifyStyle(0, CTCS_BUTTONSAFTER);
  EXPECT_GT(m_tab.GetButtonRect(CCustomTabCtrl::kClose).left, 100);  // at the far end
  EXPECT_EQ(m_tab.GetItem(0)->tab.left, 0);
}

TEST_F(TabTest, TheMouseTellsTheParentAndSetCurSelDoesNot) {
  Make(CTCS_AUTOHIDEBUTTONS | CTCS_CLOSEBUTTON | CTCS_EDITLABELS, CRect(0, 0, 400, 20),
       {"one", "two", "three"});
  m_tab.SetCurSel(0);
  EXPECT_TRUE(m_host.m_notes.empty());

  const POINT at = CentreOf(1);
  Click(at);
  // The click is told before the selection change that it causes.
  ASSERT_EQ(m_host.Codes(), (std::vector<int>{CTCN_CLICK, CTCN_SELCHANGE}));
  EXPECT_EQ(m_host.m_notes[0].index, 1);
  const Note& change = m_host.m_notes[1];
  EXPECT_EQ(change.index, 1);
  EXPECT_EQ(change.caption, "two");
  EXPECT_EQ(change.data, 101u);
  EXPECT_EQ(change.text.left, m_tab.GetItem(1)->text.left);
  EXPECT_EQ(change.point.x, at.x);
  EXPECT_EQ(m_tab.GetCurSel(), 1);

  m_host.m_notes.clear();
  Click(CentreOf(CCustomTabCtrl::kClose));
  ASSERT_EQ(m_host.Codes(), (std::vector<int>{CTCN_CLICK}));
  // On a button the index field carries a hit-test code instead of a tab index, so a parent must
  // check it before using it to fetch an item.
  EXPECT_EQ(m_host.m_notes[0].index, CTCHT_ONCLOSEBUTTON);
  EXPECT_EQ(m_host.m_notes[0].caption, "");
  EXPECT_EQ(m_tab.GetItemCount(), 3);  // the close button only tells

  m_host.m_notes.clear();
  Click(CentreOf(2), 1, 3);
  ASSERT_EQ(m_host.Codes(), (std::vector<int>{CTCN_RCLICK}));
  EXPECT_EQ(m_host.m_notes[0].index, 2);

  // A double click on the selected tab edits its caption: a refused Enter keeps the editor, the
  // next one takes the text.
  m_host.m_notes.clear();
  m_host.m_typed = "新的";
  m_host.m_refusals = 1;
  // Pressed without a release, as this press leads into the editing loop. Pump below returns only
  // after that loop has ended, so the host's message has to be posted before it.
  EXPECT_TRUE(platform::InjectInput(m_tab, In::ButtonDown(1, CentreOf(1).x, 10, 2)));
  ::PostMessage(m_host, kTypeAndEnter, 0, 0);  // handled inside the editing loop
  Pump();
  EXPECT_EQ(m_tab.GetItem(1)->caption, "新的");
  EXPECT_EQ(m_tab.GetEditor(), nullptr);
  int asked = 0;
  for (int code : m_host.Codes()) asked += code == CTCN_LABELUPDATE;
  // Once for the refused Enter and once for the accepted one.
  EXPECT_EQ(asked, 2);
  // The double click is reported after the editing is over, hence behind both label updates.
  EXPECT_EQ(m_host.Codes().back(), CTCN_DBLCLK);

  // Escape puts the old caption back.
  m_host.m_typed = "丢掉";
  m_host.m_finalKey = VK_ESCAPE;
  ::PostMessage(m_host, kTypeAndEnter, 0, 0);
  // Cancelling is not an error: the result is 0 just as after an accepted text, so a caller has to
  // look at the caption to tell them apart.
  EXPECT_EQ(m_tab.EditLabel(1), 0);
  EXPECT_EQ(m_tab.GetItem(1)->caption, "新的");
  // Tab 1 is selected. Tab 0 exists but may not be edited, while 7 does not exist, and the two
  // cases get different codes.
  EXPECT_EQ(m_tab.EditLabel(0), CTCERR_ITEMNOTSELECTED);
  EXPECT_EQ(m_tab.EditLabel(7), CTCERR_INDEXOUTOFRANGE);
  m_tab.ModifyStyle(CTCS_EDITLABELS, 0);
  EXPECT_EQ(m_tab.EditLabel(1), CTCERR_NOEDITLABELSTYLE);
}

TEST_F(TabTest, HoldingNextStepsAtOnceThenEveryQuarterSecond) {
  platform::FakeClock clock;
  // Declared after the clock and so destroyed before it; the time source does not outlive the
  // clock it points to.
  platform::ScopedTimeSource time(&clock);
  clock.SetTicks(10000);
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("tab" + std::to_string(i));
  // Captions of four or five characters make tabs of 64 or 74 pixels, so twelve of them far exceed
  // the 200 available and there is room to scroll through all the steps below.
  Make(0, CRect(0, 0, 200, 20), many);
  m_tab.SetCurSel(0);
  const POINT next = CentreOf(CCustomTabCtrl::kNext);
  EXPECT_TRUE(platform::InjectInput(m_tab, In::MouseMove(next.x, next.y)));
  EXPECT_TRUE(platform::InjectInput(m_tab, In::ButtonDown(1, next.x, next.y)));
  Pump();
  // The press itself scrolls one tab, before any time has passed.
  EXPECT_EQ(m_tab.GetFirstVisible(), 1);
  EXPECT_EQ(m_tab.GetButtonState(CCustomTabCtrl::kNext), 3);
  // The tick due at 250 is handled at 300. Counted from there the next is due at 550 and shows at
  // 600, which is why 500 still reads 2.
  const int expected[] = {1, 1, 2, 2, 2, 3};  // at 100 .. 600 ms
  for (int step : expected) {
    clock.Advance(100);
    // Moving the clock alone changes nothing in the strip; the timer message is handled in Pump.
    Pump();
    EXPECT_EQ(m_tab.GetFirstVisible(), step) << clock.TickMs();
  }
  EXPECT_TRUE(platform::InjectInput(m_tab, In::ButtonUp(1, next.x, next.y)));
  Pump();
  // The release drops the state to plain shown although the mouse is still over the button; the
  // next move brings it to 2.
  EXPECT_EQ(m_tab.GetButtonState(CCustomTabCtrl::kNext), 1);
  // Time enough for several more steps if the timer were still running.
  clock.Advance(1000);
  Pump();
  EXPECT_EQ(m_tab.GetFirstVisible(), 3);  // the timer is gone
  EXPECT_TRUE(platform::InjectInput(m_tab, In::MouseMove(next.x, next.y)));
  Pump();
  EXPECT_EQ(m_tab.GetButtonState(CCustomTabCtrl::kNext), 2);  // under the mouse, nothing held
  // A point of the parent outside the 200 x 20 strip, so the strip has to notice that the mouse
  // has left.
  EXPECT_TRUE(platform::InjectInput(m_host, In::MouseMove(300, 60)));
  Pump();
  EXPECT_EQ(m_tab.GetButtonState(CCustomTabCtrl::kNext), 1);
}

TEST_F(TabTest, CtrlClickTogglesHighlightsButNeverTheSelectedTab) {
  Make(CTCS_AUTOHIDEBUTTONS, CRect(0, 0, 400, 20), {"a", "b", "c"});
  m_tab.SetCurSel(0);
  m_tab.ModifyStyle(0, CTCS_MULTIHIGHLIGHT);
  // The style is set after the selection was made, and the selected tab is lit at once without a
  // click.
  EXPECT_TRUE(m_tab.GetItem(0)->highlighted);
  EXPECT_TRUE(platform::InjectInput(m_tab, In::KeyDown(VK_CONTROL)));
  Click(CentreOf(2));
  EXPECT_TRUE(m_tab.GetItem(2)->highlighted);
  EXPECT_EQ(m_tab.GetCurSel(), 0);
  // With Ctrl held the click reports a highlight change in place of a selection change.
  ASSERT_EQ(m_host.Codes(), (std::vector<int>{CTCN_CLICK, CTCN_HIGHLIGHTCHANGE}));
  EXPECT_EQ(m_host.m_notes[1].index, 2);
  m_host.m_notes.clear();
  Click(CentreOf(0));  // the selected tab stays lit
  EXPECT_TRUE(m_tab.GetItem(0)->highlighted);
  // Nothing changed, so just the click is told.
  EXPECT_EQ(m_host.Codes(), (std::vector<int>{CTCN_CLICK}));
  EXPECT_TRUE(platform::InjectInput(m_tab, In::KeyUp(VK_CONTROL)));
  Pump();
  // Taking the style away clears the highlights, including that of the selected tab.
  m_tab.ModifyStyle(CTCS_MULTIHIGHLIGHT, 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(m_tab.GetItem(i)->highlighted) << i;
}

TEST_F(TabTest, ABottomStripDocksAtTheFootOfTheLayout) {
  Make(0, CRect(0, 0, 300, 24), {"a"});
  AFX_SIZEPARENTPARAMS layout;
  // The rectangle goes in as the free area and comes back without the strip's share: 300 - 24 =
  // 276. It is deliberately unlike the host's own size, so the strip must go by the message.
  layout.rect = RECT{0, 0, 400, 300};
  m_tab.SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  EXPECT_EQ(layout.rect.bottom, 276);
  EXPECT_EQ(layout.sizeTotal.cy, 24);
  CRect r;
  m_tab.GetWindowRect(&r);
  // GetWindowRect gives screen coordinates, whereas the layout is in the parent's.
  m_host.ScreenToClient(&r);
  EXPECT_EQ(r.top, 276);
  // The strip was made 300 wide; docking stretches it over the full width of the layout.
  EXPECT_EQ(r.Width(), 400);
}

// The frame closes while a caption is edited: the loop ends without touching the freed strip.
class ClosingHost : public CWnd {
 public:
  // Runs at the very end of the window's destruction, while EditLabel of the same strip is still
  // on the call stack. The host object is not deleted here, so the test can still look at it and
  // must delete it.
  void PostNcDestroy() override {
    delete m_tab;
    m_tab = nullptr;
  }
  CCustomTabCtrl* m_tab = nullptr;
};

TEST(TabEditingTest, AClosedFrameOrAQuitEndsTheEditingLoop) {
  auto* host = new ClosingHost;
  ASSERT_TRUE(host->CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 40), nullptr, 0));
  host->m_tab = new CCustomTabCtrl;
  // Dangles once EditLabel below has returned; use host->m_tab to see whether the strip still
  // exists.
  CCustomTabCtrl* tab = host->m_tab;
  ASSERT_TRUE(tab->Create(CCustomTabCtrl::kClassName, "", WS_CHILD | WS_VISIBLE | CTCS_EDITLABELS,
                          CRect(0, 0, 300, 20), host, kTabId));
  tab->InsertItem(0, "edit me");
  tab->SetCurSel(0);
  ::PostMessage(*host, WM_CLOSE, 0, 0);
  EXPECT_EQ(tab->EditLabel(0), 0);  // returns once the frame is gone; the strip is freed by then
  EXPECT_FALSE(::IsWindow(*host));
  delete host;

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 40), nullptr, 0));
  CCustomTabCtrl strip;
  ASSERT_TRUE(strip.Create(CCustomTabCtrl::kClassName, "", WS_CHILD | WS_VISIBLE | CTCS_EDITLABELS,
                           CRect(0, 0, 300, 20), &frame, kTabId));
  strip.InsertItem(0, "edit me");
  strip.SetCurSel(0);
  // Posted before the editing starts, so the strip's own loop is the first to meet it. Unlike
  // above, the strip survives here and may still be asked for its editor.
  PostQuitMessage(3);
  EXPECT_EQ(strip.EditLabel(0), 0);
  EXPECT_EQ(strip.GetEditor(), nullptr);
  MSG m;
  // GetMessage returns 0 for WM_QUIT and passes the exit code in wParam. Reading it here also
  // takes the quit out of the queue, so it cannot end the loop of a later test.
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));  // the quit is there for the outer loop
  EXPECT_EQ(m.wParam, 3u);
  frame.DestroyWindow();
}

// A double click starts the editing; the frame closes meanwhile, which frees the strip: once the
// loop is over the strip neither tells its parent of the double click nor touches itself.
class ClosingOnClickHost : public ClosingHost {
 public:
  // The close is posted, not sent: destroying the frame directly would free the strip in the
  // middle of its own notification, before any editing began.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    // The press of the double click: the frame's close comes while the caption is edited.
    if (static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code) == CTCN_CLICK)
      ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
    *result = 0;
    return TRUE;
  }
};

TEST(TabEditingTest, AFrameClosedWhileADoubleClickEditsLeavesTheFreedStripAlone) {
  auto* host = new ClosingOnClickHost;
  ASSERT_TRUE(host->CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 40), nullptr, 0));
  host->m_tab = new CCustomTabCtrl;
  CCustomTabCtrl* tab = host->m_tab;
  ASSERT_TRUE(tab->Create(CCustomTabCtrl::kClassName, "", WS_CHILD | WS_VISIBLE | CTCS_EDITLABELS,
                          CRect(0, 0, 300, 20), host, kTabId));
  tab->InsertItem(0, "edit me");
  tab->SetCurSel(0);
  Pump();
  // Copied by value, as the item goes away with the strip.
  const RECT r = tab->GetItem(0)->text;
  const POINT p{(r.left + r.right) / 2, 10};
  EXPECT_TRUE(platform::InjectInput(*tab, In::MouseMove(p.x, p.y)));
  EXPECT_TRUE(platform::InjectInput(*tab, In::ButtonDown(1, p.x, p.y, 2)));
  // Handles the press, the editing loop inside it and the close inside that; afterwards tab must
  // not be used.
  Pump();
  EXPECT_FALSE(::IsWindow(*host));
  EXPECT_EQ(host->m_tab, nullptr) << "the strip was freed by the close";
  delete host;
}

TEST_F(TabTest, TheStripsLookRight) {
  // The pictures need real text widths instead of ten pixels a character.
  CCustomTabCtrl::SetTextMeasure(nullptr);
  Make(CTCS_TOP | CTCS_AUTOHIDEBUTTONS, CRect(0, 0, 240, 22), {"Corvane", "积分榜"});
  m_tab.SetCurSel(1);
  Pump();
  EXPECT_TRUE(widgets_test::SavePicture(m_tab, "tab_score_history.png"));
  EXPECT_EQ(widgets_test::PixelAt(m_tab, 230, 10), widgets_test::Px(RGB(83, 132, 103)));
  const RECT& selected = m_tab.GetItem(1)->text;
  EXPECT_EQ(widgets_test::PixelAt(m_tab, selected.left + 1, 3), widgets_test::Px(RGB(106, 163, 114)));
  // Removes the first strip before the next ones are drawn on the same host; the repaint clears
  // its place.
  m_tab.DestroyWindow();
  m_host.Invalidate();
  Pump();

  CCustomTabCtrl crowded;
  std::vector<std::string> names = {"东风", "南风", "西风", "北风", "红中", "发财", "白板"};
  ASSERT_TRUE(crowded.Create(CCustomTabCtrl::kClassName, "",
                             WS_CHILD | WS_VISIBLE | CTCS_FOURBUTTONS | CTCS_CLOSEBUTTON,
                             CRect(0, 30, 300, 52), &m_host, kTabId + 1));
  for (size_t i = 0; i < names.size(); ++i) crowded.InsertItem(static_cast<int>(i), names[i]);
  crowded.SetCurSel(2);
  // Fetched after SetCurSel, so that the point fits the layout the press will meet.
  const RECT next = crowded.GetButtonRect(CCustomTabCtrl::kNext);
  EXPECT_TRUE(platform::InjectInput(crowded, In::MouseMove((next.left + next.right) / 2, 10)));
  EXPECT_TRUE(platform::InjectInput(crowded, In::ButtonDown(1, (next.left + next.right) / 2, 10)));
  Pump();
  EXPECT_EQ(crowded.GetButtonState(CCustomTabCtrl::kNext), 3);
  // Saved while the button is held, to show its pressed look; the release follows so that the
  // scrolling stops.
  EXPECT_TRUE(widgets_test::SavePicture(crowded, "tab_crowded.png"));
  EXPECT_TRUE(platform::InjectInput(crowded, In::ButtonUp(1, (next.left + next.right) / 2, 10)));
  Pump();

  CCustomTabCtrl left;
  ASSERT_TRUE(left.Create(CCustomTabCtrl::kClassName, "",
                          WS_CHILD | WS_VISIBLE | CTCS_LEFT | CTCS_AUTOHIDEBUTTONS | CTCS_EDITLABELS,
                          CRect(380, 0, 402, 80), &m_host, kTabId + 2));
  left.InsertItem(0, "甲");
  left.InsertItem(1, "乙");
  left.SetCurSel(0);
  Pump();
  EXPECT_TRUE(widgets_test::SavePicture(left, "tab_left.png"));
  // The edit style is set and tab 0 is selected, so the vertical strip itself is the reason for
  // the refusal.
  EXPECT_EQ(left.EditLabel(0), CTCERR_EDITNOTSUPPORTED);
  // The point turned: tab 0 sits at the strip's start, which is the bottom of the window.
  EXPECT_EQ(left.HitTest(CPoint(11, 80 - 20)), 0);
}

}  // namespace
