// Icons: a picture with alpha, made from a colour bitmap and a mask or straight from pixels.
#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "platform/gdi/gdi_dc.h"
#include "platform/window/icon.h"

// An icon is a heap object whose address is its HICON, and a locked set of live addresses decides
// whether a handle may be used. Creators fill the pixels first and register last; drawing, copying
// and reading back check the set before they touch the pixels. The lock covers the set alone, so
// an icon must not be destroyed while another thread still uses it.
struct IconData {
  platform::Surface pixels;  // 0xAARRGGBB, alpha 0 where the mask said transparent
};

namespace {

// The icons that exist: a handle that was destroyed (or never made) is refused by every call
// instead of being read or freed again.
std::mutex& IconLock() {
  // Never deleted, so the lock still works for destructors that run at program exit.
  static auto* lock = new std::mutex;
  return *lock;
}
std::unordered_set<const IconData*>& LiveIcons() {
  static auto* icons = new std::unordered_set<const IconData*>;
  return *icons;
}
HICON Register(IconData* icon) {
  std::lock_guard<std::mutex> lock(IconLock());
  LiveIcons().insert(icon);
  return icon;
}
bool Alive(HICON icon) {
  if (!icon) return false;
  std::lock_guard<std::mutex> lock(IconLock());
  return LiveIcons().count(icon) != 0;
}

// Source-over with straight alpha. Adding 127 rounds the division: 200 over 100 at alpha 128 gives
// 38427 / 255 = 150.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over) {
  const std::uint32_t a = over >> 24;
  if (a == 255) return over;
  if (a == 0) return under;
  auto mix = [&](int shift) {
    const std::uint32_t u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
    return ((o * a + u * (255 - a) + 127) / 255) << shift;
  };
  return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

BOOL Draw(HDC dc, int x, int y, HICON icon, bool disabled) {
  if (!dc || !Alive(icon)) return FALSE;
  platform::Surface* target = platform::GetDCSurface(dc);
  if (!target) return FALSE;
  const RECT clip = dc->Clip();
  const platform::Surface& src = icon->pixels;
  for (int row = 0; row < src.Height(); ++row) {
    // The clip is compared after the DC's origin is added; its right and bottom edges are
    // exclusive.
    const int ty = y + row + dc->origin.y;
    if (ty < clip.top || ty >= clip.bottom) continue;
    for (int col = 0; col < src.Width(); ++col) {
      const int tx = x + col + dc->origin.x;
      if (tx < clip.left || tx >= clip.right) continue;
      std::uint32_t p = src.Pixel(col, row);
      if (disabled) {  // grey, and lighter: half way to white
        const std::uint32_t g =
            (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
        // White counts twice: grey 0 becomes 170, 100 becomes 203 and 255 stays. Alpha is kept, so
        // transparent pixels still leave the target alone.
        const std::uint32_t l = (g + 255 * 2) / 3;
        p = (p & 0xFF000000u) | (l << 16) | (l << 8) | l;
      }
      target->SetPixel(tx, ty, Blend(target->Pixel(tx, ty), p));
    }
  }
  return TRUE;
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info || !info->hbmColor) return nullptr;
  const platform::Surface& color = info->hbmColor->surface;
  // The loop below reads both bitmaps at the same coordinates, so their sizes must match.
  if (info->hbmMask &&
      (info->hbmMask->surface.Width() != color.Width() || info->hbmMask->surface.Height() != color.Height()))
    return nullptr;
  auto* icon = new IconData;
  icon->pixels.Resize(color.Width(), color.Height());
  for (int y = 0; y < color.Height(); ++y)
    for (int x = 0; x < color.Width(); ++x) {
      // Any mask colour but black means transparent; without a mask the whole picture is opaque,
      // whatever alpha the colour bitmap holds.
      const bool transparent = info->hbmMask && (info->hbmMask->surface.Pixel(x, y) & 0xFFFFFF) != 0;
      icon->pixels.SetPixel(x, y, transparent ? 0u : (color.Pixel(x, y) | 0xFF000000u));
    }
  return Register(icon);
}

BOOL GetIconInfo(HICON icon, ICONINFO* out) {
  if (!Alive(icon) || !out) return FALSE;
  const int w = icon->pixels.Width(), h = icon->pixels.Height();
  // On success both bitmaps pass to the caller. An icon without pixels still gives 1x1 bitmaps.
  HBITMAP color = CreateCompatibleBitmap(nullptr, std::max(w, 1), std::max(h, 1));
  HBITMAP mask = CreateCompatibleBitmap(nullptr, std::max(w, 1), std::max(h, 1));
  if (!color || !mask) {
    DeleteObject(color);
    DeleteObject(mask);
    return FALSE;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = icon->pixels.Pixel(x, y);
      // Only alpha 0 reaches the mask; partial alpha such as 0x40 comes out opaque.
      const bool transparent = (p >> 24) == 0;
      color->surface.SetPixel(x, y, transparent ? 0xFF000000u : (p | 0xFF000000u));
      mask->surface.SetPixel(x, y, transparent ? 0xFFFFFFFFu : 0xFF000000u);
    }
  out->fIcon = TRUE;
  out->xHotspot = static_cast<DWORD>(w / 2);
  out->yHotspot = static_cast<DWORD>(h / 2);
  out->hbmColor = color;
  out->hbmMask = mask;
  return TRUE;
}

HICON CopyIcon(HICON icon) {
  if (!Alive(icon)) return nullptr;
  auto* copy = new IconData;
  copy->pixels = icon->pixels;
  return Register(copy);
}

BOOL DestroyIcon(HICON icon) {
  {
    std::lock_guard<std::mutex> lock(IconLock());
    // The erase is both check and claim: when two calls race on one handle, only one goes on to
    // delete.
    if (!icon || LiveIcons().erase(icon) == 0) return FALSE;
  }
  delete icon;
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return Draw(dc, x, y, icon, false); }

BOOL DrawState(HDC dc, HBRUSH, void*, LPARAM data, WPARAM, int x, int y, int, int, UINT flags) {
  // The low four bits of the flags choose the kind of picture. Brush, callback and size are
  // ignored.
  if ((flags & 0x000F) != DST_ICON) return FALSE;
  return Draw(dc, x, y, reinterpret_cast<HICON>(data), (flags & DSS_DISABLED) != 0);
}

namespace platform {

// Unlike CreateIconIndirect, this keeps partial alpha.
HICON CreateIconFromSurface(const Surface& pixels) {
  if (pixels.Empty()) return nullptr;
  auto* icon = new IconData;
  icon->pixels = pixels;
  return Register(icon);
}

// The pointer leads into the icon itself and dangles after DestroyIcon.
const Surface* GetIconSurface(HICON icon) { return Alive(icon) ? &icon->pixels : nullptr; }

}  // namespace platform
