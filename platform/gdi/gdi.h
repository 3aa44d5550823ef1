// Device contexts over 32-bit surfaces: memory DCs with compatible bitmaps, DCs that a window
// hands out over its own surface, pens, solid brushes, fills, lines and the two block copies;
// fonts and text come from gdi_text.h (included at the end).
// Every picture is 32 bits a pixel; a colour passed as COLORREF (0x00BBGGRR) is written as the
// opaque pixel 0xFFRRGGBB.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/surface.h"

// Objects that can be selected into a DC. A handle stays valid until DeleteObject; an object
// still selected into a DC is not deleted (DeleteObject answers FALSE), so a DC never draws into
// freed memory.
struct GdiObject {
  virtual ~GdiObject() = default;
  int selectedIn = 0;  // how many DCs hold it now
  bool stock = false;  // stock objects are never deleted
};
struct GdiBitmap final : GdiObject {
  platform::Surface surface;
  // The depth the bitmap reports (GetObject) and was made for; its pixels are kept at 32 bits
  // whatever it is, and GetDIBits makes rows of the format asked for from them.
  int bitsPerPixel = 32;
  // A 1-bit bitmap: its pixels are only white (1) and black (0); blits turn colours into bits
  // by the source's background colour and bits into colours by the destination's text and
  // background colours.
  bool monochrome = false;
};
struct GdiPen final : GdiObject {
  int style = 0;
  int width = 1;
  COLORREF color = 0;
};
struct GdiBrush final : GdiObject {
  COLORREF color = 0;
  bool hollow = false;  // the stock hollow brush: fills nothing
};
struct GdiDC;

using HGDIOBJ = GdiObject*;
using HBITMAP = GdiBitmap*;
using HPEN = GdiPen*;
using HBRUSH = GdiBrush*;
using HDC = GdiDC*;

inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCAND = 0x008800C6;    // destination AND source
inline constexpr DWORD SRCPAINT = 0x00EE0086;  // destination OR source
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
inline constexpr int PS_SOLID = 0;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// A memory DC: it draws into whatever bitmap is selected into it (nothing until one is).
// The reference DC may be null; the new DC has the reference's depth (32 bits without one).
// Pixels are 32 bits in every DC; the depth is what its bitmaps report.
HDC CreateCompatibleDC(HDC reference);
// Deselects what the DC holds and frees it. FALSE for a null DC.
BOOL DeleteDC(HDC dc);
// A bitmap of width x height, all black, of the reference's depth (its selected bitmap's, else
// its own; 32 bits without a reference). Null for a size <= 0 or out of reach.
HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height);
// A bitmap of width x height: 1 plane of 1 bit a pixel makes a monochrome one, anything else a
// 32-bit one; bits (rows of 16-bit-aligned bytes for 1 bit, 32-bit pixels else) may be null for
// an all-black picture. Null for a size <= 0 or out of reach.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// Puts the object into the DC and returns the one of its kind it replaces (the DC's default
// object at first). Null when either is null, or when the bitmap is already selected elsewhere.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for null and for an object still selected into a DC; stock objects stay and answer TRUE.
BOOL DeleteObject(HGDIOBJ object);

// Copies a w x h block from (sx, sy) of src to (x, y) of dst, clipped to both pictures. Known
// operations: SRCCOPY, SRCAND, SRCPAINT, BLACKNESS and WHITENESS; any other answers FALSE and
// draws nothing. From a colour picture into a monochrome one, the source's background colour
// gives 1 (white) and every other colour 0; from a monochrome picture into a colour one, 1 gives
// the destination's background colour and 0 its text colour.
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
// Scales the sw x sh block of src onto the w x h block of dst (nearest pixel), SRCCOPY only.
// FALSE for a size <= 0.
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
// The previous mode; 0 for a null DC or an unknown mode.
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
// Returns the previous mode (TRANSPARENT or OPAQUE); 0 on failure.
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);

// SaveDC keeps the DC's selected pen, brush and font, colours, modes and clipping on a stack and
// answers its depth (0 for a null DC); RestoreDC(dc, -1) takes back the last saved state,
// RestoreDC(dc, n) the one SaveDC answered n (dropping those above it). FALSE when there is none.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
// Narrows the DC's clipping to the rectangle (logical coordinates, right and bottom excluded);
// drawing outside it is dropped until RestoreDC. Answers 1 (NULLREGION) when nothing is left, 2
// (SIMPLEREGION) otherwise, 0 (ERROR) for a null DC.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);

// Fills the rectangle (right and bottom excluded) with the brush's colour.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// A line with the selected pen from the current position up to, not including, (x, y), which
// becomes the current position.
BOOL LineTo(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the picture.
COLORREF GetPixel(HDC dc, int x, int y);

// Copies the w x h block of src at (sx, sy) to (x, y) of dst, leaving dst unchanged where src
// has the key colour: a monochrome mask of the key pixels, the source with them blackened, the
// destination ANDed with the mask and ORed with the source. dst's background and text colours
// are white and black after it.
BOOL TransparentBlitMask(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, COLORREF key);
// Repeats the bitmap over the rectangle on a grid anchored at the device origin (so rectangles
// tiled apart match), clipped to it; without a bitmap (null, or a zero width or height) the
// rectangle is filled with the fill colour.
void TileBitmap(HDC dc, const RECT& rect, HBITMAP bitmap, COLORREF fill);

namespace platform {

// A DC over a surface that someone else owns (a window's): drawing coordinates are moved by
// origin and clipped to clip (in surface coordinates). The surface must outlive the DC.
HDC CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip);
// The surface a DC draws into now (its selected bitmap's, or the one it was made over); null
// when it has none.
Surface* GetDCSurface(HDC dc);
// CreateCompatibleBitmap for a buffer drawn anew area by area each frame: its rows are laid out
// apart as Surface::SetRowPadding says, from the start (the pixels are made and filled once).
HBITMAP CreatePaddedBitmap(HDC reference, int width, int height);

inline std::uint32_t ColorToPixel(COLORREF c) {
  return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF PixelToColor(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

}  // namespace platform

// Fonts and text.
#include "platform/gdi/gdi_text.h"
// Bitmap descriptions and device-independent rows.
#include "platform/gdi/gdi_dib.h"
