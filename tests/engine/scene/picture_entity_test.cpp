// Image and frame-animation entities, and the frame callback that steps them, on pictures made
// here and found through a test lookup.
#include "engine/scene/picture_entity.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "engine/scene/apply.h"

namespace {

// Holds plain pointers into the records of living FramedPicture objects. Their constructors add
// the entries and their destructors remove them, so an id resolves only while its picture is in
// scope.
std::map<UINT, const ImageRecord*> g_pictures;
// An id with no entry gives nullptr, which is how the tests using id 404 get an entity whose
// picture cannot be found.
const ImageRecord* Lookup(UINT id) {
  auto found = g_pictures.find(id);
  return found == g_pictures.end() ? nullptr : found->second;
}

// A true-colour picture of frames stacked vertically, with optional durations.
struct FramedPicture {
  // With frames at 0 the frame count is the number of durations. A nonzero value overrides it, so
  // {} with 3 makes three frames that carry no durations.
  FramedPicture(UINT id, int w, int h, const std::vector<UINT>& durations, int frames = 0) {
    const int count = frames ? frames : static_cast<int>(durations.size());
    pixels.assign(static_cast<std::size_t>(w) * h * count, 0xFF808080u);
    // The record gets a pointer into this member copy, not into the caller's vector, so the
    // durations live as long as the picture.
    values = durations;
    record.id = id;
    record.width = static_cast<WORD>(w);
    record.height = static_cast<WORD>(h);
    record.frameCount = static_cast<WORD>(count);
    record.pixels = reinterpret_cast<BYTE*>(pixels.data());
    record.pixelBytes = static_cast<UINT>(pixels.size() * 4);
    // The flag depends on durations being present, not on their values: {0, 0, 0} sets it, an
    // empty list leaves it clear.
    if (!values.empty()) {
      record.flags |= IMGF_FRAME_VALUES;
      record.frameValues = values.data();
    }
    // The map stores the address of a member, so a FramedPicture must stay where it was built; a
    // copy would also erase the id when destroyed. Two living pictures must not share an id, since
    // the later one replaces the entry and either destructor removes it.
    g_pictures[id] = &record;
  }
  ~FramedPicture() { g_pictures.erase(record.id); }
  std::vector<std::uint32_t> pixels;
  std::vector<UINT> values;
  ImageRecord record;
};

class PictureEntityTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPictureLookup(&Lookup); }
  // Runs after the test body, whose local pictures are gone by then, and before the fixture's
  // members are destroyed. The entities in pool are therefore released with no lookup set.
  void TearDown() override { SetPictureLookup(nullptr); }
  // An image entity showing frame 0 of picture id (frames of h rows).
  Entity& Image(UINT id, int w = 8, int h = 8) {
    Entity& e = pool.emplace_back(ENTITY_IMAGE, KindReleaseFunction(ENTITY_IMAGE));
    e.Init(50, 50, w, h, 0.0, 1, 1, 1.0);
    ImageEntity::SetImage(&e, id, 0, 0, w, h, 0xFF00FF);
    return e;
  }
  // The tests pass a fresh description together with ANIM_OWNS_DESCS, which hands the chain to the
  // entity; they must not free it themselves afterwards.
  Entity& Animation(AnimationDesc* d, double speed, UINT flags) {
    Entity& e = pool.emplace_back(ENTITY_ANIMATION, KindReleaseFunction(ENTITY_ANIMATION));
    e.Init(50, 50, 10, 10, 0.0, 1, 1, 1.0);
    AnimationEntity::Setup(&e, d, speed, flags);
    return e;
  }
  // A deque because emplace_back at its end leaves references to earlier elements valid, and the
  // helpers return such references.
  std::deque<Entity> pool;
};

TEST_F(PictureEntityTest, FramesByTimeAndDurations) {
  // The frames begin at 0, 100, 300 and 400 ms, and one run lasts 500 ms.
  FramedPicture pic(7, 8, 8, {100, 200, 100, 100});
  Entity& e = Image(7);
  EXPECT_EQ(ImageEntity::GetFrameCount(&e), 4u);
  struct Case {
    DWORD t;
    UINT result, frame;
  };
  // From frame 0: 250 ms in shows frame 1 (200 ms long); 550 is 50 into the second run: frame 0.
  const Case cases[] = {{250, 200, 1}, {260, 0, 1}, {550, 100, 0}, {0, 0, 0}, {450, 100, 3}};
  // The cases share one entity and depend on their order, because the result is the new frame's
  // duration only when the frame changes. 260 follows 250 within frame 1 and so gives 0, while 450
  // moves from frame 0 to frame 3 and gives 100.
  for (const Case& c : cases) {
    EXPECT_EQ(ImageEntity::SetFrameAtTime(&e, c.t), c.result) << c.t;
    EXPECT_EQ(ImageEntity::GetFrame(&e), c.frame) << c.t;
  }
  // The last case left frame 3 showing. Frames are stacked vertically, so its source row is the
  // frame index times the height of 8.
  EXPECT_EQ(ImageEntity::Info(&e)->sy, 3 * 8);
  // The end frame is excluded: frames 1 and 2 last 200 + 100. An end of 4 is past the last index
  // and gives 0, not the sum of all four.
  EXPECT_EQ(ImageEntity::GetDurationBetween(&e, 1, 3), 300u);
  EXPECT_EQ(ImageEntity::GetDurationBetween(&e, 3, 3), 0u);
  EXPECT_EQ(ImageEntity::GetDurationBetween(&e, 0, 4), 0u);
  EXPECT_EQ(ImageEntity::GetTotalDuration(&e), 500u);
  EXPECT_EQ(ImageEntity::SetFrame(&e, 5), 200u);  // 5 mod 4
  EXPECT_EQ(ImageEntity::GetFrame(&e), 1u);
  EXPECT_EQ(ImageEntity::SetFrame(&e, 0x10002), 100u);  // only the low 16 bits count
  EXPECT_EQ(ImageEntity::GetFrame(&e), 2u);
  // Goes from frame 2 to frame 3, then wraps to frame 0; both last 100 ms.
  EXPECT_EQ(ImageEntity::NextFrame(&e), 100u);
  EXPECT_EQ(ImageEntity::NextFrame(&e), 100u);
  EXPECT_EQ(ImageEntity::GetFrame(&e), 0u);
}

TEST_F(PictureEntityTest, PicturesWithoutDurationsOrWithZeroDurationsUse100MsFrames) {
  for (const std::vector<UINT>& durations : {std::vector<UINT>{}, std::vector<UINT>{0, 0, 0}}) {
    FramedPicture pic(9, 4, 4, durations, 3);
    Entity& e = Image(9, 4, 4);
    // The stored 0 is reported as it is, while a picture without durations reports 100. Only the
    // choice of a frame by time treats both alike, as the next checks show.
    EXPECT_EQ(ImageEntity::GetFrameDuration(&e, 1), durations.empty() ? 100u : 0u);
    ImageEntity::SetFrameAtTime(&e, 150);
    EXPECT_EQ(ImageEntity::GetFrame(&e), 1u);
    ImageEntity::SetFrameAtTime(&e, 299);
    EXPECT_EQ(ImageEntity::GetFrame(&e), 2u);
    // Three frames of 100 ms make a run of 300, so 300 is already the start of the next run.
    ImageEntity::SetFrameAtTime(&e, 300);
    EXPECT_EQ(ImageEntity::GetFrame(&e), 0u);
  }
}

TEST_F(PictureEntityTest, FrameOperationsWithoutAPictureDoNothing) {
  Entity& e = Image(404);
  EXPECT_EQ(ImageEntity::GetFrameCount(&e), 0u);
  EXPECT_EQ(ImageEntity::SetFrame(&e, 2), 0u);
  EXPECT_EQ(ImageEntity::NextFrame(&e), 0u);
  EXPECT_EQ(ImageEntity::SetFrameAtTime(&e, 100), 0u);
  EXPECT_EQ(ImageEntity::GetFrameDuration(&e, 0), 0u);
  // Unlike e, this entity was never given an image at all, not even one with an unknown id.
  Entity plain;
  EXPECT_EQ(ImageEntity::SetFrame(&plain, 1), 0u);
}

// A description of n frames of the given durations from picture 1.
AnimationDesc* Desc(const std::vector<UINT>& durations, UINT firstX = 0) {
  // The caller owns the result until an entity takes it over. InitStrip sets every duration to 0
  // and places the frames at sx 0, 10, 20 and so on; the loop then fills in the durations.
  AnimationDesc* d = NewAnimationDesc();
  AnimationDesc::InitStrip(d, static_cast<UINT>(durations.size()), 1, 10, 10, 0);
  for (std::size_t i = 0; i < durations.size(); ++i) {
    d->frames[i].duration = durations[i];
    // Shifting sx lets a test tell from the state's sx which description of a chain is showing.
    d->frames[i].sx += firstX;
  }
  return d;
}

TEST_F(PictureEntityTest, InitStripCutsFramesSideBySide) {
  AnimationDesc* d = NewAnimationDesc();
  // Linked to itself so that the check for nullptr below proves InitStrip clears the link.
  d->next = d;
  AnimationDesc::InitStrip(d, 3, 42, 16, 12, 80);
  ASSERT_EQ(d->frameCount, 3u);
  EXPECT_EQ(d->frames[2].picture, 42u);
  EXPECT_EQ(d->frames[2].sx, 32u);
  EXPECT_EQ(d->frames[2].sy, 0u);
  EXPECT_EQ(d->frames[2].duration, 80u);
  // InitStrip leaves the total at 0 although each frame has 80 ms; ComputeTotal has to run after
  // the durations are final to get 3 * 80.
  EXPECT_EQ(d->total, 0u);
  EXPECT_EQ(d->next, nullptr);
  d->ComputeTotal();
  EXPECT_EQ(d->total, 240u);
  AnimationDesc::InitStrip(d, 1, 43, 16, 12, 5);  // the old frame array is freed (the leak checker sees it)
  EXPECT_EQ(d->frameCount, 1u);
  // No entity took this description, so the test frees it.
  FreeAnimationDesc(d);
}

TEST_F(PictureEntityTest, AnimationAtSpeedTwoEndsAtHalfTheTime) {
  Entity& e = Animation(Desc({250, 250, 500}), 2.0, ANIM_PLAYING | ANIM_OWNS_DESCS);
  AnimationState* s = AnimationEntity::State(&e);
  EXPECT_EQ(s->Advance(1000), ANIM_SHOWING);  // the first call starts the pass
  // (1200 - 1000) * 2 = 400, which lies in frame 1's span from 250 to 500.
  EXPECT_EQ(s->Advance(1200), ANIM_SHOWING);  // 400 ms of animation: frame 1
  EXPECT_EQ(s->frameIndex, 1u);
  EXPECT_EQ(s->sx, 10u);
  // 499 * 2 = 998 is still inside the last frame; one millisecond later the doubled time reaches
  // the total of 1000 and the pass ends.
  EXPECT_EQ(s->Advance(1499), ANIM_SHOWING);
  EXPECT_EQ(s->frameIndex, 2u);
  EXPECT_EQ(s->Advance(1500), ANIM_ENDED);
  EXPECT_EQ(s->running, 0u);
  EXPECT_FALSE(AnimationEntity::IsPlaying(&e));
}

TEST_F(PictureEntityTest, PausingResumesAtTheStartOfTheCurrentFrame) {
  Entity& e = Animation(Desc({100, 100, 100}), 1.0, ANIM_PLAYING | ANIM_OWNS_DESCS);
  AnimationState* s = AnimationEntity::State(&e);
  s->Advance(5000);
  s->Advance(5150);  // in frame 1, which began at 100
  ASSERT_EQ(s->frameIndex, 1u);
  // Clearing the flag directly leaves the rest of the state alone, so the pause is noticed by the
  // next Advance.
  s->flags &= ~ANIM_PLAYING;
  EXPECT_EQ(s->Advance(9000), ANIM_PAUSED);
  AnimationEntity::Play(&e);
  // Frame 1 gets its full 100 ms again, counted from the paused call at 9000: it still shows at
  // 9099 and gives way at 9100. The 50 ms it had already been shown before the pause are not
  // deducted.
  EXPECT_EQ(s->Advance(9099), ANIM_SHOWING);
  EXPECT_EQ(s->frameIndex, 1u);
  EXPECT_EQ(s->Advance(9100), ANIM_SHOWING);
  EXPECT_EQ(s->frameIndex, 2u);
}

TEST_F(PictureEntityTest, AChainWithLoopPlaysTheFirstOnceAndTheSecondForEver) {
  AnimationDesc* first = Desc({100, 100});
  // Its frames lie at sx 100 and 110, apart from the first description's 0 and 10.
  AnimationDesc* second = Desc({50, 50}, 100);
  first->next = second;
  Entity& e = Animation(first, 1.0, ANIM_PLAYING | ANIM_LOOP | ANIM_OWNS_DESCS);
  AnimationState* s = AnimationEntity::State(&e);
  s->Advance(1000);
  s->Advance(1150);
  EXPECT_EQ(s->desc, first);
  EXPECT_EQ(s->sx, 10u);
  // The first description lasts 200 ms, so 260 ms after the start is 60 ms into the second, in its
  // frame from 50 to 100.
  s->Advance(1260);  // 60 into the second description
  EXPECT_EQ(s->desc, second);
  EXPECT_EQ(s->sx, 110u);
  // Samples many passes of the 100 ms description at a step of 37, which does not divide it, so
  // the calls fall at varying points of a pass. None may report an end or go back to the first
  // description.
  for (DWORD t = 1300; t < 3000; t += 37) EXPECT_EQ(s->Advance(t), ANIM_SHOWING) << t;
  EXPECT_EQ(s->desc, second);
}

TEST_F(PictureEntityTest, EndingsRewindAndZeroLengthDescriptions) {
  struct Case {
    const char* name;
    std::vector<UINT> durations;
    UINT flags;
    int result;
  };
  const Case cases[] = {
      {"plain end", {100}, 0, ANIM_ENDED},
      {"rewound", {100}, ANIM_REWIND, ANIM_SHOWING},
      {"rewound and reported", {100}, ANIM_REWIND | ANIM_REPORT_WRAP, ANIM_WRAPPED},
      {"durations summing to 0 end at once, looping or not", {0, 0}, ANIM_LOOP, ANIM_ENDED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entity& e = Animation(Desc(c.durations), 1.0, ANIM_PLAYING | ANIM_OWNS_DESCS | c.flags);
    AnimationState* s = AnimationEntity::State(&e);
    const int first = s->Advance(100);
    // A description of length 0 ends at its first advance instead of looping for ever.
    EXPECT_EQ(c.durations[0] == 0 ? first : s->Advance(250), c.result);
    // Holds for all four cases: a rewound animation has stopped running too, even though its
    // result is ANIM_SHOWING or ANIM_WRAPPED.
    EXPECT_EQ(s->running, 0u);
  }
}

TEST_F(PictureEntityTest, SetAnimationWithNullKeepsTheOldOneAndOwnedChainsAreFreed) {
  Entity& e = Animation(Desc({100}), 1.0, ANIM_PLAYING | ANIM_OWNS_DESCS);
  AnimationDesc* kept = AnimationEntity::State(&e)->desc;
  // The same 999999 comes back here and when a description is accepted below, so the result does
  // not tell the two apart; the state's desc does.
  EXPECT_EQ(AnimationEntity::SetAnimation(&e, nullptr, 1.0, 0), 999999);
  EXPECT_EQ(AnimationEntity::State(&e)->desc, kept);
  // Another chain: the owned one is freed (the leak checker watches), the new one taken.
  AnimationDesc* next = Desc({30, 30});
  EXPECT_EQ(AnimationEntity::SetAnimation(&e, next, 1.0, ANIM_OWNS_DESCS), 999999);
  EXPECT_EQ(e.GetKindData()->width, 10);
  // Desc leaves the total at 0, so the 60 shows that SetAnimation computed it.
  EXPECT_EQ(AnimationEntity::State(&e)->desc->total, 60u);
}

// --- The frame callback ------------------------------------------------------------------------

TEST_F(PictureEntityTest, FrameAnimationModes) {
  FramedPicture pic(7, 8, 8, {100, 200, 100, 100});
  // Fixed answers for the callback. The interval of 30 is what word 3 must hold after a step that
  // changes no frame.
  struct Host : ApplyHost {
    int FireControlCommand(const SystemCallback&, int) override { return 1; }
    int FireLentCommand(const SystemCallback&, int) override { return 1; }
    UINT GetFrameInterval() const override { return 30; }
  } host;
  {
    SCOPED_TRACE("mode 1: three steps, three frames");
    Entity& e = Image(7);
    ApplyParams p = MakeApplyParams(1000, 30, 0, nullptr, 0);
    p.w[7] = 1;
    // Word 8 is the number of steps. The calls show frames 1, 2 and 3, and the third returns 1 in
    // the same step that shows its frame.
    p.w[8] = 3;
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 1030), 0);
    EXPECT_EQ(p.w[3], 200);  // the new frame's duration is the next interval
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 1230), 0);
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 1330), 1);
    EXPECT_EQ(ImageEntity::GetFrame(&e), 3u);
  }
  {
    SCOPED_TRACE("mode 3: one frame");
    Entity& e = Image(7);
    ApplyParams p = MakeApplyParams(1000, 30, 0, nullptr, 0);
    p.w[7] = 3;
    p.w[8] = 0x70002;
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 1030), 1);
    EXPECT_EQ(ImageEntity::GetFrame(&e), 2u);
  }
  {
    SCOPED_TRACE("mode 2: a time limit, elapsed into word 1");
    Entity& e = Image(7);
    ApplyParams p = MakeApplyParams(1000, 30, 0, nullptr, 0);
    p.w[7] = 2;
    p.w[8] = 300;
    // Elapsed time counts from this call at 2000, not from the 1000 given to MakeApplyParams, so
    // the limit of 300 is passed at 2301.
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 2000), 0);  // the first step sets the start
    EXPECT_EQ(p.w[2], 2000);
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 2250), 0);
    EXPECT_EQ(p.w[1], 250);
    EXPECT_EQ(ImageEntity::GetFrame(&e), 1u);
    EXPECT_EQ(p.w[3], 200);
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 2260), 0);
    EXPECT_EQ(p.w[3], 30);  // no change of frame: the frame interval
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 2301), 1);
  }
  {
    SCOPED_TRACE("mode 0: a time limit shows the last frame");
    Entity& e = Image(7);
    ApplyParams p = MakeApplyParams(1000, 30, 0, nullptr, 0);
    // In mode 0 word 1 is the limit itself, whereas mode 2 writes the elapsed time there and takes
    // its limit from word 8.
    p.w[1] = 400;
    FrameAnimationTick(&e, &p, &host, 2000);
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 2401), 1);
    EXPECT_EQ(ImageEntity::GetFrame(&e), 3u);
  }
  {
    SCOPED_TRACE("mode 0: word 8 counts every step at the last frame");
    Entity& e = Image(7);
    ApplyParams p = MakeApplyParams(1000, 30, 0, nullptr, 0);
    p.w[8] = 2;
    FrameAnimationTick(&e, &p, &host, 2000);
    // 450 ms in is frame 3, but arriving there does not count: word 8 goes down only on steps that
    // find the last frame already showing. The two steps after it end the request within a single
    // showing of that frame.
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 2450), 0);  // reaches frame 3
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 2460), 0);  // at the last frame: 2 -> 1
    EXPECT_EQ(p.w[8], 1);
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 2470), 1);  // again at the last frame: ends
  }
  {
    SCOPED_TRACE("without a picture, mode 0 ends at once");
    Entity& e = Image(404);
    ApplyParams p = MakeApplyParams(1000, 30, 0, nullptr, 0);
    // Neither a time limit nor a count is set, yet the very first step returns 1, so a request on
    // an entity without frames does not stay active.
    EXPECT_EQ(FrameAnimationTick(&e, &p, &host, 2000), 1);
  }
}

}  // namespace
