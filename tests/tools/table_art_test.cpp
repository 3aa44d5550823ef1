// The table's generated pictures, read back through the engine's resource manager: every file the
// game loads is there with its frame layout, keyed where the game keys it, and clear where the
// table must show through.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/resources/resource_manager.h"
#include "tests/engine/resources/picture_fixtures.h"
#include "tests/engine/resources/resource_test_support.h"

namespace {

using restest::RecordPixel;

constexpr std::uint32_t kOpaque = 0xFF000000u;

class TableArtTest : public restest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    // The program folder's skins/ is the generated tree.
    std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, dir_.File("skins"));
  }
  ImageRecord* Load(const std::string& folder, const std::string& file) {
    rm.SetResourceDir((dir_.Path() + "skins/" + folder + "/").c_str());
    const std::string name = folder + "/" + file;
    const UINT id = rm.RegisterResource(file.c_str(), name.c_str(), ".imge", true, 1);
    return id ? rm.GetImage(id) : nullptr;
  }
};

struct Picture {
  const char* folder;
  const char* file;
  int width, height;
  bool alpha;  // PNG and .pps pictures carry alpha; the 24-bit BMPs are keyed
};

// The frame layouts the game draws from: strips of 47 tile columns, nine dice frames, eight clock
// hands, ten digits, four winds, six bar icons and six operation buttons.
constexpr Picture kPictures[] = {
    {"Common", "dice1.bmp", 9 * 106, 99, false},
    {"Common", "dice12.bmp", 9 * 106, 99, false},
    {"Common", "DestTop.pps", 744, 710, true},
    {"Common", "baopai.pps", 97, 83, true},
    {"Common", "logo2.pps", 149, 132, true},
    {"Common", "STen.pps", 60, 46, true},
    {"Common", "DTen.pps", 60, 46, true},
    {"Common", "DThrity.pps", 60, 46, true},
    {"Common", "准备.pps", 76, 32, true},
    {"Common", "start.bmp", 80, 30, false},
    {"Common", "AskKanPai.bmp", 80, 30, false},
    {"Common", "clock_digit.bmp", 10 * 8, 17, false},
    {"Common", "dnxb.png", 4 * 59, 61, true},
    {"Common", "buff.bmp", 6 * 30, 30, false},
    {"Common", "hu1024.bmp", 47 * 54, 77, false},
    {"Common", "hu800.bmp", 47 * 42, 60, false},
    {"Common", "arrowhead.bmp", 22, 38, false},
    {"Common", "Autoplay.bmp", 132, 44, false},
    {"Common", "note.bmp", 128, 40, false},
    {"Common", "hand.png", 40, 44, true},
    {"Common", "partical.png", 80, 20, true},
    {"Classic", "mj_large1024.bmp", 47 * 54, 77, false},
    {"Classic", "mj_large800.bmp", 47 * 42, 60, false},
    {"Classic", "mj_middle0.bmp", 47 * 33, 32, false},
    {"Classic", "mj_middle1.bmp", 47 * 26, 36, false},
    {"Classic", "mj_middle2.bmp", 47 * 33, 32, false},
    {"Classic", "mj_middle3.bmp", 47 * 26, 36, false},
    {"Classic", "mj_back0.bmp", 33, 32, false},
    {"Classic", "mj_back1.bmp", 26, 36, false},
    {"Classic", "mj_side0.bmp", 19, 49, false},
    {"Classic", "mj_side1.bmp", 26, 37, false},
    {"Classic", "mj_side2.bmp", 19, 49, false},
    {"Classic", "mj_small0.bmp", 47 * 22, 23, false},
    {"Classic", "mj_small1.bmp", 47 * 17, 26, false},
    {"Classic", "mj_smallback0.bmp", 22, 23, false},
    {"Classic", "mj_smallback1.bmp", 17, 26, false},
    {"Classic", "clock.bmp", 65, 65, false},
    {"Classic", "clock_hand.bmp", 8 * 56, 56, false},
    {"Classic", "mj_joker.bmp", 54, 77, false},
    {"Classic", "PGCHG.png", 6 * 40, 40, true},
    {"Classic", "frame0_left.bmp", 12, 48, false},
    {"Classic", "frame0_main.bmp", 48, 48, false},
    {"Classic", "frame0_right.bmp", 12, 48, false},
    {"Classic", "frame1_left.bmp", 10, 38, false},
    {"Classic", "frame1_main.bmp", 36, 38, false},
    {"Classic", "frame1_right.bmp", 10, 38, false},
};

TEST_F(TableArtTest, EveryPictureLoadsWithItsFrameLayout) {
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(std::string(p.folder) + "/" + p.file);
    ImageRecord* image = Load(p.folder, p.file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, p.width);
    EXPECT_EQ(image->height, p.height);
    EXPECT_EQ(image->frameCount, 1);
    EXPECT_EQ((image->flags & IMGF_ALPHA) != 0, p.alpha);
    EXPECT_EQ(image->flags & (IMGF_OWN_PALETTE | IMGF_GLOBAL_PALETTE), 0u);
  }
  EXPECT_TRUE(exitCodes.empty());
}

TEST_F(TableArtTest, KeyedPicturesAreClearOutsideTheirShapes) {
  // Magenta-keyed pictures: the corner of a tile sheet, a button and the clock are transparent,
  // a tile's face is opaque.
  ImageRecord* large = Load("Classic", "mj_large1024.bmp");
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(RecordPixel(*large, 0, 0) >> 24, 0u);
  EXPECT_EQ(RecordPixel(*large, 27, 40) >> 24, 255u);
  for (const char* file : {"start.bmp", "note.bmp", "buff.bmp"}) {
    ImageRecord* image = Load("Common", file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(RecordPixel(*image, 0, 0) >> 24, 0u) << file;
  }
  // The dice and the digits use other keys: their backgrounds are exactly those colours (the game
  // makes them clear when it loads them) and no magenta is left in them.
  ImageRecord* dice = Load("Common", "dice3.bmp");
  ASSERT_NE(dice, nullptr);
  EXPECT_EQ(RecordPixel(*dice, 0, 0), kOpaque | 0x0000FFu);
  EXPECT_NE(RecordPixel(*dice, 8 * 106 + 53, 54), kOpaque | 0x0000FFu);  // the resting die's centre
  ImageRecord* digits = Load("Common", "clock_digit.bmp");
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(RecordPixel(*digits, 0, 0), kOpaque | 0x00FF00u);
  for (ImageRecord* image : {dice, digits})
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) ASSERT_NE(RecordPixel(*image, x, y) >> 24, 0u) << x << "," << y;
}

TEST_F(TableArtTest, OperationButtonsAreOpaqueOrClearAndTheFeltIsOpaque) {
  ImageRecord* buttons = Load("Classic", "PGCHG.png");
  ASSERT_NE(buttons, nullptr);
  for (int y = 0; y < buttons->height; ++y)
    for (int x = 0; x < buttons->width; ++x) {
      const std::uint32_t a = RecordPixel(*buttons, x, y) >> 24;
      ASSERT_TRUE(a == 0 || a == 255) << x << "," << y << " alpha " << a;
    }
  EXPECT_EQ(RecordPixel(*buttons, 20, 20) >> 24, 255u);
  ImageRecord* felt = Load("Common", "DestTop.pps");
  ASSERT_NE(felt, nullptr);
  EXPECT_EQ(RecordPixel(*felt, 0, 0) >> 24, 255u);
  EXPECT_EQ(RecordPixel(*felt, 743, 709) >> 24, 255u);
}

}  // namespace
