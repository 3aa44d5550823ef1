// The column list: column texts applied as one table of texts and the columns they give,
// columns replaced whole, titles found in the stored column text, rows found by their data,
// the selection cleared, extended styles added, the flat header tied on creation, and the player
// list as a user sees it (PNG written).
#include "widgets/column_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/base/zfk_util.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using widgets_test::PixelAt;
using widgets_test::Pump;
using widgets_test::Px;

const char* const kPlayerSpec = "用户名|100|0|昵称|50|0|级别|50|0|积分|80|0|银子|60|0|旁观对象|100|0|";

struct Column {
  std::string title;
  int width;
  int format;
  bool operator==(const Column& o) const {
    return title == o.title && width == o.width && format == o.format;
  }
};
std::ostream& operator<<(std::ostream& out, const Column& c) {
  return out << "{" << c.title << ", " << c.width << ", " << c.format << "}";
}

class ColumnListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        m_parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 560, 260), nullptr, 0));
    ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 560, 260),
                              &m_parent, 1));
  }
  void TearDown() override { m_parent.DestroyWindow(); }

  std::vector<Column> Columns() {
    std::vector<Column> out;
    const int n = m_list.GetHeaderCtrl()->GetItemCount();
    for (int i = 0; i < n; ++i) {
      char text[256];
      LVCOLUMN c;
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      c.pszText = text;
      c.cchTextMax = sizeof(text);
      EXPECT_TRUE(m_list.GetColumn(i, &c));
      out.push_back({text, c.cx, c.fmt});
    }
    return out;
  }

  CWnd m_parent;
  CColumnListCtrl m_list;
};

std::string Fields(int n) {
  std::string columnText;
  for (int i = 0; i < n; ++i)
    columnText += (i ? "|" : "") + std::string(i % 3 == 0   ? "t" + std::to_string(i / 3)
                                               : i % 3 == 1 ? "9"
                                                            : "2");
  return columnText;
}

TEST_F(ColumnListTest, ColumnTextsGiveTheirColumns) {
  std::vector<Column> many;
  for (int i = 0; i < 341; ++i) many.push_back({"t" + std::to_string(i), 9, 2});
  struct Case {
    const char* name;
    std::string columnText;
    std::vector<Column> columns;
  } const cases[] = {
      // Six triples and the empty field after the trailing '|', which makes no column.
      {"the player list",
       kPlayerSpec,
       {{"用户名", 100, 0},
        {"昵称", 50, 0},
        {"级别", 50, 0},
        {"积分", 80, 0},
        {"银子", 60, 0},
        {"旁观对象", 100, 0}}},
      {"the result items", "名目|110|0|番数|95|1|", {{"名目", 110, 0}, {"番数", 95, 1}}},
      {"centred", "甲|30|2", {{"甲", 30, 2}}},
      {"two fields", "名目|110", {}},
      {"empty", "", {}},
      // A width that is no number gives a zero-width column (the user can still widen it); a
      // number too large is held at the header's widest column.
      {"widths that are no numbers",
       "A|宽|0|B| 25px|1|C|99999999999|0|D|-20|0",
       {{"A", 0, 0}, {"B", 25, 1}, {"C", 32767, 0}, {"D", 0, 0}}},
      // Only 1024 fields are read: 341 columns, the rest ignored.
      {"1030 fields", Fields(1030), many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_list.SetColumnSpec(c.columnText.c_str());
    m_list.ApplyColumnSpec();
    EXPECT_EQ(Columns(), c.columns);
  }
}

TEST_F(ColumnListTest, PairsInsertLeftAlignedColumnsBesideTheOnesThere) {
  m_list.InsertColumn(0, "旧的", LVCFMT_RIGHT, 40);
  char text[] = "用户名|100|上一局|60|总银子|60";
  char* fields[6];
  ASSERT_EQ(SplitFieldList(text, fields, 6, nullptr), 6);
  m_list.InsertColumns(6 / 2, fields);
  EXPECT_EQ(Columns(),
            (std::vector<Column>{{"用户名", 100, 0}, {"上一局", 60, 0}, {"总银子", 60, 0}, {"旧的", 40, 1}}));
}

TEST_F(ColumnListTest, ApplyingAColumnTextLeavesExactlyItsColumns) {
  m_list.InsertColumn(0, "x", LVCFMT_LEFT, 10);
  m_list.InsertColumn(1, "y", LVCFMT_LEFT, 10);
  m_list.InsertColumn(2, "z", LVCFMT_LEFT, 10);
  m_list.SetColumnSpec("名目|110|0|番数|95|1|");
  EXPECT_EQ(Columns().size(), 3u);  // nothing happens before it is applied
  m_list.ApplyColumnSpec();
  EXPECT_EQ(Columns(), (std::vector<Column>{{"名目", 110, 0}, {"番数", 95, 1}}));
  m_list.DeleteAllColumns();
  EXPECT_TRUE(Columns().empty());
  EXPECT_EQ(m_list.GetHeaderCtrl()->GetItemCount(), 0);
}

TEST_F(ColumnListTest, FindColumnAnswersFromTheStoredColumnText) {
  m_list.SetColumnSpec("ABC|10|0|积分|20|0|Straße|5|0");
  m_list.ApplyColumnSpec();
  EXPECT_EQ(m_list.FindColumn("abc"), 0);
  EXPECT_EQ(m_list.FindColumn("ABC"), 0);
  EXPECT_EQ(m_list.FindColumn("积分"), 1);
  EXPECT_EQ(m_list.FindColumn("STRASSE"), -1);
  EXPECT_EQ(m_list.FindColumn("straße"), 2);  // ASCII letters fold, other bytes stay
  EXPECT_EQ(m_list.FindColumn("银子"), -1);
  EXPECT_EQ(m_list.FindColumn(""), -1);
  // From the text, not the screen: a new column text answers before it is applied.
  m_list.SetColumnSpec("银子|10|0|积分|20|0");
  EXPECT_EQ(m_list.FindColumn("银子"), 0);
  EXPECT_EQ(m_list.FindColumn("ABC"), -1);
  EXPECT_EQ(m_list.GetHeaderCtrl()->GetItemCount(), 3);
}

TEST_F(ColumnListTest, RowsByDataSelectionAndExtendedStyle) {
  EXPECT_EQ(m_list.FindItemByData(7), -1);
  EXPECT_EQ(m_list.ClearSelection(), 0);
  m_list.ApplyColumnSpec();
  m_list.InsertItem(0, "a");
  m_list.InsertItem(1, "b");
  m_list.InsertItem(2, "c");
  m_list.SetItemData(0, 7);
  m_list.SetItemData(1, 9);
  m_list.SetItemData(2, 9);
  EXPECT_EQ(m_list.FindItemByData(9), 1);
  EXPECT_EQ(m_list.FindItemByData(8), -1);
  m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  m_list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(m_list.ClearSelection(), 3);
  EXPECT_EQ(m_list.GetSelectedCount(), 0);
  EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), 2);  // the focus stays
  EXPECT_EQ(m_list.AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), 0u);
  EXPECT_EQ(m_list.AddExtendedStyle(0x4), 0x21u);
  EXPECT_EQ(m_list.GetExtendedStyle(), 0x25u);
}

TEST_F(ColumnListTest, TheHeaderIsTiedToTheFlatHeaderWhenTheListIsMade) {
  EXPECT_EQ(m_list.GetHeaderCtrl(), &m_list.GetFlatHeader());
  EXPECT_EQ(m_list.GetFlatHeader().m_hWnd, ::GetDlgItem(m_list, 0));
  // A list made by a dialog template and attached later gets it too.
  CListCtrl plain;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 100, 100), &m_parent, 2));
  HWND hwnd = plain.UnsubclassWindow();
  CColumnListCtrl attached;
  ASSERT_TRUE(attached.SubclassWindow(hwnd));
  EXPECT_EQ(attached.GetHeaderCtrl(), &attached.GetFlatHeader());
}

// --- The player list as a user sees it ---------------------------------------------------------

// A 32 x 32 avatar: a round face in its own colour, shaded from the top-left, with eyes and a
// smile, on a transparent ground.
HICON MakeAvatar(COLORREF color) {
  platform::Surface s(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double dx = x - 15.5, dy = y - 15.5, d = dx * dx + dy * dy;
      if (d > 15.5 * 15.5) continue;
      const double light = 1.15 - 0.45 * ((x + y) / 62.0);
      auto ch = [&](int c) { return static_cast<std::uint32_t>(std::min(255.0, c * light)); };
      s.SetPixel(x, y,
                 0xFF000000u | ch(GetRValue(color)) << 16 | ch(GetGValue(color)) << 8 | ch(GetBValue(color)));
    }
  const std::uint32_t dark = 0xFF202020u;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) {
      s.SetPixel(10 + k, 11 + j, dark);
      s.SetPixel(19 + k, 11 + j, dark);
    }
  for (int x = 10; x <= 21; ++x) {
    const int y = 20 + static_cast<int>(4.0 * (1.0 - ((x - 15.5) * (x - 15.5)) / 36.0));
    s.SetPixel(x, y, dark);
    s.SetPixel(x, y + 1, dark);
  }
  return platform::CreateIconFromSurface(s);
}

// The player pane's part: the own row bold, as its custom drawing does.
class PlayerPane : public CWnd {
 public:
  int ownRow = -1;
  CFont bold;
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code != NM_CUSTOMDRAW) return FALSE;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
      *result = CDRF_NOTIFYITEMDRAW;
    } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
      *result = CDRF_NOTIFYSUBITEMDRAW;
    } else if (static_cast<int>(cd->nmcd.dwItemSpec) == ownRow) {
      SelectObject(cd->nmcd.hdc, static_cast<HFONT>(bold));
      *result = CDRF_NEWFONT;
    } else {
      *result = CDRF_DODEFAULT;
    }
    return TRUE;
  }
};

TEST(ColumnListLook, ThePlayerListWithAvatarsGridSelectionAndTheOwnRowBold) {
  PlayerPane pane;
  ASSERT_TRUE(
      pane.CreateEx(0, nullptr, "player list", WS_POPUP | WS_VISIBLE, CRect(0, 0, 470, 260), nullptr, 0));
  LOGFONT lf;
  GetObject(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &lf);
  lf.lfWeight = FW_BOLD;
  pane.bold.CreateFontIndirect(&lf);
  CColumnListCtrl list;
  ASSERT_TRUE(
      list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 470, 260), &pane, 1));
  list.AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  list.SetColumnSpec(kPlayerSpec);
  list.ApplyColumnSpec();
  CImageList avatars;
  ASSERT_TRUE(avatars.Create(32, 32, ILC_COLOR32 | ILC_MASK, 4, 1));
  for (COLORREF c : {RGB(240, 170, 60), RGB(90, 170, 240), RGB(120, 200, 110), RGB(230, 110, 150)}) {
    HICON icon = MakeAvatar(c);
    avatars.Add(icon);
    DestroyIcon(icon);
  }
  list.SetImageList(&avatars, LVSIL_SMALL);
  struct Player {
    const char* name;
    const char* nick;
    const char* level;
    int score, silver;
    const char* watching;
  } const players[] = {
      {"张三", "小张", "雀圣", 1280, 5600, ""}, {"李四", "阿四", "高手", 860, 3200, ""},
      {"王五", "老王", "新手", -40, 900, ""},   {"赵六", "六哥", "雀士", 455, 12000, ""},
      {"钱七", "", "新手", 0, 100, "张三"},     {"孙八", "八妹", "高手", 77, 2500, "李四"},
  };
  for (int i = 0; i < 6; ++i) {
    const Player& p = players[i];
    // Rows past the four avatars point past the image list: they show no picture.
    list.InsertItem(i, p.name, i);
    list.SetItemText(i, list.FindColumn("昵称"), p.nick);
    list.SetItemText(i, list.FindColumn("级别"), p.level);
    list.SetItemText(i, list.FindColumn("积分"), std::to_string(p.score).c_str());
    list.SetItemText(i, list.FindColumn("银子"), std::to_string(p.silver).c_str());
    list.SetItemText(i, list.FindColumn("旁观对象"), p.watching);
    list.SetItemData(i, 1000 + i);
  }
  pane.ownRow = 1;
  list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Pump();
  EXPECT_TRUE(widgets_test::SavePicture(list, "column_list_player_list.png"));

  CRect header, row0, row3, row5;
  list.GetHeaderCtrl()->GetClientRect(&header);
  list.GetItemRect(0, &row0, LVIR_BOUNDS);
  list.GetItemRect(3, &row3, LVIR_BOUNDS);
  list.GetItemRect(5, &row5, LVIR_BOUNDS);
  EXPECT_EQ(row0.Height(), 32);
  // The header in the face colour, the list white, the selected row in the highlight colour,
  // the grid light grey between the rows.
  EXPECT_EQ(PixelAt(list, 3, 2), Px(GetSysColor(COLOR_3DFACE)));
  EXPECT_EQ(PixelAt(list, 300, row0.top + 3), Px(RGB(255, 255, 255)));
  EXPECT_EQ(PixelAt(list, 300, row3.top + 3), Px(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(PixelAt(list, 300, row0.bottom - 1), Px(RGB(224, 224, 224)));
  EXPECT_EQ(PixelAt(list, 99, row0.top + 3), Px(RGB(224, 224, 224)));
  EXPECT_EQ(PixelAt(list, 300, row5.bottom + 40), Px(RGB(255, 255, 255)));
  // An avatar in row 0, none in row 5.
  EXPECT_NE(PixelAt(list, 2 + 16, row0.top + 16), Px(RGB(255, 255, 255)));
  EXPECT_EQ(PixelAt(list, 2 + 16, row5.top + 16), Px(RGB(255, 255, 255)));
  EXPECT_EQ(header.Height(), row0.top);
  pane.DestroyWindow();
}

}  // namespace
