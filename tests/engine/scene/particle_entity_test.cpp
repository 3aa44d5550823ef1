#include "engine/scene/particle_entity.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/scene/apply.h"
#include "engine/scene/screen.h"
#include "platform/base/clock.h"

namespace {

// A counter instead of rand(): 0, 1, 2, ...
class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.SetTicks(1000);
    SetParticleRandom([this] { return next++; });
    picture.assign(4 * 3, 0);
    for (int i = 0; i < 12; ++i) picture[i] = 0xFF000000u | i;
    source = ParticleSourcePicture{picture.data(), 4, 3, 0};
    e.Init(100, 50, 2, 2, 0.0, 1, 1, 1.0);
    e.SetId(3);
  }
  void TearDown() override { SetParticleRandom(nullptr); }

  platform::FakeClock clock;
  platform::ScopedTimeSource time{&clock};
  int next = 0;
  std::vector<std::uint32_t> picture;
  ParticleSourcePicture source;
  Entity e{ENTITY_PARTICLES};
};

TEST_F(ParticleTest, SetupCopiesTheRectangleClippedToThePicture) {
  EXPECT_FALSE(ParticleEntity::Setup(e, 5, nullptr, 0, 0, 2, 2));  // a missing picture
  EXPECT_FALSE(ParticleEntity::Setup(e, 5, &source, 0, 0, 0, 2));
  EXPECT_FALSE(e.HasKindData());
  struct Case {
    const char* name;
    int sx, sy, w, h;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {"inside", 1, 1, 2, 2, {0xFF000005u, 0xFF000006u, 0xFF000009u, 0xFF00000Au}},
      {"past the right and bottom", 3, 2, 2, 2, {0xFF00000Bu, 0, 0, 0}},
      {"left of and above the picture", -1, -1, 2, 2, {0, 0, 0, 0xFF000000u}},
      {"wholly outside", 10, 10, 2, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ParticleEntity::Setup(e, 5, &source, c.sx, c.sy, c.w, c.h)) << c.name;
    ParticleBurst* b = ParticleEntity::Data(e);
    EXPECT_EQ(b->source, c.expected) << c.name;
    EXPECT_EQ(b->toEmit, 0u);
    EXPECT_EQ(b->interval, PARTICLE_DEFAULT_INTERVAL);
    EXPECT_EQ(b->lastEmission, 1000u);
    EXPECT_EQ(e.GetKindData()->pictureId, 5u);
  }
}

TEST_F(ParticleTest, AnEnginePictureGivesItsTrueColourRowsOnly) {
  ImageRecord image;
  image.id = 9;
  image.width = 4;
  image.height = 3;
  image.frameCount = 1;
  image.flags = IMGF_ALPHA;
  image.pixels = reinterpret_cast<BYTE*>(picture.data());
  image.pixelBytes = 4 * 4 * 2;  // a buffer shorter than the picture: only its two rows are read
  ASSERT_TRUE(ParticleEntity::Setup(e, &image, 1, 1, 2, 2));
  ParticleBurst* b = ParticleEntity::Data(e);
  EXPECT_EQ(b->source, (std::vector<std::uint32_t>{0xFF000005u, 0xFF000006u, 0, 0}));
  EXPECT_EQ(b->pictureFlags, IMGF_ALPHA);
  EXPECT_EQ(e.GetKindData()->pictureId, 9u);
  image.flags = IMGF_OWN_PALETTE;  // indexed pictures have no 32-bit pixels to copy
  EXPECT_FALSE(ParticleEntity::Setup(e, &image, 0, 0, 2, 2));
  EXPECT_FALSE(ParticleEntity::Setup(e, static_cast<const ImageRecord*>(nullptr), 0, 0, 2, 2));
}

TEST_F(ParticleTest, EmissionFollowsTheIntervalAndDropsTheRemainder) {
  ASSERT_TRUE(ParticleEntity::Setup(e, 5, &source, 0, 0, 2, 2));
  ParticleEntity::Restart(e, 10, 100, nullptr);
  ParticleEntity::Start(e, 1);  // off screen: the clock, 1000
  ParticleBurst* b = ParticleEntity::Data(e);
  ParticleEntity::Step(e, 1100);  // not more than the interval
  EXPECT_EQ(b->liveCount, 0u);
  ParticleEntity::Step(e, 1350);  // 350 ms: three at once, 50 ms dropped
  EXPECT_EQ(b->liveCount, 3u);
  EXPECT_EQ(b->toEmit, 7u);
  EXPECT_EQ(b->lastEmission, 1350u);
  // The default particle: drift from two random numbers (a third is drawn), around the centre.
  const Particle& first = *b->particles.front();
  EXPECT_EQ(first.originX, 100);
  EXPECT_EQ(first.originY, 50);
  EXPECT_EQ(first.motionA, 0 % 10 - 5);
  EXPECT_EQ(first.motionB, 1 % 10 - 5);
  EXPECT_EQ(next, 9);
  ParticleEntity::Step(e, 1000);  // older than the last emission: nothing new
  EXPECT_EQ(b->toEmit, 7u);
  ParticleEntity::Restart(e, 5, 0, nullptr);  // no interval: one per 1000000 ms at most
  EXPECT_EQ(b->liveCount, 0u);
  ParticleEntity::Step(e, 1350 + 999999);
  EXPECT_EQ(b->liveCount, 0u);
  ParticleEntity::Step(e, 1350 + 1000001);
  EXPECT_EQ(b->liveCount, 1u);
}

// The timed request that runs a burst: it waits while the burst is stopped, steps it while
// particles are to come or alive, and ends (stopping the burst) one step after the last died.
TEST_F(ParticleTest, TheParticleApplyRunsTheBurstToItsEnd) {
  ApplyParams params;
  EXPECT_EQ(ParticleApplyTick(nullptr, &params, nullptr, 1000), 1);
  Entity plain{ENTITY_IMAGE};
  EXPECT_EQ(ParticleApplyTick(&plain, &params, nullptr, 1000), 1);  // holds no burst

  ASSERT_TRUE(ParticleEntity::Setup(e, 5, &source, 0, 0, 2, 2));
  ParticleEntity::Restart(e, 2, 100, nullptr);
  ParticleBurst* b = ParticleEntity::Data(e);
  EXPECT_EQ(ParticleApplyTick(&e, &params, nullptr, 5000), 0);  // stopped: waits, emits nothing
  EXPECT_EQ(b->toEmit, 2u);
  ParticleEntity::Start(e, 1);
  DWORD now = 1000;
  int steps = 0;
  int result = 0;
  while (result == 0 && steps < 1000) {
    now += 100;
    result = ParticleApplyTick(&e, &params, nullptr, now);
    ++steps;
  }
  ASSERT_EQ(result, 1) << "the burst never ended";
  EXPECT_EQ(b->running, 0u);
  EXPECT_EQ(b->finishing, 0u);
  EXPECT_EQ(b->toEmit, 0u);
  EXPECT_EQ(b->liveCount, 0u);
  // Two emissions, then the second particle's hundred updates, then one step to finish.
  EXPECT_GE(steps, 100);
  EXPECT_LE(steps, 104);
}

TEST_F(ParticleTest, TheDefaultParticleFadesOverAHundredSteps) {
  Particle p;
  p.life = 100;
  p.motionA = 2;
  p.motionB = -1;
  EXPECT_EQ(ParticleEntity::UpdateParticle(&p, nullptr), 1);
  EXPECT_DOUBLE_EQ(p.alpha, 1.0);
  for (int step = 2; step < 100; ++step) ASSERT_EQ(ParticleEntity::UpdateParticle(&p, nullptr), 1) << step;
  EXPECT_EQ(ParticleEntity::UpdateParticle(&p, nullptr), 0);  // the hundredth
  EXPECT_EQ(p.offsetX, 200);
  EXPECT_EQ(p.offsetY, -100);
  // Lives below 1 end at once in both updates, so no particle lives for ever.
  for (int life : {0, -7}) {
    Particle q;
    q.life = life;
    EXPECT_EQ(ParticleEntity::UpdateParticle(&q, nullptr), 0) << life;
    q.life = life;
    EXPECT_EQ(ParticleEntity::UpdateRisingParticle(&q, nullptr), 0) << life;
  }
}

TEST_F(ParticleTest, SpawnAndRisingUseTheBlockAndSkipWhatIsNotPositive) {
  struct Case {
    const char* name;
    SpawnParams block;
    int life, originX, originY, speed, accel, randoms;
  } cases[] = {
      // Random numbers 0, 1, 2, ... in the order life, spread x, spread y, speed, acceleration.
      {"the block", {10, 6, 50, 4, 3}, 0 % 50 + 1, 1 % 10 - 5, 2 % 6 - 3, 3 % 4 + 1, 4 % 3 + 1, 5},
      {"life below 1 counts as 1", {10, 10, 0, 10, 1}, 1, 1 - 5, 2 - 5, 4, 1, 5},
      {"no spread, speed or acceleration", {0, -4, 30, 0, -2}, 1, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    next = 0;
    SpawnParams block = c.block;
    std::unique_ptr<Particle> p(ParticleEntity::SpawnParticle(&block));
    EXPECT_EQ(p->life, c.life) << c.name;
    EXPECT_EQ(p->originX, c.originX) << c.name;
    EXPECT_EQ(p->originY, c.originY) << c.name;
    EXPECT_EQ(p->motionA, c.speed) << c.name;
    EXPECT_EQ(p->motionB, c.accel) << c.name;
    EXPECT_EQ(next, c.randoms) << c.name;
  }
  next = 0;
  std::unique_ptr<Particle> d(ParticleEntity::SpawnParticle(nullptr));  // {10, 10, 100, 10, 1}
  EXPECT_EQ(d->life, 1);
  EXPECT_EQ(d->motionA, 4);
  // Rising: speed grows by the acceleration, the particle climbs, alpha by the block's life.
  Particle r;
  r.life = 20;
  r.motionA = 2;
  r.motionB = 3;
  SpawnParams block{10, 10, 40, 10, 1};
  EXPECT_EQ(ParticleEntity::UpdateRisingParticle(&r, &block), 1);
  EXPECT_EQ(r.motionA, 5);
  EXPECT_EQ(r.offsetY, -5);
  EXPECT_DOUBLE_EQ(r.alpha, 0.5);
  SpawnParams lifeless{10, 10, 0, 10, 1};
  EXPECT_EQ(ParticleEntity::UpdateRisingParticle(&r, &lifeless), 1);
  EXPECT_DOUBLE_EQ(r.alpha, 19 / 100.0);
}

TEST_F(ParticleTest, AStepInvalidatesWhereTheParticlesAreAndForcesTheDrawing) {
  Screen screen;
  screen.Create(nullptr, 200, 100);
  ASSERT_TRUE(ParticleEntity::Setup(e, 5, &source, 0, 0, 4, 3));
  ASSERT_NE(e.AddToScreen(&screen, 3), 0u);
  screen.Render(1, nullptr);  // the add's own area is drawn and forgotten
  ParticleEntity::SetCallbacks(e, nullptr, nullptr);
  ParticleEntity::Restart(e, 1, 10, nullptr);
  ParticleEntity::Step(e, GetTickCount() + 20);
  ParticleBurst* b = ParticleEntity::Data(e);
  ASSERT_EQ(b->liveCount, 1u);
  EXPECT_EQ(b->layer, 3);
  screen.Render(2, nullptr);
  // The particle stood at (100, 50) and moved by its drift (-5, -4) to (95, 46): both places,
  // widened by half the 4 x 3 picture, are redrawn.
  ASSERT_EQ(screen.GetDirtyRects().size(), 1u);
  RECT r = screen.GetDirtyRects()[0];
  EXPECT_EQ(r.left, 93);
  EXPECT_EQ(r.top, 44);
  EXPECT_EQ(r.right, 102);
  EXPECT_EQ(r.bottom, 52);
  // The step on which the particle dies still erases where it was last drawn.
  b->particles.front()->life = 1;
  ParticleEntity::Step(e, GetTickCount() + 30);
  EXPECT_EQ(b->liveCount, 0u);
  ASSERT_EQ(screen.Render(3, nullptr), 0);
  ASSERT_EQ(screen.GetDirtyRects().size(), 1u);
  r = screen.GetDirtyRects()[0];
  EXPECT_EQ(r.left, 93);
  EXPECT_EQ(r.top, 44);
  EXPECT_EQ(r.right, 97);
  EXPECT_EQ(r.bottom, 48);
  // With no particle left nothing is invalidated.
  ParticleEntity::Step(e, GetTickCount() + 60);
  EXPECT_EQ(screen.Render(4, nullptr), -1);
  e.RemoveFromScreen();  // the screen goes first
}

}  // namespace
