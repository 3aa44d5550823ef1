// The vertical scroll bar that controls draw in their own client area.
#include "platform/controls/scroll_bar.h"

#include <algorithm>
#include <cstdint>

namespace platform::controls_detail {

namespace {

// Computes, hit-tests and paints a vertical bar without keeping any state: the caller passes the
// content size, page and position each time. LayoutScrollBar produces the rectangles that
// HitScrollBar and PaintScrollBar then read, and ScrollPosForDrag turns thumb movement back into a
// content position. This minimum also decides when the trough is too short for a thumb.
constexpr int kMinThumb = 8;  // a thumb never gets shorter than this, however long the content

void Fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A small solid triangle pointing up or down, centred in r.
void Arrow(HDC dc, const RECT& r, bool up, COLORREF color) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  constexpr int kRows = 4;
  for (int i = 0; i < kRows; ++i) {
    // The rows are 1, 3, 5 and 7 pixels wide for an up arrow, and the reverse for a down arrow.
    const int half = up ? i : kRows - 1 - i;
    const RECT row{cx - half, cy - kRows / 2 + i, cx + half + 1, cy - kRows / 2 + i + 1};
    Fill(dc, row, color);
  }
}

}  // namespace

RECT VerticalScrollBarRect(const RECT& client) {
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  // In a client narrower than the bar, the strip stops at the client's left edge.
  return RECT{std::max(client.left, client.right - width), client.top, client.right, client.bottom};
}

ScrollBarGeometry LayoutScrollBar(const RECT& bar, int total, int page, int pos) {
  ScrollBarGeometry g;
  g.bar = bar;
  const int width = RectWidth(bar), height = RectHeight(bar);
  // The arrows are square until the bar is too short for two of them; then they share its height.
  const int arrow = std::min(width, height / 2);
  g.upArrow = RECT{bar.left, bar.top, bar.right, bar.top + arrow};
  g.downArrow = RECT{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
  const int track = height - 2 * arrow;
  if (total <= page || page <= 0 || track < kMinThumb) return g;  // nothing to scroll: no thumb
  // A bar 17 wide and 234 tall leaves a track of 200. With total 800 and page 234 the thumb is 200
  // * 234 / 800 = 58; at pos 283 of a range of 566 its offset is 142 * 283 / 566 = 71. The 64-bit
  // products keep tall content from overflowing.
  const int thumb = std::clamp(static_cast<int>(std::int64_t{track} * page / total), kMinThumb, track);
  const int range = total - page;
  const int offset = static_cast<int>(std::int64_t{track - thumb} * std::clamp(pos, 0, range) / range);
  g.thumb = RECT{bar.left, g.upArrow.bottom + offset, bar.right, g.upArrow.bottom + offset + thumb};
  return g;
}

ScrollBarPart HitScrollBar(const ScrollBarGeometry& g, POINT p) {
  if (!PtInRect(&g.bar, p)) return ScrollBarPart::kNone;
  if (PtInRect(&g.upArrow, p)) return ScrollBarPart::kUpArrow;
  if (PtInRect(&g.downArrow, p)) return ScrollBarPart::kDownArrow;
  // Must precede the comparison below, which would otherwise read an empty thumb as a page press.
  if (IsRectEmpty(&g.thumb)) return ScrollBarPart::kNone;
  if (PtInRect(&g.thumb, p)) return ScrollBarPart::kThumb;
  return p.y < g.thumb.top ? ScrollBarPart::kPageUp : ScrollBarPart::kPageDown;
}

int ScrollCodeOf(ScrollBarPart part) {
  switch (part) {
    case ScrollBarPart::kUpArrow:
      return SB_LINEUP;
    case ScrollBarPart::kDownArrow:
      return SB_LINEDOWN;
    case ScrollBarPart::kPageUp:
      return SB_PAGEUP;
    case ScrollBarPart::kPageDown:
      return SB_PAGEDOWN;
    default:
      // Negative because SB_LINEUP is itself 0.
      return -1;
  }
}

// Reverses the thumb placement: with 142 pixels of travel for a range of 566, dragging 71 pixels
// from position 0 gives 283.
int ScrollPosForDrag(const ScrollBarGeometry& atStart, int total, int page, int startPos, int dy) {
  const int range = std::max(0, total - page);
  const int travel = (atStart.downArrow.top - atStart.upArrow.bottom) - RectHeight(atStart.thumb);
  // Without range or travel there is nothing to divide by, so the view stays where it was.
  if (range == 0 || travel <= 0) return std::clamp(startPos, 0, range);
  const std::int64_t pos = startPos + std::int64_t{dy} * range / travel;
  return static_cast<int>(std::clamp<std::int64_t>(pos, 0, range));
}

void PaintScrollBar(HDC dc, const ScrollBarGeometry& g) {
  Fill(dc, g.bar, GetSysColor(COLOR_BTNFACE));
  const bool active = !IsRectEmpty(&g.thumb);
  const COLORREF arrowColor = active ? RGB(96, 96, 96) : RGB(191, 191, 191);
  Arrow(dc, g.upArrow, true, arrowColor);
  Arrow(dc, g.downArrow, false, arrowColor);
  if (active) {
    RECT thumb = g.thumb;
    // Only the drawn thumb shrinks; presses are still tested against the full rectangle.
    InflateRect(&thumb, -2, -1);
    Fill(dc, thumb, RGB(192, 192, 192));
  }
  const RECT edge{g.bar.left, g.bar.top, g.bar.left + 1, g.bar.bottom};  // parts it from the content
  Fill(dc, edge, GetSysColor(COLOR_3DLIGHT));
}

}  // namespace platform::controls_detail
