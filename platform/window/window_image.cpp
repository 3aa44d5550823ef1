// Pictures from files: LoadImage of BMP files as bitmaps and of ICO files as icons, decoded by
// the project's image library. A file that is missing or does not decode gives null.
#include <cstring>

#include "image/dib_file.h"
#include "image/dib_image.h"
#include "platform/base/path.h"
#include "platform/window/icon.h"
#include "platform/window/window.h"

namespace {

// The decoded picture as 0xAARRGGBB rows top to bottom; alpha from the file where it has one.
bool Decode(const char* path, DWORD format, platform::Surface* out) {
  CDibIOFile file;
  if (!file.Open(path, "rb")) return false;
  CDibImage image;
  if (!image.Decode(&file, format) || !image.IsValid()) return false;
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

}  // namespace

HANDLE LoadImage(HINSTANCE, const char* name, UINT type, int, int, UINT flags) {
  if (!name || !(flags & LR_LOADFROMFILE)) return nullptr;  // the program's resources are not pictures here
  const std::string path = platform::ResolvePath(name);
  platform::Surface pixels;
  if (type == IMAGE_BITMAP) {
    if (!Decode(path.c_str(), DIBIMAGE_FORMAT_BMP, &pixels)) return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, pixels.Width(), pixels.Height());
    if (!bitmap) return nullptr;
    for (int y = 0; y < pixels.Height(); ++y)
      for (int x = 0; x < pixels.Width(); ++x)
        bitmap->surface.SetPixel(x, y, pixels.Pixel(x, y) | 0xFF000000u);
    return bitmap;
  }
  if (type == IMAGE_ICON) {
    if (!Decode(path.c_str(), DIBIMAGE_FORMAT_ICO, &pixels)) return nullptr;
    return platform::CreateIconFromSurface(pixels);
  }
  return nullptr;
}
