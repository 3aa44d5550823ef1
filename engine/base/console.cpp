/*
 * Turns a typed console text into its command by comparing it with a fixed table of words.
 */
#include "engine/base/console.h"

#include <array>
#include <utility>

ConsoleCommand ParseConsoleCommand(std::string_view text) {
  // The array size is part of the type and has to follow the table: an entry beyond 12 does not
  // compile, and a missing one leaves an empty word paired with None.
  static constexpr std::array<std::pair<std::string_view, ConsoleCommand>, 12> kWords{{
      {"/showsystem", ConsoleCommand::ShowSystem},
      {"/logon", ConsoleCommand::LogOn},
      {"/logoff", ConsoleCommand::LogOff},
      {"/showfps", ConsoleCommand::ShowFps},
      {"/hidefps", ConsoleCommand::HideFps},
      {"/invalidate need", ConsoleCommand::InvalidateNeed},
      {"/invalidate fullscreen", ConsoleCommand::InvalidateFullscreen},
      {"/show invalidatearea", ConsoleCommand::ShowInvalidArea},
      {"/hide invalidatearea", ConsoleCommand::HideInvalidArea},
      {"/endgame", ConsoleCommand::EndGame},
      {"/showgameset", ConsoleCommand::ShowGameSet},
      {kHiddenConsoleWord, ConsoleCommand::Hidden},
  }};
  for (const auto& [word, command] : kWords) {
    if (word == text) return command;
  }
  return ConsoleCommand::None;
}
