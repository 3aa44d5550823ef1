// The device context record, shared by the drawing and the text files of this folder.
#pragma once

#include "platform/base/rect.h"
#include "platform/gdi/gdi.h"

struct GdiDC {
  platform::Surface* external = nullptr;  // the surface of a window DC
  POINT origin{};
  RECT clip{};  // in surface coordinates; only for a window DC
  GdiBitmap* bitmap = nullptr;
  GdiPen* pen = nullptr;
  GdiBrush* brush = nullptr;
  GdiFont* font = nullptr;  // the stock system font until one is selected
  int bkMode = OPAQUE;
  COLORREF textColor = 0;
  COLORREF bkColor = RGB(255, 255, 255);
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
