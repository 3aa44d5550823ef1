#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_dc.h"

namespace {

// Bytes of one device-independent row: whole 32-bit words.
std::size_t DibStride(int width, int bitCount) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

// One row of 0xAARRGGBB pixels in the asked format.
void WriteRow(const std::uint32_t* pixels, int width, int bitCount, std::uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = pixels[x];
    const std::uint8_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    switch (bitCount) {
      case 32:
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = 0;
        out += 4;
        break;
      case 24:
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out += 3;
        break;
      default: {  // 16: 5-5-5, little-endian
        const unsigned word = static_cast<unsigned>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        out[0] = static_cast<std::uint8_t>(word & 0xFF);
        out[1] = static_cast<std::uint8_t>(word >> 8);
        out += 2;
        break;
      }
    }
  }
}

}  // namespace

BOOL GetObject(HBITMAP bitmap, BITMAP* out) {
  if (!bitmap || !out) return FALSE;
  *out = BITMAP{};
  out->bmWidth = bitmap->surface.Width();
  out->bmHeight = bitmap->surface.Height();
  out->bmWidthBytes =
      static_cast<LONG>((static_cast<std::int64_t>(out->bmWidth) * bitmap->bitsPerPixel + 15) / 16 * 2);
  out->bmPlanes = 1;
  out->bmBitsPixel = static_cast<WORD>(bitmap->bitsPerPixel);
  return TRUE;
}

int GetDIBits(HDC /*dc*/, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  if (!bitmap || !bits || !info || usage != DIB_RGB_COLORS) return 0;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biCompression != BI_RGB) return 0;
  const int bitCount = header.biBitCount;
  if (bitCount != 16 && bitCount != 24 && bitCount != 32) return 0;
  const platform::Surface& picture = bitmap->surface;
  const int width = picture.Width(), height = picture.Height();
  // The magnitude is taken in 64 bits: LONG's lowest value has no positive counterpart.
  const std::int64_t rows = std::llabs(static_cast<long long>(header.biHeight));
  if (header.biWidth != width || rows != height || height == 0) return 0;
  if (start >= static_cast<UINT>(height)) return 0;
  const UINT count = lines < static_cast<UINT>(height) - start ? lines : static_cast<UINT>(height) - start;
  const std::size_t stride = DibStride(width, bitCount);
  auto* out = static_cast<std::uint8_t*>(bits);
  const bool bottomUp = header.biHeight > 0;
  for (UINT i = 0; i < count; ++i) {
    const int line = static_cast<int>(start + i);
    const int row = bottomUp ? height - 1 - line : line;
    std::uint8_t* dest = out + static_cast<std::size_t>(i) * stride;
    std::memset(dest, 0, stride);
    WriteRow(picture.Row(row), width, bitCount, dest);
  }
  return static_cast<int>(count);
}

HDC platform::CreatePictureDC(Surface picture, int bitsPerPixel) {
  if (picture.Empty()) return nullptr;
  auto owned = std::make_unique<Surface>(std::move(picture));
  const RECT whole{0, 0, owned->Width(), owned->Height()};
  HDC dc = CreateSurfaceDC(owned.get(), POINT{0, 0}, whole);
  dc->owned = std::move(owned);
  dc->bitsPerPixel = bitsPerPixel;
  return dc;
}

int platform::GetDCBitsPerPixel(HDC dc) {
  if (!dc) return 32;
  if (dc->bitmap && !dc->bitmap->stock) return dc->bitmap->bitsPerPixel;
  return dc->bitsPerPixel;
}
