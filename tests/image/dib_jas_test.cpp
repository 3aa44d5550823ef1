#include "image/dib_jas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tests/image/image_bytes.h"
#include "tests/image/j2k_bytes.h"

namespace {

using imagetest::J2kFile;
using imagetest::J2kPicture;

bool DecodeJas(CDibImage& image, std::vector<std::uint8_t>& bytes, DWORD id) {
  return image.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), id);
}

int PatternSample(int c, int x, int y) { return (x * 13 + y * 29 + c * 71) & 0xFF; }

DibColor Visual(const CDibImage& image, int x, int y) {
  return image.GetPixelColor(x, static_cast<int>(image.GetHeight()) - 1 - y, false);
}

TEST(DibJasTest, LosslessRgbJp2AndCodeStreamAreExact) {
  struct Case {
    bool jp2;
    DWORD askedId;
    DWORD expectedId;
  } cases[] = {{true, DIBIMAGE_FORMAT_JP2, DIBIMAGE_FORMAT_JP2},
               {true, DIBIMAGE_FORMAT_JPC, DIBIMAGE_FORMAT_JP2},  // the file decides
               {false, DIBIMAGE_FORMAT_JPC, DIBIMAGE_FORMAT_JPC},
               {false, DIBIMAGE_FORMAT_UNKNOWN, DIBIMAGE_FORMAT_JPC},
               {true, DIBIMAGE_FORMAT_UNKNOWN, DIBIMAGE_FORMAT_JP2}};
  for (const Case& c : cases) {
    J2kPicture picture;
    picture.jp2 = c.jp2;
    std::vector<std::uint8_t> file = J2kFile(picture, PatternSample);
    ASSERT_FALSE(file.empty());
    CDibImage image;
    ASSERT_TRUE(DecodeJas(image, file, c.askedId)) << image.LastErrorText();
    EXPECT_EQ(image.GetType(), c.expectedId);
    ASSERT_EQ(image.GetWidth(), 16u);
    ASSERT_EQ(image.GetHeight(), 8u);
    EXPECT_EQ(image.GetBitCount(), 24);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(Visual(image, x, y), MakeDibColor(static_cast<BYTE>(PatternSample(0, x, y)),
                                                    static_cast<BYTE>(PatternSample(1, x, y)),
                                                    static_cast<BYTE>(PatternSample(2, x, y))))
            << x << "," << y;
  }
}

TEST(DibJasTest, ChannelDefinitionsThatReorderComponentsStayInBounds) {
  // Component 1 is subsampled; the box says component 0 is green and component 1 red, so the
  // decoder swaps them and the smaller one lands first. Every size is taken after decoding.
  J2kPicture picture;
  picture.components[1].dx = picture.components[1].dy = 2;
  std::vector<std::uint8_t> plain = J2kFile(picture, PatternSample);
  std::vector<std::uint8_t> file =
      imagetest::WithChannelDefinitions(plain, {{0, 0, 2}, {1, 0, 1}, {2, 0, 3}});
  ASSERT_FALSE(file.empty());
  CDibImage image;
  if (DecodeJas(image, file, DIBIMAGE_FORMAT_JP2)) {
    EXPECT_LE(image.GetWidth(), 16u);
    for (int y = 0; y < static_cast<int>(image.GetHeight()); ++y)
      for (int x = 0; x < static_cast<int>(image.GetWidth()); ++x) Visual(image, x, y);
  } else {
    EXPECT_STRNE(image.LastErrorText(), "");
  }
  // Without the swap the same picture decodes at its full size.
  CDibImage straight;
  ASSERT_TRUE(DecodeJas(straight, plain, DIBIMAGE_FORMAT_JP2)) << straight.LastErrorText();
  EXPECT_EQ(straight.GetWidth(), 16u);
}

TEST(DibJasTest, AlphaComponentIsKept) {
  for (bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "marked in the channel definitions" : "the fourth of four");
    J2kPicture picture;
    picture.components.push_back({});
    picture.components[3].alpha = marked;
    std::vector<std::uint8_t> file = J2kFile(picture, PatternSample);
    ASSERT_FALSE(file.empty());
    CDibImage image;
    ASSERT_TRUE(DecodeJas(image, file, DIBIMAGE_FORMAT_JP2)) << image.LastErrorText();
    ASSERT_TRUE(image.AlphaIsValid());
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(image.AlphaGet(x, 7 - y), PatternSample(3, x, y)) << x << "," << y;
        ASSERT_EQ(Visual(image, x, y), MakeDibColor(static_cast<BYTE>(PatternSample(0, x, y)),
                                                    static_cast<BYTE>(PatternSample(1, x, y)),
                                                    static_cast<BYTE>(PatternSample(2, x, y))));
      }
  }
}

TEST(DibJasTest, SixteenBitRgbIsShiftedByEight) {
  J2kPicture picture;
  for (auto& comp : picture.components) comp.prec = 16;
  auto sample = [](int c, int x, int y) { return (x * 4000 + y * 700 + c * 9000) & 0xFFFF; };
  std::vector<std::uint8_t> file = J2kFile(picture, sample);
  CDibImage image;
  ASSERT_TRUE(DecodeJas(image, file, DIBIMAGE_FORMAT_JP2)) << image.LastErrorText();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(Visual(image, x, y),
                MakeDibColor(static_cast<BYTE>(sample(0, x, y) >> 8), static_cast<BYTE>(sample(1, x, y) >> 8),
                             static_cast<BYTE>(sample(2, x, y) >> 8)));
}

TEST(DibJasTest, TwoComponentsAreGrayFramesEachByItsOwnPrecision) {
  J2kPicture picture;
  picture.jp2 = false;
  picture.colorSpace = OPJ_CLRSPC_GRAY;
  picture.components = {{1, 1, 8, false}, {1, 1, 10, true}};
  auto sample = [](int c, int x, int y) { return c == 0 ? x * 10 + y : (x - 8) * 60 + y; };  // -480 .. 427
  std::vector<std::uint8_t> file = J2kFile(picture, sample);
  for (int frame = 0; frame < 2; ++frame) {
    CDibImage image;
    image.SetFrame(frame);
    ASSERT_TRUE(DecodeJas(image, file, DIBIMAGE_FORMAT_JPC)) << image.LastErrorText();
    EXPECT_EQ(image.GetNumFrames(), 2);
    EXPECT_EQ(image.GetBitCount(), 8);
    EXPECT_TRUE(image.HasGrayRamp());
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        // The signed 10-bit samples are offset by 512 and then shifted by 2.
        const int expected = frame == 0 ? sample(0, x, y) : (sample(1, x, y) + 512) >> 2;
        ASSERT_EQ(image.GetPixelIndex(x, 7 - y), expected) << frame << ": " << x << "," << y;
      }
    }
  }
  CDibImage beyond;
  beyond.SetFrame(2);
  EXPECT_FALSE(DecodeJas(beyond, file, DIBIMAGE_FORMAT_JPC));
  EXPECT_STREQ(beyond.LastErrorText(), "wrong frame!");
}

TEST(DibJasTest, SyccWithSubsampledChromaBecomesRgb) {
  J2kPicture picture;
  picture.colorSpace = OPJ_CLRSPC_SYCC;
  picture.components = {{1, 1, 8, false}, {2, 2, 8, false}, {2, 2, 8, false}};
  // Luma a gradient; chroma neutral except one 2 x 2 block with red chroma.
  auto sample = [](int c, int x, int y) {
    if (c == 0) return 40 + x * 8 + y * 4;
    if (c == 2 && x == 3 && y == 1) return 128 + 50;
    return 128;
  };
  std::vector<std::uint8_t> file = J2kFile(picture, sample);
  CDibImage image;
  ASSERT_TRUE(DecodeJas(image, file, DIBIMAGE_FORMAT_JP2)) << image.LastErrorText();
  ASSERT_EQ(image.GetWidth(), 16u);
  ASSERT_EQ(image.GetBitCount(), 24);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int luma = sample(0, x, y);
      const DibColor c = Visual(image, x, y);
      if (x / 2 == 3 && y / 2 == 1) {  // the red block covers its 2 x 2 pixels
        EXPECT_NEAR(c.red, luma + 1.402 * 50, 1) << x << "," << y;
        EXPECT_NEAR(c.green, luma - 0.714 * 50, 1) << x << "," << y;
        EXPECT_EQ(c.blue, luma) << x << "," << y;
      } else {
        EXPECT_EQ(c, MakeDibColor(static_cast<BYTE>(luma), static_cast<BYTE>(luma), static_cast<BYTE>(luma)))
            << x << "," << y;
      }
    }
  }
}

// Colour of fewer than 8 bits fills the whole byte (the largest sample is full intensity), in the
// sYCC road as in the RGB one: otherwise such a picture comes out dark.
TEST(DibJasTest, ColourBelowEightBitsIsSpreadOverTheByte) {
  struct Case {
    const char* name;
    OPJ_COLOR_SPACE space;
    std::uint32_t prec;
  };
  for (const Case& c : {Case{"sYCC, 4 bits", OPJ_CLRSPC_SYCC, 4}, Case{"sRGB, 5 bits", OPJ_CLRSPC_SRGB, 5}}) {
    SCOPED_TRACE(c.name);
    J2kPicture picture;
    picture.colorSpace = c.space;
    picture.components = {{1, 1, c.prec, false}, {1, 1, c.prec, false}, {1, 1, c.prec, false}};
    const int upper = (1 << c.prec) - 1;
    const bool sycc = c.space == OPJ_CLRSPC_SYCC;
    auto level = [upper](int x, int y) { return (x + y * 16) % (upper + 1); };
    // sYCC: a luma ramp with neutral chroma (gray); RGB: red rises, green falls, blue full.
    auto sample = [&](int comp, int x, int y) {
      if (sycc) return comp == 0 ? level(x, y) : 1 << (c.prec - 1);
      return comp == 0 ? level(x, y) : comp == 1 ? upper - level(x, y) : upper;
    };
    std::vector<std::uint8_t> file = J2kFile(picture, sample);
    CDibImage image;
    ASSERT_TRUE(DecodeJas(image, file, DIBIMAGE_FORMAT_JP2)) << image.LastErrorText();
    ASSERT_EQ(image.GetBitCount(), 24);
    auto spread = [upper](int v) { return static_cast<BYTE>(v * 255 / upper); };
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int v = level(x, y);
        const DibColor expected = sycc ? MakeDibColor(spread(v), spread(v), spread(v))
                                       : MakeDibColor(spread(v), spread(upper - v), 255);
        ASSERT_EQ(Visual(image, x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(DibJasTest, SizeOnlyFromTheHeader) {
  J2kPicture picture;
  picture.width = 20;
  picture.height = 12;
  for (bool jp2 : {true, false}) {
    picture.jp2 = jp2;
    std::vector<std::uint8_t> file = J2kFile(picture, PatternSample);
    CDibImage probe;
    probe.SetStopFlag(-1);
    ASSERT_TRUE(DecodeJas(probe, file, DIBIMAGE_FORMAT_JP2));
    EXPECT_EQ(probe.GetWidth(), 20u);
    EXPECT_EQ(probe.GetHeight(), 12u);
    EXPECT_EQ(probe.GetType(), jp2 ? DIBIMAGE_FORMAT_JP2 : DIBIMAGE_FORMAT_JPC);
    EXPECT_FALSE(probe.IsValid());
  }
}

TEST(DibJasTest, GarbageAndTruncatedFilesFail) {
  std::vector<std::uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  CDibImage image;
  EXPECT_FALSE(DecodeJas(image, garbage, DIBIMAGE_FORMAT_JP2));
  EXPECT_STREQ(image.LastErrorText(), "error: unknowm format");

  J2kPicture picture;
  for (bool jp2 : {true, false}) {
    picture.jp2 = jp2;
    std::vector<std::uint8_t> file = J2kFile(picture, PatternSample);
    for (size_t keep : {size_t{14}, size_t{60}, file.size() / 2}) {
      std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
      CDibImage broken;
      const bool ok = DecodeJas(broken, cut, DIBIMAGE_FORMAT_JP2);
      // The library may fill what is missing of a cut code stream; where it fails it says why.
      if (!ok) {
        EXPECT_GT(std::strlen(broken.LastErrorText()), 0u) << keep;
        EXPECT_FALSE(broken.IsValid());
      }
    }
  }
}

// A field of the size segment: its offset from the start of the code stream, its width in bytes
// and its value (big-endian).
struct SizField {
  size_t offset;
  int bytes;
  std::uint32_t value;
};

// The file with fields of its size segment replaced; empty when it has no code stream.
std::vector<std::uint8_t> WithFields(std::vector<std::uint8_t> file, std::initializer_list<SizField> fields) {
  const std::uint8_t start[4] = {0xFF, 0x4F, 0xFF, 0x51};
  for (size_t at = 0; at + 42 <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, start, sizeof start) != 0) continue;
    for (const SizField& f : fields)
      for (int i = 0; i < f.bytes; ++i)
        file[at + f.offset + i] = static_cast<std::uint8_t>(f.value >> (8 * (f.bytes - 1 - i)));
    return file;
  }
  return {};
}

// The file with its size segment's image and tile sizes replaced.
std::vector<std::uint8_t> WithSizes(std::vector<std::uint8_t> file, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t tileWidth, std::uint32_t tileHeight) {
  return WithFields(std::move(file),
                    {{8, 4, width}, {12, 4, height}, {24, 4, tileWidth}, {28, 4, tileHeight}});
}

// How a JP2 file holds its code stream: as the encoder wrote it, behind an empty box or an empty
// box whose length is given in the 64-bit form, or in a box of 64-bit length itself.
enum class Jp2Boxes { kAsWritten, kEmptyBoxBefore, kLongEmptyBoxBefore, kLongLength };

std::vector<std::uint8_t> Reboxed(const std::vector<std::uint8_t>& file, Jp2Boxes boxes) {
  if (boxes == Jp2Boxes::kAsWritten) return file;
  auto big32 = [&](size_t at) {
    return std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 |
           std::uint32_t{file[at + 2]} << 8 | file[at + 3];
  };
  for (size_t at = 0; at + 8 <= file.size();) {
    const std::uint32_t length = big32(at);
    if (std::memcmp(file.data() + at + 4, "jp2c", 4) != 0) {
      if (length < 8) return {};
      at += length;
      continue;
    }
    std::vector<std::uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
    if (boxes == Jp2Boxes::kEmptyBoxBefore) {
      const std::uint8_t empty[8] = {0, 0, 0, 8, 'f', 'r', 'e', 'e'};
      out.insert(out.end(), empty, empty + 8);
      out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    } else if (boxes == Jp2Boxes::kLongEmptyBoxBefore) {
      const std::uint8_t empty[16] = {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 16};
      out.insert(out.end(), empty, empty + 16);
      out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    } else {
      const std::uint64_t longLength = 16 + (file.size() - at - 8);
      const std::uint8_t head[8] = {0, 0, 0, 1, 'j', 'p', '2', 'c'};
      out.insert(out.end(), head, head + 8);
      for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(longLength >> (8 * i)));
      out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8), file.end());
    }
    return out;
  }
  return {};
}

TEST(DibJasTest, ASizeSegmentPastTheLimitsIsRefusedBeforeTheLibraryReadsIt) {
  const struct {
    const char* name;
    std::uint32_t width, height, tileWidth, tileHeight;
    const char* error;
  } cases[] = {
      // 16,393 tiles of 16 x 8: seconds in the library's header reader.
      {"tiles", 262282, 8, 16, 8, "error: too many tiles"},
      // One tile whose three components hold 4.8 billion samples.
      {"samples", 40000, 40000, 40000, 40000, "error: too many samples"},
  };
  // The size segment is found in a bare code stream and through a JP2 file's boxes, whatever
  // boxes lie before it and however its box gives its length.
  const struct {
    const char* name;
    bool jp2;
    Jp2Boxes boxes;
  } containers[] = {
      {"code stream", false, Jp2Boxes::kAsWritten},
      {"jp2", true, Jp2Boxes::kAsWritten},
      {"jp2 with an empty box before the code stream", true, Jp2Boxes::kEmptyBoxBefore},
      {"jp2 with an empty box of 64-bit length before the code stream", true, Jp2Boxes::kLongEmptyBoxBefore},
      {"jp2 whose code stream box has a 64-bit length", true, Jp2Boxes::kLongLength},
  };
  J2kPicture picture;
  for (const auto& container : containers) {
    picture.jp2 = container.jp2;
    const std::vector<std::uint8_t> plain = Reboxed(J2kFile(picture, PatternSample), container.boxes);
    ASSERT_FALSE(plain.empty()) << container.name;
    {
      // The container itself is sound: the picture as written decodes.
      std::vector<std::uint8_t> file = plain;
      CDibImage image;
      EXPECT_TRUE(DecodeJas(image, file, DIBIMAGE_FORMAT_JP2))
          << container.name << ": " << image.LastErrorText();
    }
    for (const auto& c : cases) {
      std::vector<std::uint8_t> file = WithSizes(plain, c.width, c.height, c.tileWidth, c.tileHeight);
      ASSERT_FALSE(file.empty());
      CDibImage probe;
      probe.SetStopFlag(-1);
      EXPECT_FALSE(DecodeJas(probe, file, DIBIMAGE_FORMAT_JP2)) << c.name;
      EXPECT_STREQ(probe.LastErrorText(), c.error) << c.name << ", " << container.name;
      CDibImage image;
      EXPECT_FALSE(DecodeJas(image, file, DIBIMAGE_FORMAT_JP2)) << c.name;
      EXPECT_STREQ(image.LastErrorText(), c.error) << c.name << ", " << container.name;
      EXPECT_FALSE(image.IsValid());
    }
  }
}

TEST(DibJasTest, ASizeSegmentWithoutAreaOrTileSizeIsLeftToTheLibrary) {
  // The many tiles or samples above, with one field that makes the segment meaningless: the check
  // does no arithmetic on it (no division by a zero tile size or subsampling, no difference that
  // wraps), and the library refuses the file with its own text.
  const struct {
    const char* name;
    bool manyTiles;  // else one tile of 4.8 billion samples
    SizField field;
  } cases[] = {
      {"tile width 0", true, {24, 4, 0}},
      {"tile height 0", true, {28, 4, 0}},
      {"image starting at its right edge", true, {16, 4, 262282}},
      {"image starting at its bottom edge", true, {20, 4, 8}},
      {"tile grid starting right of the image", true, {32, 4, 1}},
      {"tile grid starting below the image", true, {36, 4, 1}},
      {"a component's horizontal subsampling 0", false, {43, 1, 0}},
      {"a component's vertical subsampling 0", false, {44, 1, 0}},
  };
  J2kPicture picture;
  for (bool jp2 : {true, false}) {
    picture.jp2 = jp2;
    const std::vector<std::uint8_t> plain = J2kFile(picture, PatternSample);
    for (const auto& c : cases) {
      std::vector<std::uint8_t> file = WithFields(
          c.manyTiles ? WithSizes(plain, 262282, 8, 16, 8) : WithSizes(plain, 40000, 40000, 40000, 40000),
          {c.field});
      ASSERT_FALSE(file.empty());
      CDibImage image;
      EXPECT_FALSE(DecodeJas(image, file, DIBIMAGE_FORMAT_JP2)) << c.name;
      EXPECT_GT(std::strlen(image.LastErrorText()), 0u) << c.name;
      EXPECT_STRNE(image.LastErrorText(), c.manyTiles ? "error: too many tiles" : "error: too many samples")
          << c.name << (jp2 ? " jp2" : " code stream");
    }
  }
}

TEST(DibJasTest, ComponentsAndSamplesUpToTheLimitsPassTheSizeCheck) {
  J2kPicture picture;  // 16 x 8, three components: 1,536 bytes of 32-bit samples
  for (bool jp2 : {true, false}) {
    picture.jp2 = jp2;
    const std::vector<std::uint8_t> plain = J2kFile(picture, PatternSample);
    // 64 components are the most a segment may declare (this one then does not match its
    // length, which the library reports); 65 are refused before it reads anything.
    for (std::uint32_t count : {64u, 65u}) {
      std::vector<std::uint8_t> file = WithFields(plain, {{40, 2, count}});
      CDibImage image;
      EXPECT_FALSE(DecodeJas(image, file, DIBIMAGE_FORMAT_JP2)) << count;
      EXPECT_EQ(std::strcmp(image.LastErrorText(), "error: too many components") == 0, count == 65)
          << count << ": " << image.LastErrorText();
    }
    // Samples are held as four bytes each against four times the picture limit.
    for (std::uint64_t limit : {std::uint64_t{384}, std::uint64_t{383}}) {
      DibLimits limits;
      limits.maxPictureBytes = limit;
      const imagetest::ScopedLimits scoped(limits);
      std::vector<std::uint8_t> file = plain;
      CDibImage image;
      const bool ok = DecodeJas(image, file, DIBIMAGE_FORMAT_JP2);
      const bool refused = !ok && std::strcmp(image.LastErrorText(), "error: too many samples") == 0;
      EXPECT_EQ(refused, limit == 383) << limit << ": " << image.LastErrorText();
    }
  }
}

TEST(DibJasTest, TilesUpToTheLimitDecode) {
  J2kPicture picture;
  picture.tileWidth = 4;
  picture.tileHeight = 4;  // 16 x 8 in eight tiles
  for (bool jp2 : {true, false}) {
    picture.jp2 = jp2;
    std::vector<std::uint8_t> file = J2kFile(picture, PatternSample);
    DibLimits limits;
    limits.maxTiles = 8;
    {
      const imagetest::ScopedLimits scoped(limits);
      CDibImage image;
      ASSERT_TRUE(DecodeJas(image, file, DIBIMAGE_FORMAT_JP2)) << image.LastErrorText();
      EXPECT_EQ(Visual(image, 13, 6), MakeDibColor(static_cast<BYTE>(PatternSample(0, 13, 6)),
                                                   static_cast<BYTE>(PatternSample(1, 13, 6)),
                                                   static_cast<BYTE>(PatternSample(2, 13, 6))));
    }
    limits.maxTiles = 7;
    const imagetest::ScopedLimits scoped(limits);
    CDibImage image;
    EXPECT_FALSE(DecodeJas(image, file, DIBIMAGE_FORMAT_JP2));
    EXPECT_STREQ(image.LastErrorText(), "error: too many tiles");
  }
}

TEST(DibJasTest, StreamNotAtItsStart) {
  J2kPicture picture;
  std::vector<std::uint8_t> file = J2kFile(picture, PatternSample);
  std::vector<std::uint8_t> shifted(7, 0xAA);
  shifted.insert(shifted.end(), file.begin(), file.end());
  CDibMemFile stream(shifted.data(), static_cast<DWORD>(shifted.size()));
  stream.Seek(7, 0);
  CDibImage image;
  ASSERT_TRUE(image.Decode(&stream, DIBIMAGE_FORMAT_JP2)) << image.LastErrorText();
  EXPECT_EQ(Visual(image, 5, 3),
            MakeDibColor(static_cast<BYTE>(PatternSample(0, 5, 3)), static_cast<BYTE>(PatternSample(1, 5, 3)),
                         static_cast<BYTE>(PatternSample(2, 5, 3))));
}

}  // namespace
