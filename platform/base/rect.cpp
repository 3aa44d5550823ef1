/*
 * Does arithmetic on rectangles whose right and bottom edges lie just outside them. The functions
 * check their pointers and answer FALSE for null, except IsRectEmpty, which counts null as empty.
 * Intersection and union both rely on IsRectEmpty to decide whether there is an area.
 */
#include "platform/base/rect.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {
// Moved edges stay inside the int range instead of wrapping.
LONG Clamp(std::int64_t v) {
  return static_cast<LONG>(
      std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}
}  // namespace

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b; }

// The left and top edges are inside, the right and bottom are not: with left 0 and right 10, x may
// be 0 to 9, so adjoining rectangles share no point.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  // The sum is made in 64 bits so that it cannot overflow before Clamp sees it. Each edge is
  // limited separately, so a rectangle pushed against the limit gets narrower.
  r->left = Clamp(std::int64_t{r->left} + dx);
  r->right = Clamp(std::int64_t{r->right} + dx);
  r->top = Clamp(std::int64_t{r->top} + dy);
  r->bottom = Clamp(std::int64_t{r->bottom} + dy);
  return TRUE;
}

BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  // Negative amounts shrink, and the edges may cross: 0 to 4 with dx -3 becomes 3 to 1, which
  // counts as empty.
  r->left = Clamp(std::int64_t{r->left} - dx);
  r->right = Clamp(std::int64_t{r->right} + dx);
  r->top = Clamp(std::int64_t{r->top} - dy);
  r->bottom = Clamp(std::int64_t{r->bottom} + dy);
  return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Built in a local, so dst may be a or b. Rectangles that only touch, 0 to 10 and 10 to 20, give
  // left 10 and right 10, which is empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = RECT{};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Both tests are done before dst is written, as it may be one of the inputs.
  const bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
  if (emptyA && emptyB) {
    *dst = RECT{};
    return FALSE;
  }
  if (emptyA) {
    *dst = *b;
  } else if (emptyB) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}
