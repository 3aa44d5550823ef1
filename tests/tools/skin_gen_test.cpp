#include "tools/skin_gen/skin_gen.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "image/dib_image.h"
#include "platform/base/profile.h"
#include "platform/display/display_backend.h"
#include "platform/skin/skin.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace {

class DefaultSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(skingen::WriteDefaultSkin(dir_.File("skins/skin1"), &error)) << error;
    SkinUnload();
  }
  void TearDown() override { SkinUnload(); }
  std::string Ini() const { return dir_.File("skins/skin1/skin.ini"); }

  testsupport::TempProgramDir dir_;
};

TEST_F(DefaultSkin, TheIniHoldsEverySectionAndKeyTheClientReads) {
  EXPECT_EQ(platform::ReadProfileString("SKIN", "Name", "", Ini()), "默认");
  const char* const keys[][2] = {
      {"DLGBAR", "AdvertLeft"},
      {"DLGBAR", "AdvertTop"},
      {"DLGBAR", "BTNWidth"},
      {"DLGBAR", "BTNHeight"},
      {"BitmapResource", "DlgBarBKLeftWidth"},
      {"FRAMECOLOR", "LeftIn"},
      {"FRAMECOLOR", "LeftOut"},
      {"FRAMECOLOR", "RightIn"},
      {"FRAMECOLOR", "RightOut"},
      {"SPLITTER", "VerWidth"},
      {"SPLITTER", "HorHeight"},
      {"CommColors", "TableColor"},
      {"CommColors", "WaitBarfg"},
      {"CommColors", "WaitBarbg"},
  };
  for (const auto& key : keys) {
    EXPECT_NE(platform::ReadProfileString(key[0], key[1], "", Ini()), "") << key[0] << "/" << key[1];
  }
  const std::string text = dir_.Read("skins/skin1/skin.ini");
  EXPECT_NE(text.find("[JPGResource]"), std::string::npos);
  // The splitter pictures are as thick as the bars the ini asks for.
  EXPECT_EQ(GetPrivateProfileIntA("SPLITTER", "VerWidth", 0, Ini().c_str()), 8u);
  EXPECT_EQ(GetPrivateProfileIntA("SPLITTER", "HorHeight", 0, Ini().c_str()), 6u);
}

TEST_F(DefaultSkin, ThePicturesAre24BitBmpsTheLibraryServesAtTheirSizes) {
  ASSERT_TRUE(SkinLoad(Ini().c_str(), 1));
  platform::Surface sheet(700, 840);
  sheet.Fill(0xFF808080);
  int x = 0, y = 0, rowHeight = 0;
  for (const skingen::SkinPicture& picture : skingen::kPictures) {
    const std::string bytes = dir_.Read(std::string("skins/skin1/") + picture.file);
    ASSERT_GE(bytes.size(), 54u) << picture.file;
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24u) << picture.file;  // bits a pixel

    HBITMAP bitmap = skinppGetBitmapRes(picture.name);
    ASSERT_NE(bitmap, nullptr) << picture.name;
    EXPECT_EQ(bitmap->surface.Width(), picture.width) << picture.name;
    EXPECT_EQ(bitmap->surface.Height(), picture.height) << picture.name;

    // A contact sheet a person can open; the banker marks four times as large.
    const int scale = std::string(picture.name) == "MJ_ZHUANG" ? 4 : 1;
    const int w = picture.width * scale, h = picture.height * scale;
    if (x + w > sheet.Width()) {
      x = 0;
      y += rowHeight + 8;
      rowHeight = 0;
    }
    for (int py = 0; py < h && y + py < sheet.Height(); ++py) {
      for (int px = 0; px < w; ++px)
        sheet.SetPixel(x + px, y + py, bitmap->surface.Pixel(px / scale, py / scale));
    }
    x += w + 8;
    rowHeight = std::max(rowHeight, h);
  }
  EXPECT_TRUE(platform::SaveSurfacePng(sheet, testsupport::TestOutputFile("default_skin.png")));

  EXPECT_EQ(skinppGetBitmapRes("NoSuchPicture"), nullptr);
  SkinUnload();
  for (const skingen::SkinPicture& picture : skingen::kPictures) {
    EXPECT_EQ(skinppGetBitmapRes(picture.name), nullptr) << picture.name;
  }
}

TEST_F(DefaultSkin, TheBankerMarkIsKeyedOutsideItsSealInEveryFrame) {
  ASSERT_TRUE(SkinLoad(Ini().c_str(), 1));
  HBITMAP marks = skinppGetBitmapRes("MJ_ZHUANG");
  ASSERT_NE(marks, nullptr);
  constexpr std::uint32_t kKey = 0xFFFF00FF;
  int keyed = 0;
  for (int p = 0; p < 4; ++p) {
    for (auto [cx, cy] : {std::pair{0, 0}, {23, 0}, {0, 23}, {23, 23}}) {
      EXPECT_EQ(marks->surface.Pixel(p * 24 + cx, cy), kKey) << "frame " << p;
    }
    EXPECT_NE(marks->surface.Pixel(p * 24 + 12, 12), kKey) << "frame " << p;
    // No pixel near the key colour but not on it: the edge is hard, so nothing pink shows.
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        const std::uint32_t pixel = marks->surface.Pixel(p * 24 + x, y);
        if (pixel == kKey) {
          ++keyed;
          continue;
        }
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        EXPECT_FALSE(r > 200 && b > 200 && g < 80) << "frame " << p << " at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(keyed, 4 * 4);
  // The frames of positions 1 and 3 are the same upright mark; 0 and 2 are turned.
  int differ = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      EXPECT_EQ(marks->surface.Pixel(24 + x, y), marks->surface.Pixel(72 + x, y));
      differ += marks->surface.Pixel(x, y) != marks->surface.Pixel(24 + x, y);
    }
  }
  EXPECT_GT(differ, 0);
}

TEST_F(DefaultSkin, TheIconHasTwoSizesWithAlpha) {
  const std::string bytes = dir_.Read("skins/skin1/skin.ico");
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 2u);  // two entries
  std::string copy = bytes;
  CDibImage icon;
  ASSERT_TRUE(
      icon.Decode(reinterpret_cast<BYTE*>(copy.data()), static_cast<DWORD>(copy.size()), DIBIMAGE_FORMAT_ICO))
      << icon.LastErrorText();
  EXPECT_EQ(icon.GetWidth(), 32u);
  EXPECT_EQ(icon.GetHeight(), 32u);
  ASSERT_TRUE(icon.AlphaIsValid());
  EXPECT_EQ(icon.GetPixelColor(0, 0).alpha, 0);      // a clear corner
  EXPECT_EQ(icon.GetPixelColor(16, 16).alpha, 255);  // the tile
}

TEST(DefaultSkinWriter, AFolderThatCannotBeMadeIsAnError) {
  testsupport::TempDir dir;
  dir.Write("file", "x");
  std::string error;
  EXPECT_FALSE(skingen::WriteDefaultSkin(dir.File("file/skin1"), &error));
  EXPECT_NE(error, "");
}

}  // namespace
