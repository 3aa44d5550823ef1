// The work area: the part of the screen that windows may cover, asked of SystemParametersInfo
// (menu.h) with SPI_GETWORKAREA and a RECT. There is no task bar here: it is the whole screen.
#pragma once

#include "platform/window/menu.h"

inline constexpr UINT SPI_GETWORKAREA = 0x0030;
