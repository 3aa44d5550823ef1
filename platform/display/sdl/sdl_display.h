// The `sdl` backend: real top-level windows on the desktop through SDL2. One thread of its own
// owns SDL's video: it creates, moves and draws the windows on request of the other threads
// (requests never wait, so a caller may hold any lock) and sleeps in SDL's event wait, which
// wakes for the X server's events and for requests, never on a clock. Mouse, keys, text, close
// and focus go to each window's input sink.
#pragma once

#include <memory>

#include "platform/display/display_backend.h"

namespace platform {

// Null, after one error line on stderr, when SDL finds no display (no DISPLAY, no X server).
std::unique_ptr<DisplayBackend> CreateSdlDisplay();

// Waits until the display's thread has carried out every request made so far (tests and the
// benchmark, to read the screen after drawing). False when the backend is not an sdl one or did
// not answer within timeoutMs.
bool SyncSdlDisplay(DisplayBackend* display, int timeoutMs = 5000);

}  // namespace platform
