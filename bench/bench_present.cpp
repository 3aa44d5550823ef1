// Presenting a window of the sdl display on a virtual X server the benchmark starts itself: one
// changed 64 x 64 block of a 1024 x 768 window (BM_PresentDirty) against the whole window
// (BM_PresentFull). Each iteration waits until the display has handed the pixels to X: that wait
// is a round trip to the server, which BM_PresentWaitOnly measures alone (no pixel changed, nothing
// presented), so the present's own cost is each row's time less that one.
//
// A game does not wait for the server after each frame: the Batched rows present a run of frames
// and wait once at its end, so each row's time is what its presents cost the client and the
// server together, the one round trip shared by the run (the comparison of the two kinds of
// present the machine's scheduling latency does not decide).
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdlib>
#include <memory>

#include "platform/display/sdl/sdl_display.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Screen {
  testsupport::XvfbServer server{kWidth + 64, kHeight + 64};
  std::unique_ptr<platform::DisplayBackend> display;
  std::unique_ptr<platform::DisplayWindow> window;

  Screen() {
    if (!server.Started()) return;
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    display = platform::CreateSdlDisplay();
    if (!display) return;
    window = display->CreateWindow(0, 0, kWidth, kHeight);
    window->SetVisible(true);
    window->GetSurface().Fill(0xFF204060);
    RECT all{0, 0, kWidth, kHeight};
    window->Present(&all, 1);
    platform::SyncSdlDisplay(display.get());
  }
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

// An iteration: `batch` presents of `rect`, each after its block changed, then one wait until the
// display has handed them to the X server.
void Present(benchmark::State& state, const RECT& rect, int batch) {
  Screen& screen = TheScreen();
  if (!screen.window) {
    state.SkipWithError("no virtual X server or sdl display");
    return;
  }
  std::uint32_t colour = 0xFF000000;
  for (auto _ : state) {
    // A changed block, written row by row as the composer writes (not through a checked call a
    // pixel, which cost as much as a fifth of the block's present), then its present.
    platform::Surface& surface = screen.window->GetSurface();
    for (int i = 0; i < batch; ++i) {
      colour += 0x010203;
      for (int y = 512; y < 576; ++y) std::fill_n(surface.Row(y) + 512, 64, colour);
      screen.window->Present(&rect, 1);
    }
    platform::SyncSdlDisplay(screen.display.get());
  }
  state.SetItemsProcessed(state.iterations() * batch);
}

// The length of a Batched row's run of frames.
constexpr int kBatch = 32;

void BM_PresentWaitOnly(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.window) {
    state.SkipWithError("no virtual X server or sdl display");
    return;
  }
  for (auto _ : state) platform::SyncSdlDisplay(screen.display.get());
  state.SetItemsProcessed(state.iterations());
}

constexpr RECT kBlock{512, 512, 576, 576};
constexpr RECT kWhole{0, 0, kWidth, kHeight};

void BM_PresentDirty(benchmark::State& state) { Present(state, kBlock, 1); }
void BM_PresentFull(benchmark::State& state) { Present(state, kWhole, 1); }
void BM_PresentDirtyBatched(benchmark::State& state) { Present(state, kBlock, kBatch); }
void BM_PresentFullBatched(benchmark::State& state) { Present(state, kWhole, kBatch); }

BENCHMARK(BM_PresentWaitOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentDirty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentDirtyBatched)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentFullBatched)->Unit(benchmark::kMicrosecond);

}  // namespace
