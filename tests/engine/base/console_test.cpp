#include "engine/base/console.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Console, WordsMatchExactly) {
  struct Case {
    const char* text;
    ConsoleCommand command;
  };
  for (const Case& c : std::vector<Case>{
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
           {"/kwsecret", ConsoleCommand::Hidden},
           {"/logon ", ConsoleCommand::None},
           {"/LOGON", ConsoleCommand::None},
           {"/invalidate  need", ConsoleCommand::None},
           {"", ConsoleCommand::None},
           {"hello", ConsoleCommand::None},
       }) {
    EXPECT_EQ(ParseConsoleCommand(c.text), c.command) << "'" << c.text << "'";
  }
}
