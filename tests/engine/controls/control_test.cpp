#include "engine/controls/control.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "tests/engine/core/engine_test_support.h"

namespace {

// A control that keeps the events it gets.
class TestControl : public Control {
 public:
  int OnEvent(ControlEvent* event) override {
    events.push_back(event->code);
    return 1;
  }
  std::vector<UINT> events;
};

class ControlTest : public enginetest::LoggedTest {
 protected:
  void SetUp() override {
    game.Init();
    game.InitScreen(nullptr, 200, 100);
    EngineCore& core = game.Engine();
    Entity* e = core.CreateEntity(ENTITY_BASE, "c", 50, 50, 40, 40, 0.0, 1, 1, 1.0);
    e->AddToScreen(core.GetScreen(), 2);
    e->Show();
    control = new TestControl;
    core.RegisterObject(control);
    control->SetCore(&core);
    ControlRecord* record = core.CreateControlRecord();
    record->owner = control;
    control->SetRecord(record);
    control->Bind(e);
    control->BindEvent(MEV_ENTER, 0, nullptr);
  }
  void TearDown() override { game.Cleanup(); }
  // Re-test commands queued since the last call.
  int Retests() {
    int n = 0;
    EngineCore& core = game.Engine();
    for (QueuedCommand c = core.PopCommand(); c.command != 0; c = core.PopCommand()) {
      if (c.command == SYSCB_RETEST_MOUSE) ++n;
      core.FinishCommand(c.arg, 1);
    }
    return n;
  }

  enginetest::RecordingGame game;
  TestControl* control = nullptr;
};

TEST_F(ControlTest, BindingMakesTheEntityHitTestableAndSlotsTargetTheControl) {
  Entity* e = control->BoundEntity();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->IsHitTestable(), 1);
  EXPECT_EQ(control->GetRecord()->mode, CONTROL_MODE_DEFAULT);
  const ControlEventSlot* slot = control->GetRecord()->GetEventSlot(MEV_ENTER);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->command, MEV_ENTER);
  EXPECT_EQ(slot->target, control->GetControlId());
  game.GetMouseInput()->OnMouseMove(50, 50, 0);
  EXPECT_EQ(control->events, (std::vector<UINT>{MEV_ENTER}));
}

// A change queues one re-test exactly when it takes the entity from under the pointer or
// brings it there.
TEST_F(ControlTest, ChangesUnderThePointerQueueOneRetest) {
  struct Case {
    const char* name;
    int pointerX;  // the pointer's x before the change (y = 50)
    std::function<void(Control*)> change;
    int retests;
  } cases[] = {
      {"hidden under the pointer", 50, [](Control* c) { c->Hide(); }, 1},
      {"moved away from the pointer", 50, [](Control* c) { c->MoveTo(150, 50); }, 1},
      {"moved under the pointer", 150, [](Control* c) { c->MoveTo(150, 50); }, 1},
      {"moved but still under the pointer", 50, [](Control* c) { c->MoveBy(5, 0); }, 0},
      {"moved far from a pointer elsewhere", 150, [](Control* c) { c->MoveBy(0, 5); }, 0},
      {"resized away from the pointer", 65, [](Control* c) { c->SetSize(10, 10); }, 1},
      {"blend only", 50, [](Control* c) { c->SetBlend(0.5); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.GetMouseInput()->OnMouseMove(c.pointerX, 50, 0);
    Retests();
    c.change(control);
    EXPECT_EQ(Retests(), c.retests);
    // Back to the start: shown at (50, 50), 40 x 40, and the hover re-tested there.
    control->Show();
    control->SetSize(40, 40);
    control->MoveTo(50, 50);
    control->SetBlend(1.0);
    game.GetMouseInput()->RefreshHover();
    Retests();
  }
}

TEST_F(ControlTest, DisablingTellsTheControlAndStopsItsSlots) {
  control->SetEnabled(0);
  EXPECT_EQ(control->GetRecord()->GetEventSlot(MEV_ENTER), nullptr);
  game.GetMouseInput()->OnMouseMove(50, 50, 0);
  control->SetEnabled(1);
  EXPECT_EQ(control->events, (std::vector<UINT>{CEV_DISABLE, CEV_ENABLE}));
}

TEST_F(ControlTest, FocusAndParent) {
  EXPECT_EQ(control->TakeFocus(), 0u);
  EXPECT_EQ(game.Engine().GetFocusControl(), control->GetControlId());
  control->DropFocus();
  EXPECT_EQ(game.Engine().GetFocusControl(), 0u);
  EXPECT_EQ(control->SetParent(1), ENGINE_OK);
  EXPECT_EQ(control->GetRecord()->parentId, 1u);
  EXPECT_EQ(control->SetParent(999), 0);
}

}  // namespace
