// The desktop window: the whole screen, whose DC reads the screen when a blit reads it.
#include <memory>

#include "platform/display/display.h"
#include "platform/gdi/gdi_palette.h"
#include "platform/window/window_internal.h"

namespace {

// Below the first number a window of the registry gets, so it is never one of theirs.
const HWND kDesktopWindow = reinterpret_cast<HWND>(std::uintptr_t{0x10});

// The screen of the process-wide display as it is shown at each read (the display asked anew
// each time: it may be replaced while a DC lives). A copy from the desktop's DC thus reads the
// screen's block straight into its destination, with no picture of the whole screen between.
class LiveScreen final : public platform::LivePicture {
 public:
  SIZE Size() override {
    platform::DisplayBackend* display = platform::GetDisplay();
    return display ? display->GetScreenSize() : SIZE{0, 0};
  }
  bool Read(const RECT& area, platform::Surface* into, POINT at) override {
    platform::DisplayBackend* display = platform::GetDisplay();
    return display && display->CaptureScreenArea(area, into, at);
  }
};

}  // namespace

HWND GetDesktopWindow() { return kDesktopWindow; }

HDC platform::window_detail::DesktopDC() {
  DisplayBackend* display = GetDisplay();
  if (!display) return nullptr;
  return CreateLiveDC(std::make_unique<LiveScreen>(), display->GetBitsPerPixel());
}

int GetDeviceCaps(HDC dc, int index) {
  if (!dc) return 0;
  switch (index) {
    case HORZRES:
      return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
      return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL:
      return platform::GetDCBitsPerPixel(dc);
    case PLANES:
      return 1;
    case RASTERCAPS:
      return platform::GetDCBitsPerPixel(dc) == 8 ? RC_PALETTE : 0;
    default:
      return 0;
  }
}
