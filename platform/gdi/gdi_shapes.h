// Polygon regions (fill and hit test), a monochrome glyph drawn in the text colour, and the
// parallelogram copy that turns a picture a quarter.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// A polygon; a pixel belongs to it when its centre lies inside by the fill rule.
struct GdiRegion final : GdiObject {
  std::vector<POINT> points;
  int fillMode = WINDING;
  RECT bounds{};  // the pixels that may belong to it
};
using HRGN = GdiRegion*;

// Null for fewer than 3 points or an unknown fill mode. DeleteObject frees it.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
BOOL PtInRegion(HRGN region, int x, int y);
// Fills the region's pixels (DC coordinates) with the brush's colour.
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);

namespace platform {
// Draws the w x h block of the monochrome bitmap selected into `glyph` at (x, y) of dst: the
// clear bits in dst's text colour, the set bits leave dst as it is. FALSE when glyph holds no
// monochrome bitmap.
BOOL DrawGlyphBits(HDC dst, int x, int y, int w, int h, HDC glyph, int sx, int sy);
}  // namespace platform

// Copies the w x h block of src at (sx, sy) onto the parallelogram whose corners for the block's
// top-left, top-right and bottom-left are points[0..2] (nearest pixel; a quarter turn is exact).
// The mask is not supported: it must be null.
BOOL PlgBlt(HDC dst, const POINT* points, HDC src, int sx, int sy, int w, int h, HBITMAP mask, int mx,
            int my);
