// The facade's ready-made Applies, read back word by word from the core, and its resource and
// command services.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/resources/image_record.h"
#include "engine/resources/resource_manager.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/image/image_bytes.h"

namespace {

using imagetest::BmpFile;
using imagetest::Bytes;
using imagetest::InfoHeader;
using imagetest::Stride;

// Checks that requests made through an EngineObject arrive in the core with the right contents. A
// request returns an id and waits in the core's incoming queue until RunApplies hands it over;
// only then can FindApply see it, so tests of stored Applies run the core first and others only
// count the queue. The clock is faked and stands still, which lets an Apply be read before it has
// taken a step. The last test works on the process-wide ResourceManager instead, through static
// calls that need no core.
class FacadeTest : public enginetest::LoggedTest {
 protected:
  void SetUp() override {
    m_clock.SetTicks(10000);
    core.RunApplies();  // the engine clock's first reading
    // The table rows that pass an interval of 0 or -5 expect this 30 back as the default.
    core.SetFrameInterval(30);
    object.SetCore(&core);
    entity = core.CreateEntity(ENTITY_BASE, "e", 20, 20, 10, 10, 0.0, 1, 1, 1.0);
    entity->AddToScreen(core.GetScreen(), 2);
  }
  // Hands the incoming queue over without a step (the clock has not moved) and finds the Apply.
  const Apply* Started(UINT id) {
    core.RunApplies();
    return core.FindApply(id);
  }

  // Members are destroyed in reverse order, so object goes while the core it was given still
  // exists, and the fake clock in the base class outlives both.
  EngineCore core;
  EngineObject object;
  Entity* entity = nullptr;
  // Only its address is used, as a recognisable completion argument; the value is never read.
  int marker = 0;
};

TEST_F(FacadeTest, ReadyMadeAppliesBuildTheirWords) {
  void* arg = &marker;
  struct Case {
    const char* name;
    std::function<UINT(EngineObject&, Entity*)> request;
    ApplyCallback callback;  // null: finishes at its first step
    bool owned;
    UINT flags;
    int interval;
    // Expected entries of params.w by index; words not listed for a row are not checked.
    std::map<int, int> words;
    SystemCallback completion;
  } cases[] = {
      {"timed move, speed factor 0.05",
       [&](EngineObject& o, Entity* e) {
         // Fractions are stored as scaled integers: the 3 becomes 300 in word 7 (times 100) and
         // the factor 0.05 becomes 50 in word 10 (times 1000). The 0 after the factor selects the
         // default interval, and the final 1 sets APPLY_DELETE_OWNER.
         return o.MoveEntityTimed(e, 0, 70, 80, 3, 900, 5, 0.05, 0, 1, arg, 2, 1);
       },
       MoveTowardTick,
       true,
       APPLY_DELETE_OWNER,
       30,
       {{4, 70}, {5, 80}, {7, 300}, {8, 900}, {9, 5}, {10, 50}},
       {1, arg, 2}},
      {"timed move, interval below 1 is the default",
       [&](EngineObject& o, Entity* e) {
         return o.MoveEntityTimed(e, 0, 1, 2, 1, 0, 0, 0.0, -5, 0, nullptr, 0, 0);
       },
       MoveTowardTick,
       true,
       0,
       30,
       {{7, 100}, {10, 0}},
       {}},
      {"animated move",
       [&](EngineObject& o, Entity* e) { return o.MoveEntityAnimated(e, 0, 5, 6, 2, 50, 7, nullptr, 0); },
       MoveTowardTick,
       true,
       0,
       50,
       {{4, 5}, {5, 6}, {7, 200}, {8, 0}},
       {7, nullptr, 0}},
      {"wait",
       [&](EngineObject& o, Entity*) { return o.StartWait(1200, 9, arg, 3, 0); },
       WaitTick,
       false,
       0,
       30,
       {{1, 1200}},
       {9, arg, 3}},
      {"delayed command, interval as given",
       [&](EngineObject& o, Entity*) { return o.DelayedCommand(45, 4, nullptr, 0, 0); },
       nullptr,
       false,
       0,
       45,
       {},
       {4, nullptr, 0}},
      {"delete later",
       [&](EngineObject& o, Entity* e) { return o.DeleteEntityLater(e, 0, 6, 11, arg); },
       nullptr,
       true,
       APPLY_DELETE_OWNER,
       30,
       {},
       {11, arg, 6}},
      {"show",
       [&](EngineObject& o, Entity* e) { return o.ScheduleShow(e, 1, 0, 40, 12, arg, 0); },
       ShowHideTick,
       true,
       0,
       40,
       {{7, 1}},
       {12, arg, 0}},
      {"hide and delete",
       [&](EngineObject& o, Entity* e) { return o.ScheduleShow(e, 0, 0, 0, 0, nullptr, 1); },
       ShowHideTick,
       true,
       APPLY_DELETE_OWNER,
       30,
       {{7, 0}},
       {}},
      {"fade 0.1 to 1.0",
       [&](EngineObject& o, Entity* e) { return o.FadeEntity(e, 0.1, 1.0, 0, 0, 13, nullptr, 0, 5); },
       FadeTick,
       true,
       0,
       30,
       {{7, 10}, {8, 100}},
       {13, nullptr, 5}},
      {"fade out and delete",
       [&](EngineObject& o, Entity* e) { return o.FadeEntity(e, -0.25, 0.0, 0, 20, 0, nullptr, 1, 0); },
       FadeTick,
       true,
       APPLY_DELETE_OWNER,
       20,
       {{7, -25}, {8, 0}},
       {}},
      {"resize",
       [&](EngineObject& o, Entity* e) {
         // The start size 10 x 10 is not among the expected words, because it is applied to the
         // entity during the call; words 7 and 8 hold the end size 50 x 20. The completion keeps
         // its arg even with command 0.
         return o.ResizeEntityAnimated(e, 10, 10, 50, 20, 8, 0, 0, 0, 0, arg, 0);
       },
       ResizeTick,
       true,
       0,
       30,
       {{7, 50}, {8, 20}, {9, 8}, {10, 0}},
       {0, arg, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UINT id = c.request(object, entity);
    ASSERT_NE(id, 0u);
    const Apply* a = Started(id);
    ASSERT_NE(a, nullptr);
    // For a named callback both sides are true only if the Apply holds exactly that one. For a
    // null entry the right side is false, so the Apply must hold some callback that is not null.
    EXPECT_EQ(a->callback == c.callback, c.callback != nullptr);
    EXPECT_EQ(a->ownerId, c.owned ? entity->GetId() : 0u);
    // The mask leaves other flag bits out of the comparison.
    EXPECT_EQ(a->flags & APPLY_DELETE_OWNER, c.flags);
    // The level is 2 for the wait and the delayed command as well, although those have no owner.
    EXPECT_EQ(a->level, 2u);
    EXPECT_EQ(a->startWord, 0u);
    EXPECT_EQ(a->tag, 0u);
    EXPECT_EQ(a->params.w[ApplyParams::kInterval], c.interval);
    for (const auto& [word, value] : c.words) EXPECT_EQ(a->params.w[word], value) << "word " << word;
    EXPECT_EQ(a->params.completion.command, c.completion.command);
    EXPECT_EQ(a->params.completion.arg, c.completion.arg);
    EXPECT_EQ(a->params.completion.target, c.completion.target);
    core.Teardown();  // clears the Applies; the entity goes too
    // The old pointer is dead after Teardown. The requests take the entity as a parameter rather
    // than capturing it, so the next row works on this new one. The frame interval is not set
    // again, yet later rows still expect 30.
    entity = core.CreateEntity(ENTITY_BASE, "e", 20, 20, 10, 10, 0.0, 1, 1, 1.0);
    entity->AddToScreen(core.GetScreen(), 2);
  }
}

TEST_F(FacadeTest, NullEntitiesAreRefusedWithoutAnId) {
  EXPECT_EQ(object.MoveEntityTimed(nullptr, 0, 0, 0, 1, 0, 0, 0.0, 0, 0, nullptr, 0, 0), 0u);
  EXPECT_EQ(object.MoveEntityAnimated(nullptr, 0, 0, 0, 1, 0, 0, nullptr, 0), 0u);
  EXPECT_EQ(object.DeleteEntityLater(nullptr, 0, 0, 1, nullptr), 0u);
  // A refused call must leave nothing in the queue, so the null check has to come before anything
  // is posted.
  EXPECT_EQ(core.GetIncomingCount(), 0);
}

TEST_F(FacadeTest, ResizeJumpsToTheStartSizeAtOnce) {
  object.ResizeEntityAnimated(entity, 10, 12, 50, 20, 8, 0, 0, 0, 0, nullptr, 0);
  EXPECT_EQ(entity->GetWidth(), 10);
  // The fixture's entity is already 10 wide, so the height going from 10 to 12 is what proves the
  // jump. RunApplies is not called, so no animation step can have done it.
  EXPECT_EQ(entity->GetHeight(), 12);
}

// A move without a tag replaces what the entity was doing; with a tag it joins the chain.
TEST_F(FacadeTest, UntaggedMoveCancelsTheEntitysAppliesFirst) {
  const UINT fade = object.FadeEntity(entity, 0.1, 1.0, 0, 0, 0, nullptr, 0, 0);
  const UINT tag = object.NextEventId();
  const UINT chained = object.MoveEntityAnimated(entity, 0, 1, 1, 1, 0, 0, nullptr, 0);
  // Only acceptance of the tagged request is checked here; what becomes of the show after the
  // cancel is left open.
  EXPECT_NE(object.ScheduleShow(entity, 1, tag, 0, 0, nullptr, 0), 0u);
  EXPECT_EQ(object.IsApplyActive(tag), 0);  // still in the incoming queue
  const UINT move = object.MoveEntityTimed(entity, 0, 5, 5, 1, 0, 0, 0.0, 0, 0, nullptr, 0, 0);
  // One run takes in everything asked for so far. The fade and the first move were never active
  // before it, yet both are gone, while the last move survives: its cancel must take effect before
  // the move itself is added.
  core.RunApplies();
  EXPECT_EQ(core.FindApply(fade), nullptr);
  EXPECT_EQ(core.FindApply(chained), nullptr);
  EXPECT_NE(core.FindApply(move), nullptr);
  // A tag never handed out is refused by the checked request.
  EXPECT_EQ(object.StartWait(10, 0, nullptr, 0, tag + 100), 0u);
}

TEST_F(FacadeTest, CancelAndSuspendPostEvents) {
  EXPECT_EQ(object.CancelApplies(entity->GetId(), 3, 1), 1);
  // No Apply with id 7 exists, and the call still succeeds: the request is only queued here, not
  // looked up.
  EXPECT_EQ(object.SuspendApply(7, 0), ENGINE_OK);
  EXPECT_EQ(core.GetIncomingCount(), 2);
}

TEST_F(FacadeTest, CommandsGoThroughTheCore) {
  SystemCallback record{500, nullptr, 0};
  EXPECT_EQ(object.FireCommand(&record, 0), 1);
  EXPECT_EQ(object.FireCommand(nullptr, 0), 0);
  EXPECT_EQ(object.SendControlCommand(501, nullptr, 0, 0), 1);  // no target: queued
  EXPECT_EQ(object.SendControlCommand(0, nullptr, 0, 0), 0);
  EXPECT_EQ(core.PopSystemCallback().command, 500u);
  // Commands come out in the order they went in. Had the null record fired in between queued
  // anything, it would show up here ahead of 501.
  EXPECT_EQ(core.PopSystemCallback().command, 501u);
  EXPECT_EQ(core.PopSystemCallback().command, 0u);
}

// Frames are stacked vertically; an unknown picture or one without frames gives zero words.
TEST_F(FacadeTest, ImageFramesWrapAndUnknownPicturesGiveZeros) {
  ResourceManager& rm = ResourceManager::Instance();
  InfoHeader header;
  header.width = 16;
  header.height = 128;
  // A 16-pixel row at 24 bits takes 48 bytes, so the pixel data is 48 * 128 = 6144 bytes.
  const Bytes bmp = BmpFile(header, {}, std::vector<std::uint8_t>(Stride(16, 24) * 128, 0x40));
  m_dir.Write("frames.bmp", std::string(bmp.Data().begin(), bmp.Data().end()));
  const std::string path = m_dir.Path() + "/frames.bmp";
  const UINT id = rm.RegisterResource(path.c_str(), "frames", ".imge", true, 0);
  ASSERT_NE(id, 0u);
  ImageRecord* image = rm.GetImage(id);
  ASSERT_NE(image, nullptr);
  image->height = 32;  // read as four stacked frames of 32 rows
  struct Case {
    const char* name;
    UINT id;
    int frames;
    int frame;
    // Expected top row of the frame. Frame 7 of 4 wraps to 7 % 4 = 3, and 3 * 32 rows gives 96.
    int y;
    // Also false for a registered picture without frames, since its answer is all zeros too, the
    // id included.
    bool known;
  } cases[] = {
      {"frame 7 of 4", id, 4, 7, 96, true},
      {"frame 0", id, 4, 0, 0, true},
      {"unknown picture", id + 1000, 4, 1, 0, false},
      {"no frames", id, 0, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes the registered record itself, so the count stays in force after the loop. A count of
    // 0 has to be caught before wrapping, as a remainder by zero is undefined.
    image->frameCount = static_cast<WORD>(c.frames);
    // The nines make sure that expected zeros were really written by the call and not just left
    // over.
    ImageFrameRef ref{9, 9, 9, 9, 9, nullptr};
    EngineObject::GetImageFrame(&ref, c.id, c.frame);
    EXPECT_EQ(ref.id, c.known ? id : 0u);
    EXPECT_EQ(ref.y, c.y);
    EXPECT_EQ(ref.width, c.known ? 16 : 0);
    EXPECT_EQ(ref.height, c.known ? 32 : 0);
  }
  image->frameCount = 4;
  const UINT ids[] = {0, id, 0};
  // Index 1 holds the real id, so a range that included its end would release the picture here.
  EngineObject::ReleaseResources(ids, 1, 1);  // from = to releases nothing
  EXPECT_NE(EngineObject::GetImageInfo(id), nullptr);
  // The end index 3 is one past the last element, and the zero ids around the real one are passed
  // over. The image pointer must not be used from here on.
  EngineObject::ReleaseResources(ids, 0, 3);
  EXPECT_EQ(EngineObject::GetImageInfo(id), nullptr);
}

}  // namespace
