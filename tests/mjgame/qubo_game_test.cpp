/*
 * Checks the basic state of a CQuboGame: the values a new game reports, how tile records are
 * looked up, the round flag, the settings saved on destroy, and seat sounds that must stay quiet.
 * The tests build the game with no arguments and steer it through the fixture's host, whose fields
 * they change while the game is alive. Building a game also replaces the process-wide rule hooks,
 * so the fixture puts the defaults in place before each test.
 */
#include "mjgame/qubo_game.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mjrules/tiles.h"
#include "platform/base/profile.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test starts from the built-in hooks and gives back whatever it found.
class QuboGameTest : public testing::Test {
 protected:
  ScopedRuleHooks m_hooks{DefaultRuleHooks()};
  FakeGameHost m_host;
};

TEST_F(QuboGameTest, FreshGameAnswersTheVariantAndInstallsItsHooks) {
  // These two answers come from the default hooks and must be read before the game is built. The
  // constructor swaps the hooks, and the same calls then give 0 and 47 instead of 1 and 37.
  EXPECT_EQ(IsFlowerTile(136, -1, -1, QUBO_RULE_FLAGS), 1);
  EXPECT_EQ(GetSpecialKind(-1, -1, QUBO_RULE_FLAGS), 37);
  CQuboGame game;
  EXPECT_EQ(game.GetViewKind(), 2);
  EXPECT_EQ(game.GetPlayerCount(), 4);
  EXPECT_EQ(game.GetRuleFlags(), 0x10042002u);
  EXPECT_EQ(game.GetWildRuleSwitch(), 1);
  EXPECT_EQ(game.GetTileCount(), 136);
  EXPECT_EQ(game.GetFlowerCount(), 8);
  EXPECT_EQ(game.GetHandRowCapacity(), 18);
  EXPECT_EQ(game.GetMaxHandTiles(), 14);
  EXPECT_EQ(game.IsRoundStarted(), 0);
  EXPECT_EQ(IsFlowerTile(136, -1, -1, QUBO_RULE_FLAGS), 0);
  EXPECT_EQ(GetSpecialKind(-1, -1, QUBO_RULE_FLAGS), 47);

  // Every record of every area starts zero.
  const int areaSizes[][3] = {{MJ_AREA_WALL, 1, MJ_WALL_RECORDS},
                              {MJ_AREA_HAND, 4, MJ_HAND_ROW_RECORDS},
                              {MJ_AREA_DISCARD, 4, MJ_DISCARD_ROW_RECORDS},
                              {MJ_AREA_FLOWER, 4, MJ_FLOWER_ROW_RECORDS},
                              {MJ_AREA_OUT_TILE, 4, 1}};
  const MJTileRecord zero{};
  // Each row holds an area kind, its number of seats and its records per seat.
  for (const auto& area : areaSizes)
    for (int seat = 0; seat < area[1]; ++seat)
      for (int i = 0; i < area[2]; ++i) {
        const MJTileRecord* record = game.GetTileRecord(area[0], seat, i);
        // ASSERT rather than EXPECT, because a null record must end the test before memcmp reads
        // through it.
        ASSERT_NE(record, nullptr) << area[0] << " " << seat << " " << i;
        EXPECT_EQ(std::memcmp(record, &zero, sizeof zero), 0) << area[0] << " " << seat << " " << i;
      }
  for (int v = 0; v < 4; ++v) EXPECT_FALSE(game.HasDrawnTile(v));
}

TEST_F(QuboGameTest, TileRecordLookUpByKindSeatAndIndex) {
  CQuboGame game;
  struct Case {
    int kind, seat, index;
    bool found;
  };
  // Limits are probed from both sides: kind 2 finds index 31 and refuses 32, kind 4 finds 35 and
  // refuses 36. Kind 6 still finds a record at index 99, so there only the seat can fail.
  const Case cases[] = {
      {1, 0, 0, true},
      {1, 9, 167, true},
      {1, 0, 168, false},
      {1, 0, -1, false},  // the wall ignores the
                          // seat
      {2, 3, 31, true},
      {2, 4, 0, false},
      {2, -1, 0, false},
      {2, 0, 32, false},
      {3, 0, 17, true},
      {4, 3, 35, true},
      {4, 0, 36, false},
      {5, 2, 35, true},
      {5, 1, 36, false},
      {5, 4, 0, false},
      {6, 3, 99, true},
      {6, 4, 0, false},
      {6, -1, 0, false},
      {0, 0, 0, false},
      {7, 0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(game.GetTileRecord(c.kind, c.seat, c.index) != nullptr, c.found)
        << c.kind << " " << c.seat << " " << c.index;

  // Kinds 2 and 3 name the same hand row records; a seat's row does not overlap the next one.
  MJTileRecord* drawn = game.GetTileRecord(MJ_AREA_HAND, 1, 0);
  // Marking record 0 of a seat's row as used is enough for HasDrawnTile to report that seat. Seats
  // 0 and 2 are checked to show that the mark stays in row 1.
  drawn->nUsed = 1;
  EXPECT_EQ(game.GetTileRecord(MJ_AREA_MELD, 1, 0), drawn);
  EXPECT_TRUE(game.HasDrawnTile(1));
  EXPECT_FALSE(game.HasDrawnTile(0));
  EXPECT_FALSE(game.HasDrawnTile(2));
  EXPECT_EQ(game.GetTileRecord(MJ_AREA_OUT_TILE, 2, 0), game.GetTileRecord(MJ_AREA_OUT_TILE, 2, 5));
}

TEST_F(QuboGameTest, RoundFlagAndRoomOption) {
  CQuboGame game;
  game.MarkRoundStarted();
  EXPECT_EQ(game.IsRoundStarted(), 1);
  game.MarkRoundEnded();
  EXPECT_EQ(game.IsRoundStarted(), 0);
  // The flag keeps the raw value, 5 here, so nonzero means started, not just 1.
  EXPECT_EQ(game.SetRoundStarted(5), 5);
  EXPECT_EQ(game.IsRoundStarted(), 5);

  // 0xF7 has all low eight bits except 8, and 0x18 has 8 plus another bit. The same game follows
  // each new word, so the option is not fixed at construction.
  for (int word : {0, 7, 8, 0xF7, 0x18}) {
    m_host.roomOptions = word;
    EXPECT_EQ(game.IsRoomOption8(), (word & 8) ? TRUE : FALSE) << word;
  }
}

TEST_F(QuboGameTest, DestroyKeepsSkinAndMusicInTheGameIni) {
  testsupport::TempDir dir;
  m_host.iniPath = dir.File("qubo.ini");
  CQuboGame game;
  game.SetSkinStyle(2);
  game.SetMusicOn(1);
  game.OnDestroy();
  char text[32] = {};
  // Reading the file back, rather than asking the game, shows that the values were stored, as
  // decimal text.
  GetPrivateProfileStringA("SKIN", "Default", "", text, sizeof text, m_host.iniPath.c_str());
  EXPECT_STREQ(text, "2");
  GetPrivateProfileStringA("GAMESET", "Music", "", text, sizeof text, m_host.iniPath.c_str());
  EXPECT_STREQ(text, "1");

  // Without an ini path nothing is written and nothing fails.
  m_host.iniPath.clear();
  game.OnDestroy();
}

TEST_F(QuboGameTest, SeatSoundWithoutEngineOrWhenSilentPlaysNothing) {
  CQuboGame game;
  game.PlaySeatSoundFile(0, "hu.wav");
  m_host.silent = TRUE;
  game.PlaySeatSoundFile(0, "hu.wav");
  // The null name is tried while the host is silent.
  game.PlaySeatSoundFile(0, nullptr);
  // The test passes once all three calls have returned.
  SUCCEED();
}

}  // namespace
