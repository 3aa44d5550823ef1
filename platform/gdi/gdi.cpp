#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/base/rect.h"
#include "platform/gdi/gdi_dc.h"

namespace {

GdiPen* StockPen() {
  static GdiPen* pen = [] {
    auto* p = new GdiPen;
    p->stock = true;
    return p;
  }();
  return pen;
}
GdiBrush* StockBrush() {
  static GdiBrush* brush = [] {
    auto* b = new GdiBrush;
    b->color = RGB(255, 255, 255);
    b->stock = true;
    return b;
  }();
  return brush;
}
// The bitmap a new memory DC holds: an empty picture, so drawing before a real bitmap is
// selected lands nowhere.
GdiBitmap* StockBitmap() {
  static GdiBitmap* bitmap = [] {
    auto* b = new GdiBitmap;
    b->stock = true;
    return b;
  }();
  return bitmap;
}

}  // namespace

namespace {

void Select(GdiObject*& slot, GdiObject* object) {
  if (slot && !slot->stock) --slot->selectedIn;
  slot = object;
  if (slot && !slot->stock) ++slot->selectedIn;
}

// A rectangle from 64-bit edges, each clamped into the int range: blocks given as a corner and
// a size, or moved by a DC's origin, may reach past it.
RECT ClampedRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  auto clamp = [](std::int64_t v) {
    return static_cast<LONG>(
        std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
  };
  return RECT{clamp(left), clamp(top), clamp(right), clamp(bottom)};
}

// The part of the block (DC coordinates, 64-bit edges) that drawing may touch, in surface
// coordinates; false when there is none.
bool ClipBlock(HDC dc, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
               RECT* out) {
  const RECT r =
      ClampedRect(left + dc->origin.x, top + dc->origin.y, right + dc->origin.x, bottom + dc->origin.y);
  const RECT clip = dc->Clip();
  return IntersectRect(out, &r, &clip) != FALSE;
}

// Fills the block given in DC coordinates.
void FillPixels(HDC dc, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                std::uint32_t pixel) {
  platform::Surface* s = dc->Target();
  RECT r;
  if (!s || !ClipBlock(dc, left, top, right, bottom, &r)) return;
  for (int y = r.top; y < r.bottom; ++y) std::fill(s->Row(y) + r.left, s->Row(y) + r.right, pixel);
}

// The surface point of DC point (x, y) when drawing may touch it.
bool SurfacePoint(HDC dc, int x, int y, POINT* out) {
  const std::int64_t sx = std::int64_t{x} + dc->origin.x, sy = std::int64_t{y} + dc->origin.y;
  const RECT clip = dc->Clip();
  if (sx < clip.left || sx >= clip.right || sy < clip.top || sy >= clip.bottom) return false;
  *out = POINT{static_cast<LONG>(sx), static_cast<LONG>(sy)};
  return true;
}

void PlotPixel(HDC dc, int x, int y, std::uint32_t pixel) {
  platform::Surface* s = dc->Target();
  POINT p;
  if (!s || !SurfacePoint(dc, x, y, &p)) return;
  s->Row(p.y)[p.x] = pixel;
}

// Draws the line from `from` to `to` (DC coordinates), the end point left out. The pixels are
// those of the classic error-term stepping along the longer axis: at step k the longer axis has
// moved k pixels and the shorter one floor((2 * k * shorter + longer) / (2 * longer)). Only the
// steps that land inside the clip are visited, so a line reaching far past the picture costs
// no more than one that stays in it, and nothing is stepped in int.
void DrawLine(HDC dc, POINT from, POINT to, std::uint32_t pixel) {
  platform::Surface* s = dc->Target();
  if (!s) return;
  const RECT clip = dc->Clip();
  if (IsRectEmpty(&clip)) return;
  // Axis 0 is x, axis 1 is y; all in surface coordinates.
  const std::int64_t start[2] = {std::int64_t{from.x} + dc->origin.x, std::int64_t{from.y} + dc->origin.y};
  const std::int64_t end[2] = {std::int64_t{to.x} + dc->origin.x, std::int64_t{to.y} + dc->origin.y};
  const std::int64_t lo[2] = {clip.left, clip.top}, hi[2] = {clip.right, clip.bottom};
  std::int64_t length[2], step[2];
  for (int i = 0; i < 2; ++i) {
    length[i] = end[i] > start[i] ? end[i] - start[i] : start[i] - end[i];
    step[i] = start[i] < end[i] ? 1 : -1;
  }
  const int major = length[0] >= length[1] ? 0 : 1, minor = 1 - major;
  const std::int64_t longer = length[major], shorter = length[minor];
  if (longer == 0) return;
  auto minorSteps = [&](std::int64_t k) {
    return static_cast<std::int64_t>((static_cast<__int128>(2) * k * shorter + longer) / (2 * longer));
  };
  // The steps k in [first, last) whose coordinate on an axis lies in [lo, hi), given that the
  // coordinate is start + dir * n with n = k on the longer axis.
  auto range = [](std::int64_t origin, std::int64_t dir, std::int64_t low, std::int64_t high, std::int64_t* a,
                  std::int64_t* b) {
    if (dir > 0) {
      *a = low - origin;
      *b = high - origin;
    } else {
      *a = origin - high + 1;
      *b = origin - low + 1;
    }
  };
  std::int64_t first, last;
  range(start[major], step[major], lo[major], hi[major], &first, &last);
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, longer);
  if (first >= last) return;
  // The shorter axis moves by minorSteps(k), which never decreases with k: find where it enters
  // and leaves its allowed range by bisection.
  std::int64_t minLo, minHi;
  range(start[minor], step[minor], lo[minor], hi[minor], &minLo, &minHi);
  auto firstReaching = [&](std::int64_t a, std::int64_t b, std::int64_t target) {
    while (a < b) {
      const std::int64_t mid = a + (b - a) / 2;
      if (minorSteps(mid) >= target)
        b = mid;
      else
        a = mid + 1;
    }
    return a;
  };
  const std::int64_t enter = firstReaching(first, last, minLo);
  const std::int64_t leave = firstReaching(enter, last, minHi);
  for (std::int64_t k = enter; k < leave; ++k) {
    std::int64_t p[2];
    p[major] = start[major] + step[major] * k;
    p[minor] = start[minor] + step[minor] * minorSteps(k);
    s->Row(static_cast<int>(p[1]))[p[0]] = pixel;
  }
}

}  // namespace

HDC CreateCompatibleDC(HDC reference) {
  // Stock objects are shared by every thread's DCs and never counted or deleted.
  auto* dc = new GdiDC;
  dc->bitsPerPixel = platform::GetDCBitsPerPixel(reference);
  dc->bitmap = StockBitmap();
  dc->pen = StockPen();
  dc->brush = StockBrush();
  dc->font = static_cast<GdiFont*>(GetStockObject(SYSTEM_FONT));
  return dc;
}

HDC platform::CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip) {
  HDC dc = CreateCompatibleDC(nullptr);
  dc->external = surface;
  dc->origin = origin;
  dc->clip = clip;
  return dc;
}

platform::Surface* platform::GetDCSurface(HDC dc) {
  TakeLivePicture(dc);
  return dc ? dc->Target() : nullptr;
}

BOOL DeleteDC(HDC dc) {
  if (!dc) return FALSE;
  DropSavedStates(dc);
  for (GdiObject* held : {static_cast<GdiObject*>(dc->bitmap), static_cast<GdiObject*>(dc->pen),
                          static_cast<GdiObject*>(dc->brush), static_cast<GdiObject*>(dc->font),
                          static_cast<GdiObject*>(dc->palette)})
    if (held && !held->stock) --held->selectedIn;
  delete dc;
  return TRUE;
}

namespace {

HBITMAP MakeCompatibleBitmap(HDC reference, int width, int height, bool padRows) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* bitmap = new GdiBitmap;
  // A copy of the screen (its live DC, or a picture of it read whole) is made for a moment too.
  const platform::Surface* like = reference ? reference->Target() : nullptr;
  bitmap->surface.SetShortLived((reference && reference->live) || (like && like->ShortLived()));
  bitmap->surface.SetRowPadding(padRows);
  if (!bitmap->surface.Resize(width, height)) {
    delete bitmap;
    return nullptr;
  }
  bitmap->surface.Fill(0xFF000000u);
  bitmap->bitsPerPixel = platform::GetDCBitsPerPixel(reference);
  return bitmap;
}

}  // namespace

HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height) {
  return MakeCompatibleBitmap(reference, width, height, false);
}

HBITMAP platform::CreatePaddedBitmap(HDC reference, int width, int height) {
  return MakeCompatibleBitmap(reference, width, height, true);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
  if (!bitmap) return nullptr;
  bitmap->monochrome = planes * bitsPerPixel == 1;
  if (bitmap->monochrome) bitmap->bitsPerPixel = 1;
  if (!bits) return bitmap;
  const auto* bytes = static_cast<const std::uint8_t*>(bits);
  if (bitmap->monochrome) {
    const std::size_t stride = (static_cast<std::size_t>(width) + 15) / 16 * 2;  // rows end on a word
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool set = (bytes[y * stride + x / 8] >> (7 - x % 8)) & 1;
        bitmap->surface.SetPixel(x, y, set ? 0xFFFFFFFFu : 0xFF000000u);
      }
  } else {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint32_t p;
        std::memcpy(&p, bytes + (static_cast<std::size_t>(y) * width + x) * 4, 4);
        bitmap->surface.SetPixel(x, y, 0xFF000000u | p);
      }
  }
  return bitmap;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* pen = new GdiPen;
  pen->style = style;
  pen->width = width < 1 ? 1 : width;
  pen->color = color;
  return pen;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* brush = new GdiBrush;
  brush->color = color;
  return brush;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!dc || !object) return nullptr;
  if (auto* bitmap = dynamic_cast<GdiBitmap*>(object)) {
    if (bitmap == dc->bitmap) return bitmap;
    // A bitmap lives in one memory DC at a time; a window DC has no bitmap slot.
    if (dc->external || dc->live || (bitmap->selectedIn > 0 && !bitmap->stock)) return nullptr;
    GdiObject* old = dc->bitmap;
    GdiObject* slot = dc->bitmap;
    Select(slot, bitmap);
    dc->bitmap = bitmap;
    return old;
  }
  if (auto* pen = dynamic_cast<GdiPen*>(object)) {
    GdiObject* old = dc->pen;
    GdiObject* slot = dc->pen;
    Select(slot, pen);
    dc->pen = pen;
    return old;
  }
  if (auto* font = dynamic_cast<GdiFont*>(object)) {
    GdiObject* old = dc->font;
    GdiObject* slot = dc->font;
    Select(slot, font);
    dc->font = font;
    return old;
  }
  if (auto* brush = dynamic_cast<GdiBrush*>(object)) {
    GdiObject* old = dc->brush;
    GdiObject* slot = dc->brush;
    Select(slot, brush);
    dc->brush = brush;
    return old;
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!object) return FALSE;
  if (object->stock) return TRUE;
  if (object->selectedIn > 0) return FALSE;
  delete object;
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  if (!dst || w <= 0 || h <= 0) return FALSE;
  if (rop == BLACKNESS || rop == WHITENESS) {
    FillPixels(dst, x, y, std::int64_t{x} + w, std::int64_t{y} + h,
               rop == BLACKNESS ? 0xFF000000u : 0xFFFFFFFFu);
    return TRUE;
  }
  if ((rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT) || !src) return FALSE;
  platform::Surface* d = dst->Target();
  platform::Surface* s = src->live ? nullptr : src->Target();
  if (!d || (!s && !src->live)) return TRUE;
  // Work in surface coordinates (64-bit: a corner plus a size or an origin may pass the int
  // range); clip the destination block, then the source block, moving the other by the same
  // amount.
  const std::int64_t dx = std::int64_t{x} + dst->origin.x, dy = std::int64_t{y} + dst->origin.y;
  const std::int64_t ssx = std::int64_t{sx} + src->origin.x, ssy = std::int64_t{sy} + src->origin.y;
  const RECT dclip = dst->Clip(), sclip = src->live ? LiveClip(src) : src->Clip();
  const std::int64_t left = std::max<std::int64_t>({0, dclip.left - dx, sclip.left - ssx});
  const std::int64_t top = std::max<std::int64_t>({0, dclip.top - dy, sclip.top - ssy});
  const std::int64_t right = std::min<std::int64_t>({w, dclip.right - dx, sclip.right - ssx});
  const std::int64_t bottom = std::min<std::int64_t>({h, dclip.bottom - dy, sclip.bottom - ssy});
  if (left >= right || top >= bottom) return TRUE;
  // Inside both clips now: every coordinate below fits an int.
  const int width = static_cast<int>(right - left), height = static_cast<int>(bottom - top);
  int fromX = static_cast<int>(ssx + left), fromY = static_cast<int>(ssy + top);
  const int toX = static_cast<int>(dx + left), toY = static_cast<int>(dy + top);
  const bool monoTarget = dst->bitmap && dst->bitmap->monochrome && !dst->external;
  platform::Surface block;
  if (src->live) {
    // The block is read now: a plain copy straight into the destination, anything else from a
    // picture of the block.
    const RECT area{fromX, fromY, fromX + width, fromY + height};
    if (rop == SRCCOPY && !monoTarget) return src->live->Read(area, d, POINT{toX, toY}) ? TRUE : FALSE;
    if (!block.Resize(width, height) || !src->live->Read(area, &block, POINT{0, 0})) return FALSE;
    s = &block;
    fromX = fromY = 0;
  }
  std::vector<std::uint32_t> copy;
  const bool same = d == s;
  if (same) {  // overlapping blocks of one picture: read everything before writing
    copy.resize(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row)
      std::copy_n(s->Row(fromY + row) + fromX, width, copy.data() + static_cast<std::size_t>(row) * width);
  }
  const bool monoSource = src->bitmap && src->bitmap->monochrome && !src->external;
  if (rop == SRCCOPY && monoSource == monoTarget) {
    for (int row = 0; row < height; ++row) {
      const std::uint32_t* from =
          same ? copy.data() + static_cast<std::size_t>(row) * width : s->Row(fromY + row) + fromX;
      std::copy_n(from, width, d->Row(toY + row) + toX);
    }
    return TRUE;
  }
  // Bits and colours: what each source pixel stands for in the destination's kind of picture.
  const std::uint32_t sourceKey = platform::ColorToPixel(src->bkColor) & 0xFFFFFF;
  const std::uint32_t oneColour = platform::ColorToPixel(dst->bkColor);
  const std::uint32_t zeroColour = platform::ColorToPixel(dst->textColor);
  for (int row = 0; row < height; ++row) {
    const std::uint32_t* from =
        same ? copy.data() + static_cast<std::size_t>(row) * width : s->Row(fromY + row) + fromX;
    std::uint32_t* to = d->Row(toY + row) + toX;
    for (int col = 0; col < width; ++col) {
      std::uint32_t value = from[col];
      if (monoTarget && !monoSource)
        value = (value & 0xFFFFFF) == sourceKey ? 0xFFFFFFFFu : 0xFF000000u;
      else if (monoSource && !monoTarget)
        value = (value & 0xFFFFFF) != 0 ? oneColour : zeroColour;
      if (rop == SRCAND)
        value = 0xFF000000u | (to[col] & value);
      else if (rop == SRCPAINT)
        value = 0xFF000000u | to[col] | value;
      to[col] = value;
    }
  }
  return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
  if (rop != SRCCOPY) return FALSE;
  if (w == sw && h == sh) return BitBlt(dst, x, y, w, h, src, sx, sy, rop);
  TakeLivePicture(src);
  platform::Surface* d = dst->Target();
  platform::Surface* s = src->Target();
  if (!d || !s) return TRUE;
  // Only the part of the destination block inside the destination's clip is worked on: the
  // block may be far larger than any picture. Each of its pixels takes the source pixel at the
  // same fraction of the source block.
  RECT area;
  if (!ClipBlock(dst, x, y, std::int64_t{x} + w, std::int64_t{y} + h, &area)) return TRUE;
  const std::int64_t blockX = std::int64_t{x} + dst->origin.x, blockY = std::int64_t{y} + dst->origin.y;
  const std::int64_t srcX = std::int64_t{sx} + src->origin.x, srcY = std::int64_t{sy} + src->origin.y;
  const int width = RectWidth(area), height = RectHeight(area);
  // Sample the source first so that a stretch within one picture reads unchanged pixels.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  const RECT sclip = src->Clip();
  for (int row = 0; row < height; ++row) {
    const std::int64_t syy = srcY + (area.top + row - blockY) * sh / h;
    for (int col = 0; col < width; ++col) {
      const std::int64_t sxx = srcX + (area.left + col - blockX) * sw / w;
      const bool inside = sxx >= sclip.left && sxx < sclip.right && syy >= sclip.top && syy < sclip.bottom;
      out[static_cast<std::size_t>(row) * width + col] =
          inside ? s->Row(static_cast<int>(syy))[sxx] : 0xFF000000u;
    }
  }
  for (int row = 0; row < height; ++row)
    std::copy_n(out.data() + static_cast<std::size_t>(row) * width, width,
                d->Row(area.top + row) + area.left);
  return TRUE;
}

int SetStretchBltMode(HDC dc, int mode) {
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->stretchMode;
  dc->stretchMode = mode;
  return old;
}
int GetStretchBltMode(HDC dc) { return dc ? dc->stretchMode : 0; }

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (!dc) return FALSE;
  if (previous) *previous = dc->brushOrg;
  dc->brushOrg = POINT{x, y};
  return TRUE;
}

int SetBkMode(HDC dc, int mode) {
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}
int GetBkMode(HDC dc) { return dc ? dc->bkMode : 0; }

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->textColor;
  dc->textColor = color;
  return old;
}
COLORREF GetTextColor(HDC dc) { return dc ? dc->textColor : CLR_INVALID; }

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!dc || !rect || !brush) return 0;
  if (brush->hollow) return 1;
  FillPixels(dc, rect->left, rect->top, rect->right, rect->bottom, platform::ColorToPixel(brush->color));
  return 1;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (!dc) return FALSE;
  if (previous) *previous = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (!dc) return FALSE;
  DrawLine(dc, dc->position, POINT{x, y}, platform::ColorToPixel(dc->pen ? dc->pen->color : 0));
  dc->position = POINT{x, y};
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (!dc) return CLR_INVALID;
  PlotPixel(dc, x, y, platform::ColorToPixel(color));
  return color;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (dc && dc->live) {  // the one pixel read now
    platform::Surface one(1, 1);
    const std::int64_t px = std::int64_t{x} + dc->origin.x, py = std::int64_t{y} + dc->origin.y;
    const RECT clip = LiveClip(dc);
    if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) return CLR_INVALID;
    const RECT area{static_cast<LONG>(px), static_cast<LONG>(py), static_cast<LONG>(px + 1),
                    static_cast<LONG>(py + 1)};
    return dc->live->Read(area, &one, POINT{0, 0}) ? platform::PixelToColor(one.Pixel(0, 0)) : CLR_INVALID;
  }
  platform::Surface* s = dc ? dc->Target() : nullptr;
  POINT p;
  if (!s || !SurfacePoint(dc, x, y, &p)) return CLR_INVALID;
  return platform::PixelToColor(s->Row(p.y)[p.x]);
}
