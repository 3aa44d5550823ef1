/*
 * Drives the table game's OnCommand and OnTimer directly, with a fake host and a game that records
 * its operations as text, and compares what they leave behind. A test sets the game's state,
 * passes in a command number or timer id, then reads game.calls for the operations and the host's
 * timers, sounds and closeRequests for the effects outside the game. The timer tests follow one
 * chain: ArmSeatAutoPlay sets timer 9, 10 or 11 behind a latch, OnTimer fires it, and
 * KillAutoTimers releases the latch. The lists grow until cleared, so a step that compares a whole
 * list first drops the earlier entries.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/core/game_base.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/mjgame/recording_game.h"

namespace {

// The sink is a plain function and carries no object, so it finds the running test's list through
// this pointer; null between tests, when lines are dropped.
std::vector<std::string>* g_chat = nullptr;
void ChatSink(const char* text) {
  if (g_chat) g_chat->push_back(text);
}

class TableCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    g_chat = &chat;
    SetChatLineSink(&ChatSink);
  }
  // The sink goes first and the pointer second, the reverse of SetUp, so no line can arrive for a
  // list that is about to be destroyed.
  void TearDown() override {
    SetChatLineSink(nullptr);
    g_chat = nullptr;
  }
  // A heap block of four words with word 0 = v, as the animations send them.
  static void* Block(int v) {
    // calloc leaves words 1 to 3 at zero. The caller owns the block and releases it with free.
    auto* block = static_cast<std::int32_t*>(std::calloc(4, sizeof(std::int32_t)));
    block[0] = v;
    return block;
  }

  // Members are destroyed in reverse order, so the host outlives the game.
  FakeGameHost host;
  RecordingQuboGame game;
  std::vector<std::string> chat;
};

TEST_F(TableCommandsTest, EveryCommandReachesItsOperationWithItsResult) {
  struct Case {
    UINT command;
    Calls calls;
    int result;
  };
  // The argument block holds 2, so a 2 in an expected call came from the block, while the 3 of
  // ApplyHandData is the own seat. An empty list with result 1 means the command was accepted
  // without a recorded operation.
  const Case cases[] = {
      {210002, {"PlayDealAnimationFwd"}, 1},
      {210003, {"PaintSeatHandWithSound 2"}, 1},
      {210004, {"DealAnimationStep"}, 1},
      {210005, {"ShowFlowersWithSound 2"}, 1},
      {210006, {"FinishDealSequence"}, 1},
      {210021, {"OnStartButton"}, 1},
      {210022, {"RequestLookOn"}, 1},
      {210023, {"OnChowButton"}, 1},
      {210024, {"OnPungButton"}, 1},
      {210025, {"OnKongButton"}, 1},
      {210026, {"OnWinButton"}, 1},
      {210027, {"OnPassButton"}, 1},
      {210028, {"ToggleMusic"}, 1},
      {210029, {"NextSkinStyle"}, 1},
      {210030, {"SortOwnHand"}, 1},
      {210031, {"ToggleAutoPlay"}, 1},
      {210032, {"ToggleAutoPlay"}, 1},
      {210033, {"ToggleAutoPlay"}, 1},
      {210035, {"SaveScreenshot"}, 1},
      {210036, {}, 1},
      {210038, {"TC_Moveing"}, 0},
      {210039, {"OnPanelSlidIn"}, 1},
      {210051, {}, 0},  // names a bar button by its control id: there is none with this one
      {210052, {}, 0},
      {210054, {"ApplyHandData 3"}, 1},
      {210055, {"PaintOutTile 3", "PlayTileSound 3", "ApplyHandData 3"}, 1},
      {210056, {"SortHandTiles 1", "ApplyHandData 3"}, 1},
      {210057, {"ApplyHandData 3"}, 1},
      {210058, {"ApplyHandData 3"}, 0},
      {210059, {}, 1},
      {210060, {"ApplyHandData 3"}, 1},
      {210061, {}, 1},
      {210062, {"ToggleDialect"}, 1},
      {210070, {}, 1},
  };
  // One game serves all rows: the call list is emptied per row, but any other state a command
  // changes carries over to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    game.calls.clear();
    void* arg = Block(2);
    // The word-0 commands read the block.
    EXPECT_EQ(game.OnCommand(c.command, arg, 0), c.result);
    EXPECT_EQ(game.calls, c.calls);
    // The test frees the block after the call, so a handler that freed it too would release it
    // twice.
    std::free(arg);
  }
  // 210060 ends the table through the main window's close road.
  EXPECT_EQ(host.closeRequests, 1);
  // The debug commands write their lines to the chat.
  for (UINT command : {210040u, 210043u, 210044u, 210047u}) EXPECT_EQ(game.OnCommand(command, nullptr, 0), 1);
  // The chat is not cleared before this, so the match also shows that the commands in the table
  // wrote no line.
  EXPECT_EQ(chat, (std::vector<std::string>{"111\r\n", "111\r\n", "222\r\n", "222\r\n"}));
}

// The result is 1 with or without a block, so the empty call list is what shows that nothing ran.
TEST_F(TableCommandsTest, AnimationCommandsWithoutTheirBlockDoNothing) {
  EXPECT_EQ(game.OnCommand(210003, nullptr, 0), 1);
  EXPECT_EQ(game.OnCommand(210005, nullptr, 0), 1);
  EXPECT_TRUE(game.calls.empty());
  // Without a screen there is nothing to repaint.
  EXPECT_EQ(game.TakeRedrawFlag(), 0);
}

TEST_F(TableCommandsTest, SystemBarCommandsEndAutomaticPlayButTheArrowHover) {
  for (UINT command = 210021; command <= 210035; ++command) {
    SCOPED_TRACE(command);
    // Set again for each command, so one that ends automatic play cannot hide another that fails
    // to.
    game.SetAutoPlayState(3);
    game.OnCommand(command, nullptr, 0);
    EXPECT_EQ(game.GetAutoPlayState(), command == 210034 ? 3 : 0);
  }
  // The arrow hover plays the bar sound.
  ASSERT_FALSE(host.sounds.empty());
  // 210035 runs after the hover command, so it must not add a different sound behind this one.
  EXPECT_EQ(host.sounds.back(), std::make_pair(29011, 1));
}

// Place 0 of a hand is the drawn tile. It is marked when its code equals wildCode: 40 against 40
// gives the extra call, 40 against 41 does not.
TEST_F(TableCommandsTest, AWildDrawnTileIsMarkedOnlyUnderTheWildSwitch) {
  game.Hand(3, 0) = MJTileRecord{};
  game.Hand(3, 0).nCode = 40;
  game.Hand(3, 0).nUsed = 1;
  game.wildCode = 40;
  game.OnCommand(210054, nullptr, 0);
  EXPECT_EQ(game.calls, (Calls{"ApplyHandData 3", "MarkWildDrawnTile"}));
  game.calls.clear();
  game.wildCode = 41;
  game.OnCommand(210054, nullptr, 0);
  EXPECT_EQ(game.calls, (Calls{"ApplyHandData 3"}));
  // With a drawn tile the sort runs with the flag 0.
  game.calls.clear();
  // The same command gave SortHandTiles 1 in the first test, where place 0 was unused.
  game.OnCommand(210056, nullptr, 0);
  EXPECT_EQ(game.calls.front(), "SortHandTiles 0");
}

TEST_F(TableCommandsTest, QuitClearsTheDrawnTileAndAsksTheMainWindowToClose) {
  game.Hand(3, 0).nCode = 17;
  game.OnCommand(210060, nullptr, 0);
  EXPECT_EQ(game.Hand(3, 0).nCode, 0);
  EXPECT_EQ(host.closeRequests, 1);
}

// --- Timers ---------------------------------------------------------------------------------------

class SeatLeftPlayTest : public TableCommandsTest {
 protected:
  void SetUp() override {
    TableCommandsTest::SetUp();
    // ClockTicks passes this same id to OnTimer to be taken as the clock's tick.
    host.clockTimerId = 10001;
  }
};

TEST_F(SeatLeftPlayTest, RankOneArmsTheAutomaticDrawOrDiscardAtOnce) {
  for (int drawn : {0, 1}) {
    SCOPED_TRACE(drawn);
    host.timers.clear();
    game.KillAutoTimers();
    // Cleared after the kill, so that the exact comparison below sees the arming alone.
    host.timers.clear();
    game.SetSeatLeft(0, 1);
    game.SetSeatLeft(1, 1);
    game.Hand(1, 0).nUsed = drawn;
    game.PointClockAt(1);
    EXPECT_EQ(game.CountLiveSeatsBefore(1), 1);
    game.ArmSeatAutoPlay(1);
    EXPECT_EQ(host.timers, (std::vector<std::string>{drawn ? "set 11 1000" : "set 10 1000"}));
    // The latch allows one arming per turn.
    game.ArmSeatAutoPlay(1);
    EXPECT_EQ(host.timers.size(), 1u);
  }
}

TEST_F(SeatLeftPlayTest, ALiveSeatBeforeRanksTwoAndArmsTimer9) {
  game.SetSeatLeft(1, 1);
  game.PointClockAt(1);
  // The rank works out as 1 plus the lower-numbered seats whose player is still there. Seat 0 is
  // present, so seat 1 ranks 2 and, its own player having left, waits 6 x 2 = 12 s.
  EXPECT_EQ(game.CountLiveSeatsBefore(1), 2);
  EXPECT_EQ(game.CountLiveSeatsBefore(0), 1);
  EXPECT_EQ(game.CountLiveSeatsBefore(-3), 1);
  game.ArmSeatAutoPlay(1);
  EXPECT_EQ(host.timers, (std::vector<std::string>{"set 9 12000"}));
  EXPECT_EQ(game.GetTimer9Latch(), 1);
  // A seat whose player is still there waits (6 x rank + 5) s.
  game.KillAutoTimers();
  EXPECT_EQ(game.GetTimer9Latch(), 0);
  EXPECT_EQ(game.GetTimer9(), 0u);
  host.timers.clear();
  game.SetSeatLeft(1, 0);
  // Seats 0 and 1 are both present now, so seat 2 ranks 3 and waits 6 x 3 + 5 = 23 s.
  game.PointClockAt(2);
  game.ArmSeatAutoPlay(2);
  EXPECT_EQ(host.timers, (std::vector<std::string>{"set 9 23000"}));
  // The own seat is never played for.
  game.KillAutoTimers();
  host.timers.clear();
  game.ArmSeatAutoPlay(3);
  EXPECT_TRUE(host.timers.empty());
}

TEST_F(SeatLeftPlayTest, Timer9IsOneShotAndArmsTheFollowerWhenItsConditionsHold) {
  game.SetSeatLeft(1, 1);
  game.PointClockAt(1);
  game.ArmSeatAutoPlay(1);
  host.timers.clear();
  game.OnTimer(9);
  // The timer is killed before its follower is set. Seat 1 has no drawn tile, so the follower is
  // timer 10, the draw.
  EXPECT_EQ(host.timers, (std::vector<std::string>{"kill 9", "set 10 1000"}));
  EXPECT_EQ(game.GetTimer9(), 0u);
  // Firing when the turn came to the own seat: no follower, and timer 9 still dies.
  game.KillAutoTimers();
  game.ArmTimer9(6000);
  game.PointClockAt(3);
  host.timers.clear();
  game.OnTimer(9);
  EXPECT_EQ(host.timers, (std::vector<std::string>{"kill 9"}));
  // A looker-on's timer 9 dies too.
  game.ArmTimer9(6000);
  // Seat 1 is still marked as left and has the turn, as when the follower was armed above, so
  // lookOn alone prevents it here.
  game.PointClockAt(1);
  host.lookOn = TRUE;
  host.timers.clear();
  game.OnTimer(9);
  EXPECT_EQ(host.timers, (std::vector<std::string>{"kill 9"}));
}

TEST_F(SeatLeftPlayTest, Timers10And11PlayTheCurrentSeat) {
  game.SetSeatLeft(2, 1);
  game.SetSeatLeft(0, 1);
  game.SetSeatLeft(1, 1);
  game.PointClockAt(2);
  game.ArmSeatAutoPlay(2);  // rank 1, no drawn tile: timer 10
  host.timers.clear();
  game.OnTimer(10);
  EXPECT_EQ(game.calls, (Calls{"SendAutoDraw"}));
  EXPECT_EQ(host.timers, (std::vector<std::string>{"kill 10"})) << "the request stops its timer";
  EXPECT_EQ(game.GetTimer10(), 0u);
  game.calls.clear();
  // A server that has not moved the seat yet gets no second request this turn.
  for (int tick = 0; tick < 3; ++tick) game.OnTimer(10);
  game.OnTimer(11);  // not armed
  EXPECT_TRUE(game.calls.empty());
  game.ArmSeatAutoPlay(2);
  EXPECT_EQ(game.GetTimer10(), 0u) << "the latch holds until the turn moves on";
  game.KillAutoTimers();
  // Armed again because the kill released the latch; this gives the next step a live timer 10.
  game.ArmSeatAutoPlay(2);
  game.Hand(2, 0).nUsed = 1;
  game.OnTimer(10);  // armed, but the seat holds a drawn tile now
  EXPECT_TRUE(game.calls.empty());
  // No request went out, so the timer was not stopped.
  EXPECT_NE(game.GetTimer10(), 0u);
  game.KillAutoTimers();
  // The drawn tile is in place now, so this arms timer 11. The first firing sends the discard and
  // disarms it, and the second does nothing.
  game.ArmSeatAutoPlay(2);
  game.OnTimer(11);
  game.OnTimer(11);
  EXPECT_EQ(game.calls, (Calls{"SendAutoDiscard"}));
}

TEST_F(SeatLeftPlayTest, ClockTicks) {
  struct Case {
    int countdown, running, autoPlay, seatLeft;
    Calls calls;
    std::vector<std::pair<int, int>> sounds;
    int after;
  };
  // A tick lowers a countdown above zero and repaints the clock. With the clock running and no
  // automatic play, reaching 5 or 0 plays 29000 plus the new value: 6 becomes 5 and plays 29005,
  // while 7 becomes 6 in silence. A countdown already at 0 stays there, yet automatic play still
  // gets its tick.
  const Case cases[] = {
      {0, 1, 0, 0, {}, {}, 0},
      {1, 1, 0, 0, {"PaintClock", "OnClockTimeout"}, {{29000, 1}}, 0},
      {1, 0, 0, 0, {"PaintClock", "OnClockTimeout"}, {}, 0},
      {6, 1, 0, 0, {"PaintClock"}, {{29005, 1}}, 5},
      {7, 1, 0, 0, {"PaintClock"}, {}, 6},
      {0, 1, 3, 0, {"AutoPlayTick"}, {}, 0},
      {9, 1, 3, 0, {"PaintClock", "AutoPlayTick"}, {}, 8},
      {1, 1, 0, 1, {"PaintClock"}, {{29000, 1}}, 0},  // a left seat is played, not timed out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.countdown << " " << c.running << " " << c.autoPlay << " "
                                    << c.seatLeft);
    // Releases the latch, without which a seat armed in an earlier row could not be armed again.
    game.KillAutoTimers();
    host.sounds.clear();
    host.timers.clear();
    game.calls.clear();
    game.PointClockAt(1);
    game.SetSeatLeft(1, c.seatLeft);
    game.SetCountdown(c.countdown);
    game.Clock()[1] = c.running;
    game.SetAutoPlayState(c.autoPlay);
    game.OnTimer(10001);
    EXPECT_EQ(game.calls, c.calls);
    EXPECT_EQ(host.sounds, c.sounds);
    EXPECT_EQ(game.GetCountdown(), c.after);
    // The tick itself arms the play for a seat whose player left; for a present player it sets no
    // timer.
    EXPECT_EQ(!host.timers.empty(), c.seatLeft == 1);
  }
}

TEST_F(SeatLeftPlayTest, SpriteAndLookOnTimersAndIgnoredIds) {
  EngineCore& core = game.Engine();
  for (int v = 0; v < 4; ++v) {
    game.SeatPopup(v) = core.CreateEntity(ENTITY_BASE, "", 10, 10, 20, 20, 0.0, 0, 1, 1.0);
  }
  Entity* button = core.CreateEntity(ENTITY_BASE, "", 10, 10, 20, 20, 0.0, 0, 1, 0.6);
  ControlRecord* record = core.CreateControlRecord();
  core.BindControl(record, button, 0);
  // Disabled, and made with blend 0.6, so that the changes timer 7 makes to both can be seen.
  record->SetEnabled(0);
  game.LookOnButton() = record;

  // These ids must leave timers, calls and popups untouched, which is checked before 2009 hides
  // the popups.
  for (UINT_PTR id : {3u, 4u, 100u, 12u}) game.OnTimer(id);
  EXPECT_TRUE(host.timers.empty());
  EXPECT_TRUE(game.calls.empty());
  EXPECT_EQ(game.SeatPopup(0)->IsVisible(), 1);

  game.OnTimer(2009);
  EXPECT_EQ(host.timers, (std::vector<std::string>{"kill 2009"}));
  for (int v = 0; v < 4; ++v) EXPECT_EQ(game.SeatPopup(v)->IsVisible(), 0);

  host.timers.clear();
  // Timer 7 fires once: it enables the look-on button, raises its blend to 0.8 and fills its event
  // slots 4, 5 and 8 with commands.
  game.OnTimer(7);
  EXPECT_EQ(host.timers, (std::vector<std::string>{"kill 7"}));
  EXPECT_EQ(record->enabled, 1);
  EXPECT_DOUBLE_EQ(button->GetBlend(), 0.8);
  ASSERT_NE(record->GetEventSlot(8), nullptr);
  EXPECT_EQ(record->GetEventSlot(8)->command, 43);
  EXPECT_EQ(record->GetEventSlot(4)->command, 39);
  EXPECT_EQ(record->GetEventSlot(5)->command, 40);
}

}  // namespace
