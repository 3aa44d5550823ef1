/*
 * Writes the generated skins into temporary program folders and reads them back the way a client
 * would: the ini through the profile functions, the pictures through the skin library, the icon
 * through the image decoder. The parameterised tests run once for each skin and share the
 * library's loaded skin, so a test loads the ini before it asks for a bitmap and the fixture
 * unloads it again. The plain tests at the end compare the two skins' files directly and check the
 * writers' error path. Two tests also save contact sheets for a person to look at.
 */
#include "tools/skin_gen/skin_gen.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "image/dib_image.h"
#include "platform/base/path.h"
#include "platform/base/profile.h"
#include "platform/display/display_backend.h"
#include "platform/skin/skin.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace {

// One skin the build installs: its folder, its writer and its name.
struct SkinCase {
  // Names the folder below skins/ and also starts the contact sheets' file names, so it must
  // differ between cases or one skin's sheets overwrite the other's.
  const char* folder;
  // Returns false and fills in the error when the skin cannot be written.
  bool (*write)(const std::string& folder, std::string* error);
  const char* name;
};
// GoogleTest finds this by argument lookup and shows the folder as the parameter; without it a
// failure would print the struct's raw bytes.
void PrintTo(const SkinCase& c, std::ostream* out) { *out << c.folder; }

// Gives each test a freshly written copy of its skin. The library's loaded skin outlives a test
// object, so it is dropped on both sides of the test body.
class GeneratedSkin : public ::testing::TestWithParam<SkinCase> {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure here skips the test body, so the tests can rely on the files having been
    // written; TearDown still runs.
    ASSERT_TRUE(GetParam().write(dir_.File(Folder()), &error)) << error;
    SkinUnload();
  }
  void TearDown() override { SkinUnload(); }
  std::string Folder() const { return std::string("skins/") + GetParam().folder; }
  std::string Ini() const { return dir_.File(Folder() + "/skin.ini"); }

  testsupport::TempProgramDir dir_;
};

TEST_P(GeneratedSkin, TheIniHoldsEverySectionAndKeyTheClientReads) {
  EXPECT_EQ(platform::ReadProfileString("SKIN", "Name", "", Ini()), GetParam().name);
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
  // The default is empty, so a missing key and a key without a value both fail here.
  for (const auto& key : keys) {
    EXPECT_NE(platform::ReadProfileString(key[0], key[1], "", Ini()), "") << key[0] << "/" << key[1];
  }
  // This section is only looked for in the raw text, as no key in it is required.
  const std::string text = dir_.Read(Folder() + "/skin.ini");
  EXPECT_NE(text.find("[JPGResource]"), std::string::npos);
  // The splitter pictures are as thick as the bars the ini asks for.
  EXPECT_EQ(GetPrivateProfileIntA("SPLITTER", "VerWidth", 0, Ini().c_str()), 8u);
  EXPECT_EQ(GetPrivateProfileIntA("SPLITTER", "HorHeight", 0, Ini().c_str()), 6u);
}

TEST_P(GeneratedSkin, ThePicturesAre24BitBmpsTheLibraryServesAtTheirSizes) {
  ASSERT_TRUE(SkinLoad(Ini().c_str(), 1));
  platform::Surface sheet(700, 840);
  sheet.Fill(0xFF808080);
  int x = 0, y = 0, rowHeight = 0;
  for (const skingen::SkinPicture& picture : skingen::kPictures) {
    const std::string bytes = dir_.Read(Folder() + "/" + picture.file);
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together. The
    // check must be fatal because the depth is then read at offset 28, which is 14 bytes into the
    // info header.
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
    // A picture that would cross the right edge starts a new row below the tallest one of the
    // current row. Rows beyond the bottom are cut off in the drawing loop, which costs the sheet
    // some pixels but no check.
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
  EXPECT_TRUE(platform::SaveSurfacePng(
      sheet, testsupport::TestOutputFile(std::string(GetParam().folder) + "_sheet.png")));

  EXPECT_EQ(skinppGetBitmapRes("NoSuchPicture"), nullptr);
  // Names that were served a moment ago must give null after the unload, so the lookups depend on
  // the loaded skin alone.
  SkinUnload();
  for (const skingen::SkinPicture& picture : skingen::kPictures) {
    EXPECT_EQ(skinppGetBitmapRes(picture.name), nullptr) << picture.name;
  }
}

// The GDI table's pictures: listed and served at their listed sizes, keyed where the table keys
// them, tiles with faces (never plain boxes), the dimmed set darker than the own tiles.
TEST_P(GeneratedSkin, TheGdiPicturesAreServedAtTheirSizesWithTheirKeys) {
  ASSERT_TRUE(SkinLoad(Ini().c_str(), 1));
  constexpr std::uint32_t kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;
  platform::Surface sheet(760, 760);
  sheet.Fill(0xFF1E5C42);
  int x = 4, y = 4, rowHeight = 0;
  for (const skingen::GdiPicture& picture : skingen::kGdiPictures) {
    SCOPED_TRACE(picture.name);
    EXPECT_NE(platform::ReadProfileString("BitmapResource", picture.name, "", Ini()), "");
    HBITMAP bitmap = skinppGetBitmapRes(picture.name);
    ASSERT_NE(bitmap, nullptr);
    const platform::Surface& s = bitmap->surface;
    EXPECT_EQ(s.Width(), picture.frameWidth * picture.frames);
    EXPECT_EQ(s.Height(), picture.height);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // CLOCK_DIGIT passes, a name with CLOCK further in does not.
    const bool clock = std::string(picture.name).rfind("CLOCK", 0) == 0;
    const std::uint32_t key = clock ? kGreen : kBlue;
    // Every frame is keyed in a corner and drawn in its middle with more than one colour.
    for (int f = 0; f < picture.frames; ++f) {
      const int x0 = f * picture.frameWidth;
      // The digits are excused from the corner check only; their middles are still tested below.
      if (std::string(picture.name) != "CLOCK_DIGIT") {
        EXPECT_EQ(s.Pixel(x0, 0), key) << "frame " << f;
      }
      std::set<std::uint32_t> colours;
      // Covers the middle half each way: in a frame of 42 by 60, columns 10 to 30 and rows 15 to
      // 44. The key colour may be among those counted, so more than three leaves at least three
      // real ones.
      for (int py = picture.height / 4; py < picture.height * 3 / 4; ++py)
        for (int px = x0 + picture.frameWidth / 4; px < x0 + picture.frameWidth * 3 / 4; ++px)
          colours.insert(s.Pixel(px, py));
      EXPECT_GT(colours.size(), 3u) << "frame " << f;
    }
    // A sheet a person can open: up to eight frames of each picture.
    const int shown = std::min(picture.frames, 8), w = shown * picture.frameWidth;
    if (x + w > sheet.Width()) {
      x = 4;
      y += rowHeight + 6;
      rowHeight = 0;
    }
    for (int py = 0; py < picture.height && y + py < sheet.Height(); ++py) {
      for (int px = 0; px < w; ++px) {
        // Key pixels are skipped, so the sheet's own fill shows through as the table would.
        if (s.Pixel(px, py) != key) sheet.SetPixel(x + px, y + py, s.Pixel(px, py));
      }
    }
    x += w + 6;
    rowHeight = std::max(rowHeight, picture.height);
  }
  EXPECT_TRUE(platform::SaveSurfacePng(
      sheet, testsupport::TestOutputFile(std::string(GetParam().folder) + "_gdi_sheet.png")));
  // The dimmed own tiles are the same tiles, darker.
  HBITMAP large = skinppGetBitmapRes("MJ_LARGE1"), dim = skinppGetBitmapRes("MJ_LARGE2");
  ASSERT_TRUE(large && dim);
  // Sums red, green and blue over the first frame, [0] for the normal tiles and [1] for the dimmed
  // ones.
  double bright[2] = {0, 0};
  for (int py = 0; py < 60; ++py)
    for (int px = 0; px < 42; ++px) {
      const std::uint32_t a = large->surface.Pixel(px, py), b = dim->surface.Pixel(px, py);
      // Both sets must be keyed at the same pixels; otherwise the two sums would cover different
      // areas and could not be compared.
      EXPECT_EQ(a == kBlue, b == kBlue) << px << "," << py;
      if (a == kBlue) continue;
      bright[0] += ((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF);
      bright[1] += ((b >> 16) & 0xFF) + ((b >> 8) & 0xFF) + (b & 0xFF);
    }
  // For a normal sum of 1000 the dimmed one must stay below 800.
  EXPECT_LT(bright[1], bright[0] * 0.8);
}

TEST_P(GeneratedSkin, TheBankerMarkIsKeyedOutsideItsSealInEveryFrame) {
  ASSERT_TRUE(SkinLoad(Ini().c_str(), 1));
  HBITMAP marks = skinppGetBitmapRes("MJ_ZHUANG");
  ASSERT_NE(marks, nullptr);
  constexpr std::uint32_t kKey = 0xFFFF00FF;
  int keyed = 0;
  // The four frames lie side by side, 24 pixels each, so frame p starts at column p * 24.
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
        // A soft edge would blend the key into the seal: a pixel of 240, 40, 230 is caught here,
        // while the exact key was already counted and skipped above.
        EXPECT_FALSE(r > 200 && b > 200 && g < 80) << "frame " << p << " at " << x << "," << y;
      }
    }
  }
  // The corners alone account for 4 * 4 = 16 keyed pixels, so the key has to reach beyond them.
  EXPECT_GT(keyed, 4 * 4);
  // The frames of positions 1 and 3 are the same upright mark; 0 and 2 are turned.
  int differ = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      // Columns 24 and 72 are where frames 1 and 3 begin.
      EXPECT_EQ(marks->surface.Pixel(24 + x, y), marks->surface.Pixel(72 + x, y));
      differ += marks->surface.Pixel(x, y) != marks->surface.Pixel(24 + x, y);
    }
  }
  EXPECT_GT(differ, 0);
}

TEST_P(GeneratedSkin, TheIconHasTwoSizesWithAlpha) {
  const std::string bytes = dir_.Read(Folder() + "/skin.ico");
  ASSERT_GE(bytes.size(), 6u);
  // An ICO file opens with three 16-bit little-endian fields, reserved, type and entry count, so
  // byte 4 is the count's low byte.
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 2u);  // two entries
  // Decode takes a pointer to mutable bytes, so it is given a copy.
  std::string copy = bytes;
  CDibImage icon;
  ASSERT_TRUE(
      icon.Decode(reinterpret_cast<BYTE*>(copy.data()), static_cast<DWORD>(copy.size()), DIBIMAGE_FORMAT_ICO))
      << icon.LastErrorText();
  // The file holds two sizes; the decoder is expected to deliver the 32 by 32 one.
  EXPECT_EQ(icon.GetWidth(), 32u);
  EXPECT_EQ(icon.GetHeight(), 32u);
  ASSERT_TRUE(icon.AlphaIsValid());
  EXPECT_EQ(icon.GetPixelColor(0, 0).alpha, 0);      // a clear corner
  EXPECT_EQ(icon.GetPixelColor(16, 16).alpha, 255);  // the tile
}

// Every parameterised test above runs for each case here, so another skin gets the same checks by
// adding one SkinCase.
INSTANTIATE_TEST_SUITE_P(Installed, GeneratedSkin,
                         ::testing::Values(SkinCase{"skin1", &skingen::WriteDefaultSkin, skingen::kSkinName},
                                           SkinCase{"skin2", &skingen::WriteSecondSkin,
                                                    skingen::kSecondSkinName}));

// The second skin has the default skin's files at the same sizes, and its own look: every picture
// differs clearly in its average colour, and so do the ini's colours.
TEST(SkinWriters, TheSecondSkinHasTheSameFilesAndItsOwnColours) {
  testsupport::TempProgramDir dir;
  std::string error;
  ASSERT_TRUE(skingen::WriteDefaultSkin(dir.File("skins/skin1"), &error)) << error;
  ASSERT_TRUE(skingen::WriteSecondSkin(dir.File("skins/skin2"), &error)) << error;
  std::vector<std::string> files = {"skin.ini", "skin.ico"};
  for (const skingen::SkinPicture& picture : skingen::kPictures) files.push_back(picture.file);
  for (const skingen::GdiPicture& picture : skingen::kGdiPictures)
    files.push_back(std::string(picture.name) + ".bmp");
  for (const std::string& file : files) {
    EXPECT_TRUE(platform::IsFile(dir.File("skins/skin2/" + file))) << file;
  }
  // The mean of each channel over a picture, and how far two pictures' means lie apart.
  auto mean = [](const std::string& bytes) {
    std::string copy = bytes;
    CDibImage image;
    EXPECT_TRUE(image.Decode(reinterpret_cast<BYTE*>(copy.data()), static_cast<DWORD>(copy.size()), 0));
    double sum[3] = {0, 0, 0};
    for (DWORD y = 0; y < image.GetHeight(); ++y) {
      for (DWORD x = 0; x < image.GetWidth(); ++x) {
        const DibColor c = image.PixelColorAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        sum[0] += c.red;
        sum[1] += c.green;
        sum[2] += c.blue;
      }
    }
    // Converting the width first makes the product a double, so it cannot wrap as a DWORD product
    // could.
    const double n = double(image.GetWidth()) * image.GetHeight();
    return std::array<double, 3>{sum[0] / n, sum[1] / n, sum[2] / n};
  };
  for (const skingen::SkinPicture& picture : skingen::kPictures) {
    const std::string first = dir.Read(std::string("skins/skin1/") + picture.file);
    const std::string second = dir.Read(std::string("skins/skin2/") + picture.file);
    EXPECT_EQ(first.size(), second.size()) << picture.file << ": the same size, so the same header";
    // The first 54 bytes are both BMP headers, so equality fixes dimensions and depth and leaves
    // only the pixels to differ.
    EXPECT_EQ(first.substr(0, 54), second.substr(0, 54)) << picture.file;
    const auto a = mean(first), b = mean(second);
    // Adds up the channel distances: means of 100, 120, 140 and 80, 110, 135 lie 20 + 10 + 5 = 35
    // apart, just enough to pass.
    const double apart = std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
    EXPECT_GT(apart, 30) << picture.file;
  }
  const std::string ini1 = dir.File("skins/skin1/skin.ini"), ini2 = dir.File("skins/skin2/skin.ini");
  for (const char* key : {"LeftIn", "LeftOut", "RightIn", "RightOut"}) {
    EXPECT_NE(platform::ReadProfileString("FRAMECOLOR", key, "", ini1),
              platform::ReadProfileString("FRAMECOLOR", key, "", ini2))
        << key;
  }
  EXPECT_NE(platform::ReadProfileString("CommColors", "TableColor", "", ini1),
            platform::ReadProfileString("CommColors", "TableColor", "", ini2));
  // Each skin's GDI tiles have its own backs.
  EXPECT_NE(dir.Read("skins/skin1/MJ_BACK0.bmp"), dir.Read("skins/skin2/MJ_BACK0.bmp"));
}

TEST(SkinWriters, AFolderThatCannotBeMadeIsAnError) {
  testsupport::TempDir dir;
  // A plain file stands where the path needs a folder, so nothing can be created below it.
  dir.Write("file", "x");
  for (auto write : {&skingen::WriteDefaultSkin, &skingen::WriteSecondSkin}) {
    // Declared inside the loop, so one writer's message cannot pass for the other's.
    std::string error;
    EXPECT_FALSE(write(dir.File("file/skin1"), &error));
    EXPECT_NE(error, "");
  }
}

}  // namespace
