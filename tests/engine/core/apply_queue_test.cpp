// The core's timed requests on the fake clock: chains, start words, the due rule, cancels,
// suspensions, owner deletion and teardown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/resources/resource_manager.h"
#include "tests/engine/core/engine_test_support.h"

namespace {

using enginetest::RecordingObject;

std::vector<std::string>* g_steps = nullptr;

// Writes "<label>@<ms since 10000>" for every step; word 6 is the label, word 8 the steps left
// before it finishes (0 = never).
int CountingTick(Entity* /*owner*/, ApplyParams* p, ApplyHost* /*core*/, DWORD now) {
  if (g_steps) g_steps->push_back(std::to_string(p->w[6]) + "@" + std::to_string(now - 10000));
  return p->w[8] > 0 && --p->w[8] == 0 ? 1 : 0;
}

class ApplyQueueTest : public enginetest::LoggedTest {
 protected:
  void SetUp() override {
    m_clock.SetTicks(10000);
    g_steps = &steps;
    core.RunApplies();  // the engine clock's first reading
  }
  void TearDown() override { g_steps = nullptr; }

  // Parameters of a counting Apply: label, steps before finishing, interval.
  ApplyParams Counting(int label, int steps, int interval = 30, UINT command = 0, void* arg = nullptr) {
    ApplyParams p = core.MakeApplyParams(interval, command, arg, 0);
    p.w[6] = label;
    p.w[8] = steps;
    return p;
  }
  UINT Request(const ApplyParams& p, UINT owner = 0, UINT tag = 0, UINT flags = 0, UINT start = 0,
               UINT level = 2) {
    return core.RequestApply(owner, p, &CountingTick, tag, flags, start, level);
  }
  // Advances the clock by ms and runs the Applies.
  void RunAfter(DWORD ms) {
    m_clock.Advance(ms);
    core.RunApplies();
  }
  Entity* OnLayer(int layer = 2) {
    Entity* e = core.CreateEntity(ENTITY_BASE, "e", 0, 0, 10, 10, 0.0, 1, 1, 1.0);
    e->AddToScreen(core.GetScreen(), layer);
    return e;
  }
  // The commands queued for the pump, taken off the queue.
  std::vector<SystemCallback> Commands() {
    std::vector<SystemCallback> out;
    for (SystemCallback r = core.PopSystemCallback(); r.command != 0; r = core.PopSystemCallback())
      out.push_back(r);
    return out;
  }

  std::vector<std::string> steps;
  EngineCore core;
};

TEST_F(ApplyQueueTest, ThreeAppliesWithOneTagRunStrictlyOneAfterAnother) {
  const UINT tag = core.NextEventId();
  const UINT a = Request(Counting(1, 2), 0, tag);
  const UINT b = Request(Counting(2, 2), 0, tag);
  const UINT c = Request(Counting(3, 1), 0, tag);
  EXPECT_EQ(core.GetApplyCount(), 0);  // nothing starts before the hand-over
  EXPECT_EQ(core.GetIncomingCount(), 3);
  for (int i = 0; i < 8; ++i) RunAfter(30);
  EXPECT_EQ(steps, (std::vector<std::string>{"1@30", "1@60", "2@90", "2@120", "3@150"}));
  EXPECT_FALSE(core.HasPendingWork());
  EXPECT_EQ(core.FindApply(a), nullptr);
  EXPECT_EQ(core.FindApply(c), nullptr);
  (void)b;
}

TEST_F(ApplyQueueTest, ChainHandOverMarksTheHeadAndSuspendsTheRest) {
  const UINT tag = core.NextEventId();
  const UINT a = Request(Counting(1, 0), 0, tag);
  const UINT b = Request(Counting(2, 0), 0, tag);
  const UINT c = Request(Counting(3, 0), 0, tag);
  RunAfter(0);
  ASSERT_EQ(core.GetApplyCount(), 3);
  EXPECT_EQ(core.FindApply(a)->flags & APPLY_CHAIN_HEAD, APPLY_CHAIN_HEAD);
  EXPECT_EQ(core.FindApply(a)->successor, b);
  EXPECT_EQ(core.FindApply(b)->successor, c);
  EXPECT_EQ(core.FindApply(b)->suspended, 1u);
  EXPECT_EQ(core.FindApply(c)->suspended, 1u);
  EXPECT_EQ(core.FindApply(b)->flags & APPLY_CHAIN_HEAD, 0u);
  EXPECT_EQ(core.HasApplyWithContext(tag), 1);
  // A tag from the future is refused by the checked request.
  ApplyParams p = Counting(4, 1);
  EXPECT_EQ(core.RequestApplyEx(0, &p, &CountingTick, tag + 1, 0, 0, 2), 0u);
  EXPECT_NE(core.RequestApplyEx(0, &p, &CountingTick, tag, 0, 0, 2), 0u);
  EXPECT_EQ(core.RequestApplyEx(0, nullptr, &CountingTick, 0, 0, 0, 2), 0u);
}

TEST_F(ApplyQueueTest, AStartWordHoldsTheApplyUntilItIsRestarted) {
  const UINT id = Request(Counting(1, 0), 0, 0, 0, 1);
  RunAfter(30);
  RunAfter(100);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(core.FindApply(id)->suspended, 1u);
  EXPECT_EQ(core.RestartApply(id), 1);
  RunAfter(29);  // the first step comes one interval after the restart
  EXPECT_TRUE(steps.empty());
  RunAfter(1);
  EXPECT_EQ(steps, (std::vector<std::string>{"1@160"}));
  EXPECT_EQ(core.RestartApply(id + 7), 0);
  EXPECT_EQ(core.SuspendApply(id + 7, 5), 0u);
}

// An Apply asked for since the last run is reached by its id before the next run takes it in:
// a restart or suspension then holds as it does for one taken in.
TEST_F(ApplyQueueTest, ARestartOrSuspensionByIdReachesARequestNotTakenInYet) {
  const struct Case {
    const char* name;
    UINT start;                // the request's start word
    bool suspend;              // suspended by id, else restarted
    std::vector<int> stepsAt;  // ms after the request
  } cases[] = {
      {"a suspended request restarted", 1, false, {30, 80}},
      {"a running request suspended", 0, true, {}},
      {"a suspended request suspended again", 1, true, {}},
  };
  int label = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++label;
    steps.clear();
    const int at = static_cast<int>(GetTickCount()) - 10000;
    const UINT id = Request(Counting(label, 0), 0, 0, 0, c.start);
    if (c.suspend)
      EXPECT_EQ(core.SuspendApply(id, 0), id);
    else
      EXPECT_EQ(core.RestartApply(id), 1);
    const std::string prefix = std::to_string(label) + "@";
    const auto own = [&] {
      std::vector<std::string> out;
      for (const std::string& s : steps)
        if (s.rfind(prefix, 0) == 0) out.push_back(s);
      return out;
    };
    for (DWORD ms : {30, 20, 30}) RunAfter(ms);
    std::vector<std::string> expected;
    for (int ms : c.stepsAt) expected.push_back(prefix + std::to_string(at + ms));
    EXPECT_EQ(own(), expected);
    ASSERT_NE(core.FindApply(id), nullptr);
    EXPECT_EQ(core.FindApply(id)->suspended, c.suspend ? 1u : 0u);
    if (!c.suspend) continue;
    // Suspended, it waits for a restart by id as any other.
    EXPECT_EQ(core.RestartApply(id), 1);
    RunAfter(30);
    EXPECT_EQ(own(), std::vector<std::string>{prefix + std::to_string(at + 110)});
  }
}

TEST_F(ApplyQueueTest, AStallOf95MsStepsOnceAndTheNextStepIsAnIntervalAfterThatRun) {
  Request(Counting(1, 0));
  RunAfter(95);
  EXPECT_EQ(steps, (std::vector<std::string>{"1@95"}));
  RunAfter(29);
  EXPECT_EQ(steps.size(), 1u);
  RunAfter(1);
  EXPECT_EQ(steps, (std::vector<std::string>{"1@95", "1@125"}));
}

TEST_F(ApplyQueueTest, TheStepClockWrapsLikeTheTickCount) {
  m_clock.SetTicks(0xFFFFFFF0ull);
  core.RunApplies();
  Request(Counting(1, 0));
  RunAfter(29);  // the clock wrapped past zero: not due yet
  EXPECT_TRUE(steps.empty());
  RunAfter(1);
  EXPECT_EQ(steps.size(), 1u);
}

TEST_F(ApplyQueueTest, RequestsForUnknownOrOffScreenOwnersAreRefused) {
  Entity* off = core.CreateEntity(ENTITY_BASE, "off", 0, 0, 1, 1, 0.0, 1, 0, 1.0);
  EXPECT_EQ(Request(Counting(1, 1), off->GetId()), 0u);
  EXPECT_EQ(Request(Counting(1, 1), 999), 0u);
  EXPECT_NE(Request(Counting(1, 1), OnLayer()->GetId()), 0u);
  EXPECT_EQ(core.GetIncomingCount(), 1);
}

// Cancel Events: which Apply they reach and what happens to its completion command and arg.
TEST_F(ApplyQueueTest, CancelLevelsAndHowValues) {
  struct Case {
    const char* name;
    UINT type;
    bool byTag;
    UINT eventLevel;
    UINT how;
    bool cancelled, fires, argFreed;
  };
  const Case cases[] = {
      {"by id, how 0: the command still fires", EVENT_CANCEL, false, 2, 0, true, true, false},
      {"by id, how 1: dropped and its arg freed", EVENT_CANCEL, false, 2, 1, true, false, true},
      {"by id, how 2: dropped, arg kept", EVENT_CANCEL, false, 2, 2, true, false, false},
      {"by id, only the low byte of how counts", EVENT_CANCEL, false, 2, 0x101, true, false, true},
      {"by id, level below the Apply's", EVENT_CANCEL, false, 1, 1, false, false, false},
      {"by tag", EVENT_CANCEL, true, 2, 1, true, false, true},
      {"by tag, level below", EVENT_CANCEL, true, 1, 1, false, false, false},
      {"by owner, level 3 how 1 (the game's)", EVENT_CANCEL_OWNER, false, 3, 1, true, false, true},
      {"by owner, level below", EVENT_CANCEL_OWNER, false, 1, 0, false, false, false},
  };
  ResourceManager& rm = ResourceManager::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    steps.clear();
    Commands();
    Entity* owner = OnLayer();
    const UINT tag = core.NextEventId();
    void* arg = rm.NewMemRes(16);
    const UINT id = Request(Counting(1, 0, 30, 5000, arg), owner->GetId(), tag);
    RunAfter(30);
    ASSERT_EQ(steps.size(), 1u);
    Event e;
    e.type = c.type;
    e.level = c.eventLevel;
    e.how = c.how;
    if (c.type == EVENT_CANCEL_OWNER)
      e.target = owner->GetId();
    else if (c.byTag)
      e.tag = tag;
    else
      e.target = id;
    core.PostEvent(e);
    RunAfter(30);
    EXPECT_EQ(steps.size(), c.cancelled ? 1u : 2u);
    EXPECT_EQ(core.FindApply(id) == nullptr, c.cancelled);
    const std::vector<SystemCallback> fired = Commands();
    EXPECT_EQ(fired.size(), c.fires ? 1u : 0u);
    EXPECT_EQ(!rm.HoldsMemRes(arg), c.argFreed);
    if (rm.HoldsMemRes(arg)) rm.FreeMemRes(arg);
    core.DeleteEntity(owner->GetId());
    RunAfter(30);
    Commands();
  }
}

TEST_F(ApplyQueueTest, ACancelThenARequestInTheSameFrameLeavesTheNewApplyAlive) {
  Entity* owner = OnLayer();
  const UINT old = Request(Counting(1, 0), owner->GetId());
  RunAfter(30);
  Event cancel;
  cancel.type = EVENT_CANCEL_OWNER;
  cancel.target = owner->GetId();
  cancel.level = 3;
  cancel.how = 1;
  core.PostEvent(cancel);
  const UINT fresh = Request(Counting(2, 0), owner->GetId());
  RunAfter(30);
  EXPECT_EQ(core.FindApply(old), nullptr);
  ASSERT_NE(core.FindApply(fresh), nullptr);
  RunAfter(30);
  // The new request took its step base from the clock's reading of the last run.
  EXPECT_EQ(steps, (std::vector<std::string>{"1@30", "2@60", "2@90"}));
}

TEST_F(ApplyQueueTest, SuspendAndRestartEvents) {
  Entity* owner = OnLayer();
  const UINT a = Request(Counting(1, 0), owner->GetId());
  const UINT b = Request(Counting(2, 0), owner->GetId());
  const UINT loose = Request(Counting(3, 0));
  Event suspendOwner;
  suspendOwner.type = EVENT_SUSPEND_OWNER;
  suspendOwner.target = owner->GetId();
  core.PostEvent(suspendOwner);
  Event suspendOne;
  suspendOne.type = EVENT_SUSPEND;
  suspendOne.target = loose;
  suspendOne.value = 77;
  core.PostEvent(suspendOne);
  RunAfter(30);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(core.FindApply(a)->startWord, a);  // without a resume word: the Apply's own id
  EXPECT_EQ(core.FindApply(loose)->startWord, 77u);
  Event restart;
  restart.type = EVENT_RESTART_OWNER;
  restart.target = owner->GetId();
  core.PostEvent(restart);
  RunAfter(30);
  EXPECT_TRUE(steps.empty());  // restarted with fresh timing: due one interval later
  RunAfter(30);
  EXPECT_EQ(steps, (std::vector<std::string>{"1@90", "2@90"}));
  EXPECT_EQ(core.SuspendAppliesOfOwner(owner->GetId(), 0), 2);
  EXPECT_EQ(core.RestartAppliesOfOwner(owner->GetId()), 2);
  EXPECT_EQ(core.FindApply(b)->suspended, 0u);
  EXPECT_EQ(core.FindApply(loose)->suspended, 1u);
}

TEST_F(ApplyQueueTest, AnOwnerDeletedByAFinishGoesThroughTheFullDeletion) {
  ResourceManager& rm = ResourceManager::Instance();
  const std::size_t blocksBefore = rm.MemResCount();
  Entity* owner = OnLayer(Screen::kTopLayer);
  const UINT ownerId = owner->GetId();
  core.GetScreen()->PushModalItem(owner->GetHandle());
  ASSERT_EQ(core.GetScreen()->GetModalItem(), ownerId);
  // A control that, when the fade's completion reaches it, requests one more Apply on the owner:
  // that request is still queued when the owner is deleted.
  auto* object = new RecordingObject;
  core.RegisterObject(object);
  ControlRecord* record = core.CreateControlRecord();
  record->owner = object;
  object->SetRecord(record);
  UINT late = 0;
  object->onEvent = [&](ControlEvent*) { late = Request(Counting(9, 0), ownerId); };
  // The fade: word-17 block released at its end, deletes its owner.
  ApplyParams fade = core.MakeApplyParams(30, 6000, nullptr, record->id);
  fade.w[7] = -50;
  fade.w[8] = 0;
  fade.block = rm.NewMemRes(64);
  fade.freeBlock = 1;
  ASSERT_NE(core.RequestApply(ownerId, fade, &FadeTick, 0, APPLY_DELETE_OWNER, 0, 2), 0u);
  // A move of the same owner that never arrives, with a completion arg block.
  void* moveArg = rm.NewMemRes(16);
  ApplyParams move = core.MakeApplyParams(30, 7000, moveArg, 0);
  move.w[4] = 500;
  move.w[5] = 0;
  move.w[7] = 100;
  const UINT moveId = core.RequestApply(ownerId, move, &MoveTowardTick, 0, 0, 0, 2);
  RunAfter(30);  // blend 0.5
  RunAfter(30);  // blend 0.0
  RunAfter(30);  // finished: completion delivered, then the owner deleted
  EXPECT_EQ(object->events, (std::vector<UINT>{6000}));
  EXPECT_EQ(core.FindEntity(ownerId), nullptr);
  EXPECT_EQ(core.GetScreen()->GetModalItem(), 0u);
  ASSERT_NE(late, 0u);
  EXPECT_EQ(core.FindApply(moveId), nullptr);  // cancelled in the same walk
  RunAfter(30);  // the queued request arrives cancelled and is finished unstepped
  EXPECT_EQ(core.FindApply(late), nullptr);
  EXPECT_FALSE(core.HasPendingWork());
  EXPECT_TRUE(steps.empty());
  // The move was cancelled with level 7 and how 0: its completion still reaches the pump.
  const std::vector<SystemCallback> fired = Commands();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].command, 7000u);
  core.FreeArgBlock(fired[0].arg);  // as the pump does
  EXPECT_EQ(rm.MemResCount(), blocksBefore);
}

TEST_F(ApplyQueueTest, DeletingTheOwnerFinishesItsFadeWithoutTouchingIt) {
  Entity* owner = OnLayer();
  const UINT ownerId = owner->GetId();
  ApplyParams fade = core.MakeApplyParams(30, 4242, nullptr, 0);
  fade.w[7] = -10;
  core.RequestApply(ownerId, fade, &FadeTick, 0, APPLY_DELETE_OWNER, 0, 2);
  Request(Counting(1, 0, 30), ownerId, 0, 0, 0, 8);  // above the deletion's level: not cancelled
  RunAfter(30);
  steps.clear();
  core.DeleteEntity(ownerId);
  RunAfter(30);  // the fade is finished unstepped; the level-8 Apply finds its owner gone
  const std::vector<SystemCallback> fired = Commands();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].command, 4242u);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(core.GetApplyCount(), 0);
}

TEST_F(ApplyQueueTest, TeardownFinishesEverythingWithoutCommandsOrOwnerDeletion) {
  ResourceManager& rm = ResourceManager::Instance();
  const std::size_t blocksBefore = rm.MemResCount();
  Entity* owner = OnLayer();
  const UINT tag = core.NextEventId();
  ApplyParams p = Counting(1, 0, 30, 8000);
  p.block = rm.NewMemRes(32);
  p.freeBlock = 1;
  core.RequestApply(owner->GetId(), p, &CountingTick, tag, APPLY_DELETE_OWNER, 0, 2);
  Request(Counting(2, 0, 30, 8001), 0, tag);
  RunAfter(30);
  Request(Counting(3, 0, 30, 8002));  // still queued at teardown
  core.Teardown();
  EXPECT_FALSE(core.HasPendingWork());
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(rm.MemResCount(), blocksBefore);
}

// What a step sees of the queue in the middle of a run where others finished before it.
struct SeenInTheRun {
  EngineCore* core = nullptr;
  UINT finished = 0;  // an Apply finished earlier in the same run
  std::vector<int> counts;
  std::vector<bool> finishedFound;
};
SeenInTheRun* g_seen = nullptr;

int LookingTick(Entity*, ApplyParams*, ApplyHost*, DWORD) {
  g_seen->counts.push_back(g_seen->core->GetApplyCount());
  g_seen->finishedFound.push_back(g_seen->core->FindApply(g_seen->finished) != nullptr);
  return 0;
}

// Thousands of Applies finishing in one run leave the list in that run, in order, each firing its
// completion; what steps after them in the same run sees only the Applies still live, and the
// teardown finishes the rest.
TEST_F(ApplyQueueTest, ManyAppliesFinishingInOneRunLeaveInOrderAndAreGoneForWhatStepsAfter) {
  constexpr int kFinishing = 3000;
  SeenInTheRun seen;
  seen.core = &core;
  g_seen = &seen;
  std::vector<UINT> ids;
  for (int i = 0; i < kFinishing; ++i) ids.push_back(Request(Counting(i, 1, 30, 9000 + i)));
  const UINT stays = Request(Counting(-1, 0));
  core.RequestApply(0, core.MakeApplyParams(30, 0, nullptr, 0), &LookingTick, 0, 0, 0, 2);
  seen.finished = ids.front();
  RunAfter(30);
  EXPECT_EQ(seen.counts, std::vector<int>{2}) << "the finished Applies are not counted";
  EXPECT_EQ(seen.finishedFound, std::vector<bool>{false});
  EXPECT_EQ(core.GetApplyCount(), 2);
  const std::vector<SystemCallback> fired = Commands();
  ASSERT_EQ(fired.size(), static_cast<std::size_t>(kFinishing));
  for (int i = 0; i < kFinishing; ++i) ASSERT_EQ(fired[i].command, static_cast<UINT>(9000 + i)) << i;
  for (UINT id : ids) ASSERT_EQ(core.FindApply(id), nullptr);
  ASSERT_NE(core.FindApply(stays), nullptr);

  // The two left step on, in their order; the teardown finishes them without their commands.
  steps.clear();
  RunAfter(30);
  EXPECT_EQ(steps, std::vector<std::string>{"-1@60"});
  EXPECT_EQ(seen.counts, (std::vector<int>{2, 2}));
  core.Teardown();
  EXPECT_EQ(core.GetApplyCount(), 0);
  EXPECT_FALSE(core.HasPendingWork());
  EXPECT_TRUE(Commands().empty());
  g_seen = nullptr;
}

TEST_F(ApplyQueueTest, ANullCallbackFinishesAtTheFirstStepAndFiresItsCompletion) {
  core.RequestApply(0, core.MakeApplyParams(50, 9000, nullptr, 0), nullptr, 0, 0, 0, 2);
  RunAfter(49);
  EXPECT_TRUE(Commands().empty());
  RunAfter(1);
  const std::vector<SystemCallback> fired = Commands();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].command, 9000u);
}

}  // namespace
