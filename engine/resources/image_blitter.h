// The blitters: plain functions that put pictures into 32-bit pixel buffers (the screen's back
// buffer, canvases). ImageBlitter::Draw takes a picture, a source rectangle of it and an
// entity's placement, scales the rectangle to the placement's size and hands it to the member
// that fits the picture's layout (true colour, indexed, indexed with alpha), the angle (none,
// turned by nearest sampling, smooth by bilinear sampling) and the draw flags.
//
// Pixels are 0xAARRGGBB words (bytes blue, green, red, alpha). A target pixel's alpha is its
// coverage: 0 = nothing drawn there yet (a picture's pixel is copied, not mixed), 255 = opaque.
// Every colour mix divides by 256: c = (a * src + (255 - a) * dst) >> 8.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/base/placement.h"
#include "engine/resources/image_record.h"
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

// 32-bit pixels, rows top to bottom, width pixels per row, no padding.
struct BlitTarget {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // pixels from one row's start to the next; 0: the width
  std::size_t Pitch() const { return static_cast<std::size_t>(stride > 0 ? stride : width); }
};

// As a matte colour: no matte, pixels are mixed with the target.
inline constexpr UINT BLIT_NO_MATTE = 0xFF00FF;

// The arguments of one member call.
struct BlitArgs {
  BlitTarget target;
  int left = 0, top = 0;         // destination corner (the corner of the turned square for turned members)
  RECT clip{};                   // right and bottom exclusive; always cut to the target as well
  const BYTE* pixels = nullptr;  // the source picture's buffer
  int rowPixels = 0;             // pixels per source row
  int srcX = 0, srcY = 0;        // source corner
  int width = 0, height = 0;     // size drawn (the picture's size for turned members)
  double angle = 0.0;            // degrees
  double blend = 1.0;
  UINT matte = BLIT_NO_MATTE;  // 0x00BBGGRR
  // Indexed pictures: the transparent index (256 or above: none) and the palette, 3 bytes red,
  // green, blue per entry; an index beyond paletteCount draws black.
  UINT colorKey = IMAGE_NO_KEY_INDEX;
  const BYTE* palette = nullptr;
  int paletteCount = 0;
};

// One coloured point of a particle burst; a list ends at a null next.
struct BlitPoint {
  std::int32_t x = 0, y = 0;
  BYTE blue = 0, green = 0, red = 0, alpha = 0;
  const BlitPoint* next = nullptr;
};

class ImageBlitter {
 public:
  // The general picture blit: the rectangle (sx, sy, sw, sh) of image, frames counted as rows
  // below the first, scaled to the placement's size, at the placement. Writes the placement's
  // radius when it is below 1.
  static void Draw(const BlitTarget& target, EntityPlacement& placement, ImageRecord image, int sx, int sy,
                   int sw, int sh, double blend, UINT matte);

  // True colour (4 bytes per pixel).
  static void DrawKeyed(const BlitArgs& a);
  static void DrawKeyedRotated(const BlitArgs& a);
  static void DrawAlpha(const BlitArgs& a);
  static void DrawAlphaOntoOpaque(const BlitArgs& a);
  static void DrawAlphaRotated(const BlitArgs& a);
  static void DrawSmooth(const BlitArgs& a);
  // Indexed (1 byte per pixel).
  static void DrawIndexed(const BlitArgs& a);
  static void DrawIndexedRotated(const BlitArgs& a);
  static void DrawIndexedSmooth(const BlitArgs& a);
  // Indexed with alpha (2 bytes per pixel: index, alpha).
  static void DrawIndexedAlpha(const BlitArgs& a);
  static void DrawIndexedAlphaOntoOpaque(const BlitArgs& a);
  static void DrawIndexedAlphaRotated(const BlitArgs& a);
  static void DrawIndexedAlphaSmooth(const BlitArgs& a);
  // Inverts the target under every visible pixel; bytesPerPixel 1 or 2 (indexed) or 4.
  static void InvertIndexed(const BlitArgs& a, int bytesPerPixel);
  static void Invert(const BlitArgs& a);
  // The plain copy of rows, alpha included.
  static void CopyRows(const BlitArgs& a);
  // Each point whose (x, y) lies in the clip rectangle (right and bottom exclusive) goes to the
  // target pixel (x - originX, y - originY), when that is inside the target: at full blend an
  // opaque point sets the colour; otherwise the point's alpha, scaled by the blend byte
  // trunc(blend * 255), mixes it in. The pixel ends opaque.
  static void DrawPoints(const BlitTarget& target, int originX, int originY, const RECT& clip,
                         const BlitPoint* points, double blend);

  // The rectangle (sx, sy, w, h) of an indexed picture resampled to nw x nh (nearest pixel, 22.10
  // fixed point); 2 bytes per pixel with IMGF_ALPHA, else 1. Empty when a new side is below 1.
  static std::vector<BYTE> ScaleIndexed(const BYTE* pixels, int pictureWidth, int sx, int sy, int w, int h,
                                        int nw, int nh, UINT flags);
  // The same for 32-bit pixels; a plain copy of the rectangle when the sizes are equal.
  static std::vector<std::uint32_t> ScaleCopy32(const std::uint32_t* pixels, int pictureWidth, int sx, int sy,
                                                int w, int h, int nw, int nh);
  // The placement's clip rectangle moved by (x - view x, y - view y), cut to the target.
  // Inline: every painter and every area of a frame asks it once an item.
  static RECT ClipRect(const BlitTarget& target, const EntityPlacement& placement) {
    const LONG dx = placement.x - placement.viewX, dy = placement.y - placement.viewY;
    return RECT{std::max<LONG>(placement.clip.left + dx, 0), std::max<LONG>(placement.clip.top + dy, 0),
                std::min<LONG>(placement.clip.right + dx, target.width),
                std::min<LONG>(placement.clip.bottom + dy, target.height)};
  }
  // The pixel (x, y) of the picture, or null outside its buffer.
  static const BYTE* PixelAt(const ImageRecord& image, int x, int y);
  // The row code of the commonest draws: 0 plain, 1 SSE2, 2 AVX2, cut to what the processor
  // has; the level in force. The best is chosen at start; tests walk the levels.
  static int SetVectorLevel(int level);
  // trunc(cos * 2^bits) and trunc(sin * 2^bits) of the angle in degrees, with 3.14159 for pi:
  // 10 bits for nearest turning, 16 for smooth turning.
  static void TurnConstants(double angle, int bits, long long* c, long long* s);
  // The smooth rule's mix of sample into target with blend byte s (0-255).
  static std::uint32_t BlendPixel(std::uint32_t target, std::uint32_t sample, int s);
};

// Copies each rectangle from source to the same place of target (BitBlt, SRCCOPY).
void BlitDirtyRects(HDC target, HDC source, const std::vector<RECT>& rects);
