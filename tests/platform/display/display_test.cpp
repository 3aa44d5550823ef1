/*
 * Exercises the in-memory display backend and the PNG writer without a real screen. The backend
 * tests each make their own backend by name, so no windows or screen settings pass between them.
 * Windows come from the backend; tests paint their surfaces directly, and CaptureScreen puts the
 * visible ones together into one picture to probe. Presenting is checked separately, by its count
 * and by the frames it saves, and injected input by what reaches the window's sink. The last test
 * reads a saved picture back through libpng.
 */
#include "platform/display/display.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display/memory/memory_display.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Display, MemoryBackendIsChosenByNameOnly) {
  auto memory = platform::CreateDisplayBackend("memory");
  ASSERT_NE(memory, nullptr);
  EXPECT_STREQ(memory->Name(), "memory");
  EXPECT_EQ(memory->GetScreenSize(), (SIZE{1024, 768}));
  EXPECT_EQ(platform::CreateDisplayBackend("no-such-backend"), nullptr);
}

TEST(Display, MemoryWindowKeepsASurfaceOfItsSizeAndCountsPresents) {
  auto memory = platform::CreateDisplayBackend("memory");
  auto window = memory->CreateWindow(0, 0, 8, 4);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetSurface().Width(), 8);
  EXPECT_EQ(window->GetSurface().Height(), 4);
  window->SetSize(3, 2);
  EXPECT_EQ(window->GetSurface().Width(), 3);
  RECT r{0, 0, 3, 2};
  window->Present(&r, 1);
  window->Present(&r, 1);
  EXPECT_EQ(window->PresentCount(), 2);
}

TEST(Display, MemoryWindowSavesEveryPresentedFrameWhenAsked) {
  testsupport::TempDir dir;
  auto memory = platform::CreateDisplayBackend("memory");
  auto window = memory->CreateWindow(0, 0, 4, 4);
  // Set after the window was made and still obeyed, so the variable is looked at when presenting.
  // It is unset again before the third present, which must leave no file.
  setenv("QUBO_DISPLAY_SAVE_FRAMES", dir.Path().c_str(), 1);
  window->Present(nullptr, 0);
  window->Present(nullptr, 0);
  unsetenv("QUBO_DISPLAY_SAVE_FRAMES");
  window->Present(nullptr, 0);
  EXPECT_FALSE(dir.Read("window1-1.png").empty());
  EXPECT_FALSE(dir.Read("window1-2.png").empty());
  // Relies on Read giving an empty result for a file that does not exist.
  EXPECT_TRUE(dir.Read("window1-3.png").empty());
}

TEST(Display, MemoryScreenPictureShowsTheShownWindowsAtTheirPlaces) {
  auto memory = platform::CreateDisplayBackend("memory");
  auto back = memory->CreateWindow(100, 50, 300, 200);
  auto front = memory->CreateWindow(250, 150, 200, 100);
  auto hidden = memory->CreateWindow(0, 0, 50, 50);
  back->GetSurface().Fill(0xFF2060C0);
  front->GetSurface().Fill(0x00E0A020);  // alpha of a window picture is not shown
  // A white diagonal, two pixels across for each one down; the last is at (198, 99), inside the
  // 200 x 100 window.
  for (int y = 0; y < 100; ++y) front->GetSurface().SetPixel(y * 2, y, 0xFFFFFFFF);
  hidden->GetSurface().Fill(0xFFFF0000);
  back->SetVisible(true);
  front->SetVisible(true);
  front->SetPosition(300, 150);  // moved: shown where it is now
  platform::Surface screen;
  ASSERT_TRUE(memory->CaptureScreen(&screen));
  EXPECT_TRUE(platform::SaveSurfacePng(screen, "memory_screen.png"));
  ASSERT_EQ(screen.Width(), 1024);
  ASSERT_EQ(screen.Height(), 768);
  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  // The back window covers 100..399 by 50..249, the moved front one 300..499 by 150..249. So (399,
  // 249) lies in both and shows the front, (299, 149) is just off its corner and shows the back,
  // and (300, 150) is the first pixel of the diagonal. (40, 40) lies in the window that was never
  // shown.
  const Probe probes[] = {{5, 5, 0xFF000000},     {100, 50, 0xFF2060C0},  {399, 249, 0xFFE0A020},
                          {299, 149, 0xFF2060C0}, {300, 150, 0xFFFFFFFF}, {499, 249, 0xFFE0A020},
                          {500, 250, 0xFF000000}, {40, 40, 0xFF000000}};
  for (const Probe& p : probes) EXPECT_EQ(screen.Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  front.reset();  // a window that is gone is not shown
  ASSERT_TRUE(memory->CaptureScreen(&screen));
  EXPECT_EQ(screen.Pixel(499, 249), 0xFF000000u);
  EXPECT_FALSE(memory->CaptureScreen(nullptr));
}

TEST(Display, MemoryScreenTakesASizeAndDepthThatTestsSet) {
  auto memory = platform::CreateDisplayBackend("memory");
  EXPECT_EQ(memory->GetBitsPerPixel(), 32);
  ASSERT_TRUE(platform::SetMemoryDisplayScreen(memory.get(), 64, 48, 16));
  struct Refused {
    int width, height, depth;
  };
  // Each row has one bad value: a width or height that is zero, negative or too large, or a depth
  // that is not accepted. The checks below show that a refusal leaves the earlier 64 x 48 at 16
  // bits in force.
  for (const Refused r : {Refused{0, 48, 32}, Refused{64, -1, 32}, Refused{16385, 48, 32},
                          Refused{64, 16385, 32}, Refused{64, 48, 15}, Refused{64, 48, 0}})
    EXPECT_FALSE(platform::SetMemoryDisplayScreen(memory.get(), r.width, r.height, r.depth))
        << r.width << " x " << r.height << " x " << r.depth;
  EXPECT_FALSE(platform::SetMemoryDisplayScreen(nullptr, 64, 48, 32));
  EXPECT_EQ(memory->GetScreenSize().cx, 64);
  EXPECT_EQ(memory->GetScreenSize().cy, 48);
  EXPECT_EQ(memory->GetBitsPerPixel(), 16);
  // Would reach to (69, 49), but the screen ends at (63, 47), so only 4 x 8 of its pixels can be
  // shown.
  auto window = memory->CreateWindow(60, 40, 10, 10);
  window->GetSurface().Fill(0xFFFFFFFF);
  window->SetVisible(true);
  platform::Surface screen;
  ASSERT_TRUE(memory->CaptureScreen(&screen));
  EXPECT_EQ(screen.Width(), 64);
  EXPECT_EQ(screen.Height(), 48);
  EXPECT_EQ(screen.Pixel(63, 47), 0xFFFFFFFFu) << "a window reaching past the edge is cut there";
}

TEST(Display, MemoryWindowHandsInjectedInputToItsSinkAtOnce) {
  auto memory = platform::CreateDisplayBackend("memory");
  auto window = memory->CreateWindow(0, 0, 8, 8);
  // Dropped, not held back: the list below must not begin with a close.
  window->Inject(platform::DisplayInput::Close());  // no sink yet: dropped
  std::vector<platform::DisplayInput::Kind> seen;
  window->SetInputSink([&](const platform::DisplayInput& in) { seen.push_back(in.kind); });
  window->Inject(platform::DisplayInput::ButtonDown(1, 2, 3));
  window->Inject(platform::DisplayInput::Text("中"));
  // Compared with no message loop run in between, which is what shows the sink is called inside
  // Inject.
  EXPECT_EQ(seen, (std::vector<platform::DisplayInput::Kind>{platform::DisplayInput::Kind::kButtonDown,
                                                             platform::DisplayInput::Kind::kText}));
}

TEST(Display, SurfaceSavedAsPngReadsBackTheSamePixels) {
  testsupport::TempDir dir;
  platform::Surface surface(3, 2);
  surface.Fill(0xFF102030u);
  surface.SetPixel(2, 1, 0xFFFF00FFu);
  const std::string path = dir.File("frame.png");
  ASSERT_TRUE(platform::SaveSurfacePng(surface, path));

  png_image image;
  // libpng's simplified reader wants the structure cleared and its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  // Chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: 3 x 2 pixels
  // of 3 bytes make 18.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(rgb[0], 0x10);
  EXPECT_EQ(rgb[1], 0x20);
  EXPECT_EQ(rgb[2], 0x30);
  // Row 1, column 2 in tightly packed rows: (1 * 3 + 2) * 3 = 15, so the last pixel is bytes 15 to
  // 17.
  const std::size_t last = (1 * 3 + 2) * 3;
  EXPECT_EQ(rgb[last], 0xFF);
  EXPECT_EQ(rgb[last + 1], 0x00);
  EXPECT_EQ(rgb[last + 2], 0xFF);

  // A surface without pixels and a path in a folder that does not exist are both reported as
  // false; the writer does not make folders.
  EXPECT_FALSE(platform::SaveSurfacePng(platform::Surface(), dir.File("empty.png")));
  EXPECT_FALSE(platform::SaveSurfacePng(surface, dir.File("no/such/folder.png")));
}

}  // namespace
