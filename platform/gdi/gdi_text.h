// Fonts and text on device contexts, drawn from the shared glyph cache (platform/gdi/glyphs.h).
// Text arrives as UTF-8; a count is in bytes, -1 meaning up to the terminating NUL. A character
// below 0x80 measures by its own advance, as every other does; the cell of a line is the font's
// ascent plus descent tall, with its top at the y given.
#pragma once

#include <memory>

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/glyphs.h"

inline constexpr int LF_FACESIZE = 32;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr BYTE GB2312_CHARSET = 134;
inline constexpr BYTE DEFAULT_CHARSET = 1;

// A font as it is asked for. lfHeight > 0 is the cell height, < 0 the character height, 0 the
// default (12 px); heights beyond 300 px are clamped. The face is UTF-8, at most 31 bytes.
struct LOGFONT {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRIC {
  LONG tmHeight = 0;  // ascent + descent
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmCharSet = 0;
};

// DrawText flags the client uses.
inline constexpr UINT DT_TOP = 0;
inline constexpr UINT DT_LEFT = 0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;  // with DT_SINGLELINE
inline constexpr UINT DT_BOTTOM = 0x8;   // with DT_SINGLELINE
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Stock objects.
inline constexpr int SYSTEM_FONT = 13;       // the face "System", 16 px cell: every DC's first font
inline constexpr int DEFAULT_GUI_FONT = 17;  // "宋体", 12 px characters
inline constexpr int NULL_BRUSH = 5;         // the hollow brush: FillRect with it draws nothing
inline constexpr int HOLLOW_BRUSH = 5;

struct GdiFont final : GdiObject {
  LOGFONT logfont;
  std::shared_ptr<platform::CachedFont> font;  // from the shared glyph cache
};
using HFONT = GdiFont*;

// A font from the shared glyph cache; never null (a face nobody has falls back through the alias
// file to an installed Chinese font).
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, const char* face);
HFONT CreateFontIndirect(const LOGFONT* logfont);
// SYSTEM_FONT, DEFAULT_GUI_FONT or NULL_BRUSH; null for any other index.
GdiObject* GetStockObject(int index);
BOOL GetObject(HFONT font, LOGFONT* out);

COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);

// Draws count bytes of text with the cell's top-left at (x, y): in OPAQUE mode the cells are
// first filled with the background colour. Clipped to the DC.
BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
// Lays out and draws text in rect with the DT_ flags above (the '&' prefix is not processed).
// Lines end at '\n' (a '\r' before it is dropped) unless DT_SINGLELINE; DT_WORDBREAK breaks
// after spaces and beside Chinese characters and cuts a word wider than the rectangle at a
// character, always keeping one character a line; DT_END_ELLIPSIS ends a line too wide with
// "...", never cutting a character. Drawing is clipped to rect unless DT_NOCLIP. With
// DT_CALCRECT nothing is drawn and rect's right and bottom become the text's extent. Returns the
// height of the text, 0 on failure.
int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);

namespace platform {

// The cached font selected into dc (the DC's stock font at first); null for a null DC.
CachedFont* GetDCFont(HDC dc);

}  // namespace platform
