#include "platform/skin/skin.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bmp_file.h"
#include "tests/support/skin_calls.h"
#include "tests/support/temp_dir.h"

namespace {

// A 24-bit BMP whose rows are given top to bottom as 0xRRGGBB pixels.
std::string Bmp24(const std::vector<std::vector<std::uint32_t>>& rows) {
  return testsupport::Bmp24(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                            [&rows](int x, int y) { return rows[y][x]; });
}

class SkinLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SkinUnload();
    testsupport::ClearSkinCallLog();
    // Skin "a": red over blue; skin "b": one green pixel under another name's case.
    dir_.Write("a/skin.ini",
               "[BitmapResource]\nTableCloth=cloth.bmp\nOperateBK=missing.bmp\nBroken=broken.bmp\n");
    dir_.Write("a/cloth.bmp", Bmp24({{0xFF0000, 0xFF0000}, {0x0000FF, 0x0000FF}}));
    dir_.Write("a/broken.bmp", "BM not a picture");
    dir_.Write("b/skin.ini", "[bitmapresource]\ntablecloth=Cloth.BMP\n");
    dir_.Write("b/cloth.bmp", Bmp24({{0x00FF00}}));
    dir_.Write("c/skin.ini/keep", "");  // a folder where skin.ini should be
  }
  void TearDown() override { SkinUnload(); }

  std::string A() const { return dir_.File("a/skin.ini"); }
  std::string B() const { return dir_.File("b/skin.ini"); }

  testsupport::TempProgramDir dir_;
};

std::uint32_t PixelOf(HBITMAP bitmap, int x, int y) { return bitmap->surface.Pixel(x, y); }

TEST_F(SkinLibraryTest, EveryCallIsLoggedInOrderWithItsArguments) {
  EXPECT_TRUE(SkinLoad(A().c_str(), 1));
  skinppGetBitmapRes("TableCloth");
  SkinMainWindowCreated(reinterpret_cast<HWND>(std::uintptr_t{0x42}), 0x80);
  SkinOwnerDrawButton(reinterpret_cast<HWND>(std::uintptr_t{0x43}), 0);
  skinppSetBackgroundDC(reinterpret_cast<HWND>(std::uintptr_t{0x44}), nullptr);
  skinppSetDialogEraseBkgnd(reinterpret_cast<HWND>(std::uintptr_t{0x45}), TRUE);
  SkinSwitch(B().c_str(), 1);
  SkinWindowHiding(reinterpret_cast<HWND>(std::uintptr_t{0x46}));
  SkinUnload();

  const std::vector<platform::SkinCall> log = testsupport::SkinCallLog();
  const std::vector<std::tuple<int, std::string, std::string>> expected = {
      {3, "SkinLoad", A() + ", 1"},
      {0, "skinppGetBitmapRes", "TableCloth"},
      {12, "SkinMainWindowCreated", "0x42, 128"},
      {37, "SkinOwnerDrawButton", "0x43, 0"},
      {0, "skinppSetBackgroundDC", "0x44, 0x0"},
      {0, "skinppSetDialogEraseBkgnd", "0x45, 1"},
      {5, "SkinSwitch", B() + ", 1"},
      {39, "SkinWindowHiding", "0x46"},
      {2, "SkinUnload", ""},
  };
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].number, std::get<0>(expected[i])) << i;
    EXPECT_EQ(log[i].name, std::get<1>(expected[i])) << i;
    EXPECT_EQ(log[i].args, std::get<2>(expected[i])) << i;
  }
}

// The view calls the library at every paint: without a hook nothing of a call is kept, and a hook
// sees each call once, as it is made.
TEST_F(SkinLibraryTest, OnlyAnInstalledHookSeesTheCalls) {
  std::vector<std::string> seen;
  platform::SetSkinCallHook(
      [&](const platform::SkinCall& call) { seen.push_back(call.name + " " + call.args); });
  skinppSetBackgroundDC(reinterpret_cast<HWND>(std::uintptr_t{0x44}), nullptr);
  platform::SetSkinCallHook(nullptr);
  for (int i = 0; i < 3; ++i) skinppSetBackgroundDC(reinterpret_cast<HWND>(std::uintptr_t{0x45}), nullptr);
  testsupport::SkinCalls().Install();
  EXPECT_EQ(seen, std::vector<std::string>{"skinppSetBackgroundDC 0x44, 0x0"});
  EXPECT_TRUE(testsupport::SkinCallLog().empty()) << "the recorder was away";
}

TEST_F(SkinLibraryTest, LoadRefusesAMissingFileAFolderAndNothing) {
  const std::string folder = dir_.File("c/skin.ini");
  for (const char* path : {"", "/nowhere/skin.ini", folder.c_str()}) {
    EXPECT_FALSE(SkinLoad(path, 1)) << path;
    EXPECT_EQ(platform::LoadedSkinIni(), "") << path;
    EXPECT_EQ(skinppGetBitmapRes("TableCloth"), nullptr) << path;
  }
  EXPECT_FALSE(SkinLoad(nullptr, 1));
  EXPECT_EQ(testsupport::SkinCallLog().back().args, "(null), 1");
}

TEST_F(SkinLibraryTest, NamedPicturesComeFromTheBitmapSectionRowsTopDown) {
  ASSERT_TRUE(SkinLoad(A().c_str(), 1));
  HBITMAP cloth = skinppGetBitmapRes("TableCloth");
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(cloth->surface.Width(), 2);
  EXPECT_EQ(cloth->surface.Height(), 2);
  EXPECT_EQ(PixelOf(cloth, 0, 0), 0xFFFF0000u);  // the top row is red
  EXPECT_EQ(PixelOf(cloth, 1, 1), 0xFF0000FFu);
  EXPECT_EQ(skinppGetBitmapRes("tablecloth"), cloth);  // the same handle, names in any case

  // A key naming a missing file, a file that is no picture, an unknown name: no picture.
  for (const char* name : {"OperateBK", "Broken", "MJ_ZHUANG", ""}) {
    EXPECT_EQ(skinppGetBitmapRes(name), nullptr) << name;
  }
  EXPECT_EQ(skinppGetBitmapRes(nullptr), nullptr);
}

TEST_F(SkinLibraryTest, AFailedSwitchKeepsTheOldSkinAndAGoodOneServesTheNew) {
  ASSERT_TRUE(SkinLoad(A().c_str(), 1));
  HBITMAP old = skinppGetBitmapRes("TableCloth");
  ASSERT_NE(old, nullptr);

  EXPECT_FALSE(SkinSwitch(dir_.File("none/skin.ini").c_str(), 1));
  EXPECT_EQ(platform::LoadedSkinIni(), A());
  EXPECT_EQ(skinppGetBitmapRes("TableCloth"), old);

  // The ini names its file in another case than the file has: found all the same.
  EXPECT_TRUE(SkinSwitch(B().c_str(), 1));
  EXPECT_EQ(platform::LoadedSkinIni(), B());
  HBITMAP next = skinppGetBitmapRes("TableCloth");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(PixelOf(next, 0, 0), 0xFF00FF00u);
}

TEST_F(SkinLibraryTest, AfterTheUnloadEveryNameHasNoPicture) {
  ASSERT_TRUE(SkinLoad(A().c_str(), 1));
  ASSERT_NE(skinppGetBitmapRes("TableCloth"), nullptr);
  EXPECT_TRUE(SkinUnload());
  EXPECT_EQ(platform::LoadedSkinIni(), "");
  EXPECT_EQ(skinppGetBitmapRes("TableCloth"), nullptr);
  EXPECT_TRUE(SkinUnload());  // a second unload does nothing more
}

// A picture a DC still holds at the unload is not freed under it; it goes once released (the
// leak checker of the sanitizer build sees that it does).
TEST_F(SkinLibraryTest, APictureStillSelectedIsFreedLater) {
  ASSERT_TRUE(SkinLoad(A().c_str(), 1));
  HBITMAP cloth = skinppGetBitmapRes("TableCloth");
  ASSERT_NE(cloth, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, cloth);
  SkinUnload();
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));  // still drawable
  SelectObject(dc, previous);
  DeleteDC(dc);
  SkinUnload();
}

// A second load without an unload between replaces the skin and frees the first one's pictures
// (the leak checker of the sanitizer build sees that it does).
TEST_F(SkinLibraryTest, ASecondLoadReplacesTheFirstSkin) {
  ASSERT_TRUE(SkinLoad(A().c_str(), 1));
  ASSERT_NE(skinppGetBitmapRes("TableCloth"), nullptr);
  ASSERT_TRUE(SkinLoad(B().c_str(), 1));
  EXPECT_EQ(platform::LoadedSkinIni(), B());
  HBITMAP cloth = skinppGetBitmapRes("TableCloth");
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(PixelOf(cloth, 0, 0), 0xFF00FF00u);
}

// A picture named with Windows separators in a sub-folder of the skin is found all the same.
TEST_F(SkinLibraryTest, APictureNamedWithBackslashesIsFound) {
  dir_.Write("d/skin.ini", "[BitmapResource]\nTableCloth=pics\\cloth.bmp\n");
  dir_.Write("d/pics/cloth.bmp", Bmp24({{0x123456}}));
  ASSERT_TRUE(SkinLoad(dir_.File("d/skin.ini").c_str(), 1));
  HBITMAP cloth = skinppGetBitmapRes("TableCloth");
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(PixelOf(cloth, 0, 0), 0xFF123456u);
}

}  // namespace
