/*
 * Builds bitmap and icon files in memory, decodes them through CDibImage and compares pixels,
 * palette, alpha, resolution and error texts with what went in. A small function of x and y
 * describes the picture; it feeds the row writers and is asked again when the decoded pixels are
 * checked. That function and the Visual helpers count y from the top, whereas AlphaGet and
 * GetPixelColor count rows from the bottom, hence the many height - 1 - y. Frame and stop flag are
 * set before Decode: a stop flag of -1 asks for the size alone, 1 cancels.
 */
#include "image/dib_bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tests/image/image_bytes.h"
#include "tests/image/png_bytes.h"

namespace {

using namespace imagetest;

bool DecodeBmp(CDibImage& image, Bytes& bytes, DWORD id = DIBIMAGE_FORMAT_BMP) {
  return image.Decode(bytes.Ptr(), bytes.Len(), id);
}

// Steps of 3 across and 5 down make a shifted, mirrored or flipped picture show up, and the 1
// keeps the first pixel apart from a zeroed one. Nothing is cut to a bit depth here: at 7 x 5 the
// largest value is 18 + 20 + 1 = 39, so callers with few colours must reduce it.
std::uint32_t Pattern(int x, int y) { return static_cast<std::uint32_t>(x * 3 + y * 5 + 1); }

// Visual pixel colour as 0xRRGGBB.
std::uint32_t Rgb(const DibColor& c) {
  return (static_cast<std::uint32_t>(c.red) << 16) | (c.green << 8) | c.blue;
}

TEST(DibBmpTest, EveryHeaderKind) {
  struct Case {
    const char* name;
    std::uint32_t size;
    int bits;
    int colors;  // palette entries written
  } cases[] = {{"core", 12, 4, 16}, {"info", 40, 8, 12}, {"os2 2.x", 64, 8, 12},
               {"v4", 108, 24, 0},  {"v5", 124, 24, 0},  {"info 1 bpp", 40, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = 7, height = 5;
    InfoHeader h;
    h.size = c.size;
    h.width = width;
    h.height = height;
    h.bitCount = static_cast<unsigned>(c.bits);
    // The 12-byte header has no colour count, and 0 elsewhere means the full number for the depth.
    // The 1-bit case relies on that: two palette entries are written but none are stated.
    h.colorsUsed = c.size == 12 || c.colors == 0 || c.bits == 1 ? 0 : static_cast<std::uint32_t>(c.colors);
    // 3780 pixels per metre x 0.0254 is 96.01 and 11811 x 0.0254 is 299.9994, so the second value
    // shows that the conversion rounds instead of cutting to 299.
    h.xPels = 3780;
    h.yPels = 11811;
    // The two long headers are accepted only with an image size that covers the rows: 7 pixels of
    // 24 bits take 21 bytes, padded to 24, times 5 rows is 120.
    if (c.size > 64) h.imageSize = static_cast<std::uint32_t>(Stride(width, c.bits) * height);
    const std::vector<DibColor> palette = TestPalette(c.colors);
    const int max = c.colors != 0 ? c.colors : 1 << 24;
    // The factor 0x10305 puts 1, 3 and 5 times the pattern into red, green and blue. With a
    // pattern of at most 39 the largest channel is 195, so nothing carries over and swapped
    // channels are noticed.
    auto value = [&](int x, int y) { return Pattern(x, y) * (c.colors != 0 ? 1 : 0x10305) % max; };
    Bytes file = BmpFile(h, palette, DibRows(c.bits, width, height, value), {}, c.size == 12);
    CDibImage image;
    ASSERT_TRUE(DecodeBmp(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_BMP);
    ASSERT_EQ(image.GetWidth(), 7u);
    ASSERT_EQ(image.GetHeight(), 5u);
    // A 12-byte header carries no resolution, so there is nothing to compare for it.
    if (c.size != 12) {
      EXPECT_EQ(image.GetXDpi(), 96);
      EXPECT_EQ(image.GetYDpi(), 300);
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (c.colors != 0) {
          ASSERT_EQ(VisualPixel(image, x, y), value(x, y)) << x << "," << y;
          ASSERT_EQ(VisualRgb(image, x, y), Rgb(palette[value(x, y)]));
        } else {
          ASSERT_EQ(VisualRgb(image, x, y), value(x, y)) << x << "," << y;
        }
      }
    }
  }
}

// A zero image size is worked out from the padded rows: 7 pixels of 4 bits are 3.5 bytes, padded
// to 4, times 5 rows is 20. A size that is given stays, as the 200 does although the rows need
// 120. A zero colour count becomes 2 to the power of the bits up to 8 bits and stays 0 above, and
// a negative height still yields a positive size.
TEST(DibBmpTest, ReadInfoHeaderFillsWhatTheHeaderLeavesZeroAndEndsAfterIt) {
  struct Case {
    const char* name;
    std::uint32_t size;
    unsigned bits;
    std::int32_t height;
    std::uint32_t imageSize, colorsUsed;  // in the file
    std::uint32_t wantImageSize, wantColors;
  } cases[] = {
      {"info, 8 bits, top-down, no sizes", 40, 8, -5, 0, 0, 8 * 5, 256},
      {"info, 24 bits, sizes given", 40, 24, 5, 200, 0, 200, 0},
      {"info, 4 bits, 3 colours", 40, 4, 5, 0, 3, 4 * 5, 3},
      {"core, 4 bits", 12, 4, 5, 0, 0, 4 * 5, 16},
      {"v4, 32 bits", 108, 32, 5, 28 * 5, 0, 28 * 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InfoHeader h;
    h.size = c.size;
    h.width = 7;
    h.height = c.height;
    h.bitCount = c.bits;
    h.imageSize = c.imageSize;
    h.colorsUsed = c.colorsUsed;
    Bytes b;
    WriteInfoHeader(b, h);
    b.Fill(64, 0x5A);  // what follows the header
    CDibMemFile stream(b.Ptr(), b.Len());
    CDibImageBMP reader;
    DibHeader header;
    ASSERT_TRUE(reader.ReadInfoHeader(&stream, header));
    EXPECT_EQ(header.imageSize, c.wantImageSize);
    EXPECT_EQ(header.colorsUsed, c.wantColors);
    EXPECT_EQ(header.bitCount, c.bits);
    // The stream must stop right behind the header, since masks, palette or pixels are read from
    // that position next.
    EXPECT_EQ(stream.Tell(), static_cast<std::int32_t>(c.size));
  }
  // Masks: a 52-byte header holds red, green and blue; the alpha is cleared, whatever the
  // caller's array held.
  InfoHeader h;
  h.size = 52;
  h.bitCount = 16;
  h.compression = 3;
  h.imageSize = 4;
  Bytes b;
  WriteInfoHeader(b, h);
  // There is no 14-byte file header in this stream, so the masks start at 40, straight behind the
  // fields of the 40-byte header.
  b.Patch32(40, 0xF800).Patch32(44, 0x7E0).Patch32(48, 0x1F);
  CDibMemFile stream(b.Ptr(), b.Len());
  CDibImageBMP reader;
  DibHeader header;
  DWORD masks[4] = {1, 2, 3, 4};
  ASSERT_TRUE(reader.ReadInfoHeader(&stream, header, masks));
  EXPECT_EQ(masks[0], 0xF800u);
  EXPECT_EQ(masks[1], 0x7E0u);
  EXPECT_EQ(masks[2], 0x1Fu);
  EXPECT_EQ(masks[3], 0u);
}

// A bare bitmap begins with the info header. Without a file header nothing states where the pixels
// are, so they must be found by counting past the palette.
TEST(DibBmpTest, BareDibAndTopDown) {
  const int width = 3, height = 4;
  InfoHeader h;
  h.width = width;
  h.height = height;
  h.bitCount = 8;
  h.colorsUsed = 16;
  Bytes bare;
  WriteInfoHeader(bare, h);
  for (const DibColor& c : TestPalette(16)) bare.U8(c.blue).U8(c.green).U8(c.red).U8(0);
  bare.Raw(DibRows(8, width, height, Pattern));
  CDibImage image;
  ASSERT_TRUE(DecodeBmp(image, bare)) << image.LastErrorText();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) EXPECT_EQ(VisualPixel(image, x, y), Pattern(x, y));

  // Negative height: the first row in the file is the top row.
  h.height = -height;
  // The last argument of DibRows lays the rows out from the top, to match the negative height. The
  // picture must then equal the bottom-up one, and its height is reported as a positive 4.
  Bytes topDown = BmpFile(h, TestPalette(16), DibRows(8, width, height, Pattern, true));
  CDibImage flipped;
  ASSERT_TRUE(DecodeBmp(flipped, topDown)) << flipped.LastErrorText();
  EXPECT_EQ(flipped.GetHeight(), 4u);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) EXPECT_EQ(VisualPixel(flipped, x, y), Pattern(x, y));
}

// INT_MIN has no positive counterpart in an int, so the row count of such a top-down picture
// cannot be formed by negation. The header is refused before a size is worked out from it.
TEST(DibBmpTest, HeightOfIntMinIsRefused) {
  InfoHeader h;
  h.width = 1;
  h.height = INT_MIN;
  h.bitCount = 8;
  Bytes file = BmpFile(h, TestPalette(256), std::vector<std::uint8_t>(16));
  CDibImage image;
  EXPECT_FALSE(DecodeBmp(image, file));
  EXPECT_STREQ(image.LastErrorText(), "Error reading BMP info");
}

TEST(DibBmpTest, RawRowsReadExactlyThePicturesBlock) {
  // The image-size field claims far more than the 2 x 2 block: only stride x height bytes are read.
  InfoHeader h;
  h.width = 2;
  h.height = 2;
  h.bitCount = 8;
  h.colorsUsed = 4;
  h.imageSize = 0x7FFFFFF0u;
  std::vector<std::uint8_t> pixels = DibRows(8, 2, 2, Pattern);
  // The real block is two rows of 4 bytes. The extra 4096 bytes give a reader that follows the
  // stated size something to read behind it.
  pixels.resize(pixels.size() + 4096, 0xEE);
  Bytes file = BmpFile(h, TestPalette(4), pixels);
  CDibImage image;
  ASSERT_TRUE(DecodeBmp(image, file)) << image.LastErrorText();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(VisualPixel(image, x, y), Pattern(x, y));
}

// A palette depth may state at most 2 to the power of its bits: 1 bit allows 2 colours, 8 bits
// allow 256. The count is also held against the file: 200 entries need 800 bytes, while 4 entries
// and two rows of 8 leave 32. A count near 2^32 times 4 does not fit 32 bits, so a wrapped product
// must not pass that test.
TEST(DibBmpTest, ColourCountsBeyondTheBitDepthOrTheFileAreRefused) {
  auto value = [](int x, int y) { return static_cast<std::uint32_t>((x + y) & 3); };
  struct Case {
    const char* name;
    unsigned bits;
    std::uint32_t colors;  // in the header
    int written;           // palette entries in the file
    bool ok;
  } cases[] = {
      {"8 bpp, 5 colours: the pixels follow them", 8, 5, 5, true},
      {"8 bpp, all 256", 8, 256, 256, true},
      {"8 bpp stating 0 colours: all 256", 8, 0, 256, true},
      {"24 bpp, a suggested palette is passed over", 24, 3, 3, true},
      {"1 bpp naming 5 colours", 1, 5, 5, false},
      {"4 bpp naming 17 colours", 4, 17, 17, false},
      {"8 bpp naming 257 colours", 8, 257, 257, false},
      {"a count near 2^32", 8, 0xFFFFFFFFu, 4, false},
      {"more entries than the file holds", 8, 200, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InfoHeader h;
    h.width = 5;
    h.height = 2;
    h.bitCount = c.bits;
    h.colorsUsed = c.colors;
    // A bare bitmap: the pixels are found only right after the palette.
    Bytes bare;
    WriteInfoHeader(bare, h);
    // The fourth byte of an entry is filled with 0x44 instead of 0 so that the check on palette
    // entry 1 can tell whether the decoder clears it.
    for (const DibColor& p : TestPalette(c.written)) bare.U8(p.blue).U8(p.green).U8(p.red).U8(0x44);
    bare.Raw(DibRows(static_cast<int>(c.bits), 5, 2, value));
    CDibImage image;
    EXPECT_EQ(DecodeBmp(image, bare), c.ok) << image.LastErrorText();
    if (!c.ok) {
      EXPECT_STREQ(image.LastErrorText(), "BMP colour count not supported");
      continue;
    }
    // The last entry proves that the palette was read to its end, both when 256 is stated and when
    // 0 stands for it.
    if (c.written == 256) {
      EXPECT_EQ(
          image.GetPaletteColor(255),
          MakeDibColor(TestPalette(256)[255].red, TestPalette(256)[255].green, TestPalette(256)[255].blue));
    }
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) {
        if (c.bits == 8) {
          EXPECT_EQ(VisualPixel(image, x, y), value(x, y));
          EXPECT_EQ(image.GetPaletteColor(1), TestPalette(2)[1]);  // fourth byte cleared
        } else {
          EXPECT_EQ(VisualRgb(image, x, y), value(x, y));
        }
      }
  }
}

// Info header sizes: the ones BMP files have decode; any other is refused, whatever follows it.
TEST(DibBmpTest, InfoHeaderSizesThatNoBmpHasAreRefused) {
  for (std::uint32_t size : {40u, 52u, 56u, 64u, 108u, 124u, 65u, 66u, 100u, 107u, 109u, 123u, 125u, 200u}) {
    SCOPED_TRACE(size);
    // The test against 64 holds for the sizes listed above, where 40, 52, 56 and 64 are all known.
    // A new row such as 41 needs this condition changed as well.
    const bool known = size <= 64 || size == 108 || size == 124;
    InfoHeader h;
    h.size = size;
    h.width = 3;
    h.height = 2;
    h.imageSize = static_cast<std::uint32_t>(Stride(3, 24) * 2);
    Bytes file = BmpFile(h, {}, DibRows(24, 3, 2, Pattern));
    CDibImage image;
    EXPECT_EQ(DecodeBmp(image, file), known) << image.LastErrorText();
    if (known) {
      EXPECT_EQ(VisualRgb(image, 2, 1), Pattern(2, 1));
    } else {
      EXPECT_STREQ(image.LastErrorText(), "Error reading BMP info");
    }
  }
}

// The same 24 bytes of pixels are in the file in all cases, so a refusal comes from the header
// fields alone. One byte less than 2 x 12 is enough to refuse a longer header, while the 40-byte
// header may leave the size at 0.
TEST(DibBmpTest, LongerHeadersMustCoverTheRowsInOnePlane) {
  // A header past 40 bytes states an image size that covers the rows, and one plane.
  struct Case {
    const char* name;
    std::uint32_t size;
    std::uint32_t imageSize;
    unsigned planes;
    bool decoded;
  } cases[] = {
      {"v4, rows covered", 108, 24, 1, true},  {"v4, a byte short", 108, 23, 1, false},
      {"v5, two planes", 124, 24, 2, false},   {"52 bytes, a byte short", 52, 23, 1, false},
      {"info, no image size", 40, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InfoHeader h;
    h.size = c.size;
    h.width = 3;
    h.height = 2;
    h.planes = c.planes;
    h.imageSize = c.imageSize;  // two rows of 12 bytes
    Bytes file = BmpFile(h, {}, DibRows(24, 3, 2, Pattern));
    CDibImage image;
    EXPECT_EQ(DecodeBmp(image, file), c.decoded) << image.LastErrorText();
    if (!c.decoded) {
      EXPECT_STREQ(image.LastErrorText(), "Error reading BMP info");
    }
  }
}

// These headers are well formed apart from the depth, and the refusal has its own text, different
// from the one for a header that cannot be read.
TEST(DibBmpTest, BitCountsOutsideTheFormatAreRefused) {
  for (unsigned bits : {0u, 3u, 5u, 12u, 30000u}) {
    InfoHeader h;
    h.width = 2;
    h.height = 2;
    h.bitCount = bits;
    Bytes file = BmpFile(h, {}, std::vector<std::uint8_t>(64));
    CDibImage image;
    EXPECT_FALSE(DecodeBmp(image, file)) << bits;
    EXPECT_STREQ(image.LastErrorText(), "BMP bit count not supported") << bits;
  }
}

TEST(DibBmpTest, TwoBitPixelsAreDecoded) {
  const int width = 11, height = 3;
  auto value = [](int x, int y) { return static_cast<std::uint32_t>((x * 3 + y) & 3); };
  // 2-bit rows: four pixels a byte, leftmost in the top bits, padded to 4 bytes.
  std::vector<std::uint8_t> rows(Stride(width, 2) * height);
  // File rows run from the bottom, so file row i holds picture row height - 1 - i. Pixel 5 goes
  // into byte 1 and is shifted by 6 - 2 x 1 = 4, the second pair of bits from the top.
  for (int i = 0; i < height; ++i)
    for (int x = 0; x < width; ++x)
      rows[Stride(width, 2) * i + x / 4] |=
          static_cast<std::uint8_t>(value(x, height - 1 - i) << (6 - 2 * (x % 4)));
  InfoHeader h;
  h.width = width;
  h.height = height;
  h.bitCount = 2;
  Bytes file = BmpFile(h, TestPalette(4), rows);
  CDibImage image;
  ASSERT_TRUE(DecodeBmp(image, file)) << image.LastErrorText();
  // The decoded picture has 4 bits a pixel: the 2-bit values are spread out, with their index and
  // colour unchanged.
  EXPECT_EQ(image.GetBitCount(), 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      EXPECT_EQ(VisualPixel(image, x, y), value(x, y)) << x << "," << y;
      EXPECT_EQ(VisualRgb(image, x, y), Rgb(TestPalette(4)[value(x, y)]));
    }
}

// Run-length data for a 6 x 4 picture of 8 bpp.
TEST(DibBmpTest, RunLengthEightBit) {
  InfoHeader h;
  h.width = 6;
  h.height = 4;
  h.bitCount = 8;
  h.compression = 1;
  h.colorsUsed = 16;
  // A pair is a count and an index. A count of 0 starts an escape: 0 ends the row, 1 ends the
  // bitmap, 2 moves by the two bytes that follow, and 3 or more copies that many indices, padded
  // to an even number of bytes. In row 1 the pair 9, 7 begins at x = 3, so three pixels are set
  // and six are dropped. The row end leads to (0, 2), and the move by 2 and 1 to (2, 3).
  const std::vector<std::uint8_t> rle = {
      3, 5, 2, 6, 0, 0,              // row 0: 5 5 5 6 6 (sixth pixel left 0)
      0, 3, 1, 2, 3, 0, 9, 7, 0, 0,  // row 1: absolute run of 3 (padded), then 7 cut at the row end
      0, 2, 2, 1,                    // delta: 2 right, 1 up: row 2 skipped, row 3 from x = 2
      2, 4,                          // row 3: x 2..3 = 4
                                     // no end-of-bitmap escape: the data ends here
  };
  Bytes file = BmpFile(h, TestPalette(16), rle);
  CDibImage image;
  ASSERT_TRUE(DecodeBmp(image, file)) << image.LastErrorText();
  // Listed from the top, so in the reverse order of the data. Pixels that no run touches, such as
  // the whole of the skipped row, are expected to be 0.
  const std::uint32_t expected[4][6] = {
      {0, 0, 4, 4, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 7, 7, 7}, {5, 5, 5, 6, 6, 0}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(VisualPixel(image, x, y), expected[y][x]) << x << "," << y;
}

// In 4-bit data a byte holds two pixels, so an odd x begins in a low nibble. In the last case the
// move leads to x = 1, and the nibbles 7, 8, 9 go to x = 1 to 3. The fourth nibble only fills up
// the second byte and is not a pixel.
TEST(DibBmpTest, RunLengthEdges) {
  struct Case {
    const char* name;
    int bits, width, height;
    std::vector<std::uint8_t> rle;
    std::vector<std::uint32_t> expected;  // rows from the top
  } cases[] = {
      // The absolute run is decoded, and its two pixels past the row end are dropped, not written
      // into the row above.
      {"8-bit absolute run longer than the row",
       8,
       4,
       2,
       {0, 6, 1, 2, 3, 4, 5, 6, 0, 1},
       {0, 0, 0, 0, 1, 2, 3, 4}},
      // An odd step lands on the low nibble: the run starts at pixel 3.
      {"4-bit delta of 3", 4, 6, 1, {0, 2, 3, 0, 2, 0x56, 0, 1}, {0, 0, 0, 5, 6, 0}},
      {"4-bit delta of 1 then an absolute run", 4, 4, 1, {0, 2, 1, 0, 0, 3, 0x78, 0x90, 0, 1}, {0, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InfoHeader h;
    h.width = c.width;
    h.height = c.height;
    h.bitCount = static_cast<unsigned>(c.bits);
    h.compression = c.bits == 8 ? 1 : 2;
    h.colorsUsed = 16;
    Bytes file = BmpFile(h, TestPalette(16), c.rle);
    CDibImage image;
    ASSERT_TRUE(DecodeBmp(image, file)) << image.LastErrorText();
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(VisualPixel(image, x, y), c.expected[static_cast<size_t>(y * c.width + x)])
            << x << "," << y;
  }
}

TEST(DibBmpTest, RunLengthFourBitWithOddAbsoluteRuns) {
  InfoHeader h;
  h.width = 7;
  h.height = 2;
  h.bitCount = 4;
  h.compression = 2;
  // An absolute run of n pixels takes half of n in bytes, rounded up, and then a padding byte if
  // that number is odd: 5 pixels take 3 + 1 bytes, 3 pixels take 2 + 0. A wrong count would make
  // the decoder read the codes that follow from the wrong byte.
  const std::vector<std::uint8_t> rle = {
      5,    0x12, 0,    0,              // row 0: 1 2 1 2 1
      0,    5,    0x34, 0x56, 0x70, 0,  // row 1: absolute 3 4 5 6 7 (3 data bytes + 1 padding)
      0,    3,    0x89, 0xA0,           // absolute 8 9 A (2 data bytes, no padding), cut at x = 7
      0,    1,                          // end of bitmap
      0xFF, 0xFF,                       // never read
  };
  Bytes file = BmpFile(h, TestPalette(16), rle);
  CDibImage image;
  ASSERT_TRUE(DecodeBmp(image, file)) << image.LastErrorText();
  const std::uint32_t expected[2][7] = {{3, 4, 5, 6, 7, 8, 9}, {1, 2, 1, 2, 1, 0, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(VisualPixel(image, x, y), expected[y][x]) << x << "," << y;
}

TEST(DibBmpTest, RunLengthNeverWritesOutsideThePicture) {
  InfoHeader h;
  h.width = 3;
  h.height = 2;
  h.bitCount = 8;
  h.compression = 1;
  // Long runs, deltas far past the edges, absolute runs of 255 bytes.
  Bytes rle;
  // A run of 255 fills row 0, then one move goes 255 right and 255 up and another one row up. The
  // absolute run takes 255 of the 256 filler bytes as pixels and the last as padding. Three row
  // ends and a run of 200 follow, still past the top. Such data is no error: the decode succeeds
  // and the surplus is dropped.
  rle.Raw({255, 1, 0, 2, 255, 255, 0, 2, 0, 1, 0, 255}).Fill(256, 9).Raw({0, 0, 0, 0, 0, 0, 200, 3});
  Bytes file = BmpFile(h, TestPalette(256), rle.Data());
  CDibImage image;
  ASSERT_TRUE(DecodeBmp(image, file)) << image.LastErrorText();
  EXPECT_EQ(VisualPixel(image, 0, 1), 1u);
}

// A channel of `bits` bits as 8 bits, by rounding; the decoder may differ by one.
int Scaled(std::uint32_t v, int bits) {
  // Zero bits would divide by 0, hence the early answer. Rounding gives 25 for a 5-bit 3 (3 x 255
  // / 31 = 24.7), while repeating the top bits gives 24; that is the difference of one the test
  // allows.
  return bits == 0 ? 0 : static_cast<int>(v * 255.0 / ((1u << bits) - 1) + 0.5);
}

TEST(DibBmpTest, BitFieldLayouts) {
  struct Case {
    const char* name;
    unsigned bits;
    std::uint32_t headerSize, compression;
    std::uint32_t masks[4];  // red, green, blue, alpha
    int table = 0;           // entries of a (suggested) colour table after the masks
  } cases[] = {
      {"5-5-5 without masks", 16, 40, 0, {0x7C00, 0x3E0, 0x1F, 0}},
      {"5-6-5 after the header", 16, 40, 3, {0xF800, 0x7E0, 0x1F, 0}},
      {"blue on top, red at the bottom", 16, 40, 3, {0x1F, 0x3E0, 0x7C00, 0}},
      {"4-4-4-4 with alpha in a v4 header", 16, 108, 3, {0x0F00, 0xF0, 0xF, 0xF000}},
      {"1-5-5-5 with alpha in a v5 header", 16, 124, 3, {0x7C00, 0x3E0, 0x1F, 0x8000}},
      {"10-10-10-2 in a v5 header", 32, 124, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u}},
      {"bytes in the other order", 32, 40, 3, {0xFF, 0xFF00, 0xFF0000, 0}},
      // The masks follow the 40-byte header, the table follows them.
      {"5-6-5 masks, then a table of 256", 16, 40, 3, {0xF800, 0x7E0, 0x1F, 0}, 256},
      {"32-bit masks, then a table of 256", 32, 40, 3, {0xFF, 0xFF00, 0xFF0000, 0}, 256},
      // The 52-byte header holds three masks and no alpha; the 56-byte one holds all four.
      {"5-6-5 in a 52-byte header", 16, 52, 3, {0xF800, 0x7E0, 0x1F, 0}},
      {"8-8-8-8 with alpha in a 56-byte header", 32, 56, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}},
  };
  const int width = 5, height = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Returns the number of set bits in the mask and puts the position of the lowest into shift:
    // 0x7E0 gives 6 bits at shift 5. The comma expression records the position when the first set
    // bit is met. An empty mask gives 0 and shift 0.
    auto field = [](std::uint32_t mask, int& shift) {
      shift = 0;
      int bits = 0;
      for (int i = 0; i < 32; ++i)
        if ((mask >> i) & 1) bits += (bits == 0 ? (shift = i, 1) : 1);
      return bits;
    };
    // Pixel (0, 0) white (every field full), (1, 0) black, the rest a pattern.
    auto channel = [&](int ch, int x, int y) -> std::uint32_t {
      // The ch * 5 term gives the channels different values, so swapped masks are noticed. For
      // 5-6-5, green at (2, 0) is (74 + 5) % 64 = 15. A channel without a mask adds nothing to the
      // pixel.
      int shift = 0;
      const int n = field(c.masks[ch], shift);
      if (n == 0) return 0;
      const std::uint32_t max = static_cast<std::uint32_t>((1ull << n) - 1);
      if (x == 0 && y == 0) return max;
      if (x == 1 && y == 0) return 0;
      return static_cast<std::uint32_t>(x * 37 + y * 11 + ch * 5) % (max + 1);
    };
    auto pixel = [&](int x, int y) {
      std::uint32_t w = 0;
      for (int ch = 0; ch < 4; ++ch) {
        int shift = 0;
        field(c.masks[ch], shift);
        w |= channel(ch, x, y) << shift;
      }
      return w;
    };
    InfoHeader h;
    h.size = c.headerSize;
    h.width = width;
    h.height = height;
    h.bitCount = c.bits;
    h.compression = c.compression;
    h.imageSize = static_cast<std::uint32_t>(Stride(width, static_cast<int>(c.bits)) * height);
    h.colorsUsed = static_cast<std::uint32_t>(c.table);
    Bytes masks;
    // With a 40-byte header the three masks are separate data between header and colour table.
    // Longer headers contain them, so nothing is inserted there.
    if (c.headerSize == 40 && c.compression == 3) masks.U32(c.masks[0]).U32(c.masks[1]).U32(c.masks[2]);
    Bytes file = BmpFile(h, TestPalette(c.table), DibRows(static_cast<int>(c.bits), width, height, pixel),
                         masks.Data());
    // The masks sit 40 bytes into the info header, which itself follows the 14-byte file header.
    // (52 - 40) / 4 gives 3 masks and (56 - 40) / 4 gives 4; the cap keeps the loop within the
    // four masks for the 108- and 124-byte headers.
    for (size_t i = 0; c.headerSize > 40 && i < std::min<size_t>(4, (c.headerSize - 40) / 4); ++i)
      file.Patch32(14 + 40 + 4 * i, c.masks[i]);
    CDibImage image;
    ASSERT_TRUE(DecodeBmp(image, file)) << image.LastErrorText();
    // Whatever the layout, the picture comes out with 24 bits of colour, and alpha is kept beside
    // it only if the file has an alpha mask.
    EXPECT_EQ(image.GetBitCount(), 24);
    EXPECT_EQ(image.AlphaIsValid(), c.masks[3] != 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const DibColor got = image.GetPixelColor(x, height - 1 - y, true);
        const int channels[4] = {got.red, got.green, got.blue, got.alpha};
        for (int ch = 0; ch < (c.masks[3] != 0 ? 4 : 3); ++ch) {
          int shift = 0;
          const int n = field(c.masks[ch], shift);
          EXPECT_NEAR(channels[ch], Scaled(channel(ch, x, y), n), 1) << "channel " << ch;
        }
        if (x == 0 && y == 0) {
          // The general check allows a difference of one, but a full field must give exactly 255.
          // Where no alpha mask exists, the decoded alpha is compared with itself and so has no
          // say.
          EXPECT_EQ(got, MakeDibColor(255, 255, 255, c.masks[3] != 0 ? 255 : got.alpha));
        }
        if (x == 1 && y == 0) {
          EXPECT_EQ(got, MakeDibColor(0, 0, 0, got.alpha));
        }
      }
  }
}

TEST(DibBmpTest, ThirtyTwoBitAlphaRule) {
  const int width = 2, height = 2;
  InfoHeader h;
  h.width = width;
  h.height = height;
  h.bitCount = 32;
  // The top byte is 0 in all four pixels. Taken as alpha, that would make the whole picture
  // invisible, so the decoder makes it opaque instead and sets alpha to 255.
  auto empty = [](int x, int y) { return static_cast<std::uint32_t>(0x00102030 + x * 0x10101 + y); };
  Bytes opaque = BmpFile(h, {}, DibRows(32, width, height, empty));
  CDibImage image;
  ASSERT_TRUE(DecodeBmp(image, opaque)) << image.LastErrorText();
  ASSERT_TRUE(image.AlphaIsValid());
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) EXPECT_EQ(image.AlphaGet(x, row), 255);
  EXPECT_EQ(VisualRgb(image, 1, 1), 0x102030u + 0x10101u + 1u);

  auto mixed = [](int x, int y) {
    // Alpha is 0, 0x40, 0x80 and 0xC0 for the four pixels. As some are not 0, the fourth byte is
    // taken as it stands, and the 0 at the top left must remain 0.
    return static_cast<std::uint32_t>((x + y == 0 ? 0 : 0x40 * (x + 2 * y)) << 24 | 0x445566);
  };
  Bytes translucent = BmpFile(h, {}, DibRows(32, width, height, mixed));
  CDibImage alpha;
  ASSERT_TRUE(DecodeBmp(alpha, translucent)) << alpha.LastErrorText();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(alpha.AlphaGet(x, height - 1 - y), mixed(x, y) >> 24) << x << "," << y;

  // Bit fields in a V5 header (masks inside the header), byte order B G R A swapped to R G B.
  InfoHeader v5;
  v5.size = 124;
  v5.width = width;
  v5.height = height;
  v5.bitCount = 32;
  v5.compression = 3;
  v5.imageSize = 16;
  Bytes file;
  // The file header is written by hand: signature, two zero fields, then the pixel offset of 14 +
  // 124 = 138.
  file.U8('B').U8('M').U32(0).U32(0).U32(14 + 124);
  WriteInfoHeader(file, v5);
  file.Patch32(14 + 40, 0xFF).Patch32(14 + 44, 0xFF00).Patch32(14 + 48, 0xFF0000);  // red in byte 0
  file.Raw(DibRows(32, width, height, empty));
  CDibImage fields;
  ASSERT_TRUE(DecodeBmp(fields, file)) << fields.LastErrorText();
  // With bit fields the alpha mask decides, not the content of the fourth byte. The plain 32-bit
  // file with the same pixels did get an alpha plane.
  EXPECT_FALSE(fields.AlphaIsValid());
  const std::uint32_t v = empty(1, 1);
  // The pixel word 0x112132 has red in its lowest byte, so the expected colour is 0x322111.
  EXPECT_EQ(VisualRgb(fields, 1, 1), (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF));
}

TEST(DibBmpTest, ErrorTexts) {
  struct Case {
    const char* name;
    int bits;
    std::uint32_t compression;
    const char* text;
  } cases[] = {{"24 rle", 24, 1, "unknown compression"},
               {"32 rle", 32, 2, "unknown compression"},
               {"8 jpeg", 8, 4, "compression type not supported"}};
  for (const Case& c : cases) {
    InfoHeader h;
    h.width = 2;
    h.height = 2;
    h.bitCount = static_cast<unsigned>(c.bits);
    h.compression = c.compression;
    Bytes file =
        BmpFile(h, c.bits == 8 ? TestPalette(256) : std::vector<DibColor>{}, std::vector<std::uint8_t>(64));
    CDibImage image;
    EXPECT_FALSE(DecodeBmp(image, file)) << c.name;
    EXPECT_STREQ(image.LastErrorText(), c.text) << c.name;
  }
  // Three bytes are too few even for the file header. One image object serves this and the
  // failures that follow, so each text must replace the one before.
  Bytes tiny;
  tiny.Raw({'B', 'M', 0});
  CDibImage image;
  EXPECT_FALSE(DecodeBmp(image, tiny));
  EXPECT_STREQ(image.LastErrorText(), "Not a BMP");
  InfoHeader badSize;
  badSize.size = 20;
  Bytes file = BmpFile(badSize, {}, std::vector<std::uint8_t>(16));
  EXPECT_FALSE(DecodeBmp(image, file));
  EXPECT_STREQ(image.LastErrorText(), "Error reading BMP info");
  // A 1 x 0x7FFFFFFF picture passes the header but not the memory limit: Create's own text stays.
  InfoHeader tall;
  tall.width = 1;
  // A row of one pixel is still padded to 4 bytes, so this height asks for nearly 8 GiB.
  tall.height = 0x7FFFFFFF;
  tall.bitCount = 1;
  Bytes tallFile = BmpFile(tall, TestPalette(2), std::vector<std::uint8_t>(16));
  EXPECT_FALSE(DecodeBmp(image, tallFile));
  EXPECT_STREQ(image.LastErrorText(), "DIBIMAGE_MAX_MEMORY exceeded");
}

TEST(DibBmpTest, SizesOutsideTheSignedFieldsAreRefused) {
  // A 64-byte file: 2^31 x 1 at 1 bit is within the memory limit but no signed width.
  InfoHeader wide;
  wide.width = INT32_MIN;
  wide.height = 1;
  wide.bitCount = 1;
  InfoHeader negative = wide;
  negative.width = -4;
  for (const InfoHeader& h : {wide, negative}) {
    Bytes file = BmpFile(h, TestPalette(2), std::vector<std::uint8_t>(2));
    // Both ways through the decoder must refuse: the full decode, and the request for the size
    // alone, which leaves no picture behind and so could otherwise report a bad width.
    for (int stop : {0, -1}) {
      SCOPED_TRACE(testing::Message() << h.width << " stop " << stop);
      CDibImage image;
      image.SetStopFlag(stop);
      EXPECT_FALSE(DecodeBmp(image, file));
      EXPECT_FALSE(image.IsValid());
      EXPECT_EQ(image.GetWidth(), 0u);
      EXPECT_STRNE(image.LastErrorText(), "");
    }
  }
}

// INT32_MAX x 0.0254 rounds to 54546085. Turned back into pixels per metre, that is slightly more
// than INT32_MAX, so the header field is clamped to it. The negative vertical value comes out
// below 1 and is replaced by 96.
TEST(DibBmpTest, ResolutionAtTheFieldsLimitIsClamped) {
  InfoHeader h;
  h.width = 2;
  h.height = 2;
  h.xPels = INT32_MAX;
  h.yPels = INT32_MIN;
  Bytes file = BmpFile(h, {}, DibRows(24, 2, 2, Pattern));
  CDibImage image;
  ASSERT_TRUE(DecodeBmp(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetXDpi(), 54546085);
  EXPECT_EQ(image.GetHeader().xPelsPerMeter, INT32_MAX);
  EXPECT_EQ(image.GetYDpi(), 96);  // below 1
}

TEST(DibBmpTest, ThirtyTwoBitDataShorterThanThePictureIsRefused) {
  InfoHeader h;
  h.width = 64;
  h.height = 64;
  h.bitCount = 32;
  // One byte short of 64 x 64 x 4 = 16384. Rows of 32 bits have no padding, so the byte that is
  // absent belongs to a pixel.
  Bytes file = BmpFile(h, {}, std::vector<std::uint8_t>(64 * 64 * 4 - 1, 0x40));
  CDibImage image;
  EXPECT_FALSE(DecodeBmp(image, file));
  EXPECT_STREQ(image.LastErrorText(), "Error reading BMP data");
}

TEST(DibBmpTest, TruncatedFilesFailWithATextAndStayInBounds) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    InfoHeader h;
    h.width = 5;
    h.height = 3;
    h.bitCount = static_cast<unsigned>(bits);
    const int colors = bits <= 8 ? 1 << bits : 0;
    Bytes full = BmpFile(h, TestPalette(colors), DibRows(bits, 5, 3, Pattern));
    for (size_t length = 0; length < full.Size(); ++length) {
      // The copy has exactly the cut length, so a read past it leaves the heap block, where the
      // address sanitizer can notice it. Length 0 is included.
      std::vector<std::uint8_t> cut(full.Data().begin(),
                                    full.Data().begin() + static_cast<std::ptrdiff_t>(length));
      CDibImage image;
      EXPECT_FALSE(image.Decode(cut.data(), static_cast<DWORD>(cut.size()), DIBIMAGE_FORMAT_BMP))
          << bits << " " << length;
      EXPECT_STRNE(image.LastErrorText(), "") << bits << " " << length;
    }
    // The uncut file must decode; otherwise the failures above would say nothing about the cuts.
    CDibImage image;
    EXPECT_TRUE(DecodeBmp(image, full)) << bits;
  }
}

TEST(DibBmpTest, SizeOnlyAndCancel) {
  InfoHeader h;
  h.width = 640;
  h.height = -480;
  h.bitCount = 24;
  // The file ends after its headers. Asked for the size alone, the decoder must succeed without
  // rows, and report the top-down height of -480 as 480.
  Bytes file = BmpFile(h, {}, {});
  CDibImage image;
  image.SetStopFlag(-1);
  ASSERT_TRUE(DecodeBmp(image, file)) << image.LastErrorText();
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(image.GetWidth(), 640u);
  EXPECT_EQ(image.GetHeight(), 480u);
  EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_BMP);
  CDibImage stopped;
  stopped.SetStopFlag(1);
  EXPECT_FALSE(DecodeBmp(stopped, file));
  EXPECT_STREQ(stopped.LastErrorText(), "Cancelled");

  // A core header that ends the file: its 12 bytes are all the size needs.
  InfoHeader core;
  core.size = 12;
  core.width = 33;
  core.height = 17;
  core.bitCount = 24;
  Bytes coreOnly = BmpFile(core, {}, {});
  CDibImage coreSize;
  coreSize.SetStopFlag(-1);
  ASSERT_TRUE(DecodeBmp(coreSize, coreOnly)) << coreSize.LastErrorText();
  EXPECT_EQ(coreSize.GetWidth(), 33u);
  EXPECT_EQ(coreSize.GetHeight(), 17u);
}

// ---- ICO ----

bool DecodeIcon(CDibImage& image, Bytes& bytes) {
  return image.Decode(bytes.Ptr(), bytes.Len(), DIBIMAGE_FORMAT_ICO);
}

// Serves as the AND mask, where 1 means transparent. Left column and top row are marked but not
// their opposites, so a mask applied upside down or mirrored is noticed.
std::uint32_t Border(int x, int y) { return x == 0 || y == 0 ? 1u : 0u; }

TEST(DibIcoTest, IndexedIconsOfEveryBitCount) {
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    const int colors = 1 << bits;
    const int width = 9, height = 6;
    // The masked pixels differ in colour; the highest unused index takes them.
    auto value = [&](int x, int y) {
      // With 4 bits the values stay below 14, so index 15 is free to become the transparent one;
      // with 8 bits it is 255. With 1 bit both indices are in use and none is free, which leads to
      // the alpha branch below.
      return static_cast<std::uint32_t>((x + y) % (bits == 1 ? 2 : colors - 2));
    };
    Bytes file = IconFile(
        {{static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 1, static_cast<unsigned>(bits),
          IconImage(bits, width, height, TestPalette(colors), value, Border)}});
    CDibImage image;
    ASSERT_TRUE(DecodeIcon(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_ICO);
    EXPECT_EQ(image.GetNumFrames(), 1);
    if (bits == 1) {
      // Both indices are used and the masked pixels differ: the mask stays as alpha.
      ASSERT_TRUE(image.AlphaIsValid());
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ(VisualPixel(image, x, y), value(x, y));
          ASSERT_EQ(image.AlphaGet(x, height - 1 - y), Border(x, y) ? 0 : 255);
        }
      continue;
    }
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_EQ(image.GetTransIndex(), colors - 1);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(VisualPixel(image, x, y),
                  Border(x, y) ? static_cast<std::uint32_t>(colors - 1) : value(x, y))
            << x << "," << y;
  }
}

TEST(DibIcoTest, OneColourUnderTheMaskThenTheHighestFreeIndex) {
  // 16 colours; every masked pixel has index 3; indices 0-3 used.
  auto value = [](int x, int y) { return Border(x, y) ? 3u : static_cast<std::uint32_t>((x + y) % 3); };
  // Index 3 occurs only under the mask, the rest use 0 to 2. Even so, the masked pixels do not
  // stay at 3: they are moved to 15, the highest index no pixel uses. The unmasked pixel (1, 1)
  // keeps its 2.
  Bytes file = IconFile({{4, 4, 16, 1, 4, IconImage(4, 4, 4, TestPalette(16), value, Border)}});
  CDibImage image;
  ASSERT_TRUE(DecodeIcon(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetTransColor(), TestPalette(16)[15]);  // entry 15 now
  EXPECT_EQ(image.GetTransIndex(), 15);
  EXPECT_EQ(VisualPixel(image, 0, 0), 15u);
  EXPECT_EQ(VisualPixel(image, 1, 1), 2u);
  EXPECT_FALSE(image.AlphaIsValid());
}

TEST(DibIcoTest, ThirtyTwoBitIconKeepsItsAlpha) {
  // Alpha grows by 0x10 a step and has no zero, so a 0 in the result can only come from the mask.
  // Inside the border the pixel's own value counts: (1, 1) keeps 0x30.
  auto value = [](int x, int y) { return static_cast<std::uint32_t>((0x10 * (x + y + 1)) << 24 | 0x808080); };
  Bytes file = IconFile({{3, 3, 0, 1, 32, IconImage(32, 3, 3, {}, value, Border)}});
  CDibImage image;
  ASSERT_TRUE(DecodeIcon(image, file)) << image.LastErrorText();
  ASSERT_TRUE(image.AlphaIsValid());
  EXPECT_EQ(image.GetBitCount(), 24);
  EXPECT_FALSE(image.IsTransparent());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(image.AlphaGet(x, 2 - y), Border(x, y) ? 0u : value(x, y) >> 24) << x << "," << y;
}

// 16-bit icon pixels are 5-5-5 words in rows padded to 4 bytes, with the AND mask right after them.
TEST(DibIcoTest, SixteenBitIconReadsFiveBitsPerChannelAndItsMask) {
  // Five pixels of 16 bits take 10 bytes, padded to 12. A reader that left out the padding would
  // take both the next row and the mask from the wrong place.
  const int width = 5, height = 4;
  auto red = [](int x, int y) { return static_cast<std::uint32_t>(x * 3 + y) % 32; };
  auto green = [](int x, int) { return static_cast<std::uint32_t>(31 - x); };
  auto blue = [](int, int y) { return static_cast<std::uint32_t>(y * 7 + 1) % 32; };
  auto word = [&](int x, int y) { return red(x, y) << 10 | green(x, y) << 5 | blue(x, y); };
  // Repeats the top three bits at the bottom, so that 0 stays 0 and 31 becomes 248 + 7 = 255.
  auto widen = [](std::uint32_t five) { return five << 3 | five >> 2; };  // 31 becomes 255
  Bytes file = IconFile({{width, height, 0, 1, 16, IconImage(16, width, height, {}, word, Border)}});
  CDibImage image;
  ASSERT_TRUE(DecodeIcon(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 24);
  ASSERT_TRUE(image.AlphaIsValid());  // the masked pixels differ in colour
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(VisualRgb(image, x, y), widen(red(x, y)) << 16 | widen(green(x, y)) << 8 | widen(blue(x, y)))
          << x << "," << y;
      ASSERT_EQ(image.AlphaGet(x, height - 1 - y), Border(x, y) ? 0 : 255) << x << "," << y;
    }
}

TEST(DibIcoTest, MaskRules) {
  auto value = [](int x, int y) { return static_cast<std::uint32_t>(x + 4 * y); };
  auto allOnes = [](int, int) { return 1u; };
  auto allZero = [](int, int) { return 0u; };
  const std::vector<DibColor> palette = TestPalette(256);

  // Every mask bit 1: an inverted icon with index 0 transparent.
  Bytes inverted = IconFile({{4, 2, 0, 1, 8, IconImage(8, 4, 2, palette, value, allOnes)}});
  // A mask of ones alone would hide the whole picture. The decoder takes it as a sign of inversion
  // instead: palette colours are replaced by their complements, and index 0 becomes the
  // transparent one.
  CDibImage image;
  ASSERT_TRUE(DecodeIcon(image, inverted)) << image.LastErrorText();
  EXPECT_EQ(image.GetTransIndex(), 0);
  EXPECT_EQ(image.GetPaletteColor(5),
            MakeDibColor(255 - palette[5].red, 255 - palette[5].green, 255 - palette[5].blue));

  // Every mask bit 0: a fully opaque icon stays as decoded.
  Bytes opaque = IconFile({{4, 2, 0, 1, 8, IconImage(8, 4, 2, palette, value, allZero)}});
  CDibImage plain;
  ASSERT_TRUE(DecodeIcon(plain, opaque)) << plain.LastErrorText();
  EXPECT_EQ(plain.GetTransIndex(), -1);
  EXPECT_FALSE(plain.AlphaIsValid());
  EXPECT_EQ(plain.GetPaletteColor(5), palette[5]);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(VisualPixel(plain, x, y), value(x, y));

  // No mask at all: the picture as it stands.
  Bytes noMask = IconFile({{4, 2, 0, 1, 8, IconImage(8, 4, 2, palette, value, allZero, false)}});
  // Without mask bytes the decode still succeeds, and pixel (3, 1) keeps its index 3 + 4 = 7.
  CDibImage bare;
  ASSERT_TRUE(DecodeIcon(bare, noMask)) << bare.LastErrorText();
  EXPECT_EQ(VisualPixel(bare, 3, 1), 7u);
}

TEST(DibIcoTest, FrameSelectionAndMissingFrame) {
  auto first = [](int, int) { return 1u; };
  auto second = [](int, int) { return 2u; };
  auto none = [](int, int) { return 0u; };
  Bytes file = IconFile({{2, 2, 0, 1, 8, IconImage(8, 2, 2, TestPalette(4), first, none)},
                         {3, 3, 0, 1, 8, IconImage(8, 3, 3, TestPalette(4), second, none)},
                         {2, 2, 0, 1, 8, IconImage(8, 2, 2, TestPalette(4), first, none)}});
  CDibImage image;
  // Frames count from 0. The middle one differs in size and index from its neighbours, so a wrong
  // choice shows in both.
  image.SetFrame(1);
  ASSERT_TRUE(DecodeIcon(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetWidth(), 3u);
  EXPECT_EQ(VisualPixel(image, 0, 0), 2u);
  EXPECT_EQ(image.GetNumFrames(), 3);

  CDibImage missing;
  missing.SetFrame(3);
  EXPECT_FALSE(DecodeIcon(missing, file));
  EXPECT_EQ(missing.GetNumFrames(), 3);  // the caller learns the count
  EXPECT_EQ(missing.GetWidth(), 0u) << "nothing of any frame is decoded";
  EXPECT_STREQ(missing.LastErrorText(), "") << "no entry past the directory is read";
  // A negative frame is refused like one past the end. In both cases the error text stays empty,
  // so the caller has to compare the frame with the number of frames to learn the reason.
  missing.SetFrame(-1);
  EXPECT_FALSE(DecodeIcon(missing, file));
  EXPECT_STREQ(missing.LastErrorText(), "");
  // Asked only for the size, the frame past the last gives none either.
  CDibImage sizeOfMissing;
  sizeOfMissing.SetStopFlag(-1);
  sizeOfMissing.SetFrame(3);
  EXPECT_FALSE(DecodeIcon(sizeOfMissing, file));
  EXPECT_EQ(sizeOfMissing.GetWidth(), 0u);

  CDibImage sizeOnly;
  sizeOnly.SetStopFlag(-1);
  sizeOnly.SetFrame(1);
  ASSERT_TRUE(DecodeIcon(sizeOnly, file));
  EXPECT_FALSE(sizeOnly.IsValid());
  EXPECT_EQ(sizeOnly.GetWidth(), 3u);
}

TEST(DibIcoTest, HeadersOfIconsAndCursorsOnly) {
  auto index = [](int, int) { return 1u; };
  auto none = [](int, int) { return 0u; };
  const std::vector<std::uint8_t> picture = IconImage(8, 2, 2, TestPalette(4), index, none);
  struct Case {
    const char* name;
    unsigned reserved, type;
    bool decoded;
  } cases[] = {
      {"icon", 0, 1, true},
      {"cursor", 0, 2, true},
      {"reserved word set", 1, 1, false},
      {"reserved word set, cursor", 0x100, 2, false},
      {"type 0", 0, 0, false},
      {"type 3", 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = IconFile({{2, 2, 0, 1, 8, picture}}, c.type);
    // The word is stored low byte first. The value 0x100 leaves byte 0 at 0 and sets byte 1, so a
    // decoder that looked at the first byte alone would let that case through.
    file.Data()[0] = static_cast<std::uint8_t>(c.reserved);
    file.Data()[1] = static_cast<std::uint8_t>(c.reserved >> 8);
    CDibImage image;
    EXPECT_EQ(DecodeIcon(image, file), c.decoded) << image.LastErrorText();
    EXPECT_EQ(image.GetWidth(), c.decoded ? 2u : 0u);
  }
  // A directory that ends the file is read whole: asked for its size, the entry answers.
  Bytes directory = IconFile({{5, 7, 0, 1, 8, {}}});
  // The entry has no picture behind it. With the stop flag at -1 its own width and height fields
  // are enough, and nothing beyond the directory is needed.
  CDibImage probe;
  probe.SetStopFlag(-1);
  ASSERT_TRUE(DecodeIcon(probe, directory)) << probe.LastErrorText();
  EXPECT_EQ(probe.GetWidth(), 5u);
  EXPECT_EQ(probe.GetHeight(), 7u);
}

TEST(DibIcoTest, PngEntry) {
  PngFixture fixture;
  fixture.width = 4;
  fixture.height = 3;
  fixture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int y = 0; y < 3; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < 4; ++x)
      row.insert(row.end(), {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 50), 7,
                             static_cast<std::uint8_t>(x * 60)});
    fixture.rows.push_back(row);
  }
  // The second entry states 0 x 0, so the size has to come from the PNG itself. The bitmap in
  // front of it makes sure that the entry's offset is followed.
  Bytes file = IconFile({{16, 16, 0, 1, 8, IconImage(8, 16, 16, TestPalette(4), Border, Border)},
                         {0, 0, 0, 1, 32, EncodePng(fixture)}});
  CDibImage image;
  image.SetFrame(1);
  ASSERT_TRUE(DecodeIcon(image, file)) << image.LastErrorText();
  // The picture comes from the PNG decoder, but type and number of frames must be those of the
  // icon that contains it.
  EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_ICO);
  EXPECT_EQ(image.GetNumFrames(), 2);
  EXPECT_EQ(image.GetWidth(), 4u);
  ASSERT_TRUE(image.AlphaIsValid());
  // At (3, 2) red is 3 x 40 = 0x78, green 2 x 50 = 0x64 and blue 7. The alpha of 3 x 60 = 180 is
  // read from row 0, the lowest.
  EXPECT_EQ(VisualRgb(image, 3, 2), 0x786407u);
  EXPECT_EQ(image.AlphaGet(3, 0), 180);

  CDibImage sizeOnly;
  sizeOnly.SetFrame(1);
  sizeOnly.SetStopFlag(-1);
  ASSERT_TRUE(DecodeIcon(sizeOnly, file)) << sizeOnly.LastErrorText();
  EXPECT_EQ(sizeOnly.GetWidth(), 4u);
  EXPECT_EQ(sizeOnly.GetNumFrames(), 2);

  // The same PNG in an entry that states its size: known by its signature.
  Bytes stated = IconFile({{4, 3, 0, 1, 32, EncodePng(fixture)}});
  // Runs the full decode and the request for the size alone; pixels can be compared only after the
  // first.
  for (int stop : {0, -1}) {
    CDibImage small;
    small.SetStopFlag(stop);
    ASSERT_TRUE(DecodeIcon(small, stated)) << small.LastErrorText();
    EXPECT_EQ(small.GetWidth(), 4u);
    EXPECT_EQ(small.GetHeight(), 3u);
    if (stop == 0) {
      EXPECT_EQ(VisualRgb(small, 3, 2), 0x786407u);
    }
  }

  // A broken PNG entry fails with the PNG decoder's text.
  Bytes broken = IconFile({{0, 0, 0, 1, 32, std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3}}});
  CDibImage bad;
  EXPECT_FALSE(DecodeIcon(bad, broken));
  EXPECT_STRNE(bad.LastErrorText(), "");
}

TEST(DibIcoTest, CreateFailureFailsTheDecode) {
  // Width 0 with a height: no picture can be made, and nothing is written.
  Bytes file = IconFile({{0, 5, 0, 1, 8, IconImage(8, 1, 5, TestPalette(4), Border, Border)}});
  CDibImage image;
  EXPECT_FALSE(DecodeIcon(image, file));
  // An entry of 0 x 5 is not the 0 x 0 of a PNG entry, so the zero width gets as far as Create,
  // and the text of Create is passed on.
  EXPECT_STREQ(image.LastErrorText(), "CDibImage::Create : width and height must be greater than zero");
}

TEST(DibIcoTest, PaletteOfMoreThan256EntriesAndALargeImageSize) {
  Bytes image;
  InfoHeader h;
  h.width = 2;
  // An icon's header counts the colour rows and the mask rows together, so a picture of 2 rows
  // states 4.
  h.height = 4;
  h.bitCount = 8;
  // A picture keeps at most 256 colours. The other 44 entries, 176 bytes, must still be passed
  // over, or the pixels would be read from the middle of the palette.
  h.colorsUsed = 300;
  h.imageSize = 0x10000000;  // far beyond the 2 x 2 block
  WriteInfoHeader(image, h);
  for (const DibColor& c : TestPalette(300)) image.U8(c.blue).U8(c.green).U8(c.red).U8(0);
  image.Raw(DibRows(8, 2, 2, Pattern)).Raw(DibRows(1, 2, 2, [](int, int) { return 0u; }));
  Bytes file = IconFile({{2, 2, 0, 1, 8, image.Data()}});
  CDibImage icon;
  ASSERT_TRUE(DecodeIcon(icon, file)) << icon.LastErrorText();
  EXPECT_EQ(icon.GetPaletteColor(255), TestPalette(256)[255]);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(VisualPixel(icon, x, y), Pattern(x, y));
}

TEST(DibIcoTest, ADirectoryOrRowsLongerThanTheFileAreRefusedBeforeTheyAreMade) {
  struct Case {
    const char* name;
    Bytes file;
    const char* text;
  } cases[3];
  // 65535 entries (a megabyte of directory) in a file of one.
  cases[0].name = "65535 entries";
  // The count promises 65535 x 16 bytes of directory, but one entry follows. The entry itself is
  // sound and its offset of 22 is 6 + 16, so the count alone causes the refusal.
  cases[0].file.U16(0).U16(1).U16(65535).Raw({16, 16, 0, 0, 1, 0, 32, 0}).U32(40).U32(22);
  cases[0].text = "Error reading ICO directory";
  // A 255 x 255 entry of 32 bits whose header is all the file holds.
  for (int i : {1, 2}) {
    Bytes& f = cases[i].file;
    f.U16(0).U16(1).U16(1).Raw({255, 255, 0, 0, 1, 0, 32, 0}).U32(40 + 255 * 255 * 4).U32(22);
    // The header states twice 255 rows to include the mask. No pixels are added here, so cases[1]
    // ends right behind the header and cases[2] gets its rows further down.
    f.U32(40).I32(255).I32(2 * 255).U16(1).U16(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    cases[i].text = "Error reading ICO image";
  }
  cases[1].name = "32-bit rows missing";
  cases[2].name = "32-bit rows one byte short";
  // The rows need 255 x 255 x 4 = 260100 bytes and get 260099.
  cases[2].file.Fill(255 * 255 * 4 - 1, 0x80);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDibImage image;
    EXPECT_FALSE(DecodeIcon(image, c.file));
    EXPECT_STREQ(image.LastErrorText(), c.text);
    EXPECT_FALSE(image.IsValid());
  }
  // With its rows whole (and no mask) the same icon decodes.
  Bytes whole = cases[2].file;
  whole.U8(0x80);
  CDibImage image;
  EXPECT_TRUE(DecodeIcon(image, whole)) << image.LastErrorText();
  EXPECT_EQ(image.GetWidth(), 255u);
}

TEST(DibIcoTest, BadDirectoriesAndTruncation) {
  // Both directories consist of the six header bytes alone: the first has a reserved word that is
  // not 0, the second a type that is neither icon nor cursor.
  Bytes reserved;
  reserved.U16(1).U16(1).U16(1);
  Bytes type;
  type.U16(0).U16(3).U16(1);
  CDibImage image;
  EXPECT_FALSE(DecodeIcon(image, reserved));
  EXPECT_FALSE(DecodeIcon(image, type));

  auto value = [](int x, int y) { return static_cast<std::uint32_t>(x ^ y); };
  Bytes full = IconFile({{5, 3, 0, 1, 4, IconImage(4, 5, 3, TestPalette(16), value, Border)}});
  // Five mask bits take one byte, padded to 4, in each of the 3 rows. The mask comes last in the
  // file, so a cut within the final 12 bytes reaches only the mask and is accepted, even if part
  // of it is there.
  const size_t maskBytes = 4 * 3;
  for (size_t length = 0; length < full.Size(); ++length) {
    std::vector<std::uint8_t> cut(full.Data().begin(),
                                  full.Data().begin() + static_cast<std::ptrdiff_t>(length));
    CDibImage icon;
    const bool ok = icon.Decode(cut.data(), static_cast<DWORD>(cut.size()), DIBIMAGE_FORMAT_ICO);
    // Only a missing AND mask is tolerated: the picture as it stands.
    EXPECT_EQ(ok, length >= full.Size() - maskBytes) << length;
    // Below 6 bytes not even the directory header is complete, and no statement is made about the
    // text in that case.
    if (!ok && length >= 6) {
      EXPECT_STRNE(icon.LastErrorText(), "") << length;
    }
  }
}

}  // namespace
