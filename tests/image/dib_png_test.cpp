/*
 * Checks PNG decoding through CDibImage: small pictures are encoded in memory, decoded, and
 * compared with libpng's simplified reader or with values worked out by hand. Most tests describe
 * a picture in a PngFixture, turn it into file bytes with EncodePng and pass those to DecodePng,
 * while FillRows and Palette supply samples and colours. Fixture rows run from the top down but
 * decoded pictures are addressed from the bottom row, so pixel comparisons turn y over. The later
 * tests cover transparency, resolution, damaged input, stop flags and the in-place widening of
 * 2-bit rows.
 */
#include "image/dib_png.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/image/image_bytes.h"
#include "tests/image/png_bytes.h"

namespace {

using imagetest::EncodePng;
using imagetest::PngFixture;
using imagetest::Random;

// Rows of random samples for a PNG of the given layout.
void FillRows(PngFixture& fixture, Random& random, int sampleMax) {
  // Size, colour type and bit depth must be set before the call, as the row layout is derived from
  // them. Gray and palette pictures both fall through to one channel.
  const int channels = fixture.colorType == PNG_COLOR_TYPE_RGB          ? 3
                       : fixture.colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : fixture.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                        : 1;
  // Rows are rounded up to whole bytes: 5 gray pixels of 2 bits are 10 bits, so 2 bytes. The
  // assign also zeroes every row, which the OR in the packed branch below relies on.
  const size_t bits = static_cast<size_t>(fixture.width) * channels * fixture.bitDepth;
  fixture.rows.assign(fixture.height, std::vector<std::uint8_t>((bits + 7) / 8));
  for (auto& row : fixture.rows) {
    for (size_t s = 0; s < static_cast<size_t>(fixture.width) * channels; ++s) {
      // The packed branch does not mask v, so sampleMax must fit the bit depth or a sample would
      // spill into its neighbour. For palette pictures it must also stay below the palette size,
      // so that each index has a colour.
      const unsigned v = static_cast<unsigned>(random.Below(sampleMax + 1));
      if (fixture.bitDepth == 16) {
        // PNG stores 16-bit samples with the high byte first.
        row[2 * s] = static_cast<std::uint8_t>(v >> 8);
        row[2 * s + 1] = static_cast<std::uint8_t>(v);
      } else if (fixture.bitDepth == 8) {
        row[s] = static_cast<std::uint8_t>(v);
      } else {
        // Samples narrower than a byte are packed from the high bits down. With 2 bits, sample 1
        // starts at bit 2 and is shifted left by 8 - 2 - 2 = 4, landing in bits 5 and 4.
        const size_t bit = s * fixture.bitDepth;
        row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - fixture.bitDepth - bit % 8));
      }
    }
  }
}

bool DecodePng(CDibImage& image, std::vector<std::uint8_t>& bytes) {
  return image.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), DIBIMAGE_FORMAT_PNG);
}

std::vector<png_color> Palette(int n) {
  std::vector<png_color> palette;
  for (int i = 0; i < n; ++i) {
    // Green differs for every index up to 255, so a wrong index shows up as a wrong colour. Red
    // and blue wrap around: index 86 gives a red of 258 - 256 = 2. With n at 0 the palette stays
    // empty, as the gray and RGB cases need.
    palette.push_back(png_color{static_cast<png_byte>(i * 3), static_cast<png_byte>(255 - i),
                                static_cast<png_byte>(i * 7)});
  }
  return palette;
}

// Our picture against libpng's simplified reader: colour of every pixel, and alpha where the
// picture carries an alpha mask or palette alpha.
void ExpectMatchesReference(const CDibImage& image, const std::vector<std::uint8_t>& bytes) {
  // A failed ASSERT here leaves only this function; the calling test carries on with its next
  // statement.
  std::vector<std::uint8_t> reference;
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(imagetest::DecodeBgraReference(bytes, reference, width, height));
  ASSERT_EQ(image.GetWidth(), width);
  ASSERT_EQ(image.GetHeight(), height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &reference[(static_cast<size_t>(y) * width + x) * 4];
      // The reference is stored from the top row down, in B, G, R, A order. With a height of 7,
      // its row 0 is compared with picture row 6.
      const int row = static_cast<int>(height - 1 - y);
      const DibColor c = image.GetPixelColor(static_cast<int>(x), row, false);
      ASSERT_EQ(c.blue, p[0]) << x << "," << y;
      ASSERT_EQ(c.green, p[1]) << x << "," << y;
      ASSERT_EQ(c.red, p[2]) << x << "," << y;
      // Alpha is compared only where the picture reports having it, so a lost alpha mask would go
      // unnoticed here. Callers that expect one check AlphaIsValid themselves.
      if (image.AlphaIsValid()) {
        ASSERT_EQ(image.AlphaGet(static_cast<int>(x), row), p[3]) << x << "," << y;
      }
      if (image.GetPaletteAlpha()) {
        ASSERT_EQ(c.alpha, p[3]) << x << "," << y;
      }
    }
  }
}

// Each layout is decoded plain and interlaced. The bitCount column is the depth expected after
// decoding: 2-bit samples come out at 4 bits, and alpha channels are not counted, so RGBA is
// expected at 24 bits with a separate alpha mask.
TEST(DibPngTest, EightBitLayoutsMatchLibpngsOwnReader) {
  struct Case {
    const char* name;
    int colorType, depth;
    int paletteSize;
    WORD bitCount;
    bool alpha;
  } cases[] = {
      {"gray 1", PNG_COLOR_TYPE_GRAY, 1, 0, 1, false},
      {"gray 2", PNG_COLOR_TYPE_GRAY, 2, 0, 4, false},
      {"gray 4", PNG_COLOR_TYPE_GRAY, 4, 0, 4, false},
      {"gray 8", PNG_COLOR_TYPE_GRAY, 8, 0, 8, false},
      {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, 2, 1, false},
      {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, 4, 4, false},
      {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, 16, 4, false},
      {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, 200, 8, false},
      {"rgb 8", PNG_COLOR_TYPE_RGB, 8, 0, 24, false},
      {"gray+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 0, 8, true},
      {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, 24, true},
  };
  Random random(7);
  for (const Case& c : cases) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (interlaced ? " interlaced" : ""));
      PngFixture fixture;
      // Varying sizes bring in widths that end partway through a byte at the low bit depths.
      fixture.width = 1 + random.Below(37);
      fixture.height = 1 + random.Below(19);
      fixture.colorType = c.colorType;
      fixture.bitDepth = c.depth;
      fixture.interlaced = interlaced;
      fixture.palette = Palette(c.paletteSize);
      // Palette cases are capped by the palette, not the depth: 200 colours at 8 bits allow
      // samples up to 199. The others use the full range, for example (1 << 4) - 1 = 15 for 4-bit
      // gray.
      FillRows(fixture, random, c.paletteSize != 0 ? c.paletteSize - 1 : (1 << c.depth) - 1);
      std::vector<std::uint8_t> bytes = EncodePng(fixture);
      CDibImage image;
      ASSERT_TRUE(DecodePng(image, bytes)) << image.LastErrorText();
      EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_PNG);
      EXPECT_EQ(image.GetBitCount(), c.bitCount);
      EXPECT_EQ(image.AlphaIsValid(), c.alpha);
      EXPECT_EQ(image.GetFormatOption(DIBIMAGE_FORMAT_PNG), interlaced ? 1u : 0u);
      ExpectMatchesReference(image, bytes);
    }
  }
}

// Both files are encoded from the same rows, so any difference between the decoded pictures comes
// from interlacing. Adam7 works on blocks of 8 by 8 pixels, and 13 by 11 leaves partial blocks at
// the right and bottom edges. This is also where 16-bit samples are checked in every colour type
// tested.
TEST(DibPngTest, AdamSevenFilesEqualTheirPlainTwins) {
  struct Case {
    int colorType, depth, max;
  } cases[] = {{PNG_COLOR_TYPE_GRAY, 2, 3},
               {PNG_COLOR_TYPE_PALETTE, 4, 15},
               {PNG_COLOR_TYPE_RGB, 16, 65535},
               {PNG_COLOR_TYPE_RGB_ALPHA, 16, 65535},
               {PNG_COLOR_TYPE_GRAY_ALPHA, 16, 65535},
               {PNG_COLOR_TYPE_GRAY, 16, 65535}};
  Random random(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colorType << "/" << c.depth);
    PngFixture fixture;
    fixture.width = 13;
    fixture.height = 11;
    fixture.colorType = c.colorType;
    fixture.bitDepth = c.depth;
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) fixture.palette = Palette(16);
    FillRows(fixture, random, c.max);
    std::vector<std::uint8_t> plainBytes = EncodePng(fixture);
    fixture.interlaced = true;
    std::vector<std::uint8_t> adamBytes = EncodePng(fixture);
    CDibImage plain, adam;
    ASSERT_TRUE(DecodePng(plain, plainBytes)) << plain.LastErrorText();
    ASSERT_TRUE(DecodePng(adam, adamBytes)) << adam.LastErrorText();
    EXPECT_EQ(adam.GetFormatOption(DIBIMAGE_FORMAT_PNG), 1u);
    ASSERT_EQ(plain.GetHeader().imageSize, adam.GetHeader().imageSize);
    for (int row = 0; row < 11; ++row) {
      for (int x = 0; x < 13; ++x) {
        ASSERT_EQ(plain.GetPixelColor(x, row), adam.GetPixelColor(x, row)) << x << "," << row;
      }
    }
  }
}

TEST(DibPngTest, SixteenBitRgbaKeepsTheHighBytes) {
  PngFixture fixture;
  fixture.width = 2;
  fixture.height = 1;
  fixture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  fixture.bitDepth = 16;
  // Each sample's two bytes differ, so taking the low byte instead of the high one would be
  // noticed: red 0x1234 must give 0x12 and alpha 0xDEF0 must give 0xDE.
  fixture.rows = {
      {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};
  std::vector<std::uint8_t> bytes = EncodePng(fixture);
  CDibImage image;
  ASSERT_TRUE(DecodePng(image, bytes)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 24);
  ASSERT_TRUE(image.AlphaIsValid());
  EXPECT_EQ(image.GetPixelColor(0, 0, true), MakeDibColor(0x12, 0x56, 0x9A, 0xDE));
  EXPECT_EQ(image.GetPixelColor(1, 0, true), MakeDibColor(0x01, 0x03, 0x05, 0x07));
}

TEST(DibPngTest, TwoBitGrayBecomesFourBitWithFourLevels) {
  PngFixture fixture;
  fixture.width = 5;
  fixture.height = 1;
  fixture.colorType = PNG_COLOR_TYPE_GRAY;
  fixture.bitDepth = 2;
  fixture.rows = {{0x1B, 0x80}};  // samples 0, 1, 2, 3, 2
  std::vector<std::uint8_t> bytes = EncodePng(fixture);
  CDibImage image;
  ASSERT_TRUE(DecodePng(image, bytes)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 4);
  // The four gray levels sit in the palette, 255 / 3 = 85 = 0x55 apart, while the pixels keep
  // their original values 0 to 3 as indexes.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(image.GetPaletteColor(static_cast<BYTE>(i)), MakeDibColor(0x55 * i, 0x55 * i, 0x55 * i));
  const int expected[] = {0, 1, 2, 3, 2};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(image.GetPixelIndex(x, 0), expected[x]) << x;
}

TEST(DibPngTest, WideTwoBitRowsFitTheirWidenedSize) {
  // A 2-bit row of 100 pixels is 25 bytes; widened to 4 bits it needs 50.
  PngFixture fixture;
  // The width is large enough for the two sizes to differ even after padding DIB rows to 4 bytes:
  // 25 bytes would take 28, while 50 take 52.
  fixture.width = 100;
  fixture.height = 2;
  fixture.colorType = PNG_COLOR_TYPE_GRAY;
  fixture.bitDepth = 2;
  Random random(3);
  FillRows(fixture, random, 3);
  std::vector<std::uint8_t> bytes = EncodePng(fixture);
  CDibImage image;
  ASSERT_TRUE(DecodePng(image, bytes)) << image.LastErrorText();
  ExpectMatchesReference(image, bytes);
}

TEST(DibPngTest, Transparency) {
  // A palette with one tRNS entry: index 0.
  PngFixture one;
  one.width = one.height = 2;
  one.colorType = PNG_COLOR_TYPE_PALETTE;
  one.bitDepth = 8;
  one.palette = Palette(4);
  one.transAlpha = {0};
  one.rows = {{0, 1}, {2, 3}};
  std::vector<std::uint8_t> bytes = EncodePng(one);
  CDibImage image;
  ASSERT_TRUE(DecodePng(image, bytes)) << image.LastErrorText();
  // A fully transparent single entry is reported as a transparent index, without switching on
  // palette alpha.
  EXPECT_EQ(image.GetTransIndex(), 0);
  EXPECT_FALSE(image.GetPaletteAlpha());
  // The count of important colours follows the file's 4 palette entries, although 8-bit pixels
  // could address 256.
  EXPECT_EQ(image.GetHeader().colorsImportant, 4u);

  // Several entries: the palette carries them, the rest opaque.
  PngFixture several = one;
  several.transAlpha = {10, 20};
  bytes = EncodePng(several);
  CDibImage alpha;
  ASSERT_TRUE(DecodePng(alpha, bytes)) << alpha.LastErrorText();
  EXPECT_TRUE(alpha.GetPaletteAlpha());
  EXPECT_EQ(alpha.GetTransIndex(), -1);
  EXPECT_EQ(alpha.GetPaletteColor(0).alpha, 10);
  EXPECT_EQ(alpha.GetPaletteColor(1).alpha, 20);
  EXPECT_EQ(alpha.GetPaletteColor(2).alpha, 255);
  // Index 255 lies beyond the file's 4 colours and must be opaque too.
  EXPECT_EQ(alpha.GetPaletteColor(255).alpha, 255);
  ExpectMatchesReference(alpha, bytes);

  // A single entry is index 0's alpha as well: only 0 makes it transparent.
  struct Single {
    std::uint8_t alpha;
    int transIndex;
    bool paletteAlpha;
  };
  // An alpha of 0 gives a transparent index, 255 changes nothing because the entry is opaque
  // anyway, and 128 can only be expressed through palette alpha. An index of -1 means that there
  // is none.
  for (const Single& c : {Single{0, 0, false}, Single{255, -1, false}, Single{128, -1, true}}) {
    SCOPED_TRACE(static_cast<int>(c.alpha));
    PngFixture single = one;
    single.transAlpha = {c.alpha};
    bytes = EncodePng(single);
    CDibImage decoded;
    ASSERT_TRUE(DecodePng(decoded, bytes)) << decoded.LastErrorText();
    EXPECT_EQ(decoded.GetTransIndex(), c.transIndex);
    EXPECT_EQ(decoded.GetPaletteAlpha(), c.paletteAlpha);
    if (c.paletteAlpha) {
      EXPECT_EQ(decoded.GetPaletteColor(0).alpha, c.alpha);
      EXPECT_EQ(decoded.GetPaletteColor(1).alpha, 255);
    }
    ExpectMatchesReference(decoded, bytes);
  }

  // RGB with a tRNS colour.
  PngFixture rgb;
  rgb.width = rgb.height = 1;
  rgb.rows = {{1, 2, 3}};
  rgb.hasTransColor = true;
  rgb.transColor.red = 200;
  rgb.transColor.green = 100;
  rgb.transColor.blue = 50;
  bytes = EncodePng(rgb);
  CDibImage colour;
  ASSERT_TRUE(DecodePng(colour, bytes)) << colour.LastErrorText();
  // A 24-bit picture has no palette for the index to point into, so 0 only signals that a
  // transparent colour is set; GetTransColor holds the colour itself.
  EXPECT_EQ(colour.GetTransIndex(), 0);
  EXPECT_EQ(colour.GetTransColor(), MakeDibColor(200, 100, 50));

  // 16-bit RGB: the colour's high bytes. 8-bit gray: the gray level as index.
  rgb.bitDepth = 16;
  // The row has to be replaced along with the depth, since three 16-bit samples take 6 bytes.
  rgb.rows = {{1, 2, 3, 4, 5, 6}};
  rgb.transColor.red = 0x1234;
  rgb.transColor.green = 0x5678;
  rgb.transColor.blue = 0x9ABC;
  bytes = EncodePng(rgb);
  CDibImage deep;
  ASSERT_TRUE(DecodePng(deep, bytes)) << deep.LastErrorText();
  EXPECT_EQ(deep.GetTransColor(), MakeDibColor(0x12, 0x56, 0x9A));
  PngFixture gray;
  gray.colorType = PNG_COLOR_TYPE_GRAY;
  gray.rows = {{9}};
  gray.hasTransColor = true;
  gray.transColor.gray = 77;
  bytes = EncodePng(gray);
  CDibImage grayImage;
  ASSERT_TRUE(DecodePng(grayImage, bytes)) << grayImage.LastErrorText();
  EXPECT_EQ(grayImage.GetTransIndex(), 77);
}

// Pixels per metre become dots per inch by multiplying by 0.0254 and rounding: 11811 gives
// 299.9994, expected as 300, and 2835 gives 72.009, expected as 72. With an unknown unit the
// numbers are expected back unchanged, and without the chunk 96 is the default.
TEST(DibPngTest, Resolution) {
  struct Case {
    bool phys;
    std::uint32_t x, y;
    int unit;
    int dpiX, dpiY;
  } cases[] = {{false, 0, 0, 0, 96, 96},
               {true, 3780, 3780, PNG_RESOLUTION_METER, 96, 96},
               {true, 11811, 2835, PNG_RESOLUTION_METER, 300, 72},
               {true, 150, 200, PNG_RESOLUTION_UNKNOWN, 150, 200}};
  for (const Case& c : cases) {
    PngFixture fixture;
    fixture.rows = {{1, 2, 3}};
    fixture.hasPhys = c.phys;
    fixture.physX = c.x;
    fixture.physY = c.y;
    fixture.physUnit = c.unit;
    std::vector<std::uint8_t> bytes = EncodePng(fixture);
    CDibImage image;
    ASSERT_TRUE(DecodePng(image, bytes)) << image.LastErrorText();
    EXPECT_EQ(image.GetXDpi(), c.dpiX) << c.x;
    EXPECT_EQ(image.GetYDpi(), c.dpiY) << c.y;
  }
}

TEST(DibPngTest, TruncatedAndBrokenFilesFailWithAText) {
  PngFixture fixture;
  fixture.width = 16;
  fixture.height = 16;
  Random random(5);
  FillRows(fixture, random, 255);
  const std::vector<std::uint8_t> bytes = EncodePng(fixture);
  // The image starts out holding a 2 by 2 picture, so that a failed decode can be seen to leave it
  // in place.
  CDibImage image(2, 2, 8, DIBIMAGE_FORMAT_BMP);
  // The cuts fall at the ends of the 8-byte signature and of the header chunk (8 + 25 = 33), as
  // well as inside the data. The last two take off the 12-byte end chunk plus one byte before it,
  // and the final byte of its checksum alone.
  for (size_t length : {size_t{0}, size_t{4}, size_t{8}, size_t{20}, size_t{33}, size_t{50},
                        bytes.size() - 13, bytes.size() - 1}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    // An empty vector may return a null data pointer; reserving a byte gives the zero-length case
    // a real address.
    cut.reserve(cut.size() + 1);
    EXPECT_FALSE(image.Decode(cut.data(), static_cast<DWORD>(cut.size()), DIBIMAGE_FORMAT_PNG)) << length;
    EXPECT_STRNE(image.LastErrorText(), "") << length;
    EXPECT_EQ(image.GetWidth(), 2u);  // the previous picture stays
  }
  // A broken checksum in the header chunk.
  std::vector<std::uint8_t> broken = bytes;
  // The header chunk's checksum starts at byte 29: 8 for the signature, 4 for the length, 4 for
  // the type and 13 of data. Flipping all bits of a byte is sure to change it.
  broken[29] ^= 0xFF;
  EXPECT_FALSE(image.Decode(broken.data(), static_cast<DWORD>(broken.size()), DIBIMAGE_FORMAT_PNG));
  EXPECT_STRNE(image.LastErrorText(), "");
}

TEST(DibPngTest, SizeOnlyRequest) {
  PngFixture fixture;
  fixture.width = 300;
  fixture.height = 7;
  Random random(1);
  FillRows(fixture, random, 255);
  std::vector<std::uint8_t> bytes = EncodePng(fixture);
  CDibImage image;
  // A stop flag of -1 asks for the dimensions and type only: Decode succeeds, yet the image holds
  // no pixels and IsValid stays false. A flag of 1, further down, makes Decode fail.
  image.SetStopFlag(-1);
  ASSERT_TRUE(DecodePng(image, bytes)) << image.LastErrorText();
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(image.GetWidth(), 300u);
  EXPECT_EQ(image.GetHeight(), 7u);
  EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_PNG);

  CDibImage stopped;
  stopped.SetStopFlag(1);
  EXPECT_FALSE(DecodePng(stopped, bytes));
}

// The row is widened within its own buffer, which must therefore already have room for the result:
// 6 pixels grow from 2 bytes to 3. Samples 3, 2 become 0x32 and both 1, 0 pairs become 0x10.
// Writing plainly from left to right would overwrite samples 4 and 5 in byte 1 before they were
// read, which the check of row[2] would reveal.
TEST(DibPngTest, WidenTwoBitRow) {
  BYTE row[4] = {0xE4, 0x40, 0, 0};  // 3, 2, 1, 0, 1, 0
  CDibImagePNG::Widen2BitRow(row, 6);
  EXPECT_EQ(row[0], 0x32);
  EXPECT_EQ(row[1], 0x10);
  EXPECT_EQ(row[2], 0x10);
}

}  // namespace
