// Pop-up menus as windows: platform::RegisterControls() installs them behind TrackPopupMenu
// (platform/window/menu.h); tests reach the open levels' windows here.
#pragma once

#include "platform/window/menu.h"

namespace platform {
// The window of an open level of the menu being tracked on this thread (0 the outermost); null
// when there is none.
HWND GetPopupMenuWindow(int depth);
}  // namespace platform
