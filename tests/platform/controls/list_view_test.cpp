// The report list and its header on the memory display: custom drawing as the parent sees it
// (stages, a font chosen for one row), clicks, double clicks, the context menu by mouse and by
// Shift+F10, Ctrl+click and the arrow keys, hit tests, a divider dragged, row heights from the
// small image list, the extended style's answer, scrolling and redraw switched off.
#include "platform/controls/list_view.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "tests/support/test_output.h"

namespace {

using In = platform::DisplayInput;

// Empties the queue without blocking: PM_REMOVE takes each message and the loop ends when none is
// left, so messages posted by the handlers it runs are handled too. One consumed by
// AfxPreTranslateMessage is not dispatched.
void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (AfxPreTranslateMessage(&m)) continue;
    DispatchMessage(&m);
  }
}

// Plays input into a window (client coordinates) and handles what it caused.
void Play(HWND hwnd, const In& input) {
  // A failed ASSERT returns from this helper alone: the queue is not pumped, the test is marked as
  // failed, and the calling test carries on.
  ASSERT_TRUE(platform::InjectInput(hwnd, input));
  Pump();
}
// Moves, presses and releases as three separate inputs, each pumped before the next, so the press
// is fully handled by the time the release arrives. Button 1 is the left button; the context menu
// test passes 3 for the right.
void Click(HWND hwnd, int x, int y, int button = 1) {
  Play(hwnd, In::MouseMove(x, y));
  Play(hwnd, In::ButtonDown(button, x, y));
  Play(hwnd, In::ButtonUp(button, x, y));
}

// Goes through screen coordinates because the surface is read relative to the top-level window's
// client origin. With the list at (10, 10) in its parent, the list's point (5, 5) is read at (15,
// 15). Without a surface the answer is 0, which DarkSpan counts as dark.
std::uint32_t PixelAt(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  POINT origin{0, 0};
  ClientToScreen(GetTopLevelWindow(hwnd), &origin);
  const platform::Surface* s = platform::GetWindowSurface(hwnd);
  return s ? s->Pixel(p.x - origin.x, p.y - origin.y) : 0u;
}

// The columns spanned by dark (text) pixels within a rectangle of the window; empty: none.
std::pair<int, int> DarkSpan(HWND hwnd, const RECT& r) {
  // Starting from the opposite extremes lets the first dark pixel set both ends. If none is found,
  // lo stays above hi, so a caller tests first < second to know that there was text.
  int lo = INT_MAX, hi = INT_MIN;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const std::uint32_t p = PixelAt(hwnd, x, y);
      // All three colour channels must be below 0x60, so a strong red, green or blue does not
      // count as text, nor does a light background.
      if (((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) {
        lo = std::min(lo, x);
        // The end is exclusive: dark pixels from 12 to 20 give {12, 21}, a width of 9.
        hi = std::max(hi, x + 1);
      }
    }
  return {lo, hi};
}

// One custom-draw notification as the parent saw it. An item or subItem of -1 means that the stage
// has no row or no column. The equality lets a whole recorded sequence be compared with an
// expected one.
struct Stage {
  DWORD stage;
  int item;
  int subItem;
  bool operator==(const Stage& o) const { return stage == o.stage && item == o.item && subItem == o.subItem; }
};

// The list's parent: records what the list tells it and answers custom drawing.
class Parent : public CWnd {
 public:
  std::vector<Stage> stages;
  std::vector<NMITEMACTIVATE> activations;  // NM_CLICK and NM_DBLCLK
  std::vector<UINT> codes;
  // Kept as they arrive, in screen coordinates, or (-1, -1) when the menu was asked for by
  // keyboard.
  std::vector<POINT> menus;  // WM_CONTEXTMENU points
  // Borrowed from the test, which keeps the font alive while it is set here. Null leaves row 1 in
  // the list's own font.
  HFONT rowOneFont = nullptr;
  // Each switch ends the drawing dialogue one level earlier: without askItems no row is announced,
  // without askSubItems no column.
  bool askItems = true, askSubItems = true;

  // Custom drawing is recorded in stages and answered through result, and it leaves before the
  // code that records other notifications, so repaints never disturb the counts of clicks.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == NM_CUSTOMDRAW) {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
      const DWORD stage = cd->nmcd.dwDrawStage;
      // At the prepaint stage there is no row to report, so -1 is stored. The column is read only
      // when the CDDS_SUBITEM bit says that it applies.
      stages.push_back({stage, stage == CDDS_PREPAINT ? -1 : static_cast<int>(cd->nmcd.dwItemSpec),
                        (stage & CDDS_SUBITEM) ? cd->iSubItem : -1});
      // Each answer asks for the next deeper stage: the prepaint answer brings the rows, and the
      // row answer brings the columns of that row.
      if (stage == CDDS_PREPAINT) *result = askItems ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
      if (stage == CDDS_ITEMPREPAINT) *result = askSubItems ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
      if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        *result = CDRF_DODEFAULT;
        // Row numbers start at 0, so this is the second row. The font is chosen again at each
        // column, because each column has a notification of its own.
        if (rowOneFont && cd->nmcd.dwItemSpec == 1) {
          // The font goes into the device context the list is drawing with, and CDRF_NEWFONT below
          // tells the list that it has changed.
          SelectObject(cd->nmcd.hdc, rowOneFont);
          cd->clrText = RGB(0, 0, 0);
          *result = CDRF_NEWFONT;
        }
      }
      return TRUE;
    }
    codes.push_back(header->code);
    // The cast is made for these two codes because other notifications may carry a different
    // structure. The structure is copied, since lParam points to the sender's memory for the
    // length of the call.
    if (header->code == NM_CLICK || header->code == NM_DBLCLK)
      activations.push_back(*reinterpret_cast<NMITEMACTIVATE*>(lParam));
    *result = 0;
    return TRUE;
  }
  // Takes the context menu message alone; FALSE leaves other messages to the window's usual
  // handling.
  BOOL OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
    if (message != WM_CONTEXTMENU) return FALSE;
    // The signed macros keep the keyboard's -1 as -1, where a plain LOWORD would give 65535.
    menus.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    *result = 0;
    return TRUE;
  }
};

// Gives each test a new parent holding a report list with three columns and no rows. The sizes set
// up here are the source of the pixel numbers in the tests.
class ListViewTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite: the memory display and the control classes have
  // to be there before SetUp creates a window.
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::RegisterControls();
  }
  void SetUp() override {
    ASSERT_TRUE(
        m_parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(20, 30, 420, 330), nullptr, 0));
    // The list is 300 by 200 pixels, and its id 7 comes back as idFrom in the notifications.
    ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(10, 10, 310, 210),
                              &m_parent, 7));
    // The widths add up to 100 + 80 + 80 = 260, less than the list's 300, so the columns fit.
    // Their right edges are at 100, 180 and 260, which the hit test and divider tests rely on.
    m_list.InsertColumn(0, "名字", LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, "积分", LVCFMT_RIGHT, 80);
    m_list.InsertColumn(2, "银子", LVCFMT_LEFT, 80);
    Pump();
  }
  // Destroying the parent destroys its child, the list, with it.
  void TearDown() override { m_parent.DestroyWindow(); }

  // Numbers the rows from 0 and derives the other columns from the index: row 3 has the score 300
  // and the silver 21. It expects an empty list, as it inserts at index i from 0 upwards.
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string name = "玩家" + std::to_string(i);
      m_list.InsertItem(i, name.c_str());
      m_list.SetItemText(i, 1, std::to_string(100 * i).c_str());
      m_list.SetItemText(i, 2, std::to_string(7 * i).c_str());
    }
    Pump();
  }
  // The centre of a row's first column, in the list's client coordinates.
  POINT RowPoint(int item) {
    // The point lies 40 pixels in, within the 100-pixel first column, so it hits the row even
    // without full-row selection. The row has to be scrolled into view for a click there to reach
    // it.
    CRect r;
    m_list.GetItemRect(item, &r, LVIR_BOUNDS);
    return POINT{r.left + 40, r.top + r.Height() / 2};
  }
  int Focused() { return m_list.GetNextItem(-1, LVNI_FOCUSED); }
  std::vector<int> Selected() {
    std::vector<int> out;
    // Each search starts after the row found last, so the result is in ascending order, and -1
    // ends the loop.
    for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
      out.push_back(i);
    return out;
  }

  Parent m_parent;
  CListCtrl m_list;
};

TEST_F(ListViewTest, TheParentSeesPrepaintThenEachRowAndEachOfItsColumnsInOrder) {
  AddRows(2);
  // The rows have already been painted while AddRows pumped, so those stages are dropped before
  // the paint under test.
  m_parent.stages.clear();
  m_list.Invalidate();
  // Paints at once instead of through the queue, so the stages can be compared on the next lines
  // without a Pump.
  m_list.UpdateWindow();
  const DWORD item = CDDS_ITEMPREPAINT, sub = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
  // One prepaint, then for each of the two rows one row stage and three column stages: 1 + 2 * (1
  // + 3) = 9 entries.
  const std::vector<Stage> expected = {
      {CDDS_PREPAINT, -1, -1}, {item, 0, -1}, {sub, 0, 0}, {sub, 0, 1}, {sub, 0, 2},
      {item, 1, -1},           {sub, 1, 0},   {sub, 1, 1}, {sub, 1, 2}};
  EXPECT_EQ(m_parent.stages, expected);

  // Without the item stage asked for, the prepaint is all the parent hears.
  m_parent.askItems = false;
  m_parent.stages.clear();
  m_list.Invalidate();
  m_list.UpdateWindow();
  EXPECT_EQ(m_parent.stages, (std::vector<Stage>{{CDDS_PREPAINT, -1, -1}}));
}

TEST_F(ListViewTest, AFontTheParentSelectsForOneRowDrawsThatRowWithIt) {
  m_list.InsertItem(0, "Qubo 玩家 WWW");
  m_list.InsertItem(1, "Qubo 玩家 WWW");
  LOGFONT bold;
  GetObject(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &bold);
  // Only the weight differs from the stock font, so a wider text in row 1 comes from the bold face
  // and not from another size.
  bold.lfWeight = FW_BOLD;
  CFont boldFont;
  boldFont.CreateFontIndirect(&bold);
  m_parent.rowOneFont = boldFont;
  m_list.Invalidate();
  m_list.UpdateWindow();
  CRect row0, row1;
  m_list.GetItemRect(0, &row0, LVIR_BOUNDS);
  m_list.GetItemRect(1, &row1, LVIR_BOUNDS);
  // Cuts both rectangles to the first column, the only one with text here.
  row0.right = row1.right = 100;
  const auto plain = DarkSpan(m_list, row0), heavy = DarkSpan(m_list, row1);
  // Makes sure that text was drawn at all; an empty span would make the width comparison below
  // meaningless.
  ASSERT_LT(plain.first, plain.second);
  EXPECT_EQ(plain.first, heavy.first);
  EXPECT_GT(heavy.second - heavy.first, plain.second - plain.first);
  // boldFont is a local and ends with this test, before TearDown destroys the windows, so the
  // parent must let go of its handle first.
  m_parent.rowOneFont = nullptr;
  m_list.Invalidate();
  m_list.UpdateWindow();
}

TEST_F(ListViewTest, ClicksTellTheParentTheRowAndMoveSelectionAndFocus) {
  AddRows(4);
  const POINT p = RowPoint(1);
  Click(m_list, p.x, p.y);
  ASSERT_EQ(m_parent.activations.size(), 1u);
  EXPECT_EQ(m_parent.activations[0].hdr.code, NM_CLICK);
  EXPECT_EQ(m_parent.activations[0].hdr.idFrom, 7u);
  EXPECT_EQ(m_parent.activations[0].iItem, 1);
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(Selected(), std::vector<int>{1});
  EXPECT_EQ(GetFocus(), m_list.m_hWnd);

  // A double click on row 2: a click, then NM_DBLCLK with that row.
  const POINT q = RowPoint(2);
  Play(m_list, In::ButtonDown(1, q.x, q.y));
  Play(m_list, In::ButtonUp(1, q.x, q.y));
  // The last argument, 2, marks this press as the second of a double click.
  Play(m_list, In::ButtonDown(1, q.x, q.y, 2));
  Play(m_list, In::ButtonUp(1, q.x, q.y));
  // One entry from the first click, one from the first press and release, and one for the double
  // click; the second release adds none.
  ASSERT_EQ(m_parent.activations.size(), 3u);
  EXPECT_EQ(m_parent.activations[1].hdr.code, NM_CLICK);
  EXPECT_EQ(m_parent.activations[2].hdr.code, NM_DBLCLK);
  EXPECT_EQ(m_parent.activations[2].iItem, 2);
  EXPECT_EQ(Focused(), 2);

  // Ctrl+click adds a row and takes the focus; a click below the rows clears the selection.
  Play(m_list, In::KeyDown(VK_CONTROL));
  // The Control key stays down between injected inputs, so the click sees it, and the key has to
  // be released before the next plain click.
  Click(m_list, RowPoint(0).x, RowPoint(0).y);
  Play(m_list, In::KeyUp(VK_CONTROL));
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
  EXPECT_EQ(Focused(), 0);
  // At y = 190 the point is still inside the 200-pixel list but below its four rows. The parent is
  // told of the click all the same, with -1 as the row.
  Click(m_list, 50, 190);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(m_parent.activations.back().iItem, -1);
}

TEST_F(ListViewTest, ArrowKeysMoveSelectionAndFocusAndCtrlMovesTheFocusAlone) {
  AddRows(5);
  // The click gives the list the keyboard and sets row 1 as the starting point for the arrows.
  Click(m_list, RowPoint(1).x, RowPoint(1).y);
  Play(m_list, In::KeyDown(VK_DOWN));
  Play(m_list, In::KeyUp(VK_DOWN));
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(Selected(), std::vector<int>{2});
  Play(m_list, In::KeyDown(VK_CONTROL));
  Play(m_list, In::KeyDown(VK_DOWN));
  Play(m_list, In::KeyUp(VK_DOWN));
  Play(m_list, In::KeyUp(VK_CONTROL));
  EXPECT_EQ(Focused(), 3);
  EXPECT_EQ(Selected(), std::vector<int>{2});
  Play(m_list, In::KeyDown(VK_END));
  EXPECT_EQ(Focused(), 4);
  // From row 4, Up goes to 3, Home to 0, and the last Up has nowhere to go.
  Play(m_list, In::KeyDown(VK_UP));
  Play(m_list, In::KeyDown(VK_HOME));
  Play(m_list, In::KeyDown(VK_UP));  // stays on the first row
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(Selected(), std::vector<int>{0});
}

TEST_F(ListViewTest, ARightClickAndShiftF10SendTheContextMenuToTheParent) {
  AddRows(3);
  const POINT p = RowPoint(2);
  Click(m_list, p.x, p.y, 3);
  ASSERT_EQ(m_parent.menus.size(), 1u);
  // The click was given in client coordinates while WM_CONTEXTMENU carries screen coordinates, so
  // the expected point is converted.
  POINT screen = p;
  ClientToScreen(m_list, &screen);
  EXPECT_EQ(m_parent.menus[0].x, screen.x);
  EXPECT_EQ(m_parent.menus[0].y, screen.y);
  EXPECT_EQ(Selected(), std::vector<int>{2});  // the row under the pointer is selected first

  Play(m_list, In::KeyDown(VK_SHIFT));
  Play(m_list, In::KeyDown(VK_F10));
  Play(m_list, In::KeyUp(VK_F10));
  Play(m_list, In::KeyUp(VK_SHIFT));
  ASSERT_EQ(m_parent.menus.size(), 2u);
  // (-1, -1) is the system's way of saying that the menu came from the keyboard and has no pointer
  // position.
  EXPECT_EQ(m_parent.menus[1].x, -1);
  EXPECT_EQ(m_parent.menus[1].y, -1);
  // F10 alone is no menu.
  Play(m_list, In::KeyDown(VK_F10));
  Play(m_list, In::KeyUp(VK_F10));
  EXPECT_EQ(m_parent.menus.size(), 2u);
}

TEST_F(ListViewTest, HitTestsFindRowsButNeverTheHeaderOrTheEmptyArea) {
  AddRows(3);
  CRect header;
  m_list.GetHeaderCtrl()->GetWindowRect(&header);
  ASSERT_GT(header.Height(), 0);
  UINT flags = 0;
  EXPECT_EQ(m_list.HitTest(POINT{30, header.Height() / 2}, &flags), -1);
  EXPECT_EQ(flags, LVHT_NOWHERE);
  EXPECT_EQ(m_list.HitTest(RowPoint(1), &flags), 1);
  EXPECT_TRUE(flags & LVHT_ONITEM);
  EXPECT_EQ(m_list.HitTest(POINT{30, 190}), -1);  // below the last row
  // Without full-row selection only the first column is the row; with it, all of it.
  EXPECT_EQ(m_list.HitTest(POINT{150, RowPoint(1).y}), -1);
  // x = 150 lies in the second column, which runs from 100 to 180, so the same point misses the
  // row before this call and hits it after.
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  EXPECT_EQ(m_list.HitTest(POINT{150, RowPoint(1).y}), 1);
  // A row's rectangle starts below the header.
  CRect row;
  ASSERT_TRUE(m_list.GetItemRect(0, &row, LVIR_BOUNDS));
  EXPECT_EQ(row.top, header.Height());
  EXPECT_EQ(row.Width(), 260);
}

TEST_F(ListViewTest, DraggingADividerWidensItsColumnByTheDistance) {
  AddRows(2);
  CHeaderCtrl* header = m_list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  CRect r;
  header->GetClientRect(&r);
  const int y = r.Height() / 2;
  // x = 100 is the right edge of column 0, where its divider can be gripped.
  Play(*header, In::MouseMove(100, y));
  Play(*header, In::ButtonDown(1, 100, y));
  Play(*header, In::MouseMove(115, y));
  // The width follows the distance from the press, not the sum of the moves: 100 + (130 - 100) =
  // 130, although there was a stop at 115.
  Play(*header, In::MouseMove(130, y));
  Play(*header, In::ButtonUp(1, 130, y));
  EXPECT_EQ(m_list.GetColumnWidth(0), 130);
  EXPECT_EQ(m_list.GetColumnWidth(1), 80);
  CRect row;
  m_list.GetItemRect(0, &row, LVIR_BOUNDS);
  EXPECT_EQ(row.Width(), 290);

  // A zero-width column is still reached by its divider (the rightmost one there) and widened.
  m_list.SetColumnWidth(2, 0);
  // With widths 130, 80 and 0, the dividers of columns 1 and 2 both lie at 210. Pulling to 250
  // gives column 2 the 40 pixels and leaves column 1 at 80.
  Play(*header, In::ButtonDown(1, 210, y));
  Play(*header, In::MouseMove(250, y));
  Play(*header, In::ButtonUp(1, 250, y));
  EXPECT_EQ(m_list.GetColumnWidth(1), 80);
  EXPECT_EQ(m_list.GetColumnWidth(2), 40);
}

TEST_F(ListViewTest, TheSmallImageListSetsTheRowHeight) {
  AddRows(3);
  CRect before;
  m_list.GetItemRect(1, &before, LVIR_BOUNDS);
  CImageList tall;
  // Only the height matters for the rows, so a picture one pixel wide is enough.
  ASSERT_TRUE(tall.Create(1, 22, ILC_COLOR32 | ILC_MASK, 1, 1));
  EXPECT_EQ(m_list.SetImageList(&tall, LVSIL_SMALL), nullptr);
  CRect row;
  m_list.GetItemRect(1, &row, LVIR_BOUNDS);
  EXPECT_EQ(row.Height(), 22);
  EXPECT_LT(before.Height(), 22);
  CImageList big;
  big.Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1);
  // Setting a list answers the one it replaces: null the first time, now the 22-pixel list.
  EXPECT_EQ(m_list.SetImageList(&big, LVSIL_SMALL), tall.m_hImageList);
  m_list.GetItemRect(1, &row, LVIR_BOUNDS);
  EXPECT_EQ(row.Height(), 32);
  // Both image lists are locals, so the control is detached from them before they are destroyed.
  m_list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(ListViewTest, TheExtendedStyleIsWrittenWholeAndAnswersThePreviousOne) {
  EXPECT_EQ(m_list.GetExtendedStyle(), 0u);
  EXPECT_EQ(m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), 0u);
  // Full-row selection goes although nothing cleared it explicitly, because this call replaces the
  // whole style.
  EXPECT_EQ(m_list.SetExtendedStyle(LVS_EX_GRIDLINES), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  EXPECT_EQ(m_list.GetExtendedStyle(), LVS_EX_GRIDLINES);
  // With a mask only the masked bits change.
  EXPECT_EQ(m_list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, 0xFF), LVS_EX_GRIDLINES);
  EXPECT_EQ(m_list.GetExtendedStyle(), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

TEST_F(ListViewTest, RowsKeepTextDataAndStateThroughInsertsAndDeletes) {
  AddRows(3);
  m_list.SetItemData(1, 77);
  m_list.InsertItem(0, "first");
  EXPECT_EQ(m_list.GetItemCount(), 4);
  // The row inserted at the top moved the old row 1 to index 2, and its data and texts moved with
  // it.
  EXPECT_EQ(m_list.GetItemData(2), 77u);
  EXPECT_EQ(m_list.GetItemText(2, 0), "玩家1");
  EXPECT_EQ(m_list.GetItemText(2, 1), "100");
  // A column or a row that does not exist reads as an empty text.
  EXPECT_EQ(m_list.GetItemText(2, 9), "");
  EXPECT_EQ(m_list.GetItemText(9, 0), "");
  m_list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.SetItemState(1, LVIS_FOCUSED, LVIS_FOCUSED);  // the focus moves, the selection stays
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(Selected(), std::vector<int>{3});
  EXPECT_EQ(m_list.GetItemState(3, LVIS_SELECTED), LVIS_SELECTED);
  EXPECT_TRUE(m_list.DeleteItem(0));
  // Three rows are left, 0 to 2, so index 3 is refused. The selected row 3 has become row 2.
  EXPECT_FALSE(m_list.DeleteItem(3));
  EXPECT_EQ(Selected(), std::vector<int>{2});
  // A buffer too small for a Chinese text gets whole characters only.
  char buffer[5];
  LVITEM item;
  item.iSubItem = 0;
  item.pszText = buffer;
  item.cchTextMax = sizeof(buffer);
  // Five bytes leave four beside the terminator. Each of these characters takes three bytes in
  // UTF-8, so one fits whole and the length returned is 3.
  EXPECT_EQ(m_list.SendMessage(LVM_GETITEMTEXT, 0, reinterpret_cast<LPARAM>(&item)), 3);
  EXPECT_EQ(std::string(buffer), "玩");
  EXPECT_TRUE(m_list.DeleteAllItems());
  EXPECT_EQ(m_list.GetItemCount(), 0);
  EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), -1);
}

TEST_F(ListViewTest, ManyRowsScrollByWheelBarAndEnsureVisible) {
  AddRows(30);
  const int page = m_list.GetCountPerPage();
  ASSERT_LT(page, 30);
  EXPECT_TRUE(m_list.EnsureVisible(20, FALSE));
  // Row 20 becomes the last one in view: with 10 rows to a page the top row would be 20 - 10 + 1 =
  // 11.
  EXPECT_EQ(m_list.GetTopIndex(), 20 - page + 1);
  CRect row;
  m_list.GetItemRect(20, &row, LVIR_BOUNDS);
  CRect client;
  m_list.GetClientRect(&client);
  EXPECT_LE(row.bottom, client.bottom);
  m_list.SetFocus();
  // One notch away from the user scrolls three rows up.
  Play(m_list, In::Wheel(1, 50, 100));
  EXPECT_EQ(m_list.GetTopIndex(), 20 - page + 1 - 3);
  // The bar's lower arrow steps one row; the track below the thumb pages.
  const int barX = client.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
  const int before = m_list.GetTopIndex();
  Click(m_list, barX, client.bottom - 3);
  EXPECT_EQ(m_list.GetTopIndex(), before + 1);
  EXPECT_TRUE(m_list.EnsureVisible(0, FALSE));
  EXPECT_EQ(m_list.GetTopIndex(), 0);
  // Three pixels above the lower arrow is track, as the thumb is at the top after
  // EnsureVisible(0). One page down from row 0 makes the top row equal to page.
  Click(m_list, barX, client.bottom - GetSystemMetrics(SM_CXVSCROLL) - 3);
  EXPECT_EQ(m_list.GetTopIndex(), page);
  // Dragging the thumb to the bottom shows the last rows.
  CRect header;
  m_list.GetHeaderCtrl()->GetWindowRect(&header);
  const int thumbY = header.Height() + GetSystemMetrics(SM_CXVSCROLL) + 40;
  m_list.EnsureVisible(0, FALSE);
  // With the list at its top the thumb starts right under the upper arrow, so two pixels further
  // down grips it.
  Play(m_list, In::ButtonDown(1, barX, header.Height() + GetSystemMetrics(SM_CXVSCROLL) + 2));
  // The pointer goes far below the window to show that the scroll stops at the last full page, 30
  // - page.
  Play(m_list, In::MouseMove(barX, thumbY + 500));
  Play(m_list, In::ButtonUp(1, barX, thumbY + 500));
  EXPECT_EQ(m_list.GetTopIndex(), 30 - page);
  EXPECT_TRUE(m_parent.activations.empty());  // the bar's clicks are no row's
  // Wider columns than the list: a bar below as well, and the header moves with the columns.
  m_list.SetColumnWidth(2, 200);
  m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_list.SetItemState(27, LVIS_SELECTED, LVIS_SELECTED);
  const int barY = client.bottom - GetSystemMetrics(SM_CYHSCROLL) / 2;
  Click(m_list, client.right - GetSystemMetrics(SM_CXVSCROLL) - 3, barY);  // pages right
  CRect headerNow;
  m_list.GetHeaderCtrl()->GetWindowRect(&headerNow);
  CRect listNow;
  m_list.GetWindowRect(&listNow);
  EXPECT_LT(headerNow.left, listNow.left);
  CRect cell;
  m_list.GetItemRect(27, &cell, LVIR_BOUNDS);
  // The row's left edge is in the list's client coordinates and negative once scrolled; it has to
  // match the header's offset from the list, or titles and cells would drift apart.
  EXPECT_EQ(cell.left, headerNow.left - listNow.left);
  Pump();
  const platform::Surface* surface = platform::GetWindowSurface(m_list);
  ASSERT_NE(surface, nullptr);
  EXPECT_TRUE(platform::SaveSurfacePng(*surface, testsupport::TestOutputFile("list_view_scrolled.png")));
}

TEST_F(ListViewTest, WithRedrawOffNothingIsPaintedUntilItIsOnAgain) {
  AddRows(2);
  m_list.UpdateWindow();
  m_list.SendMessage(WM_SETREDRAW, FALSE);
  m_list.InsertItem(2, "新来的");
  // Cleared after the insertion, so that a stage recorded from here on could only come from
  // painting with redraw off.
  m_parent.stages.clear();
  m_list.Invalidate();
  m_list.UpdateWindow();
  EXPECT_TRUE(m_parent.stages.empty());
  m_list.SendMessage(WM_SETREDRAW, TRUE);
  // No new Invalidate is needed: what was held back while redraw was off is painted now.
  m_list.UpdateWindow();
  EXPECT_FALSE(m_parent.stages.empty());
}

}  // namespace
