#include "engine/base/console.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The words a user types at the console (what each does is tested on the game object).
const std::vector<std::string> kWords = {
    "/showsystem",
    "/logon",
    "/logoff",
    "/showfps",
    "/hidefps",
    "/invalidate need",
    "/invalidate fullscreen",
    "/show invalidatearea",
    "/hide invalidatearea",
    "/endgame",
    "/showgameset",
    std::string(kHiddenConsoleWord),
};

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

TEST(Console, EveryWordIsACommandOfItsOwn) {
  std::set<ConsoleCommand> seen;
  for (const std::string& word : kWords) {
    const ConsoleCommand command = ParseConsoleCommand(word);
    EXPECT_NE(command, ConsoleCommand::None) << word;
    EXPECT_TRUE(seen.insert(command).second) << word << " means the same as another word";
  }
  EXPECT_EQ(ParseConsoleCommand(kHiddenConsoleWord), ConsoleCommand::Hidden);
}

// Case and blanks count: a word changed in any of these ways is not a command.
TEST(Console, NearMissesAreNotCommands) {
  for (const std::string& word : kWords) {
    for (const std::string& miss : std::vector<std::string>{
             word + " ", " " + word, Upper(word),
             word.substr(1),                   // without the slash
             word.substr(0, word.size() - 1),  // a letter short
             word + word.back(),               // a letter more
         }) {
      EXPECT_EQ(ParseConsoleCommand(miss), ConsoleCommand::None) << "'" << miss << "'";
    }
    if (word.find(' ') != std::string::npos) {
      std::string doubled = word;
      doubled.insert(doubled.find(' '), " ");
      EXPECT_EQ(ParseConsoleCommand(doubled), ConsoleCommand::None) << "'" << doubled << "'";
    }
  }
  EXPECT_EQ(ParseConsoleCommand(""), ConsoleCommand::None);
  EXPECT_EQ(ParseConsoleCommand("hello"), ConsoleCommand::None);
  EXPECT_EQ(ParseConsoleCommand(std::string_view("/logon\0x", 8)), ConsoleCommand::None);
}
