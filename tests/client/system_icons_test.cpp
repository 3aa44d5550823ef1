#include "client/system_icons.h"

#include <gtest/gtest.h>

#include "platform/display/display_backend.h"
#include "tests/support/test_output.h"

namespace {

// The four signs side by side, twice their size, on the dialog face colour; each is opaque in
// its middle, clear in its corners and the same handle every time.
TEST(SystemIconsTest, FourSignsOfTheirOwnColours) {
  const SystemIcon kinds[] = {SystemIcon::kInformation, SystemIcon::kError, SystemIcon::kWarning,
                              SystemIcon::kQuestion};
  platform::Surface sheet(4 * 72, 72);
  sheet.Fill(0xFFF0F0F0);
  for (int i = 0; i < 4; ++i) {
    HICON icon = GetSystemIcon(kinds[i]);
    ASSERT_EQ(icon, GetSystemIcon(kinds[i]));
    const platform::Surface* s = platform::GetIconSurface(icon);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Width(), 32);
    EXPECT_EQ(s->Pixel(0, 0) >> 24, 0u);
    EXPECT_EQ(s->Pixel(16, 20) >> 24, 255u);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const std::uint32_t p = s->Pixel(x / 2, y / 2);
        const std::uint32_t a = p >> 24, under = sheet.Pixel(i * 72 + 4 + x, 4 + y);
        std::uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
          const std::uint32_t c = ((p >> shift & 0xFF) * a + (under >> shift & 0xFF) * (255 - a)) / 255;
          out |= c << shift;
        }
        sheet.SetPixel(i * 72 + 4 + x, 4 + y, out);
      }
    }
  }
  // Blue, red, yellow and blue at the left of each sign's middle row.
  const std::uint32_t info = platform::GetIconSurface(GetSystemIcon(SystemIcon::kInformation))->Pixel(5, 16);
  const std::uint32_t error = platform::GetIconSurface(GetSystemIcon(SystemIcon::kError))->Pixel(5, 16);
  const std::uint32_t warning = platform::GetIconSurface(GetSystemIcon(SystemIcon::kWarning))->Pixel(12, 24);
  EXPECT_GT(info & 0xFF, (info >> 16) & 0xFF);
  EXPECT_GT((error >> 16) & 0xFF, error & 0xFF);
  EXPECT_GT((warning >> 8) & 0xFF, warning & 0xFF);
  ASSERT_TRUE(platform::SaveSurfacePng(sheet, testsupport::TestOutputFile("system_icons.png")));
}

}  // namespace
