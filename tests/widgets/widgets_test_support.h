// What the widget tests share: the memory display (set up for every widget test program), a loop that handles
// what is queued, and pixel reads in a window's own client coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/controls/controls.h"
#include "platform/display/display.h"
#include "tests/support/test_output.h"

namespace widgets_test {

// The memory display for the whole test program, and the controls registered.
class MemoryDisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::RegisterControls();
  }
};

// Registered once for the whole test program by including this header.
inline const ::testing::Environment* const kMemoryDisplayEnvironment =
    ::testing::AddGlobalTestEnvironment(new MemoryDisplayEnvironment);

// Handles every queued message (posted, paint, due timers) of the calling thread.
inline void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (AfxPreTranslateMessage(&m)) continue;
    DispatchMessage(&m);
  }
}

// The pixel at (x, y) of the window's client area, read from its top-level window's surface.
inline std::uint32_t PixelAt(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  HWND top = GetTopLevelWindow(hwnd);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  const platform::Surface* s = platform::GetWindowSurface(hwnd);
  return s ? s->Pixel(p.x - origin.x, p.y - origin.y) : 0u;
}

inline std::uint32_t Px(COLORREF c) { return platform::ColorToPixel(c); }

// Saves the top-level window that holds hwnd as test-output/<name>.
inline bool SavePicture(HWND hwnd, const std::string& name) {
  const platform::Surface* s = platform::GetWindowSurface(hwnd);
  return s && platform::SaveSurfacePng(*s, testsupport::TestOutputFile(name));
}

}  // namespace widgets_test
