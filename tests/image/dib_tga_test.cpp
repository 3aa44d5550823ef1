#include "image/dib_tga.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/image/image_bytes.h"

namespace {

using namespace imagetest;

bool DecodeTga(CDibImage& image, Bytes& bytes) {
  return image.Decode(bytes.Ptr(), bytes.Len(), DIBIMAGE_FORMAT_TGA);
}

// Visual colour as 0xRRGGBB.
TEST(DibTgaTest, RawTrueColourBottomUpAndTopDown) {
  // 3 x 2, 24 bits: stored bottom row first unless the top-to-bottom bit is set.
  TgaHead h;
  h.width = 3;
  h.height = 2;
  const std::vector<std::uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  Bytes bottomUp = TgaFile(h, {}, rows);
  CDibImage image;
  ASSERT_TRUE(DecodeTga(image, bottomUp)) << image.LastErrorText();
  EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_TGA);
  EXPECT_EQ(VisualRgb(image, 0, 1), 0x030201u);  // first stored pixel: bottom left
  EXPECT_EQ(VisualRgb(image, 2, 0), 0x121110u);
  h.descriptor = 0x20;
  h.idLength = 5;  // skipped
  Bytes topDown = TgaFile(h, {}, rows);
  CDibImage flipped;
  ASSERT_TRUE(DecodeTga(flipped, topDown)) << flipped.LastErrorText();
  EXPECT_EQ(VisualRgb(flipped, 0, 0), 0x030201u);
  // Right-to-left: mirrored.
  h.descriptor = 0x30;
  Bytes mirrored = TgaFile(h, {}, rows);
  CDibImage mirror;
  ASSERT_TRUE(DecodeTga(mirror, mirrored)) << mirror.LastErrorText();
  EXPECT_EQ(VisualRgb(mirror, 2, 0), 0x030201u);
}

TEST(DibTgaTest, RunsAndRawPacketsCrossingRowEnds) {
  // 24 bits, 3 x 2, bottom-up. A run of 4 (crosses into row 2), then a raw packet of 2.
  TgaHead h;
  h.imageType = 10;
  h.width = 3;
  h.height = 2;
  Bytes rle = TgaFile(h, {}, {0x83, 0x10, 0x20, 0x30, 0x01, 1, 2, 3, 4, 5, 6});
  CDibImage image;
  ASSERT_TRUE(DecodeTga(image, rle)) << image.LastErrorText();
  // File row 0 = bottom row.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(VisualRgb(image, x, 1), 0x302010u) << x;
  EXPECT_EQ(VisualRgb(image, 0, 0), 0x302010u);  // the run goes on with the same value
  EXPECT_EQ(VisualRgb(image, 1, 0), 0x030201u);
  EXPECT_EQ(VisualRgb(image, 2, 0), 0x060504u);

  // A raw packet of 5 crossing the row end, then a run of 1.
  Bytes raw = TgaFile(h, {}, {0x04, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0x80, 9, 9, 9});
  CDibImage rawImage;
  ASSERT_TRUE(DecodeTga(rawImage, raw)) << rawImage.LastErrorText();
  EXPECT_EQ(VisualRgb(rawImage, 2, 1), 0x030303u);
  EXPECT_EQ(VisualRgb(rawImage, 0, 0), 0x040404u);
  EXPECT_EQ(VisualRgb(rawImage, 1, 0), 0x050505u);
  EXPECT_EQ(VisualRgb(rawImage, 2, 0), 0x090909u);

  // A run spanning three rows of a narrow picture.
  TgaHead narrow;
  narrow.imageType = 11;
  narrow.depth = 8;
  narrow.width = 2;
  narrow.height = 3;
  Bytes gray = TgaFile(narrow, {}, {0x85, 77});
  CDibImage grayImage;
  ASSERT_TRUE(DecodeTga(grayImage, gray)) << grayImage.LastErrorText();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(grayImage.GetPixelIndex(x, y), 77);
}

TEST(DibTgaTest, ThirtyTwoBitTopDownKeepsAlphaOnItsPixels) {
  TgaHead h;
  h.imageType = 10;
  h.depth = 32;
  h.width = 2;
  h.height = 2;
  h.descriptor = 0x28;  // top to bottom, 8 alpha bits
  // Top row: a run of 2 (alpha 0x11); bottom row: raw 2 (alpha 0x22, 0x33).
  Bytes file = TgaFile(h, {}, {0x81, 1, 2, 3, 0x11, 0x01, 4, 5, 6, 0x22, 7, 8, 9, 0x33});
  CDibImage image;
  ASSERT_TRUE(DecodeTga(image, file)) << image.LastErrorText();
  ASSERT_TRUE(image.AlphaIsValid());
  EXPECT_EQ(VisualRgb(image, 0, 0), 0x030201u);
  EXPECT_EQ(image.AlphaGet(0, 1), 0x11);  // row 1 from the bottom is the top row
  EXPECT_EQ(image.AlphaGet(1, 1), 0x11);
  EXPECT_EQ(VisualRgb(image, 1, 1), 0x090807u);
  EXPECT_EQ(image.AlphaGet(0, 0), 0x22);
  EXPECT_EQ(image.AlphaGet(1, 0), 0x33);
}

TEST(DibTgaTest, SixteenBitAndGray) {
  TgaHead h;
  h.depth = 16;
  h.width = 2;
  h.width = 3;
  // Five bits a channel widen by repeating their top bits: 31 is 255, so white stays white;
  // red 1, green 2, blue 3 (0x0443) give 8, 16, 24, which any wrong shift changes.
  Bytes file = TgaFile(h, {}, {0xFF, 0x7F, 0x1F, 0x00, 0x43, 0x04});
  CDibImage image;
  ASSERT_TRUE(DecodeTga(image, file)) << image.LastErrorText();
  EXPECT_EQ(VisualRgb(image, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(VisualRgb(image, 1, 0), 0x0000FFu);
  EXPECT_EQ(VisualRgb(image, 2, 0), 0x081018u);

  TgaHead g;
  g.imageType = 3;
  g.depth = 8;
  g.width = 2;
  Bytes gray = TgaFile(g, {}, {0, 200});
  CDibImage grayImage;
  ASSERT_TRUE(DecodeTga(grayImage, gray)) << grayImage.LastErrorText();
  EXPECT_EQ(grayImage.GetBitCount(), 8);
  EXPECT_TRUE(grayImage.HasGrayRamp());
  EXPECT_EQ(VisualRgb(grayImage, 1, 0), 0xC8C8C8u);
}

TEST(DibTgaTest, ColourMapsOfEveryEntrySize) {
  // Entries read with their own size: 32-bit (B G R A), 24-bit, 16-bit (5-5-5).
  struct Case {
    unsigned entrySize;
    std::vector<std::uint8_t> map;
    std::uint32_t entry1;
  } cases[] = {{32, {1, 2, 3, 4, 10, 20, 30, 40}, 0x1E140Au},
               {24, {1, 2, 3, 10, 20, 30}, 0x1E140Au},
               {16, {0x00, 0x00, 0xFF, 0x7F}, 0xFFFFFFu},
               {15, {0x00, 0x00, 0x1F, 0x00}, 0x0000FFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entrySize);
    TgaHead h;
    h.colorMapType = 1;
    h.imageType = 1;
    h.mapLength = 2;
    h.mapEntrySize = c.entrySize;
    h.depth = 8;
    h.width = 3;
    Bytes file = TgaFile(h, c.map, {1, 0, 1});
    CDibImage image;
    ASSERT_TRUE(DecodeTga(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 0);
    EXPECT_EQ(VisualRgb(image, 0, 0), c.entry1);
  }
  // A map of 256 entries, the most a header may give.
  {
    TgaHead h;
    h.colorMapType = 1;
    h.imageType = 1;
    h.mapLength = 256;
    h.mapEntrySize = 24;
    h.depth = 8;
    h.width = 3;
    std::vector<std::uint8_t> map(256 * 3);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(i / 3);
    Bytes file = TgaFile(h, map, {255, 0, 7});
    CDibImage image;
    ASSERT_TRUE(DecodeTga(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetPixelIndex(0, 0), 255);
    EXPECT_EQ(VisualRgb(image, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(VisualRgb(image, 2, 0), 0x070707u);
  }
  // A true-colour picture with a colour map: the map is passed over.
  TgaHead h;
  h.colorMapType = 1;
  h.mapLength = 2;
  h.mapEntrySize = 32;
  Bytes file = TgaFile(h, {1, 2, 3, 4, 5, 6, 7, 8}, {9, 8, 7});
  CDibImage image;
  ASSERT_TRUE(DecodeTga(image, file)) << image.LastErrorText();
  EXPECT_EQ(VisualRgb(image, 0, 0), 0x070809u);
}

TEST(DibTgaTest, ErrorTexts) {
  struct Case {
    TgaHead head;
    const char* text;
  };
  TgaHead type;
  type.imageType = 4;
  TgaHead width;
  width.width = 0;
  TgaHead height;
  height.height = 0;
  TgaHead depth;
  depth.depth = 12;
  TgaHead noDepth;
  noDepth.depth = 0;
  TgaHead map;
  map.colorMapType = 1;
  map.mapLength = 257;
  for (const Case& c :
       {Case{type, "Unknown TGA image type"}, Case{width, "bad TGA header"}, Case{height, "bad TGA header"},
        Case{depth, "bad TGA header"}, Case{noDepth, "bad TGA header"}, Case{map, "bad TGA header"}}) {
    Bytes file = TgaFile(c.head, {}, std::vector<std::uint8_t>(8));
    CDibImage image;
    EXPECT_FALSE(DecodeTga(image, file));
    EXPECT_STREQ(image.LastErrorText(), c.text);
  }
  Bytes empty;
  CDibImage image;
  EXPECT_FALSE(DecodeTga(image, empty));
  EXPECT_STREQ(image.LastErrorText(), "Not a TGA");

  // Truncated data, raw and run-length, at every length.
  TgaHead raw;
  raw.width = 3;
  raw.height = 3;
  raw.depth = 32;
  Bytes full = TgaFile(raw, {}, std::vector<std::uint8_t>(36, 1));
  TgaHead rle = raw;
  rle.imageType = 10;
  Bytes fullRle = TgaFile(rle, {}, {0x88, 1, 2, 3, 4});
  for (Bytes* source : {&full, &fullRle}) {
    for (size_t length = 0; length < source->Size(); ++length) {
      CDibImage cut;
      EXPECT_FALSE(cut.Decode(source->Ptr(), static_cast<DWORD>(length), DIBIMAGE_FORMAT_TGA)) << length;
      EXPECT_STRNE(cut.LastErrorText(), "") << length;
    }
    CDibImage whole;
    EXPECT_TRUE(DecodeTga(whole, *source)) << whole.LastErrorText();
  }
  CDibImage sizeOnly;
  sizeOnly.SetStopFlag(-1);
  ASSERT_TRUE(DecodeTga(sizeOnly, full));
  EXPECT_EQ(sizeOnly.GetWidth(), 3u);
  EXPECT_FALSE(sizeOnly.IsValid());
}

// ---- WBMP ----

Bytes Wbmp(std::uint64_t type, std::uint64_t width, std::uint64_t height,
           const std::vector<std::uint8_t>& rows) {
  Bytes b;
  WbmpInt(b, type);
  WbmpInt(b, 0);
  WbmpInt(b, width);
  WbmpInt(b, height);
  b.Raw(rows);
  return b;
}

TEST(DibWbmpTest, RowsTopFirstBlackAndWhite) {
  // Width 9: two bytes a row. Row 0: 1 0 1 0 1 0 1 0 1; row 1: all 0.
  Bytes file = Wbmp(0, 9, 2, {0xAA, 0x80, 0x00, 0x00});
  CDibImage image;
  ASSERT_TRUE(image.Decode(file.Ptr(), file.Len(), DIBIMAGE_FORMAT_WBMP)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 1);
  EXPECT_EQ(image.GetPaletteColor(0), MakeDibColor(0, 0, 0));
  EXPECT_EQ(image.GetPaletteColor(1), MakeDibColor(255, 255, 255));
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(image.GetPixelIndex(x, 1), x % 2 == 0 ? 1 : 0) << x;
    EXPECT_EQ(image.GetPixelIndex(x, 0), 0) << x;
  }
  // Multi-byte sizes: 200 x 1.
  Bytes wide = Wbmp(0, 200, 1, std::vector<std::uint8_t>(25, 0xFF));
  CDibImage wideImage;
  ASSERT_TRUE(wideImage.Decode(wide.Ptr(), wide.Len(), DIBIMAGE_FORMAT_WBMP));
  EXPECT_EQ(wideImage.GetWidth(), 200u);
  EXPECT_EQ(wideImage.GetPixelIndex(199, 0), 1);
}

TEST(DibWbmpTest, Errors) {
  struct Case {
    Bytes file;
    const char* text;
  } cases[] = {
      {Wbmp(1, 2, 2, {0, 0}), "Unsupported WBMP type"},
      // The largest number that fits in 32 bits is read (and is no type); one bit more is not,
      // even where it would wrap round to a small size.
      {Wbmp(0xFFFFFFFFull, 2, 2, {0, 0}), "Unsupported WBMP type"},
      {Wbmp(0, (1ull << 32) + 2, 1, {0}), "Corrupted WBMP"},
      {Wbmp(0, 0, 2, {0, 0}), "Corrupted WBMP"},
      // Sizes that do not fit in 32 bits, or not in a positive 32-bit value: refused before
      // anything is allocated.
      {Wbmp(0, 1ull << 35, 1, {0}), "Corrupted WBMP"},
      {Wbmp(0, 0x80000000ull, 1, {0}), "Corrupted WBMP"},
      {Wbmp(0, 1, 0x80000000ull, {0}), "Corrupted WBMP"},
      {Wbmp(0, 2, 0, {0}), "Corrupted WBMP"},
      {Wbmp(0, 8, 3, {0, 0}), "Corrupted WBMP"},  // a row missing
      {Wbmp(0, 100000, 100000, {0}), "WBMP Create failed"},
  };
  for (Case& c : cases) {
    CDibImage image;
    EXPECT_FALSE(image.Decode(c.file.Ptr(), c.file.Len(), DIBIMAGE_FORMAT_WBMP)) << c.text;
    EXPECT_STREQ(image.LastErrorText(), c.text);
  }
  // The largest positive 32-bit sizes are read: asked only for its size, the file answers them.
  for (const auto& [width, height] : {std::pair{0x7FFFFFFFull, 1ull}, std::pair{1ull, 0x7FFFFFFFull}}) {
    Bytes file = Wbmp(0, width, height, {});
    CDibImage probe;
    probe.SetStopFlag(-1);
    ASSERT_TRUE(probe.Decode(file.Ptr(), file.Len(), DIBIMAGE_FORMAT_WBMP)) << probe.LastErrorText();
    EXPECT_EQ(probe.GetWidth(), width);
    EXPECT_EQ(probe.GetHeight(), height);
  }
  Bytes header;
  header.U8(0).U8(0).U8(0x81);  // ends inside the width
  CDibImage image;
  EXPECT_FALSE(image.Decode(header.Ptr(), header.Len(), DIBIMAGE_FORMAT_WBMP));
  EXPECT_STREQ(image.LastErrorText(), "Not a WBMP");
}

}  // namespace
