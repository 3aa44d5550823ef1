// The report list: rows of texts under the header's columns, a picture from the small image list
// in the first column, selection and focus, grid lines, scroll bars drawn inside the window, custom
// drawing by the parent, and NM_CLICK, NM_DBLCLK and WM_CONTEXTMENU to the parent. The header is a
// child window (id 0) laid over the top of the list and moved left as the list scrolls sideways,
// so its coordinates are the columns' own.
#include <algorithm>

#include "platform/controls/controls_internal.h"
#include "platform/controls/list_view_internal.h"

namespace platform::controls_detail {

namespace {

constexpr int kTextMargin = 6;  // pixels between a cell's edge and its text
constexpr int kImageMargin = 2;
constexpr int kWheelRows = 3;  // rows a wheel step scrolls
constexpr int kHorizontalStep = 16;
constexpr COLORREF kGridColor = RGB(224, 224, 224);

struct Row {
  std::vector<std::string> texts;  // by sub-item
  int image = 0;
  LPARAM data = 0;
  UINT state = 0;  // LVIS_*
};

enum class Bar { kNone, kVertical, kHorizontal };

struct ListState {
  HWND header = nullptr;
  std::vector<Row> rows;
  std::vector<int> subItems;  // each column's sub-item, left to right
  DWORD exStyle = 0;
  HIMAGELIST images[3] = {};
  int top = 0;      // the first row shown
  int scrollX = 0;  // pixels of the columns hidden at the left
  bool redraw = true;
  // The left button went down on the rows: NM_CLICK follows its release.
  bool pressed = false;
  bool pressedByDouble = false;
  int pressItem = -1;
  int pressColumn = 0;
  POINT pressPoint{};
  bool rightPressed = false;
  // A scroll bar's thumb being dragged: the pointer's offset from the thumb's start.
  Bar dragging = Bar::kNone;
  int dragOffset = 0;
};

WindowStates<ListState>& States() {
  static auto* states = new WindowStates<ListState>;
  return *states;
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool IsReport(HWND hwnd) { return (Style(hwnd) & 0x3) == LVS_REPORT; }
bool HeaderShown(HWND hwnd) { return IsReport(hwnd) && !(Style(hwnd) & LVS_NOCOLUMNHEADER); }

std::vector<HeaderItem> Columns(const ListState& s) {
  const std::vector<HeaderItem>* items = HeaderItems(s.header);
  return items ? *items : std::vector<HeaderItem>{};
}
int ColumnCount(const ListState& s) {
  const std::vector<HeaderItem>* items = HeaderItems(s.header);
  return items ? static_cast<int>(items->size()) : 0;
}
int SubItemOf(const ListState& s, int column) {
  return column >= 0 && column < static_cast<int>(s.subItems.size()) ? s.subItems[static_cast<size_t>(column)]
                                                                     : column;
}

bool ImageSize(const ListState& s, int* cx, int* cy) {
  *cx = *cy = 0;
  return ImageList_GetIconSize(s.images[LVSIL_SMALL], cx, cy) != FALSE;
}

// Where everything lies now, in client coordinates.
struct Layout {
  RECT client{};
  int headerHeight = 0;
  int rowHeight = 1;
  int contentWidth = 0;  // the columns' widths added up
  bool vertical = false, horizontal = false;
  RECT view{};  // the rows' area
  RECT vbar{}, hbar{};
  int fullRows = 1;  // rows that fit whole in the view (at least 1)
};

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

int MaxTop(const ListState& s, const Layout& l) {
  return std::max(0, static_cast<int>(s.rows.size()) - l.fullRows);
}
int MaxScrollX(const Layout& l) { return std::max(0, l.contentWidth - RectWidth(l.view)); }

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

int ColumnAt(const ListState& s, int x) {  // x in client coordinates
  int left = -s.scrollX;
  const std::vector<HeaderItem> columns = Columns(s);
  for (size_t c = 0; c < columns.size(); ++c) {
    if (x >= left && x < left + columns[c].width) return static_cast<int>(c);
    left += columns[c].width;
  }
  return -1;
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

void SetState(HWND hwnd, ListState& s, int item, UINT state, UINT mask) {
  const int count = static_cast<int>(s.rows.size());
  auto apply = [&](int i) {
    Row& r = s.rows[static_cast<size_t>(i)];
    r.state = (r.state & ~mask) | (state & mask);
  };
  if (item < 0) {
    for (int i = 0; i < count; ++i) apply(i);
  } else if (item < count) {
    // One row at most has the focus; a single-selection list has one selected row at most.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
      for (Row& r : s.rows) r.state &= ~LVIS_FOCUSED;
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (Style(hwnd) & LVS_SINGLESEL))
      for (Row& r : s.rows) r.state &= ~LVIS_SELECTED;
    apply(item);
  }
  if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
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

int FocusedRow(const ListState& s) {
  for (size_t i = 0; i < s.rows.size(); ++i)
    if (s.rows[i].state & LVIS_FOCUSED) return static_cast<int>(i);
  return -1;
}

// Selects only this row and gives it the focus.
void SelectOnly(HWND hwnd, ListState& s, int item) {
  for (Row& r : s.rows) r.state &= ~LVIS_SELECTED;
  SetState(hwnd, s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void SendItemActivate(HWND hwnd, UINT code, int item, int column, POINT at) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  NMITEMACTIVATE n;
  n.hdr.hwndFrom = hwnd;
  n.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  n.hdr.code = code;
  n.iItem = item;
  n.iSubItem = std::max(0, column);
  n.ptAction = at;
  SendMessage(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

// --- Scroll bars ------------------------------------------------------------------------------

// A bar's parts along its length: two arrow buttons and the thumb on the track between them.
struct BarParts {
  int start = 0, end = 0;            // the whole bar
  int trackStart = 0, trackEnd = 0;  // between the arrows
  int thumbStart = 0, thumbEnd = 0;
  int position = 0, maxPosition = 0, page = 1;
};

BarParts Parts(const ListState& s, const Layout& l, Bar bar) {
  BarParts p;
  const bool vertical = bar == Bar::kVertical;
  const RECT& r = vertical ? l.vbar : l.hbar;
  p.start = vertical ? r.top : r.left;
  p.end = vertical ? r.bottom : r.right;
  const int arrow = std::min(vertical ? RectWidth(r) : RectHeight(r), (p.end - p.start) / 2);
  p.trackStart = p.start + arrow;
  p.trackEnd = p.end - arrow;
  const int total = vertical ? static_cast<int>(s.rows.size()) : l.contentWidth;
  p.page = std::max(1, vertical ? l.fullRows : RectWidth(l.view));
  p.maxPosition = std::max(0, total - p.page);
  p.position = std::clamp(vertical ? s.top : s.scrollX, 0, p.maxPosition);
  const int track = std::max(0, p.trackEnd - p.trackStart);
  const int thumb = total > 0 ? std::clamp(static_cast<int>(static_cast<long long>(track) * p.page / total),
                                           std::min(track, 10), track)
                              : track;
  const int room = track - thumb;
  p.thumbStart =
      p.trackStart +
      (p.maxPosition > 0 ? static_cast<int>(static_cast<long long>(room) * p.position / p.maxPosition) : 0);
  p.thumbEnd = p.thumbStart + thumb;
  return p;
}

void ScrollTo(HWND hwnd, ListState& s, Bar bar, int position) {
  if (bar == Bar::kVertical)
    s.top = position;
  else
    s.scrollX = position;
  Relayout(hwnd, s);
}

void PaintBar(HDC dc, const ListState& s, const Layout& l, Bar bar) {
  const RECT& r = bar == Bar::kVertical ? l.vbar : l.hbar;
  if (IsRectEmpty(&r)) return;
  const bool vertical = bar == Bar::kVertical;
  const BarParts p = Parts(s, l, bar);
  HBRUSH track = CreateSolidBrush(GetSysColor(COLOR_3DFACE));
  FillRect(dc, &r, track);
  DeleteObject(track);
  auto span = [&](int a, int b) {
    return vertical ? RECT{r.left, a, r.right, b} : RECT{a, r.top, b, r.bottom};
  };
  RECT thumb = span(p.thumbStart, p.thumbEnd);
  InflateRect(&thumb, vertical ? -2 : 0, vertical ? 0 : -2);
  HBRUSH thumbBrush = CreateSolidBrush(RGB(205, 205, 205));
  FillRect(dc, &thumb, thumbBrush);
  DeleteObject(thumbBrush);
  // The arrows: small triangles in the middle of each end button.
  HBRUSH arrowBrush = CreateSolidBrush(RGB(96, 96, 96));
  for (int end = 0; end < 2; ++end) {
    const RECT button = end == 0 ? span(p.start, p.trackStart) : span(p.trackEnd, p.end);
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    for (int k = 0; k < 4; ++k) {
      // Row k of the triangle, from its tip: 2k + 1 pixels wide.
      const int tip = (end == 0 ? -2 : 2);
      const int along = tip + (end == 0 ? k : -k);
      RECT line = vertical ? RECT{cx - k, cy + along, cx + k + 1, cy + along + 1}
                           : RECT{cx + along, cy - k, cx + along + 1, cy + k + 1};
      FillRect(dc, &line, arrowBrush);
    }
  }
  DeleteObject(arrowBrush);
}

// A press on a scroll bar: the arrows step, the track pages, the thumb starts a drag.
void PressBar(HWND hwnd, ListState& s, const Layout& l, Bar bar, POINT pt) {
  const BarParts p = Parts(s, l, bar);
  const int at = bar == Bar::kVertical ? pt.y : pt.x;
  const int step = bar == Bar::kVertical ? 1 : kHorizontalStep;
  if (at < p.trackStart) {
    ScrollTo(hwnd, s, bar, p.position - step);
  } else if (at >= p.trackEnd) {
    ScrollTo(hwnd, s, bar, p.position + step);
  } else if (at < p.thumbStart) {
    ScrollTo(hwnd, s, bar, p.position - p.page);
  } else if (at >= p.thumbEnd) {
    ScrollTo(hwnd, s, bar, p.position + p.page);
  } else {
    s.dragging = bar;
    s.dragOffset = at - p.thumbStart;
    SetCapture(hwnd);
  }
}

void DragBar(HWND hwnd, ListState& s, POINT pt) {
  const Layout l = Measure(hwnd, s);
  const BarParts p = Parts(s, l, s.dragging);
  const int room = (p.trackEnd - p.trackStart) - (p.thumbEnd - p.thumbStart);
  if (room <= 0) return;
  const int thumbStart = (s.dragging == Bar::kVertical ? pt.y : pt.x) - s.dragOffset - p.trackStart;
  const int position = static_cast<int>(
      (static_cast<long long>(std::clamp(thumbStart, 0, room)) * p.maxPosition + room / 2) / room);
  if (position != p.position) ScrollTo(hwnd, s, s.dragging, position);
}

// --- Painting ---------------------------------------------------------------------------------

LRESULT CustomDraw(HWND hwnd, NMLVCUSTOMDRAW* cd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return CDRF_DODEFAULT;
  cd->nmcd.hdr.hwndFrom = hwnd;
  cd->nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  cd->nmcd.hdr.code = NM_CUSTOMDRAW;
  return SendMessage(parent, WM_NOTIFY, cd->nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(cd));
}

// What the parent chose for a stage: the font it selected into the DC and the text colour (the
// record's, else one it set on the DC).
struct Look {
  HFONT font = nullptr;
  COLORREF text = 0;
};
Look TakeLook(HDC dc, HFONT listFont, const NMLVCUSTOMDRAW& cd, COLORREF offered) {
  Look look;
  look.font = reinterpret_cast<HFONT>(SelectObject(dc, listFont));
  look.text = cd.clrText != offered ? cd.clrText : GetTextColor(dc);
  return look;
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ListState& s = States().Of(hwnd);
  if (!s.redraw) {
    EndPaint(hwnd, &ps);
    return;
  }
  const Layout l = Measure(hwnd, s);
  HFONT listFont = FontOf(hwnd);
  SelectObject(dc, listFont);
  SetBkMode(dc, TRANSPARENT);
  const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT), windowBack = GetSysColor(COLOR_WINDOW);
  // The corner beside the header, above the vertical bar, and the one between the bars.
  RECT corner{l.view.right, 0, l.client.right, l.headerHeight};
  FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
  if (l.vertical && l.horizontal) {
    RECT both{l.view.right, l.view.bottom, l.client.right, l.client.bottom};
    FillRect(dc, &both, GetSysColorBrush(COLOR_3DFACE));
  }
  HBRUSH back = CreateSolidBrush(windowBack);
  FillRect(dc, &l.view, back);
  DeleteObject(back);

  const int saved = SaveDC(dc);
  IntersectClipRect(dc, l.view.left, l.view.top, l.view.right, l.view.bottom);
  NMLVCUSTOMDRAW cd;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = l.client;
  const LRESULT whole = CustomDraw(hwnd, &cd);
  SelectObject(dc, listFont);
  const bool focused = GetFocus() == hwnd;
  const bool showSelection = focused || (Style(hwnd) & LVS_SHOWSELALWAYS);
  const bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
  const std::vector<HeaderItem> columns = Columns(s);
  const int rowCount = static_cast<int>(s.rows.size());
  for (int item = s.top; item < rowCount; ++item) {
    const RECT rowRect = RowRect(s, l, item);
    if (rowRect.top >= l.view.bottom) break;
    // A copy: the parent's drawing may change the rows.
    const Row row = s.rows[static_cast<size_t>(item)];
    const bool selected = (row.state & LVIS_SELECTED) && showSelection;
    Look itemLook{listFont, windowText};
    LRESULT itemResult = CDRF_DODEFAULT;
    if (whole & CDRF_NOTIFYITEMDRAW) {
      cd = NMLVCUSTOMDRAW{};
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      cd.nmcd.hdc = dc;
      cd.nmcd.rc = rowRect;
      cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
      cd.nmcd.uItemState = ((row.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) |
                           ((row.state & LVIS_FOCUSED) && focused ? CDIS_FOCUS : 0);
      cd.nmcd.lItemlParam = row.data;
      cd.clrText = windowText;
      cd.clrTextBk = windowBack;
      SetTextColor(dc, windowText);
      itemResult = CustomDraw(hwnd, &cd);
      if (itemResult & CDRF_NEWFONT) itemLook = TakeLook(dc, listFont, cd, windowText);
      SelectObject(dc, listFont);
      if (itemResult & CDRF_SKIPDEFAULT) continue;
    }
    const RECT label = LabelRect(s, l, item);
    if (selected) {
      RECT mark = fullRow ? rowRect : label;
      HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &mark, highlight);
      DeleteObject(highlight);
    }
    int left = -s.scrollX;
    for (size_t c = 0; c < columns.size(); ++c) {
      RECT cell{left, rowRect.top, left + columns[c].width, rowRect.bottom};
      left = cell.right;
      if (cell.right <= l.view.left || cell.left >= l.view.right || cell.right <= cell.left) continue;
      const int sub = SubItemOf(s, static_cast<int>(c));
      Look look = itemLook;
      if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
        cd = NMLVCUSTOMDRAW{};
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        cd.nmcd.hdc = dc;
        cd.nmcd.rc = cell;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
        cd.nmcd.lItemlParam = row.data;
        cd.clrText = itemLook.text;
        cd.clrTextBk = windowBack;
        cd.iSubItem = static_cast<int>(c);
        SelectObject(dc, itemLook.font);
        SetTextColor(dc, itemLook.text);
        const LRESULT subResult = CustomDraw(hwnd, &cd);
        if (subResult & CDRF_NEWFONT) look = TakeLook(dc, listFont, cd, itemLook.text);
        SelectObject(dc, listFont);
        if (subResult & CDRF_SKIPDEFAULT) continue;
      }
      RECT text = cell;
      if (c == 0) {
        int cx = 0, cy = 0;
        if (ImageSize(s, &cx, &cy)) {
          ImageList_Draw(s.images[LVSIL_SMALL], row.image, dc, cell.left + kImageMargin,
                         cell.top + (RectHeight(cell) - cy) / 2, ILD_TRANSPARENT);
          text.left = label.left;
        }
      }
      text.left += kTextMargin;
      text.right -= kTextMargin;
      const bool lit = selected && (fullRow || c == 0);
      const std::string& words = sub >= 0 && sub < static_cast<int>(row.texts.size())
                                     ? row.texts[static_cast<size_t>(sub)]
                                     : std::string();
      if (text.right > text.left && !words.empty()) {
        UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        if ((columns[c].fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
          flags |= DT_CENTER;
        else if ((columns[c].fmt & HDF_JUSTIFYMASK) == HDF_RIGHT)
          flags |= DT_RIGHT;
        SelectObject(dc, look.font);
        SetTextColor(dc, lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : look.text);
        DrawText(dc, words.c_str(), -1, &text, flags);
        SelectObject(dc, listFont);
      }
    }
    // The focus: a dotted frame round the row while the list has the keyboard.
    if (focused && (row.state & LVIS_FOCUSED)) {
      RECT f = fullRow ? rowRect : RECT{rowRect.left, rowRect.top, label.right, rowRect.bottom};
      const COLORREF dot = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : windowText;
      for (int x = f.left; x < f.right; x += 2) {
        SetPixel(dc, x, f.top, dot);
        SetPixel(dc, x, f.bottom - 1, dot);
      }
      for (int y = f.top; y < f.bottom; y += 2) {
        SetPixel(dc, f.left, y, dot);
        SetPixel(dc, f.right - 1, y, dot);
      }
    }
  }
  if (IsReport(hwnd) && (s.exStyle & LVS_EX_GRIDLINES)) {
    HBRUSH grid = CreateSolidBrush(kGridColor);
    for (int y = l.view.top + l.rowHeight - 1; y < l.view.bottom; y += l.rowHeight) {
      RECT line{l.view.left, y, l.view.right, y + 1};
      FillRect(dc, &line, grid);
    }
    int x = -s.scrollX;
    for (const HeaderItem& c : columns) {
      x += c.width;
      RECT line{x - 1, l.view.top, x, l.view.bottom};
      FillRect(dc, &line, grid);
    }
    DeleteObject(grid);
  }
  RestoreDC(dc, saved);
  PaintBar(dc, s, l, Bar::kVertical);
  PaintBar(dc, s, l, Bar::kHorizontal);
  EndPaint(hwnd, &ps);
}

// --- Messages ---------------------------------------------------------------------------------

void SetText(Row& row, int sub, const char* text) {
  if (sub < 0) return;
  if (static_cast<size_t>(sub) >= row.texts.size()) row.texts.resize(static_cast<size_t>(sub) + 1);
  row.texts[static_cast<size_t>(sub)] = text ? text : "";
}

bool ValidRow(const ListState& s, int item) { return item >= 0 && item < static_cast<int>(s.rows.size()); }

LRESULT ColumnMessage(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  const int column = static_cast<int>(wParam);
  const int count = ColumnCount(s);
  switch (message) {
    case LVM_INSERTCOLUMN: {
      const auto* info = reinterpret_cast<const LVCOLUMN*>(lParam);
      if (!info || !s.header || count >= kMaxColumns) return -1;
      const int at = std::clamp(column, 0, count);
      HDITEM h;
      h.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
      h.pszText = (info->mask & LVCF_TEXT) ? info->pszText : nullptr;
      h.cxy = (info->mask & LVCF_WIDTH) ? info->cx : 0;
      h.fmt = HDF_STRING | ((info->mask & LVCF_FMT) ? (info->fmt & LVCFMT_JUSTIFYMASK) : LVCFMT_LEFT);
      s.subItems.resize(static_cast<size_t>(count), 0);
      s.subItems.insert(s.subItems.begin() + at, (info->mask & LVCF_SUBITEM) ? info->iSubItem : at);
      return SendMessage(s.header, HDM_INSERTITEM, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&h));
    }
    case LVM_DELETECOLUMN:
      if (column < 0 || column >= count) return FALSE;
      if (column < static_cast<int>(s.subItems.size())) s.subItems.erase(s.subItems.begin() + column);
      return SendMessage(s.header, HDM_DELETEITEM, wParam, 0);
    case LVM_GETCOLUMN: {
      auto* info = reinterpret_cast<LVCOLUMN*>(lParam);
      if (!info || column < 0 || column >= count) return FALSE;
      const HeaderItem item = Columns(s)[static_cast<size_t>(column)];
      if (info->mask & LVCF_FMT) info->fmt = item.fmt & LVCFMT_JUSTIFYMASK;
      if (info->mask & LVCF_WIDTH) info->cx = item.width;
      if (info->mask & LVCF_TEXT) CopyTextOut(item.text, info->pszText, info->cchTextMax);
      if (info->mask & LVCF_SUBITEM) info->iSubItem = SubItemOf(s, column);
      return TRUE;
    }
    case LVM_SETCOLUMN: {
      const auto* info = reinterpret_cast<const LVCOLUMN*>(lParam);
      if (!info || column < 0 || column >= count) return FALSE;
      HDITEM h;
      if (info->mask & LVCF_TEXT) {
        h.mask |= HDI_TEXT;
        h.pszText = info->pszText;
      }
      if (info->mask & LVCF_WIDTH) {
        h.mask |= HDI_WIDTH;
        h.cxy = info->cx;
      }
      if (info->mask & LVCF_FMT) {
        h.mask |= HDI_FORMAT;
        h.fmt = HDF_STRING | (info->fmt & LVCFMT_JUSTIFYMASK);
      }
      if (info->mask & LVCF_SUBITEM) {
        s.subItems.resize(static_cast<size_t>(count), 0);
        s.subItems[static_cast<size_t>(column)] = info->iSubItem;
      }
      return SendMessage(s.header, HDM_SETITEM, wParam, reinterpret_cast<LPARAM>(&h));
    }
    case LVM_GETCOLUMNWIDTH:
      return column >= 0 && column < count ? Columns(s)[static_cast<size_t>(column)].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (column < 0 || column >= count) return FALSE;
      HDITEM h;
      h.mask = HDI_WIDTH;
      h.cxy = static_cast<int>(std::clamp<LPARAM>(lParam, 0, kMaxColumnWidth));
      return SendMessage(s.header, HDM_SETITEM, wParam, reinterpret_cast<LPARAM>(&h));
    }
    default:
      return 0;
  }
}

LRESULT ItemMessage(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  const int count = static_cast<int>(s.rows.size());
  switch (message) {
    case LVM_INSERTITEM: {
      const auto* info = reinterpret_cast<const LVITEM*>(lParam);
      if (!info) return -1;
      Row row;
      if (info->mask & LVIF_TEXT) SetText(row, 0, info->pszText);
      if (info->mask & LVIF_IMAGE) row.image = info->iImage;
      if (info->mask & LVIF_PARAM) row.data = info->lParam;
      const int at = std::clamp(info->iItem, 0, count);
      s.rows.insert(s.rows.begin() + at, std::move(row));
      if (info->mask & LVIF_STATE) SetState(hwnd, s, at, info->state, info->stateMask);
      Relayout(hwnd, s);
      return at;
    }
    case LVM_SETITEM: {
      const auto* info = reinterpret_cast<const LVITEM*>(lParam);
      if (!info || !ValidRow(s, info->iItem)) return FALSE;
      Row& row = s.rows[static_cast<size_t>(info->iItem)];
      if (info->mask & LVIF_TEXT) SetText(row, info->iSubItem, info->pszText);
      if (info->iSubItem == 0) {
        if (info->mask & LVIF_IMAGE) row.image = info->iImage;
        if (info->mask & LVIF_PARAM) row.data = info->lParam;
        if (info->mask & LVIF_STATE) SetState(hwnd, s, info->iItem, info->state, info->stateMask);
      }
      if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEM: {
      auto* info = reinterpret_cast<LVITEM*>(lParam);
      if (!info || !ValidRow(s, info->iItem)) return FALSE;
      const Row& row = s.rows[static_cast<size_t>(info->iItem)];
      if (info->mask & LVIF_TEXT) {
        const int sub = info->iSubItem;
        CopyTextOut(
            sub >= 0 && sub < static_cast<int>(row.texts.size()) ? row.texts[static_cast<size_t>(sub)] : "",
            info->pszText, info->cchTextMax);
      }
      if (info->mask & LVIF_IMAGE) info->iImage = row.image;
      if (info->mask & LVIF_PARAM) info->lParam = row.data;
      if (info->mask & LVIF_STATE) info->state = row.state & info->stateMask;
      return TRUE;
    }
    case LVM_SETITEMTEXT: {
      const auto* info = reinterpret_cast<const LVITEM*>(lParam);
      const int item = static_cast<int>(wParam);
      if (!info || !ValidRow(s, item)) return FALSE;
      SetText(s.rows[static_cast<size_t>(item)], info->iSubItem, info->pszText);
      if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMTEXT: {
      auto* info = reinterpret_cast<LVITEM*>(lParam);
      const int item = static_cast<int>(wParam);
      if (!info) return 0;
      const std::string text = platform::GetListItemText(hwnd, item, info->iSubItem);
      return CopyTextOut(text, info->pszText, info->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      const auto* info = reinterpret_cast<const LVITEM*>(lParam);
      const int item = static_cast<int>(wParam);
      if (!info || (item != -1 && !ValidRow(s, item))) return FALSE;
      SetState(hwnd, s, item, info->state, info->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return ValidRow(s, static_cast<int>(wParam)) ? s.rows[wParam].state & static_cast<UINT>(lParam) : 0;
    case LVM_DELETEITEM:
      if (!ValidRow(s, static_cast<int>(wParam))) return FALSE;
      s.rows.erase(s.rows.begin() + static_cast<int>(wParam));
      Relayout(hwnd, s);
      return TRUE;
    case LVM_DELETEALLITEMS:
      s.rows.clear();
      s.top = 0;
      Relayout(hwnd, s);
      return TRUE;
    case LVM_GETITEMCOUNT:
      return count;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s.rows.begin(), s.rows.end(),
                           [](const Row& r) { return r.state & LVIS_SELECTED; });
    case LVM_GETNEXTITEM: {
      const UINT want = static_cast<UINT>(lParam) & (LVNI_FOCUSED | LVNI_SELECTED);
      const UINT states =
          ((want & LVNI_FOCUSED) ? LVIS_FOCUSED : 0) | ((want & LVNI_SELECTED) ? LVIS_SELECTED : 0);
      for (int i = std::max(0, static_cast<int>(static_cast<INT_PTR>(wParam)) + 1); i < count; ++i)
        if ((s.rows[static_cast<size_t>(i)].state & states) == states) return i;
      return -1;
    }
    default:
      return 0;
  }
}

void KeyDown(HWND hwnd, ListState& s, UINT key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  if (key == VK_F10 && shift) {
    SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
    return;
  }
  const int count = static_cast<int>(s.rows.size());
  if (count == 0) return;
  const int focus = FocusedRow(s);
  const int page = Measure(hwnd, s).fullRows;
  int next;
  switch (key) {
    case VK_UP:
      next = focus < 0 ? 0 : focus - 1;
      break;
    case VK_DOWN:
      next = focus < 0 ? 0 : focus + 1;
      break;
    case VK_HOME:
      next = 0;
      break;
    case VK_END:
      next = count - 1;
      break;
    case VK_PRIOR:
      next = focus - page;
      break;
    case VK_NEXT:
      next = focus + page;
      break;
    default:
      return;
  }
  next = std::clamp(next, 0, count - 1);
  // Ctrl moves the focus alone; otherwise the selection goes with it.
  if (control)
    SetState(hwnd, s, next, LVIS_FOCUSED, LVIS_FOCUSED);
  else
    SelectOnly(hwnd, s, next);
  EnsureVisible(hwnd, s, next, false);
}

// A left press on the rows (double: the second press of a double click).
void LeftPress(HWND hwnd, ListState& s, WPARAM flags, POINT p, bool twice) {
  UINT where = 0;
  int column = 0;
  const int item = HitTest(hwnd, s, p, &where, &column);
  const bool control = (flags & MK_CONTROL) && !(Style(hwnd) & LVS_SINGLESEL);
  if (item >= 0) {
    if (control && !twice) {
      const UINT state = s.rows[static_cast<size_t>(item)].state;
      SetState(hwnd, s, item, (state ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else {
      SelectOnly(hwnd, s, item);
    }
    EnsureVisible(hwnd, s, item, false);
  } else if (!control) {
    SetState(hwnd, s, -1, 0, LVIS_SELECTED);
  }
  s.pressed = true;
  s.pressedByDouble = twice;
  s.pressItem = item;
  s.pressColumn = column;
  s.pressPoint = p;
  SetCapture(hwnd);
  if (twice) SendItemActivate(hwnd, NM_DBLCLK, item, column, p);
}

LRESULT Mouse(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const Layout l = Measure(hwnd, s);
      if (l.vertical && PtInRect(&l.vbar, p)) {
        PressBar(hwnd, s, l, Bar::kVertical, p);
      } else if (l.horizontal && PtInRect(&l.hbar, p)) {
        PressBar(hwnd, s, l, Bar::kHorizontal, p);
      } else if (PtInRect(&l.view, p)) {
        LeftPress(hwnd, s, wParam, p, message == WM_LBUTTONDBLCLK);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.dragging != Bar::kNone) DragBar(hwnd, s, p);
      return 0;
    case WM_LBUTTONUP: {
      const bool clicked = s.pressed && !s.pressedByDouble;
      const bool held = s.pressed || s.dragging != Bar::kNone;
      s.pressed = false;
      s.dragging = Bar::kNone;
      if (held && GetCapture() == hwnd) ReleaseCapture();
      if (clicked) SendItemActivate(hwnd, NM_CLICK, s.pressItem, s.pressColumn, s.pressPoint);
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const Layout l = Measure(hwnd, s);
      if (!PtInRect(&l.view, p)) return 0;
      UINT where = 0;
      int column = 0;
      const int item = HitTest(hwnd, s, p, &where, &column);
      // The row under the pointer becomes the selection unless it is part of it already.
      if (item < 0)
        SetState(hwnd, s, -1, 0, LVIS_SELECTED);
      else if (!(s.rows[static_cast<size_t>(item)].state & LVIS_SELECTED))
        SelectOnly(hwnd, s, item);
      else
        SetState(hwnd, s, item, LVIS_FOCUSED, LVIS_FOCUSED);
      s.rightPressed = true;
      return 0;
    }
    case WM_RBUTTONUP: {
      if (!s.rightPressed) return 0;
      s.rightPressed = false;
      POINT screen = p;
      ClientToScreen(hwnd, &screen);
      SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const int steps = static_cast<short>(HIWORD(static_cast<DWORD>(wParam))) / 120;
      ScrollTo(hwnd, s, Bar::kVertical, s.top - steps * kWheelRows);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) States().Forget(hwnd);
  LRESULT result = 0;
  if (message == WM_SETFONT) {
    CommonMessage(hwnd, message, wParam, lParam, &result);
    ListState& s = States().Of(hwnd);
    if (s.header) SendMessage(s.header, WM_SETFONT, wParam, lParam);
    Relayout(hwnd, s);
    return 0;
  }
  if (CommonMessage(hwnd, message, wParam, lParam, &result)) return result;
  ListState& s = States().Of(hwnd);
  if (message >= LVM_GETCOLUMN && message <= LVM_SETCOLUMNWIDTH)
    return ColumnMessage(hwnd, s, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      RECT r;
      GetClientRect(hwnd, &r);
      const DWORD style = Style(hwnd);
      s.header = CreateWindowEx(
          0, WC_HEADER, "",
          WS_CHILD | (HeaderShown(hwnd) ? WS_VISIBLE : 0) | ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS), 0,
          0, r.right, 0, hwnd, nullptr, nullptr, nullptr);
      if (!s.header) return -1;
      Relayout(hwnd, s);
      return 0;
    }
    case WM_SIZE:
      Relayout(hwnd, s);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_SETREDRAW:
      s.redraw = wParam != 0;
      if (s.redraw) Relayout(hwnd, s);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_NOTIFY:
      // The header's widths changed: the rows follow.
      if (const auto* n = reinterpret_cast<const NMHDR*>(lParam); n && n->hwndFrom == s.header && s.header)
        if (n->code == HDN_ITEMCHANGED) Relayout(hwnd, s);
      return 0;
    case WM_DRAWITEM:
      // An owner-drawn header item nobody on this list took: the parent's object reflects it
      // to the header's.
      if (HWND parent = GetParent(hwnd)) return SendMessage(parent, WM_DRAWITEM, wParam, lParam);
      return 0;
    case WM_CONTEXTMENU:
      if (HWND parent = GetParent(hwnd)) return SendMessage(parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (message == WM_SYSKEYDOWN && wParam != VK_F10) return DefWindowProc(hwnd, message, wParam, lParam);
      KeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
      return Mouse(hwnd, s, message, wParam, lParam);
    case WM_CAPTURECHANGED:
      s.pressed = false;
      s.dragging = Bar::kNone;
      return 0;
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(s.header);
    case LVM_SETIMAGELIST: {
      if (wParam > LVSIL_STATE) return 0;
      HIMAGELIST old = s.images[wParam];
      s.images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
      Relayout(hwnd, s);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(s.images[wParam]) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = s.exStyle;
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      s.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s.exStyle;
    case LVM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      const int item = static_cast<int>(wParam);
      if (!out || !ValidRow(s, item)) return FALSE;
      const Layout l = Measure(hwnd, s);
      const int code = out->left;
      *out = code == LVIR_ICON    ? IconRect(s, l, item)
             : code == LVIR_LABEL ? LabelRect(s, l, item)
                                  : RowRect(s, l, item);
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      int column = 0;
      info->iItem = HitTest(hwnd, s, info->pt, &info->flags, &column);
      info->iSubItem = 0;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (!ValidRow(s, static_cast<int>(wParam))) return FALSE;
      EnsureVisible(hwnd, s, static_cast<int>(wParam), lParam != 0);
      return TRUE;
    case LVM_GETTOPINDEX:
      return s.top;
    case LVM_GETCOUNTPERPAGE:
      return Measure(hwnd, s).fullRows;
    default:
      if (message >= LVM_FIRST && message < LVM_FIRST + 0x100)
        return ItemMessage(hwnd, s, message, wParam, lParam);
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::controls_detail

std::string platform::GetListItemText(HWND list, int item, int subItem) {
  auto* s = controls_detail::States().Find(list);
  if (!s || item < 0 || item >= static_cast<int>(s->rows.size()) || subItem < 0) return {};
  const auto& texts = s->rows[static_cast<size_t>(item)].texts;
  return subItem < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(subItem)] : std::string();
}

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

CListCtrl::CListCtrl() { platform::RegisterControls(); }

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_LISTVIEW, "", style, rect, parent, id);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  HWND header = reinterpret_cast<HWND>(SendList(LVM_GETHEADER, 0, 0));
  if (!header) return nullptr;
  if (CWnd* tied = CWnd::FromHandlePermanent(header); tied && tied->IsKindOf(RUNTIME_CLASS(CHeaderCtrl)))
    return static_cast<CHeaderCtrl*>(tied);
  m_headerView.m_hWnd = header;
  return &m_headerView;
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int subItem) {
  LVCOLUMN c;
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.pszText = const_cast<char*>(heading);
  c.fmt = format;
  if (width != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = width;
  }
  if (subItem != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = subItem;
  }
  return InsertColumn(column, &c);
}

int CListCtrl::InsertItem(int index, const char* text) {
  LVITEM item;
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<char*>(text);
  return InsertItem(&item);
}

int CListCtrl::InsertItem(int index, const char* text, int image) {
  LVITEM item;
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = index;
  item.pszText = const_cast<char*>(text);
  item.iImage = image;
  return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text) {
  LVITEM info;
  info.iSubItem = subItem;
  info.pszText = const_cast<char*>(text);
  return static_cast<BOOL>(
      SendList(LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEM info;
  info.mask = LVIF_PARAM;
  info.iItem = item;
  info.lParam = static_cast<LPARAM>(data);
  return SetItem(&info);
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEM info;
  info.mask = LVIF_PARAM;
  info.iItem = item;
  return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEM info;
  info.state = state;
  info.stateMask = mask;
  return static_cast<BOOL>(
      SendList(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, int code) const {
  if (!rect) return FALSE;
  rect->left = code;
  return static_cast<BOOL>(
      SendList(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

int CListCtrl::HitTest(POINT point, UINT* flags) const {
  LVHITTESTINFO info;
  info.pt = point;
  const int item = HitTest(&info);
  if (flags) *flags = info.flags;
  return item;
}
