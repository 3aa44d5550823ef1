#include "engine/core/engine_core.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/resources/resource_manager.h"
#include "platform/base/path.h"
#include "tests/engine/core/engine_test_support.h"

namespace {

using enginetest::RecordingObject;

class EngineCoreTest : public enginetest::LoggedTest {
 protected:
  // An entity, put on that screen layer unless the layer is -1.
  Entity* Make(int layer = -1) {
    Entity* e = core.CreateEntity(ENTITY_BASE, "e", 10, 10, 20, 20, 0.0, 1, 0, 1.0);
    if (layer != -1) e->AddToScreen(core.GetScreen(), layer);
    return e;
  }
  // A control owned by a recording object, bound to entity with mode.
  ControlRecord* Control(Entity* entity, UINT mode, RecordingObject** owner = nullptr,
                         int* deleted = nullptr) {
    auto* object = new RecordingObject(&journal, deleted);
    core.RegisterObject(object);
    object->SetCore(&core);
    ControlRecord* record = core.CreateControlRecord();
    object->SetRecord(record);
    record->owner = object;
    if (entity) core.BindControl(record, entity, mode);
    if (owner) *owner = object;
    return record;
  }

  std::vector<std::string> journal;
  EngineCore core;
};

TEST_F(EngineCoreTest, IdsStartAtOneAndUnknownKindsUseNoId) {
  EXPECT_EQ(core.CreateEntity(2, "bad", 0, 0, 1, 1, 0.0, 1, 0, 1.0), nullptr);
  for (UINT kind :
       {ENTITY_BASE, ENTITY_IMAGE, ENTITY_ANIMATION, ENTITY_CANVAS, ENTITY_PARTICLES, 256u, 512u, 1024u}) {
    Entity* e = core.CreateEntity(kind, "k", 0, 0, 1, 1, 0.0, 1, 0, 1.0);
    ASSERT_NE(e, nullptr) << kind;
    EXPECT_EQ(e->GetKind(), kind);
  }
  EXPECT_EQ(core.FindEntity(1)->GetKind(), ENTITY_BASE);
  EXPECT_EQ(core.GetEntityCount(), 8);
  EXPECT_EQ(core.CreateControlRecord()->id, 1u);
  EXPECT_EQ(core.NextApplyId(), 1u);
  EXPECT_EQ(core.NextEventId(), 1u);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(EngineCoreTest, ApplyAndEventIdsPastTwoBillionWarnAndAreStillHandedOut) {
  core.SeedIds(0, 1999999999u, 2000000000u, 0);
  EXPECT_EQ(core.NextApplyId(), 2000000000u);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(core.NextApplyId(), 2000000001u);
  EXPECT_EQ(core.NextEventId(), 2000000001u);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Apply数量超过2亿，警戒!", "Event数量超过2亿，警戒!"}));
}

TEST_F(EngineCoreTest, SecondBindingLogsTheConflictAndUnbindsTheFirstControl) {
  Entity* e = Make();
  ControlRecord* first = core.CreateControlRecord();
  first->SetEventCommand(8, 1234);
  ASSERT_EQ(core.BindControl(first, e, 0), 1);
  EXPECT_EQ(e->IsHitTestable(), 1);  // a bound event makes the entity hit-testable
  ControlRecord* second = core.RequestControl(e->GetId(), 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(e->GetBoundControl(), second->id);
  EXPECT_EQ(first->entityId, 0u);
  EXPECT_EQ(first->entity, nullptr);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"控件申请冲突，申请绑定实体已被其他控件绑定!",
                                                  "强制解除原有绑定，可能造成逻辑错误，care!"}));
}

TEST_F(EngineCoreTest, FailuresWriteTheirLinesAndReturnZero) {
  Entity* e = Make();
  EXPECT_EQ(core.BindControl(nullptr, e, 0), 0);
  EXPECT_EQ(core.BindControl(core.CreateControlRecord(), nullptr, 0), 0);
  EXPECT_EQ(core.RequestControl(999, 0), nullptr);
  EXPECT_EQ(core.UnbindControl(999u), 0);
  EXPECT_EQ(core.AddChildControl(999, 1), 0);
  EXPECT_EQ(core.AddChildControl(1, 999), 0);
  EXPECT_EQ(core.DeleteControl(999), 0);
  EXPECT_EQ(core.LinkChildEntity(999, e->GetId(), 0), 0);
  EXPECT_EQ(core.LinkChildEntity(e->GetId(), 999, 0), 0);
  EXPECT_EQ(core.UnlinkChildEntity(999, e->GetId()), 0);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"控件绑定失败，控件不存在", "控件绑定失败，指定实体不能为空",
                                      "控件申请失败，未能获取指定实体", "控件解除失败，控件不存在",
                                      "控件添加错误：父控件不存在", "控件添加错误：子控件不存在",
                                      "控件删除错误：目标控件不存在", "添加子实体错误，父体不存在",
                                      "添加子实体错误，子体不存在", "去除子实体错误，父体不存在"}));
  ControlRecord* parent = core.CreateControlRecord();
  ControlRecord* child = core.CreateControlRecord();
  EXPECT_EQ(core.AddChildControlRecord(parent, child), ENGINE_OK);
  EXPECT_EQ(child->parentId, parent->id);
}

TEST_F(EngineCoreTest, ControlAndEntityDieTogetherUnderMode144) {
  int deleted = 0;
  // Deleting the control deletes its entity and its owner object.
  Entity* a = Make();
  const UINT aId = a->GetId();
  ControlRecord* ca = Control(a, 144, nullptr, &deleted);
  const UINT caId = ca->id;
  EXPECT_EQ(core.DeleteControl(caId), 1);
  EXPECT_EQ(core.FindEntity(aId), nullptr);
  EXPECT_EQ(core.FindControl(caId), nullptr);
  EXPECT_EQ(deleted, 1);
  // Deleting the entity deletes its control and its owner object.
  Entity* b = Make();
  const UINT bId = b->GetId();
  const UINT cbId = Control(b, 144, nullptr, &deleted)->id;
  core.DeleteEntity(bId);
  EXPECT_EQ(core.FindControl(cbId), nullptr);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(core.GetObjectCount(), 0);
  // Without those bits each survives the other.
  Entity* c = Make();
  const UINT cId = c->GetId();
  ControlRecord* cc = Control(c, 0, nullptr, &deleted);
  const UINT ccId = cc->id;
  core.DeleteEntity(cId);
  ASSERT_NE(core.FindControl(ccId), nullptr);
  EXPECT_EQ(core.FindControl(ccId)->entityId, 0u);
  Entity* d = Make();
  const UINT dId = d->GetId();
  core.BindControl(core.FindControl(ccId), d, 0);
  core.DeleteControl(ccId);
  ASSERT_NE(core.FindEntity(dId), nullptr);
  EXPECT_EQ(core.FindEntity(dId)->GetBoundControl(), 0u);
  EXPECT_EQ(deleted, 3);
}

TEST_F(EngineCoreTest, OwnedChildrenDieWithTheParentAndOthersAreLetGo) {
  Entity* parent = Make();
  Entity* owned = Make();
  Entity* loose = Make();
  const UINT p = parent->GetId(), o = owned->GetId(), l = loose->GetId();
  EXPECT_EQ(core.LinkChildEntity(p, o, LINK_OWNED | LINK_REDRAW), 1);
  EXPECT_EQ(core.LinkChildEntity(p, l, LINK_VISIBILITY), 2);
  core.DeleteEntity(p);
  EXPECT_EQ(core.FindEntity(p), nullptr);
  EXPECT_EQ(core.FindEntity(o), nullptr);
  ASSERT_NE(core.FindEntity(l), nullptr);
  EXPECT_EQ(core.FindEntity(l)->GetParent(), nullptr);
}

TEST_F(EngineCoreTest, AnOwnedLinkToAMissingEntityIsDroppedInsteadOfLoopingForEver) {
  Entity* parent = Make();
  Entity* child = Make();
  const UINT p = parent->GetId(), c = child->GetId();
  // A link to an entity outside the registry: deleting its id finds nothing.
  Entity stray;
  stray.SetId(4242);
  parent->AddChild(&stray, LINK_OWNED);
  core.LinkChildEntity(p, c, LINK_OWNED);
  core.DeleteEntity(p);  // returns: the dead link is dropped and the real child still goes
  EXPECT_EQ(core.FindEntity(p), nullptr);
  EXPECT_EQ(core.FindEntity(c), nullptr);

  Entity* keeper = Make();
  Entity strayToo;
  strayToo.SetId(4343);
  keeper->AddChild(&strayToo, 0);
  EXPECT_EQ(core.UnlinkChildEntity(keeper->GetId(), 4343), 0);
  EXPECT_EQ(keeper->GetLinkCount(), 0u);
}

TEST_F(EngineCoreTest, AnObjectMayDeleteItsOwnControlWhileItsEventIsDelivered) {
  RecordingObject* owner = nullptr;
  int deleted = 0;
  Entity* e = Make();
  const UINT eId = e->GetId();
  ControlRecord* record = Control(e, 144, &owner, &deleted);
  const UINT id = record->id;
  owner->onEvent = [this, id](ControlEvent*) { core.DeleteControl(id); };
  void* arg = EngineObject::NewArgBlock(8);
  EXPECT_EQ(core.SendControlCommand(id, 500, arg, 0), 1);
  EXPECT_FALSE(ResourceManager::Instance().HoldsMemRes(arg));  // freed by the answer 1
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(core.FindControl(id), nullptr);
  EXPECT_EQ(core.FindEntity(eId), nullptr);
}

TEST_F(EngineCoreTest, CommandsQueueFirstInFirstOutAndDeliverNowWithATarget) {
  EXPECT_EQ(core.PushSystemCallback(0, nullptr), 0);
  EXPECT_EQ(core.GetSystemCallbackCount(), 0);
  RecordingObject* owner = nullptr;
  ControlRecord* record = Control(nullptr, 0, &owner);
  core.PushSystemCallback(100, nullptr);
  core.SendControlCommand(record->id, 101, nullptr, 1);                // mode 1: queued with its target
  core.FireControlCommand(SystemCallback{102, nullptr, 0}, 0);         // no target: queued
  EXPECT_EQ(core.SendControlCommand(record->id, 103, nullptr, 0), 1);  // delivered now
  EXPECT_EQ(owner->events, (std::vector<UINT>{103}));
  EXPECT_EQ(core.GetSystemCallbackCount(), 3);
  SystemCallback a = core.PopSystemCallback(), b = core.PopSystemCallback(), c = core.PopSystemCallback();
  EXPECT_EQ(a.command, 100u);
  EXPECT_EQ(b.command, 101u);
  EXPECT_EQ(b.target, record->id);
  EXPECT_EQ(c.command, 102u);
  EXPECT_EQ(core.PopSystemCallback().command, 0u);
  EXPECT_EQ(core.SendControlCommand(record->id, 0, nullptr, 0), 0);
}

TEST_F(EngineCoreTest, ArgumentBlocksAreFreedOnceWhoeverMadeThem) {
  ResourceManager& rm = ResourceManager::Instance();
  rm.AddRef();
  RecordingObject* owner = nullptr;
  ControlRecord* record = Control(nullptr, 0, &owner);
  // A block of the resource manager freed after delivery goes back to the manager, so its
  // final release does not free it again.
  void* block = EngineObject::NewArgBlock(77);
  EXPECT_EQ(static_cast<std::int32_t*>(block)[3], 77);
  EXPECT_TRUE(rm.HoldsMemRes(block));
  core.SendControlCommand(record->id, 200, block, 0);
  EXPECT_FALSE(rm.HoldsMemRes(block));
  // A block kept by the handler (answer 0) stays with the manager until its final release.
  owner->answer = 0;
  void* kept = EngineObject::NewArgBlock(1);
  core.SendControlCommand(record->id, 201, kept, 0);
  EXPECT_TRUE(rm.HoldsMemRes(kept));
  rm.ReleaseAll();
  EXPECT_FALSE(rm.HoldsMemRes(kept));
  // A plain block for an unknown target is not freed: the sender still owns it.
  void* plain = std::malloc(4);
  EXPECT_EQ(core.SendControlCommand(9999, 202, plain, 0), 0);
  std::free(plain);
}

// One rule for every typed argument, delivered now or through the queue: a non-zero answer
// releases it, a snapshot goes whatever the answer (and for a missing target), a borrowed
// pointer never. Blocks of the resource manager and snapshots show whether they went.
TEST_F(EngineCoreTest, TypedArgumentsFollowOneReleaseRule) {
  enum class Kind { kMemRes, kBorrowed, kSnapshot };
  struct Case {
    const char* name;
    Kind kind;
    int answer;
    bool knownTarget;
    bool queued;
    bool released;
  };
  const Case cases[] = {
      {"block, answer 1", Kind::kMemRes, 1, true, false, true},
      {"block, answer 0", Kind::kMemRes, 0, true, false, false},
      {"block, missing target", Kind::kMemRes, 1, false, false, false},
      {"block through the queue", Kind::kMemRes, 1, true, true, true},
      {"borrowed, answer 1", Kind::kBorrowed, 1, true, false, false},
      {"borrowed through the queue", Kind::kBorrowed, 1, true, true, false},
      {"snapshot, answer 0", Kind::kSnapshot, 0, true, false, true},
      {"snapshot, missing target", Kind::kSnapshot, 0, false, false, true},
      {"snapshot through the queue", Kind::kSnapshot, 0, true, true, true},
  };
  ResourceManager& rm = ResourceManager::Instance();
  rm.AddRef();
  RecordingObject* owner = nullptr;
  ControlRecord* record = Control(nullptr, 0, &owner);
  std::int32_t state[30] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner->answer = c.answer;
    ArgBlock arg;
    if (c.kind == Kind::kSnapshot) {
      arg = core.ClassifyArg(core.NewMouseSnapshot(state, sizeof state));
      EXPECT_EQ(arg.release, ArgRelease::kSnapshot);
      EXPECT_EQ(arg.size, kMouseSnapshotSize);
    } else {
      arg = core.ClassifyArg(EngineObject::NewArgBlock(3));
      EXPECT_EQ(arg.release, ArgRelease::kMemRes);
      if (c.kind == Kind::kBorrowed) arg = ArgBlock::Borrowed(arg.data);
    }
    const UINT target = c.knownTarget ? record->id : 4711;
    EXPECT_EQ(core.SendCommand(target, 600, arg, c.queued ? 1 : 0), c.knownTarget ? 1 : 0);
    if (c.queued) {
      const QueuedCommand queued = core.PopCommand();
      EXPECT_EQ(queued.arg.release, arg.release);
      core.SendCommand(queued.target, queued.command, queued.arg, 0);
    }
    const bool held = c.kind == Kind::kSnapshot ? core.IsMouseSnapshot(arg.data) : rm.HoldsMemRes(arg.data);
    EXPECT_EQ(held, !c.released);
    if (held && c.kind != Kind::kSnapshot) rm.FreeMemRes(arg.data);
  }
  rm.ReleaseAll();
}

// A plain pointer that no allocator of the engine marked is the sender's: it is never freed,
// whatever the handler answers, delivered now or through the queue.
TEST_F(EngineCoreTest, PointersNothingMarkedStayWithTheirSender) {
  RecordingObject* owner = nullptr;
  ControlRecord* record = Control(nullptr, 0, &owner);
  std::int32_t word = 7;
  static char text[] = "constant";
  void* heap = std::malloc(16);
  for (void* arg : {static_cast<void*>(&word), static_cast<void*>(text), heap}) {
    EXPECT_EQ(core.ClassifyArg(arg).release, ArgRelease::kNone);
    EXPECT_EQ(core.SendControlCommand(record->id, 610, arg, 0), 1);
    EXPECT_EQ(core.SendControlCommand(record->id, 611, arg, 1), 1);
    const QueuedCommand queued = core.PopCommand();
    core.SendCommand(queued.target, queued.command, queued.arg, 0);
  }
  EXPECT_EQ(owner->events.size(), 6u);
  std::free(heap);  // still the sender's to free
}

TEST_F(EngineCoreTest, EngineSnapshotsAreFreedAfterDeliveryAndForAMissingTarget) {
  RecordingObject* owner = nullptr;
  ControlRecord* record = Control(nullptr, 0, &owner);
  owner->answer = 0;  // the handler keeps nothing, yet says "do not free"
  std::int32_t state[30] = {};
  state[3] = static_cast<std::int32_t>(record->id);
  void* snap = core.NewMouseSnapshot(state, sizeof state);
  EXPECT_TRUE(core.IsMouseSnapshot(snap));
  core.SendControlCommand(record->id, 37, snap, 0);
  EXPECT_FALSE(core.IsMouseSnapshot(snap));
  void* lost = core.NewMouseSnapshot(state, sizeof state);
  EXPECT_EQ(core.SendControlCommand(4711, 37, lost, 0), 0);
  EXPECT_FALSE(core.IsMouseSnapshot(lost));
}

TEST_F(EngineCoreTest, ModalBeginAndEndTellTheControlsConcerned) {
  RecordingObject *first = nullptr, *second = nullptr, *low = nullptr;
  Entity* e1 = Make(4);
  Entity* e2 = Make(4);
  Entity* e3 = Make(3);
  ControlRecord* c1 = Control(e1, 0, &first);
  ControlRecord* c2 = Control(e2, 0, &second);
  ControlRecord* c3 = Control(e3, 0, &low);
  EXPECT_EQ(core.BeginModal(c3->id), 0);  // not on the top layer: nothing
  EXPECT_EQ(core.GetModalControl(), 0u);
  EXPECT_EQ(core.GetSystemCallbackCount(), 0);

  EXPECT_EQ(core.BeginModal(c1->id), 1);
  EXPECT_EQ(first->events, (std::vector<UINT>{15}));
  // With no modal control before, the "end" went to the queue for the game.
  SystemCallback queued = core.PopSystemCallback();
  EXPECT_EQ(queued.command, 16u);
  EXPECT_EQ(queued.target, 0u);
  EXPECT_EQ(core.GetModalControl(), c1->id);

  core.BeginModal(c2->id);
  EXPECT_EQ(first->events, (std::vector<UINT>{15, 16}));
  EXPECT_EQ(second->events, (std::vector<UINT>{15}));
  EXPECT_EQ(core.GetModalControl(), c2->id);

  core.EndModal(c2->id);
  EXPECT_EQ(second->events, (std::vector<UINT>{15, 16}));
  EXPECT_EQ(first->events, (std::vector<UINT>{15, 16, 15}));
  EXPECT_EQ(core.GetModalControl(), c1->id);
  // Deleting a modal entity takes it off the stack.
  core.DeleteEntity(e1->GetId());
  EXPECT_EQ(core.GetModalControl(), 0u);
  EXPECT_TRUE(low->events.empty());
}

// The log settings file of earlier versions, in the current folder, goes when a core is made.
TEST(EngineCoreStart, RemovesTheOldLogSettingsFileOfTheCurrentFolder) {
  testsupport::TempDir dir;
  dir.Write("GameLog.ini", "[LOG]\nLevel=3\n");
  dir.Write("Other.ini", "x");
  std::error_code ec;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  { EngineCore core; }
  std::filesystem::current_path(before, ec);
  EXPECT_EQ(platform::ListDirectory(dir.Path()), (std::vector<std::string>{"Other.ini"}));
}

TEST_F(EngineCoreTest, FrameGateOpensOncePerInterval) {
  m_clock.SetTicks(1000);
  core.SetFrameInterval(30);
  EXPECT_EQ(core.FrameDue(), 1);
  m_clock.Advance(29);
  EXPECT_EQ(core.FrameDue(), 0);
  EXPECT_EQ(core.CurrentTime(), 1029u);
  m_clock.Advance(1);
  EXPECT_EQ(core.FrameDue(), 1);
  EXPECT_EQ(core.FrameDue(), 0);
}

TEST_F(EngineCoreTest, TeardownDeletesEveryControlWithItsOwnerAndEveryEntity) {
  int deleted = 0;
  Control(Make(), 144, nullptr, &deleted);
  Control(Make(), 0, nullptr, &deleted);
  Control(nullptr, 0, nullptr, &deleted);
  Make();
  core.Teardown();
  EXPECT_EQ(core.GetControlCount(), 0);
  EXPECT_EQ(core.GetEntityCount(), 0);
  EXPECT_EQ(core.GetObjectCount(), 0);
  EXPECT_EQ(deleted, 3);
}

}  // namespace

// Growing an array of the resource manager's blocks keeps the elements and hands the old block
// back to the manager, so nothing of it is left for the final release.
TEST(ResourceBlocks, GrowArrayMemResStaysWithTheManager) {
  ResourceManager& rm = ResourceManager::Instance();
  int count = 2;
  auto* words = static_cast<int*>(rm.NewMemRes(2 * sizeof(int)));
  ASSERT_NE(words, nullptr);
  words[0] = 7;
  words[1] = 9;
  const std::size_t held = rm.MemResCount();
  auto* grown = static_cast<int*>(GrowArrayMemRes(words, sizeof(int), &count, 0));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(grown[0], 7);
  EXPECT_EQ(grown[1], 9);
  EXPECT_EQ(grown[3], 0);
  EXPECT_TRUE(rm.HoldsMemRes(grown));
  EXPECT_EQ(rm.MemResCount(), held);  // the old block went back
  EXPECT_TRUE(rm.FreeMemRes(grown));
}
