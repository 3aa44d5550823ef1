// The flat header: an owner-drawn item on the button face with its text centred, moved one right
// and two down while pressed, a long title ending in "..." inside its margins, and the standard
// look kept for items that are not owner-drawn (PNG written).
#include "widgets/flat_header.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/widgets/widgets_test_support.h"
#include "widgets/column_list.h"

namespace {

using widgets_test::PixelAt;
using widgets_test::Pump;
using widgets_test::Px;
using In = platform::DisplayInput;

bool Dark(std::uint32_t p) {
  return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
}

// The box round the dark (text) pixels inside r of the window; empty: none.
CRect DarkBox(HWND hwnd, const RECT& r) {
  CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (Dark(PixelAt(hwnd, x, y))) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box.left == INT_MAX ? CRect() : box;
}

// Two blanks of the header's font.
int Margin() {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(GetStockObject(DEFAULT_GUI_FONT));
  return dc.GetTextExtent(" ").cx * 2;
}

class FlatHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        m_parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 120), nullptr, 0));
    ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 120), &m_parent, 1));
    m_list.SetColumnSpec("积分|100|2|一个很长很长的标题|80|0|银子|80|1");
    m_list.ApplyColumnSpec();
    for (int i = 0; i < 2; ++i) {
      HDITEM item;
      item.mask = HDI_FORMAT;
      item.fmt = HDF_OWNERDRAW | (i == 0 ? HDF_CENTER : HDF_LEFT);
      m_list.GetFlatHeader().SetItem(i, &item);
    }
    Pump();
  }
  void TearDown() override { m_parent.DestroyWindow(); }
  HWND Header() { return m_list.GetFlatHeader().m_hWnd; }
  CRect Item(int i) {
    CRect r;
    m_list.GetFlatHeader().GetItemRect(i, &r);
    return r;
  }

  CWnd m_parent;
  CColumnListCtrl m_list;
};

TEST_F(FlatHeaderTest, AnOwnerDrawnItemIsCentredOnTheButtonFaceAndMovesWhenPressed) {
  const CRect item = Item(0);
  const CRect text = DarkBox(Header(), item);
  ASSERT_FALSE(text.IsRectEmpty());
  EXPECT_NEAR((text.left + text.right) / 2.0, (item.left + item.right) / 2.0, 1.5);
  // Only the face and the text (with its smoothed edge): no border and no divider.
  const std::uint32_t face = Px(GetSysColor(COLOR_BTNFACE));
  CRect glyphs = text;
  glyphs.InflateRect(1, 1);
  for (int y = item.top; y < item.bottom; ++y)
    for (int x = item.left; x < item.right; ++x)
      if (!glyphs.PtInRect(POINT{x, y})) {
        ASSERT_EQ(PixelAt(Header(), x, y), face) << x << "," << y;
      }
  EXPECT_TRUE(widgets_test::SavePicture(Header(), "flat_header_items.png"));

  const int y = item.Height() / 2;
  ASSERT_TRUE(platform::InjectInput(Header(), In::MouseMove(40, y)));
  ASSERT_TRUE(platform::InjectInput(Header(), In::ButtonDown(1, 40, y)));
  Pump();
  // The text's rectangle moves 1 right and its top 2 down; centred in the line, the text itself
  // goes down by half of that.
  CRect pressed = DarkBox(Header(), item);
  EXPECT_EQ(pressed.left, text.left + 1);
  EXPECT_EQ(pressed.top, text.top + 1);
  EXPECT_EQ(pressed.Width(), text.Width());
  EXPECT_TRUE(widgets_test::SavePicture(Header(), "flat_header_pressed.png"));
  ASSERT_TRUE(platform::InjectInput(Header(), In::ButtonUp(1, 40, y)));
  Pump();
  EXPECT_EQ(DarkBox(Header(), item), text);
}

TEST_F(FlatHeaderTest, ALongTitleEndsInAnEllipsisInsideItsMargins) {
  const CRect item = Item(1);
  const CRect text = DarkBox(Header(), item);
  ASSERT_FALSE(text.IsRectEmpty());
  const int margin = Margin();
  EXPECT_GE(text.left, item.left + margin);
  EXPECT_LE(text.right, item.right - margin);
  // The last pixels drawn are the dots of "...": low in the line, nothing above them.
  for (int x = text.right - 2; x < text.right; ++x)
    for (int y = text.top; y < text.top + text.Height() / 2; ++y)
      EXPECT_FALSE(Dark(PixelAt(Header(), x, y))) << x << "," << y;
  // The whole title would need more room than the item leaves.
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_GT(dc.GetTextExtent("一个很长很长的标题").cx, item.Width() - 2 * margin);
}

TEST_F(FlatHeaderTest, ItemsWithoutTheOwnerDrawFormatKeepTheStandardLook) {
  const CRect item = Item(2);
  // The standard item's divider at its right edge.
  EXPECT_EQ(PixelAt(Header(), item.right - 1, item.Height() / 2), Px(GetSysColor(COLOR_3DSHADOW)));
  const CRect text = DarkBox(Header(), item);
  ASSERT_FALSE(text.IsRectEmpty());
  EXPECT_GT(text.left, item.left + item.Width() / 2);  // right-aligned
}

}  // namespace
