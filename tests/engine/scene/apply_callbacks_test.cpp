// The Apply callbacks called directly, step by step, on entities that lie on no screen.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/apply.h"
#include "engine/scene/entity.h"

namespace {

// A core stand-in that keeps the commands fired at it.
class RecordingHost : public ApplyHost {
 public:
  int FireControlCommand(const SystemCallback& record, int mode) override {
    fired.push_back(record);
    modes.push_back(mode);
    lent.push_back(false);
    return 1;
  }
  int FireLentCommand(const SystemCallback& record, int mode) override {
    // The shared recording adds a false to the lent list, which the next line turns into true.
    // Going through it keeps the three lists equally long, so one index describes one firing.
    FireControlCommand(record, mode);
    lent.back() = true;
    return 1;
  }
  UINT GetFrameInterval() const override { return 30; }
  std::vector<SystemCallback> fired;
  std::vector<int> modes;
  std::vector<bool> lent;  // fired with the arg lent, not handed over
};

Entity At(int x, int y, int w = 10, int h = 10) {
  Entity e;
  e.Init(x, y, w, h, 0.0, 1, 1, 1.0);
  return e;
}

// Plain parameters for the callbacks: clock at 1000, interval 30 and no completion command. Each
// test then fills in the words its callback reads.
ApplyParams Params() { return MakeApplyParams(1000, 30, 0, nullptr, 0); }

TEST(ApplyParamsTest, MakeApplyParamsSetsTheStepClockTheMarkersAndTheCompletion) {
  int arg = 0;
  const ApplyParams p = MakeApplyParams(1234, 40, 7, &arg, 9);
  EXPECT_EQ(p.w[ApplyParams::kStepBase], 1234);
  EXPECT_EQ(p.w[1], 0);
  EXPECT_EQ(p.w[ApplyParams::kStartTime], 1234);
  EXPECT_EQ(p.w[ApplyParams::kInterval], 40);
  // Words 4 and 5 hold the target position for a move; -100 is what they carry until a caller sets
  // them.
  EXPECT_EQ(p.w[4], -100);
  EXPECT_EQ(p.w[5], -100);
  for (int i = 6; i < 17; ++i) EXPECT_EQ(p.w[i], 0) << i;
  EXPECT_EQ(p.block, nullptr);
  EXPECT_EQ(p.freeBlock, 0u);
  EXPECT_EQ(p.completion.command, 7u);
  EXPECT_EQ(p.completion.arg, &arg);
  EXPECT_EQ(p.completion.target, 9u);
}

// Moves: start, target, speed words 7-10, and the centres expected after each step. The Apply
// finishes on the step after the one that reached the target.
TEST(MoveTowardTickTest, PathsSpeedChangesAndTheCap) {
  struct Case {
    const char* name;
    POINT from, to;
    // Speed, limit and increment are in hundredths of a pixel per step, so 5000 means 50 pixels. A
    // limit of 0 means no cap.
    int speed, limit, increment, perMille;
    std::vector<POINT> path;
  };
  // Growth applies after a step is taken. With speed 100 and increment 100 the steps are 1, 2, 3
  // and 4 pixels, giving 1, 3, 6, 10. Ten per cent growth gives 10, 11, 12.1 and 13.31, moved as
  // 10, 11, 12 and 13. With limit 300, the second step would be 600 and is held to 3 pixels.
  const Case cases[] = {
      {"3-4-5 at 50 px",
       {0, 0},
       {300, 400},
       5000,
       0,
       0,
       0,
       {{30, 40},
        {60, 80},
        {90, 120},
        {120, 160},
        {150, 200},
        {180, 240},
        {210, 280},
        {240, 320},
        {270, 360},
        {300, 400}}},
      {"3-4-5 backwards",
       {300, 400},
       {0, 0},
       10000,
       0,
       0,
       0,
       {{240, 320}, {180, 240}, {120, 160}, {60, 80}, {0, 0}}},
      {"last step is cut to the target", {0, 0}, {0, 25}, 1000, 0, 0, 0, {{0, 10}, {0, 20}, {0, 25}}},
      {"along x", {0, 0}, {-25, 0}, 1000, 0, 0, 0, {{-10, 0}, {-20, 0}, {-25, 0}}},
      {"diagonal rounds away from zero",
       {0, 0},
       {10, 10},
       300,
       0,
       0,
       0,
       {{2, 2}, {4, 4}, {6, 6}, {8, 8}, {10, 10}}},
      {"increment: one more pixel per step",
       {0, 0},
       {1000, 0},
       100,
       0,
       100,
       0,
       {{1, 0}, {3, 0}, {6, 0}, {10, 0}}},
      {"per mille: ten per cent faster per step",
       {0, 0},
       {1000, 0},
       1000,
       0,
       0,
       100,
       {{10, 0}, {21, 0}, {33, 0}, {46, 0}}},
      {"the limit caps the grown speed",
       {0, 0},
       {1000, 0},
       100,
       300,
       500,
       0,
       {{1, 0}, {4, 0}, {7, 0}, {10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entity e = At(c.from.x, c.from.y);
    ApplyParams p = Params();
    p.w[4] = c.to.x;
    p.w[5] = c.to.y;
    p.w[7] = c.speed;
    p.w[8] = c.limit;
    p.w[9] = c.increment;
    p.w[10] = c.perMille;
    for (const POINT& expected : c.path) {
      ASSERT_EQ(MoveTowardTick(&e, &p, nullptr, 0), 0);
      ASSERT_EQ(std::make_pair(e.GetX(), e.GetY()), std::make_pair(expected.x, expected.y));
    }
    // Rows that list only the first steps of a long move end short of the target, so the finishing
    // call is checked just for those that arrive.
    if (c.path.back().x == c.to.x && c.path.back().y == c.to.y) {
      EXPECT_EQ(MoveTowardTick(&e, &p, nullptr, 0), 1);
    }
  }
}

TEST(MoveTowardTickTest, ASpeedBelow100NeverMovesAndNeverFinishes) {
  // Straight down, straight across and slanted are each tried. At 99 a step is less than one pixel
  // and the remainder is not carried over; otherwise twenty steps would add up to more than 19
  // pixels.
  for (POINT to : {POINT{0, 50}, POINT{50, 0}, POINT{30, 40}}) {
    Entity e = At(0, 0);
    ApplyParams p = Params();
    p.w[4] = to.x;
    p.w[5] = to.y;
    p.w[7] = 99;
    for (int i = 0; i < 20; ++i) ASSERT_EQ(MoveTowardTick(&e, &p, nullptr, 0), 0);
    EXPECT_EQ(e.GetX(), 0);
    EXPECT_EQ(e.GetY(), 0);
  }
}

TEST(FadeTickTest, StepsTowardTheTargetAndFinishesTheStepAfterReachingIt) {
  struct Case {
    const char* name;
    double from;
    // Both are in per cent, while the entity's blend runs from 0.0 to 1.0.
    int step, target;
    std::vector<double> blends;  // after each step that keeps running
  };
  // From 0.0 by 40 the blend goes 0.4, 0.8 and then 1.0 instead of 1.2. A start of 0.2 with a
  // falling step is already past the target of 0.5, so the first call finishes.
  const Case cases[] = {
      {"fade out by quarters", 1.0, -25, 0, {0.75, 0.5, 0.25, 0.0}},
      {"fade in, the last step cut to the target", 0.0, 40, 100, {0.4, 0.8, 1.0}},
      {"already below a falling target", 0.2, -10, 50, {}},
      {"step 0 finishes at once", 0.5, 0, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entity e = At(0, 0);
    e.SetBlend(c.from);
    ApplyParams p = Params();
    p.w[7] = c.step;
    p.w[8] = c.target;
    for (double b : c.blends) {
      ASSERT_EQ(FadeTick(&e, &p, nullptr, 0), 0);
      EXPECT_DOUBLE_EQ(e.GetBlend(), b);
    }
    EXPECT_EQ(FadeTick(&e, &p, nullptr, 0), 1);
    // A finishing fade leaves the blend exactly on the target, so the row starting at 0.2 ends at
    // 0.5. Step 0 is left out of this comparison.
    if (c.step != 0) {
      EXPECT_DOUBLE_EQ(e.GetBlend(), c.target / 100.0);
    }
  }
}

TEST(ResizeTickTest, GrowsAndShrinksTowardTheTarget) {
  struct Case {
    const char* name;
    // Start size, target size and change per step, width before height in each pair.
    int w, h, tw, th, dw, dh;
    std::vector<std::pair<int, int>> sizes;
  };
  // Each side moves on its own. In the shrinking row the width goes 50, 35, 20 and then 10 instead
  // of 5, while the height is cut to 40 in its first step and waits there.
  const Case cases[] = {
      {"step 0 jumps, step 8 walks",
       10,
       10,
       50,
       20,
       8,
       0,
       {{18, 20}, {26, 20}, {34, 20}, {42, 20}, {50, 20}}},
      {"shrinking stops at the target", 50, 50, 10, 40, -15, -15, {{35, 40}, {20, 40}, {10, 40}}},
      {"growing is cut to the target", 10, 10, 15, 12, 4, 4, {{14, 12}, {15, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entity e = At(0, 0, c.w, c.h);
    ApplyParams p = Params();
    p.w[7] = c.tw;
    p.w[8] = c.th;
    p.w[9] = c.dw;
    p.w[10] = c.dh;
    for (auto [w, h] : c.sizes) {
      ASSERT_EQ(ResizeTick(&e, &p, nullptr, 0), 0);
      EXPECT_EQ(std::make_pair(e.GetWidth(), e.GetHeight()), std::make_pair(w, h));
    }
    // The step that reaches the size still reports 0; the finish comes one call later, as with
    // moves and fades.
    EXPECT_EQ(ResizeTick(&e, &p, nullptr, 0), 1);
  }
}

TEST(WaitTickTest, FinishesOnceTheDurationHasPassedSinceItsFirstStep) {
  ApplyParams p = Params();
  p.w[1] = 0;
  EXPECT_EQ(WaitTick(nullptr, &p, nullptr, 5000), 1);  // a wait of 0 ms ends at its first step
  p = Params();
  p.w[1] = 100;
  EXPECT_EQ(WaitTick(nullptr, &p, nullptr, 5000), 0);
  // The first step stores its own time in word 7 and marks that in word 6. The wait therefore
  // counts from there, not from the clock of 1000 given when the parameters were made.
  EXPECT_EQ(p.w[6], 1);
  EXPECT_EQ(p.w[7], 5000);
  EXPECT_EQ(WaitTick(nullptr, &p, nullptr, 5099), 0);
  EXPECT_EQ(WaitTick(nullptr, &p, nullptr, 5100), 1);
  // Across the wrap of the tick count.
  p = Params();
  p.w[1] = 100;
  // This start is 64 ms before the tick count wraps and 0x24 is 36 ms after it. Unsigned
  // subtraction gives 64 + 36 = 100, so the wait ends on time; comparing against a computed end
  // time could go wrong here.
  EXPECT_EQ(WaitTick(nullptr, &p, nullptr, 0xFFFFFFC0u), 0);
  EXPECT_EQ(WaitTick(nullptr, &p, nullptr, 0x24u), 1);
}

TEST(ShowHideTickTest, ShowsOrHidesOnceAndFinishes) {
  Entity e = At(0, 0);
  e.Hide();
  ApplyParams p = Params();
  p.w[7] = 1;
  EXPECT_EQ(ShowHideTick(&e, &p, nullptr, 0), 1);
  EXPECT_EQ(e.IsVisible(), 1);
  // The same parameters are used again: the callback keeps no mark of having run and obeys word 7
  // each time.
  p.w[7] = 0;
  EXPECT_EQ(ShowHideTick(&e, &p, nullptr, 0), 1);
  EXPECT_EQ(e.IsVisible(), 0);
}

TEST(RepeatCommandTickTest, FiresOncePerStepAndEmptiesTheRecordAfterTheLast) {
  RecordingHost host;
  int arg = 0;
  ApplyParams p = MakeApplyParams(0, 30, 4321, &arg, 6);
  // Word 1 is the number of firings; what gets fired is the completion record itself.
  p.w[1] = 3;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RepeatCommandTick(nullptr, &p, &host, 0), 0);
  ASSERT_EQ(host.fired.size(), 3u);
  for (const SystemCallback& r : host.fired) {
    EXPECT_EQ(r.command, 4321u);
    EXPECT_EQ(r.arg, &arg);
    EXPECT_EQ(r.target, 6u);
  }
  EXPECT_EQ(host.modes, (std::vector<int>{0, 0, 0}));
  // The arg goes out again after each firing but the last: only the last may release it.
  EXPECT_EQ(host.lent, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(p.completion.command, 0u);  // the finish fires nothing more
  // The third firing still reported 0, so a fourth call is needed to finish, and it must not fire.
  EXPECT_EQ(RepeatCommandTick(nullptr, &p, &host, 0), 1);
  EXPECT_EQ(host.fired.size(), 3u);
}

TEST(ApplyCallbacksTest, CallbacksWithoutAnOwnerFinish) {
  ApplyParams p = Params();
  // Waiting and repeating are not in this list because they work without an entity, as their tests
  // above show by passing null.
  for (ApplyCallback cb : {&MoveTowardTick, &FadeTick, &ResizeTick, &ShowHideTick})
    EXPECT_EQ(cb(nullptr, &p, nullptr, 0), 1);
}

}  // namespace
