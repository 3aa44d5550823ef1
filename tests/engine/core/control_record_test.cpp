#include "engine/core/control_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/scene/entity.h"
#include "tests/engine/core/engine_test_support.h"

namespace {

using enginetest::RecordingObject;

// A record bound by hand to a plain entity that starts not hit-testable.
struct Bound {
  Entity entity;
  ControlRecord record;
  Bound() {
    entity.Init(10, 10, 8, 8, 0.0, 1, 1, 1.0);
    entity.SetId(5);
    record.id = 3;
    record.entity = &entity;
    record.entityId = 5;
    entity.SetBoundControl(3);
  }
};

TEST(ControlRecordTest, SlotNumbersOutsideTheTableChangeNothing) {
  for (int k : {-1, 30, 31}) {
    SCOPED_TRACE(k);
    Bound b;
    EXPECT_EQ(b.record.SetEventCommand(k, 7), 0);
    EXPECT_EQ(b.record.events, nullptr);  // the table is not even allocated
    EXPECT_EQ(b.record.GetEventSlot(k), nullptr);
    EXPECT_EQ(b.entity.IsHitTestable(), 0);
  }
}

TEST(ControlRecordTest, SlotsAnswerOnlyWhenBoundAndEnabled) {
  struct Case {
    const char* name;
    int command;
    int enabled;
    bool slot;  // GetEventSlot answers
    bool any;   // HasAnyEvent
  } cases[] = {
      {"bound", 12, 1, true, true},
      {"negative command is unbound", -12, 1, false, true},
      {"cleared", 0, 1, false, false},
      {"disabled", 12, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlRecord r;
    r.SetEventCommand(8, c.command, 4, &r);
    r.enabled = c.enabled;
    const ControlEventSlot* slot = r.GetEventSlot(8);
    EXPECT_EQ(slot != nullptr, c.slot);
    if (slot) {
      EXPECT_EQ(slot->command, c.command);
      EXPECT_EQ(slot->target, 4u);
      EXPECT_EQ(slot->arg, &r);
    }
    EXPECT_EQ(r.IsClickable(), c.slot);
    EXPECT_EQ(r.HasAnyEvent(), c.any);
    EXPECT_EQ(r.GetEventSlot(9), nullptr);
  }
}

TEST(ControlRecordTest, AssignmentReturnsThePreviousCommandAndMapAddsTheBase) {
  ControlRecord r;
  EXPECT_EQ(r.SetEventCommand(4, 11), 0);
  EXPECT_EQ(r.SetEventCommand(4, 12), 11);
  EXPECT_EQ(r.MapEventCommand(4, 35), 12);
  EXPECT_EQ(r.GetEventSlot(4)->command, 39);
}

TEST(ControlRecordTest, HitTestingFollowsTheSlots) {
  Bound b;
  b.record.SetEventCommand(3, 3);
  EXPECT_EQ(b.entity.IsHitTestable(), 1);
  // Clearing the last bound slot other than 0 keeps the entity hit-testable, as it always was.
  b.record.SetEventCommand(3, 0);
  EXPECT_EQ(b.entity.IsHitTestable(), 1);
  // Slot 0 cleared with nothing bound takes hit-testing away.
  b.record.SetEventCommand(0, 0);
  EXPECT_EQ(b.entity.IsHitTestable(), 0);
  b.record.SetEventCommand(0, 1);
  b.record.SetEventCommand(5, 5);
  b.record.SetEventCommand(0, 0);  // slot 5 is still bound
  EXPECT_EQ(b.entity.IsHitTestable(), 1);
}

TEST(ControlRecordTest, EnablingTellsTheOwner) {
  RecordingObject owner;
  ControlRecord r;
  r.owner = &owner;
  r.SetEventCommand(8, 8);
  r.SetEnabled(0);
  EXPECT_FALSE(r.IsClickable());
  r.SetEnabled(1);
  EXPECT_TRUE(r.IsClickable());
  EXPECT_EQ(owner.events, (std::vector<UINT>{CEV_DISABLE, CEV_ENABLE}));
  owner.answer = 7;
  EXPECT_EQ(r.Deliver(MEV_CLICK, nullptr), 7);
  r.owner = nullptr;
  EXPECT_EQ(r.Deliver(MEV_CLICK, nullptr), 0);
}

// An owned user block is freed once, by whichever record holds it last (the sanitizer build
// reports a leak or a double free); a borrowed one is never freed.
TEST(ControlRecordTest, UserBlocksAreReleasedByTheirLastHolder) {
  static char borrowed[8];
  {
    ControlRecord r;
    r.mode = CONTROL_MODE_OWNS_USER_BLOCK;
    r.userBlock = std::malloc(16);
    ControlRecord moved(std::move(r));
    EXPECT_EQ(r.userBlock, nullptr);
    ControlRecord other;
    other = std::move(moved);
    EXPECT_NE(other.userBlock, nullptr);
  }
  ControlRecord r;
  r.userBlock = borrowed;
  r.ReleaseUserBlock();
  EXPECT_EQ(r.userBlock, nullptr);
}

TEST(ControlRecordTest, ResetForgetsTheBindingAndTheBlock) {
  Bound b;
  b.record.mode = CONTROL_MODE_OWNS_USER_BLOCK | CONTROL_MODE_DEFAULT;
  b.record.parentId = 9;
  b.record.userBlock = std::malloc(4);
  b.record.SetEventCommand(2, 2);
  b.record.Reset();
  EXPECT_EQ(b.record.mode, 0u);
  EXPECT_EQ(b.record.parentId, 0u);
  EXPECT_EQ(b.record.id, 0u);
  EXPECT_EQ(b.record.entityId, 0u);
  EXPECT_EQ(b.record.userBlock, nullptr);
  EXPECT_EQ(b.entity.GetBoundControl(), 0u);
  EXPECT_EQ(b.entity.IsHitTestable(), 0);
}

}  // namespace
