#include "image/dib_gif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <png.h>

#include "tests/image/image_bytes.h"
#include "tests/support/test_output.h"

namespace {

using namespace imagetest;

bool DecodeGif(CDibImage& image, Bytes& bytes, DWORD id = DIBIMAGE_FORMAT_GIF) {
  return image.Decode(bytes.Ptr(), bytes.Len(), id);
}

// Visual index (x, y from the top).
std::vector<std::uint8_t> Pixels(int width, int height, int colors, std::uint32_t seed) {
  Random random(seed);
  std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(random.Below(colors));
  return pixels;
}

void ExpectPixels(const CDibImage& image, int width, int height, const std::vector<std::uint8_t>& pixels) {
  ASSERT_EQ(image.GetWidth(), static_cast<DWORD>(width));
  ASSERT_EQ(image.GetHeight(), static_cast<DWORD>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(VisualIndex(image, x, y), pixels[static_cast<size_t>(y) * width + x]) << x << "," << y;
}

// The decoder with frames decoded line by line, as it does for frames too large for one buffer.
class LineByLineGif : public CDibImageGIF {
 public:
  LineByLineGif() { m_frameBufferLimit = 0; }
};

TEST(DibGifTest, LineByLineDecodingGivesTheSamePictures) {
  struct Case {
    int width, height, colors;
    bool interlaced;
  } cases[] = {{23, 9, 2, false}, {23, 9, 16, true}, {120, 100, 256, false}, {7, 30, 256, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.colors);
    GifFrame frame;
    frame.width = c.width;
    frame.height = c.height;
    frame.interlaced = c.interlaced;
    frame.pixels = Pixels(c.width, c.height, c.colors, 3);
    for (size_t i = 0; i < frame.pixels.size() / 3; ++i) frame.pixels[i] = 1;  // long strings across lines
    Bytes file = GifFile(c.width, c.height, GifTable(c.colors), {frame});
    CDibImage whole;
    ASSERT_TRUE(DecodeGif(whole, file)) << whole.LastErrorText();
    auto lines = std::make_unique<LineByLineGif>();
    CDibMemFile stream(file.Ptr(), file.Len());
    ASSERT_TRUE(lines->Decode(&stream));
    ASSERT_EQ(lines->GetHeader().imageSize, whole.GetHeader().imageSize);
    EXPECT_EQ(std::memcmp(lines->GetBits(), whole.GetBits(), whole.GetHeader().imageSize), 0);
    if (!c.interlaced) ExpectPixels(*lines, c.width, c.height, frame.pixels);
  }
}

TEST(DibGifTest, SingleFramesOfEveryTableSize) {
  for (int colors : {2, 4, 16, 256}) {
    SCOPED_TRACE(colors);
    const int width = 23, height = 9;
    GifFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels = Pixels(width, height, colors, static_cast<std::uint32_t>(colors));
    Bytes file = GifFile(width, height, GifTable(colors), {frame});
    CDibImage image;
    ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_GIF);
    EXPECT_EQ(image.GetNumFrames(), 1);
    EXPECT_EQ(image.GetBitCount(), colors <= 2 ? 1 : colors <= 16 ? 4 : 8);
    EXPECT_EQ(image.GetPaletteColor(1), MakeDibColor(10, 254, 3));
    ExpectPixels(image, width, height, frame.pixels);
  }
}

TEST(DibGifTest, FrameWithoutGlobalTable) {
  // One frame with its own table: an ordinary indexed picture, not the true-colour mode.
  GifFrame frame;
  frame.width = 5;
  frame.height = 3;
  frame.localTable = GifTable(16);
  frame.pixels = Pixels(5, 3, 16, 9);
  Bytes file = GifFile(5, 3, {}, {frame});
  CDibImage image;
  ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 4);
  EXPECT_EQ(image.GetPaletteColor(15), MakeDibColor(150, 240, 45));
  ExpectPixels(image, 5, 3, frame.pixels);
}

TEST(DibGifTest, TwelveBitCodesAndTheKwKwKCase) {
  // Noise over 256 colours fills the table (12-bit codes); long runs of one colour produce codes
  // that are being defined as they are used.
  const int width = 120, height = 100;
  std::vector<std::uint8_t> pixels = Pixels(width, height, 256, 1);
  for (size_t i = 0; i < 3000; ++i) pixels[i] = 7;
  int largest = 0;
  (void)LzwEncode(pixels, 8, true, &largest);
  ASSERT_EQ(largest, 12);
  for (bool clearWhenFull : {true, false}) {
    GifFrame frame;
    frame.width = width;
    frame.height = height;
    frame.data = LzwEncode(pixels, 8, clearWhenFull);
    Bytes file = GifFile(width, height, GifTable(256), {frame});
    CDibImage image;
    ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
    ExpectPixels(image, width, height, pixels);
  }
}

TEST(DibGifTest, DecodersOneAfterAnotherAndSideBySideGiveTheSamePictures) {
  // The code tables pass from one decoder of a thread to the next: every picture comes out as
  // from a fresh decoder, whatever was decoded before it or is decoding beside it.
  const std::vector<std::uint8_t> noise = Pixels(120, 100, 256, 5);  // 12-bit codes
  GifFrame large;
  large.width = 120;
  large.height = 100;
  large.pixels = noise;
  Bytes largeFile = GifFile(120, 100, GifTable(256), {large});
  GifFrame small;
  small.width = 23;
  small.height = 9;
  small.pixels = Pixels(23, 9, 4, 6);
  Bytes smallFile = GifFile(23, 9, GifTable(4), {small});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CDibImage first, second;
    ASSERT_TRUE(DecodeGif(first, largeFile)) << first.LastErrorText();
    ExpectPixels(first, 120, 100, noise);
    ASSERT_TRUE(DecodeGif(second, smallFile)) << second.LastErrorText();
    ExpectPixels(second, 23, 9, small.pixels);
  }
  // A decoder kept alive across another one's decodes keeps its own tables.
  auto kept = std::make_unique<LineByLineGif>();
  CDibMemFile smallStream(smallFile.Ptr(), smallFile.Len());
  ASSERT_TRUE(kept->Decode(&smallStream));
  ExpectPixels(*kept, 23, 9, small.pixels);
  CDibImage between;
  ASSERT_TRUE(DecodeGif(between, largeFile));
  CDibMemFile largeStream(largeFile.Ptr(), largeFile.Len());
  ASSERT_TRUE(kept->Decode(&largeStream));
  ExpectPixels(*kept, 120, 100, noise);
}

TEST(DibGifTest, InterlacedRowOrder) {
  // Ten rows of one pixel: the file's k-th row holds value k.
  GifFrame frame;
  frame.width = 1;
  frame.height = 10;
  frame.interlaced = true;
  for (int k = 0; k < 10; ++k) frame.pixels.push_back(static_cast<std::uint8_t>(k));
  // Two extra rows of data: more than the frame holds, dropped.
  frame.pixels.push_back(14);
  frame.pixels.push_back(15);
  Bytes file = GifFile(1, 10, GifTable(16), {frame});
  CDibImage image;
  ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
  const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(VisualIndex(image, 0, order[k]), k) << k;
}

TEST(DibGifTest, AnimationFramesComposedByDisposal) {
  // Screen 4 x 4; index 3 transparent. Frame 0 full screen (disposal 1: kept), frame 1 at (1, 1)
  // 2 x 2 (disposal 2: its rectangle back to the first transparent index), frame 2 at (0, 0) 1 x 1
  // (disposal 3: back to the saved frame), frame 3 at (3, 3) 1 x 1.
  std::vector<GifFrame> frames(4);
  frames[0].control = true;
  frames[0].disposal = 1;
  frames[0].delay = 10;
  frames[0].transIndex = 3;
  frames[0].width = frames[0].height = 4;
  frames[0].pixels = {0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 1, 2, 0, 1, 2, 0};
  frames[1].control = true;
  frames[1].disposal = 2;
  frames[1].delay = 20;
  frames[1].transIndex = 3;
  frames[1].left = frames[1].top = 1;
  frames[1].width = frames[1].height = 2;
  frames[1].pixels = {2, 3, 1, 1};
  frames[2].control = true;
  frames[2].disposal = 3;
  frames[2].delay = 30;
  frames[2].transIndex = 3;
  frames[2].width = frames[2].height = 1;
  frames[2].pixels = {1};
  frames[3].control = true;
  frames[3].delay = 40;
  frames[3].transIndex = 3;
  frames[3].left = frames[3].top = 3;
  frames[3].width = frames[3].height = 1;
  frames[3].pixels = {2};
  Bytes file = GifFile(4, 4, GifTable(4), frames);

  CDibImage image;
  ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();  // frame 0 only
  EXPECT_EQ(image.GetNumFrames(), 4);
  EXPECT_EQ(image.GetFrame(0), nullptr);

  CDibImage all;
  all.SetRetrieveAllFrames(true);
  all.SetFrame(3);
  ASSERT_TRUE(DecodeGif(all, file)) << all.LastErrorText();
  ASSERT_EQ(all.GetNumFrames(), 4);
  const int expected[4][16] = {
      // frame 0 over a background of 3s: its transparent pixel shows the background
      {0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 1, 2, 0, 1, 2, 0},
      // frame 1 over frame 0 (its own 3 is transparent)
      {0, 1, 2, 0, 1, 2, 0, 1, 2, 1, 1, 2, 0, 1, 2, 0},
      // disposal 2: frame 1's own rectangle back to the first transparent index, the rest of the
      // canvas as it was; then frame 2's pixel
      {1, 1, 2, 0, 1, 3, 3, 1, 2, 3, 3, 2, 0, 1, 2, 0},
      // disposal 3: back to the saved frame 0, then frame 3's pixel
      {0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 1, 2, 0, 1, 2, 2},
  };
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    const CDibImage* frame = all.GetFrame(f);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 4u);
    EXPECT_EQ(frame->GetHeight(), 4u);
    EXPECT_EQ(frame->GetFrameDelay(), static_cast<DWORD>(10 * (f + 1)));
    EXPECT_EQ(frame->GetTransIndex(), 3);
    EXPECT_FALSE(frame->GetRetrieveAllFrames());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(VisualIndex(*frame, i % 4, i / 4), expected[f][i]) << i;
  }
  // The object itself holds the last composed frame.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(VisualIndex(all, i % 4, i / 4), expected[3][i]) << i;
  EXPECT_EQ(all.GetFrameDelay(), 40u);

  // The picture loader's road: each frame copied into the object that owns the frame array.
  for (int f = 0; f < 4; ++f) {
    all.Copy(all.GetFrame(f), true, true, true);
    ASSERT_TRUE(all.IsValid());
    EXPECT_EQ(all.GetFrameDelay(), static_cast<DWORD>(10 * (f + 1)));
    EXPECT_EQ(all.GetNumFrames(), 4);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(VisualIndex(all, i % 4, i / 4), expected[f][i]) << f << " " << i;
  }

  // A frame beyond the count fails, and the caller learns the count.
  CDibImage beyond;
  beyond.SetFrame(5);
  EXPECT_FALSE(DecodeGif(beyond, file));
  EXPECT_EQ(beyond.GetNumFrames(), 4);
}

// Seeded animations on a 4-bit canvas of odd width (pixels share bytes), every disposal in random
// order over overlapping rectangles, against a plain model that keeps whole screens: the
// disposal road that saves and restores only changed rectangles gives the same frames.
TEST(DibGifTest, RandomDisposalsMatchAWholeScreenModel) {
  constexpr int kWidth = 13, kHeight = 7, kFrames = 12;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    std::vector<GifFrame> frames(kFrames);
    for (int f = 0; f < kFrames; ++f) {
      GifFrame& g = frames[static_cast<size_t>(f)];
      g.control = true;
      g.disposal = random.Below(4);
      g.transIndex = f == 0 ? 0 : random.Below(5) - 1;  // the first frame's 0 is the background
      g.left = random.Below(kWidth);
      g.top = random.Below(kHeight);
      g.width = 1 + random.Below(kWidth - g.left);
      g.height = 1 + random.Below(kHeight - g.top);
      g.pixels = Pixels(g.width, g.height, 4, seed * 100 + static_cast<std::uint32_t>(f));
    }
    Bytes file = GifFile(kWidth, kHeight, GifTable(4), frames);

    // The model: whole screens of indices.
    using Screen = std::vector<int>;
    Screen canvas(kWidth * kHeight, 0), saved = canvas;
    std::vector<Screen> expected;
    for (int f = 0; f < kFrames; ++f) {
      const GifFrame& g = frames[static_cast<size_t>(f)];
      if (f > 0) {
        const GifFrame& p = frames[static_cast<size_t>(f - 1)];
        if (p.disposal == 2) {
          for (int y = p.top; y < p.top + p.height; ++y)
            for (int x = p.left; x < p.left + p.width; ++x) canvas[y * kWidth + x] = 0;
        } else if (p.disposal == 3) {
          canvas = saved;
        }
      }
      for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
          const int index = g.pixels[static_cast<size_t>(y * g.width + x)];
          if (index != g.transIndex) canvas[(g.top + y) * kWidth + g.left + x] = index;
        }
      expected.push_back(canvas);
      if (g.disposal == 0 || g.disposal == 1) saved = canvas;
    }

    CDibImage all;
    all.SetRetrieveAllFrames(true);
    all.SetFrame(kFrames - 1);
    ASSERT_TRUE(DecodeGif(all, file)) << all.LastErrorText();
    for (int f = 0; f < kFrames; ++f) {
      const CDibImage* frame = all.GetFrame(f);
      ASSERT_NE(frame, nullptr);
      ASSERT_EQ(frame->GetBitCount(), 4);
      for (int i = 0; i < kWidth * kHeight; ++i)
        ASSERT_EQ(VisualIndex(*frame, i % kWidth, i / kWidth),
                  expected[static_cast<size_t>(f)][static_cast<size_t>(i)])
            << "frame " << f << " at " << i % kWidth << "," << i / kWidth;
    }
  }
}

TEST(DibGifTest, EightBitFramesComposeAroundTheirTransparentIndex) {
  // Both 8 bits a pixel: frame 1's index 200 is transparent, so frame 0 shows through there.
  std::vector<GifFrame> frames(2);
  frames[0].width = 3;
  frames[0].height = 2;
  frames[0].pixels = {10, 11, 12, 13, 14, 15};
  frames[1].control = true;
  frames[1].transIndex = 200;
  frames[1].width = 3;
  frames[1].height = 2;
  frames[1].pixels = {200, 50, 200, 51, 200, 52};
  Bytes file = GifFile(3, 2, GifTable(256), frames);
  CDibImage image;
  image.SetFrame(1);
  ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
  ASSERT_EQ(image.GetBitCount(), 8);
  const int expected[6] = {10, 50, 12, 51, 14, 52};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(VisualIndex(image, i % 3, i / 3), expected[i]) << i;
}

// Frame 0 (no transparent index) is cleared by its disposal 2, which gives the 8-bit canvas an
// alpha mask; frame 1, with a transparent index, paints three pixels there: those are opaque,
// the rest stays cleared.
TEST(DibGifTest, EightBitPixelsPaintedOverAClearedAreaAreOpaque) {
  std::vector<GifFrame> frames(2);
  frames[0].control = true;
  frames[0].disposal = 2;
  frames[0].width = 3;
  frames[0].height = 2;
  frames[0].pixels = {10, 11, 12, 13, 14, 15};
  frames[1].control = true;
  frames[1].transIndex = 200;
  frames[1].width = 3;
  frames[1].height = 2;
  frames[1].pixels = {200, 50, 200, 51, 200, 52};
  Bytes file = GifFile(3, 2, GifTable(256), frames);
  CDibImage image;
  image.SetFrame(1);
  ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
  ASSERT_EQ(image.GetBitCount(), 8);
  ASSERT_TRUE(image.AlphaIsValid());
  const int painted[6] = {-1, 50, -1, 51, -1, 52};
  for (int i = 0; i < 6; ++i) {
    const int x = i % 3, y = i / 3;
    const BYTE alpha = image.AlphaGet(x, 1 - y);
    if (painted[i] < 0) {
      EXPECT_EQ(alpha, 0) << "cleared " << i;
    } else {
      EXPECT_EQ(alpha, 255) << "painted " << i;
      EXPECT_EQ(VisualIndex(image, x, y), painted[i]) << i;
    }
  }
}

// Colours of a true-colour picture by letter, rows from the top; '.' is a transparent pixel.
const std::map<char, DibColor> kLetters = {
    {'R', MakeDibColor(255, 0, 0)},   {'G', MakeDibColor(0, 255, 0)},     {'B', MakeDibColor(0, 0, 255)},
    {'Y', MakeDibColor(255, 255, 0)}, {'C', MakeDibColor(0, 255, 255)},   {'M', MakeDibColor(255, 0, 255)},
    {'K', MakeDibColor(0, 0, 0)},     {'g', MakeDibColor(128, 128, 128)}, {'o', MakeDibColor(255, 128, 0)},
};

std::vector<std::uint8_t> Triples(const std::string& letters) {
  std::vector<std::uint8_t> table;
  for (char c : letters) {
    const DibColor colour = c == 'W' ? MakeDibColor(255, 255, 255) : kLetters.at(c);
    table.insert(table.end(), {colour.red, colour.green, colour.blue});
  }
  return table;
}

void ExpectColours(const CDibImage& image, const std::vector<std::string>& rows, bool trueColour = true) {
  if (trueColour) {
    ASSERT_EQ(image.GetBitCount(), 24);
  }
  ASSERT_EQ(image.GetHeight(), rows.size());
  const int height = static_cast<int>(rows.size());
  for (int y = 0; y < height; ++y) {
    ASSERT_EQ(image.GetWidth(), rows[y].size());
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
      const int row = height - 1 - y;
      const char want = rows[y][x];
      const BYTE alpha = image.AlphaIsValid() ? image.AlphaGet(x, row) : 255;
      if (want == '.') {
        EXPECT_EQ(alpha, 0) << x << "," << y;
        continue;
      }
      EXPECT_EQ(alpha, 255) << x << "," << y;
      EXPECT_EQ(image.GetPixelColor(x, row, false), kLetters.at(want)) << x << "," << y << " " << want;
    }
  }
}

// The composed frames side by side, each pixel a square of `scale`, transparent pixels as a
// gray checker: a strip a person can open.
void SaveFramesPng(const CDibImage& all, const std::string& name) {
  constexpr int scale = 24;
  const int count = all.GetNumFrames();
  const int w = static_cast<int>(all.GetWidth()), h = static_cast<int>(all.GetHeight());
  const int stripWidth = count * (w * scale + scale / 2);
  std::vector<std::uint8_t> rgba(static_cast<size_t>(stripWidth) * h * scale * 4, 255);
  for (int f = 0; f < count; ++f) {
    const CDibImage* frame = all.GetFrame(f);
    if (frame == nullptr) continue;
    for (int py = 0; py < h * scale; ++py)
      for (int px = 0; px < w * scale; ++px) {
        const int row = h - 1 - py / scale;
        DibColor c = frame->GetPixelColor(px / scale, row, false);
        if (frame->AlphaIsValid() && frame->AlphaGet(px / scale, row) == 0) {
          const BYTE checker = ((px / 6 + py / 6) & 1) ? 200 : 150;
          c = MakeDibColor(checker, checker, checker);
        }
        std::uint8_t* o =
            &rgba[(static_cast<size_t>(py) * stripWidth + f * (w * scale + scale / 2) + px) * 4];
        o[0] = c.red, o[1] = c.green, o[2] = c.blue;
      }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(stripWidth);
  image.height = static_cast<png_uint_32>(h * scale);
  image.format = PNG_FORMAT_RGBA;
  EXPECT_TRUE(
      png_image_write_to_file(&image, testsupport::TestOutputFile(name).c_str(), 0, rgba.data(), 0, nullptr));
}

TEST(DibGifTest, FramesWithTheirOwnPalettesComposeInTrueColour) {
  // Screen 4 x 3. Frame 0 (global table R G B W, W transparent, disposal 1) fills the screen;
  // frame 1 (its own table Y C M K, Y transparent, disposal 2) covers the lower right 3 x 2;
  // frame 2 (its own 2-entry table g o, opaque, disposal 3) the top left 2 x 1; frame 3 (the
  // global table again) one pixel. Composed in one index space, frame 1 would paint frame 0's
  // red, green and blue in its own yellow, cyan and magenta.
  std::vector<GifFrame> frames(4);
  frames[0].control = true;
  frames[0].disposal = 1;
  frames[0].delay = 5;
  frames[0].transIndex = 3;
  frames[0].width = 4, frames[0].height = 3;
  frames[0].pixels = {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1};
  frames[1].control = true;
  frames[1].disposal = 2;
  frames[1].delay = 6;
  frames[1].transIndex = 0;
  frames[1].left = 1, frames[1].top = 1;
  frames[1].width = 3, frames[1].height = 2;
  frames[1].localTable = Triples("YCMK");
  frames[1].pixels = {0, 1, 2, 3, 0, 1};
  frames[2].control = true;
  frames[2].disposal = 3;
  frames[2].delay = 7;
  frames[2].width = 2, frames[2].height = 1;
  frames[2].localTable = Triples("go");
  frames[2].pixels = {1, 0};
  frames[3].control = true;
  frames[3].delay = 8;
  frames[3].transIndex = 3;
  frames[3].left = 3, frames[3].top = 2;
  frames[3].pixels = {2};
  Bytes file = GifFile(4, 3, Triples("RGBW"), frames);

  const std::vector<std::vector<std::string>> expected = {
      {"RGB.", "GB.R", "B.RG"},
      // frame 1's transparent index shows frame 0 in frame 0's colours
      {"RGB.", "GBCM", "BKRC"},
      // disposal 2 cleared frame 1's rectangle to the transparent background
      {"ogB.", "G...", "B..."},
      // disposal 3 went back to frame 0
      {"RGB.", "GB.R", "B.RB"},
  };
  CDibImage all;
  all.SetRetrieveAllFrames(true);
  all.SetFrame(3);
  ASSERT_TRUE(DecodeGif(all, file)) << all.LastErrorText();
  ASSERT_EQ(all.GetNumFrames(), 4);
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    const CDibImage* frame = all.GetFrame(f);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->AlphaIsValid());
    EXPECT_EQ(frame->GetTransIndex(), -1);  // transparency is the alpha mask's
    EXPECT_EQ(frame->GetFrameDelay(), static_cast<DWORD>(5 + f));
    ExpectColours(*frame, expected[f]);
    // Each frame decoded alone is the same picture.
    CDibImage one;
    one.SetFrame(f);
    ASSERT_TRUE(DecodeGif(one, file)) << one.LastErrorText();
    ExpectColours(one, expected[f]);
  }
  ExpectColours(all, expected[3]);
  SaveFramesPng(all, "gif_own_palettes.png");

  // Without a transparent index in the first frame the canvas is opaque: no alpha mask.
  frames[0].transIndex = -1;
  Bytes opaque = GifFile(4, 3, Triples("RGBW"), frames);
  CDibImage second;
  second.SetFrame(1);
  ASSERT_TRUE(DecodeGif(second, opaque)) << second.LastErrorText();
  EXPECT_FALSE(second.AlphaIsValid());
  EXPECT_EQ(second.GetPixelColor(3, 2, false), MakeDibColor(255, 255, 255));  // frame 0's W
  EXPECT_EQ(second.GetPixelColor(1, 1, false), kLetters.at('B'));
}

TEST(DibGifTest, DisposalTwoClearsToTransparentWithoutATransparentIndex) {
  // No frame has a transparent index. Frame 0 fills the 4 x 3 screen (disposal 1), frame 1
  // covers the lower right 3 x 2 (disposal 2), frame 2 paints the top left pixel. Restoring to
  // the background leaves frame 1's rectangle transparent, as browsers show it: the composed
  // frame carries an alpha mask. Both canvases: one shared table (indexed), own tables (true
  // colour).
  for (const bool ownTables : {false, true}) {
    SCOPED_TRACE(ownTables ? "own tables" : "one table");
    std::vector<GifFrame> frames(3);
    frames[0].control = true;
    frames[0].disposal = 1;
    frames[0].width = 4, frames[0].height = 3;
    frames[0].pixels = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    frames[1].control = true;
    frames[1].disposal = 2;
    frames[1].left = 1, frames[1].top = 1;
    frames[1].width = 3, frames[1].height = 2;
    if (ownTables) frames[1].localTable = Triples("YCMK");
    frames[1].pixels = {1, 2, 1, 2, 1, 2};
    frames[2].control = true;
    frames[2].pixels = {2};
    Bytes file = GifFile(4, 3, Triples("RGBW"), frames);
    const std::vector<std::vector<std::string>> expected = {
        {"RGBR", "GBRG", "BRGB"},
        ownTables ? std::vector<std::string>{"RGBR", "GCMC", "BMCM"}
                  : std::vector<std::string>{"RGBR", "GGBG", "BBGB"},
        {"BGBR", "G...", "B..."},
    };
    CDibImage all;
    all.SetRetrieveAllFrames(true);
    all.SetFrame(2);
    ASSERT_TRUE(DecodeGif(all, file)) << all.LastErrorText();
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE(f);
      const CDibImage* frame = all.GetFrame(f);
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->GetBitCount(), ownTables ? 24 : 4);
      ExpectColours(*frame, expected[f], ownTables);
      CDibImage one;
      one.SetFrame(f);
      ASSERT_TRUE(DecodeGif(one, file)) << one.LastErrorText();
      ExpectColours(one, expected[f], ownTables);
    }
    EXPECT_TRUE(all.GetFrame(2)->AlphaIsValid());
    SaveFramesPng(all, ownTables ? "gif_disposal2_opaque_own_tables.png" : "gif_disposal2_opaque.png");
  }
}

// Composing costs screen pixels times frames: a file that claims more than the limit is refused
// before a canvas is made, with its own text; one at the limit decodes.
TEST(DibGifTest, ScreenTimesFramesIsLimited) {
  auto file = [](int width, int height, int count) {
    std::vector<GifFrame> frames(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      frames[static_cast<size_t>(i)].left = i % width;
      frames[static_cast<size_t>(i)].pixels = {static_cast<std::uint8_t>(i & 1)};
    }
    return GifFile(width, height, GifTable(2), frames);
  };
  struct Case {
    const char* name;
    int width, height, frames;
    std::uint64_t limit;
    bool ok;
  } cases[] = {
      {"at the limit", 10, 5, 2, 100, true},
      {"one frame over", 10, 5, 3, 100, false},
      {"one picture over", 11, 10, 1, 100, false},
      {"4096 x 4096 with 200 frames, default limit", 4096, 4096, 200, DibLimits{}.maxComposedPixels, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DibLimits limits;
    limits.maxComposedPixels = c.limit;
    ScopedLimits scoped(limits);
    Bytes bytes = file(c.width, c.height, c.frames);
    for (const bool all : {false, true}) {
      CDibImage image;
      image.SetRetrieveAllFrames(all);
      image.SetFrame(all ? c.frames - 1 : 0);
      EXPECT_EQ(DecodeGif(image, bytes), c.ok) << image.LastErrorText();
      EXPECT_EQ(image.IsValid(), c.ok);
      if (!c.ok) {
        EXPECT_STREQ(image.LastErrorText(), "GIF: the animation exceeds the pixel limit");
      }
    }
  }
}

TEST(DibGifTest, EveryTransparentIndexOfTheFirstFrameGivesTheTrueColourCanvasItsMask) {
  // Index 0 is the transparent index most files use; it must clear its pixels like any other.
  // Frame 1's own table makes the canvas true colour; it paints only the left pixel.
  for (int trans : {0, 1, 3}) {
    SCOPED_TRACE(trans);
    std::vector<GifFrame> frames(2);
    frames[0].control = true;
    frames[0].transIndex = trans;
    frames[0].width = 4;
    frames[0].pixels = {0, 1, 2, 3};
    frames[1].control = true;
    frames[1].localTable = Triples("CMKo");
    frames[1].pixels = {1};
    Bytes file = GifFile(4, 1, Triples("RGBY"), frames);
    std::string first = "RGBY";
    first[trans] = '.';
    std::string second = first;
    second[0] = 'M';
    for (int f = 0; f < 2; ++f) {
      CDibImage image;
      image.SetFrame(f);
      ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
      EXPECT_TRUE(image.AlphaIsValid());
      ExpectColours(image, {f == 0 ? first : second});
    }
  }
}

TEST(DibGifTest, OnlyTablesThatDifferMakeTrueColour) {
  // A local table equal to the global one keeps the picture indexed.
  std::vector<GifFrame> frames(2);
  frames[0].width = frames[0].height = 2;
  frames[0].pixels = {200, 201, 202, 203};
  frames[1].width = 1;
  frames[1].height = 2;
  frames[1].localTable = GifTable(256);
  frames[1].pixels = {1, 0};
  CDibImage same;
  same.SetFrame(1);
  Bytes sameFile = GifFile(2, 2, GifTable(256), frames);
  ASSERT_TRUE(DecodeGif(same, sameFile)) << same.LastErrorText();
  EXPECT_EQ(same.GetBitCount(), 8);
  const int indices[4] = {1, 201, 0, 203};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(VisualIndex(same, i % 2, i / 2), indices[i]) << i;

  // A 2-colour table over a 256-colour screen: the indices 0 and 1 mean other colours in the two
  // frames, so the canvas is true colour and each pixel keeps its own frame's colour.
  frames[1].localTable = {1, 2, 3, 4, 5, 6};
  Bytes smallFile = GifFile(2, 2, GifTable(256), frames);
  CDibImage small;
  small.SetFrame(1);
  ASSERT_TRUE(DecodeGif(small, smallFile)) << small.LastErrorText();
  ASSERT_EQ(small.GetBitCount(), 24);
  EXPECT_FALSE(small.AlphaIsValid());
  auto global = [](int i) { return MakeDibColor(10 * i & 0xFF, 255 - i, 3 * i & 0xFF); };
  const DibColor colours[4] = {MakeDibColor(4, 5, 6), global(201), MakeDibColor(1, 2, 3), global(203)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(small.GetPixelColor(i % 2, 1 - i / 2, false), colours[i]) << i;
}

TEST(DibGifTest, CodeSizesOutsideTheRangeLeaveTheFrameUndecoded) {
  for (int codeSize : {1, 10}) {
    GifFrame frame;
    frame.width = 3;
    frame.height = 2;
    frame.data = {static_cast<std::uint8_t>(codeSize), 2, 0x55, 0x55, 0};
    Bytes file = GifFile(3, 2, GifTable(4), {frame});
    CDibImage image;
    ASSERT_TRUE(DecodeGif(image, file)) << codeSize;
    ASSERT_TRUE(image.IsValid());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(VisualIndex(image, x, y), 0);
  }
}

TEST(DibGifTest, EmptyScreenTakesTheFirstFramesSize) {
  GifFrame frame;
  frame.width = 6;
  frame.height = 2;
  frame.pixels = Pixels(6, 2, 4, 2);
  Bytes file = GifFile(0, 0, GifTable(4), {frame});
  CDibImage image;
  ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
  ExpectPixels(image, 6, 2, frame.pixels);
}

TEST(DibGifTest, EmptyScreenSizeOnlyAnswersTheFirstFramesSize) {
  GifFrame frame;
  frame.width = 6;
  frame.height = 2;
  frame.pixels = Pixels(6, 2, 4, 2);
  for (bool global : {true, false}) {
    Bytes file = GifFile(0, 0, global ? GifTable(4) : std::vector<std::uint8_t>{}, {frame});
    CDibImage image;
    image.SetStopFlag(-1);
    ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetWidth(), 6u);
    EXPECT_EQ(image.GetHeight(), 2u);
  }
  // No frame at all: no size to answer.
  Bytes empty = GifFile(0, 0, GifTable(4), {});
  CDibImage none;
  none.SetStopFlag(-1);
  EXPECT_FALSE(DecodeGif(none, empty));
  EXPECT_STREQ(none.LastErrorText(), "CDibImage::Create : width and height must be greater than zero");

  // A screen empty in one direction only takes no size from its frames: none of them fits it.
  for (const auto& [width, height] : {std::pair{0, 2}, std::pair{6, 0}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    Bytes narrow = GifFile(width, height, GifTable(4), {frame});
    CDibImage probe;
    probe.SetStopFlag(-1);
    EXPECT_FALSE(DecodeGif(probe, narrow));
    CDibImage image;
    EXPECT_FALSE(DecodeGif(image, narrow));
    EXPECT_FALSE(image.IsValid());
  }
}

TEST(DibGifTest, FrameWiderThanTheScreenIsNoFrame) {
  // The second frame reaches past the 4 x 2 screen: decode and count both pass over it, so frame 1
  // is the third in the file.
  std::vector<GifFrame> frames(3);
  for (GifFrame& f : frames) {
    f.width = 4;
    f.height = 2;
  }
  frames[0].pixels = std::vector<std::uint8_t>(8, 1);
  frames[1].left = 1;
  frames[1].pixels = std::vector<std::uint8_t>(8, 2);
  frames[2].pixels = std::vector<std::uint8_t>(8, 3);
  Bytes file = GifFile(4, 2, GifTable(4), frames);
  CDibImage image;
  image.SetFrame(1);
  ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetNumFrames(), 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(VisualIndex(image, i % 4, i / 4), 3) << i;
  image.SetFrame(2);
  EXPECT_FALSE(DecodeGif(image, file));
}

TEST(DibGifTest, FrameCountAndKeptFramesAreLimited) {
  // Three 16 x 16 frames; each kept frame counts 40 + 1024 + 256 bytes.
  std::vector<GifFrame> frames(3);
  for (GifFrame& f : frames) {
    f.width = f.height = 16;
    f.pixels = Pixels(16, 16, 4, 9);
  }
  Bytes file = GifFile(16, 16, GifTable(4), frames);
  struct Case {
    const char* name;
    std::int32_t maxFrames;
    std::uint64_t maxKept;
    bool all;
    const char* error;
  } cases[] = {
      {"within both", 3, 3 * 1320, true, ""},
      {"one frame too many", 2, 1ull << 20, false, "GIF: too many frames"},
      {"kept frames one byte over", 3, 3 * 1320 - 1, true, "GIF: the frames exceed the memory limit"},
      {"nothing kept: no total", 3, 1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DibLimits limits;
    limits.maxFrames = c.maxFrames;
    limits.maxKeptFrameBytes = c.maxKept;
    ScopedLimits scoped(limits);
    CDibImage image;
    image.SetRetrieveAllFrames(c.all);
    image.SetFrame(c.all ? 2 : 0);
    EXPECT_EQ(DecodeGif(image, file), c.error[0] == 0);
    EXPECT_STREQ(image.LastErrorText(), c.error);
    EXPECT_EQ(image.IsValid(), c.error[0] == 0);
    if (c.all && c.error[0] == 0) {
      EXPECT_NE(image.GetFrame(2), nullptr);
    }
  }
}

TEST(DibGifTest, DisposalOnAScreenTooLargeToMakeEndsAtOnce) {
  // A 65535 x 65535 screen beyond the picture limit: no canvas is made. Frame 0 covers the whole
  // screen and asks for disposal 2; clearing its rectangle walked all 2^32 of its pixels on the
  // missing canvas (a fuzzer's 444-byte file, now in the corpus, took many seconds). Only the
  // part on a canvas is cleared now. Nothing but the time shows the difference: this case runs
  // the road under the sanitizers.
  std::vector<GifFrame> frames(2);
  frames[0].control = true;
  frames[0].disposal = 2;
  frames[0].transIndex = 0;
  frames[0].width = frames[0].height = 65535;
  frames[0].data = {2, 2, 0x4C, 0x01, 0};  // clear, 1, end: one pixel of data
  frames[1].control = true;
  frames[1].pixels = {1};
  Bytes file = GifFile(65535, 65535, GifTable(4), frames);
  DibLimits limits;
  limits.maxPictureBytes = 1u << 20;
  ScopedLimits scoped(limits);
  CDibImage image;
  image.SetFrame(1);
  DecodeGif(image, file);
  EXPECT_FALSE(image.IsValid());
}

TEST(DibGifTest, TruncatedAndGarbageData) {
  // Large enough for several data sub-blocks.
  const int width = 64, height = 32;
  GifFrame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels = Pixels(width, height, 16, 4);
  Bytes full = GifFile(width, height, GifTable(16), {frame});
  // Cut inside the data: the rows delivered are there, the rest stays zero.
  std::vector<std::uint8_t> cut(full.Data().begin(), full.Data().end() - 30);
  CDibImage image;
  ASSERT_TRUE(image.Decode(cut.data(), static_cast<DWORD>(cut.size()), DIBIMAGE_FORMAT_GIF));
  EXPECT_EQ(VisualIndex(image, 0, 0), frame.pixels[0]);
  EXPECT_EQ(VisualIndex(image, width - 1, height - 1), 0);

  // Cut inside the global colour table (16 entries after the 13-byte header): nothing to show.
  CDibImage noTable;
  EXPECT_FALSE(noTable.Decode(full.Ptr(), 13 + 3 * 16 - 1, DIBIMAGE_FORMAT_GIF));
  EXPECT_FALSE(noTable.IsValid());

  // Every prefix: no crash, no read or write out of bounds.
  for (size_t length = 0; length < full.Size(); ++length) {
    CDibImage any;
    any.Decode(full.Ptr(), static_cast<DWORD>(length), DIBIMAGE_FORMAT_GIF);
  }

  // Codes the table does not hold in the first frame: the file is refused, even when a later
  // frame is asked for; the frame count is still known.
  GifFrame garbage;
  garbage.width = width;
  garbage.height = height;
  garbage.data = {4, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  GifFrame good = frame;
  Bytes mixed = GifFile(width, height, GifTable(16), {garbage, good});
  CDibImage second;
  second.SetFrame(1);
  EXPECT_FALSE(DecodeGif(second, mixed));
  EXPECT_STREQ(second.LastErrorText(), "GIF: LZW code not defined");
  EXPECT_EQ(second.GetNumFrames(), 2);

  // Random code streams: whatever the table becomes, the decoder ends.
  Random random(99);
  for (int round = 0; round < 200; ++round) {
    GifFrame noise;
    noise.width = 1 + random.Below(40);
    noise.height = 1 + random.Below(40);
    noise.data.push_back(static_cast<std::uint8_t>(2 + random.Below(7)));
    for (int block = 0; block < 4; ++block) {
      noise.data.push_back(255);
      for (int i = 0; i < 255; ++i) noise.data.push_back(static_cast<std::uint8_t>(random.Next()));
    }
    noise.data.push_back(0);
    Bytes file = GifFile(noise.width, noise.height, GifTable(256), {noise});
    CDibImage any;
    if (!DecodeGif(any, file)) {
      EXPECT_STREQ(any.LastErrorText(), "GIF: LZW code not defined");
    }
  }
}

// Bytes the decoder passes over between frames are scanned a chunk at a time: the frame after
// them is found, and read from its first byte, wherever the run ends against the chunks read.
TEST(DibGifTest, FramesAfterRunsOfBytesPassedOverAreFound) {
  const int width = 6, height = 5;
  GifFrame first, second;
  first.width = second.width = width;
  first.height = second.height = height;
  first.pixels = Pixels(width, height, 4, 7);
  second.pixels = Pixels(width, height, 4, 8);
  for (const int run : {0, 1, 62, 63, 64, 65, 127, 300}) {
    SCOPED_TRACE(run);
    // Bytes no block consumes after the first frame's data, then a zero: the next introducer.
    std::vector<std::uint8_t> filler(static_cast<size_t>(run), 0x01);
    filler.push_back(0);
    GifFrame padded = first;
    padded.data = LzwEncode(first.pixels, 2);
    padded.data.insert(padded.data.end(), filler.begin(), filler.end());
    Bytes file = GifFile(width, height, GifTable(4), {padded, second});
    CDibImage image;
    image.SetFrame(1);
    ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetNumFrames(), 2);
    ExpectPixels(image, width, height, second.pixels);

    // A frame of undefined codes is passed over to the image separator after the run: it is
    // still counted, and so is the frame after it.
    GifFrame damaged = first;
    damaged.data = {2, 2, 0xCC, 0x0B, 0};  // clear, 1, then 7 past the next free slot
    damaged.data.insert(damaged.data.end(), filler.begin(), filler.end());
    Bytes damagedFile = GifFile(width, height, GifTable(4), {damaged, second});
    CDibImage refused;
    EXPECT_FALSE(DecodeGif(refused, damagedFile));
    EXPECT_EQ(refused.GetNumFrames(), 2);
  }
}

TEST(DibGifTest, AFrameCountedPastItsClearCodesEndsWhereItsDataEnds) {
  // The frames are counted before any is decoded, each frame's codes read without a table: a clear
  // code inside the first frame, once its codes are 12 bits wide, takes them back to 9. Read on at
  // 12 bits, its codes would end somewhere else, and the second frame be missed or misplaced.
  const int width = 120, height = 100;
  GifFrame noise, second;
  noise.width = second.width = width;
  noise.height = second.height = height;
  const std::vector<std::uint8_t> noisePixels = Pixels(width, height, 256, 11);
  int largest = 0;
  noise.data = LzwEncode(noisePixels, 8, true, &largest);
  ASSERT_EQ(largest, 12);
  second.pixels = Pixels(width, height, 256, 12);
  Bytes file = GifFile(width, height, GifTable(256), {noise, second});
  CDibImage image;
  image.SetFrame(1);
  ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetNumFrames(), 2);
  ExpectPixels(image, width, height, second.pixels);
}

TEST(DibGifTest, UndefinedCodesAreRefusedByBothDecoders) {
  // Minimum code size 2: clear 4, end 5, first free 6, codes of 3 bits, least significant first.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    bool ok;
  } cases[] = {
      {"clear, then 7 before anything is defined", {2, 2, 0x7C, 0x01, 0}, false},
      {"clear, 1, then 7 past the next free slot 6", {2, 2, 0xCC, 0x0B, 0}, false},
      {"clear, 1, then 6: the next free slot itself", {2, 2, 0x8C, 0x0B, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifFrame frame;
    frame.width = 3;
    frame.height = 1;
    frame.data = c.data;
    Bytes file = GifFile(3, 1, GifTable(4), {frame});
    CDibImage whole;
    auto lines = std::make_unique<LineByLineGif>();
    CDibMemFile stream(file.Ptr(), file.Len());
    EXPECT_EQ(DecodeGif(whole, file), c.ok);
    EXPECT_EQ(lines->Decode(&stream), c.ok);
    if (c.ok) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(VisualIndex(whole, x, 0), 1);
      for (int x = 0; x < 3; ++x) EXPECT_EQ(VisualIndex(*lines, x, 0), 1);
    } else {
      EXPECT_STREQ(whole.LastErrorText(), "GIF: LZW code not defined");
      EXPECT_STREQ(lines->LastErrorText(), "GIF: LZW code not defined");
    }
  }
}

TEST(DibGifTest, ExtensionsBeforeTheFirstFrame) {
  GifFrame frame;
  frame.width = frame.height = 2;
  frame.pixels = {1, 2, 3, 0};
  // A comment and a looping application extension are read and passed over.
  std::vector<std::uint8_t> extensions = {0x21, 0xFE, 5,   'h', 'e', 'l', 'l', 'o', 0,   0x21,
                                          0xFF, 11,   'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                          '2',  '.',  '0', 3,   1,   5,   0,   0};
  Bytes file = GifFile(2, 2, GifTable(4), {frame}, extensions);
  auto decoder = std::make_unique<CDibImageGIF>();  // large: on the heap
  CDibMemFile stream(file.Ptr(), file.Len());
  ASSERT_TRUE(decoder->Decode(&stream));
  EXPECT_STREQ(decoder->Comment(), "hello");
  EXPECT_EQ(decoder->LoopCount(), 5);
  ExpectPixels(*decoder, 2, 2, frame.pixels);

  // A looping block's data too short to hold a count sets none.
  const std::vector<std::uint8_t> shortLoop = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A',
                                               'P',  'E',  '2', '.', '0', 2,   1,   5,   0};
  Bytes shortFile = GifFile(2, 2, GifTable(4), {frame}, shortLoop);
  auto shortDecoder = std::make_unique<CDibImageGIF>();
  CDibMemFile shortStream(shortFile.Ptr(), shortFile.Len());
  ASSERT_TRUE(shortDecoder->Decode(&shortStream));
  EXPECT_EQ(shortDecoder->LoopCount(), 0);

  // An application block of another size, or an empty comment, ends the loop there: the answer
  // is still true, with no picture.
  for (const std::vector<std::uint8_t>& bad :
       {std::vector<std::uint8_t>{0x21, 0xFF, 10, 0}, std::vector<std::uint8_t>{0x21, 0xFE, 0}}) {
    Bytes badFile = GifFile(2, 2, GifTable(4), {frame}, bad);
    CDibImage image;
    EXPECT_TRUE(DecodeGif(image, badFile));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetNumFrames(), 1);
  }
}

TEST(DibGifTest, TrueColourMode) {
  // No global table and a first frame smaller than the screen in both directions, two frames:
  // every frame is painted in true colour onto one screen-size picture.
  std::vector<GifFrame> frames(2);
  frames[0].width = frames[0].height = 2;
  frames[0].localTable = GifTable(4);
  frames[0].pixels = {1, 2, 3, 0};
  frames[1].left = frames[1].top = 2;
  frames[1].width = frames[1].height = 1;
  frames[1].localTable = GifTable(4);
  frames[1].pixels = {3};
  Bytes file = GifFile(3, 3, {}, frames);
  CDibImage image;
  ASSERT_TRUE(DecodeGif(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 24);
  EXPECT_EQ(image.GetWidth(), 3u);
  EXPECT_EQ(image.GetPixelColor(1, 2, false), MakeDibColor(20, 253, 6));  // frame 0 (1, 0): index 2
  EXPECT_EQ(image.GetPixelColor(2, 0, false), MakeDibColor(30, 252, 9));  // frame 1 at (2, 2)
}

TEST(DibGifTest, SignatureSizeOnlyAndDetect) {
  GifFrame frame;
  frame.width = 3;
  frame.height = 2;
  frame.pixels = Pixels(3, 2, 4, 1);
  Bytes file = GifFile(30, 20, GifTable(4), {frame});
  CDibImage sizeOnly;
  sizeOnly.SetStopFlag(-1);
  ASSERT_TRUE(DecodeGif(sizeOnly, file));
  EXPECT_EQ(sizeOnly.GetWidth(), 30u);
  EXPECT_EQ(sizeOnly.GetHeight(), 20u);
  CDibImage detected;
  ASSERT_TRUE(DecodeGif(detected, file, DIBIMAGE_FORMAT_UNKNOWN)) << detected.LastErrorText();
  EXPECT_EQ(detected.GetType(), DIBIMAGE_FORMAT_GIF);
  file.Data()[3] = '7';  // "GIF7"
  CDibImage wrong;
  EXPECT_FALSE(DecodeGif(wrong, file));
  EXPECT_STREQ(wrong.LastErrorText(), "");
}

}  // namespace
