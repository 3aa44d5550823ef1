#include "platform/display/display.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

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
bool g_displayChosen = false;

}  // namespace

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

DisplayBackend* GetDisplay() {
  std::lock_guard<std::mutex> lock(g_displayMutex);
  if (!g_displayChosen) {
    g_display = CreateDisplayBackend();
    g_displayChosen = true;
  }
  return g_display.get();
}

std::unique_ptr<DisplayBackend> SetDisplay(std::unique_ptr<DisplayBackend> display) {
  std::lock_guard<std::mutex> lock(g_displayMutex);
  std::unique_ptr<DisplayBackend> previous = std::move(g_display);
  g_display = std::move(display);
  g_displayChosen = true;
  return previous;
}

bool SaveSurfacePng(const Surface& surface, const std::string& path) {
  if (surface.Empty()) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.Width());
  image.height = static_cast<png_uint_32>(surface.Height());
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(static_cast<std::size_t>(surface.Width()) * surface.Height() * 3);
  png_byte* out = rgb.data();
  for (int y = 0; y < surface.Height(); ++y) {
    const std::uint32_t* row = surface.Row(y);
    for (int x = 0; x < surface.Width(); ++x) {
      *out++ = static_cast<png_byte>(row[x] >> 16);
      *out++ = static_cast<png_byte>(row[x] >> 8);
      *out++ = static_cast<png_byte>(row[x]);
    }
  }
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}

}  // namespace platform
