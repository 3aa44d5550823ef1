#include "widgets/column_list.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <vector>

#include "net/base/zfk_util.h"

IMPLEMENT_DYNAMIC(CColumnListCtrl, CListCtrl)

namespace {

// atoi as the column texts were read with: leading blanks, a sign, the digits that follow;
// anything else gives 0 (so a title where a width belongs makes a zero-width column, which the
// user can still widen by its divider). Saturates instead of overflowing.
int FieldNumber(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > INT_MAX) {
      value = static_cast<long long>(INT_MAX) + 1;
      break;
    }
  }
  if (negative) value = -value;
  return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

// lstrcmpi's equality for the titles: ASCII letters without case, other bytes as they are.
bool SameTitle(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    const auto lx = x < 0x80 ? std::tolower(x) : x, ly = y < 0x80 ? std::tolower(y) : y;
    if (lx != ly) return false;
    if (x == 0) return true;
  }
}

// A private copy of the column text split into its fields (at most kMaxFields). A trailing
// '|' adds one more, empty field; it makes no column, as the column count rounds down.
struct SplitSpec {
  explicit SplitSpec(const std::string& columnText) : text(columnText.begin(), columnText.end()) {
    text.push_back('\0');
    fields.resize(CColumnListCtrl::kMaxFields);
    count = SplitFieldList(text.data(), fields.data(), CColumnListCtrl::kMaxFields, nullptr);
  }
  std::vector<char> text;
  std::vector<char*> fields;
  int count = 0;
};

}  // namespace

CColumnListCtrl::~CColumnListCtrl() { DestroyWindow(); }

void CColumnListCtrl::SetColumnSpec(const char* columnText) { m_columnSpec = columnText ? columnText : ""; }

void CColumnListCtrl::ApplyColumnSpec() {
  DeleteAllColumns();
  SplitSpec split(m_columnSpec);
  InsertColumnsEx(split.count / 3, split.fields.data());
}

void CColumnListCtrl::InsertColumnsEx(int n, char** fields) { InsertFieldColumns(n, fields, 3); }

void CColumnListCtrl::InsertColumns(int n, char** fields) { InsertFieldColumns(n, fields, 2); }

void CColumnListCtrl::InsertFieldColumns(int n, char** fields, int stride) {
  if (!fields) return;
  for (int i = 0; i < n; ++i) {
    char** field = fields + static_cast<ptrdiff_t>(stride) * i;
    LVCOLUMN c;
    c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    c.pszText = field[0];
    c.cx = FieldNumber(field[1]);
    c.fmt = stride == 3 ? FieldNumber(field[2]) : LVCFMT_LEFT;
    c.iSubItem = i;
    InsertColumn(i, &c);
  }
}

int CColumnListCtrl::FindColumn(const char* title) const {
  // From the stored column text, not the columns on screen: a column text set and not yet
  // applied already answers here.
  if (!title) return -1;
  SplitSpec split(m_columnSpec);
  for (int i = 0; i < split.count / 3; ++i)
    if (SameTitle(split.fields[static_cast<size_t>(3 * i)], title)) return i;
  return -1;
}

int CColumnListCtrl::FindItemByData(DWORD_PTR value) const {
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i)
    if (GetItemData(i) == value) return i;
  return -1;
}

int CColumnListCtrl::ClearSelection() {
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    const UINT state = GetItemState(i, 0xFFFF);
    SetItemState(i, state & ~LVIS_SELECTED, 0xFFFF);
  }
  return count;
}

DWORD CColumnListCtrl::AddExtendedStyle(DWORD bits) { return SetExtendedStyle(GetExtendedStyle() | bits); }

void CColumnListCtrl::DeleteAllColumns() {
  CHeaderCtrl* header = m_header.m_hWnd ? &m_header : GetHeaderCtrl();
  const int count = header ? header->GetItemCount() : 0;
  for (int i = 0; i < count; ++i) DeleteColumn(0);
}

void CColumnListCtrl::PreSubclassWindow() {
  if (HWND header = ::GetDlgItem(m_hWnd, 0)) m_header.SubclassWindow(header);
  CListCtrl::PreSubclassWindow();
}
