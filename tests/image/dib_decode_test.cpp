/*
 * Drives CDibImage's Decode with hand-built bytes and checks the result, the error text, the
 * picture left behind and how the stream was used. Most cases wrap their bytes in a RecordingFile,
 * whose read count and list of seeks show which route Decode took. With DIBIMAGE_FORMAT_UNKNOWN it
 * tries decoders in turn and returns to the caller's start after a failure; with an explicit id it
 * runs that decoder alone and leaves the stream where it stopped. The remaining cases cover
 * size-only requests, the stored format id and the constructor that decodes from memory.
 */
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "image/dib_image.h"
#include "tests/image/image_bytes.h"
#include "tests/image/png_bytes.h"
#include "tests/image/recording_file.h"

namespace {

using imagetest::RecordingFile;

TEST(DibDecodeTest, NullStream) {
  CDibImage image;
  // The cast gives the null pointer the stream type, so the call resolves to the overload that
  // takes a CDibFile.
  EXPECT_FALSE(image.Decode(static_cast<CDibFile*>(nullptr), DIBIMAGE_FORMAT_BMP));
  EXPECT_STREQ(image.LastErrorText(), "null file handler");
}

// A stream that runs out of memory when asked where it stands, outside any decoder.
class OutOfMemoryFile : public CDibMemFile {
 public:
  using CDibMemFile::CDibMemFile;
  std::int32_t Tell() override { throw std::bad_alloc(); }
};

// Decode has to catch the std::bad_alloc itself: the caller sees false and a text, and no
// exception leaves the call.
TEST(DibDecodeTest, OutOfMemoryOutsideADecoderIsTheImagesError) {
  BYTE data[64] = {'B', 'M'};
  for (DWORD id : {0u, 1u}) {
    OutOfMemoryFile file(data, sizeof data);
    CDibImage image;
    EXPECT_FALSE(image.Decode(&file, id)) << id;
    EXPECT_STREQ(image.LastErrorText(), "can't allocate memory") << id;
  }
}

TEST(DibDecodeTest, IdsWithoutDecoderFailAtOnceWithoutReading) {
  BYTE data[64] = {'B', 'M'};
  // The values include gaps between valid ids as well as numbers far above them, up to the largest
  // DWORD.
  for (DWORD id : {8u, 10u, 17u, 13u, 99u, 0xFFFFFFFFu}) {
    RecordingFile file(data, sizeof data);
    CDibImage image;
    EXPECT_FALSE(image.Decode(&file, id)) << id;
    EXPECT_STREQ(image.LastErrorText(), "Decode: Unknown or wrong format");
    EXPECT_EQ(file.reads, 0) << id;
    EXPECT_EQ(file.Tell(), 0);
  }
}

TEST(DibDecodeTest, FailedDecodeLeavesAValidPictureIntact) {
  CDibImage image(3, 2, 8, DIBIMAGE_FORMAT_BMP);
  // Pixel (2, 1) is the last column and row of the 3 x 2 picture; its value 77 serves as the mark
  // looked for after each failure.
  image.SetPixelIndex(2, 1, 77);
  BYTE* block = image.GetDib();
  BYTE garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (DWORD id : {0u, 1u, 4u, 5u, 8u}) {
    EXPECT_FALSE(image.Decode(garbage, sizeof garbage, id)) << id;
    ASSERT_TRUE(image.IsValid());
    // An equal pointer proves more than equal pixels: the block was neither freed nor replaced by
    // a copy. Pointers the caller took from GetDib before the failed call therefore still hold.
    EXPECT_EQ(image.GetDib(), block);
    EXPECT_EQ(image.GetPixelIndex(2, 1), 77);
    EXPECT_EQ(image.GetType(), 1u);
    EXPECT_STRNE(image.LastErrorText(), "");
  }
}

TEST(DibDecodeTest, DetectModeWithNothingAcceptedEndsAtTheStart) {
  BYTE garbage[32] = {0x55};
  RecordingFile file(garbage, sizeof garbage);
  // Starting at 4 instead of 0 tells a return to the caller's position apart from a plain rewind
  // to the beginning of the data.
  ASSERT_TRUE(file.Seek(4, 0));
  // The set-up seek is dropped from the record, so what remains comes from Decode.
  file.seeksToStart.clear();
  CDibImage image;
  EXPECT_FALSE(image.Decode(&file, DIBIMAGE_FORMAT_UNKNOWN));
  EXPECT_STREQ(image.LastErrorText(), "Decode: Unknown or wrong format");
  EXPECT_EQ(file.Tell(), 4);
  for (std::int32_t offset : file.seeksToStart) EXPECT_EQ(offset, 4);
}

TEST(DibDecodeTest, AFileOfAnotherKindIsRefusedAtItsFirstBytesWithTheLibrarysText) {
  // Refused from the signature alone: one read, no library reader set up.
  const char* const kTiffText = "Error encountered while opening TIFF file";
  // The text is compared whole. The JPEG one quotes the first two bytes in hex, so 'B', 'M' must
  // appear as 0x42 0x4d.
  struct Case {
    const char* name;
    DWORD id;
    std::vector<BYTE> head;
    const char* text;
  } cases[] = {
      {"JPEG: a BMP's mark", DIBIMAGE_FORMAT_JPG, {'B', 'M'}, "Not a JPEG file: starts with 0x42 0x4d"},
      {"JPEG: an end-of-image marker first",
       DIBIMAGE_FORMAT_JPG,
       {0xFF, 0xD9},
       "Not a JPEG file: starts with 0xff 0xd9"},
      {"PNG: a GIF's signature", DIBIMAGE_FORMAT_PNG, {'G', 'I', 'F', '8', '9', 'a', 1, 0}, "Not a PNG file"},
      {"PNG: its line ends changed",
       DIBIMAGE_FORMAT_PNG,
       {0x89, 'P', 'N', 'G', 0x0A, 0x0A, 0x1A, 0x0A},
       "PNG file corrupted by ASCII conversion"},
      {"TIFF: mixed byte-order marks", DIBIMAGE_FORMAT_TIF, {'I', 'M', 42, 0}, kTiffText},
      {"TIFF: version 41", DIBIMAGE_FORMAT_TIF, {'I', 'I', 41, 0}, kTiffText},
      {"TIFF: big-endian mark, little-endian version", DIBIMAGE_FORMAT_TIF, {'M', 'M', 42, 0}, kTiffText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> data = c.head;
    // Zeros fill each head up to 64 bytes, so a refusal can't be put down to a stream too short to
    // hold a signature.
    data.resize(64, 0);
    RecordingFile file(data.data(), static_cast<DWORD>(data.size()));
    CDibImage image;
    EXPECT_FALSE(image.Decode(&file, c.id));
    EXPECT_STREQ(image.LastErrorText(), c.text);
    EXPECT_EQ(file.reads, 1);
    EXPECT_FALSE(image.IsValid());
  }
}

// A small PNG and a small BMP for the dispatcher cases.
std::vector<std::uint8_t> SmallPng() {
  imagetest::PngFixture fixture;
  fixture.width = 2;
  fixture.height = 2;
  // Six bytes a row at width 2 make three bytes a pixel.
  fixture.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  return imagetest::EncodePng(fixture);
}

TEST(DibDecodeTest, DetectModeSeeksBackAfterEveryFailedAttempt) {
  // The PNG sits after 3 bytes of something else; the stream starts there.
  std::vector<std::uint8_t> bytes = {9, 9, 9};
  const std::vector<std::uint8_t> png = SmallPng();
  bytes.insert(bytes.end(), png.begin(), png.end());
  RecordingFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_TRUE(file.Seek(3, 0));
  file.seeksToStart.clear();
  CDibImage image;
  ASSERT_TRUE(image.Decode(&file, DIBIMAGE_FORMAT_UNKNOWN)) << image.LastErrorText();
  EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_PNG);
  EXPECT_EQ(image.GetWidth(), 2u);
  // BMP and ICO were tried first, each put back at the start.
  ASSERT_GE(file.seeksToStart.size(), 2u);
  // Counted from the end, because the successful PNG attempt adds no seek back after the last
  // failure. The size check above keeps size() - 2 from wrapping round.
  EXPECT_EQ(file.seeksToStart[file.seeksToStart.size() - 1], 3);
  EXPECT_EQ(file.seeksToStart[file.seeksToStart.size() - 2], 3);

  // A BMP is found by the first decoder.
  imagetest::InfoHeader h;
  h.width = 1;
  h.height = 1;
  // BMP rows fill a multiple of four bytes, so the single pixel's row is four bytes long.
  imagetest::Bytes bmp = imagetest::BmpFile(h, {}, {1, 2, 3, 0});
  CDibImage first;
  ASSERT_TRUE(first.Decode(bmp.Ptr(), bmp.Len(), DIBIMAGE_FORMAT_UNKNOWN)) << first.LastErrorText();
  EXPECT_EQ(first.GetType(), DIBIMAGE_FORMAT_BMP);
}

TEST(DibDecodeTest, ExplicitIdDoesNotSeekBack) {
  // A GIF header given as BMP: the BMP decoder's text, the stream where it stopped.
  BYTE gif[64] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
  RecordingFile file(gif, sizeof gif);
  CDibImage image;
  EXPECT_FALSE(image.Decode(&file, DIBIMAGE_FORMAT_BMP));
  EXPECT_STREQ(image.LastErrorText(), "Error reading BMP info");
  EXPECT_GT(file.reads, 0);
  EXPECT_NE(file.Tell(), 0);

  std::vector<std::uint8_t> png = SmallPng();
  RecordingFile pngFile(png.data(), static_cast<DWORD>(png.size()));
  CDibImage asIcon;
  EXPECT_FALSE(asIcon.Decode(&pngFile, DIBIMAGE_FORMAT_ICO));
  // An empty list means that neither the dispatcher nor the icon decoder sought to an absolute
  // position.
  EXPECT_TRUE(pngFile.seeksToStart.empty());
}

TEST(DibDecodeTest, DecodersSeeTheCallersFrameAndStopWord) {
  std::vector<std::uint8_t> png = SmallPng();
  CDibImage image;
  // A stop flag of -1 asks for the size only: Decode succeeds with width and type set, yet IsValid
  // stays false because there are no pixels.
  image.SetStopFlag(-1);
  ASSERT_TRUE(image.Decode(png.data(), static_cast<DWORD>(png.size()), DIBIMAGE_FORMAT_UNKNOWN));
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(image.GetWidth(), 2u);
  EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_PNG);
}

// A picture used again for a size-only request: the id its last picture left behind must not make
// garbage of the same format answer true.
TEST(DibDecodeTest, ALeftOverFormatIdDoesNotPassGarbage) {
  std::vector<std::uint8_t> png = SmallPng();
  CDibImage image;
  image.SetStopFlag(-1);
  ASSERT_TRUE(image.Decode(png.data(), static_cast<DWORD>(png.size()), DIBIMAGE_FORMAT_PNG));
  ASSERT_EQ(image.GetType(), DIBIMAGE_FORMAT_PNG);
  BYTE garbage[64] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  for (DWORD id : {DIBIMAGE_FORMAT_PNG, DIBIMAGE_FORMAT_BMP, DIBIMAGE_FORMAT_GIF}) {
    // Plants the very id about to be requested, so a success judged by the stored type alone would
    // show up here.
    image.SetType(id);
    EXPECT_FALSE(image.Decode(garbage, sizeof garbage, id)) << id;
  }
}

TEST(DibDecodeTest, SetType) {
  CDibImage image;
  for (DWORD id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 11u, 12u}) {
    EXPECT_TRUE(image.SetType(id)) << id;
    EXPECT_EQ(image.GetType(), id);
  }
  // The loop above leaves 12 stored, so the first refusal also shows that a rejected id resets the
  // type to 0 and doesn't keep the old one.
  for (DWORD id : {0u, 8u, 10u, 13u, 17u}) {
    EXPECT_FALSE(image.SetType(id)) << id;
    EXPECT_EQ(image.GetType(), 0u);
  }
}

TEST(DibDecodeTest, MemoryConstructorReportsThroughTheErrorText) {
  BYTE garbage[4] = {};
  CDibImage image(garbage, sizeof garbage, DIBIMAGE_FORMAT_PCX);
  EXPECT_FALSE(image.IsValid());
  EXPECT_STREQ(image.LastErrorText(), "Decode: Unknown or wrong format");
  // The constructor leaves the requested id in place after the failure, whereas SetType refuses 8
  // and stores 0.
  EXPECT_EQ(image.GetType(), 8u);
}

}  // namespace
