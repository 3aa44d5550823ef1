// The debug console of the game object: the words a user may type and what each stands for.
// Texts match exactly (case and blanks count); anything else is not a command.
#pragma once

#include <string_view>

enum class ConsoleCommand {
  None,
  ShowSystem,            // "/showsystem": the statistics box
  LogOn,                 // "/logon": the game object's log flag on
  LogOff,                // "/logoff"
  ShowFps,               // "/showfps": show the frame time
  HideFps,               // "/hidefps"
  InvalidateNeed,        // "/invalidate need": redraw dirty areas only
  InvalidateFullscreen,  // "/invalidate fullscreen": redraw the whole screen each frame
  ShowInvalidArea,       // "/show invalidatearea": outline the redrawn areas
  HideInvalidArea,       // "/hide invalidatearea"
  EndGame,               // "/endgame": end the program
  ShowGameSet,           // "/showgameset": the screen settings box
  Hidden,                // the game's own hidden command
};

// The hidden word, which only the game object acts on.
inline constexpr std::string_view kHiddenConsoleWord = "/kwsecret";

ConsoleCommand ParseConsoleCommand(std::string_view text);
