#include "image/dib_tif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "tests/image/image_bytes.h"
#include "tests/image/tiff_bytes.h"

namespace {

using imagetest::TiffFile;
using imagetest::TiffLineBytes;
using imagetest::TiffPage;
using imagetest::VisualIndex;

bool DecodeTif(CDibImage& image, std::vector<std::uint8_t>& bytes, DWORD id = DIBIMAGE_FORMAT_TIF) {
  return image.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), id);
}

// An RGB page of four samples, the fourth alpha of the given kind.
TiffPage RgbaPage(std::uint32_t width, std::uint32_t height, std::uint16_t extra) {
  TiffPage p;
  p.width = width;
  p.height = height;
  p.samples = 4;
  p.photometric = PHOTOMETRIC_RGB;
  p.extraSample = extra;
  return p;
}

TiffPage GrayPage(std::uint32_t width, std::uint32_t height, int seed) {
  TiffPage p;
  p.width = width;
  p.height = height;
  for (std::uint32_t i = 0; i < width * height; ++i)
    p.rows.push_back(static_cast<std::uint8_t>(i * 7 + seed));
  return p;
}

TEST(DibTifTest, PagesAreFrames) {
  std::vector<std::uint8_t> file = TiffFile({GrayPage(4, 3, 0), GrayPage(5, 2, 1), GrayPage(6, 7, 2)});
  CDibImage third;
  third.SetFrame(2);
  ASSERT_TRUE(DecodeTif(third, file)) << third.LastErrorText();
  EXPECT_EQ(third.GetWidth(), 6u);
  EXPECT_EQ(third.GetHeight(), 7u);
  EXPECT_EQ(third.GetNumFrames(), 3);
  EXPECT_EQ(third.GetType(), DIBIMAGE_FORMAT_TIF);
  for (int i = 0; i < 42; ++i)
    EXPECT_EQ(VisualIndex(third, i % 6, i / 6), static_cast<std::uint8_t>(i * 7 + 2));

  CDibImage missing;
  missing.SetFrame(3);
  EXPECT_FALSE(DecodeTif(missing, file));
  EXPECT_STREQ(missing.LastErrorText(), "Error: page not present in TIFF file");
  EXPECT_EQ(missing.GetNumFrames(), 3);
}

TEST(DibTifTest, GrayStripsAreExactAndDetected) {
  TiffPage p = GrayPage(9, 7, 3);
  p.rowsPerStrip = 3;  // the last strip is shorter
  std::vector<std::uint8_t> file = TiffFile({p});
  CDibImage image;
  ASSERT_TRUE(DecodeTif(image, file, DIBIMAGE_FORMAT_UNKNOWN)) << image.LastErrorText();
  EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_TIF);
  EXPECT_EQ(image.GetBitCount(), 8);
  EXPECT_TRUE(image.HasGrayRamp());
  for (int i = 0; i < 63; ++i)
    EXPECT_EQ(VisualIndex(image, i % 9, i / 9), static_cast<std::uint8_t>(i * 7 + 3));
}

TEST(DibTifTest, RgbGoesThroughTheRgbaReaderAndIsNotTurned) {
  TiffPage p;
  p.width = 5;
  p.height = 3;
  p.samples = 3;
  p.photometric = PHOTOMETRIC_RGB;
  for (std::uint32_t i = 0; i < 15; ++i)
    p.rows.insert(p.rows.end(), {static_cast<std::uint8_t>(i * 10), 77, static_cast<std::uint8_t>(200 - i)});
  std::vector<std::uint8_t> upright = TiffFile({p});
  CDibImage a;
  ASSERT_TRUE(DecodeTif(a, upright)) << a.LastErrorText();
  EXPECT_EQ(a.GetBitCount(), 24);
  for (int i = 0; i < 15; ++i) {
    const DibColor c = a.GetPixelColor(i % 5, 2 - i / 5, false);
    EXPECT_EQ(c, MakeDibColor(static_cast<BYTE>(i * 10), 77, static_cast<BYTE>(200 - i))) << i;
  }
  p.orientation = ORIENTATION_RIGHTTOP;
  std::vector<std::uint8_t> turned = TiffFile({p});
  CDibImage b;
  ASSERT_TRUE(DecodeTif(b, turned)) << b.LastErrorText();
  EXPECT_EQ(b.GetWidth(), 5u);  // no quarter turn of our own
  EXPECT_EQ(b.GetHeight(), 3u);
}

TEST(DibTifTest, RgbaKeepsItsAlpha) {
  TiffPage p;
  p.width = 2;
  p.height = 1;
  p.samples = 4;
  p.photometric = PHOTOMETRIC_RGB;
  p.rows = {10, 20, 30, 40, 50, 60, 70, 255};
  std::vector<std::uint8_t> file = TiffFile({p});
  CDibImage image;
  ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
  ASSERT_TRUE(image.AlphaIsValid());
  EXPECT_EQ(image.AlphaGet(0, 0), 40);
  EXPECT_EQ(image.AlphaGet(1, 0), 255);
  EXPECT_EQ(image.GetPixelColor(1, 0, false), MakeDibColor(50, 60, 70));
}

// Unassociated alpha is stored straight: its samples are the picture's colours exactly, however
// low the alpha (a multiply and divide by alpha would be off by several where it is small), and
// in every orientation that only flips.
TEST(DibTifTest, StraightAlphaIsReadExactly) {
  struct Case {
    const char* name;
    std::uint16_t orientation;
    int flipX, flipY;  // where the file's first pixel lands: 0 left/top, 1 right/bottom
  } cases[] = {{"top left", ORIENTATION_TOPLEFT, 0, 0},
               {"top right", ORIENTATION_TOPRIGHT, 1, 0},
               {"bottom left", ORIENTATION_BOTLEFT, 0, 1}};
  const std::uint8_t samples[3][4] = {{201, 13, 77, 1}, {255, 128, 3, 3}, {9, 250, 131, 254}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffPage p = RgbaPage(3, 2, EXTRASAMPLE_UNASSALPHA);
    p.orientation = c.orientation;
    for (int y = 0; y < 2; ++y)
      for (const auto& px : samples) p.rows.insert(p.rows.end(), px, px + 4);
    p.rows[12 + 3] = 0;  // one pixel of the second row fully transparent
    std::vector<std::uint8_t> file = TiffFile({p});
    CDibImage image;
    ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
    ASSERT_EQ(image.GetBitCount(), 24);
    ASSERT_TRUE(image.AlphaIsValid());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const std::uint8_t* s = &p.rows[static_cast<size_t>(y * 3 + x) * 4];
        const int vx = c.flipX ? 2 - x : x, vy = c.flipY ? 1 - y : y;
        EXPECT_EQ(image.GetPixelColor(vx, 1 - vy, true), MakeDibColor(s[0], s[1], s[2], s[3]))
            << x << "," << y;
      }
  }
}

// Min-is-white gray deeper than a bit: 0 is white, the largest sample black.
TEST(DibTifTest, MinIsWhiteGrayIsInverted) {
  struct Case {
    std::uint16_t bits;
    std::vector<std::uint8_t> rows;  // 3 samples: 0, the largest, one between
    BYTE middle;                     // the gray of the one between
  } cases[] = {{8, {0, 255, 64}, 255 - 64}, {4, {0x0F, 0x50}, 255 - 5 * 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    TiffPage p;
    p.width = 3;
    p.height = 1;
    p.bits = c.bits;
    p.photometric = PHOTOMETRIC_MINISWHITE;
    p.rows = c.rows;
    std::vector<std::uint8_t> file = TiffFile({p});
    CDibImage image;
    ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetPixelColor(0, 0, false), MakeDibColor(255, 255, 255));
    EXPECT_EQ(image.GetPixelColor(1, 0, false), MakeDibColor(0, 0, 0));
    EXPECT_EQ(image.GetPixelColor(2, 0, false), MakeDibColor(c.middle, c.middle, c.middle));
  }
}

TEST(DibTifTest, AlphaGivesStraightColours) {
  // Associated alpha stores colours multiplied by their alpha: 100, 50, 200 at alpha 128 are
  // stored 50, 25, 100. Either kind comes out straight (within rounding).
  struct Case {
    std::uint16_t extra;
    std::vector<std::uint8_t> rows;
  } cases[] = {{EXTRASAMPLE_ASSOCALPHA, {50, 25, 100, 128, 0, 0, 0, 0}},
               {EXTRASAMPLE_UNASSALPHA, {100, 50, 200, 128, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    TiffPage p = RgbaPage(2, 1, c.extra);
    p.rows = c.rows;
    std::vector<std::uint8_t> file = TiffFile({p});
    CDibImage image;
    ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
    const DibColor got = image.GetPixelColor(0, 0, true);
    EXPECT_NEAR(got.red, 100, 1);
    EXPECT_NEAR(got.green, 50, 1);
    EXPECT_NEAR(got.blue, 200, 1);
    EXPECT_EQ(got.alpha, 128);
    EXPECT_EQ(image.GetPixelColor(1, 0, true), MakeDibColor(0, 0, 0, 0));  // fully transparent
  }
}

TEST(DibTifTest, PaletteOrientationsTurnAndSixteenBitMapsScale) {
  TiffPage p;
  p.width = 3;
  p.height = 2;
  p.photometric = PHOTOMETRIC_PALETTE;
  p.rows = {0, 1, 2, 3, 4, 5};  // file row 0: 0 1 2; row 1: 3 4 5
  p.red.assign(256, 0);
  p.green.assign(256, 0);
  p.blue.assign(256, 0);
  for (int i = 0; i < 6; ++i) p.red[i] = static_cast<std::uint16_t>(i * 13107);  // 0 .. 65535
  p.green[5] = 32768;

  struct Case {
    std::uint16_t orientation;
    std::uint32_t width, height;
    std::vector<int> visual;  // indices, top row first
  } cases[] = {
      {ORIENTATION_TOPLEFT, 3, 2, {0, 1, 2, 3, 4, 5}},
      {ORIENTATION_RIGHTTOP, 2, 3, {3, 0, 4, 1, 5, 2}},  // row 0 on the right, column 0 on top
      {ORIENTATION_LEFTBOT, 2, 3, {2, 5, 1, 4, 0, 3}},   // row 0 on the left, column 0 at the bottom
      {ORIENTATION_TOPRIGHT, 3, 2, {2, 1, 0, 5, 4, 3}},
      {ORIENTATION_BOTLEFT, 3, 2, {3, 4, 5, 0, 1, 2}},
      {ORIENTATION_LEFTTOP, 2, 3, {0, 3, 1, 4, 2, 5}},  // transposed
  };
  for (const Case& c : cases) {
    p.orientation = c.orientation;
    std::vector<std::uint8_t> file = TiffFile({p});
    CDibImage image;
    ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
    ASSERT_EQ(image.GetWidth(), c.width) << c.orientation;
    ASSERT_EQ(image.GetHeight(), c.height) << c.orientation;
    for (size_t i = 0; i < c.visual.size(); ++i)
      EXPECT_EQ(VisualIndex(image, static_cast<int>(i % c.width), static_cast<int>(i / c.width)), c.visual[i])
          << "orientation " << c.orientation << " at " << i;
    EXPECT_EQ(image.GetPaletteColor(5).red, 255);
    EXPECT_EQ(image.GetPaletteColor(1).red, 13107 * 255 / 65535);
    EXPECT_EQ(image.GetPaletteColor(5).green, 32768 * 255 / 65535);
  }
}

TEST(DibTifTest, OneBitPhotometricChoosesWhite) {
  for (std::uint16_t photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
    TiffPage p;
    p.width = 10;
    p.height = 2;
    p.bits = 1;
    p.photometric = photometric;
    p.rows = {0xA5, 0x40, 0x0F, 0x80};
    std::vector<std::uint8_t> file = TiffFile({p});
    CDibImage image;
    ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetBitCount(), 1);
    const BYTE white = photometric == PHOTOMETRIC_MINISWHITE ? 0 : 1;
    EXPECT_EQ(image.GetPaletteColor(white), MakeDibColor(255, 255, 255));
    EXPECT_EQ(image.GetPaletteColor(1 - white), MakeDibColor(0, 0, 0));
    const int bitsTop[10] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(VisualIndex(image, x, 0), bitsTop[x]) << x;
    EXPECT_EQ(VisualIndex(image, 4, 1), 1);
    EXPECT_EQ(VisualIndex(image, 8, 1), 1);
  }
}

TEST(DibTifTest, SixteenBitGrayTakesTheBrightestRowsShift) {
  TiffPage p;
  p.width = 3;
  p.height = 2;
  p.bits = 16;
  const std::uint16_t samples[6] = {1000, 500, 4, 200, 100, 255};  // row 1 alone would need no shift
  for (std::uint16_t s : samples)
    p.rows.insert(p.rows.end(), {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8)});
  std::vector<std::uint8_t> file = TiffFile({p});
  CDibImage image;
  ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 8);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(VisualIndex(image, i % 3, i / 3), samples[i] >> 2) << i;
}

TEST(DibTifTest, Resolution) {
  struct Case {
    float res;
    std::uint16_t unit;
    int dpi;
  } cases[] = {{118, RESUNIT_CENTIMETER, 300}, {72, RESUNIT_INCH, 72}, {150, RESUNIT_NONE, 150}};
  for (const Case& c : cases) {
    TiffPage p = GrayPage(2, 2, 0);
    p.xRes = p.yRes = c.res;
    p.resUnit = c.unit;
    std::vector<std::uint8_t> file = TiffFile({p});
    CDibImage image;
    ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetXDpi(), c.dpi);
    EXPECT_EQ(image.GetYDpi(), c.dpi);
  }
}

TEST(DibTifTest, TiledPageClipsTheLastTileOfEachRow) {
  TiffPage p = GrayPage(40, 20, 5);  // tiles of 16 x 16: the last column and row of tiles stick out
  p.tileWidth = 16;
  p.tileLength = 16;
  std::vector<std::uint8_t> file = TiffFile({p});
  CDibImage image;
  ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
  ASSERT_EQ(image.GetWidth(), 40u);
  ASSERT_EQ(image.GetHeight(), 20u);
  for (int i = 0; i < 800; ++i)
    ASSERT_EQ(VisualIndex(image, i % 40, i / 40), static_cast<std::uint8_t>(i * 7 + 5)) << i;
}

// A tiled, uncompressed page written byte by byte (not through libtiff's writer, which refuses
// tile sides that are not multiples of 16 and always writes whole edge tiles): sample k of pixel
// (x, y) is TiledSample(x, y, k).
struct HandTiled {
  std::uint32_t width = 40, height = 20, tileWidth = 16, tileLength = 16;
  std::uint16_t samples = 1;
  bool bigEndian = false;
  bool shortTags = false;  // sizes, tile offsets and byte counts as SHORT
};

BYTE TiledSample(std::uint32_t x, std::uint32_t y, std::uint32_t k) {
  return static_cast<BYTE>(x * 7 + y * 13 + k * 85 + 5);
}

std::vector<std::uint8_t> HandTiledFile(const HandTiled& t) {
  std::vector<std::uint8_t> out;
  auto u16 = [&](unsigned v) {
    const std::uint8_t lo = static_cast<std::uint8_t>(v), hi = static_cast<std::uint8_t>(v >> 8);
    out.insert(out.end(), t.bigEndian ? std::initializer_list<std::uint8_t>{hi, lo}
                                      : std::initializer_list<std::uint8_t>{lo, hi});
  };
  auto u32 = [&](std::uint32_t v) {
    if (t.bigEndian) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    } else {
      u16(v & 0xFFFF);
      u16(v >> 16);
    }
  };
  const std::uint32_t across = (t.width + t.tileWidth - 1) / t.tileWidth;
  const std::uint32_t down = (t.height + t.tileLength - 1) / t.tileLength;
  const std::uint32_t tiles = across * down;
  const std::uint32_t tileBytes = t.tileWidth * t.tileLength * t.samples;
  const bool rgb = t.samples == 3;
  // Entries: width, length, bits, compression, photometric, samples, tile width, tile length,
  // tile offsets, tile byte counts (tags in ascending order).
  const std::uint16_t entries = 10;
  const std::uint32_t ifd = 8;
  const std::uint32_t bitsAt = ifd + 2 + 12 * entries + 4;
  const std::uint32_t offsetsAt = bitsAt + 8;
  const std::uint32_t countSize = t.shortTags ? 2 : 4;
  const std::uint32_t countsAt = offsetsAt + tiles * countSize + 4;
  const std::uint32_t dataAt = countsAt + tiles * countSize + 4;

  out.insert(out.end(), t.bigEndian ? std::initializer_list<std::uint8_t>{'M', 'M'}
                                    : std::initializer_list<std::uint8_t>{'I', 'I'});
  u16(42);
  u32(ifd);
  u16(entries);
  auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    if (type == 3 && count == 1) {  // a SHORT sits in the first two bytes of the field
      u16(value);
      u16(0);
    } else {
      u32(value);
    }
  };
  const unsigned sizeType = t.shortTags ? 3 : 4;
  entry(256, sizeType, 1, t.width);
  entry(257, sizeType, 1, t.height);
  entry(258, 3, t.samples, rgb ? bitsAt : 8);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, rgb ? 2 : 1);
  entry(277, 3, 1, t.samples);
  entry(322, sizeType, 1, t.tileWidth);
  entry(323, sizeType, 1, t.tileLength);
  entry(324, sizeType, tiles, tiles * countSize > 4 ? offsetsAt : dataAt);
  entry(325, sizeType, tiles, tiles * countSize > 4 ? countsAt : tileBytes);
  u32(0);                              // no next page
  for (int i = 0; i < 4; ++i) u16(8);  // bits per sample (3 used)
  auto value = [&](std::uint32_t v) { t.shortTags ? u16(v) : u32(v); };
  for (std::uint32_t i = 0; i < tiles; ++i) value(dataAt + i * tileBytes);
  u32(0);
  for (std::uint32_t i = 0; i < tiles; ++i) value(tileBytes);
  u32(0);
  EXPECT_EQ(out.size(), dataAt);
  for (std::uint32_t ty = 0; ty < down; ++ty)
    for (std::uint32_t tx = 0; tx < across; ++tx)
      for (std::uint32_t r = 0; r < t.tileLength; ++r)
        for (std::uint32_t c = 0; c < t.tileWidth; ++c)
          for (std::uint32_t k = 0; k < t.samples; ++k) {
            const std::uint32_t x = tx * t.tileWidth + c, y = ty * t.tileLength + r;
            // Outside the picture: filler the decoder must never show.
            out.push_back(x < t.width && y < t.height ? TiledSample(x, y, k) : 0xEE);
          }
  return out;
}

TEST(DibTifTest, UncompressedTilesReadThroughTheStream) {
  // Files as other programs write them: tile sides that are no multiple of 16, one tile larger
  // than the picture, big-endian, SHORT tags; gray (our own tile copy) and RGB (libtiff's RGBA
  // reader, which refuses uncompressed tiles read without a memory map: "Invalid tile byte count
  // for tile 0"; memory streams give it one).
  struct Case {
    const char* name;
    HandTiled t;
  } cases[] = {
      {"gray 16 x 16 tiles", {40, 20, 16, 16, 1, false, false}},
      {"gray 8 x 8 tiles", {21, 10, 8, 8, 1, false, false}},
      {"gray 10 x 6 tiles, big-endian", {25, 13, 10, 6, 1, true, false}},
      {"gray one tile larger than the picture", {5, 3, 16, 16, 1, false, false}},
      {"gray SHORT tags", {33, 17, 16, 16, 1, false, true}},
      {"rgb 16 x 16 tiles", {40, 20, 16, 16, 3, false, false}},
      {"rgb 12 x 4 tiles, big-endian", {30, 9, 12, 4, 3, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file = HandTiledFile(c.t);
    CDibImage image;
    ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
    ASSERT_EQ(image.GetWidth(), c.t.width);
    ASSERT_EQ(image.GetHeight(), c.t.height);
    ASSERT_EQ(image.GetBitCount(), c.t.samples == 3 ? 24 : 8);
    for (std::uint32_t y = 0; y < c.t.height; ++y)
      for (std::uint32_t x = 0; x < c.t.width; ++x) {
        const int row = static_cast<int>(c.t.height - 1 - y);
        if (c.t.samples == 1) {
          ASSERT_EQ(VisualIndex(image, static_cast<int>(x), static_cast<int>(y)), TiledSample(x, y, 0))
              << x << "," << y;
        } else {
          ASSERT_EQ(image.GetPixelColor(static_cast<int>(x), row, false),
                    MakeDibColor(TiledSample(x, y, 0), TiledSample(x, y, 1), TiledSample(x, y, 2)))
              << x << "," << y;
        }
      }
  }
}

TEST(DibTifTest, FourBitGrayAndTwoSamples) {
  TiffPage four;
  four.width = 3;
  four.height = 1;
  four.bits = 4;
  four.rows = {0x1F, 0x80};
  std::vector<std::uint8_t> file = TiffFile({four});
  CDibImage image;
  ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 4);
  EXPECT_EQ(VisualIndex(image, 0, 0), 1);
  EXPECT_EQ(VisualIndex(image, 1, 0), 15);
  EXPECT_EQ(VisualIndex(image, 2, 0), 8);
  EXPECT_EQ(image.GetPaletteColor(15), MakeDibColor(255, 255, 255));

  TiffPage two;
  two.width = 2;
  two.height = 1;
  two.samples = 2;
  two.rows = {30, 100, 60, 200};
  std::vector<std::uint8_t> second = TiffFile({two});
  CDibImage alpha;
  ASSERT_TRUE(DecodeTif(alpha, second)) << alpha.LastErrorText();
  EXPECT_EQ(VisualIndex(alpha, 1, 0), 60);
  EXPECT_EQ(alpha.AlphaGet(0, 0), 100);
  EXPECT_EQ(alpha.AlphaGet(1, 0), 200);
}

// A palette page wider than 8 bits looks its pixels up in a table of 2^bits colours made from its
// colour map. Under limits too low for the map, libtiff drops the map (and with it the palette):
// the page is read as gray, and no table is made.
TEST(DibTifTest, WidePalettePagesLookTheirColoursUpInTheirMap) {
  TiffPage p;
  p.width = 2;
  p.height = 1;
  p.bits = 16;
  p.photometric = PHOTOMETRIC_PALETTE;
  p.red.assign(65536, 0);
  p.green.assign(65536, 0);
  p.blue.assign(65536, 0);
  p.red[0x0303] = 65535;
  p.blue[0xFEFE] = 65535;
  p.rows = {0x03, 0x03, 0xFE, 0xFE};
  std::vector<std::uint8_t> file = TiffFile({p});
  CDibImage image;
  ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetPixelColor(0, 0, false), MakeDibColor(255, 0, 0));
  EXPECT_EQ(image.GetPixelColor(1, 0, false), MakeDibColor(0, 0, 255));

  const DibLimits saved = DibGetLimits();
  DibLimits low = saved;
  low.maxPictureBytes = 32 * 1024;  // libtiff may allocate 128 KiB at once: the map takes 384 KiB
  DibSetLimits(low);
  CDibImage gray;
  const bool decoded = DecodeTif(gray, file);
  DibSetLimits(saved);
  ASSERT_TRUE(decoded) << gray.LastErrorText();
  EXPECT_EQ(gray.GetBitCount(), 8);
}

TEST(DibTifTest, BothByteOrdersOfClassicAndBigTiffOpen) {
  for (const char* mode : {"wl", "wb", "wl8", "wb8"}) {
    SCOPED_TRACE(mode);
    std::vector<std::uint8_t> file = TiffFile({GrayPage(5, 3, 0)}, mode);
    ASSERT_GE(file.size(), 4u);
    CDibImage image;
    ASSERT_TRUE(DecodeTif(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetWidth(), 5u);
    EXPECT_EQ(image.GetHeight(), 3u);
  }
}

TEST(DibTifTest, FailuresAndSizeOnly) {
  std::vector<std::uint8_t> garbage = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  CDibImage image;
  EXPECT_FALSE(DecodeTif(image, garbage));
  EXPECT_STREQ(image.LastErrorText(), "Error encountered while opening TIFF file");

  std::vector<std::uint8_t> file = TiffFile({GrayPage(30, 20, 0)});
  std::vector<std::uint8_t> cut(file.begin(), file.begin() + 12);
  CDibImage truncated;
  EXPECT_FALSE(DecodeTif(truncated, cut));
  EXPECT_GT(std::strlen(truncated.LastErrorText()), 0u);

  CDibImage probe;
  probe.SetStopFlag(-1);
  ASSERT_TRUE(DecodeTif(probe, file));
  EXPECT_EQ(probe.GetWidth(), 30u);
  EXPECT_EQ(probe.GetHeight(), 20u);
  EXPECT_FALSE(probe.IsValid());

  // The format id a reused picture carries is no answer for bytes that are no TIFF.
  probe.SetStopFlag(0);
  ASSERT_TRUE(DecodeTif(probe, file));
  probe.SetStopFlag(-1);
  EXPECT_FALSE(DecodeTif(probe, garbage));

  CDibImage stopped;
  stopped.SetStopFlag(2);
  EXPECT_FALSE(DecodeTif(stopped, file));
  EXPECT_STREQ(stopped.LastErrorText(), "Cancelled");
}

TEST(DibTifTest, UnpackHelpers) {
  const BYTE twelve[3] = {0xAB, 0xCD, 0xEF};  // 0xABC, 0xDEF
  BYTE out[2] = {};
  CDibImageTIF::UnpackSamples(out, twelve, 2, 12);
  EXPECT_EQ(out[0], 0xAB);
  EXPECT_EQ(out[1], 0xDE);
  const BYTE two[1] = {0x6C};  // 01 10 11 00
  BYTE four[4] = {};
  CDibImageTIF::UnpackSamples(four, two, 4, 2);
  EXPECT_EQ(std::vector<int>(four, four + 4), (std::vector<int>{1, 2, 3, 0}));

  const DibColor palette[3] = {MakeDibColor(1, 2, 3), MakeDibColor(4, 5, 6), MakeDibColor(7, 8, 9)};
  const std::uint16_t indices[3] = {2, 0, 60000};  // the last lies outside the palette
  BYTE pixels[9];
  CDibImageTIF::UnpackPaletteIndices(pixels, reinterpret_cast<const BYTE*>(indices), 3, 16, palette, 3);
  EXPECT_EQ(std::vector<int>(pixels, pixels + 9), (std::vector<int>{9, 8, 7, 3, 2, 1, 0, 0, 0}));
}

}  // namespace
