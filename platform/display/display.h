// The display: where top-level windows show their pictures and where input comes from. One
// backend is chosen at start by name; `memory` keeps each top-level window as a 32-bit surface
// that tests read, compare or save as PNG.
#pragma once

#include <memory>

#include "platform/display/display_backend.h"

namespace platform {

// The backend of that name; with no name, the one named by the environment variable
// QUBO_DISPLAY; when that is unset too, the first backend that is not demand-only and can be
// made. Null when none fits (the program then runs without a display).
std::unique_ptr<DisplayBackend> CreateDisplayBackend(const char* name = nullptr);

// The process-wide display that windows use, made by CreateDisplayBackend on first use.
DisplayBackend* GetDisplay();
// Replaces the process-wide display (tests); returns the previous one to the caller.
std::unique_ptr<DisplayBackend> SetDisplay(std::unique_ptr<DisplayBackend> display);

// A picture of the whole screen of the process-wide display, as it is shown now (what the
// screenshot writer saves); false without a display or when it cannot read its screen.
bool CaptureScreen(Surface* out);

}  // namespace platform
