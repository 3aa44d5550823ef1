// The table at rest: an entered table with a round in play, between two notices, lets the view's
// timers sleep (no message reaches its thread for a whole simulated minute), and a notice gets
// its frame drawn within one frame interval.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/controls/game_controls.h"
#include "engine/core/apply_queue.h"
#include "mjgame/qubo_game.h"
#include "net/base/game_notices.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

constexpr int kOwnChair = 1;

class IdleTableTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallGameControls();
    t.host.chair = kOwnChair;
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    data.start[RS_WILD_TILE] = data.start[RS_WILD_TILE_2] = data.start[RS_WILD_INDICATOR_TILE] = -1;
    data.start[RS_TURN_SECONDS] = 15;
    data.start[RS_CURRENT_CHAIR] = 0;
    t.Start();
    t.Run();
    game.LayoutAllAreas();
    game.SetWallUsed(1);
    game.PaintWall();
    game.ShowControl(game.GetStartButton(), 0);
    game.StartClock();
    game.PaintClock();
    game.ShowTurnState();
  }
  void TearDown() override { t.viewHost.OnDestroy(); }

  // Moves the clock by ms in steps of 10 ms, handling what comes due; the messages taken.
  int Steps(int ms) {
    int taken = 0;
    for (int left = ms; left > 0; left -= 10) {
      t.clock.Advance(10);
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        ++taken;
        if (!t.viewHost.PreTranslateMessage(&m)) DispatchMessage(&m);
      }
    }
    return taken;
  }
  bool Asleep() const { return !t.viewHost.FrameTimerRunning() && !t.viewHost.HoverTimerRunning(); }
  int Renders() { return game.Engine().GetScreen()->GetRenderCount(); }
  // Steps until a frame is composed; the milliseconds that took, or -1 after 100 ms.
  int MsUntilFrame() {
    const int renders = Renders();
    t.Drain();
    for (int ms = 0;; ms += 10) {
      if (Renders() > renders) return ms;
      if (ms >= 100) return -1;
      Steps(10);
    }
  }

  KeptGameData data;
  mjtest::TableHarness<> t;
  CQuboGame& game = t.game;
};

TEST_F(IdleTableTest, ATableAtRestSleepsAMinuteAndANoticeWakesIt) {
  // What the entry and the round's start drew settles within a few seconds.
  for (int i = 0; i < 300 && !Asleep(); ++i) Steps(10);
  ASSERT_TRUE(Asleep());
  // The hidden automatic-play sign keeps no Apply running: its colour Apply waits suspended.
  const Apply* sign = game.Engine().FindApply(game.GetAutoPlaySignApply());
  ASSERT_NE(sign, nullptr);
  EXPECT_NE(sign->suspended, 0u);
  EXPECT_FALSE(game.Engine().HasRunningApplies());

  const int renders = Renders();
  EXPECT_EQ(Steps(60000), 0) << "a message within the idle minute";
  EXPECT_EQ(Renders(), renders);

  // A notice: the next seat draws from the wall.
  std::vector<std::uint8_t> notice(4096);
  notice.resize(WriteTileDrawn(TileDrawnNotice{3, 99, 57}, notice.data(), notice.size()));
  game.OnTileDrawn(notice.data(), notice.size());
  const int at = MsUntilFrame();
  EXPECT_GE(at, 0) << "no frame for the notice";
  EXPECT_LE(at, 30);
  for (int i = 0; i < 300 && !Asleep(); ++i) Steps(10);
  EXPECT_TRUE(Asleep());
}

}  // namespace
