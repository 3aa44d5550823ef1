// The device context record, shared by the drawing and the text files of this folder.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/rect.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_palette.h"

// What SaveDC keeps: the selected objects (each held selected until restored, so none is deleted
// meanwhile), the colours and modes, and the clipping.
struct GdiSavedState {
  GdiPen* pen = nullptr;
  GdiBrush* brush = nullptr;
  GdiFont* font = nullptr;
  int bkMode = 0;
  COLORREF textColor = 0;
  COLORREF bkColor = 0;
  int stretchMode = 0;
  POINT brushOrg{};
  POINT position{};
  bool hasUserClip = false;
  RECT userClip{};
};

struct GdiDC {
  platform::Surface* external = nullptr;        // the surface of a window DC
  std::unique_ptr<platform::Surface> owned;     // the picture of a picture DC (external points at it)
  std::unique_ptr<platform::LivePicture> live;  // the pixels of a live DC (see CreateLiveDC)
  int bitsPerPixel = 32;                        // the depth of the device (see CreateCompatibleDC)
  POINT origin{};
  RECT clip{};  // in surface coordinates; only for a window DC
  GdiBitmap* bitmap = nullptr;
  GdiPen* pen = nullptr;
  GdiBrush* brush = nullptr;
  GdiFont* font = nullptr;        // the stock system font until one is selected
  GdiPalette* palette = nullptr;  // SelectPalette's; none at first
  int bkMode = OPAQUE;
  COLORREF textColor = 0;
  COLORREF bkColor = RGB(255, 255, 255);
  int stretchMode = BLACKONWHITE;
  POINT brushOrg{};
  POINT position{};
  // IntersectClipRect's area, in surface coordinates; drawing stays inside it.
  bool hasUserClip = false;
  RECT userClip{};
  std::vector<GdiSavedState> saved;  // SaveDC's stack

  platform::Surface* Target() { return external ? external : (bitmap ? &bitmap->surface : nullptr); }
  // The area drawing may touch, in surface coordinates.
  RECT Clip() {
    platform::Surface* s = Target();
    if (!s) return RECT{};
    RECT r{0, 0, s->Width(), s->Height()};
    if (external && !IntersectRect(&r, &r, &clip)) return RECT{};
    if (hasUserClip && !IntersectRect(&r, &r, &userClip)) return RECT{};
    return r;
  }
};

// Lets go of every state SaveDC kept (DeleteDC does this).
void DropSavedStates(GdiDC* dc);

// A live DC's area that blits may read now (its picture's size, within its clipping), in its
// surface coordinates.
RECT LiveClip(GdiDC* dc);
// For a live DC: its whole picture read now and held, so that what reads the DC's surface sees
// the picture of this moment (a picture DC's from then on, until the next read). Nothing for
// other DCs or when the picture cannot be read.
void TakeLivePicture(GdiDC* dc);
