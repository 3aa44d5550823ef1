/*
 * Describes bitmaps, copies their rows out as device-independent pixels, and builds two special
 * DCs. GetDIBits checks the header against the bitmap, picks rows in the order the height's sign
 * asks for and hands each to WriteRow, which converts and pads it. A picture DC owns the surface
 * it draws on. A live DC holds a LivePicture instead, and TakeLivePicture gives it a surface
 * through the same external and owned fields, so it must run before Target or Clip is asked about
 * the source.
 */
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_dc.h"

namespace {

// Bytes of one device-independent row: whole 32-bit words.
std::size_t DibStride(int width, int bitCount) {
  // Rounds the bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words, 12
  // bytes.
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

// One row of 0xAARRGGBB pixels in the asked format, each depth in a loop of its own (a screen's
// worth of rows is read for a screenshot); the row's padding bytes become 0.
void WriteRow(const std::uint32_t* pixels, int width, int bitCount, std::size_t stride, std::uint8_t* out) {
  static_assert(std::endian::native == std::endian::little, "device-independent rows are little-endian");
  const std::size_t count = static_cast<std::size_t>(width);
  std::size_t used = 0;
  switch (bitCount) {
    case 32:  // blue, green, red, unused: the pixel's word less its alpha
      for (std::size_t x = 0; x < count; ++x) {
        const std::uint32_t word = pixels[x] & 0x00FFFFFFu;
        std::memcpy(out + x * 4, &word, 4);
      }
      used = count * 4;
      break;
    case 24:  // blue, green, red
      for (std::size_t x = 0; x < count; ++x) {
        const std::uint32_t p = pixels[x];
        out[x * 3] = static_cast<std::uint8_t>(p);
        out[x * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
        out[x * 3 + 2] = static_cast<std::uint8_t>(p >> 16);
      }
      used = count * 3;
      break;
    default:  // 16: 5-5-5, red highest
      for (std::size_t x = 0; x < count; ++x) {
        const std::uint32_t p = pixels[x];
        // Each shift brings a channel's top 5 bits into place and the mask drops the rest: pure
        // red 0xFF0000 becomes 0x7F80, then 0x7C00.
        const auto word =
            static_cast<std::uint16_t>((p >> 9 & 0x7C00u) | (p >> 6 & 0x03E0u) | (p >> 3 & 0x001Fu));
        std::memcpy(out + x * 2, &word, 2);
      }
      used = count * 2;
      break;
  }
  // Three 24-bit pixels use 9 of the 12 bytes, so 3 are cleared here.
  std::memset(out + used, 0, stride - used);
}

}  // namespace

BOOL GetObject(HBITMAP bitmap, BITMAP* out) {
  if (!bitmap || !out) return FALSE;
  *out = BITMAP{};
  out->bmWidth = bitmap->surface.Width();
  out->bmHeight = bitmap->surface.Height();
  // Rows round to 16 bits here, unlike the 32 of DibStride: 3 pixels of 24 bits give 10 bytes, not
  // 12.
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
  // Since start is below height, the subtraction cannot wrap, and comparing this way avoids an
  // overflowing start + lines.
  const UINT count = lines < static_cast<UINT>(height) - start ? lines : static_cast<UINT>(height) - start;
  const std::size_t stride = DibStride(width, bitCount);
  auto* out = static_cast<std::uint8_t*>(bits);
  const bool bottomUp = header.biHeight > 0;
  for (UINT i = 0; i < count; ++i) {
    const int line = static_cast<int>(start + i);
    const int row = bottomUp ? height - 1 - line : line;
    WriteRow(picture.Row(row), width, bitCount, stride, out + static_cast<std::size_t>(i) * stride);
  }
  return static_cast<int>(count);
}

HDC platform::CreatePictureDC(Surface picture, int bitsPerPixel) {
  if (picture.Empty()) return nullptr;
  auto owned = std::make_unique<Surface>(std::move(picture));
  const RECT whole{0, 0, owned->Width(), owned->Height()};
  // The DC keeps a raw pointer to the heap surface, which stays valid when the unique_ptr moves
  // into the DC next.
  HDC dc = CreateSurfaceDC(owned.get(), POINT{0, 0}, whole);
  dc->owned = std::move(owned);
  dc->bitsPerPixel = bitsPerPixel;
  return dc;
}

HDC platform::CreateLiveDC(std::unique_ptr<LivePicture> picture, int bitsPerPixel) {
  if (!picture) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  dc->live = std::move(picture);
  dc->bitsPerPixel = bitsPerPixel;
  return dc;
}

RECT LiveClip(GdiDC* dc) {
  const SIZE size = dc->live->Size();
  // A negative size counts as empty.
  RECT r{0, 0, std::max<LONG>(0, size.cx), std::max<LONG>(0, size.cy)};
  if (dc->hasUserClip && !IntersectRect(&r, &r, &dc->userClip)) return RECT{};
  return r;
}

void TakeLivePicture(GdiDC* dc) {
  if (!dc || !dc->live) return;
  // Cleared before the surface is freed, so an early return below leaves no dangling pointer.
  dc->external = nullptr;  // the last picture read goes
  dc->owned.reset();
  const SIZE size = dc->live->Size();
  auto picture = std::make_unique<platform::Surface>();
  picture->SetShortLived(true);  // read for a moment
  if (!picture->Resize(size.cx, size.cy) || picture->Empty()) return;
  const RECT whole{0, 0, picture->Width(), picture->Height()};
  if (!dc->live->Read(whole, picture.get(), POINT{0, 0})) return;
  dc->owned = std::move(picture);
  dc->external = dc->owned.get();
  dc->clip = whole;
}

int platform::GetDCBitsPerPixel(HDC dc) {
  if (!dc) return 32;
  // A stock bitmap does not decide the depth; the device's own value does.
  if (dc->bitmap && !dc->bitmap->stock) return dc->bitmap->bitsPerPixel;
  return dc->bitsPerPixel;
}
