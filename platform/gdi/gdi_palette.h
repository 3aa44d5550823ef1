// Logical palettes: the colour tables a palette device (8 bits a pixel) draws with. Pictures here
// stay 32-bit, so a palette changes no pixel; it is kept, selected into DCs and realised, and its
// entries can be read back.
#pragma once

#include <vector>

#include "platform/gdi/gdi.h"

struct PALETTEENTRY {
  BYTE peRed = 0;
  BYTE peGreen = 0;
  BYTE peBlue = 0;
  BYTE peFlags = 0;
};
// The table CreatePalette takes: its version (0x300) and its entries (palNumEntries of them).
struct LOGPALETTE {
  WORD palVersion = 0x300;
  std::vector<PALETTEENTRY> palPalEntry;
};

// What GetDeviceCaps (platform/window) tells of a palette device: PLANES answers 1; RASTERCAPS
// answers RC_PALETTE for a device of 8 bits a pixel, else 0.
inline constexpr int PLANES = 14;
inline constexpr int RASTERCAPS = 38;
inline constexpr int RC_PALETTE = 0x0100;

struct GdiPalette final : GdiObject {
  std::vector<PALETTEENTRY> entries;
};
using HPALETTE = GdiPalette*;

// A palette of the table's entries; null for a null table, no entries or more than 256.
HPALETTE CreatePalette(const LOGPALETTE* table);
// Puts the palette into the DC (the background flag is kept by no one) and returns the one it
// held before (null at first). Null when either is null.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Maps the DC's palette onto the device: answers how many entries it has (0 without one).
UINT RealizePalette(HDC dc);
// Copies up to `count` entries from `start` into out; answers how many were copied. With a null
// out, answers the palette's size.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
