// The word a top-level window's owned windows get when part of it stops showing.
#pragma once

#include "platform/window/window.h"

// Sent to the shown top-level windows that a top-level window owns when the owner, or a window
// inside it, stops showing: hidden, or going (wParam: that window, which may be gone already). A
// tooltip takes its tip away when its tool no longer shows. DefWindowProc answers 0.
inline constexpr UINT WM_OWNEDWINDOWHIDDEN = 0x03F1;
