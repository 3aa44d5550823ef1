// The desktop window: its DC is a picture of the screen of the display's size and depth.
#include <gtest/gtest.h>

#include <memory>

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

TEST_F(DesktopTest, WithoutADisplayThereIsNoScreenToRead) {
  platform::SetDisplay(nullptr);
  EXPECT_EQ(GetDC(GetDesktopWindow()), nullptr);
}

}  // namespace
