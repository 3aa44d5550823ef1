// Pictures from files and resources: LoadImage of BMP files and numbered "BITMAP" resources (whole
// BMP files) as bitmaps and of ICO files and numbered group-icon resources as icons, decoded by the
// project's image library. A picture that is missing or does not decode gives null.
#include <cstring>

#include "image/dib_file.h"
#include "image/dib_image.h"
#include "platform/base/path.h"
#include "platform/resources/resources.h"
#include "platform/window/icon.h"
#include "platform/window/window.h"

namespace {

// The decoded picture as 0xAARRGGBB rows top to bottom; alpha from the file where it has one.
bool Decode(CDibFile* file, DWORD format, platform::Surface* out) {
  CDibImage image;
  if (!image.Decode(file, format) || !image.IsValid()) return false;
  const int w = static_cast<int>(image.GetWidth()), h = static_cast<int>(image.GetHeight());
  if (w <= 0 || h <= 0 || !out->Resize(w, h)) return false;
  const bool alpha = image.AlphaIsValid();
  for (int y = 0; y < h; ++y) {
    const int row = h - 1 - y;  // the image's rows count from the bottom
    for (int x = 0; x < w; ++x) {
      const DibColor c = image.GetPixelColor(x, row, false);
      std::uint32_t a = alpha ? image.AlphaGet(x, row) : 255;
      if (image.IsTransparent() && image.IsIndexed() && image.GetPixelIndex(x, row) == image.GetTransIndex())
        a = 0;
      out->SetPixel(x, y,
                    (a << 24) | (static_cast<std::uint32_t>(c.red) << 16) |
                        (static_cast<std::uint32_t>(c.green) << 8) | c.blue);
    }
  }
  return true;
}

bool DecodeFile(const char* path, DWORD format, platform::Surface* out) {
  CDibIOFile file;
  return file.Open(path, "rb") && Decode(&file, format, out);
}

// A numbered group-icon resource of the module: an icon file's bytes, read in place.
HICON IconFromResource(HINSTANCE module, const char* name) {
  HRSRC found = FindResourceA(module, name, RT_GROUP_ICON);
  const void* bytes = found ? LockResource(LoadResource(module, found)) : nullptr;
  const DWORD size = SizeofResource(module, found);
  if (!bytes || size == 0) return nullptr;
  // The stream only reads a caller's buffer; it never writes or frees it.
  CDibMemFile file(static_cast<BYTE*>(const_cast<void*>(bytes)), size);
  platform::Surface pixels;
  if (!Decode(&file, DIBIMAGE_FORMAT_ICO, &pixels)) return nullptr;
  return platform::CreateIconFromSurface(pixels);
}

// A picture as a bitmap of the display's kind (opaque 32-bit pixels).
HBITMAP BitmapFromPixels(const platform::Surface& pixels) {
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, pixels.Width(), pixels.Height());
  if (!bitmap) return nullptr;
  for (int y = 0; y < pixels.Height(); ++y)
    for (int x = 0; x < pixels.Width(); ++x) bitmap->surface.SetPixel(x, y, pixels.Pixel(x, y) | 0xFF000000u);
  return bitmap;
}

// A numbered bitmap resource of the module: a BMP file's bytes, read in place.
HBITMAP BitmapFromResource(HINSTANCE module, const char* name) {
  HRSRC found = FindResourceA(module, name, "BITMAP");
  const void* bytes = found ? LockResource(LoadResource(module, found)) : nullptr;
  const DWORD size = SizeofResource(module, found);
  if (!bytes || size == 0) return nullptr;
  CDibMemFile file(static_cast<BYTE*>(const_cast<void*>(bytes)), size);
  platform::Surface pixels;
  if (!Decode(&file, DIBIMAGE_FORMAT_BMP, &pixels)) return nullptr;
  return BitmapFromPixels(pixels);
}

}  // namespace

HANDLE LoadImage(HINSTANCE instance, const char* name, UINT type, int, int, UINT flags) {
  if (!name) return nullptr;
  if (!(flags & LR_LOADFROMFILE)) {
    // The program's pictures are group icons and bitmaps, found by number.
    if (!IS_INTRESOURCE(name)) return nullptr;
    if (type == IMAGE_BITMAP) return BitmapFromResource(instance, name);
    return type == IMAGE_ICON ? IconFromResource(instance, name) : nullptr;
  }
  if (IS_INTRESOURCE(name)) return nullptr;  // a number is no file name
  const std::string path = platform::ResolvePath(name);
  platform::Surface pixels;
  if (type == IMAGE_BITMAP) {
    if (!DecodeFile(path.c_str(), DIBIMAGE_FORMAT_BMP, &pixels)) return nullptr;
    return BitmapFromPixels(pixels);
  }
  if (type == IMAGE_ICON) {
    if (!DecodeFile(path.c_str(), DIBIMAGE_FORMAT_ICO, &pixels)) return nullptr;
    return platform::CreateIconFromSurface(pixels);
  }
  return nullptr;
}
