/*
 * Checks that turning, flipping, mirroring and inverting a CDibImage put the right pixels in the
 * right places, and what happens to masks, selection box and frames along the way. The
 * parameterised test builds a noisy picture for each width, transforms copies of it and compares
 * them with the untouched original through At, which reads index or colour, alpha and selection as
 * one value. At takes y from the top and converts it, because the image's own calls count rows
 * from the bottom. Smaller tests pin single cases with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "image/dib_image.h"
#include "tests/image/image_bytes.h"

namespace {

using imagetest::Random;

// A random picture with a palette, alpha and a selection mask.
std::unique_ptr<CDibImage> RandomPicture(Random& random, int width, int height, DWORD bits) {
  auto image = std::make_unique<CDibImage>(width, height, bits, DIBIMAGE_FORMAT_TIF);
  const int colors = static_cast<int>(image->GetNumColors());
  for (int i = 0; i < colors; ++i) {
    image->SetPaletteEntry(static_cast<BYTE>(i), random.Below(256), random.Below(256), random.Below(256));
  }
  image->AlphaCreate();
  image->SelectionCreate();
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      // A picture without palette colours takes the direct colour path; otherwise the index stays
      // below the palette size.
      if (colors != 0) {
        image->SetPixelIndex(x, row, static_cast<BYTE>(random.Below(colors)));
      } else {
        image->SetPixelColor(x, row, MakeDibColor(random.Below(256), random.Below(256), random.Below(256)));
      }
      image->AlphaSet(x, row, static_cast<BYTE>(random.Below(256)));
      image->SelectionSet(x, row, static_cast<BYTE>(random.Below(2)));
    }
  }
  // Padding bits of the rows are noise too: transforms must not carry them into the picture.
  if (bits == 1) {
    // With width 10 the pixels use byte 0 and the top two bits of byte 1, so bytes from 2 on
    // become 0xFF and byte 1 is ORed with 0xFF >> 2 = 0x3F, which leaves pixels 8 and 9 alone.
    for (int row = 0; row < height; ++row) {
      BYTE* line = image->RowAddress(row);
      for (DWORD i = (width + 7) / 8; i < image->GetEffWidth(); ++i) line[i] = 0xFF;
      if (width % 8 != 0) line[width / 8] |= static_cast<BYTE>(0xFF >> (width % 8));
    }
  }
  return image;
}

// Visual pixel (X, Y from the top): index or colour, alpha and selection.
struct Pixel {
  std::uint32_t value;
  BYTE alpha, selected;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

Pixel At(const CDibImage& image, int x, int y) {
  // Row 0 is the bottom row: in a picture of height 3, y = 0 reads row 2.
  const int row = static_cast<int>(image.GetHeight()) - 1 - y;
  return Pixel{imagetest::VisualPixel(image, x, y), image.AlphaGet(x, row), image.SelectionAt(x, row)};
}

// Sizes are compared first so that the pixel loops stay inside both pictures. A failed ASSERT
// leaves only this helper; the calling test carries on.
void ExpectSame(const CDibImage& a, const CDibImage& b) {
  ASSERT_EQ(a.GetWidth(), b.GetWidth());
  ASSERT_EQ(a.GetHeight(), b.GetHeight());
  ASSERT_EQ(a.GetBitCount(), b.GetBitCount());
  for (DWORD i = 0; i < a.GetNumColors(); ++i)
    ASSERT_EQ(a.GetPaletteColor(static_cast<BYTE>(i)), b.GetPaletteColor(static_cast<BYTE>(i)));
  for (int y = 0; y < static_cast<int>(a.GetHeight()); ++y)
    for (int x = 0; x < static_cast<int>(a.GetWidth()); ++x)
      ASSERT_EQ(At(a, x, y), At(b, x, y)) << x << "," << y;
}

class TransformProperties : public testing::TestWithParam<DWORD> {};

TEST_P(TransformProperties, TurnsFlipsAndMirrorsOverRandomPictures) {
  const DWORD bits = GetParam();
  // Seeding with the bit count gives each depth its own repeatable sequence.
  Random random(bits);
  // Widths up to 17 cover rows that end inside a byte, exactly on a byte and just past one at 1
  // bpp, and both odd and even widths at 4 bpp.
  for (int width = 1; width <= 17; ++width) {
    const int height = 1 + random.Below(9);
    SCOPED_TRACE(testing::Message() << bits << " bpp " << width << "x" << height);
    const auto original = RandomPicture(random, width, height, bits);
    const int W = width, H = height;

    // One right turn: old (X, Y) lands at (H - 1 - Y, X).
    CDibImage right(*original, true, true, true);
    // The turn changes the copy itself and swaps its sides. With W = 3 and H = 2, the top right
    // pixel (2, 0) must land at (1, 2), the bottom right.
    ASSERT_TRUE(right.RotateRight());
    ASSERT_EQ(right.GetWidth(), static_cast<DWORD>(H));
    ASSERT_EQ(right.GetHeight(), static_cast<DWORD>(W));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(At(right, H - 1 - y, x), At(*original, x, y)) << x << "," << y;

    // One left turn: old (X, Y) lands at (Y, W - 1 - X).
    CDibImage left(*original, true, true, true);
    // With W = 3 and H = 2, the top right pixel (2, 0) must land at (0, 0).
    ASSERT_TRUE(left.RotateLeft());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(At(left, y, W - 1 - x), At(*original, x, y)) << x << "," << y;

    // Four right turns, and left after right, give the picture back.
    CDibImage four(*original, true, true, true);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(four.RotateRight());
    ExpectSame(four, *original);
    ASSERT_TRUE(right.RotateLeft());
    ExpectSame(right, *original);

    // Into a destination: this picture stays as it was.
    CDibImage turned;
    CDibImage source(*original, true, true, true);
    ASSERT_TRUE(source.RotateRight(&turned));
    ExpectSame(source, *original);
    EXPECT_EQ(turned.GetWidth(), static_cast<DWORD>(H));

    // Flip and mirror with their masks.
    CDibImage flipped(*original, true, true, true);
    // Both flags are set so that alpha and selection move with the pixels; At would show a mask
    // left behind.
    ASSERT_TRUE(flipped.Flip(true, true));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(At(flipped, x, H - 1 - y), At(*original, x, y));
    CDibImage mirrored(*original, true, true, true);
    ASSERT_TRUE(mirrored.Mirror(true, true));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(At(mirrored, W - 1 - x, y), At(*original, x, y));
    // The format given in RandomPicture must survive the copy and the mirror.
    EXPECT_EQ(mirrored.GetType(), DIBIMAGE_FORMAT_TIF);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBitCount, TransformProperties, testing::Values(1u, 4u, 8u, 24u));

TEST(DibTransformTest, FlipAndMirrorWithoutMasksLeaveThemAlone) {
  CDibImage image(2, 3, 8, 0);
  image.SetPixelIndex(0, 0, 1);
  image.AlphaCreate();
  image.AlphaSet(0, 0, 5);
  ASSERT_TRUE(image.Flip(false, false));
  // The index set in bottom row 0 of three moves to row 2, while its alpha stays at (0, 0). The
  // mirror below starts from this result and moves the index on to column 1.
  EXPECT_EQ(image.GetPixelIndex(0, 2), 1);
  EXPECT_EQ(image.AlphaGet(0, 0), 5);
  ASSERT_TRUE(image.Mirror(false, false));
  EXPECT_EQ(image.GetPixelIndex(1, 2), 1);
  EXPECT_EQ(image.AlphaGet(0, 0), 5);
}

TEST(DibTransformTest, OddHeightFlipKeepsTheMiddleRow) {
  CDibImage image(1, 3, 8, 0);
  for (int row = 0; row < 3; ++row) image.SetPixelIndex(0, row, static_cast<BYTE>(row + 1));
  ASSERT_TRUE(image.Flip(false, true));
  // Rows 1, 2, 3 become 3, 2, 1: the outer pair swaps and the middle row has no partner.
  EXPECT_EQ(image.GetPixelIndex(0, 0), 3);
  EXPECT_EQ(image.GetPixelIndex(0, 1), 2);
  EXPECT_EQ(image.GetPixelIndex(0, 2), 1);
}

TEST(DibTransformTest, TwoByOneTurns) {
  // Pixels a (left) and b (right).
  CDibImage image(2, 1, 8, 0);
  image.SetPixelIndex(0, 0, 'a');
  image.SetPixelIndex(1, 0, 'b');
  CDibImage left(image, true, true, true);
  ASSERT_TRUE(left.RotateLeft());
  EXPECT_EQ(imagetest::VisualPixel(left, 0, 0), static_cast<std::uint32_t>('b'));  // b on top
  EXPECT_EQ(imagetest::VisualPixel(left, 0, 1), static_cast<std::uint32_t>('a'));
  CDibImage right(image, true, true, true);
  ASSERT_TRUE(right.RotateRight());
  EXPECT_EQ(imagetest::VisualPixel(right, 0, 0), static_cast<std::uint32_t>('a'));  // a on top
  EXPECT_EQ(imagetest::VisualPixel(right, 0, 1), static_cast<std::uint32_t>('b'));
}

TEST(DibTransformTest, TurnsCarryTheSelectionBoxAndDropFrames) {
  CDibImage image(4, 3, 8, 0);
  image.SelectionCreate();
  image.SetSelectionBox(RECT{1, 0, 3, 2});
  std::vector<std::unique_ptr<CDibImage>> frames;
  frames.push_back(std::make_unique<CDibImage>(1, 1, 8, 0));
  // The vector holds unique_ptrs and cannot be copied, so it has to be moved in.
  image.SetFrames(std::move(frames));
  CDibImage left(image, true, true, true);
  ASSERT_TRUE(left.RotateLeft());
  // The edges map to {H - top, right, H - bottom, left}, here {3, 3, 1, 1} with H = 3. They are
  // compared one by one, so their order within the RECT counts.
  EXPECT_EQ(left.GetSelectionBox(), (RECT{3 - 0, 3, 3 - 2, 1}));
  ASSERT_TRUE(image.RotateRight());
  // The right turn maps the edges to {bottom, W - left, top, W - right}, here {2, 3, 0, 1} with W
  // = 4.
  EXPECT_EQ(image.GetSelectionBox(), (RECT{2, 4 - 1, 0, 4 - 3}));
  EXPECT_EQ(image.GetFrame(0), nullptr);
  EXPECT_EQ(image.GetProgress(), 100);
}

TEST(DibTransformTest, MirrorOfAFourBitRowOfThree) {
  CDibImage image(3, 1, 4, 0);
  image.SetPixelIndex(0, 0, 1);
  image.SetPixelIndex(1, 0, 2);
  image.SetPixelIndex(2, 0, 3);
  // Three 4-bit pixels fill one and a half bytes, so reversing whole bytes would bring the unused
  // half into column 0. The bytes 12 30 (hex) must become 32 10.
  ASSERT_TRUE(image.Mirror(false, false));
  EXPECT_EQ(image.GetPixelIndex(0, 0), 3);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 2);
  EXPECT_EQ(image.GetPixelIndex(2, 0), 1);
}

TEST(DibTransformTest, Invert) {
  // A colour palette: only the palette changes.
  CDibImage colour(2, 1, 4, 0);
  colour.SetPaletteEntry(1, 10, 20, 30, 40);
  colour.SetPixelIndex(0, 0, 1);
  ASSERT_TRUE(colour.Invert());
  EXPECT_EQ(colour.GetPixelIndex(0, 0), 1);
  // Each colour channel becomes 255 minus itself, 10 to 245 for instance, while the fourth value,
  // 40, is kept.
  EXPECT_EQ(colour.GetPaletteColor(1), MakeDibColor(245, 235, 225, 40));

  // A gray ramp: the pixels change.
  CDibImage gray(2, 1, 8, 0);
  for (int i = 0; i < 256; ++i) gray.SetPaletteEntry(static_cast<BYTE>(i), i, i, i);
  gray.SetPixelIndex(0, 0, 10);
  ASSERT_TRUE(gray.Invert());
  // On the ramp, index and gray level are equal, so index 10 becomes 255 - 10 = 245 and the
  // palette can stay as it is.
  EXPECT_EQ(gray.GetPixelIndex(0, 0), 245);
  EXPECT_EQ(gray.GetPixelIndex(1, 0), 255);
  EXPECT_EQ(gray.GetPaletteColor(10), MakeDibColor(10, 10, 10));

  // True colour with a selection: only selected pixels, and always the transparent colour.
  CDibImage rgb(2, 1, 24, 0);
  rgb.SelectionCreate();
  rgb.SelectionSet(1, 0, 1);
  // The box spans both pixels but the mask marks only the second, so the unchanged first pixel
  // shows that the mask decides.
  rgb.SetSelectionBox(RECT{0, 0, 2, 1});
  rgb.SetTransColor(MakeDibColor(0, 0, 255));
  ASSERT_TRUE(rgb.Invert());
  EXPECT_EQ(rgb.GetPixelColor(0, 0, false), MakeDibColor(0, 0, 0));
  EXPECT_EQ(rgb.GetPixelColor(1, 0, false), MakeDibColor(255, 255, 255));
  EXPECT_EQ(rgb.GetTransColor(), MakeDibColor(255, 255, 0));

  CDibImage empty;
  // A default-constructed picture has nothing to transform, and each operation reports that by
  // returning false.
  EXPECT_FALSE(empty.Invert());
  EXPECT_FALSE(empty.Flip(true, true));
  EXPECT_FALSE(empty.Mirror(true, true));
  EXPECT_FALSE(empty.RotateLeft());
  EXPECT_FALSE(empty.RotateRight());
}

}  // namespace
