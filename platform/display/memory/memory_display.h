// The `memory` backend: no screen at all. Every top-level window is a 32-bit surface in memory
// on a pretend screen (1024 x 768 of 32 bits a pixel at first), whose picture is the shown windows at their
// places (in the order they were made). Injected input goes straight to the window's input sink; the cursor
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
// Sets the pretend screen's size and the bits per pixel it reports (tests pretend 8, 16 or 24;
// its windows and pictures stay 32-bit); false when `display` is no memory display, a side is
// below 1 or above Surface::kMaxSide, or the depth is not 8, 16, 24 or 32.
bool SetMemoryDisplayScreen(DisplayBackend* display, int width, int height, int bitsPerPixel);

}  // namespace platform
