/*
 * Chooses the process-wide display, builds input records for it, and reads pictures back from it.
 * GetDisplay makes the backend on first use through CreateDisplayBackend and then keeps returning
 * it until SetDisplay puts another in its place; both work under one mutex. Screen capture goes
 * through that shared display, and the base class's block copy is built on a backend's
 * whole-screen capture, clipped by ScreenBlockInside. SaveSurfacePng stands apart and needs only a
 * surface.
 */
#include "platform/display/display.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/rect.h"
#include "platform/display/memory/memory_display.h"
#include "platform/display/sdl/sdl_display.h"

namespace platform {
namespace {

struct BackendEntry {
  const char* name;
  std::unique_ptr<DisplayBackend> (*create)();
  bool demandOnly;  // made only when asked for by name
};

// The backends, tried in this order when none is named.
const BackendEntry kBackends[] = {
    {"memory", &CreateMemoryDisplay, true},
    {"sdl", &CreateSdlDisplay, false},
};

std::mutex g_displayMutex;
std::unique_ptr<DisplayBackend> g_display;
// Kept apart from g_display because null is a valid outcome: once a choice has ended in no
// display, GetDisplay doesn't try again.
bool g_displayChosen = false;

}  // namespace

// An empty name counts as none, both for the argument and for the environment variable. A given
// name is binding: if it is unknown or its backend can't be made, the result is null and no other
// backend is tried. With no name, "memory" is passed over as demand-only and "sdl" is tried.
std::unique_ptr<DisplayBackend> CreateDisplayBackend(const char* name) {
  if (!name || !*name) name = std::getenv("QUBO_DISPLAY");
  for (const BackendEntry& entry : kBackends) {
    if (name && *name) {
      if (std::strcmp(name, entry.name) == 0) return entry.create();
    } else if (!entry.demandOnly) {
      if (auto backend = entry.create()) return backend;
    }
  }
  return nullptr;
}

// The backend is made with the lock held, so threads racing on first use get the same one. For
// that reason a backend's factory must not call GetDisplay or SetDisplay. The pointer stays owned
// by g_display.
DisplayBackend* GetDisplay() {
  std::lock_guard<std::mutex> lock(g_displayMutex);
  if (!g_displayChosen) {
    g_display = CreateDisplayBackend();
    g_displayChosen = true;
  }
  return g_display.get();
}

// Passing null also counts as a choice: GetDisplay then returns null instead of making a backend.
// The caller owns the previous display, and pointers GetDisplay gave out earlier last only as long
// as it does.
std::unique_ptr<DisplayBackend> SetDisplay(std::unique_ptr<DisplayBackend> display) {
  std::lock_guard<std::mutex> lock(g_displayMutex);
  std::unique_ptr<DisplayBackend> previous = std::move(g_display);
  g_display = std::move(display);
  g_displayChosen = true;
  return previous;
}

DisplayInput DisplayInput::MouseMove(int x, int y) {
  DisplayInput in;
  in.kind = Kind::kMouseMove;
  in.x = x;
  in.y = y;
  return in;
}

DisplayInput DisplayInput::ButtonDown(int button, int x, int y, int clicks) {
  // MouseMove fills in the position; the kind it set is then replaced.
  DisplayInput in = MouseMove(x, y);
  in.kind = Kind::kButtonDown;
  in.button = button;
  in.clicks = clicks;
  return in;
}

DisplayInput DisplayInput::ButtonUp(int button, int x, int y) {
  DisplayInput in = MouseMove(x, y);
  in.kind = Kind::kButtonUp;
  in.button = button;
  return in;
}

DisplayInput DisplayInput::Wheel(int steps, int x, int y) {
  DisplayInput in = MouseMove(x, y);
  in.kind = Kind::kWheel;
  in.wheel = steps;
  return in;
}

DisplayInput DisplayInput::KeyDown(UINT virtualKey, bool repeat) {
  DisplayInput in;
  in.kind = Kind::kKeyDown;
  in.virtualKey = virtualKey;
  in.repeat = repeat;
  return in;
}

DisplayInput DisplayInput::KeyUp(UINT virtualKey) {
  DisplayInput in;
  in.kind = Kind::kKeyUp;
  in.virtualKey = virtualKey;
  return in;
}

DisplayInput DisplayInput::Text(std::string text) {
  DisplayInput in;
  in.kind = Kind::kText;
  in.text = std::move(text);
  return in;
}

DisplayInput DisplayInput::Close() {
  DisplayInput in;
  in.kind = Kind::kClose;
  return in;
}

DisplayInput DisplayInput::Focus(bool gained) {
  DisplayInput in;
  in.kind = gained ? Kind::kFocusGained : Kind::kFocusLost;
  return in;
}

DisplayInput DisplayInput::MouseLeave() {
  DisplayInput in;
  in.kind = Kind::kMouseLeave;
  return in;
}

DisplayInput DisplayInput::Geometry(int x, int y, int width, int height) {
  DisplayInput in = MouseMove(x, y);
  in.kind = Kind::kGeometry;
  in.width = width;
  in.height = height;
  return in;
}

bool CaptureScreen(Surface* out) {
  DisplayBackend* display = GetDisplay();
  return display && display->CaptureScreen(out);
}

RECT ScreenBlockInside(const RECT& area, SIZE screen, const Surface& into, POINT at) {
  const RECT whole{0, 0, screen.cx, screen.cy};
  // `into`'s bounds expressed in screen coordinates, so that all three rectangles can be
  // intersected directly. For an area from x = 1000 to 1100 on a screen 1024 wide, copied to x = 0
  // of a surface 20 wide, the target spans 1000 to 1020 and so does the block.
  const RECT target{area.left - at.x, area.top - at.y, area.left - at.x + into.Width(),
                    area.top - at.y + into.Height()};
  RECT block;
  if (!IntersectRect(&block, &area, &whole) || !IntersectRect(&block, &block, &target)) return RECT{};
  return block;
}

bool DisplayBackend::CaptureScreenArea(const RECT& area, Surface* into, POINT at) {
  Surface screen;
  screen.SetShortLived(true);  // read for a moment
  if (!into || !CaptureScreen(&screen)) return false;
  // An area wholly off the screen gives an empty block: nothing is copied, yet the result is still
  // true. Clipped pixels keep their offset: with area.left = -10 and at.x = 0, screen column 0
  // lands in column 10 of `into`.
  const RECT block = ScreenBlockInside(area, SIZE{screen.Width(), screen.Height()}, *into, at);
  for (int y = block.top; y < block.bottom; ++y)
    std::copy(screen.Row(y) + block.left, screen.Row(y) + block.right,
              into->Row(y - area.top + at.y) + (block.left - area.left + at.x));
  return true;
}

bool SaveSurfacePng(const Surface& surface, const std::string& path) {
  if (surface.Empty()) return false;
  png_image image;
  // libpng's simplified API needs the structure zeroed, its opaque pointer above all, before the
  // fields are set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.Width());
  image.height = static_cast<png_uint_32>(surface.Height());
  image.format = PNG_FORMAT_RGB;
  // The cast comes first so that the whole product is computed as size_t rather than int.
  std::vector<png_byte> rgb(static_cast<std::size_t>(surface.Width()) * surface.Height() * 3);
  png_byte* out = rgb.data();
  for (int y = 0; y < surface.Height(); ++y) {
    // Pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF102030 is
    // written as the bytes 10 20 30 (hex).
    const std::uint32_t* row = surface.Row(y);
    for (int x = 0; x < surface.Width(); ++x) {
      *out++ = static_cast<png_byte>(row[x] >> 16);
      *out++ = static_cast<png_byte>(row[x] >> 8);
      *out++ = static_cast<png_byte>(row[x]);
    }
  }
  // The row stride of 0 tells libpng that the rows are packed without padding, as the loop above
  // wrote them.
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}

}  // namespace platform
