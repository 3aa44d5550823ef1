// The desktop window: the whole screen, read as a picture when a DC of it is asked for.
#include "platform/display/display.h"
#include "platform/gdi/gdi_palette.h"
#include "platform/window/window_internal.h"

namespace {

// Below the first number a window of the registry gets, so it is never one of theirs.
const HWND kDesktopWindow = reinterpret_cast<HWND>(std::uintptr_t{0x10});

}  // namespace

HWND GetDesktopWindow() { return kDesktopWindow; }

HDC platform::window_detail::DesktopDC() {
  DisplayBackend* display = GetDisplay();
  Surface screen;
  screen.SetShortLived(true);  // read for a screenshot and let go right after
  if (!display || !display->CaptureScreen(&screen)) return nullptr;
  return CreatePictureDC(std::move(screen), display->GetBitsPerPixel());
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
