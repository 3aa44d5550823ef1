// Icons and pictures: LoadImage of BMP and ICO files written by the test, DrawIcon and DrawState
// (plain and disabled), icons from a bitmap and a mask.
#include "platform/window/icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/resources/resources.h"
#include "tests/image/image_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace {

using imagetest::DibRows;

// A 24-bit BMP whose pixel (x, y) is (x * 60, y * 80, 200), y counted from the top.
std::vector<std::uint8_t> Bmp(int w, int h) {
  imagetest::InfoHeader header;
  header.width = w;
  header.height = h;
  return imagetest::BmpFile(
             header, {},
             DibRows(24, w, h, [](int x, int y) { return (x * 60u) << 16 | (y * 80u) << 8 | 200u; }))
      .Data();
}

// A 16 x 16 icon of 32 bits: a red disc (opaque) on a transparent square; the AND mask is clear
// (alpha decides).
std::vector<std::uint8_t> Ico() {
  const int n = 16;
  auto disc = [](int x, int y) {
    const int dx = 2 * x - (n - 1), dy = 2 * y - (n - 1);
    return dx * dx + dy * dy <= (n - 2) * (n - 2) ? 0xFFDC0000u : 0u;
  };
  auto clear = [](int, int) { return 0u; };
  return imagetest::IconFile({{n, n, 0, 1, 32, imagetest::IconImage(32, n, n, {}, disc, clear)}}).Data();
}

std::string Write(testsupport::TempDir& dir, const char* name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = dir.File(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(IconTest, LoadImageReadsBmpAndIcoFilesAndRefusesWhatIsNotThere) {
  testsupport::TempDir dir;
  const std::string bmpPath = Write(dir, "p.bmp", Bmp(4, 3));
  auto bitmap =
      static_cast<HBITMAP>(LoadImage(nullptr, bmpPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->surface.Width(), 4);
  EXPECT_EQ(bitmap->surface.Height(), 3);
  EXPECT_EQ(bitmap->surface.Pixel(0, 0), 0xFF0000C8u);
  EXPECT_EQ(bitmap->surface.Pixel(3, 2), 0xFFB4A0C8u);  // x 3 -> 180, y 2 -> 160
  DeleteObject(bitmap);

  const std::string icoPath = Write(dir, "i.ico", Ico());
  auto icon = static_cast<HICON>(LoadImage(nullptr, icoPath.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  const platform::Surface* pixels = platform::GetIconSurface(icon);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->Width(), 16);
  EXPECT_EQ(pixels->Pixel(8, 8) >> 24, 255u);
  EXPECT_EQ(pixels->Pixel(0, 0) >> 24, 0u);
  DestroyIcon(icon);

  EXPECT_EQ(LoadImage(nullptr, dir.File("missing.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
            nullptr);
  const std::string junk = Write(dir, "junk.ico", {1, 2, 3, 4, 5});
  EXPECT_EQ(LoadImage(nullptr, junk.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImage(nullptr, bmpPath.c_str(), IMAGE_BITMAP, 0, 0, 0), nullptr);  // resources: none here
}

// Icons by number from the program's resources: the group icon's first picture at its own size.
TEST(IconTest, LoadImageReadsNumberedGroupIconsFromTheProgramsResources) {
  auto plain = [](std::uint32_t argb) { return [argb](int, int) { return argb; }; };
  auto clear = [](int, int) { return 0u; };
  const std::vector<std::uint8_t> twoPictures =
      imagetest::IconFile(
          {{14, 12, 0, 1, 32, imagetest::IconImage(32, 14, 12, {}, plain(0xFF2080C0u), clear)},
           {32, 32, 0, 1, 32, imagetest::IconImage(32, 32, 32, {}, plain(0xFFFF0000u), clear)}})
          .Data();
  const std::vector<std::uint8_t> broken(twoPictures.begin(), twoPictures.begin() + 30);
  const platform::EmbeddedResource table[] = {{"GROUP_ICON", 152, twoPictures.data(), twoPictures.size()},
                                              {"GROUP_ICON", 153, broken.data(), broken.size()},
                                              {"BITMAP", 154, twoPictures.data(), twoPictures.size()}};
  platform::ScopedResources scope(table, 3);

  const HMODULE program = AfxFindResourceHandle(MAKEINTRESOURCEA(152), RT_GROUP_ICON);
  auto icon =
      static_cast<HICON>(LoadImage(program, MAKEINTRESOURCEA(152), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr);
  const platform::Surface* pixels = platform::GetIconSurface(icon);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->Width(), 14) << "the first picture, though a larger one follows";
  EXPECT_EQ(pixels->Height(), 12);
  EXPECT_EQ(pixels->Pixel(13, 11), 0xFF2080C0u);
  EXPECT_TRUE(DestroyIcon(icon));

  EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCEA(153), IMAGE_ICON, 0, 0, 0), nullptr) << "cut short";
  EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCEA(155), IMAGE_ICON, 0, 0, 0), nullptr) << "not there";
  EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCEA(154), IMAGE_BITMAP, 0, 0, 0), nullptr) << "icons only";
  EXPECT_EQ(LoadImage(nullptr, "152", IMAGE_ICON, 0, 0, 0), nullptr) << "numbers only";
  EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCEA(152), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr)
      << "no file";
  int other;
  EXPECT_EQ(LoadImage(&other, MAKEINTRESOURCEA(152), IMAGE_ICON, 0, 0, 0), nullptr) << "another module";
}

TEST(IconTest, DrawStateDrawsAnIconPlainOrGreyedOverWhatLiesBeneath) {
  testsupport::TempDir dir;
  auto icon = static_cast<HICON>(
      LoadImage(nullptr, Write(dir, "i.ico", Ico()).c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(dc, 40, 20);
  SelectObject(dc, target);
  HBRUSH back = CreateSolidBrush(RGB(240, 240, 240));
  const RECT all{0, 0, 40, 20};
  FillRect(dc, &all, back);
  DeleteObject(back);
  EXPECT_TRUE(DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 2, 2, 0, 0, DST_ICON));
  EXPECT_TRUE(DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 22, 2, 0, 0,
                        DST_ICON | DSS_DISABLED));
  EXPECT_FALSE(DrawState(dc, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 1));  // only icons are known
  const platform::Surface& s = target->surface;
  EXPECT_EQ(s.Pixel(10, 10), 0xFFDC0000u);  // the red disc
  EXPECT_EQ(s.Pixel(2, 2), 0xFFF0F0F0u);    // its transparent corner shows the background
  const std::uint32_t grey = s.Pixel(30, 10);
  EXPECT_EQ((grey >> 16) & 0xFF, grey & 0xFF);  // the disabled copy is grey
  EXPECT_GT(grey & 0xFF, 0x80u);                // and light
  platform::SaveSurfacePng(s, testsupport::TestOutputFile("icon_states.png"));

  // An icon from a colour bitmap and a mask: white in the mask is transparent.
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_EQ(info.xHotspot, 8u);
  HICON copy = CreateIconIndirect(&info);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(platform::GetIconSurface(copy)->Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(platform::GetIconSurface(copy)->Pixel(8, 8), 0xFFDC0000u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(copy);
  DestroyIcon(icon);
  DeleteDC(dc);  // lets go of the bitmap
  DeleteObject(target);
}

// A destroyed icon is refused by every call: nothing reads it or frees it a second time.
TEST(IconTest, ADestroyedIconIsRefusedEverywhere) {
  platform::Surface pixels(4, 4);
  pixels.SetPixel(1, 1, 0xFF112233u);
  HICON icon = platform::CreateIconFromSurface(pixels);
  HICON copy = CopyIcon(icon);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(DestroyIcon(icon));
  ICONINFO info;
  EXPECT_FALSE(GetIconInfo(icon, &info));
  EXPECT_EQ(CopyIcon(icon), nullptr);
  EXPECT_EQ(platform::GetIconSurface(icon), nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 4, 4);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_FALSE(DrawIcon(dc, 0, 0, icon));
  EXPECT_FALSE(DestroyIcon(icon));
  // The copy lives on by itself.
  EXPECT_TRUE(DrawIcon(dc, 0, 0, copy));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0x11, 0x22, 0x33));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_TRUE(DestroyIcon(copy));
}

}  // namespace
