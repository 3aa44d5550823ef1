// The X server's screen as a picture: what the sdl backend's screenshot reads when SDL shows
// its windows through X. Kept apart because X's headers define short macro names.
#pragma once

#include "platform/gdi/surface.h"

namespace platform {

// The root window of DISPLAY, opaque 0xFFRRGGBB; false (with a line on stderr) when the server
// cannot be reached or its picture read.
bool CaptureX11Screen(Surface* out);

}  // namespace platform
