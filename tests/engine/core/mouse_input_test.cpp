// The input dispatcher on a 200 x 100 screen with two controls side by side: sequences of input
// as a user makes it, and the events each control and the input's own record send.
#include "engine/core/mouse_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_base.h"
#include "engine/resources/resource_manager.h"
#include "tests/engine/core/engine_test_support.h"

namespace {

using enginetest::RecordingGame;
using enginetest::RecordingObject;

class MouseInputTest : public enginetest::LoggedTest {
 protected:
  void SetUp() override {
    game.Init();
    game.InitScreen(nullptr, 200, 100);
    input = game.GetMouseInput();
    // Global bindings: event k queues command 1000 + k for the game.
    for (int k = 1; k < ControlRecord::kSlots; ++k) input->GetRecord()->SetEventCommand(k, 1000 + k);
    a = Control(50, "A");
    b = Control(150, "B");
  }
  void TearDown() override { game.Cleanup(); }

  // A 40 x 40 control centred at (x, 50) on layer 2 whose events 1-23 come back to it.
  UINT Control(int x, const char* name) {
    EngineCore& core = game.Engine();
    Entity* e = core.CreateEntity(ENTITY_BASE, name, x, 50, 40, 40, 0.0, 1, 1, 1.0);
    e->AddToScreen(core.GetScreen(), 2);
    e->Show();
    auto* owner = new RecordingObject(&journal);
    core.RegisterObject(owner);
    owner->SetCore(&core);
    ControlRecord* record = core.CreateControlRecord();
    record->owner = owner;
    owner->SetRecord(record);
    core.BindControl(record, e, CONTROL_MODE_DEFAULT);
    for (int k = 1; k <= static_cast<int>(MEV_KEY_UP); ++k) record->SetEventCommand(k, k, record->id);
    owners.push_back(owner);
    return record->id;
  }
  // Events delivered to the controls, as "A2" (control A, event 2), taken off the journal.
  std::vector<std::string> Delivered() {
    std::vector<std::string> out = std::move(journal);
    journal.clear();
    return out;
  }
  // Global events queued since, their snapshots released.
  std::vector<int> Global() {
    std::vector<int> out;
    EngineCore& core = game.Engine();
    for (QueuedCommand c = core.PopCommand(); c.command != 0; c = core.PopCommand()) {
      out.push_back(static_cast<int>(c.command) - 1000);
      core.FinishCommand(c.arg, 1);
    }
    return out;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) input->OnTick();
  }

  RecordingGame game;
  MouseInput* input = nullptr;
  UINT a = 0, b = 0;
  std::vector<RecordingObject*> owners;
  std::vector<std::string> journal;
};

// The journal names events by code only; which control got them is told by the order of
// the steps in each case.
TEST_F(MouseInputTest, SequencesDeliverTheirEvents) {
  struct Case {
    const char* name;
    std::function<void(MouseInput*)> play;
    std::vector<std::string> delivered;
  } cases[] = {
      {"enter then move inside",
       [](MouseInput* in) {
         in->OnMouseMove(50, 50, 0);
         in->OnMouseMove(52, 50, 0);
       },
       {"event 2", "event 1", "event 1"}},
      {"click",
       [](MouseInput* in) {
         in->OnMouseMove(50, 50, 0);
         in->OnLButtonDown(50, 50, 0);
         in->OnLButtonUp(50, 50, 0);
       },
       {"event 2", "event 1", "event 4", "event 5", "event 8"}},
      {"double click 300 ms apart",
       [](MouseInput* in) {
         in->OnMouseMove(50, 50, 0);
         in->OnLButtonDown(50, 50, 0);
         in->OnLButtonUp(50, 50, 0);
         in->OnTick();
         in->OnTick();
         in->OnTick();
         in->OnLButtonDown(50, 50, 0);
         in->OnLButtonUp(50, 50, 0);
       },
       // The second press goes out as the double click only; its release finds no pressed control,
       // so the hover is re-tested and the control entered again.
       {"event 2", "event 1", "event 4", "event 5", "event 8", "event 9", "event 2"}},
      {"moved between two presses: two single presses",
       [](MouseInput* in) {
         in->OnMouseMove(50, 50, 0);
         in->OnLButtonDown(50, 50, 0);
         in->OnLButtonUp(50, 50, 0);
         in->OnMouseMove(51, 50, 0);
         in->OnLButtonDown(51, 50, 0);
         in->OnLButtonUp(51, 50, 0);
       },
       {"event 2", "event 1", "event 4", "event 5", "event 8", "event 1", "event 4", "event 5", "event 8"}},
      {"leaving the window with the button held",
       [](MouseInput* in) {
         in->OnMouseMove(50, 50, 0);
         in->OnLButtonDown(50, 50, 0);
         in->OnMouseLeave();
       },
       {"event 2", "event 1", "event 4", "event 5", "event 8", "event 3"}},
      {"right button",
       [](MouseInput* in) {
         in->OnMouseMove(150, 50, 0);
         in->OnRButtonDown(150, 50, 0);
         in->OnRButtonUp(150, 50, 0);
       },
       {"event 2", "event 1", "event 6", "event 7"}},
      {"middle button",
       [](MouseInput* in) {
         in->OnMouseMove(50, 50, 0);
         in->OnMButtonDown(50, 50, 0);
         in->OnMButtonUp(50, 50, 0);
       },
       {"event 2", "event 1", "event 19", "event 20"}},
      // The middle press holds the pointer: B hears nothing until the release, which lets go
      // and enters B; B then takes a left click.
      {"middle press on A, release on B",
       [](MouseInput* in) {
         in->OnMouseMove(50, 50, 0);
         in->OnMButtonDown(50, 50, 0);
         in->OnMouseMove(150, 50, 0);
         in->OnMButtonUp(150, 50, 0);
         in->OnLButtonDown(150, 50, 0);
         in->OnLButtonUp(150, 50, 0);
       },
       {"event 2", "event 1", "event 19", "event 3", "event 2", "event 4", "event 5", "event 8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.play(input);
    EXPECT_EQ(Delivered(), c.delivered);
    input->OnMouseLeave();
    Ticks(60);
    Delivered();
    Global();
  }
}

// Pressing on A (which does not take drags), moving onto B and releasing there: A gets its
// leave, B nothing while A is pressed and no release or click after; the global events all go.
TEST_F(MouseInputTest, PressOnOneControlAndReleaseOnAnother) {
  game.Engine().FindControl(a)->SetEventCommand(MEV_LEFT_DRAG, 0);
  input->OnMouseMove(50, 50, 0);
  input->OnLButtonDown(50, 50, 0);
  input->OnMouseMove(150, 50, 0);
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"event 2", "event 1", "event 4", "event 3"}));
  input->OnLButtonUp(150, 50, 0);  // state cleared, hover re-tested: B is entered
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"event 2"}));
  EXPECT_EQ(owners[1]->events, (std::vector<UINT>{MEV_ENTER}));
  EXPECT_EQ(Global(), (std::vector<int>{MEV_MOVE, MEV_PRESS, MEV_MOVE, MEV_LEFT_DRAG, MEV_LEAVE, MEV_RELEASE,
                                        MEV_CLICK, MEV_MOVE}));
  EXPECT_EQ(input->GetState()[MouseInput::kHovered],
            static_cast<int>(game.Engine().FindControl(b)->entityId));
  EXPECT_EQ(input->GetState()[MouseInput::kPressed], 0);
}

// What lies under a resting pointer may change (a game lays its pieces again, lending their
// controls anew): a press goes to what is under the pointer now, never to a control that serves
// another entity meanwhile.
TEST_F(MouseInputTest, APressAfterTheSceneChangedUnderTheRestingPointerGoesToWhatIsThereNow) {
  EngineCore& core = game.Engine();
  const UINT entityA = core.FindControl(a)->entityId, entityB = core.FindControl(b)->entityId;
  const struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<UINT> toA, toB;
  } cases[] = {
      {"the two controls lent the other way round",
       [&] {
         core.UnbindControl(a);
         core.UnbindControl(b);
         core.BindControl(core.FindControl(a), core.FindEntity(entityB), CONTROL_MODE_DEFAULT);
         core.BindControl(core.FindControl(b), core.FindEntity(entityA), CONTROL_MODE_DEFAULT);
       },
       {},
       {MEV_ENTER, MEV_PRESS, MEV_RELEASE, MEV_CLICK}},
      {"the hovered entity moved away", [&] { core.FindEntity(entityA)->MoveTo(100, 50); }, {MEV_LEAVE}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input->OnMouseMove(10, 10, 0);
    input->OnMouseMove(50, 50, 0);
    c.change();
    for (RecordingObject* owner : owners) owner->events.clear();
    input->OnLButtonDown(50, 50, 0);
    input->OnLButtonUp(50, 50, 0);
    EXPECT_EQ(owners[0]->events, c.toA);
    EXPECT_EQ(owners[1]->events, c.toB);
    // Back as they were.
    core.UnbindControl(a);
    core.UnbindControl(b);
    core.BindControl(core.FindControl(a), core.FindEntity(entityA), CONTROL_MODE_DEFAULT);
    core.BindControl(core.FindControl(b), core.FindEntity(entityB), CONTROL_MODE_DEFAULT);
    core.FindEntity(entityA)->MoveTo(50, 50);
    Delivered();
    Global();
  }
}

// A control that takes drags keeps the pointer: the release elsewhere still clicks it.
TEST_F(MouseInputTest, ADraggedControlKeepsThePointer) {
  input->OnMouseMove(50, 50, 0);
  input->OnLButtonDown(50, 50, 0);
  input->OnMouseMove(150, 50, 0);
  input->OnLButtonUp(150, 50, 0);
  EXPECT_EQ(Delivered(),
            (std::vector<std::string>{"event 2", "event 1", "event 4", "event 10", "event 5", "event 8"}));
}

TEST_F(MouseInputTest, HoverFiresAtSixteenHundredMilliseconds) {
  input->OnMouseMove(50, 50, 0);
  Delivered();
  Ticks(15);
  EXPECT_TRUE(Delivered().empty());
  Ticks(1);
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"event 12"}));
  Ticks(10);
  EXPECT_TRUE(Delivered().empty());  // once per stay
  input->OnMouseMove(150, 50, 0);    // leaving ends the hover
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"event 3", "event 13", "event 2", "event 1"}));
}

TEST_F(MouseInputTest, TheHoverDelayCanBeSet) {
  input->SetHoverDelay(300);
  input->OnMouseMove(50, 50, 0);
  Delivered();
  Ticks(3);
  EXPECT_TRUE(Delivered().empty());
  Ticks(1);  // the first tick past the delay
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"event 12"}));
  EXPECT_NE(input->GetState()[MouseInput::kFlags] & static_cast<std::int32_t>(MouseInput::kHoverSent), 0);
}

TEST_F(MouseInputTest, KeysRepeatFromSixHundredMillisecondsToTheFocusControl) {
  game.Engine().SetFocusControl(b);
  input->OnMouseMove(50, 50, 0);  // A is hovered; keys and wheel still go to B
  Delivered();
  input->OnKeyDown('Q', 1, 0x10);
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"event 22"}));
  Ticks(5);
  EXPECT_TRUE(Delivered().empty());
  Ticks(1);
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"event 21"}));
  Ticks(2);
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"event 21", "event 21"}));
  EXPECT_EQ(static_cast<UINT>(input->GetState()[MouseInput::kKeyFlags]),
            0x10u + 3 * MouseInput::kKeyRepeating);
  input->OnKeyUp('Q', 1, 0);
  EXPECT_EQ(input->GetState()[MouseInput::kKeyDown], 0);
  EXPECT_EQ(input->GetState()[MouseInput::kKeyUp], 'Q');
  input->OnMouseWheel(50, 50, -120, 0);
  input->OnMouseWheel(50, 50, 0x10078, 0);  // only the low 16 bits count: +120
  input->OnMouseWheel(50, 50, 0x10000, 0);  // 0: nothing
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"event 23", "event 18", "event 17"}));
  ASSERT_EQ(owners.size(), 2u);
  EXPECT_EQ(owners[0]->events, (std::vector<UINT>{2, 1}));  // A only saw the enter
}

// A control deleted by its own click: the release that delivered it goes on by id only.
TEST_F(MouseInputTest, AControlDeletedByItsClickIsNotTouchedAgain) {
  owners[0]->onEvent = [this](ControlEvent* event) {
    if (event->code == MEV_RELEASE) game.Engine().DeleteControl(a);
  };
  input->OnMouseMove(50, 50, 0);
  input->OnLButtonDown(50, 50, 0);
  input->OnLButtonUp(50, 50, 0);
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"event 2", "event 1", "event 4", "event 5", "release"}));
  EXPECT_EQ(game.Engine().FindControl(a), nullptr);
  input->RefreshHover();  // the entity went with its control (mode 144): nothing hovered
  EXPECT_EQ(input->GetState()[MouseInput::kHovered], 0);
}

// A slot with an arg of its own fires that arg with every event; the arg stays with the slot,
// whatever the control answers.
TEST_F(MouseInputTest, ASlotsOwnArgGoesWithEveryClickAndStays) {
  EngineCore& core = game.Engine();
  void* slotArg = EngineObject::NewArgBlock(8);
  core.FindControl(a)->SetEventCommand(MEV_CLICK, MEV_CLICK, a, slotArg);
  std::vector<void*> clicks;
  owners[0]->onEvent = [&](ControlEvent* event) {
    if (event->code == MEV_CLICK) clicks.push_back(event->data);
  };
  for (int i = 0; i < 2; ++i) {
    input->OnMouseMove(50, 50, 0);
    input->OnLButtonDown(50, 50, 0);
    input->OnLButtonUp(50, 50, 0);
    Ticks(10);  // past the double-click time
  }
  EXPECT_EQ(clicks, (std::vector<void*>{slotArg, slotArg}));
  EXPECT_TRUE(ResourceManager::Instance().HoldsMemRes(slotArg));
  Global();
}

// A cursor the resource manager holds under the name replaces the one shown; a name it does not
// hold keeps the cursor shown.
TEST_F(MouseInputTest, CursorImagesAreLookedUpByName) {
  const HCURSOR arrow = input->GetCursor();
  const HCURSOR hand = LoadCursor(nullptr, reinterpret_cast<const char*>(static_cast<std::uintptr_t>(32649)));
  ASSERT_NE(hand, arrow);
  ResourceManager::Instance().AddCursor("hand.cur", hand);
  struct Case {
    const char* name;
    HCURSOR shown;
  } cases[] = {{"missing.cur", arrow}, {"hand.cur", hand}, {"missing.cur", hand}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input->SetCursorImage(c.name);
    EXPECT_EQ(input->CursorImage(), c.name);
    EXPECT_EQ(input->GetCursor(), c.shown);
  }
}

// Every snapshot is a 120-byte copy of the state made by the core.
TEST_F(MouseInputTest, GlobalEventsCarryCoreSnapshotsOfTheState) {
  input->OnMouseMove(60, 55, 0);
  QueuedCommand c = game.Engine().PopCommand();
  ASSERT_EQ(c.command, 1000u + MEV_MOVE);
  ASSERT_TRUE(game.Engine().IsMouseSnapshot(c.arg.data));
  const auto* words = static_cast<const std::int32_t*>(c.arg.data);
  EXPECT_EQ(words[MouseInput::kX], 60);
  EXPECT_EQ(words[MouseInput::kY], 55);
  game.Engine().FinishCommand(c.arg, 1);
  Global();
}

}  // namespace
