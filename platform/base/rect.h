// Rectangle helpers with the usual desktop semantics: an empty rectangle (right <= left or
// bottom <= top) covers no point, and operations that produce no area give the all-zero
// rectangle. All take and return by pointer so callers may pass the same rectangle twice.
#pragma once

#include "platform/base/types.h"

BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
// dst = the overlap of a and b; FALSE and an all-zero dst when they do not overlap.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// dst = the smallest rectangle holding both; an empty input is ignored; FALSE when both are empty.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);

// UnionRect's result where b has an area (an empty a counts for nothing), inline for the loops
// that merge a rectangle a frame.
inline RECT UnionWithArea(const RECT& a, const RECT& b) {
  if (a.right <= a.left || a.bottom <= a.top) return b;
  return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

inline LONG RectWidth(const RECT& r) { return r.right - r.left; }
inline LONG RectHeight(const RECT& r) { return r.bottom - r.top; }
