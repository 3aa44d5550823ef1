// The X server's screen as a picture: what the sdl backend's screenshot reads when SDL shows
// its windows through X. Kept apart because X's headers define short macro names.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/surface.h"

struct SDL_Window;

namespace platform {

// The root window of DISPLAY, opaque 0xFFRRGGBB; false (with a line on stderr) when the server
// cannot be reached or its picture read.
bool CaptureX11Screen(Surface* out);
// The root window's block `area` as it is now, written into `into` with its corner at `at`: only
// the part of the block on the root window (and inside `into`). False as above.
bool CaptureX11ScreenArea(const RECT& area, Surface* into, POINT at);

// Waits until the X server has handled every request SDL sent for `window` (cursor, map, pixels):
// a flush only hands them to the socket, and other connections may reach the server first.
// Does nothing when the window is not shown through X.
void RoundTripX11(SDL_Window* window);

// Makes an X protocol error a line on stderr instead of the end of the program. Xlib's own handler
// exits, and under a window manager a request about a window that has just gone (one of ours
// destroyed while SDL still handles its events, say) fails that way: the window is simply gone.
// Call after SDL's video start, which installs a handler of its own that ends in Xlib's.
void KeepX11ErrorsFromEndingTheProgram();

// How many X protocol errors the handler above has seen so far (a caller compares two counts
// around a request it waited for).
unsigned long X11ErrorCount();

}  // namespace platform
