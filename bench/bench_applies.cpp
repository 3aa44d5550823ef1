// One frame of timed requests: 2,000 active Applies (half moves, half fades) over entities on a
// screen layer, run through the core's queue, against a plain loop that steps the same entities
// with the same callbacks. The ratio is what the queue costs: hand-over, due rule, owner lookup.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "engine/core/engine_core.h"
#include "platform/base/clock.h"

namespace {

constexpr int kFrameMs = 30;

// Words of a move that never arrives and a fade that never reaches its target, so every frame
// steps all of them.
ApplyParams MoveParams(DWORD now) {
  ApplyParams p = MakeApplyParams(now, kFrameMs, 0, nullptr, 0);
  p.w[4] = 1000000000;
  p.w[5] = 1000000000;
  p.w[7] = 100;
  return p;
}

ApplyParams FadeParams(DWORD now) {
  ApplyParams p = MakeApplyParams(now, kFrameMs, 0, nullptr, 0);
  p.w[7] = -1;
  p.w[8] = -100000000;
  return p;
}

struct Scene {
  explicit Scene(int n) {
    time.SetTicks(100000);
    core.GetScreen()->Create(nullptr, 1024, 768);
    for (int i = 0; i < n; ++i) {
      Entity* e = core.CreateEntity(ENTITY_BASE, "e", i % 1024, i % 768, 16, 16, 0.0, 1, 1, 1.0);
      e->AddToScreen(core.GetScreen(), 2);
      entities.push_back(e);
    }
  }
  platform::FakeClock time;
  platform::ScopedTimeSource source{&time};
  EngineCore core;
  std::vector<Entity*> entities;
};

void BM_RunApplies(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  scene.core.RunApplies();
  const DWORD now = GetTickCount();
  for (std::size_t i = 0; i < scene.entities.size(); ++i) {
    const bool move = i % 2 == 0;
    scene.core.RequestApply(scene.entities[i]->GetId(), move ? MoveParams(now) : FadeParams(now),
                            move ? &MoveTowardTick : &FadeTick, 0, 0, 0, 2);
  }
  for (auto _ : state) {
    scene.time.Advance(kFrameMs);
    benchmark::DoNotOptimize(scene.core.RunApplies());
  }
  if (scene.core.GetApplyCount() != state.range(0)) state.SkipWithError("an Apply finished");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RunAppliesReference(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  struct Step {
    Entity* owner;
    ApplyCallback callback;
    ApplyParams params;
  };
  std::vector<Step> steps;
  for (std::size_t i = 0; i < scene.entities.size(); ++i) {
    const bool move = i % 2 == 0;
    steps.push_back(
        Step{scene.entities[i], move ? &MoveTowardTick : &FadeTick, move ? MoveParams(0) : FadeParams(0)});
  }
  DWORD now = 0;
  for (auto _ : state) {
    now += kFrameMs;
    for (Step& s : steps) benchmark::DoNotOptimize(s.callback(s.owner, &s.params, &scene.core, now));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One frame in which every active Apply finishes (plain delays, as thousands of cancelled tile
// animations end after a burst of notices), against moving the same records out of a list once.
// The ratio stays flat as the count grows while the run is linear in it.
void BM_RunAppliesAllFinishing(benchmark::State& state) {
  Scene scene(0);
  scene.core.RunApplies();
  for (auto _ : state) {
    state.PauseTiming();
    const DWORD now = GetTickCount();
    for (int64_t i = 0; i < state.range(0); ++i)
      scene.core.RequestApply(0, MakeApplyParams(now, kFrameMs, 0, nullptr, 0), nullptr, 0, 0, 0, 2);
    scene.core.RunApplies();  // handed over, not due yet
    scene.time.Advance(kFrameMs);
    state.ResumeTiming();
    benchmark::DoNotOptimize(scene.core.RunApplies());
  }
  if (scene.core.GetApplyCount() != 0) state.SkipWithError("an Apply stayed");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RunAppliesAllFinishingReference(benchmark::State& state) {
  std::vector<Apply> list(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (Apply& a : list) {
      Apply done = std::exchange(a, Apply{});
      benchmark::DoNotOptimize(done);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_RunApplies)->Arg(2000);
BENCHMARK(BM_RunAppliesReference)->Arg(2000);
BENCHMARK(BM_RunAppliesAllFinishing)->Arg(1000)->Arg(8000);
BENCHMARK(BM_RunAppliesAllFinishingReference)->Arg(1000)->Arg(8000);
