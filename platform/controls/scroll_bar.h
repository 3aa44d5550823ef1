// A vertical scroll bar that a control draws at the right of its own client area: two arrow
// buttons, the trough, and a thumb as long against the trough as the page is against the whole
// content. Where a press lands and where a dragged thumb puts the view. Not for use outside this
// folder.
#pragma once

#include "platform/controls/rich_edit.h"

namespace platform::controls_detail {

// Every rectangle in the control's client coordinates.
struct ScrollBarGeometry {
  RECT bar{};  // the whole strip
  RECT upArrow{};
  RECT downArrow{};
  RECT thumb{};  // empty when the content fits the page
};

enum class ScrollBarPart { kNone, kUpArrow, kDownArrow, kPageUp, kPageDown, kThumb };

// The strip at the right edge of the client rectangle, SM_CXVSCROLL wide.
RECT VerticalScrollBarRect(const RECT& client);
// The parts for content `total` pixels tall of which `page` show, from pixel `pos` on.
ScrollBarGeometry LayoutScrollBar(const RECT& bar, int total, int page, int pos);
ScrollBarPart HitScrollBar(const ScrollBarGeometry& g, POINT p);
// What a press on an arrow or the trough asks for (SB_LINEUP, ...); -1 for the thumb and none.
int ScrollCodeOf(ScrollBarPart part);
// The position a thumb dragged by dy pixels puts the view at, when it was at startPos (with the
// geometry of that moment); always within 0 .. total - page.
int ScrollPosForDrag(const ScrollBarGeometry& atStart, int total, int page, int startPos, int dy);
// Draws the bar; without a thumb the arrows look disabled.
void PaintScrollBar(HDC dc, const ScrollBarGeometry& g);

}  // namespace platform::controls_detail
