/*
 * GoogleTest cases drive a CDibImage through its public setters and getters and compare the
 * results with numbers worked out by hand. Many of those numbers come from one block layout: a
 * 40-byte header, then 4 bytes per palette entry, then pixel rows padded to a multiple of 4 bytes.
 * The cases move from creation and size limits through palette, pixel and header access to frame
 * ownership, copying, shared views and the two masks. Each case builds its own pictures. Several
 * reuse one object on purpose, so the order of calls inside a case matters.
 */
#include "image/dib_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/image/image_bytes.h"

namespace {

TEST(DibImageTest, DefaultsOfANewPicture) {
  CDibImage image(DIBIMAGE_FORMAT_PNG);
  // Constructing with a format alone allocates no pixel block, so the accessors below must answer
  // with 0 or nullptr instead of reading memory.
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(image.GetType(), 4u);
  EXPECT_EQ(image.GetTransIndex(), -1);
  EXPECT_EQ(image.GetXDpi(), 96);
  // 96 dpi divided by 0.0254 metres per inch is 3779.5, stored rounded up as 3780.
  EXPECT_EQ(image.GetHeader().xPelsPerMeter, 3780);
  EXPECT_EQ(image.GetJpegQuality(), 90);
  EXPECT_EQ(image.GetNumFrames(), 0);
  EXPECT_EQ(image.GetFrame(0), nullptr);
  EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(image.RowAddress(0), nullptr);
  EXPECT_STREQ(image.LastErrorText(), "");
}

// Bit counts are raised to the next supported depth: 0 becomes 1, 2 becomes 4, 5 becomes 8, and 16
// is stored as 24. A depth of 32 comes down to 24. The stride then follows from the depth stored:
// 10 pixels at 24 bits take 30 bytes and pad to 32, while 33 pixels at 1 bit need 5 bytes and pad
// to 8.
TEST(DibImageTest, CreateCases) {
  struct Case {
    DWORD width, height, bits;
    bool ok;
    WORD bitCount;
    DWORD colors, stride;
    const char* error;
  } cases[] = {
      {0, 10, 8, false, 0, 0, 0, "CDibImage::Create : width and height must be greater than zero"},
      {10, 0, 8, false, 0, 0, 0, "CDibImage::Create : width and height must be greater than zero"},
      {10, 10, 0, true, 1, 2, 4, ""},
      {10, 10, 2, true, 4, 16, 8, ""},
      {10, 10, 5, true, 8, 256, 12, ""},
      {10, 10, 16, true, 24, 0, 32, ""},
      {10, 10, 32, true, 24, 0, 32, ""},
      {3, 1, 24, true, 24, 0, 12, ""},
      {3, 1, 1, true, 1, 2, 4, ""},
      {33, 1, 1, true, 1, 2, 8, ""},
      {65536, 65536, 8, false, 0, 0, 0, "DIBIMAGE_MAX_MEMORY exceeded"},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 24, false, 0, 0, 0, "DIBIMAGE_MAX_MEMORY exceeded"},
      // 2^31 bits pass the bit limit, but each 1-bit row pads to 4 bytes: 8 GiB would not fit
      // (and its size wraps in 32 bits).
      {1, 0x80000000u, 1, false, 0, 0, 0, "DIBIMAGE_MAX_MEMORY exceeded"},
      {0x20000000u, 2, 8, false, 0, 0, 0, "DIBIMAGE_MAX_MEMORY exceeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    CDibImage image;
    BYTE* block = image.Create(c.width, c.height, c.bits, DIBIMAGE_FORMAT_BMP);
    EXPECT_EQ(block != nullptr, c.ok);
    EXPECT_EQ(image.IsValid(), c.ok);
    // A successful call must leave the error text empty, which is why the accepted rows of the
    // table carry "".
    EXPECT_STREQ(image.LastErrorText(), c.error);
    // For refused sizes the remaining columns are only zeros filling the row, so there is nothing
    // to compare.
    if (!c.ok) continue;
    EXPECT_EQ(image.GetBitCount(), c.bitCount);
    EXPECT_EQ(image.GetNumColors(), c.colors);
    EXPECT_EQ(image.GetEffWidth(), c.stride);
    EXPECT_EQ(image.GetHeader().imageSize, c.stride * c.height);
    // For 10x10 asked at 5 bits, stored as 8, this is 40 + 256 * 4 + 12 * 10 = 1184 bytes.
    EXPECT_EQ(image.DibSize(), 40 + c.colors * 4 + c.stride * c.height);
    EXPECT_EQ(image.GetType(), 1u);
    // The header copy at the head of the block matches the header.
    DibHeader copy;
    // The block starts with its own serialized header, separate from the one GetHeader returns.
    // Both have to agree, because code handed only the block reads its dimensions from there.
    ReadDibHeader(block, copy);
    EXPECT_EQ(copy.width, static_cast<std::int32_t>(c.width));
    EXPECT_EQ(copy.bitCount, c.bitCount);
    EXPECT_EQ(copy.imageSize, c.stride * c.height);
    EXPECT_EQ(copy.xPelsPerMeter, 3780);
  }
}

TEST(DibImageTest, LargestAllowedPictureIsAccepted) {
  CDibImage image;
  // The limit is inclusive: 16384 * 16384 * 8 equals 2^31 and still passes. This really allocates
  // 256 MiB, hence ASSERT before the header is looked at.
  ASSERT_NE(image.Create(16384, 16384, 8, 0), nullptr);  // exactly 2^31 bits
  EXPECT_EQ(image.GetHeader().imageSize, 16384u * 16384u);
}

TEST(DibImageTest, SidesAboveTheSignedHeaderFieldsAreRefused) {
  // 2^31 x 1 at 1 bit passes the memory limit (2^31 bits) but would read as a negative width.
  const char* const tooLarge = "CDibImage::Create : width and height must not exceed 2147483647";
  CDibImage image;
  EXPECT_EQ(image.Create(0x80000000u, 1, 1, DIBIMAGE_FORMAT_BMP), nullptr);
  EXPECT_STREQ(image.LastErrorText(), tooLarge);
  EXPECT_FALSE(image.IsValid());
  // The same object is reused after the refusal, so a failed Create must not block a later one. At
  // 1 bit this width pads to 67108864 groups of 4 bytes, which is exactly 2^31 bits and so just
  // within the memory limit.
  EXPECT_NE(image.Create(0x7FFFFFF0u, 1, 1, DIBIMAGE_FORMAT_BMP), nullptr) << image.LastErrorText();
  EXPECT_EQ(image.GetWidth(), 0x7FFFFFF0u);

  // Sizes are 64 bits wide here so that 2^40 reaches the check whole; cut to 32 bits it would be 0
  // and give the wrong error. The 0x7FFFFFFF square row is accepted, which shows that SetSizeOnly
  // tests the range of the sides but not the memory limit.
  struct Case {
    std::uint64_t width, height;
    const char* error;
  } cases[] = {{1, 1, ""},
               {0x7FFFFFFF, 0x7FFFFFFF, ""},
               {0, 5, "CDibImage::Create : width and height must be greater than zero"},
               {5, 0, "CDibImage::Create : width and height must be greater than zero"},
               {0x80000000u, 5, tooLarge},
               {5, 0x80000000u, tooLarge},
               {1ull << 40, 1, tooLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    CDibImage sized;
    // An empty error text in the table marks a size that must be accepted.
    EXPECT_EQ(sized.SetSizeOnly(c.width, c.height, DIBIMAGE_FORMAT_GIF), c.error[0] == 0);
    EXPECT_STREQ(sized.LastErrorText(), c.error);
    // A refused size leaves the type at 0, so the format argument takes effect only on success.
    EXPECT_EQ(sized.GetType(), c.error[0] == 0 ? DIBIMAGE_FORMAT_GIF : 0u);
    if (c.error[0] == 0) {
      EXPECT_EQ(sized.GetWidth(), c.width);
    }
  }
}

TEST(DibImageTest, LoweredLimitsRefusePicturesAndMasks) {
  DibLimits limits;
  limits.maxPictureBytes = 1000;
  // The object needs a name: a temporary would be destroyed at the end of this statement, before
  // any picture is created.
  imagetest::ScopedLimits scoped(limits);
  CDibImage image;
  EXPECT_NE(image.Create(40, 25, 8, DIBIMAGE_FORMAT_BMP), nullptr);  // 1000 bytes
  // One more column gives 41 * 25 = 1025 bytes of pixels even before padding, past the 1000
  // allowed.
  EXPECT_EQ(image.Create(41, 25, 8, DIBIMAGE_FORMAT_BMP), nullptr);
  EXPECT_STREQ(image.LastErrorText(), "DIBIMAGE_MAX_MEMORY exceeded");
  // 1 bit a pixel: 8000 pixels fit the picture, but not a mask of one byte a pixel.
  ASSERT_NE(image.Create(80, 100, 1, DIBIMAGE_FORMAT_BMP), nullptr) << image.LastErrorText();
  // The mask would need 80 * 100 = 8000 bytes, eight times the limit, although the picture itself
  // was accepted.
  EXPECT_FALSE(image.AlphaCreate());
  EXPECT_FALSE(image.SelectionCreate());
  // Here the mask takes 10 * 100 = 1000 bytes, exactly the limit, so it is allowed.
  ASSERT_NE(image.Create(10, 100, 1, DIBIMAGE_FORMAT_BMP), nullptr);
  EXPECT_TRUE(image.AlphaCreate());
  // A 1-pixel column pads every bit to 4 bytes: its block counts against 8 times the limit.
  EXPECT_NE(image.Create(1, 1988, 1, DIBIMAGE_FORMAT_BMP), nullptr);  // 8000 bytes
  // At 1988 rows the block is 40 + 2 * 4 + 1988 * 4 = 8000 bytes, equal to 8 * 1000. One more row
  // makes it 8004.
  EXPECT_EQ(image.Create(1, 1989, 1, DIBIMAGE_FORMAT_BMP), nullptr);
}

TEST(DibImageTest, CreateZeroFillsPixelsAndPalette) {
  CDibImage image;
  ASSERT_NE(image.Create(7, 5, 24, 0), nullptr);
  // The old pixels are made non-zero so that leftovers from the first block would show up in the
  // checks for zero below.
  image.FillPixels(0xAB);
  image.AlphaCreate();
  ASSERT_NE(image.Create(7, 5, 8, 0), nullptr);  // a new block over the old one
  // A mask belongs to the pixels it was made for, so a new Create drops it.
  EXPECT_FALSE(image.AlphaIsValid());
  // ASSERT rather than EXPECT stops at the first wrong byte, and the streamed index tells where it
  // is.
  for (DWORD i = 0; i < image.GetHeader().imageSize; ++i) ASSERT_EQ(image.GetBits()[i], 0) << i;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(image.GetPaletteColor(static_cast<BYTE>(i)), DibColor{}) << i;
}

TEST(DibImageTest, DestroyKeepsTheSize) {
  CDibImage image(5, 6, 8, 0);
  image.SelectionCreate();
  EXPECT_TRUE(image.Destroy());
  EXPECT_FALSE(image.IsValid());
  // Destroy releases the selection mask along with the pixels; only the dimensions in the header
  // survive.
  EXPECT_FALSE(image.SelectionIsValid());
  EXPECT_EQ(image.GetWidth(), 5u);
  EXPECT_EQ(image.GetHeight(), 6u);
}

TEST(DibImageTest, RowAddress) {
  CDibImage image(5, 3, 8, 0);
  EXPECT_EQ(image.RowAddress(0), image.GetBits());
  // Five 8-bit pixels pad to a stride of 8, so row 2 starts 16 bytes in.
  EXPECT_EQ(image.RowAddress(2), image.GetBits() + 16);
  // Valid rows run from 0 to height - 1; a row equal to the height is already refused.
  EXPECT_EQ(image.RowAddress(3), nullptr);
  EXPECT_EQ(image.RowAddress(-1), nullptr);
}

TEST(DibImageTest, TransparentIndexAndColourRules) {
  CDibImage indexed(4, 4, 8, 0);
  indexed.SetPaletteEntry(7, 10, 20, 30, 40);
  // An index of -1 means that no colour is transparent and is stored as it is, unlike other values
  // outside the palette.
  indexed.SetTransIndex(-1);
  EXPECT_EQ(indexed.GetTransIndex(), -1);
  EXPECT_FALSE(indexed.IsTransparent());
  indexed.SetTransIndex(300);
  // 300 lies beyond the 256 entries and falls back to index 0, which still counts as a transparent
  // index.
  EXPECT_EQ(indexed.GetTransIndex(), 0);
  indexed.SetTransIndex(7);
  EXPECT_EQ(indexed.GetTransIndex(), 7);
  EXPECT_EQ(indexed.GetTransColor(), MakeDibColor(10, 20, 30, 40));  // the palette entry

  CDibImage trueColour(4, 4, 24, 0);
  trueColour.SetTransIndex(5);
  // True colour has no palette to index, so 5 becomes 0 and serves only as a sign that
  // transparency is on. The colour itself is held separately, through SetTransColor.
  EXPECT_EQ(trueColour.GetTransIndex(), 0);
  trueColour.SetTransIndex(-1);
  EXPECT_EQ(trueColour.GetTransIndex(), -1);
  trueColour.SetTransColor(MakeDibColor(1, 2, 3, 0x80));
  // The fourth byte, 0x80, is dropped when the colour is stored, while the indexed picture above
  // returns the fourth byte of its palette entry.
  EXPECT_EQ(trueColour.GetTransColor(), MakeDibColor(1, 2, 3, 0));
}

TEST(DibImageTest, PaletteBoundaries) {
  // The last entry is inside, the one after it outside, for every palette size.
  for (DWORD bits : {1u, 4u, 8u}) {
    SCOPED_TRACE(bits);
    CDibImage image(2, 2, bits, 0);
    // The last valid index is 1, 15 or 255 for the three depths, so the cast to BYTE below loses
    // nothing.
    const std::int32_t last = static_cast<std::int32_t>(image.GetNumColors()) - 1;
    image.SetPaletteEntry(static_cast<BYTE>(last), 1, 2, 3, 4);
    image.SetTransIndex(last);
    EXPECT_EQ(image.GetTransIndex(), last);
    image.SetTransIndex(last + 1);
    EXPECT_EQ(image.GetTransIndex(), 0);
    EXPECT_EQ(image.GetPaletteColor(static_cast<BYTE>(last)), MakeDibColor(1, 2, 3, 4));
    // At 8 bits last + 1 is 256, which would wrap to 0 as a BYTE and read a valid entry instead of
    // one outside.
    if (last < 255) {
      EXPECT_EQ(image.GetPaletteColor(static_cast<BYTE>(last + 1)), DibColor{});
    }
  }
}

TEST(DibImageTest, PaletteColorOutsideThePalette) {
  CDibImage mono(2, 2, 1, 0);
  mono.SetPaletteEntry(1, 255, 255, 255, 9);
  EXPECT_EQ(mono.GetPaletteColor(1), MakeDibColor(255, 255, 255, 9));
  // An index past the palette reads as an all-zero colour. Entry 1 just above has a non-zero
  // fourth byte, so the two results cannot be confused.
  EXPECT_EQ(mono.GetPaletteColor(2), DibColor{});
  EXPECT_EQ(mono.GetPaletteSize(), 8u);
  CDibImage rgb(2, 2, 24, 0);
  EXPECT_EQ(rgb.GetPaletteColor(0), DibColor{});
  EXPECT_EQ(rgb.GetPaletteSize(), 0u);
}

TEST(DibImageTest, PixelAddressingOfEveryBitCount) {
  for (DWORD bits : {1u, 4u, 8u}) {
    // Width 13 ends a row inside a byte at 1 and 4 bits per pixel, which exercises the partly used
    // last byte.
    CDibImage image(13, 3, bits, 0);
    const int max = bits == 1 ? 1 : bits == 4 ? 15 : 255;
    // All pixels are written before any is read back, so a write that disturbs a neighbour in the
    // same byte is caught.
    for (int row = 0; row < 3; ++row)
      for (int x = 0; x < 13; ++x)
        image.SetPixelIndex(x, row, static_cast<BYTE>((x * 7 + row * 3) % (max + 1)));
    for (int row = 0; row < 3; ++row)
      for (int x = 0; x < 13; ++x) EXPECT_EQ(image.GetPixelIndex(x, row), (x * 7 + row * 3) % (max + 1));
    // The leftmost pixel is the most significant bits of its byte.
    CDibImage one(13, 1, bits, 0);
    one.SetPixelIndex(0, 0, 1);
    EXPECT_EQ(one.GetBits()[0], bits == 1 ? 0x80 : bits == 4 ? 0x10 : 0x01);
  }
  CDibImage rgb(3, 2, 24, 0);
  rgb.SetPixelColor(2, 1, MakeDibColor(1, 2, 3));
  // Three 24-bit pixels take 9 bytes and pad to 12. Row 1 therefore starts at 12, and the pixel at
  // x = 2 lies another 2 * 3 = 6 bytes on.
  const BYTE* p = rgb.GetBits() + 12 + 6;
  EXPECT_EQ(p[0], 3);  // blue, green, red
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 1);
  EXPECT_EQ(rgb.GetPixelIndex(2, 1), 0);  // no indices in true colour
}

TEST(DibImageTest, PixelAccessOutsideThePicture) {
  CDibImage indexed(4, 4, 8, 0);
  indexed.SetPaletteEntry(3, 9, 9, 9);
  indexed.SetPixelIndex(0, 0, 3);
  indexed.SetPixelIndex(-1, 0, 5);  // ignored
  indexed.SetPixelIndex(4, 0, 5);
  EXPECT_EQ(indexed.GetPixelIndex(4, 0), 3);  // no transparent index: first byte of the pixels
  EXPECT_EQ(indexed.GetPixelColor(-1, 0), MakeDibColor(9, 9, 9));  // colour of pixel (0, 0)
  indexed.SetTransIndex(7);
  indexed.SetPaletteEntry(7, 1, 2, 3);
  // Once a transparent index is set, reads outside the picture return it in place of the first
  // pixel, and GetPixelColor follows with that entry's colour.
  EXPECT_EQ(indexed.GetPixelIndex(100, 100), 7);
  EXPECT_EQ(indexed.GetPixelColor(0, -1), MakeDibColor(1, 2, 3));

  CDibImage rgb(2, 2, 24, 0);
  rgb.SetPixelColor(0, 0, MakeDibColor(50, 60, 70));
  EXPECT_EQ(rgb.GetPixelColor(5, 5, false), MakeDibColor(50, 60, 70));
  // Index 0 switches transparency on; the colour set next then becomes the answer for reads
  // outside.
  rgb.SetTransIndex(0);
  rgb.SetTransColor(MakeDibColor(4, 5, 6));
  EXPECT_EQ(rgb.GetPixelColor(5, 5), MakeDibColor(4, 5, 6));

  CDibImage empty;
  empty.SetTransColor(MakeDibColor(7, 7, 7));
  // With no pixels at all there is no first pixel to fall back on, so the transparent colour is
  // returned even though no transparent index was set.
  EXPECT_EQ(empty.GetPixelColor(0, 0), MakeDibColor(7, 7, 7));

  EXPECT_EQ(rgb.AlphaGet(0, 0), 0);  // no mask
  rgb.AlphaCreate();
  // A new mask starts fully opaque at 255, while a position outside it reads as 0, the same as
  // having no mask.
  EXPECT_EQ(rgb.AlphaGet(0, 0), 255);
  EXPECT_EQ(rgb.AlphaGet(2, 0), 0);
  // The last argument sends the colour's fourth byte to the mask. On reading, the same flag
  // decides whether the mask value is returned or 0.
  rgb.SetPixelColor(1, 1, MakeDibColor(1, 1, 1, 77), true);
  EXPECT_EQ(rgb.AlphaGet(1, 1), 77);
  EXPECT_EQ(rgb.GetPixelColor(1, 1, true).alpha, 77);
  EXPECT_EQ(rgb.GetPixelColor(1, 1, false).alpha, 0);
}

TEST(DibImageTest, NearestPaletteIndexTieAndCache) {
  CDibImage image(2, 2, 4, 0);
  image.SetPaletteEntry(3, 100, 100, 100);
  image.SetPaletteEntry(5, 100, 100, 100);
  image.SetPaletteEntry(9, 110, 100, 100);
  EXPECT_EQ(image.NearestPaletteIndex(MakeDibColor(100, 100, 100)), 3);  // ties keep the lower index
  EXPECT_EQ(image.NearestPaletteIndex(MakeDibColor(101, 100, 100)), 3);
  // 108 is 2 away from the red of entry 9 but 8 away from that of entry 3.
  EXPECT_EQ(image.NearestPaletteIndex(MakeDibColor(108, 100, 100)), 9);
  EXPECT_EQ(image.NearestPaletteIndex(MakeDibColor(0, 0, 0, 5)), 0);  // entry 0 is black

  // The cache answers without looking at the palette again...
  const BYTE first = image.NearestPaletteIndex(MakeDibColor(110, 100, 100));
  EXPECT_EQ(first, 9);
  BYTE* palette = image.PaletteAddress();
  // Entries are stored as blue, green, red and a fourth byte, so offset 2 clears the red of entry
  // 9 and turns it into (0, 100, 100).
  palette[9 * 4 + 2] = 0;  // behind the setters' back
  EXPECT_EQ(image.NearestPaletteIndex(MakeDibColor(110, 100, 100)), 9);
  // ...until a setter runs.
  image.SetPaletteEntry(15, 0, 0, 0);
  // Entry 15 was black already, so this setter changes no colour and only discards the cached
  // answer. The new search finds entry 3 at a distance of 10 in red, since entry 9 is now 110
  // away.
  EXPECT_EQ(image.NearestPaletteIndex(MakeDibColor(110, 100, 100)), 3);

  // The important-colour count narrows the search, never beyond the palette.
  image.SetImportantColours(4);
  // With a count of 4 the search covers entries 0 to 3, which still includes the match.
  EXPECT_EQ(image.NearestPaletteIndex(MakeDibColor(100, 100, 101)), 3);
  CDibImage rgb(2, 2, 24, 0);
  // Without a palette the answer is 0.
  EXPECT_EQ(rgb.NearestPaletteIndex(MakeDibColor(1, 2, 3)), 0);
}

// Counts above the palette are cut to its size at 1 and 4 bits, so 5 becomes 2 and 20 becomes 16.
// At 8 bits 300 is stored as 0, which in a bitmap header means that all colours are important.
// True colour keeps 0 whatever is asked.
TEST(DibImageTest, ImportantColours) {
  struct Case {
    DWORD bits, n, stored;
  } cases[] = {{1, 5, 2}, {4, 20, 16}, {8, 200, 200}, {8, 300, 0}, {8, 0, 0}, {4, 3, 3}};
  for (const Case& c : cases) {
    CDibImage image(2, 2, c.bits, 0);
    image.SetImportantColours(c.n);
    EXPECT_EQ(image.GetHeader().colorsImportant, c.stored) << c.bits << " " << c.n;
  }
  CDibImage rgb(2, 2, 24, 0);
  rgb.SetImportantColours(10);
  EXPECT_EQ(rgb.GetHeader().colorsImportant, 0u);
}

TEST(DibImageTest, PaletteSetters) {
  CDibImage image(2, 2, 1, 0);
  const BYTE red[] = {1, 2, 3}, green[] = {4, 5, 6};
  // The count of 3 is cut to the 2 entries of a 1-bit palette, so the third value of each array is
  // not used.
  image.SetPaletteRGB(3, red, green, nullptr);  // blue falls back to green; only 2 entries exist
  EXPECT_EQ(image.GetPaletteColor(0), MakeDibColor(1, 4, 4));
  EXPECT_EQ(image.GetPaletteColor(1), MakeDibColor(2, 5, 5));
  const BYTE triples[] = {10, 20, 30, 40, 50, 60};
  image.SetPaletteTriples(triples, 2);
  EXPECT_EQ(image.GetPaletteColor(1), MakeDibColor(40, 50, 60));
  const DibColor quads[] = {MakeDibColor(1, 1, 1, 1), MakeDibColor(2, 2, 2, 2), MakeDibColor(3, 3, 3, 3)};
  // Unlike the triples, quads carry the fourth byte over. The third quad has no entry to go to.
  image.SetPaletteQuads(quads, 3);
  EXPECT_EQ(image.GetPaletteColor(1), MakeDibColor(2, 2, 2, 2));

  for (DWORD bits : {1u, 4u, 8u}) {
    CDibImage gray(2, 2, bits, 0);
    gray.MakeGrayPalette();
    // Gray levels are spread over 0 to 255 in equal steps: 255 / 1, 255 / 15 = 17 and 255 / 255 =
    // 1.
    const int step = bits == 1 ? 255 : bits == 4 ? 17 : 1;
    EXPECT_EQ(gray.GetPaletteColor(1), MakeDibColor(step, step, step));
    // A ramp requires entry i to be the gray level i, not just any gray. Only the 8-bit palette,
    // with its step of 1, meets that.
    EXPECT_EQ(gray.HasGrayRamp(), bits == 8);
  }
  CDibImage ramp(2, 2, 4, 0);
  for (int i = 0; i < 16; ++i) ramp.SetPaletteEntry(static_cast<BYTE>(i), i, i, i, 99);
  EXPECT_TRUE(ramp.HasGrayRamp());  // fourth bytes ignored
}

TEST(DibImageTest, FillPixels) {
  CDibImage mono(9, 2, 1, 0);
  // The value is cut to the depth and repeated through the byte: 3 keeps its lowest bit and gives
  // 0xFF, and 0x1A below keeps its low nibble and gives 0xAA.
  mono.FillPixels(3);
  EXPECT_EQ(mono.GetBits()[0], 255);
  CDibImage nibble(9, 2, 4, 0);
  nibble.FillPixels(0x1A);
  EXPECT_EQ(nibble.GetBits()[0], 0xAA);
}

TEST(DibImageTest, ResolutionAndFormatOptions) {
  CDibImage image(2, 2, 8, DIBIMAGE_FORMAT_PNG);
  image.SetXDpi(0);
  // A resolution of 0 is replaced by the default of 96, so the derived pixels per metre cannot
  // become 0.
  EXPECT_EQ(image.GetXDpi(), 96);
  EXPECT_EQ(image.GetHeader().xPelsPerMeter, 3780);
  image.SetYDpi(300);
  EXPECT_EQ(image.GetYDpi(), 300);
  // 300 / 0.0254 is 11811.02, rounded to 11811.
  EXPECT_EQ(image.GetHeader().yPelsPerMeter, 11811);
  DibHeader copy;
  // The setter has to update the header inside the block as well, since that copy travels with the
  // pixels.
  ReadDibHeader(image.GetDib(), copy);
  EXPECT_EQ(copy.yPelsPerMeter, 11811);

  // The format numbers have gaps, while the option slots are packed: 9, 11 and 12 map to slots 8,
  // 9 and 10. Numbers without a slot, such as 8, 10 and 17, give 0.
  struct Slot {
    DWORD id;
    int slot;
  } slots[] = {{0, 0}, {4, 4}, {7, 7}, {8, 0}, {9, 8}, {10, 0}, {11, 9}, {12, 10}, {17, 0}};
  for (const Slot& s : slots) EXPECT_EQ(CDibImage::FormatIndex(s.id), s.slot) << s.id;
  EXPECT_TRUE(image.SetFormatOption(1, DIBIMAGE_FORMAT_JPC));
  EXPECT_EQ(image.GetFormatOption(DIBIMAGE_FORMAT_JPC), 1u);
  EXPECT_TRUE(image.SetFormatOption(5, DIBIMAGE_FORMAT_PCX));  // no slot: the picture's own (PNG)
  EXPECT_EQ(image.GetFormatOption(DIBIMAGE_FORMAT_PNG), 5u);
  // Format 0 also resolves to the picture's own type, so it reads back the value just stored for
  // PNG.
  EXPECT_EQ(image.GetFormatOption(0), 5u);
}

TEST(DibImageTest, ResolutionsBeyondTheHeaderFieldAreClamped) {
  // 54546085 dpi is 2147483661 pixels per metre, past the signed 32-bit field.
  struct Case {
    std::int32_t dpi, pels;
  } cases[] = {{54546084, 2147483622}, {54546085, INT32_MAX}, {INT32_MAX, INT32_MAX}, {-5, 3780}};
  // 54546084 dpi still fits, at 2147483622. From the next value on, the result stays at INT32_MAX
  // instead of turning negative. A negative dpi is treated like 0 and yields the default 3780.
  for (const Case& c : cases) {
    CDibImage image(10, 10, 8, DIBIMAGE_FORMAT_BMP);
    image.SetXDpi(c.dpi);
    image.SetYDpi(c.dpi);
    EXPECT_EQ(image.GetHeader().xPelsPerMeter, c.pels) << c.dpi;
    EXPECT_EQ(image.GetHeader().yPelsPerMeter, c.pels) << c.dpi;
  }
}

TEST(DibImageTest, ByteOrderHelpers) {
  CDibImage image;
  // The values are expected back unchanged, as on a little-endian host.
  EXPECT_EQ(image.LeToHost16(0x1234), 0x1234);
  EXPECT_EQ(image.LeToHost32(0x12345678u), 0x12345678u);
  DibHeader h;
  h.width = 5;
  image.HeaderToHost(h);
  EXPECT_EQ(h.width, 5);
  BYTE bytes[40];
  h.height = -7;
  h.colorsImportant = 0xA1B2C3D4u;
  WriteDibHeader(h, bytes);
  // colorsImportant fills the last 4 of the 40 bytes, lowest byte first, so 0xD4 comes at offset
  // 36.
  EXPECT_EQ(bytes[36], 0xD4);
  DibHeader back;
  ReadDibHeader(bytes, back);
  // A negative height has to survive the trip through raw bytes with its sign.
  EXPECT_EQ(back.height, -7);
  EXPECT_EQ(back.colorsImportant, 0xA1B2C3D4u);
}

// Pictures with frames for the ownership tests.
std::vector<std::unique_ptr<CDibImage>> Frames(int n) {
  std::vector<std::unique_ptr<CDibImage>> frames;
  for (int i = 0; i < n; ++i) {
    frames.push_back(std::make_unique<CDibImage>(2, 2, 8, DIBIMAGE_FORMAT_GIF));
    // Delays of 10, 20, 30 and so on label the frames, so a test can tell which one it was given.
    frames.back()->SetFrameDelay(10u * (i + 1));
  }
  return frames;
}

TEST(DibImageTest, GetFrame) {
  CDibImage image(2, 2, 8, DIBIMAGE_FORMAT_GIF);
  // The vector is a temporary, so the picture becomes the sole owner of the frames.
  image.SetFrames(Frames(3));
  EXPECT_EQ(image.GetNumFrames(), 3);
  EXPECT_EQ(image.GetFrame(0)->GetFrameDelay(), 10u);
  // -1 selects the last frame, here the third with a delay of 30. Other indices outside the array
  // give nullptr.
  EXPECT_EQ(image.GetFrame(-1)->GetFrameDelay(), 30u);
  EXPECT_EQ(image.GetFrame(3), nullptr);
  EXPECT_TRUE(image.DestroyFrames());
  EXPECT_EQ(image.GetNumFrames(), 0);
  EXPECT_EQ(image.GetFrame(0), nullptr);
}

TEST(DibImageTest, FramesFollowTheArrayNotTheCount) {
  // The loader copies a frame into the object that owns the frame array: the count then comes
  // from the copied source. Frames are freed and reached by what the array holds.
  CDibImage image(2, 2, 8, DIBIMAGE_FORMAT_GIF);
  image.SetFrames(Frames(3));
  CDibImage other(2, 2, 8, DIBIMAGE_FORMAT_GIF);
  other.SetFrames(Frames(5));
  image.Copy(other.GetFrame(4), true, true, true);  // a frame: count 0
  // The copied count of 0 hides the array, although the three frames are still held and still have
  // to be freed by this picture.
  EXPECT_EQ(image.GetFrame(0), nullptr);
  CDibImage counted(2, 2, 8, DIBIMAGE_FORMAT_GIF);
  counted.SetFrames(Frames(5));
  std::unique_ptr<CDibImage> source = std::make_unique<CDibImage>(counted, true, true, true);
  image.Copy(source.get(), true, true, true);  // count 5 over an array of 3
  EXPECT_EQ(image.GetNumFrames(), 5);
  // Index 4 is below the count of 5 but past the three frames held, so checking against the count
  // alone would read outside the array.
  EXPECT_EQ(image.GetFrame(4), nullptr);
  // -1 is resolved against the array, giving index 2, not against the count, which would give 4.
  // ASSERT guards the dereference that follows.
  ASSERT_NE(image.GetFrame(-1), nullptr);
  EXPECT_EQ(image.GetFrame(-1)->GetFrameDelay(), 30u);
  // Destruction frees the three frames held, no more and no fewer (the sanitizer checks).
}

TEST(DibImageTest, CopyFromNullLeavesThePicture) {
  CDibImage image(3, 3, 8, DIBIMAGE_FORMAT_BMP);
  image.SetPixelIndex(1, 1, 42);
  // A null source must return before anything is released, otherwise the picture would lose its
  // own pixels.
  image.Copy(nullptr, true, true, true);
  ASSERT_TRUE(image.IsValid());
  EXPECT_EQ(image.GetPixelIndex(1, 1), 42);
  EXPECT_EQ(image.GetWidth(), 3u);
}

TEST(DibImageTest, CopyWithAndWithoutPixels) {
  CDibImage source(5, 4, 4, DIBIMAGE_FORMAT_ICO);
  source.SetPaletteEntry(2, 1, 2, 3);
  source.SetPixelIndex(4, 3, 2);
  source.SetTransIndex(2);
  source.AlphaCreate();
  source.AlphaSet(1, 1, 9);
  source.SelectionCreate();
  source.SelectionSet(2, 2, 1);

  CDibImage all(source, true, true, true);
  EXPECT_EQ(all.GetType(), 5u);
  EXPECT_EQ(all.GetPixelIndex(4, 3), 2);
  EXPECT_EQ(all.GetTransIndex(), 2);
  EXPECT_EQ(all.AlphaGet(1, 1), 9);
  EXPECT_EQ(all.SelectionAt(2, 2), 1);
  // The copy needs a block of its own; with a shared one both destructors would free the same
  // memory.
  EXPECT_NE(all.GetDib(), source.GetDib());

  CDibImage bare(source, false, false, false);
  // Size and palette come along even when all three flags are off. The pixels then read as 0,
  // although the source holds 2 at that position.
  EXPECT_EQ(bare.GetPaletteColor(2), MakeDibColor(1, 2, 3));
  EXPECT_EQ(bare.GetPixelIndex(4, 3), 0);
  EXPECT_FALSE(bare.AlphaIsValid());
  EXPECT_FALSE(bare.SelectionIsValid());
}

TEST(DibImageTest, TakeOverMovesEverything) {
  CDibImage source(4, 2, 24, DIBIMAGE_FORMAT_PNG);
  source.AlphaCreate();
  source.SetFrames(Frames(2));
  // The address is kept to prove that the block itself changes hands and is not copied.
  BYTE* block = source.GetDib();
  CDibImage target(9, 9, 8, 0);
  ASSERT_TRUE(target.TakeOver(&source, true));
  EXPECT_EQ(target.GetDib(), block);
  EXPECT_EQ(target.GetWidth(), 4u);
  EXPECT_TRUE(target.AlphaIsValid());
  EXPECT_EQ(target.GetNumFrames(), 2);
  EXPECT_NE(target.GetFrame(1), nullptr);
  // The source has to give up the block and the frames, or both pictures would free them. Its
  // width also drops to 0, whereas Destroy keeps the size.
  EXPECT_FALSE(source.IsValid());
  EXPECT_EQ(source.GetWidth(), 0u);
  EXPECT_EQ(source.GetFrame(0), nullptr);
}

TEST(DibImageTest, SharedViewOwnsNothing) {
  CDibImage owner(3, 3, 8, DIBIMAGE_FORMAT_GIF);
  owner.SetPixelIndex(0, 0, 11);
  owner.SetFrames(Frames(2));
  {
    // The inner scope destroys the view first, so the checks after it show that the owner's block
    // and frames outlive it.
    CDibImage view;
    view.ShareFrom(&owner);
    EXPECT_TRUE(view.IsSharedView());
    EXPECT_EQ(view.GetDib(), owner.GetDib());
    EXPECT_EQ(view.GetPixelIndex(0, 0), 11);
    EXPECT_EQ(view.GetFrame(1), owner.GetFrame(1));
    // Calls that would free or replace the block are refused on a view, because the memory belongs
    // to the owner.
    EXPECT_FALSE(view.Destroy());
    EXPECT_FALSE(view.DestroyFrames());
    EXPECT_EQ(view.Create(2, 2, 8, 0), nullptr);
    CDibImage other(2, 2, 8, 0);
    EXPECT_FALSE(view.TakeOver(&other, true));
    EXPECT_FALSE(other.TakeOver(&view, true));  // taking a view would free the owner's block twice
    EXPECT_TRUE(other.IsValid());
    CDibImage copyOfView(view, true, true, true);  // copying a view shares too
    EXPECT_TRUE(copyOfView.IsSharedView());
  }
  ASSERT_TRUE(owner.IsValid());
  EXPECT_EQ(owner.GetPixelIndex(0, 0), 11);
  EXPECT_NE(owner.GetFrame(1), nullptr);
}

TEST(DibImageTest, CopyInfoFromOnlyIntoAnEmptyPicture) {
  CDibImage caller;
  caller.SetFrame(2);
  caller.SetStopFlag(-1);
  caller.SetRetrieveAllFrames(true);
  CDibImage empty;
  empty.CopyInfoFrom(&caller);
  EXPECT_EQ(empty.GetFrameIndex(), 2);
  EXPECT_EQ(empty.GetStopFlag(), -1);
  EXPECT_TRUE(empty.GetRetrieveAllFrames());
  // This picture already has pixels, so the call leaves its settings alone and the frame index
  // stays at 0.
  CDibImage full(2, 2, 8, 0);
  full.CopyInfoFrom(&caller);
  EXPECT_EQ(full.GetFrameIndex(), 0);
}

TEST(DibImageTest, AlphaMask) {
  CDibImage image(3, 2, 24, 0);
  // Without a mask, flipping and mirroring report failure instead of creating one.
  EXPECT_FALSE(image.AlphaFlip());
  EXPECT_FALSE(image.AlphaMirror());
  ASSERT_TRUE(image.AlphaCreate());
  image.AlphaSet(0, 0, 1);
  image.AlphaSet(2, 1, 2);
  // Inverting replaces v by 255 - v: 1 becomes 254, 2 becomes 253, and the untouched pixels go
  // from 255 to 0.
  image.AlphaInvert();
  EXPECT_EQ(image.AlphaGet(0, 0), 254);
  EXPECT_EQ(image.AlphaGet(1, 0), 0);
  // Mirroring moves column x to 2 - x, so the value at (0, 0) goes to (2, 0). The flip below then
  // swaps the two rows and takes it to (2, 1).
  ASSERT_TRUE(image.AlphaMirror());
  EXPECT_EQ(image.AlphaGet(2, 0), 254);
  EXPECT_EQ(image.AlphaGet(0, 1), 253);
  ASSERT_TRUE(image.AlphaFlip());
  EXPECT_EQ(image.AlphaGet(2, 1), 254);
  EXPECT_EQ(image.AlphaGet(0, 0), 253);
  image.AlphaDelete();
  EXPECT_FALSE(image.AlphaIsValid());
}

TEST(DibImageTest, AlphaFromGrayReadsEveryBitCountPerPixel) {
  for (DWORD bits : {1u, 4u, 8u}) {
    SCOPED_TRACE(bits);
    const DWORD width = 11, height = 3;
    CDibImage gray(width, height, bits, 0);
    const int colors = static_cast<int>(gray.GetNumColors());
    // Each entry i is the gray level i, so the resulting mask can be compared with the pixel
    // indices directly.
    for (int i = 0; i < colors; ++i) gray.SetPaletteEntry(static_cast<BYTE>(i), i, i, i);
    for (DWORD row = 0; row < height; ++row)
      for (DWORD x = 0; x < width; ++x) gray.SetPixelIndex(x, row, static_cast<BYTE>((x + row) % colors));
    CDibImage target(width, height, 24, 0);
    ASSERT_TRUE(target.AlphaFromGray(&gray));
    for (DWORD row = 0; row < height; ++row)
      for (DWORD x = 0; x < width; ++x) EXPECT_EQ(target.AlphaGet(x, row), (x + row) % colors);
  }
  // A fresh palette is all zeros, which is no gray ramp, so the picture is refused as a mask
  // source.
  CDibImage notGray(2, 2, 8, 0);
  CDibImage target(2, 2, 24, 0);
  EXPECT_FALSE(target.AlphaFromGray(&notGray));
  CDibImage other(3, 2, 8, 0);
  // The palette is valid here, leaving the width of 3 against 2 as the reason for the refusal.
  other.MakeGrayPalette();
  EXPECT_FALSE(target.AlphaFromGray(&other));  // size differs
}

TEST(DibImageTest, SelectionMask) {
  CDibImage image(4, 3, 8, 0);
  EXPECT_TRUE(image.SelectionIsInside(100, 100));  // no mask: everything
  // With nothing selected the box is inverted: its left is the width 4 and its right is 0, so it
  // encloses no pixel.
  EXPECT_EQ(image.GetSelectionBox(), (RECT{4, 0, 0, 3}));
  ASSERT_TRUE(image.SelectionCreate());
  EXPECT_FALSE(image.SelectionIsInside(0, 0));
  image.SelectionSet(1, 0, 1);
  image.SelectionSet(9, 0, 1);  // outside: ignored
  EXPECT_TRUE(image.SelectionIsInside(1, 0));
  EXPECT_FALSE(image.SelectionIsInside(9, 0));
  image.SetSelectionBox(RECT{1, 0, 2, 1});
  // Flipping must move the box with the mask. With a height of 3, top 0 and bottom 1 become 3 - 1
  // = 2 and 3 - 0 = 3.
  ASSERT_TRUE(image.SelectionFlip());
  EXPECT_EQ(image.SelectionAt(1, 2), 1);
  EXPECT_EQ(image.GetSelectionBox(), (RECT{1, 2, 2, 3}));
  // With a width of 4, left 1 and right 2 become 4 - 2 = 2 and 4 - 1 = 3.
  ASSERT_TRUE(image.SelectionMirror());
  EXPECT_EQ(image.SelectionAt(2, 2), 1);
  EXPECT_EQ(image.GetSelectionBox(), (RECT{2, 2, 3, 3}));
  image.SelectionDelete();
  EXPECT_FALSE(image.SelectionIsValid());
  // Deleting the mask also resets the box to its inverted starting state.
  EXPECT_EQ(image.GetSelectionBox(), (RECT{4, 0, 0, 3}));
}

TEST(DibImageTest, SwapRedBlue) {
  CDibImage rgb(2, 1, 24, 0);
  BYTE row[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Bytes past the picture's width may be padding, so the last three must stay as they were even
  // though the length passed covers them.
  rgb.SwapRedBlue(row, 9);  // cut to width x 3 = 6
  const BYTE expected[9] = {3, 2, 1, 6, 5, 4, 7, 8, 9};
  EXPECT_EQ(std::memcmp(row, expected, 9), 0);
  CDibImage indexed(2, 1, 8, 0);
  // Bytes of an indexed picture are palette indices, not colour triples, so the row must come back
  // unchanged from the previous call.
  indexed.SwapRedBlue(row, 9);
  EXPECT_EQ(std::memcmp(row, expected, 9), 0);
}

}  // namespace
