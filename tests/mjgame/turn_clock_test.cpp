// The turn clock on the generated pictures: its entities, the hand's step lists run through the
// engine's 210038 on the fake clock (and freed after their last step or when their move is
// cancelled), the digits clamped to 0-99, the start of a turn and the operation mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/apply_queue.h"
#include "tests/mjgame/first_view_table.h"

namespace {

using mjtest::FirstViewTest;

TEST_F(FirstViewTest, ClockEntitiesSitOnLayerTwoWithTheHandAndDigitsLinkedToTheFace) {
  Entity* face = game.GetClockFace();
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetZ(), 5000);
  EXPECT_EQ(face->GetLayer(), 2);
  EXPECT_EQ(face->GetWidth(), 65);
  EXPECT_EQ(game.GetClockHand()->GetZ(), 5001);
  EXPECT_EQ(game.GetClockHand()->GetWidth(), 56);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(game.GetClockDigit(i)->GetZ(), 5002);
    EXPECT_EQ(game.GetClockDigit(i)->GetWidth(), 8);
    EXPECT_EQ(game.GetClockDigit(i)->GetHeight(), 17);
  }
  EXPECT_EQ(game.GetClockDigit(0)->GetX(), face->GetX() - 4);
  EXPECT_EQ(game.GetClockDigit(1)->GetX(), face->GetX() + 4);
  // Moving the face takes the hand and the digits along.
  face->MoveTo(300, 200);
  EXPECT_EQ(game.GetClockHand()->GetX(), 300);
  EXPECT_EQ(game.GetClockDigit(1)->GetX(), 304);
}

// Each move's steps, in the order word 5 takes them while 210038 runs every 100 ms.
TEST_F(FirstViewTest, HandMovesStepThroughTheirListsAndFreeThem) {
  struct Case {
    int from, to;
    std::vector<int> steps;
  };
  const Case cases[] = {
      {6, 0, {7, 0}}, {0, 6, {7, 6}}, {4, 0, {3, 2, 1, 0}}, {0, 4, {7, 6, 5, 4}}, {2, 0, {1, 0}},
      {0, 2, {1, 2}}, {6, 4, {5, 4}}, {3, 5, {4, 5}},       {0, 3, {}},           {2, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    game.Clock()[0] = 1;
    game.Clock()[5] = c.from;
    game.paintedHand.clear();
    const int applies = game.Engine().GetApplyCount() + game.Engine().GetIncomingCount();
    game.TC_MoveClockHand(c.from, c.to);
    EXPECT_EQ(game.Clock()[4], c.to);
    // No steps: no Apply is queued and no list is kept.
    EXPECT_EQ(game.GetClockStepListCount(), c.steps.empty() ? 0 : 1);
    EXPECT_EQ(game.Engine().GetApplyCount() + game.Engine().GetIncomingCount(),
              applies + (c.steps.empty() ? 0 : 1));
    t.Run(100 * static_cast<int>(c.steps.size()) + 300);
    EXPECT_EQ(game.paintedHand, c.steps);
    EXPECT_EQ(game.Clock()[5], c.steps.empty() ? c.from : c.steps.back());
    EXPECT_EQ(game.GetClockStepListCount(), 0);
    // The hand shows the frame of the position it stands at.
    if (!c.steps.empty()) {
      EXPECT_EQ(ImageEntity::Info(game.GetClockHand())->sx, 56 * c.steps.back());
    }
  }
  // Only the automatic-play sign's colour Apply stays (suspended while the sign is hidden), as
  // long as the table.
  EXPECT_EQ(game.Engine().GetApplyCount(), 1);
  EXPECT_NE(game.Engine().FindApply(game.GetAutoPlaySignApply()), nullptr);
  EXPECT_TRUE(t.Logged("TC_MoveClockHand()ERROR,nEnd%2==1"));
  EXPECT_FALSE(t.Logged("一个错误的数据TC_Moveing"));
}

TEST_F(FirstViewTest, MovesToOrFromTheOwnSeatRebindTheTileControlsAndTargetsOutsideAreIgnored) {
  const struct { int from, to, rebinds; } cases[] = {{6, 6, 1}, {2, 2, 0}, {4, 6, 1}, {6, 0, 1}, {0, 2, 0}};
  for (const auto& c : cases) {
    game.rebinds = 0;
    game.TC_MoveClockHand(c.from, c.to);
    EXPECT_EQ(game.rebinds, c.rebinds) << c.from << " -> " << c.to;
    EXPECT_EQ(game.Clock()[4], c.to);
  }
  t.Run(1000);
  // A view of -1 gives -2: logged, nothing changes, nothing is queued.
  game.Clock()[4] = 4;
  game.TC_MoveClockHand(4, -2);
  game.TC_MoveClockHand(4, 8);
  EXPECT_EQ(game.Clock()[4], 4);
  EXPECT_EQ(game.GetClockStepListCount(), 0);
  EXPECT_TRUE(t.Logged("TC_MoveClockHand(): a hand position outside 0-7 is ignored"));
  game.SetClockHand(-2);
  EXPECT_EQ(game.Clock()[4], 4);
  game.SetClockHand(2);
  EXPECT_EQ(game.Clock()[4], 2);
  EXPECT_EQ(game.Clock()[5], 2);
}

TEST_F(FirstViewTest, AnEightInTheListShowsAsZeroAndAMissingListIsLogged) {
  game.Clock()[0] = 1;
  game.TC_MoveClockHand(0, 4);
  ASSERT_EQ(game.StepLists().size(), 1u);
  game.StepLists().front().steps[0] = 8;
  game.paintedHand.clear();
  t.Run(800);
  EXPECT_EQ(game.paintedHand, (std::vector<int>{0, 6, 5, 4}));
  game.TC_Moveing(nullptr);
  EXPECT_TRUE(t.Logged("一个错误的数据TC_Moveing"));
}

TEST_F(FirstViewTest, ACancelledMoveFreesItsListWithoutFurtherSteps) {
  game.Clock()[0] = 1;
  game.TC_MoveClockHand(0, 4);
  t.Run(130);  // the first step (7) has been taken
  ASSERT_EQ(game.paintedHand, (std::vector<int>{7}));
  game.CancelApplies(game.GetClockHand()->GetId(), 7, CANCEL_KEEP_COMMAND);
  t.Run(600);
  EXPECT_EQ(game.paintedHand, (std::vector<int>{7}));
  EXPECT_EQ(game.GetClockStepListCount(), 0);
  // The same when the hand's owner goes with its moves: the next move drops the orphaned list.
  game.TC_MoveClockHand(4, 0);
  t.Run(130);
  game.Engine().DeleteEntity(game.GetClockHand()->GetId());
  t.Run(600);
  EXPECT_EQ(game.GetClockStepListCount(), 0);
}

TEST_F(FirstViewTest, PaintClockShowsTheCountdownClampedToTwoDigits) {
  const struct {
    int countdown, tens, ones;
  } cases[] = {{7, 0, 7}, {0, 0, 0}, {120, 9, 9}, {-3, 0, 0}, {99, 9, 9}, {45, 4, 5}};
  game.Clock()[0] = 1;
  game.Clock()[5] = 2;
  for (const auto& c : cases) {
    game.Clock()[2] = c.countdown;
    game.PaintClock();
    EXPECT_EQ(ImageEntity::Info(game.GetClockDigit(0))->sx, 8 * c.tens) << c.countdown;
    EXPECT_EQ(ImageEntity::Info(game.GetClockDigit(1))->sx, 8 * c.ones) << c.countdown;
  }
  EXPECT_EQ(ImageEntity::Info(game.GetClockHand())->sx, 2 * 56);
  RECT r{};
  game.GetClockFaceRect(&r);
  Entity* face = game.GetClockFace();
  EXPECT_EQ(face->GetLeft(), r.left + 1);
  EXPECT_EQ(face->GetTop(), r.top + 1);
  EXPECT_EQ(face->IsVisible(), 1);
  EXPECT_EQ(game.GetClockDigit(0)->IsVisible(), 1);
  // Word 0 clear hides the face, and the hand and digits with it.
  game.Clock()[0] = 0;
  game.PaintClock();
  EXPECT_EQ(face->IsVisible(), 0);
  EXPECT_EQ(game.GetClockHand()->IsVisible(), 0);
  EXPECT_EQ(game.GetClockDigit(0)->IsVisible(), 0);
  EXPECT_EQ(game.GetClockDigit(1)->IsVisible(), 0);
}

TEST_F(FirstViewTest, StartClockPointsAtTheCurrentSeatAndStartsTheViewsTimer) {
  data.start[18] = 15;  // turn time
  data.start[39] = 8;   // claim time
  data.start[13] = 3;   // chair 3: view 2 for the own chair 0
  data.start[14] = 0x100;
  game.rebinds = 0;
  game.StartClock();
  EXPECT_EQ(game.Clock()[4], 4);
  EXPECT_EQ(game.Clock()[5], 4);
  EXPECT_EQ(game.Clock()[0], 1);
  EXPECT_EQ(game.Clock()[1], 1);
  EXPECT_EQ(game.Clock()[2], 15);
  EXPECT_EQ(game.Clock()[3], 1);
  EXPECT_EQ(game.rebinds, 0);
  EXPECT_EQ(t.host.clockTimerStarts, 1);
  // The own chair in the claim phase: the claim time, the tile controls rebound.
  data.start[13] = 0;
  data.start[14] = 0;
  game.StartClock();
  EXPECT_EQ(game.Clock()[4], 6);
  EXPECT_EQ(game.Clock()[2], 8);
  EXPECT_EQ(game.rebinds, 1);
  EXPECT_EQ(t.host.clockTimerStarts, 2);
}

TEST_F(FirstViewTest, SetOperationModeRebindsOnlyOnAChange) {
  game.rebinds = 0;
  game.SetOperationMode(0);
  EXPECT_EQ(game.rebinds, 0);
  game.SetOperationMode(3);
  EXPECT_EQ(game.rebinds, 1);
  EXPECT_EQ(game.GetOperationMode(), 3);
  game.SetOperationMode(3);
  EXPECT_EQ(game.rebinds, 1);
}

}  // namespace

namespace {

// The hand shows every frame its move passes, the in-between directions (odd frames) included,
// from the frame SetClockHand put it at; the face is the whole 65 x 65 picture and the hand
// shows with it.
TEST_F(FirstViewTest, TheHandShowsEveryFrameItsMovePasses) {
  struct Case {
    int from, to;
    std::vector<int> frames;
  };
  const Case cases[] = {
      {6, 0, {7, 0}},       {0, 6, {7, 6}}, {4, 0, {3, 2, 1, 0}},
      {0, 4, {7, 6, 5, 4}}, {2, 4, {3, 4}}, {4, 2, {3, 2}},
  };
  game.Clock()[0] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    game.SetClockHand(c.from);
    game.paintedFrames.clear();
    game.PaintClock();
    EXPECT_EQ(game.paintedFrames, std::vector<int>{c.from});
    game.paintedFrames.clear();
    game.TC_MoveClockHand(c.from, c.to);
    t.Run(100 * static_cast<int>(c.frames.size()) + 300);
    EXPECT_EQ(game.paintedFrames, c.frames);
  }
  Entity* face = game.GetClockFace();
  EXPECT_EQ(face->GetWidth(), 65);
  EXPECT_EQ(face->GetHeight(), 65);
  EXPECT_EQ(game.GetClockHand()->GetHeight(), 56);
  EXPECT_EQ(face->IsVisible(), 1);
  EXPECT_EQ(game.GetClockHand()->IsVisible(), 1);
}

}  // namespace
