#include "platform/display/memory/memory_display.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

class MemoryDisplay;

class MemoryWindow final : public DisplayWindow {
 public:
  MemoryWindow(MemoryDisplay* display, int number, int x, int y, int width, int height);
  ~MemoryWindow() override;
  Surface& GetSurface() override { return m_surface; }
  void SetSize(int width, int height) override { FollowSize(width, height); }
  void FollowSize(int width, int height) override {
    if (width != m_surface.Width() || height != m_surface.Height()) m_surface.Resize(width, height);
  }
  void SetPosition(int x, int y) override;
  void SetVisible(bool visible) override;
  void SetInputSink(DisplayInputSink sink) override { m_sink = std::move(sink); }
  void Inject(const DisplayInput& input) override {
    if (m_sink) m_sink(input);
  }
  void SetIcon(const Surface& picture) override { m_icon = picture; }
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

  // Copies the window into `screen` at its place when it is shown (lock of the display held).
  void DrawInto(Surface* screen) const;
  // The part of `screen` the window covers; empty when it is hidden (lock of the display held).
  RECT ScreenArea(const Surface& screen) const;

 private:
  MemoryDisplay* m_display;
  int m_number;
  Surface m_surface;
  Surface m_icon;
  DisplayInputSink m_sink;
  int m_presents = 0;
  // Guarded by the display's lock: what a screen picture needs.
  int m_x;
  int m_y;
  bool m_visible = false;
};

// A pretend screen (1024 x 768 of 32 bits at first); its picture is the shown windows in the
// order they were made.
class MemoryDisplay final : public DisplayBackend {
 public:
  const char* Name() const override { return "memory"; }
  std::unique_ptr<DisplayWindow> CreateWindow(int x, int y, int width, int height) override {
    std::lock_guard lock(m_mutex);
    auto window =
        std::make_unique<MemoryWindow>(this, ++m_windowCount, x, y, std::max(0, width), std::max(0, height));
    m_windows.push_back(window.get());
    return window;
  }
  SIZE GetScreenSize() const override {  // always succeeds
    std::lock_guard lock(m_mutex);
    return m_screen;
  }
  int GetDpi() const override { return m_dpi.load(); }
  void SetDpi(int dpi) { m_dpi = dpi; }
  int GetBitsPerPixel() const override { return m_bitsPerPixel.load(); }
  void SetScreen(int width, int height, int bitsPerPixel) {
    std::lock_guard lock(m_mutex);
    m_screen = SIZE{width, height};
    m_bitsPerPixel = bitsPerPixel;
  }
  void SetSystemCursor(int id) override {
    std::lock_guard lock(m_mutex);
    m_cursor = id;
  }
  int CreatePictureCursor(const Surface& picture, int hotX, int hotY) override {
    if (picture.Empty() || hotX < 0 || hotY < 0 || hotX >= picture.Width() || hotY >= picture.Height())
      return 0;
    std::lock_guard lock(m_mutex);
    const int id = m_nextCursor++;
    m_pictureCursors[id] = picture;
    return id;
  }
  void DestroyPictureCursor(int id) override {
    std::lock_guard lock(m_mutex);
    if (m_pictureCursors.erase(id) && m_cursor == id) m_cursor = 32512;
  }
  int CurrentCursor() const override {
    std::lock_guard lock(m_mutex);
    return m_cursor;
  }
  bool CaptureScreen(Surface* out) override {
    if (!out) return false;
    std::lock_guard lock(m_mutex);
    out->Resize(m_screen.cx, m_screen.cy);
    FillUncovered(out);
    for (const MemoryWindow* window : m_windows) window->DrawInto(out);
    return true;
  }

  // The screen's background, black, where no shown window lies (the windows drawn over it cover
  // the rest), so each pixel of a screen picture is written once more at most.
  void FillUncovered(Surface* screen) const {
    std::vector<RECT> shown;
    for (const MemoryWindow* window : m_windows) {
      const RECT place = window->ScreenArea(*screen);
      if (place.left < place.right && place.top < place.bottom) shown.push_back(place);
    }
    std::vector<std::pair<LONG, LONG>> spans;
    for (int y = 0; y < screen->Height(); ++y) {
      spans.clear();
      for (const RECT& r : shown)
        if (r.top <= y && y < r.bottom) spans.emplace_back(r.left, r.right);
      std::sort(spans.begin(), spans.end());
      std::uint32_t* row = screen->Row(y);
      LONG x = 0;
      for (const auto& [left, right] : spans) {
        if (left > x) std::fill(row + x, row + left, 0xFF000000u);
        x = std::max(x, right);
      }
      if (x < screen->Width()) std::fill(row + x, row + screen->Width(), 0xFF000000u);
    }
  }

  std::mutex& Mutex() { return m_mutex; }
  void Forget(MemoryWindow* window) {
    std::lock_guard lock(m_mutex);
    std::erase(m_windows, window);
  }

 private:
  mutable std::mutex m_mutex;
  SIZE m_screen{1024, 768};
  std::atomic<int> m_bitsPerPixel{32};
  int m_windowCount = 0;
  std::vector<MemoryWindow*> m_windows;
  int m_cursor = 0;
  std::atomic<int> m_dpi{96};
  int m_nextCursor = kFirstPictureCursor;
  std::map<int, Surface> m_pictureCursors;
};

MemoryWindow::MemoryWindow(MemoryDisplay* display, int number, int x, int y, int width, int height)
    : m_display(display), m_number(number), m_surface(width, height), m_x(x), m_y(y) {}

MemoryWindow::~MemoryWindow() { m_display->Forget(this); }

void MemoryWindow::SetPosition(int x, int y) {
  std::lock_guard lock(m_display->Mutex());
  m_x = x;
  m_y = y;
}

void MemoryWindow::SetVisible(bool visible) {
  std::lock_guard lock(m_display->Mutex());
  m_visible = visible;
}

RECT MemoryWindow::ScreenArea(const Surface& screen) const {
  if (!m_visible) return RECT{};
  return RECT{std::max(0, m_x), std::max(0, m_y), std::min(screen.Width(), m_x + m_surface.Width()),
              std::min(screen.Height(), m_y + m_surface.Height())};
}

void MemoryWindow::DrawInto(Surface* screen) const {
  const RECT area = ScreenArea(*screen);
  const int left = area.left, top = area.top, right = area.right, bottom = area.bottom;
  if (left >= right) return;
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* from = m_surface.Row(y - m_y) + (left - m_x);
    std::uint32_t* to = screen->Row(y) + left;
    for (int x = 0; x < right - left; ++x) to[x] = 0xFF000000u | from[x];
  }
}

}  // namespace

std::unique_ptr<DisplayBackend> CreateMemoryDisplay() { return std::make_unique<MemoryDisplay>(); }

bool SetMemoryDisplayDpi(DisplayBackend* display, int dpi) {
  auto* memory = dynamic_cast<MemoryDisplay*>(display);
  if (!memory || dpi < 1) return false;
  memory->SetDpi(dpi);
  return true;
}

bool SetMemoryDisplayScreen(DisplayBackend* display, int width, int height, int bitsPerPixel) {
  auto* memory = dynamic_cast<MemoryDisplay*>(display);
  const bool depthKnown = bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
  if (!memory || width < 1 || height < 1 || width > Surface::kMaxSide || height > Surface::kMaxSide ||
      !depthKnown)
    return false;
  memory->SetScreen(width, height, bitsPerPixel);
  return true;
}

}  // namespace platform
