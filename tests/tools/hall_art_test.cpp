// The hall's generated pictures, read back as the client reads them: sixteen portraits of 32 x 32
// on the mask colour, each a different person, the portrait icon embedded in the program, and the
// same bytes from a second run of the generator.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/controls/image_list.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/gdi.h"
#include "platform/resources/resources.h"
#include "platform/window/icon.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace {

constexpr int kPortraits = 16;
constexpr int kSize = 32;
constexpr COLORREF kMask = 0x808000;  // the portraits' mask colour
constexpr COLORREF kFace = RGB(236, 236, 232);

std::string PortraitFile(const std::string& hall, int n) {
  return hall + "Share/Image/portrait/" + std::to_string(n) + "_0.bmp";
}

// The portrait's pixels as COLORREFs, row by row; empty when it does not load as 32 x 32.
std::vector<COLORREF> LoadPortrait(const std::string& path) {
  auto bitmap = static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!bitmap) return {};
  std::vector<COLORREF> pixels;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const platform::Surface* s = platform::GetDCSurface(dc);
  if (s && s->Width() == kSize && s->Height() == kSize) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) pixels.push_back(GetPixel(dc, x, y));
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return pixels;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HallArtTest, SixteenDistinctPeopleOnTheMaskColour) {
  std::array<std::vector<COLORREF>, kPortraits> all;
  for (int n = 0; n < kPortraits; ++n) {
    SCOPED_TRACE(n);
    all[n] = LoadPortrait(PortraitFile(QUBO_HALL_DIR, n));
    ASSERT_EQ(all[n].size(), static_cast<std::size_t>(kSize * kSize));
    // Clear above the shoulders at the corners, a person in the middle and along the bottom.
    EXPECT_EQ(all[n][0], kMask);
    EXPECT_EQ(all[n][kSize - 1], kMask);
    EXPECT_NE(all[n][14 * kSize + 16], kMask) << "the face";
    EXPECT_NE(all[n][31 * kSize + 16], kMask) << "the clothes";
    int masked = 0;
    for (COLORREF c : all[n]) masked += c == kMask;
    EXPECT_GT(masked, kSize * kSize / 4);
    EXPECT_LT(masked, kSize * kSize * 3 / 4);
  }
  // Every two people differ in a good part of their pixels (not the same picture recoloured a
  // little).
  for (int a = 0; a < kPortraits; ++a) {
    for (int b = a + 1; b < kPortraits; ++b) {
      int differ = 0;
      for (int i = 0; i < kSize * kSize; ++i) {
        const COLORREF x = all[a][i], y = all[b][i];
        const int d = std::abs(GetRValue(x) - GetRValue(y)) + std::abs(GetGValue(x) - GetGValue(y)) +
                      std::abs(GetBValue(x) - GetBValue(y));
        differ += d > 60;
      }
      EXPECT_GT(differ, 80) << a << " and " << b;
    }
  }
}

// The portraits through an image list with the mask colour, as the client lists them, and four
// times enlarged: the contact sheet a person looks at.
TEST(HallArtTest, ContactSheetThroughAnImageList) {
  HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLORDDB | ILC_MASK, 4, 1);
  ASSERT_NE(list, nullptr);
  for (int n = 0; n < kPortraits; ++n) {
    auto bitmap = static_cast<HBITMAP>(
        LoadImage(nullptr, PortraitFile(QUBO_HALL_DIR, n).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bitmap, nullptr) << n;
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, kMask), n);
    DeleteObject(bitmap);
  }
  constexpr int kCell = 4 * kSize + 12;
  platform::Surface sheet(8 * kCell + 12, 2 * (kCell + kSize + 8) + 12);
  sheet.Fill(platform::ColorToPixel(kFace));
  HDC dc = platform::CreateSurfaceDC(&sheet, POINT{0, 0}, RECT{0, 0, sheet.Width(), sheet.Height()});
  platform::Surface one(kSize, kSize);
  HDC oneDc = platform::CreateSurfaceDC(&one, POINT{0, 0}, RECT{0, 0, kSize, kSize});
  for (int n = 0; n < kPortraits; ++n) {
    const int x = 12 + (n % 8) * kCell, y = 12 + (n / 8) * (kCell + kSize + 8);
    one.Fill(platform::ColorToPixel(kFace));
    ASSERT_TRUE(ImageList_Draw(list, n, oneDc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(GetPixel(oneDc, 0, 0), kFace) << "the mask colour is clear";
    StretchBlt(dc, x, y, 4 * kSize, 4 * kSize, oneDc, 0, 0, kSize, kSize, SRCCOPY);
    ImageList_Draw(list, n, dc, x, y + 4 * kSize + 4, ILD_TRANSPARENT);
  }
  DeleteDC(oneDc);
  DeleteDC(dc);
  ImageList_Destroy(list);
  ASSERT_TRUE(platform::SaveSurfacePng(sheet, testsupport::TestOutputFile("hall_portraits.png")));
}

TEST(HallArtTest, ThePortraitIconIsEmbeddedAsIcon151) {
  auto icon = static_cast<HICON>(
      LoadImage(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(151), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr);
  const platform::Surface* s = platform::GetIconSurface(icon);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Width(), kSize);
  EXPECT_EQ(s->Height(), kSize);
  EXPECT_EQ(s->Pixel(0, 0) >> 24, 0u) << "clear around the figure";
  EXPECT_EQ(s->Pixel(16, 10) >> 24, 255u) << "the head";
  EXPECT_EQ(s->Pixel(16, 30) >> 24, 255u) << "the shoulders";
  DestroyIcon(icon);
}

TEST(HallArtTest, ASecondRunWritesTheSameBytes) {
  if (!QUBO_RERUN_GENERATORS)
    GTEST_SKIP() << "a second run of the generator is compared in the build without sanitizers";
  testsupport::TempDir dir;
  const std::string command = std::string("'") + QUBO_ART_PYTHON + "' '" + QUBO_HALL_ART_SCRIPT + "' '" +
                              dir.Path() + "hall' --icon '" + dir.Path() + "151.ico'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (int n = 0; n < kPortraits; ++n) {
    const std::string built = ReadBytes(PortraitFile(QUBO_HALL_DIR, n));
    EXPECT_FALSE(built.empty()) << n;
    EXPECT_EQ(ReadBytes(PortraitFile(dir.Path() + "hall/", n)), built) << n;
  }
  EXPECT_EQ(ReadBytes(dir.Path() + "151.ico"), ReadBytes(QUBO_PORTRAIT_ICON));
}

}  // namespace
