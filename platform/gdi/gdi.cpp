#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/base/rect.h"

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

struct GdiDC {
  platform::Surface* external = nullptr;  // the surface of a window DC
  POINT origin{};
  RECT clip{};  // in surface coordinates; only for a window DC
  GdiBitmap* bitmap = nullptr;
  GdiPen* pen = nullptr;
  GdiBrush* brush = nullptr;
  int bkMode = OPAQUE;
  COLORREF textColor = 0;
  int stretchMode = BLACKONWHITE;
  POINT brushOrg{};
  POINT position{};

  platform::Surface* Target() { return external ? external : (bitmap ? &bitmap->surface : nullptr); }
  // The area drawing may touch, in surface coordinates.
  RECT Clip() {
    platform::Surface* s = Target();
    if (!s) return RECT{};
    RECT whole{0, 0, s->Width(), s->Height()};
    if (!external) return whole;
    RECT r;
    IntersectRect(&r, &whole, &clip);
    return r;
  }
};

namespace {

void Select(GdiObject*& slot, GdiObject* object) {
  if (slot && !slot->stock) --slot->selectedIn;
  slot = object;
  if (slot && !slot->stock) ++slot->selectedIn;
}

// Fills the rectangle given in DC coordinates.
void FillPixels(HDC dc, RECT r, std::uint32_t pixel) {
  platform::Surface* s = dc->Target();
  if (!s) return;
  OffsetRect(&r, dc->origin.x, dc->origin.y);
  RECT clip = dc->Clip();
  if (!IntersectRect(&r, &r, &clip)) return;
  for (int y = r.top; y < r.bottom; ++y) std::fill(s->Row(y) + r.left, s->Row(y) + r.right, pixel);
}

void PlotPixel(HDC dc, int x, int y, std::uint32_t pixel) {
  platform::Surface* s = dc->Target();
  if (!s) return;
  x += dc->origin.x;
  y += dc->origin.y;
  RECT clip = dc->Clip();
  if (!PtInRect(&clip, POINT{x, y})) return;
  s->Row(y)[x] = pixel;
}

}  // namespace

HDC CreateCompatibleDC(HDC /*reference*/) {
  // Stock objects are shared by every thread's DCs and never counted or deleted.
  auto* dc = new GdiDC;
  dc->bitmap = StockBitmap();
  dc->pen = StockPen();
  dc->brush = StockBrush();
  return dc;
}

HDC platform::CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip) {
  HDC dc = CreateCompatibleDC(nullptr);
  dc->external = surface;
  dc->origin = origin;
  dc->clip = clip;
  return dc;
}

platform::Surface* platform::GetDCSurface(HDC dc) { return dc ? dc->Target() : nullptr; }

BOOL DeleteDC(HDC dc) {
  if (!dc) return FALSE;
  for (GdiObject* held : {static_cast<GdiObject*>(dc->bitmap), static_cast<GdiObject*>(dc->pen),
                          static_cast<GdiObject*>(dc->brush)})
    if (held && !held->stock) --held->selectedIn;
  delete dc;
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC /*reference*/, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* bitmap = new GdiBitmap;
  if (!bitmap->surface.Resize(width, height)) {
    delete bitmap;
    return nullptr;
  }
  bitmap->surface.Fill(0xFF000000u);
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
    if (dc->external || (bitmap->selectedIn > 0 && !bitmap->stock)) return nullptr;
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
    FillPixels(dst, RECT{x, y, x + w, y + h}, rop == BLACKNESS ? 0xFF000000u : 0xFFFFFFFFu);
    return TRUE;
  }
  if (rop != SRCCOPY || !src) return FALSE;
  platform::Surface* d = dst->Target();
  platform::Surface* s = src->Target();
  if (!d || !s) return TRUE;
  // Work in surface coordinates; clip the destination block, then the source block, moving
  // the other by the same amount.
  int dx = x + dst->origin.x, dy = y + dst->origin.y;
  int ssx = sx + src->origin.x, ssy = sy + src->origin.y;
  RECT dclip = dst->Clip(), sclip = src->Clip();
  int left = std::max({0, dclip.left - dx, sclip.left - ssx});
  int top = std::max({0, dclip.top - dy, sclip.top - ssy});
  int right = std::min({w, dclip.right - dx, sclip.right - ssx});
  int bottom = std::min({h, dclip.bottom - dy, sclip.bottom - ssy});
  if (left >= right || top >= bottom) return TRUE;
  const int width = right - left;
  std::vector<std::uint32_t> copy;
  const bool same = d == s;
  if (same) {  // overlapping blocks of one picture: read everything before writing
    copy.resize(static_cast<std::size_t>(width) * (bottom - top));
    for (int row = top; row < bottom; ++row)
      std::copy_n(s->Row(ssy + row) + ssx + left, width,
                  copy.data() + static_cast<std::size_t>(row - top) * width);
  }
  for (int row = top; row < bottom; ++row) {
    const std::uint32_t* from =
        same ? copy.data() + static_cast<std::size_t>(row - top) * width : s->Row(ssy + row) + ssx + left;
    std::copy_n(from, width, d->Row(dy + row) + dx + left);
  }
  return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
  if (rop != SRCCOPY) return FALSE;
  if (w == sw && h == sh) return BitBlt(dst, x, y, w, h, src, sx, sy, rop);
  platform::Surface* d = dst->Target();
  platform::Surface* s = src->Target();
  if (!d || !s) return TRUE;
  // Sample the source first so that a stretch within one picture reads unchanged pixels.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  RECT sclip = src->Clip();
  for (int row = 0; row < h; ++row) {
    int syy = sy + src->origin.y + static_cast<int>(static_cast<long long>(row) * sh / h);
    for (int col = 0; col < w; ++col) {
      int sxx = sx + src->origin.x + static_cast<int>(static_cast<long long>(col) * sw / w);
      out[static_cast<std::size_t>(row) * w + col] =
          PtInRect(&sclip, POINT{sxx, syy}) ? s->Row(syy)[sxx] : 0xFF000000u;
    }
  }
  RECT dclip = dst->Clip();
  for (int row = 0; row < h; ++row) {
    int dy = y + dst->origin.y + row;
    if (dy < dclip.top || dy >= dclip.bottom) continue;
    for (int col = 0; col < w; ++col) {
      int dx = x + dst->origin.x + col;
      if (dx < dclip.left || dx >= dclip.right) continue;
      d->Row(dy)[dx] = out[static_cast<std::size_t>(row) * w + col];
    }
  }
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
  FillPixels(dc, *rect, platform::ColorToPixel(brush->color));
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
  const std::uint32_t pixel = platform::ColorToPixel(dc->pen ? dc->pen->color : 0);
  int x0 = dc->position.x, y0 = dc->position.y;
  const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
  const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
  int err = dx + dy;
  while (x0 != x || y0 != y) {  // the end point itself is not drawn
    PlotPixel(dc, x0, y0, pixel);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  dc->position = POINT{x, y};
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (!dc) return CLR_INVALID;
  PlotPixel(dc, x, y, platform::ColorToPixel(color));
  return color;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  platform::Surface* s = dc ? dc->Target() : nullptr;
  if (!s) return CLR_INVALID;
  x += dc->origin.x;
  y += dc->origin.y;
  RECT clip = dc->Clip();
  if (!PtInRect(&clip, POINT{x, y})) return CLR_INVALID;
  return platform::PixelToColor(s->Row(y)[x]);
}
