// The scroll bars the list view draws inside its window: their parts, painting, presses and thumb
// drags.
#include <algorithm>

#include "platform/controls/list_view_state.h"

namespace platform::controls_detail {

namespace {

// Pixels moved by a press on a horizontal arrow; a vertical arrow moves one row.
constexpr int kHorizontalStep = 16;

// A bar's parts along its length: two arrow buttons and the thumb on the track between them.
struct BarParts {
  int start = 0, end = 0;            // the whole bar
  int trackStart = 0, trackEnd = 0;  // between the arrows
  int thumbStart = 0, thumbEnd = 0;
  // Counted in rows for the vertical bar and in pixels for the horizontal one, unlike the client
  // coordinates above.
  int position = 0, maxPosition = 0, page = 1;
};

// Painting, presses and drags all take their parts from here, so what is drawn and what is hit
// agree. For a vertical bar from 0 to 200, 17 wide, with 100 rows of which 10 fit and row 45 on
// top: arrows 17, track 166, thumb 16, room 150, last position 90, so the thumb starts at 17 + 150
// * 45 / 90 = 92.
BarParts Parts(const ListState& s, const Layout& l, Bar bar) {
  BarParts p;
  const bool vertical = bar == Bar::kVertical;
  const RECT& r = vertical ? l.vbar : l.hbar;
  p.start = vertical ? r.top : r.left;
  p.end = vertical ? r.bottom : r.right;
  // Square buttons, but never more than half the bar each, so they cannot overlap on a short one.
  const int arrow = std::min(vertical ? RectWidth(r) : RectHeight(r), (p.end - p.start) / 2);
  p.trackStart = p.start + arrow;
  p.trackEnd = p.end - arrow;
  const int total = vertical ? static_cast<int>(s.rows.size()) : l.contentWidth;
  p.page = std::max(1, vertical ? l.fullRows : RectWidth(l.view));
  p.maxPosition = std::max(0, total - p.page);
  p.position = std::clamp(vertical ? s.top : s.scrollX, 0, p.maxPosition);
  const int track = std::max(0, p.trackEnd - p.trackStart);
  // The thumb keeps at least 10 pixels, or the whole track when that is shorter, which also keeps
  // the clamp's lower bound from passing its upper one.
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

}  // namespace

// The position may lie out of range: Relayout clamps it, so callers add and subtract steps freely.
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
  // Turns a stretch along the bar into a rectangle across its full thickness, so the drawing below
  // serves both directions.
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
      // The first arrow runs from -2 to 1 and the second from 2 back to -1, so both tips point
      // outwards.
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
  // The tests run from the bar's start and end, so each later branch can rely on the earlier ones
  // having failed; what remains is the thumb.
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
    // Remembering where the thumb was gripped keeps it from jumping to the pointer on the first
    // move.
    s.dragOffset = at - p.thumbStart;
    SetCapture(hwnd);
  }
}

// Reverses the thumb placement of Parts, measuring afresh so that rows or sizes changed during the
// drag count.
void DragBar(HWND hwnd, ListState& s, POINT pt) {
  const Layout l = Measure(hwnd, s);
  const BarParts p = Parts(s, l, s.dragging);
  const int room = (p.trackEnd - p.trackStart) - (p.thumbEnd - p.thumbStart);
  // A thumb filling the track has nowhere to go, and room is the divisor below.
  if (room <= 0) return;
  const int thumbStart = (s.dragging == Bar::kVertical ? pt.y : pt.x) - s.dragOffset - p.trackStart;
  // Adding half the room rounds to the nearest position: with room 150 and last position 90, a
  // thumb 76 into the track gives (6840 + 75) / 150 = 46. The product is taken in 64 bits since it
  // can exceed an int.
  const int position = static_cast<int>(
      (static_cast<long long>(std::clamp(thumbStart, 0, room)) * p.maxPosition + room / 2) / room);
  // Skips the relayout and repaint for moves too small to change the position.
  if (position != p.position) ScrollTo(hwnd, s, s.dragging, position);
}

}  // namespace platform::controls_detail
