// The seats' voices: the action kinds' names, the calls and tile names played from each seat's
// folder through the engine's sound object (a recorder stands in for the system player), silence
// and a long program folder. The dialect button's test is with the table's construction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "mjgame/qubo_game.h"
#include "mjrules/tiles.h"
#include "tests/mjgame/fake_game_host.h"

namespace {

// A game on its own engine (no window) whose sound object records the files it is asked to play.
class TableVoicesTest : public testing::Test {
 protected:
  void SetUp() override {
    game.SetCore(&game.Engine());
    game.Engine().GetSound().SetSystemForTest(
        SoundObject::System{[this](const char*, HMODULE, DWORD) {
                              ++effects;
                              return TRUE;
                            },
                            [this](const char* file, UINT) {
                              played.push_back(file);
                              return TRUE;
                            },
                            [](const char*, char*, UINT) { return MCIERROR{0}; }});
    for (int v = 0; v < 4; ++v) host.voiceFolders[v] = "/qubo/sound/" + std::to_string(v) + "0/";
  }

  ScopedRuleHooks hooks{DefaultRuleHooks()};
  FakeGameHost host;
  CQuboGame game;
  std::vector<std::string> played;
  int effects = 0;
};

TEST_F(TableVoicesTest, ActionKindsNameTheirVoices) {
  struct Case {
    int kind;
    const char* name;
  };
  const Case cases[] = {{0, "peng0"}, {4, "gang0"}, {6, "gang0"}, {5, "gang2"}, {7, "gang2"},
                        {11, "hu1"},  {12, "hua0"}, {13, "hua1"}, {14, ""},     {-1, ""}};
  for (const Case& c : cases) {
    std::string name = "left over";
    game.ActionSoundName(name, c.kind);
    EXPECT_EQ(name, c.name) << c.kind;
  }
}

TEST_F(TableVoicesTest, CallsAndTilesPlayFromTheSeatsOwnFolder) {
  // Suit 2 rank 5 (any of its four tiles) at view position 1.
  game.PlayTileSound(1, 36 * 2 + 4);
  game.PlayTileSound(1, 36 * 2 + 4 + 9 * 3);
  std::string name;
  game.ActionSoundName(name, 10);
  game.PlayActionSound(3, name);
  game.PlaySeatSoundFile(0, "liuju.wav");
  EXPECT_EQ(played, (std::vector<std::string>{"/qubo/sound/10/25.wav", "/qubo/sound/10/25.wav",
                                              "/qubo/sound/30/hu0.wav", "/qubo/sound/00/liuju.wav"}));
  EXPECT_EQ(effects, 0);

  // The first and last tile of each suit and of the honours.
  struct Case {
    int code;
    const char* file;
  };
  const Case tiles[] = {{0, "1.wav"},    {35, "9.wav"},   {71, "19.wav"},
                        {107, "29.wav"}, {108, "31.wav"}, {135, "37.wav"}};
  for (const Case& c : tiles) {
    played.clear();
    game.PlayTileSound(2, c.code);
    EXPECT_EQ(played, std::vector<std::string>{"/qubo/sound/20/" + std::string(c.file)}) << c.code;
  }
}

// A program folder longer than any fixed path buffer still plays the right file, whole.
TEST_F(TableVoicesTest, ALongFolderPlaysTheWholePath) {
  const std::string folder = "/" + std::string(290, 'v') + "/sound/01/";
  ASSERT_GE(folder.size(), 300u);
  host.voiceFolders[3] = folder;
  game.PlayTileSound(3, 108);
  game.PlayActionSound(3, "peng0");
  EXPECT_EQ(played, (std::vector<std::string>{folder + "31.wav", folder + "peng0.wav"}));
}

// Silence: no voice reaches the sound object; the game's effects go only to the host, whose
// setting they follow. Muted, the sound object plays no voice either.
TEST_F(TableVoicesTest, SilenceAndMutingKeepEveryVoiceQuiet) {
  host.silent = TRUE;
  game.PlayTileSound(0, 0);
  game.PlayActionSound(0, "hu0");
  game.PlaySeatSoundFile(0, "deal.wav");
  EXPECT_TRUE(played.empty());
  host.silent = FALSE;
  game.Engine().GetSound().SetMuted(true);
  game.PlayTileSound(0, 0);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(effects, 0);
  // Without an engine nothing plays and nothing fails.
  CQuboGame detached;
  detached.PlayTileSound(0, 0);
  detached.PlayActionSound(0, "hu0");
}

}  // namespace
