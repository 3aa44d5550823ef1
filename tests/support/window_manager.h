// A window manager for tests on a virtual X server (openbox), and what it makes of a window.
// Xlib's own header is left out here: its macros spoil the headers included after it.
#pragma once

#include <memory>
#include <string>

#include "platform/base/rect.h"
#include "tests/support/child_process.h"

typedef struct _XDisplay Display;

namespace testsupport {

// openbox on the X server `display`, returned once it has answered a request. It names itself on
// the root window before it handles any, and now and then sits on the requests it read while it
// started until another one arrives (a window mapped then stays unmapped for good), so a
// frame-extents request is sent every 50 ms until one is answered. Null, with *error, when openbox
// is not installed, ended, or did not answer within timeoutMs.
std::unique_ptr<ChildProcess> StartOpenbox(const std::string& display, const std::string& logFile,
                                           std::string* error, int timeoutMs = 20000);

// What a managed window covers on the screen, its frame included: the client window's rectangle
// widened by its _NET_FRAME_EXTENTS (none yet: the window alone).
RECT FrameOnScreen(Display* x, unsigned long client);

}  // namespace testsupport
