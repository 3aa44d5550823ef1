// Placing a box that follows a point (a tooltip after the pointer) so that it stays wholly on the
// screen.
#pragma once

#include <algorithm>

#include "platform/base/types.h"

// The top-left corner of a box of `size` that wants its corner at `want`, moved back inside
// `bounds` where it would pass an edge: from the right and bottom edges first, so a box larger
// than bounds keeps their left and top edges.
inline POINT KeepBoxInside(POINT want, SIZE size, const RECT& bounds) {
  const auto keep = [](LONG at, LONG length, LONG low, LONG high) {
    return std::max(low, std::min(at, high - length));
  };
  return POINT{keep(want.x, size.cx, bounds.left, bounds.right),
               keep(want.y, size.cy, bounds.top, bounds.bottom)};
}
