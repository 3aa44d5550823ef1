// What the list view's files share: its rows and per-window state, the shared helpers over them,
// and the geometry, scroll bars and painting that its messages use.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/controls_internal.h"
#include "platform/controls/list_view_internal.h"

namespace platform::controls_detail {

inline constexpr int kImageMargin = 2;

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

inline WindowStates<ListState>& ListStates() {
  static auto* states = new WindowStates<ListState>;
  return *states;
}

inline DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
inline bool IsReport(HWND hwnd) { return (Style(hwnd) & 0x3) == LVS_REPORT; }
inline bool HeaderShown(HWND hwnd) { return IsReport(hwnd) && !(Style(hwnd) & LVS_NOCOLUMNHEADER); }

inline std::vector<HeaderItem> Columns(const ListState& s) {
  const std::vector<HeaderItem>* items = HeaderItems(s.header);
  return items ? *items : std::vector<HeaderItem>{};
}
inline int ColumnCount(const ListState& s) {
  const std::vector<HeaderItem>* items = HeaderItems(s.header);
  return items ? static_cast<int>(items->size()) : 0;
}
inline int SubItemOf(const ListState& s, int column) {
  return column >= 0 && column < static_cast<int>(s.subItems.size()) ? s.subItems[static_cast<size_t>(column)]
                                                                     : column;
}

inline bool ImageSize(const ListState& s, int* cx, int* cy) {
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

// --- Geometry (list_view_layout.cpp) ---
Layout Measure(HWND hwnd, const ListState& s);
// Clamps the scroll positions, places the header and repaints.
void Relayout(HWND hwnd, ListState& s);
RECT RowRect(const ListState& s, const Layout& l, int item);
// The part of a row's first column that its picture takes (empty without an image list).
RECT IconRect(const ListState& s, const Layout& l, int item);
RECT LabelRect(const ListState& s, const Layout& l, int item);
// The row under a client point, with LVHT_* flags; the header and the scroll bars are no row.
int HitTest(HWND hwnd, const ListState& s, POINT p, UINT* flags, int* column);
void EnsureVisible(HWND hwnd, ListState& s, int item, bool partialOK);

// --- Scroll bars (list_view_scroll.cpp) ---
void ScrollTo(HWND hwnd, ListState& s, Bar bar, int position);
void PaintBar(HDC dc, const ListState& s, const Layout& l, Bar bar);
// A press on a scroll bar: the arrows step, the track pages, the thumb starts a drag.
void PressBar(HWND hwnd, ListState& s, const Layout& l, Bar bar, POINT pt);
void DragBar(HWND hwnd, ListState& s, POINT pt);

// --- Painting (list_view_paint.cpp) ---
void Paint(HWND hwnd);

}  // namespace platform::controls_detail
