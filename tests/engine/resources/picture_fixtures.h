// Pictures for the resource tests, made in code: a small true-colour tile (a warm gradient with a
// round red mark and soft alpha at its rim), its indexed twin over a 16-colour palette, and a PNG
// writer that shows any ImageRecord (every frame, stacked) over a checkerboard, so a person can
// see what a test loaded.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources/image_record.h"
#include "platform/display/display.h"
#include "platform/gdi/surface.h"

namespace restest {

// BGRA pixels of a w x h tile; frame shifts the mark so frames of an animation differ.
inline std::vector<std::uint8_t> TilePixels(int w, int h, int frame = 0, bool softRim = true) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  const double cx = w * (0.35 + 0.1 * frame), cy = h * 0.5, r = std::min(w, h) * 0.28;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      int red = 235 - 60 * y / h, green = 215 - 40 * x / w, blue = 170 + 50 * y / h;
      const double d = std::hypot(x - cx, y - cy);
      if (d < r) red = 200, green = 30 + 10 * frame, blue = 40;
      const int edge = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
      p[0] = static_cast<std::uint8_t>(blue);
      p[1] = static_cast<std::uint8_t>(green);
      p[2] = static_cast<std::uint8_t>(red);
      p[3] = softRim && edge < 2 ? static_cast<std::uint8_t>(90 + 80 * edge) : 255;
    }
  return px;
}

// A 16-entry palette (red, green, blue) and index pixels of a w x h tile drawn with it.
inline std::vector<std::uint8_t> TilePalette() {
  std::vector<std::uint8_t> pal;
  for (int i = 0; i < 16; ++i) {
    pal.push_back(static_cast<std::uint8_t>(40 + 13 * i));
    pal.push_back(static_cast<std::uint8_t>(200 - 9 * i));
    pal.push_back(static_cast<std::uint8_t>(90 + 10 * (i % 5)));
  }
  pal[15 * 3] = 255, pal[15 * 3 + 1] = 0, pal[15 * 3 + 2] = 255;  // entry 15: magenta, the key
  return pal;
}
inline std::vector<std::uint8_t> TileIndices(int w, int h, int frame = 0) {
  std::vector<std::uint8_t> idx(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool corner = (x + y < 3) || (w - 1 - x + y < 3);
      idx[static_cast<std::size_t>(y) * w + x] =
          corner ? 15 : static_cast<std::uint8_t>(((x + frame) / 3 + y / 4) % 15);
    }
  return idx;
}

// The colour of a pixel of the record as 0xAARRGGBB (palette looked up; indexed pixels equal to
// the colour key are transparent when the key is in force).
inline std::uint32_t RecordPixel(const ImageRecord& image, int x, int row) {
  const std::size_t i = static_cast<std::size_t>(row) * image.width + x;
  if (ImageIsIndexed(image)) {
    const bool alpha = (image.flags & IMGF_ALPHA) != 0;
    const std::uint8_t index = image.pixels[alpha ? 2 * i : i];
    std::uint32_t a = alpha ? image.pixels[2 * i + 1] : 255;
    if ((image.flags & IMGF_TRANSPARENT) && index == image.colorKey) a = 0;
    const std::uint8_t* c = image.palette ? image.palette + 3 * index : nullptr;
    return (a << 24) | (c ? (c[0] << 16 | c[1] << 8 | c[2]) : 0);
  }
  const std::uint8_t* p = image.pixels + 4 * i;
  return std::uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

// Writes every frame of the record over a checkerboard, each pixel 4 x 4, as
// <cwd>/pictures/<name>.png; answers the path.
inline std::string SaveRecordPng(const ImageRecord& image, const std::string& name) {
  constexpr int kScale = 4;
  const int frames = image.frameCount ? image.frameCount : 1;
  if (!image.pixels ||
      image.pixelBytes < std::size_t{image.width} * image.height * frames * ImageBytesPerPixel(image))
    return "";
  platform::Surface s(image.width * kScale, image.height * frames * kScale);
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      const std::uint32_t c = RecordPixel(image, x / kScale, y / kScale);
      const std::uint32_t a = c >> 24, board = ((x / 4 + y / 4) % 2) ? 0xC8 : 0x90;
      auto mix = [&](int shift) { return (((c >> shift) & 0xFF) * a + board * (255 - a)) / 255; };
      s.SetPixel(x, y, 0xFF000000u | mix(16) << 16 | mix(8) << 8 | mix(0));
    }
  const std::filesystem::path dir = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / (name + ".png")).string();
  platform::SaveSurfacePng(s, path);
  return path;
}

}  // namespace restest
