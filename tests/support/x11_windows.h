// What the tests read of the windows on a virtual X server (a window's title, the window of a
// title, its frame on the screen), and a window manager (openbox) to run on it. Xlib's own header
// is left out here: its macros spoil the headers included after it.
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
// is not installed, ended, or did not answer within timeoutMs. `configFile` is its rc.xml (the
// installed one when empty).
std::unique_ptr<ChildProcess> StartOpenbox(const std::string& display, const std::string& logFile,
                                           std::string* error, int timeoutMs = 20000,
                                           const std::string& configFile = "");

// The installed openbox rc.xml with the screen's margins (kept free of windows, as a panel keeps
// them) set to these, written to `path`; false when it cannot be read or written.
bool WriteOpenboxConfigWithMargins(const std::string& path, int top, int bottom);

// The window's title (_NET_WM_NAME, UTF-8), or "".
std::string WindowTitle(Display* x, unsigned long w);

// The window with that title anywhere under the root (a window manager reparents it into its
// frame), or 0.
unsigned long FindTitledWindow(Display* x, const std::string& title);

// What a managed window covers on the screen, its frame included: the client window's rectangle
// widened by its _NET_FRAME_EXTENTS (none yet: the window alone).
RECT FrameOnScreen(Display* x, unsigned long client);

}  // namespace testsupport
