// Shared pieces of the scene tests: a test-only entity kind that fills its rectangle with one
// colour, a picture source of solid pictures, and a pixel comparison that writes both pictures as
// PNG files and names the first differing pixel when they differ.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/entity.h"
#include "engine/scene/screen.h"
#include "platform/display/display.h"
#include "platform/gdi/gdi.h"

namespace scenetest {

// The test kind: fills the entity's rectangle (left = view x - (w+1)/2, w x h) with the colour in
// the kind data's picture word, cut to the clip rectangle under DRAW_CLIP. The left half of the
// rectangle is solid for pixel hit tests.
inline constexpr UINT kFillKind = 0x7E57;

class FillPainter : public ScreenKindPainter {
 public:
  void Draw(const ScreenTarget& target, const ScreenItem& item, const EntityPlacement& p, DWORD) override {
    drawn.push_back(item.id);
    RECT r{p.viewX - HalfSide(p.w), p.viewY - HalfSide(p.h), 0, 0};
    r.right = r.left + p.w;
    r.bottom = r.top + p.h;
    if (p.drawFlags & DRAW_CLIP) {
      r.left = std::max(r.left, p.clip.left);
      r.top = std::max(r.top, p.clip.top);
      r.right = std::min(r.right, p.clip.right);
      r.bottom = std::min(r.bottom, p.clip.bottom);
    }
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, target.width);
    r.bottom = std::min(r.bottom, target.height);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) target.pixels[y * target.width + x] = item.kindData->pictureId;
  }
  bool IsSolid(const ScreenItem& item, int lx, int ly) const override {
    const EntityPlacement& p = *item.placement;
    return lx >= 0 && ly >= 0 && lx < p.w / 2 && ly < p.h;
  }
  std::vector<UINT> drawn;
};

// Gives an entity the fill kind's data with colour (0xAARRGGBB).
inline void MakeFilled(Entity& e, std::uint32_t colour) {
  auto* data = new EntityKindData;
  data->kind = kFillKind;
  data->pictureId = colour;
  data->width = e.GetWidth();
  data->height = e.GetHeight();
  e.SetKindData(data);
}

// Pictures of one colour each, drawn centred over the placement's rectangle.
class SolidPictures : public ScreenPictureSource {
 public:
  struct Picture {
    int width, height;
    std::uint32_t colour;
  };
  bool GetPictureSize(UINT id, int* width, int* height) override {
    auto found = pictures.find(id);
    if (found == pictures.end()) return false;
    *width = found->second.width;
    *height = found->second.height;
    return true;
  }
  void DrawPicture(const ScreenTarget& target, UINT id, int, int, int w, int h,
                   const EntityPlacement& p) override {
    ++draws;
    const int left = p.viewX - w / 2, top = p.viewY - h / 2;
    for (int y = std::max(top, 0); y < std::min(top + h, target.height); ++y)
      for (int x = std::max(left, 0); x < std::min(left + w, target.width); ++x)
        target.pixels[y * target.width + x] = pictures[id].colour;
  }
  std::map<UINT, Picture> pictures;
  int draws = 0;
};

// A memory DC with its own bitmap: where a composed frame lands.
struct TargetDC {
  TargetDC(int w, int h) : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, w, h)) {
    old = SelectObject(dc, bitmap);
  }
  ~TargetDC() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  const platform::Surface& Surface() const { return bitmap->surface; }
  std::uint32_t Pixel(int x, int y) const { return bitmap->surface.Pixel(x, y); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

// Pixels are compared exactly (tolerance 0: the fill kind draws no blended edges). Empty when the
// pictures are equal; otherwise the first differing pixel and where the two
// pictures were written.
inline std::string ComparePictures(const platform::Surface& actual, const platform::Surface& expected,
                                   const std::string& name) {
  std::string difference;
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
    difference = "sizes differ";
  } else {
    for (int y = 0; y < actual.Height() && difference.empty(); ++y)
      for (int x = 0; x < actual.Width(); ++x) {
        if (actual.Pixel(x, y) == expected.Pixel(x, y)) continue;
        char text[128];
        std::snprintf(text, sizeof text, "first differing pixel (%d, %d): actual %08X, expected %08X", x, y,
                      actual.Pixel(x, y), expected.Pixel(x, y));
        difference = text;
        break;
      }
  }
  if (difference.empty()) return difference;
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string a = (dir / (name + "-actual.png")).string(),
                    e = (dir / (name + "-expected.png")).string();
  platform::SaveSurfacePng(actual, a);
  platform::SaveSurfacePng(expected, e);
  return difference + "; written to " + a + " and " + e;
}

}  // namespace scenetest
