// The list view's geometry: where the header, rows, pictures and scroll bars lie, the row under a
// point, and scrolling a row into view.
#include <algorithm>

#include "platform/controls/list_view_state.h"

namespace platform::controls_detail {

namespace {

int MaxTop(const ListState& s, const Layout& l) {
  return std::max(0, static_cast<int>(s.rows.size()) - l.fullRows);
}
int MaxScrollX(const Layout& l) { return std::max(0, l.contentWidth - RectWidth(l.view)); }

int ColumnAt(const ListState& s, int x) {  // x in client coordinates
  int left = -s.scrollX;
  const std::vector<HeaderItem> columns = Columns(s);
  for (size_t c = 0; c < columns.size(); ++c) {
    if (x >= left && x < left + columns[c].width) return static_cast<int>(c);
    left += columns[c].width;
  }
  return -1;
}

}  // namespace

Layout Measure(HWND hwnd, const ListState& s) {
  Layout l;
  GetClientRect(hwnd, &l.client);
  l.headerHeight = HeaderShown(hwnd) && s.header ? HeaderHeight(s.header) : 0;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, FontOf(hwnd));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  int imageWidth = 0, imageHeight = 0;
  ImageSize(s, &imageWidth, &imageHeight);
  // The small pictures set the rows' height when they are taller than the text.
  l.rowHeight = std::max<int>({1, tm.tmHeight + 4, imageHeight});
  for (const HeaderItem& c : Columns(s)) l.contentWidth += c.width;
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
  const int rowCount = static_cast<int>(s.rows.size());
  for (int pass = 0; pass < 3; ++pass) {
    const int viewWidth = l.client.right - (l.vertical ? barWidth : 0);
    const int viewHeight = l.client.bottom - l.headerHeight - (l.horizontal ? barHeight : 0);
    l.vertical = static_cast<long long>(rowCount) * l.rowHeight > viewHeight;
    l.horizontal = IsReport(hwnd) && l.contentWidth > viewWidth;
  }
  l.view = RECT{0, l.headerHeight, l.client.right - (l.vertical ? barWidth : 0),
                l.client.bottom - (l.horizontal ? barHeight : 0)};
  if (l.view.right < l.view.left) l.view.right = l.view.left;
  if (l.view.bottom < l.view.top) l.view.bottom = l.view.top;
  if (l.vertical) l.vbar = RECT{l.view.right, l.headerHeight, l.client.right, l.view.bottom};
  if (l.horizontal) l.hbar = RECT{0, l.view.bottom, l.view.right, l.client.bottom};
  l.fullRows = std::max(1, RectHeight(l.view) / l.rowHeight);
  return l;
}

// Clamps the scroll positions, places the header and repaints.
void Relayout(HWND hwnd, ListState& s) {
  const Layout l = Measure(hwnd, s);
  s.top = std::clamp(s.top, 0, MaxTop(s, l));
  s.scrollX = std::clamp(s.scrollX, 0, MaxScrollX(l));
  if (s.header) {
    const bool shown = HeaderShown(hwnd);
    if (((GetWindowLong(s.header, GWL_STYLE) & WS_VISIBLE) != 0) != shown)
      ShowWindow(s.header, shown ? SW_SHOW : SW_HIDE);
    RECT now;
    GetWindowRect(s.header, &now);
    POINT at{now.left, now.top};
    ScreenToClient(hwnd, &at);
    const int width = RectWidth(l.view) + s.scrollX;
    if (at.x != -s.scrollX || at.y != 0 || RectWidth(now) != width || RectHeight(now) != l.headerHeight)
      MoveWindow(s.header, -s.scrollX, 0, width, l.headerHeight, TRUE);
  }
  if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

RECT RowRect(const ListState& s, const Layout& l, int item) {
  const int y = l.view.top + (item - s.top) * l.rowHeight;
  return RECT{-s.scrollX, y, l.contentWidth - s.scrollX, y + l.rowHeight};
}

// The part of a row's first column that its picture takes (empty without an image list).
RECT IconRect(const ListState& s, const Layout& l, int item) {
  RECT row = RowRect(s, l, item);
  int cx = 0, cy = 0;
  if (!ImageSize(s, &cx, &cy)) return RECT{row.left, row.top, row.left, row.bottom};
  return RECT{row.left + kImageMargin, row.top, row.left + kImageMargin + cx, row.bottom};
}

RECT LabelRect(const ListState& s, const Layout& l, int item) {
  RECT row = RowRect(s, l, item);
  const std::vector<HeaderItem> columns = Columns(s);
  const int first = columns.empty() ? 0 : columns[0].width;
  RECT icon = IconRect(s, l, item);
  return RECT{icon.right, row.top, std::max<LONG>(icon.right, row.left + first), row.bottom};
}

// The row under a client point, with LVHT_* flags; the header and the scroll bars are no row.
int HitTest(HWND hwnd, const ListState& s, POINT p, UINT* flags, int* column) {
  const Layout l = Measure(hwnd, s);
  *flags = LVHT_NOWHERE;
  *column = ColumnAt(s, p.x);
  if (!PtInRect(&l.view, p)) return -1;
  const int item = s.top + (p.y - l.view.top) / l.rowHeight;
  if (item < 0 || item >= static_cast<int>(s.rows.size())) return -1;
  RECT icon = IconRect(s, l, item);
  RECT label = LabelRect(s, l, item);
  // Without full-row selection only the first column is the row.
  const RECT row = RowRect(s, l, item);
  const RECT target =
      (s.exStyle & LVS_EX_FULLROWSELECT) ? row : RECT{row.left, row.top, label.right, row.bottom};
  if (!PtInRect(&target, p)) return -1;
  *flags = PtInRect(&icon, p) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
  return item;
}

void EnsureVisible(HWND hwnd, ListState& s, int item, bool partialOK) {
  const Layout l = Measure(hwnd, s);
  const int visible = std::max(1, RectHeight(l.view) / l.rowHeight + (partialOK ? 1 : 0));
  if (item < s.top)
    s.top = item;
  else if (item >= s.top + visible)
    s.top = item - visible + 1;
  Relayout(hwnd, s);
}

}  // namespace platform::controls_detail
