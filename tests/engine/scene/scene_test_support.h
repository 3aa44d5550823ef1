// Shared pieces of the scene tests: solid pictures that the engine's picture painter draws for
// the test entities, a picture source of solid pictures, and a pixel comparison that writes both pictures as
// PNG files and names the first differing pixel when they differ.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "engine/scene/picture_painter.h"
#include "engine/scene/screen.h"
#include "platform/display/display.h"
#include "platform/gdi/gdi.h"

namespace scenetest {

// Pictures of one colour for the entities of the scene tests, drawn and hit-tested by the
// engine's own picture painter: a 1 x 1 picture scaled to the entity fills its rectangle.
class TestPictures {
 public:
  // The id of a 1 x 1 picture of colour (0xAARRGGBB; made on first use).
  static UINT Solid(std::uint32_t colour) { return Instance().Make(colour, false); }
  // A 2 x 1 picture: colour on the left, transparent on the right, so the left half of an
  // entity showing it is solid.
  static UINT LeftHalf(std::uint32_t colour) { return Instance().Make(colour, true); }

 private:
  struct Picture {
    std::uint32_t pixels[2];
    ImageRecord record;
  };
  static TestPictures& Instance() {
    static TestPictures pictures;
    SetPictureLookup(&Lookup);
    return pictures;
  }
  static const ImageRecord* Lookup(UINT id) {
    auto& all = Instance().m_pictures;
    return id >= 1 && id <= all.size() ? &all[id - 1]->record : nullptr;
  }
  UINT Make(std::uint32_t colour, bool half) {
    const auto key = std::make_pair(colour, half);
    if (auto found = m_ids.find(key); found != m_ids.end()) return found->second;
    auto& p = m_pictures.emplace_back(std::make_unique<Picture>());
    p->pixels[0] = colour;
    p->pixels[1] = half ? 0u : colour;
    p->record.id = static_cast<UINT>(m_pictures.size());
    p->record.width = half ? 2 : 1;
    p->record.height = 1;
    p->record.frameCount = 1;
    p->record.flags = half ? IMGF_TRANSPARENT : 0;
    p->record.colorKey = IMAGE_DEFAULT_COLOR_KEY;
    p->record.pixels = reinterpret_cast<BYTE*>(p->pixels);
    p->record.pixelBytes = sizeof p->pixels;
    return m_ids[key] = p->record.id;
  }
  std::vector<std::unique_ptr<Picture>> m_pictures;
  std::map<std::pair<std::uint32_t, bool>, UINT> m_ids;
};

// Gives an entity image kind data showing a solid picture of colour over its whole rectangle.
inline void MakeFilled(Entity& e, std::uint32_t colour) {
  const UINT id = TestPictures::Solid(colour);
  ImageEntity::SetImage(&e, id, 0, 0, 1, 1, 0xFF00FF);
}

// The engine's picture painter, keeping the ids of the items it draws.
class RecordingPainter : public PicturePainter {
 public:
  void Draw(const ScreenTarget& target, const ScreenItem& item, const EntityPlacement& p,
            DWORD time) override {
    drawn.push_back(item.id);
    PicturePainter::Draw(target, item, p, time);
  }
  std::vector<UINT> drawn;
};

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
    // With DRAW_CLIP only inside the placement's clip, as the picture painter draws.
    const RECT clip = (p.drawFlags & DRAW_CLIP) ? p.clip : RECT{0, 0, target.width, target.height};
    for (int y = std::max<int>({top, 0, static_cast<int>(clip.top)});
         y < std::min<int>({top + h, target.height, static_cast<int>(clip.bottom)}); ++y)
      for (int x = std::max<int>({left, 0, static_cast<int>(clip.left)});
           x < std::min<int>({left + w, target.width, static_cast<int>(clip.right)}); ++x)
        target.pixels[y * target.Pitch() + x] = pictures[id].colour;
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

// The check of the random scenes: what the dirty rectangles left in `window` equals a full
// redraw of the same screen. Empty when equal, else where they differ (as ComparePictures).
inline std::string CompareWithFullRedraw(Screen& screen, const TargetDC& window, const std::string& name) {
  TargetDC reference(window.Surface().Width(), window.Surface().Height());
  screen.SetFullRedraw(1);
  screen.Render(1000, reference.dc);
  return ComparePictures(window.Surface(), reference.Surface(), name);
}

// --- Seeded random scenes ------------------------------------------------------------------------

// A number from low to high, both included, from the scene's seeded generator.
using Pick = std::function<int(int low, int high)>;
// One random change to an entity of a scene.
using SceneStep = std::function<void(Entity& e, const Pick& pick, Screen& screen)>;

// The changes every random scene makes.
inline void StepMoveBy(Entity& e, const Pick& pick, Screen&) { e.MoveBy(pick(-30, 30), pick(-30, 30)); }
inline void StepMoveTo(Entity& e, const Pick& pick, Screen&) { e.MoveTo(pick(0, 160), pick(0, 120)); }
inline void StepSetZ(Entity& e, const Pick& pick, Screen&) { e.SetZ(pick(-3, 3)); }
inline void StepHideOrShow(Entity& e, const Pick&, Screen&) { e.IsVisible() ? e.Hide() : e.Show(); }

// A first composition, then frames of random changes, each composed through dirty rectangles: a
// frame makes 1 to maxChanges changes, each a step of the table picked at random on an entity of
// the pool picked at random.
inline void PlayRandomFrames(Screen& screen, const TargetDC& window, std::deque<Entity>& pool, int frames,
                             int maxChanges, const std::vector<SceneStep>& steps, const Pick& pick) {
  screen.Render(0, window.dc);
  for (int frame = 1; frame <= frames; ++frame) {
    for (int changes = pick(1, maxChanges); changes > 0; --changes) {
      Entity& e = pool[static_cast<std::size_t>(pick(0, static_cast<int>(pool.size()) - 1))];
      steps[static_cast<std::size_t>(pick(0, static_cast<int>(steps.size()) - 1))](e, pick, screen);
      e.Redraw();
    }
    screen.Render(static_cast<DWORD>(frame * 30), window.dc);
    ASSERT_TRUE(screen.CheckDirtyRects()) << "frame " << frame;
  }
}

}  // namespace scenetest
