// Icons and DrawState: an icon is a 32-bit picture with an alpha channel (a mask pixel of 1
// makes it transparent), drawn over what lies beneath; DrawState draws one plain or greyed
// (disabled).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

using HINSTANCE = void*;

struct IconData;
using HICON = IconData*;

struct ICONINFO {
  BOOL fIcon = TRUE;
  DWORD xHotspot = 0;  // half the width for an icon
  DWORD yHotspot = 0;
  HBITMAP hbmMask = nullptr;   // white (1) where transparent; the caller deletes it
  HBITMAP hbmColor = nullptr;  // the colours; the caller deletes it
};

// An icon from a colour bitmap and a mask (both copied); null when the colour bitmap is missing
// or the sizes differ.
HICON CreateIconIndirect(const ICONINFO* info);
// Fresh copies of the icon's bitmaps; FALSE for null or an icon that no longer exists (every
// icon call refuses a destroyed handle: nothing is read or freed twice).
BOOL GetIconInfo(HICON icon, ICONINFO* out);
HICON CopyIcon(HICON icon);
BOOL DestroyIcon(HICON icon);
// Draws the icon with its top-left at (x, y), blending by its alpha.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

inline constexpr UINT DST_ICON = 0x0003;
inline constexpr UINT DSS_NORMAL = 0x0000;
inline constexpr UINT DSS_DISABLED = 0x0020;
// DST_ICON only: the icon at (x, y); with DSS_DISABLED in grey, lighter, as a disabled control
// shows it. The brush and the callback are not used.
BOOL DrawState(HDC dc, HBRUSH brush, void* callback, LPARAM data, WPARAM extra, int x, int y, int cx, int cy,
               UINT flags);

using HANDLE = void*;
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
// A picture from a file (LR_LOADFROMFILE; a relative name is found beside the program): a BMP
// as an HBITMAP (IMAGE_BITMAP) or an ICO as an HICON (IMAGE_ICON), at its own size. Without
// LR_LOADFROMFILE: the instance's group-icon resource of that number (MAKEINTRESOURCEA) as an
// HICON, its first picture at its own size (the program's resources hold no other pictures).
// Null when the picture is missing or does not decode; cx and cy are not used.
HANDLE LoadImage(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);

namespace platform {
// An icon made straight from a 32-bit picture with alpha (tests and generated art).
HICON CreateIconFromSurface(const Surface& pixels);
// The icon's picture; null for null.
const Surface* GetIconSurface(HICON icon);
}  // namespace platform
