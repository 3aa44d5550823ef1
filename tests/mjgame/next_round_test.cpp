// Between rounds on an entered table: the next round readied when the result closes (or left
// alone while a round or the clock runs), the table rebuilt from a snapshot of a running round in
// its order, and the chairs' ready signs, with a picture of the seats' labels and two signs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/scene/entity.h"
#include "mjgame/table_scene.h"
#include "mjrules/tiles.h"
#include "platform/base/rect.h"
#include "tests/mjgame/auto_play_game.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/scripted_connection.h"
#include "tests/mjgame/table_harness.h"
#include "tests/net/client/fake_app.h"

namespace {

using Calls = std::vector<std::string>;

// The variant with the rebuild's steps written down and done.
class RoundGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  void Note(const std::string& s) { calls.push_back(s); }

  void LayoutAllAreas() override {
    Note("areas");
    CQuboGame::LayoutAllAreas();
  }
  void SetWallFromGameState() override {
    Note("wall");
    CQuboGame::SetWallFromGameState();
  }
  void SetDiscardsFromGameState() override {
    Note("discards");
    CQuboGame::SetDiscardsFromGameState();
  }
  void TakeLastDiscard() override {
    Note("last discard");
    CQuboGame::TakeLastDiscard();
  }
  void SetFlowersFromGameState() override {
    Note("flowers");
    CQuboGame::SetFlowersFromGameState();
  }
  void RebuildAreas() override {
    Note("melds");
    CQuboGame::RebuildAreas();
  }
  void DrawInfoPanel() override {
    Note("info panel");
    CQuboGame::DrawInfoPanel();
  }
  void StartClock() override {
    Note("clock");
    CQuboGame::StartClock();
  }
  void SortHandTiles(MJTileRecord* records, int first, int last) override {
    Note("sort " + std::to_string(first) + "-" + std::to_string(last));
    CQuboGame::SortHandTiles(records, first, last);
  }
  void EnableOperationButtons(int show) override {
    Note("bars " + std::to_string(show));
    CQuboGame::EnableOperationButtons(show);
  }
  void ToggleAutoPlay() override {
    Note("ToggleAutoPlay");
    CQuboGame::ToggleAutoPlay();
  }

  Calls calls;
};

// Game data whose own chair (1) holds thirteen tiles.
class RoundData : public KeptGameData {
 public:
  int GetChairStartWord(int chair) override { return chair == 1 ? 13 : 0; }
  int GetStartList(std::int32_t* list) override {
    for (int i = 0; i < MJ_CODE_LIST_WORDS; ++i) list[i] = i < 13 ? 4 * i : -1;
    return 13;
  }
};

class NextRoundTest : public testing::Test {
 protected:
  void SetUp() override {
    SetGameApp(&app);
    t.host.gameData = &data;
    t.host.connection = &conn;
    t.host.chair = 1;
    data.start[18] = 15;
    data.start[39] = 8;
    data.start[34] = -1;
    data.start[35] = -1;
    t.Start();
    conn.onRequest = [this](std::int32_t id) { game.Note("request " + std::to_string(id)); };
  }
  void TearDown() override { SetGameApp(nullptr); }
  bool Visible(const Entity* e) { return e && e->IsVisible(); }
  bool ControlShown(const ControlRecord* c) { return c && Visible(game.Engine().FindEntity(c->entityId)); }

  clienttest::FakeApp app;
  RoundData data;
  ScriptedConnection conn;
  mjtest::TableHarness<RoundGame> t;
  RoundGame& game = t.game;
  mjtest::KeptChatLines chat;
};

TEST_F(NextRoundTest, TheClosedResultReadiesTheNextRoundOnlyWhenNothingRuns) {
  enum Block { kNone, kRoundRunning, kClockRunning, kNoMainWindow };
  for (Block block : {kRoundRunning, kClockRunning, kNoMainWindow}) {
    SCOPED_TRACE(block);
    data.start[14] = 1;
    game.SetRoundStarted(block == kRoundRunning);
    t.host.clockTimerId = block == kClockRunning ? 10000 : 0;
    SetMainWindow(block == kNoMainWindow ? nullptr : t.window);
    game.calls.clear();
    game.PrepareNextRound();
    EXPECT_TRUE(game.calls.empty());
    EXPECT_EQ(data.start[14], 1);
  }
  SetMainWindow(t.window);
  t.host.clockTimerId = 0;
  game.SetRoundStarted(0);

  for (BOOL lookOn : {FALSE, TRUE}) {
    SCOPED_TRACE(lookOn);
    t.host.lookOn = lookOn;
    data.start[14] = 1;
    game.ShowControl(game.GetStartButton(), 0);
    game.GetAutoPlaySign()->Show();
    game.GetWildCaption()->Show();
    game.GetWildTileCanvas()->Show();
    game.calls.clear();
    game.PrepareNextRound();
    EXPECT_EQ(data.start[14], 0);
    EXPECT_EQ(game.calls,
              lookOn ? (Calls{"areas", "ToggleAutoPlay"}) : (Calls{"areas", "bars 0", "ToggleAutoPlay"}));
    EXPECT_EQ(ControlShown(game.GetStartButton()), !lookOn);
    // A player's automatic play ends with its line; a looker-on has none to end.
    EXPECT_EQ(chat.Lines(), lookOn ? Calls{} : Calls{"<c=255>[系统]<c=4953725>系统托管终止!\r\n"});
    EXPECT_EQ(Visible(game.GetAutoPlaySign()), bool(lookOn));
    chat.Lines().clear();
    EXPECT_FALSE(Visible(game.GetWildCaption()));
    EXPECT_FALSE(Visible(game.GetWildTileCanvas()));
  }
  // Without the indicator automatic play is left as it is.
  t.host.lookOn = FALSE;
  game.GetAutoPlaySign()->Hide();
  game.calls.clear();
  game.PrepareNextRound();
  EXPECT_EQ(game.calls, (Calls{"areas", "bars 0"}));
}

TEST_F(NextRoundTest, ARunningRoundIsRebuiltFromTheGameDataInOrder) {
  // Chair 1 plays; chair 2 holds the drawn tile, so the own row sorts from record 1.
  data.start[13] = 2;
  data.start[14] = 0x101;
  SetSnapshotList(data, SNAPSHOT_DISCARDS, 0, 2, {5, 9});
  SetSnapshotList(data, SNAPSHOT_DISCARDS, 3, 1, {60});
  SetSnapshotList(data, SNAPSHOT_PUNGS, 2, 1, {10, 11, 12, 13, 14, 15, 16});
  game.SetSeatLeft(0, 1);
  game.SetSeatLeft(2, 1);
  game.calls.clear();
  game.ResetForNewRound();
  EXPECT_EQ(game.calls, (Calls{"request 229500", "areas", "wall", "discards", "last discard", "flowers",
                               "melds", "bars 1", "info panel", "clock", "sort 1-13"}));
  ASSERT_EQ(conn.sent.size(), 1u);
  EXPECT_EQ(conn.sent[0].Word(4), 1);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(game.GetSeatLeft(v), 0) << v;
  EXPECT_EQ(game.IsRoundStarted(), 1);
  EXPECT_EQ(t.host.clockTimerStarts, 1);

  // A looker-on's table is rebuilt without telling the server.
  t.host.lookOn = TRUE;
  conn.sent.clear();
  game.calls.clear();
  game.ResetForNewRound();
  EXPECT_TRUE(conn.sent.empty());
  EXPECT_EQ(game.calls.front(), "areas");
}

// The round's clock goes with the closed result: no face, hand or count between rounds, the clock's
// place as on a table where no round ran. The stake text beside it stays until the next round's
// start hides it.
TEST_F(NextRoundTest, TheClosedResultTakesTheClockOffTheTable) {
  RECT clock{};
  game.GetClockFaceRect(&clock);
  ASSERT_FALSE(IsRectEmpty(&clock));
  const auto clockPixels = [&] {
    game.Engine().GetScreen()->InvalidateAll();
    t.Run();
    std::vector<std::uint32_t> out;
    for (int y = clock.top; y < clock.bottom; ++y)
      for (int x = clock.left; x < clock.right; ++x) out.push_back(t.Picture().Pixel(x, y));
    return out;
  };
  const std::vector<std::uint32_t> fresh = clockPixels();
  // The round: the clock counts for chair 1, the stake shows; then it ends and the result closes.
  data.start[13] = 1;
  data.start[14] = 0x101;
  game.MarkRoundStarted();
  game.StartClock();
  game.PaintClock();  // the clock timer's first tick
  game.DrawInfoPanel();
  ASSERT_TRUE(Visible(game.GetClockFace()));
  EXPECT_NE(clockPixels(), fresh);
  game.MarkRoundEnded();
  game.PrepareNextRound();
  EXPECT_FALSE(Visible(game.GetClockFace()));
  EXPECT_EQ(clockPixels(), fresh);
  EXPECT_TRUE(Visible(game.GetInfoCanvas()));
  t.SaveFrame("next_round_after_the_result");
}

// The pool's entities go back to the wall with the next round: one that showed a dimmed own tile
// in the last round draws a whole wall tile, not a half-transparent one.
TEST_F(NextRoundTest, TheNextRoundsWallIsDrawnWholeByEntitiesThatShowedDimmedTiles) {
  RECT wall{};
  for (int v = 0; v < 4; ++v) {
    RECT side{};
    game.GetWallSideRect(v, &side);
    UnionRect(&wall, &wall, &side);
  }
  ASSERT_FALSE(IsRectEmpty(&wall));
  const auto wallPixels = [&] {
    game.Engine().GetScreen()->InvalidateAll();
    t.Run();
    std::vector<std::uint32_t> out;
    for (int y = wall.top; y < wall.bottom; ++y)
      for (int x = wall.left; x < wall.right; ++x) out.push_back(t.Picture().Pixel(x, y));
    return out;
  };
  game.PrepareNextRound();
  const std::vector<std::uint32_t> fresh = wallPixels();
  t.SaveFrame("next_round_wall_fresh");

  // The last round: the areas emptied, then the own row shown with every tile dimmed, so the
  // pool's first entries draw at the dimmed blend.
  game.LayoutAllAreas();
  for (int i = 1; i <= 13; ++i) {
    MJTileRecord& r = game.Hand(3, i);
    r.nUsed = r.nInHand = 1;
    r.nCode = 4 * i;
    r.nFace = 1;
    r.nDimmed = 1;
  }
  game.ApplyHandData(3);
  game.PrepareNextRound();
  const std::vector<std::uint32_t> next = wallPixels();
  t.SaveFrame("next_round_wall_after_dimmed_tiles");
  std::size_t differing = 0;
  for (std::size_t i = 0; i < fresh.size(); ++i) differing += fresh[i] != next[i];
  EXPECT_EQ(differing, 0u);
}

TEST_F(NextRoundTest, AReadySignShowsByChairWhereverTheChairSits) {
  for (int chair = 0; chair < 4; ++chair) game.GetReadySign(chair)->Hide();
  game.ShowReadySprite(2);
  for (int chair = 0; chair < 4; ++chair) EXPECT_EQ(Visible(game.GetReadySign(chair)), chair == 2) << chair;
  game.ShowReadySprite(7);
  game.ShowReadySprite(-1);
  for (int chair = 0; chair < 4; ++chair) EXPECT_EQ(Visible(game.GetReadySign(chair)), chair == 2) << chair;
  EXPECT_TRUE(t.Logged("ready sign: chair 7 is no chair of the table"));
}

TEST_F(NextRoundTest, PictureOfTheSeatsWithTwoReadySigns) {
  const char* names[4] = {"东方不败", "Lin", "西门吹雪", "南宫"};
  for (int v = 0; v < 4; ++v) {
    t.host.seatNames[v] = names[v];
    t.host.seatReady[v] = v == 0 || v == 1;
    game.ShowSeatNameLabel(v);
  }
  game.SetSeatMark(game.ChairToView(2), MARK_BANKER);
  t.SaveFrame("next_round_seats_before");
  // The sign's place before and after: the cloth, then the sign's picture.
  const Entity* sign = game.GetReadySign(2);
  const auto pixels = [&] {
    std::vector<std::uint32_t> out;
    for (int y = sign->GetY() - 8; y < sign->GetY() + 8; ++y)
      for (int x = sign->GetX() - 30; x < sign->GetX() + 30; ++x) out.push_back(t.Picture().Pixel(x, y));
    return out;
  };
  const std::vector<std::uint32_t> before = pixels();
  game.ShowReadySprite(2);
  game.ShowReadySprite(0);
  EXPECT_FALSE(t.SaveFrame("next_round_ready_signs").empty());
  EXPECT_NE(pixels(), before);
}

}  // namespace
