#include "engine/controls/control.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "engine/scene/screen.h"
#include "engine/scene/screen_layer.h"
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

// The pointer's place against the entity's edges decides the re-test: its left and top edges
// are inside it, its right and bottom edges outside; a turned entity is tested turned.
TEST_F(ControlTest, TheRetestTakesTheEdgesAndTheTurnIntoAccount) {
  struct Case {
    const char* name;
    int pointerX, pointerY;
    double angle;
    int width, height;
    int retests;  // after the entity (hovered by nothing) moves to (150, 50)
  } cases[] = {
      {"on the left edge", 130, 50, 0.0, 40, 40, 1},
      {"left of it", 129, 50, 0.0, 40, 40, 0},
      {"on the right edge", 170, 50, 0.0, 40, 40, 0},
      {"inside the right edge", 169, 50, 0.0, 40, 40, 1},
      {"on the top edge", 150, 30, 0.0, 40, 40, 1},
      {"on the bottom edge", 150, 70, 0.0, 40, 40, 0},
      {"inside the bottom edge", 150, 69, 0.0, 40, 40, 1},
      // 60 x 20 turned by 45 degrees: it runs from lower left to upper right.
      {"upper right of a turned bar", 165, 35, 45.0, 60, 20, 1},
      {"lower right of a turned bar", 165, 65, 45.0, 60, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control->SetSize(c.width, c.height);
    control->SetAngle(c.angle);
    game.GetMouseInput()->OnMouseMove(c.pointerX, c.pointerY, 0);
    game.GetMouseInput()->RefreshHover();
    Retests();
    control->MoveTo(150, 50);
    EXPECT_EQ(Retests(), c.retests);
    control->MoveTo(50, 50);
    control->SetAngle(0.0);
    control->SetSize(40, 40);
    game.GetMouseInput()->OnMouseMove(5, 95, 0);
    game.GetMouseInput()->RefreshHover();
    Retests();
  }
}

// A modal control takes the engine's modal place and has the mouse re-tested; ending it gives
// the place back and re-tests again.
TEST_F(ControlTest, AModalControlHoldsTheEngineUntilItEnds) {
  EngineCore& core = game.Engine();
  // Modal controls live on the top layer.
  Entity* e = core.CreateEntity(ENTITY_BASE, "modal", 150, 50, 20, 20, 0.0, 1, 1, 1.0);
  e->AddToScreen(core.GetScreen(), Screen::kTopLayer);
  auto* modal = new TestControl;
  core.RegisterObject(modal);
  modal->SetCore(&core);
  ControlRecord* record = core.CreateControlRecord();
  record->owner = modal;
  modal->SetRecord(record);
  modal->Bind(e);
  Retests();
  modal->BeginModal();
  EXPECT_EQ(core.GetModalControl(), modal->GetControlId());
  EXPECT_EQ(Retests(), 1);
  modal->EndModal();
  EXPECT_EQ(core.GetModalControl(), 0u);
  EXPECT_EQ(Retests(), 1);
}

// A blend reaches the screen's item at once (the next composition draws it), without a re-test.
TEST_F(ControlTest, ABlendReachesTheScreenAtOnce) {
  Entity* e = control->BoundEntity();
  control->SetBlend(0.5);
  const ScreenItem* item = game.Engine().GetScreen()->GetLayer(2)->FindItemRecord(e->GetHandle());
  ASSERT_NE(item, nullptr);
  EXPECT_DOUBLE_EQ(item->blend, 0.5);
  EXPECT_EQ(Retests(), 0);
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
