// A screenshot of a memory screen of w x 3w/4 (BM_ScreenShot/w: the screen read through the
// desktop's DC, copied, read out as a device-independent picture, turned into RGB rows and
// written as a JPEG of quality 75) against libjpeg compressing the same RGB rows into the same
// file directly (BM_ScreenShotReference/w). The player waits on the UI thread for it; the ratio
// is what capture and conversion add.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/screenshot.h"
#include "platform/display/display.h"
#include "platform/display/memory/memory_display.h"
// After the project's TRUE and FALSE, which the library defines only where they are not.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace {

// A table-like picture: a felt gradient with rows of light tiles carrying dark strokes.
std::uint32_t ScenePixel(int x, int y) {
  std::uint32_t r = 20 + (x * 40) / 1024, g = 90 + (y * 60) / 768, b = 50 + ((x + y) * 30) / 1792;
  const bool tile = (y % 96) > 40 && (y % 96) < 92 && (x % 44) > 2;
  if (tile) {
    r = 240;
    g = 236;
    b = 220;
    if ((x * 7 + y * 3) % 23 < 3) {  // strokes of the tile's face
      r = 160;
      g = 20;
      b = 20;
    }
  }
  return 0xFF000000u | r << 16 | g << 8 | b;
}

struct Screen {
  std::unique_ptr<platform::DisplayWindow> window;
  std::vector<BYTE> rgb;  // the same picture as top-down RGB rows
  std::string path;
  int width = 0;
  int height = 0;

  explicit Screen(int w) : width(w), height(w * 3 / 4) {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::SetMemoryDisplayScreen(platform::GetDisplay(), width, height, 32);
    window = platform::GetDisplay()->CreateWindow(0, 0, width, height);
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = ScenePixel(x, y);
        window->GetSurface().SetPixel(x, y, p);
        BYTE* out = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        out[0] = static_cast<BYTE>(p >> 16);
        out[1] = static_cast<BYTE>(p >> 8);
        out[2] = static_cast<BYTE>(p);
      }
    window->SetVisible(true);
    char folder[] = "/tmp/qubo-bench-shot-XXXXXX";
    if (mkdtemp(folder)) path = std::string(folder) + "/shot.jpg";
  }
  ~Screen() {
    if (path.empty()) return;
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
  }
};

void BM_ScreenShot(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (CScreenShot(screen.path.c_str(), 75) != 1) {
      state.SkipWithError("the screenshot was not written");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ScreenShotReference(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)));
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(screen.height));
  for (int y = 0; y < screen.height; ++y)
    rows[y] = &screen.rgb[static_cast<std::size_t>(y) * screen.width * 3];
  for (auto _ : state) {
    FILE* file = std::fopen(screen.path.c_str(), "wb");
    if (!file) {
      state.SkipWithError("the file cannot be opened");
      return;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(screen.width);
    cinfo.image_height = static_cast<JDIMENSION>(screen.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    jpeg_write_scanlines(&cinfo, rows.data(), static_cast<JDIMENSION>(screen.height));
    jpeg_finish_compress(&cinfo);
    std::fclose(file);
    jpeg_destroy_compress(&cinfo);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ScreenShot)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenShotReference)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
