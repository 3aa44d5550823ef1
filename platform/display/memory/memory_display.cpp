#include "platform/display/memory/memory_display.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

class MemoryWindow final : public DisplayWindow {
 public:
  MemoryWindow(int number, int width, int height) : m_number(number), m_surface(width, height) {}
  Surface& GetSurface() override { return m_surface; }
  void SetSize(int width, int height) override {
    if (width != m_surface.Width() || height != m_surface.Height()) m_surface.Resize(width, height);
  }
  void Present(const RECT* /*rects*/, int /*count*/) override {
    ++m_presents;
    const char* folder = std::getenv("QUBO_DISPLAY_SAVE_FRAMES");
    if (folder && *folder) {
      std::string path = std::string(folder) + "/window" + std::to_string(m_number) + "-" +
                         std::to_string(m_presents) + ".png";
      SaveSurfacePng(m_surface, path);
    }
  }
  int PresentCount() const override { return m_presents; }

 private:
  int m_number;
  Surface m_surface;
  int m_presents = 0;
};

class MemoryDisplay final : public DisplayBackend {
 public:
  const char* Name() const override { return "memory"; }
  std::unique_ptr<DisplayWindow> CreateWindow(int /*x*/, int /*y*/, int width, int height) override {
    return std::make_unique<MemoryWindow>(++m_windows, width < 0 ? 0 : width, height < 0 ? 0 : height);
  }
  SIZE GetScreenSize() const override { return SIZE{1024, 768}; }  // always succeeds

 private:
  int m_windows = 0;
};

}  // namespace

std::unique_ptr<DisplayBackend> CreateMemoryDisplay() { return std::make_unique<MemoryDisplay>(); }

}  // namespace platform
