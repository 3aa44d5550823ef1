// The client's menus, written in code and registered by id: 130, the player list's context menu
// (its first pop-up), and 131, the skins menu.
#pragma once

#include "platform/base/types.h"

inline constexpr UINT IDR_PLAYER_MENU = 130;
inline constexpr UINT IDR_SKIN_MENU = 131;

// Registers both (again is harmless).
void RegisterClientMenus();
