// The desktop window: its DC is the screen of the display's size and depth, read when a blit
// reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/memory/memory_display.h"
#include "platform/window/window.h"

namespace {

constexpr COLORREF kPaint = RGB(200, 40, 10);

LRESULT SolidProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH brush = CreateSolidBrush(kPaint);
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    WNDCLASS wc;
    wc.lpfnWndProc = &SolidProc;
    wc.lpszClassName = "DesktopTestSolid";
    RegisterClass(&wc);
  }
  void TearDown() override {
    if (m_window) DestroyWindow(m_window);
    platform::SetDisplay(std::move(m_previous));
  }
  std::unique_ptr<platform::DisplayBackend> m_previous;
  HWND m_window = nullptr;
};

TEST_F(DesktopTest, ItsDCIsTheScreenOfTheDisplaysSizeAndDepth) {
  HWND desktop = GetDesktopWindow();
  ASSERT_NE(desktop, nullptr);
  EXPECT_FALSE(IsWindow(desktop)) << "no window of the registry";
  ASSERT_TRUE(platform::SetMemoryDisplayScreen(platform::GetDisplay(), 64, 48, 16));
  m_window = CreateWindowEx(0, "DesktopTestSolid", "", 0, 10, 5, 20, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(m_window, nullptr);
  ShowWindow(m_window, SW_SHOW);
  UpdateWindow(m_window);

  HDC screen = GetDC(desktop);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 64);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 48);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(screen, 88), 0) << "an index nobody asks for";
  const platform::Surface* picture = platform::GetDCSurface(screen);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 64);
  EXPECT_EQ(picture->Height(), 48);
  EXPECT_EQ(GetPixel(screen, 10, 5), kPaint);
  EXPECT_EQ(GetPixel(screen, 29, 14), kPaint);
  EXPECT_EQ(GetPixel(screen, 30, 14), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(screen, 9, 5), RGB(0, 0, 0));
  // A memory DC made for it has its depth; the screen's size is the device's.
  HDC memory = CreateCompatibleDC(screen);
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(memory, HORZRES), 64);
  DeleteDC(memory);
  EXPECT_EQ(ReleaseDC(desktop, screen), 1);
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);

  // The picture is taken when the DC is asked for: the screen as it is then.
  ASSERT_TRUE(platform::SetMemoryDisplayScreen(platform::GetDisplay(), 1024, 768, 32));
  ShowWindow(m_window, SW_HIDE);
  screen = GetDC(desktop);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 768);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetPixel(screen, 10, 5), RGB(0, 0, 0));
  ReleaseDC(desktop, screen);
}

// Pixels that differ from their neighbours, so that a block read from a wrong place shows.
void Paint(platform::DisplayWindow* window, std::uint32_t seed) {
  platform::Surface& s = window->GetSurface();
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      s.SetPixel(x, y, ((static_cast<std::uint32_t>(x * 37 + y * 101) + seed) * 2654435761u) >> 8);
}

// What a blit of `w` x `h` from (sx, sy) of `source` with `rop` leaves in a 24 x 16 bitmap of
// the source's kind that was filled with a marker colour first, at (dx, dy).
std::vector<std::uint32_t> Blitted(HDC source, int dx, int dy, int w, int h, int sx, int sy, DWORD rop) {
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, 24, 16);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const RECT all{0, 0, 24, 16};
  HBRUSH marker = CreateSolidBrush(RGB(1, 250, 3));
  FillRect(memory, &all, marker);
  DeleteObject(marker);
  EXPECT_TRUE(BitBlt(memory, dx, dy, w, h, source, sx, sy, rop));
  const platform::Surface* s = platform::GetDCSurface(memory);
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) pixels.push_back(s->Pixel(x, y));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return pixels;
}

TEST_F(DesktopTest, ABlitFromItsDCReadsTheScreensBlockAsItIsAtTheBlit) {
  ASSERT_TRUE(platform::SetMemoryDisplayScreen(platform::GetDisplay(), 64, 48, 32));
  platform::DisplayBackend* display = platform::GetDisplay();
  // One window past the screen's left edge, one over it past the right edge.
  auto lower = display->CreateWindow(-6, 10, 40, 30);
  auto upper = display->CreateWindow(30, 4, 50, 20);
  Paint(lower.get(), 1);
  Paint(upper.get(), 2);
  lower->SetVisible(true);
  upper->SetVisible(true);
  HWND desktop = GetDesktopWindow();
  HDC screen = GetDC(desktop);
  ASSERT_NE(screen, nullptr);
  // Shown after the DC was taken, before the blits: they read the screen as it is then. It
  // reaches past the screen's bottom edge.
  auto late = display->CreateWindow(20, 30, 10, 25);
  Paint(late.get(), 3);
  late->SetVisible(true);
  platform::Surface whole;
  ASSERT_TRUE(platform::CaptureScreen(&whole));
  EXPECT_EQ(whole.Pixel(25, 40), 0xFF000000u | late->GetSurface().Pixel(5, 10));
  // The same blits from a DC over the whole screen's picture: each must leave the same pixels.
  HDC picture = platform::CreatePictureDC(whole, 32);

  struct Case {
    const char* what;
    int dx, dy, w, h, sx, sy;
    DWORD rop;
  };
  const Case cases[] = {
      {"a block inside the screen", 0, 0, 24, 16, 17, 23, SRCCOPY},
      {"moved in the copy", 3, 2, 24, 16, 17, 23, SRCCOPY},
      {"past the right and bottom edges", 0, 0, 24, 16, 50, 40, SRCCOPY},
      {"before the left and top edges", 0, 0, 24, 16, -5, -3, SRCCOPY},
      {"larger than the copy", -2, -1, 100, 100, 0, 0, SRCCOPY},
      {"ANDed", 1, 1, 20, 12, 28, 30, SRCAND},
      {"ORed past the edge", 0, 0, 24, 16, 45, 35, SRCPAINT},
  };
  for (const Case& c : cases) {
    const auto live = Blitted(screen, c.dx, c.dy, c.w, c.h, c.sx, c.sy, c.rop);
    EXPECT_EQ(live, Blitted(picture, c.dx, c.dy, c.w, c.h, c.sx, c.sy, c.rop)) << c.what;
    if (c.rop != SRCCOPY) continue;
    // The whole picture cut there: the marker where the block lies off the screen or the copy.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        const int fromX = c.sx + x - c.dx, fromY = c.sy + y - c.dy;
        const bool on = x >= c.dx && y >= c.dy && x < c.dx + c.w && y < c.dy + c.h && fromX >= 0 &&
                        fromY >= 0 && fromX < 64 && fromY < 48;
        ASSERT_EQ(live[static_cast<std::size_t>(y) * 24 + x], on ? whole.Pixel(fromX, fromY) : 0xFF01FA03u)
            << c.what << " at " << x << "," << y;
      }
  }
  EXPECT_EQ(GetPixel(screen, 25, 40), platform::PixelToColor(whole.Pixel(25, 40)));
  EXPECT_EQ(GetPixel(screen, 64, 0), CLR_INVALID) << "off the screen";

  // Hidden again: the next blit no longer shows it.
  late->SetVisible(false);
  const auto after = Blitted(screen, 0, 0, 24, 16, 20, 30, SRCCOPY);
  EXPECT_EQ(after[10 * 24 + 5], 0xFF000000u) << "black where no window lies now";
  DeleteDC(picture);
  ReleaseDC(desktop, screen);
}

TEST_F(DesktopTest, WithoutADisplayThereIsNoScreenToRead) {
  platform::SetDisplay(nullptr);
  EXPECT_EQ(GetDC(GetDesktopWindow()), nullptr);
}

}  // namespace
