// A screenshot of a memory screen of w x 3w/4 (BM_ScreenShot/w: the screen read through the
// desktop's DC straight into a compatible bitmap, its rows read out strip by strip as a
// device-independent picture and written as a JPEG of quality 75) against libjpeg compressing
// the same RGB rows into the same file directly (BM_ScreenShotReference/w). The player waits on
// the UI thread for it; the ratio is what capture and conversion add.
//
// The rows after them take the shot apart: libjpeg alone on the screen's own 32-bit rows, the
// layout the shot hands it (BM_ScreenShotReferenceBgrx/w); the copy of the screen made and let
// go, without the blit (BM_ScreenShotCopy/w/0: a fresh screen-sized picture) and with it (/1);
// the rows of a standing copy read strip by strip (BM_ScreenShotRows/w).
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
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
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

// libjpeg compressing `pixels` (rows of `components` bytes a pixel in `layout`, top-down) into
// the screen's file at quality 75, for each round of `state`.
void CompressEachRound(benchmark::State& state, const Screen& screen, std::vector<BYTE>& pixels,
                       int components, J_COLOR_SPACE layout) {
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(screen.height));
  for (int y = 0; y < screen.height; ++y)
    rows[y] = &pixels[static_cast<std::size_t>(y) * screen.width * components];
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
    cinfo.input_components = components;
    cinfo.in_color_space = layout;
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

void BM_ScreenShotReference(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)));
  CompressEachRound(state, screen, screen.rgb, 3, JCS_RGB);
}

void BM_ScreenShotReferenceBgrx(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)));
  const std::size_t count = static_cast<std::size_t>(screen.width) * screen.height;
  std::vector<BYTE> bgrx(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    bgrx[i * 4] = screen.rgb[i * 3 + 2];
    bgrx[i * 4 + 1] = screen.rgb[i * 3 + 1];
    bgrx[i * 4 + 2] = screen.rgb[i * 3];
  }
  CompressEachRound(state, screen, bgrx, 4, JCS_EXT_BGRX);
}

// The screen's DC, a memory DC and a bitmap of the screen's size selected into it: the shot's
// copy, let go when it goes.
struct ScreenCopy {
  HWND desktop = GetDesktopWindow();
  HDC screen = GetDC(desktop);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap;
  HGDIOBJ old;
  ScreenCopy(int width, int height)
      : bitmap(CreateCompatibleBitmap(screen, width, height)), old(SelectObject(memory, bitmap)) {}
  ~ScreenCopy() {
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(desktop, screen);
  }
};

void BM_ScreenShotCopy(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)));
  const bool blit = state.range(1) != 0;
  for (auto _ : state) {
    ScreenCopy copy(screen.width, screen.height);
    if (blit) BitBlt(copy.memory, 0, 0, screen.width, screen.height, copy.screen, 0, 0, SRCCOPY);
  }
}

void BM_ScreenShotRows(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)));
  ScreenCopy copy(screen.width, screen.height);
  BitBlt(copy.memory, 0, 0, screen.width, screen.height, copy.screen, 0, 0, SRCCOPY);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = screen.width;
  info.bmiHeader.biHeight = screen.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  constexpr int kStrip = 16;  // as the writer reads them
  std::vector<BYTE> strip(static_cast<std::size_t>(screen.width) * 4 * kStrip);
  for (auto _ : state) {
    for (int y = 0; y < screen.height; y += kStrip)
      GetDIBits(copy.memory, copy.bitmap, static_cast<UINT>(y), kStrip, strip.data(), &info, DIB_RGB_COLORS);
    benchmark::DoNotOptimize(strip.data());
  }
}

BENCHMARK(BM_ScreenShot)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenShotReference)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenShotReferenceBgrx)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenShotCopy)->Args({1024, 0})->Args({1024, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenShotRows)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
