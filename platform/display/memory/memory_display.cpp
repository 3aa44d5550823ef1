#include "platform/display/memory/memory_display.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/rect.h"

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

  // Copies the window's part of the screen's block `block` into `into`, a screen point (x, y)
  // landing at (x + shift.x, y + shift.y), when it is shown (lock of the display held).
  void DrawInto(Surface* into, const RECT& block, POINT shift) const;
  // The part of the screen's block `block` the window covers; empty when it is hidden (lock of
  // the display held).
  RECT ScreenArea(const RECT& block) const;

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
  // Every kind of window is a surface alike: no window manager looks at it.
  std::unique_ptr<DisplayWindow> CreateWindow(int x, int y, int width, int height,
                                              const DisplayWindowKind& /*kind*/) override {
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
    Compose(RECT{0, 0, out->Width(), out->Height()}, out, POINT{0, 0});
    return true;
  }
  bool CaptureScreenArea(const RECT& area, Surface* into, POINT at) override {
    if (!into) return false;
    std::lock_guard lock(m_mutex);
    Compose(area, into, at);
    return true;
  }

  // The screen's block `area` as it is shown, drawn into `into` with its corner at `at`: the
  // shown windows in the order they were made over black (lock held). Only the part of the
  // block on the screen and inside `into` is written, each of its pixels once more at most.
  void Compose(const RECT& area, Surface* into, POINT at) const {
    const POINT shift{at.x - area.left, at.y - area.top};
    const RECT block = ScreenBlockInside(area, m_screen, *into, at);
    if (IsRectEmpty(&block)) return;
    FillUncovered(block, into, shift);
    for (const MemoryWindow* window : m_windows) window->DrawInto(into, block, shift);
  }

  // The screen's background, black, where no shown window lies in the block (the windows drawn
  // over it cover the rest).
  void FillUncovered(const RECT& block, Surface* into, POINT shift) const {
    std::vector<RECT> shown;
    for (const MemoryWindow* window : m_windows) {
      const RECT place = window->ScreenArea(block);
      if (place.left < place.right && place.top < place.bottom) shown.push_back(place);
    }
    std::vector<std::pair<LONG, LONG>> spans;
    for (int y = block.top; y < block.bottom; ++y) {
      spans.clear();
      for (const RECT& r : shown)
        if (r.top <= y && y < r.bottom) spans.emplace_back(r.left, r.right);
      std::sort(spans.begin(), spans.end());
      std::uint32_t* row = into->Row(y + shift.y) + shift.x;  // indexed by the screen's x
      LONG x = block.left;
      for (const auto& [left, right] : spans) {
        if (left > x) std::fill(row + x, row + left, 0xFF000000u);
        x = std::max(x, right);
      }
      if (x < block.right) std::fill(row + x, row + block.right, 0xFF000000u);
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

RECT MemoryWindow::ScreenArea(const RECT& block) const {
  if (!m_visible) return RECT{};
  return RECT{std::max<LONG>(block.left, m_x), std::max<LONG>(block.top, m_y),
              std::min<LONG>(block.right, m_x + m_surface.Width()),
              std::min<LONG>(block.bottom, m_y + m_surface.Height())};
}

void MemoryWindow::DrawInto(Surface* into, const RECT& block, POINT shift) const {
  const RECT area = ScreenArea(block);
  const int left = area.left, top = area.top, right = area.right, bottom = area.bottom;
  if (left >= right) return;
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* from = m_surface.Row(y - m_y) + (left - m_x);
    std::uint32_t* to = into->Row(y + shift.y) + (left + shift.x);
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
