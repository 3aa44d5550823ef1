// Masked copies and tiling over the blits of gdi.cpp.
#include <algorithm>
#include <cstdint>

#include "platform/base/rect.h"
#include "platform/gdi/gdi.h"

BOOL TransparentBlitMask(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, COLORREF key) {
  if (!dst || !src || w <= 0 || h <= 0) return FALSE;
  HDC colourDC = CreateCompatibleDC(dst);
  HDC maskDC = CreateCompatibleDC(dst);
  HBITMAP colour = CreateCompatibleBitmap(dst, w, h);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  BOOL ok = FALSE;
  if (colourDC && maskDC && colour && mask) {
    HGDIOBJ oldColour = SelectObject(colourDC, colour);
    HGDIOBJ oldMask = SelectObject(maskDC, mask);
    BitBlt(colourDC, 0, 0, w, h, src, sx, sy, SRCCOPY);
    // The mask is 1 where the source has the key colour.
    SetBkColor(colourDC, key);
    BitBlt(maskDC, 0, 0, w, h, colourDC, 0, 0, SRCCOPY);
    // Key pixels of the copy become black, so ORing it adds nothing there.
    SetBkColor(colourDC, RGB(0, 0, 0));
    SetTextColor(colourDC, RGB(255, 255, 255));
    BitBlt(colourDC, 0, 0, w, h, maskDC, 0, 0, SRCAND);
    // The destination keeps its pixels under the key and is cleared elsewhere, then takes the copy.
    SetBkColor(dst, RGB(255, 255, 255));
    SetTextColor(dst, RGB(0, 0, 0));
    BitBlt(dst, x, y, w, h, maskDC, 0, 0, SRCAND);
    ok = BitBlt(dst, x, y, w, h, colourDC, 0, 0, SRCPAINT);
    SelectObject(colourDC, oldColour);
    SelectObject(maskDC, oldMask);
  }
  if (colourDC) DeleteDC(colourDC);
  if (maskDC) DeleteDC(maskDC);
  if (colour) DeleteObject(colour);
  if (mask) DeleteObject(mask);
  return ok;
}

void TileBitmap(HDC dc, const RECT& rect, HBITMAP bitmap, COLORREF fill) {
  if (!dc || IsRectEmpty(&rect)) return;
  const int bw = bitmap ? bitmap->surface.Width() : 0;
  const int bh = bitmap ? bitmap->surface.Height() : 0;
  HDC source = bw > 0 && bh > 0 ? CreateCompatibleDC(dc) : nullptr;
  HGDIOBJ previous = source ? SelectObject(source, bitmap) : nullptr;
  if (!previous) {  // no bitmap to tile (or it is held by another DC): a solid fill
    if (source) DeleteDC(source);
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    return;
  }
  // The grid is anchored at the device origin: the first tile starts this far into the bitmap
  // (a modulo that stays non-negative left of and above the origin).
  const int firstX = static_cast<int>(((std::int64_t{rect.left} % bw) + bw) % bw);
  const int firstY = static_cast<int>(((std::int64_t{rect.top} % bh) + bh) % bh);
  for (std::int64_t top = rect.top, sy = firstY; top < rect.bottom; top += bh - sy, sy = 0) {
    const int rows = static_cast<int>(std::min<std::int64_t>(bh - sy, rect.bottom - top));
    for (std::int64_t left = rect.left, sx = firstX; left < rect.right; left += bw - sx, sx = 0) {
      const int cols = static_cast<int>(std::min<std::int64_t>(bw - sx, rect.right - left));
      BitBlt(dc, static_cast<int>(left), static_cast<int>(top), cols, rows, source, static_cast<int>(sx),
             static_cast<int>(sy), SRCCOPY);
    }
  }
  SelectObject(source, previous);
  DeleteDC(source);
}
