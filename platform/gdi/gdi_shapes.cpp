// Polygon regions, the monochrome glyph draw and the parallelogram copy.
#include "platform/gdi/gdi_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/gdi/gdi_dc.h"

namespace {

// The winding number of the polygon around the point, both given doubled (so a pixel's centre
// has whole coordinates).
int Winding(const std::vector<POINT>& points, std::int64_t px, std::int64_t py) {
  // Sums the edges that cross the point's row, +1 for one direction and -1 for the other, so a
  // point outside ends at 0.
  int winding = 0;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const std::int64_t ax = 2 * std::int64_t{points[i].x}, ay = 2 * std::int64_t{points[i].y};
    // The modulo joins the last point back to the first, so the polygon need not be closed by the
    // caller.
    const std::int64_t bx = 2 * std::int64_t{points[(i + 1) % n].x},
                       by = 2 * std::int64_t{points[(i + 1) % n].y};
    const std::int64_t side = (bx - ax) * (py - ay) - (px - ax) * (by - ay);  // > 0: the point is left of a-b
    // An edge counts from its lower y up to but not including its higher y, so a vertex shared by
    // two edges is not counted twice. PtInRegion passes odd coordinates while doubled vertices are
    // even, so its rows miss the vertices altogether.
    if (ay <= py) {
      if (by > py && side > 0) ++winding;
    } else if (by <= py && side < 0) {
      --winding;
    }
  }
  return winding;
}

}  // namespace

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 3 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
  auto* region = new GdiRegion;
  region->points.assign(points, points + count);
  region->fillMode = fillMode;
  // Starts inverted, so the first point sets all four edges.
  LONG left = std::numeric_limits<LONG>::max(), top = left, right = std::numeric_limits<LONG>::min(),
       bottom = right;
  for (const POINT& p : region->points) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  // Right and bottom are exclusive: with x from 0 to 4 the last pixel centre inside is 3.5, in
  // column 3.
  region->bounds = RECT{left, top, right, bottom};
  return region;
}

BOOL PtInRegion(HRGN region, int x, int y) {
  if (!region || !PtInRect(&region->bounds, POINT{x, y})) return FALSE;
  // Pixel x has its centre at x + 0.5, which doubled is 2x + 1.
  const int winding = Winding(region->points, 2 * std::int64_t{x} + 1, 2 * std::int64_t{y} + 1);
  // WINDING takes any nonzero count, ALTERNATE an odd one. The middle of a five-pointed star drawn
  // in one stroke has winding 2, so WINDING includes it and ALTERNATE leaves it out.
  return region->fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  if (!dc || !region || !brush) return FALSE;
  if (brush->hollow) return TRUE;
  platform::Surface* s = dc->Target();
  if (!s) return TRUE;
  // The clip is in surface coordinates and the region in DC ones, so the origin is taken off
  // below: clip.left 10 with origin 4 starts at region column 6. The clip also keeps the row and
  // column written inside the surface.
  const RECT clip = dc->Clip();
  const std::uint32_t pixel = platform::ColorToPixel(brush->color);
  // Only the rows and columns of the region that land inside the clip are visited.
  const std::int64_t top = std::max<std::int64_t>(region->bounds.top, std::int64_t{clip.top} - dc->origin.y);
  const std::int64_t bottom =
      std::min<std::int64_t>(region->bounds.bottom, std::int64_t{clip.bottom} - dc->origin.y);
  const std::int64_t left =
      std::max<std::int64_t>(region->bounds.left, std::int64_t{clip.left} - dc->origin.x);
  const std::int64_t right =
      std::min<std::int64_t>(region->bounds.right, std::int64_t{clip.right} - dc->origin.x);
  for (std::int64_t y = top; y < bottom; ++y)
    for (std::int64_t x = left; x < right; ++x)
      if (PtInRegion(region, static_cast<int>(x), static_cast<int>(y)))
        s->Row(static_cast<int>(y + dc->origin.y))[x + dc->origin.x] = pixel;
  return TRUE;
}

BOOL platform::DrawGlyphBits(HDC dst, int x, int y, int w, int h, HDC glyph, int sx, int sy) {
  // The bits are read straight from the selected bitmap, so a DC that draws on an external surface
  // is refused.
  if (!dst || !glyph || !glyph->bitmap || !glyph->bitmap->monochrome || glyph->external) return FALSE;
  platform::Surface* d = dst->Target();
  const platform::Surface& bits = glyph->bitmap->surface;
  if (!d) return TRUE;
  const RECT clip = dst->Clip();
  const std::uint32_t ink = platform::ColorToPixel(dst->textColor);
  for (int row = 0; row < h; ++row) {
    const std::int64_t ty = std::int64_t{y} + row + dst->origin.y;
    // Both the destination clip and the source bitmap's bounds are tested, so a block reaching
    // past either is drawn in part.
    if (ty < clip.top || ty >= clip.bottom || sy + row < 0 || sy + row >= bits.Height()) continue;
    for (int col = 0; col < w; ++col) {
      const std::int64_t tx = std::int64_t{x} + col + dst->origin.x;
      if (tx < clip.left || tx >= clip.right || sx + col < 0 || sx + col >= bits.Width()) continue;
      // The alpha byte is masked off, so black counts as clear whatever its alpha.
      if ((bits.Pixel(sx + col, sy + row) & 0xFFFFFF) == 0)  // a clear bit: the glyph
        d->Row(static_cast<int>(ty))[tx] = ink;
    }
  }
  return TRUE;
}

BOOL PlgBlt(HDC dst, const POINT* points, HDC src, int sx, int sy, int w, int h, HBITMAP mask, int, int) {
  if (!dst || !src || !points || w <= 0 || h <= 0 || mask) return FALSE;
  // Must come before Target and Clip on src, because it replaces the surface both of them look at.
  TakeLivePicture(src);
  platform::Surface* d = dst->Target();
  platform::Surface* s = src->Target();
  if (!d || !s) return TRUE;
  const double ux = points[1].x - points[0].x, uy = points[1].y - points[0].y;  // the block's top edge
  const double vx = points[2].x - points[0].x, vy = points[2].y - points[0].y;  // its left edge
  // The signed area of the parallelogram; 0 means the three points lie on one line and the mapping
  // below has no inverse.
  const double det = ux * vy - uy * vx;
  if (det == 0) return FALSE;
  // The fourth corner is the top-right one moved along the left edge. It is needed for the
  // bounding box, which is then cut to the clip.
  const LONG xs[4] = {points[0].x, points[1].x, points[2].x, static_cast<LONG>(points[1].x + vx)};
  const LONG ys[4] = {points[0].y, points[1].y, points[2].y, static_cast<LONG>(points[1].y + vy)};
  const RECT clip = dst->Clip(), sclip = src->Clip();
  const std::int64_t left =
      std::max<std::int64_t>(*std::min_element(xs, xs + 4), std::int64_t{clip.left} - dst->origin.x);
  const std::int64_t right =
      std::min<std::int64_t>(*std::max_element(xs, xs + 4), std::int64_t{clip.right} - dst->origin.x);
  const std::int64_t top =
      std::max<std::int64_t>(*std::min_element(ys, ys + 4), std::int64_t{clip.top} - dst->origin.y);
  const std::int64_t bottom =
      std::min<std::int64_t>(*std::max_element(ys, ys + 4), std::int64_t{clip.bottom} - dst->origin.y);
  for (std::int64_t y = top; y < bottom; ++y)
    for (std::int64_t x = left; x < right; ++x) {
      // Where the pixel's centre lies in the block, as fractions of its width and height.
      const double cx = x + 0.5 - points[0].x, cy = y + 0.5 - points[0].y;
      // Solves centre = a * u + b * v. For a 4 x 2 block on (2,0), (2,4), (0,0), det is 8; pixel
      // (1,0) gives a = 0.125 and b = 0.25, so it takes source pixel (0,0).
      const double a = (cx * vy - cy * vx) / det, b = (ux * cy - uy * cx) / det;
      // Leaving out 1 keeps the floors below at w - 1 and h - 1 at most.
      if (a < 0 || a >= 1 || b < 0 || b >= 1) continue;
      const std::int64_t fromX = sx + static_cast<std::int64_t>(std::floor(a * w)) + src->origin.x;
      const std::int64_t fromY = sy + static_cast<std::int64_t>(std::floor(b * h)) + src->origin.y;
      // Where the source has no readable pixel the destination keeps its own.
      if (fromX < sclip.left || fromX >= sclip.right || fromY < sclip.top || fromY >= sclip.bottom) continue;
      d->Row(static_cast<int>(y + dst->origin.y))[x + dst->origin.x] = s->Row(static_cast<int>(fromY))[fromX];
    }
  return TRUE;
}
