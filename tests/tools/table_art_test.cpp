// The table's generated pictures, read back through the engine's resource manager: every file the
// game loads is there with its frame layout in every style, keyed where the game keys it, and
// clear where the table must show through; the styles look different and the game ini names them;
// a second run writes the same pictures and keeps the user's ini settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources/resource_manager.h"
#include "platform/base/profile.h"
#include "tests/engine/resources/picture_fixtures.h"
#include "tests/engine/resources/resource_test_support.h"
#include "tests/support/temp_dir.h"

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
  bool alpha;            // PNG and .pps pictures carry alpha, but the felt; the BMPs are keyed
  bool indexed = false;  // a palette picture (dice, tile strips, felt), kept at a byte a pixel
};

// The frame layouts the game draws from: strips of 47 tile columns, nine dice frames, eight clock
// hands, ten digits, four winds, six bar icons and six operation buttons.
constexpr Picture kCommonPictures[] = {
    {"Common", "dice1.bmp", 9 * 106, 99, false, true},
    {"Common", "dice12.bmp", 9 * 106, 99, false, true},
    {"Common", "DestTop.pps", 744, 710, false, true},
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
    {"Common", "hu1024.bmp", 47 * 54, 77, false, true},
    {"Common", "hu800.bmp", 47 * 42, 60, false, true},
    {"Common", "arrowhead.bmp", 22, 38, false},
    {"Common", "Autoplay.bmp", 132, 44, false},
    {"Common", "note.bmp", 128, 40, false},
    {"Common", "hand.png", 162, 77, true},
    {"Common", "partical.png", 80, 20, true},
};

// Every style has the same pictures at the same sizes (its folder replaces the first field).
constexpr Picture kStylePictures[] = {
    {"", "mj_large1024.bmp", 47 * 54, 77, false, true},
    {"", "mj_large800.bmp", 47 * 42, 60, false, true},
    {"", "mj_middle0.bmp", 47 * 33, 32, false, true},
    {"", "mj_middle1.bmp", 47 * 26, 36, false, true},
    {"", "mj_middle2.bmp", 47 * 33, 32, false, true},
    {"", "mj_middle3.bmp", 47 * 26, 36, false, true},
    {"", "mj_back0.bmp", 33, 32, false},
    {"", "mj_back1.bmp", 26, 36, false},
    {"", "mj_side0.bmp", 19, 49, false},
    {"", "mj_side1.bmp", 26, 37, false},
    {"", "mj_side2.bmp", 19, 49, false},
    {"", "mj_small0.bmp", 47 * 22, 23, false, true},
    {"", "mj_small1.bmp", 47 * 17, 26, false, true},
    {"", "mj_smallback0.bmp", 22, 23, false},
    {"", "mj_smallback1.bmp", 17, 26, false},
    {"", "clock.bmp", 65, 65, false},
    {"", "clock_hand.bmp", 8 * 56, 56, false},
    {"", "mj_joker.bmp", 54, 77, false},
    {"", "PGCHG.png", 6 * 40, 40, true},
    {"", "frame0_left.bmp", 12, 48, false},
    {"", "frame0_main.bmp", 48, 48, false},
    {"", "frame0_right.bmp", 12, 48, false},
    {"", "frame1_left.bmp", 10, 38, false},
    {"", "frame1_main.bmp", 36, 38, false},
    {"", "frame1_right.bmp", 10, 38, false},
};

// The styles the style button cycles through, as the game ini names them.
const char* const kStyles[] = {"Classic", "Rosewood"};

std::vector<Picture> AllPictures() {
  std::vector<Picture> all(std::begin(kCommonPictures), std::end(kCommonPictures));
  for (const char* style : kStyles)
    for (Picture p : kStylePictures) {
      p.folder = style;
      all.push_back(p);
    }
  return all;
}

TEST_F(TableArtTest, EveryPictureLoadsWithItsFrameLayout) {
  for (const Picture& p : AllPictures()) {
    SCOPED_TRACE(std::string(p.folder) + "/" + p.file);
    ImageRecord* image = Load(p.folder, p.file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, p.width);
    EXPECT_EQ(image->height, p.height);
    EXPECT_EQ(image->frameCount, 1);
    EXPECT_EQ((image->flags & IMGF_ALPHA) != 0, p.alpha);
    EXPECT_EQ(ImageIsIndexed(*image), p.indexed);
    EXPECT_EQ(image->pixelBytes, std::size_t{image->width} * image->height * (p.indexed ? 1 : 4));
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

// The styles' tiles as a player tells them apart: Classic's backs are blue, Rosewood's red, and
// their faces are drawn differently yet each carries a readable amount of ink. The game ini in
// the program folder names both, so the style button finds the second.
TEST_F(TableArtTest, TheStylesDrawTheirOwnTilesAndTheGameIniNamesThem) {
  ImageRecord* classic = Load("Classic", "mj_large1024.bmp");
  ImageRecord* rosewood = Load("Rosewood", "mj_large1024.bmp");
  ASSERT_NE(classic, nullptr);
  ASSERT_NE(rosewood, nullptr);
  const auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  const std::uint32_t blueBack = RecordPixel(*classic, 46 * 54 + 27, 45);
  const std::uint32_t redBack = RecordPixel(*rosewood, 46 * 54 + 27, 45);
  EXPECT_GT(channel(blueBack, 0), channel(blueBack, 16) + 60) << std::hex << blueBack;
  EXPECT_GT(channel(redBack, 16), channel(redBack, 0) + 60) << std::hex << redBack;
  // Columns: 一万, 五条, 九筒, 东, 中, 白.
  for (int column : {0, 13, 26, 27, 31, 33}) {
    SCOPED_TRACE(column);
    int differing = 0, inkClassic = 0, inkRosewood = 0;
    for (int y = 10; y < 72; ++y)
      for (int x = column * 54 + 6; x < column * 54 + 48; ++x) {
        const std::uint32_t a = RecordPixel(*classic, x, y), b = RecordPixel(*rosewood, x, y);
        differing += a != b;
        const auto dark = [&](std::uint32_t c) {
          return channel(c, 16) + channel(c, 8) + channel(c, 0) < 450;
        };
        inkClassic += dark(a);
        inkRosewood += dark(b);
      }
    EXPECT_GT(differing, 300);
    EXPECT_GT(inkClassic, 150);
    EXPECT_GT(inkRosewood, 150);
  }
  const std::string ini = std::string(QUBO_SKINS_DIR) + "/../Qubo.ini";
  EXPECT_EQ(platform::ReadProfileString("SKIN", "Style0", "", ini), "Classic");
  EXPECT_EQ(platform::ReadProfileString("SKIN", "Style1", "", ini), "Rosewood");
  EXPECT_EQ(platform::ReadProfileString("SKIN", "Style2", "", ini), "Classic");
  EXPECT_TRUE(exitCodes.empty());
}

// The lying tiles' character faces, down to the wall's smallest: the numeral and 万 are apart (a
// line across the face between them carries no ink) and the ink keeps off the face's edges.
struct LyingSheet {
  const char* file;
  int width, faceHeight;  // a frame's width and its face's height (the side lies below it)
  bool sideways;          // the face's glyphs stack along x (the side seats' tiles)
};
constexpr LyingSheet kLyingSheets[] = {
    {"mj_middle0.bmp", 33, 21, true},  {"mj_middle1.bmp", 26, 25, false}, {"mj_middle2.bmp", 33, 21, true},
    {"mj_middle3.bmp", 26, 25, false}, {"mj_small0.bmp", 22, 13, true},   {"mj_small1.bmp", 17, 16, false},
};

TEST_F(TableArtTest, LyingCharacterFacesKeepTheirGlyphsApartAndOffTheEdges) {
  const auto ink = [](std::uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
    return lo < 150 && (hi - lo > 60 || r + g + b < 330);
  };
  for (const char* style : kStyles)
    for (const LyingSheet& sheet : kLyingSheets) {
      ImageRecord* image = Load(style, sheet.file);
      ASSERT_NE(image, nullptr) << style << "/" << sheet.file;
      // Lines across the glyph stack, inside the face's outline.
      const int lines = sheet.sideways ? sheet.width : sheet.faceHeight;
      const int across = sheet.sideways ? sheet.faceHeight : sheet.width;
      for (int column = 0; column < 9; ++column) {
        SCOPED_TRACE(std::string(style) + "/" + sheet.file + " column " + std::to_string(column));
        std::vector<bool> inked;
        for (int a = 1; a < lines - 1; ++a) {
          bool any = false;
          for (int b = 2; b < across - 2 && !any; ++b)
            any = ink(
                RecordPixel(*image, column * sheet.width + (sheet.sideways ? a : b), sheet.sideways ? b : a));
          inked.push_back(any);
        }
        int runs = 0;
        for (std::size_t i = 0; i < inked.size(); ++i) runs += inked[i] && (i == 0 || !inked[i - 1]);
        EXPECT_GE(runs, 2) << "the numeral runs into 万";
        // The lines next to the outline at both ends carry no ink, and none along the sides.
        EXPECT_FALSE(inked.front() || inked.back());
        for (int a = 1; a < lines - 1; ++a)
          for (int b : {1, across - 2})
            EXPECT_FALSE(ink(
                RecordPixel(*image, column * sheet.width + (sheet.sideways ? a : b), sheet.sideways ? b : a)))
                << a << "," << b;
      }
    }
}

// A face's ink as a 12 x 12 grid over the ink's own bounds, so that faces of different sizes and
// shapes compare; turned a quarter clockwise `quarters` times.
using InkGrid = std::array<std::array<bool, 12>, 12>;
InkGrid FaceInk(const ImageRecord& image, int column, int width, int faceHeight, int quarters) {
  const auto ink = [](std::uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
    return lo < 150 && (hi - lo > 60 || r + g + b < 330);
  };
  std::vector<POINT> points;
  for (int y = 2; y < faceHeight - 1; ++y)
    for (int x = 2; x < width - 2; ++x)
      if (ink(RecordPixel(image, column * width + x, y))) points.push_back(POINT{x, y});
  InkGrid grid{};
  if (points.empty()) return grid;
  LONG x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (const POINT& p : points) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  constexpr int n = 12;
  for (const POINT& p : points) {
    // Every cell the pixel covers.
    for (int gy = (p.y - y0) * n / (y1 + 1 - y0); gy < n && gy * (y1 + 1 - y0) < (p.y + 1 - y0) * n; ++gy)
      for (int gx = (p.x - x0) * n / (x1 + 1 - x0); gx < n && gx * (x1 + 1 - x0) < (p.x + 1 - x0) * n; ++gx)
        grid[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)] = true;
  }
  for (int q = 0; q < quarters % 4; ++q) {
    InkGrid turned{};
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        turned[static_cast<std::size_t>(x)][static_cast<std::size_t>(n - 1 - y)] =
            grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    grid = turned;
  }
  return grid;
}

// The share of two grids' ink that they have in common.
double InkOverlap(const InkGrid& a, const InkGrid& b) {
  int both = 0, either = 0;
  for (std::size_t y = 0; y < a.size(); ++y)
    for (std::size_t x = 0; x < a[y].size(); ++x) {
      both += a[y][x] && b[y][x];
      either += a[y][x] || b[y][x];
    }
  return either ? static_cast<double>(both) / either : 0.0;
}

// The side seats' lying honours (东 南 西 北 中 发) are turned a quarter as their number tiles are:
// each looks like the upright face (mj_middle1) turned the sheet's way far more than like the
// upright face as it stands. 白, a plain frame, looks alike either way and is left out.
TEST_F(TableArtTest, TheSideSeatsHonoursAreTurnedLikeTheirNumberTiles) {
  struct Side {
    const char* file;
    int width, faceHeight;
    int quarters;  // clockwise quarter turns from upright
  };
  const Side sides[] = {
      {"mj_middle0.bmp", 33, 21, 3}, {"mj_middle2.bmp", 33, 21, 1}, {"mj_small0.bmp", 22, 13, 3}};
  for (const char* style : kStyles) {
    ImageRecord* upright = Load(style, "mj_middle1.bmp");
    ASSERT_NE(upright, nullptr);
    for (const Side& side : sides) {
      SCOPED_TRACE(std::string(style) + "/" + side.file);
      ImageRecord* image = Load(style, side.file);
      ASSERT_NE(image, nullptr);
      double turned = 0, standing = 0;
      for (int column = 27; column < 33; ++column) {
        const InkGrid face = FaceInk(*image, column, side.width, side.faceHeight, 0);
        turned += InkOverlap(face, FaceInk(*upright, column, 26, 25, side.quarters));
        standing += InkOverlap(face, FaceInk(*upright, column, 26, 25, 0));
      }
      EXPECT_GT(turned / 6, standing / 6 + 0.08);
    }
  }
}

// The banker's seal (frame 0 of buff.bmp) sets its '庄' in whole pixels of the glyph's colour:
// the top stroke of 广 and the two bars of 土 are unbroken rows of it, and the strokes down are
// unbroken columns. Drawn large and scaled down, the glyph's strokes smear into the red and no
// pixel keeps the glyph's own colour.
TEST_F(TableArtTest, TheBankersSealSetsItsCharacterInWholePixels) {
  ImageRecord* image = Load("Common", "buff.bmp");
  ASSERT_NE(image, nullptr);
  constexpr std::uint32_t kGlyph = 0xFFF6E2;  // the glyph's colour, 0xRRGGBB
  constexpr int kSide = 30, kStroke = 7;
  const auto glyph = [&](int x, int y) { return (RecordPixel(*image, x, y) & 0xFFFFFF) == kGlyph; };
  int pixels = 0, rows = 0, columns = 0;
  for (int a = 0; a < kSide; ++a) {
    int row = 0, column = 0, longestRow = 0, longestColumn = 0;
    for (int b = 0; b < kSide; ++b) {
      pixels += glyph(b, a);
      row = glyph(b, a) ? row + 1 : 0;
      column = glyph(a, b) ? column + 1 : 0;
      longestRow = std::max(longestRow, row);
      longestColumn = std::max(longestColumn, column);
    }
    rows += longestRow >= kStroke;
    columns += longestColumn >= kStroke;
  }
  EXPECT_GE(pixels, 40);
  EXPECT_GE(rows, 3) << "广's top and the two bars of 土";
  EXPECT_GE(columns, 2) << "广's stroke down and 土's";
}

// The generator run again into a program folder whose game ini a user has already changed: the
// pictures come out byte for byte as the build's, the style names it lacks are added and every
// setting it has is kept.
TEST_F(TableArtTest, ASecondRunWritesTheSamePicturesAndKeepsTheUsersSettings) {
  if (!QUBO_RERUN_GENERATORS)
    GTEST_SKIP() << "a second run of the generator is compared in the build without sanitizers";
  testsupport::TempDir again;
  const std::string program = again.Path() + "program/";
  again.Write("program/Qubo.ini",
              "[GAMESET]\nMusic=1\n\n[SKIN]\nDefault=1\nStyle1=Mine\n\n[AI]\nbn_Robot=1\n");
  const std::string command =
      std::string("'") + QUBO_ART_PYTHON + "' '" + QUBO_ART_SCRIPT + "' '" + program + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const Picture& p : AllPictures()) {
    const std::string file = std::string(p.folder) + "/" + p.file;
    const std::string built = testsupport::ReadFileBytes(std::string(QUBO_SKINS_DIR) + "/" + file);
    ASSERT_FALSE(built.empty()) << file;
    EXPECT_TRUE(testsupport::ReadFileBytes(program + "skins/" + file) == built) << file;
  }
  const std::string ini = program + "Qubo.ini";
  EXPECT_EQ(platform::ReadProfileString("GAMESET", "Music", "", ini), "1");
  EXPECT_EQ(platform::ReadProfileString("AI", "bn_Robot", "", ini), "1");
  EXPECT_EQ(platform::ReadProfileString("SKIN", "Default", "", ini), "1");
  EXPECT_EQ(platform::ReadProfileString("SKIN", "Style0", "", ini), "Classic");
  EXPECT_EQ(platform::ReadProfileString("SKIN", "Style1", "", ini), "Mine");
  EXPECT_EQ(platform::ReadProfileString("SKIN", "Style2", "", ini), "Classic");
}

}  // namespace
