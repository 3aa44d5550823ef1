// DrawFrameControl: the push-button look in the light theme's colours.
#pragma once

#include "platform/window/window.h"

inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_PUSHED = 0x0200;

// DFC_BUTTON with DFCS_BUTTONPUSH: the button face with a raised edge, sunken with DFCS_PUSHED.
// FALSE for any other kind or a null DC or rectangle.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
