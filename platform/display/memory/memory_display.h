// The `memory` backend: no screen at all. Every top-level window is a 32-bit surface in memory
// on a pretend screen of 1024 x 768, whose picture is the shown windows at their places (in the
// order they were made). Injected input goes straight to the window's input sink; the cursor
// shown is remembered. When QUBO_DISPLAY_SAVE_FRAMES names a folder, every presented frame is
// written there as window<n>-<frame>.png.
#pragma once

#include <memory>

#include "platform/display/display_backend.h"

namespace platform {

std::unique_ptr<DisplayBackend> CreateMemoryDisplay();
// Sets the pretend screen's pixels per inch (96 at first); false when `display` is no memory
// display or dpi is below 1.
bool SetMemoryDisplayDpi(DisplayBackend* display, int dpi);

}  // namespace platform
