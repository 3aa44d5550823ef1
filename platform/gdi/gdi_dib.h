// What a bitmap is (GetObject) and its rows in the device-independent layout (GetDIBits), a DC
// that owns the picture it draws on, and one that reads a live picture (the screen's). Included
// by gdi.h.
#pragma once

#include <memory>

#include "platform/base/types.h"
#include "platform/gdi/surface.h"

// A bitmap's description. bmWidthBytes counts the bytes of a row at its depth, rounded up to a
// whole 16-bit word; bmBits is null (no bitmap here has bits a caller may reach).
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 0;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;
};

// The header of a device-independent picture: a positive height puts the bottom row first.
struct BITMAPINFOHEADER {
  DWORD biSize = 0;
  LONG biWidth = 0;
  LONG biHeight = 0;
  WORD biPlanes = 0;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

// Fills `out` with the bitmap's width, height, row bytes, 1 plane and its depth. FALSE for null.
BOOL GetObject(HBITMAP bitmap, BITMAP* out);

// Writes `lines` rows of the bitmap, starting at scan line `start` (scan line 0 is the bottom row
// when biHeight is positive, the top row when it is negative), into `bits` in the header's format:
// BI_RGB with biBitCount 32 (blue, green, red, 0), 24 (blue, green, red) or 16 (a little-endian
// word of 5-5-5 bits, red in bits 10-14, blue in bits 0-4, each the top 5 bits of the 8-bit
// value); each row padded with zeros to a multiple of 4 bytes. `bits` must hold that many rows.
// The header's width and height (either sign) must be the bitmap's. Answers the rows written,
// counted to the bitmap's last row; 0 for a null argument, a header shorter than 40 bytes, a
// usage other than DIB_RGB_COLORS, another format or size, or `start` past the last row.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

namespace platform {

// A DC that owns `picture` and draws on it; DeleteDC frees both. Null for an empty picture.
HDC CreatePictureDC(Surface picture, int bitsPerPixel);

// Pixels that a DC reads at the moment they are used instead of holding them (the screen's DC:
// a blit from it reads the screen as it is shown at that moment).
class LivePicture {
 public:
  virtual ~LivePicture() = default;
  // The picture's size now.
  virtual SIZE Size() = 0;
  // Copies the block `area` of the picture as it is now into `into`, the block's corner at `at`
  // (the caller sees that the block fits there); only the part of the block that lies inside the
  // picture now is written. False when the picture cannot be read.
  virtual bool Read(const RECT& area, Surface* into, POINT at) = 0;
};

// A DC over `picture` and a device of `bitsPerPixel` (the screen's DC): BitBlt, StretchBlt,
// PlgBlt and GetPixel from it read the picture when they are called, a copy of a block straight
// into the destination; GetDCSurface answers a copy of the whole picture read then, which the DC
// holds until its next read. Drawing into it goes nowhere. Bitmaps made compatible with it are
// made for a moment (Surface::SetShortLived). DeleteDC frees the picture. Null without one.
HDC CreateLiveDC(std::unique_ptr<LivePicture> picture, int bitsPerPixel);
// The depth of the DC's device: the selected bitmap's when it has one, else the DC's own; 32 for
// a null DC.
int GetDCBitsPerPixel(HDC dc);

}  // namespace platform
