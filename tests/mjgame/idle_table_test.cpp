// The table at rest: an entered table with a round in play, between two notices, lets the view's
// timers sleep (no message reaches its thread for a whole simulated minute), and a notice gets
// its frame drawn within one frame interval.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/controls/game_controls.h"
#include "engine/core/apply_queue.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/qubo_game.h"
#include "net/base/game_notices.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

constexpr int kEnteredChair = 1;         // the chair the table is entered at
constexpr UINT_PTR kClockTimer = 10000;  // the table view's clock timer

// The variant with its automatic-play button in reach.
class IdleGame : public CQuboGame {
 public:
  ControlRecord* AutoPlayBar() { return m_systemBar[kAutoPlayBarPlace]; }
};

class IdleTableTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallGameControls();
    t.host.chair = kEnteredChair;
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
  // Steps until both of the view's timers sleep; false when they still run after 3 s.
  bool UntilAsleep() {
    for (int i = 0; i < 300 && !Asleep(); ++i) Steps(10);
    return Asleep();
  }
  // The picture's pixels under an entity as last presented.
  std::vector<std::uint32_t> PixelsOf(const Entity* e) {
    std::vector<std::uint32_t> out;
    const platform::Surface& picture = t.Picture();
    const int left = e->GetX() - e->GetWidth() / 2, top = e->GetY() - e->GetHeight() / 2;
    for (int y = top; y < top + e->GetHeight(); ++y)
      for (int x = left; x < left + e->GetWidth(); ++x) out.push_back(picture.Pixel(x, y));
    return out;
  }
  int Renders() { return game.Engine().GetScreen()->GetRenderCount(); }
  // Steps until a frame is composed; the milliseconds that took, or -1 after limit ms.
  int MsUntilFrame(int limit = 100) {
    const int renders = Renders();
    t.Drain();
    for (int ms = 0;; ms += 10) {
      if (Renders() > renders) return ms;
      if (ms >= limit) return -1;
      Steps(10);
    }
  }

  KeptGameData data;
  mjtest::TableHarness<IdleGame> t;
  IdleGame& game = t.game;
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

// The turn clock's second comes from the view's clock timer: on a resting table it changes the
// seconds shown, and a frame presents them within one frame interval.
TEST_F(IdleTableTest, TheTurnClocksSecondWakesTheRestingTableWithinAFrameInterval) {
  t.host.clockTimerId = kClockTimer;
  game.SetCountdown(12);
  game.PaintClock();
  ASSERT_TRUE(UntilAsleep());
  const int countdown = game.GetCountdown();
  Entity* digit = game.GetClockDigit(1);
  ASSERT_NE(digit, nullptr);
  ASSERT_TRUE(digit->IsVisible());
  const int digitFrame = ImageEntity::Info(digit)->sx;
  const std::vector<std::uint32_t> shown = PixelsOf(digit);

  SetTimer(t.window, kClockTimer, 1000, nullptr);
  EXPECT_EQ(Steps(990), 0) << "a message before the second";
  t.clock.Advance(10);  // the second is due
  const int at = MsUntilFrame();
  EXPECT_GE(at, 0) << "no frame for the second";
  EXPECT_LE(at, 30);
  t.Drain();  // the view's paint
  EXPECT_EQ(game.GetCountdown(), countdown - 1);
  EXPECT_NE(ImageEntity::Info(digit)->sx, digitFrame);
  EXPECT_NE(PixelsOf(digit), shown) << "the seconds shown did not change";
  // Between the seconds the table rests again.
  Steps(100);
  EXPECT_TRUE(Asleep());
  KillTimer(t.window, kClockTimer);
}

// A pointer move over an own tile wakes the resting table (the tile rises within one frame
// interval); while the pointer rests there the timers sleep. Its leaving the view, reported by
// the display with the last point inside, lowers the tile again, and the table rests once more.
TEST_F(IdleTableTest, ThePointerLeavingTheTableLowersTheTileItRaisedAndTheTableRestsAgain) {
  std::vector<int> hand = {5, 14, 23, 40};
  hand.resize(MJ_CODE_LIST_WORDS, -1);
  game.SetSeatHand(3, hand.data());
  game.MarkSeatHand(3);
  game.ApplyHandData(3);
  ASSERT_TRUE(UntilAsleep());
  const MJTileRecord* record = game.GetTileRecord(MJ_AREA_HAND, 3, 2);
  ASSERT_NE(record, nullptr);
  const TileEntityBinding* binding = game.GetBinding(record->nObject);
  ASSERT_TRUE(binding && binding->entity);
  Entity* tile = binding->entity;
  const int lowY = tile->GetY();

  using platform::DisplayInput;
  ASSERT_TRUE(platform::InjectInput(t.window, DisplayInput::MouseMove(tile->GetX(), tile->GetY())));
  int at = MsUntilFrame();
  EXPECT_GE(at, 0) << "no frame for the pointer over the tile";
  EXPECT_LE(at, 30);
  EXPECT_LT(tile->GetY(), lowY) << "the tile under the pointer rises";
  ASSERT_TRUE(UntilAsleep());
  EXPECT_EQ(Steps(10000), 0);

  ASSERT_TRUE(platform::InjectInput(t.window, DisplayInput::MouseLeave()));
  at = MsUntilFrame(200);
  EXPECT_GE(at, 0) << "no frame for the pointer's leaving";
  EXPECT_LE(at, 100 + 30) << "one hover tick and one frame interval";
  EXPECT_EQ(tile->GetY(), lowY);
  EXPECT_TRUE(UntilAsleep());
  EXPECT_EQ(Steps(10000), 0);
}

// Clicks wake the resting table: the automatic-play button shows its sign within one frame
// interval, and a click anywhere hides it as fast; with the sign gone the table rests again.
TEST_F(IdleTableTest, ClicksThatSwitchAutomaticPlayAreDrawnWithinAFrameInterval) {
  game.EnableOperationButtons(1);
  ASSERT_TRUE(UntilAsleep());
  const Entity* button = game.Engine().FindEntity(game.AutoPlayBar()->entityId);
  ASSERT_NE(button, nullptr);
  Entity* sign = game.GetAutoPlaySign();
  using platform::DisplayInput;
  const struct Case {
    const char* name;
    int x, y;
    bool signShown;
  } cases[] = {
      {"the automatic-play button", button->GetX(), button->GetY(), true},
      {"anywhere on the table", 500, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.signShown) {
      Steps(300);  // the sign's colours run while it shows: the table does not rest
      EXPECT_TRUE(t.viewHost.FrameTimerRunning());
    }
    ASSERT_TRUE(platform::InjectInput(t.window, DisplayInput::MouseMove(c.x, c.y)));
    t.Drain();
    Steps(500);  // past the double-click time of an earlier click
    ASSERT_TRUE(platform::InjectInput(t.window, DisplayInput::ButtonDown(1, c.x, c.y)));
    ASSERT_TRUE(platform::InjectInput(t.window, DisplayInput::ButtonUp(1, c.x, c.y)));
    const int renders = Renders();
    t.Drain();
    int at = 0;
    for (; Renders() == renders && at <= 100; at += 10) Steps(10);
    EXPECT_LE(at, 30) << "no frame within one frame interval";
    EXPECT_EQ(sign->IsVisible(), c.signShown);
  }
  EXPECT_TRUE(UntilAsleep());
  EXPECT_EQ(Steps(10000), 0);
}

}  // namespace
