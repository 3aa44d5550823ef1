#include "image/dib_jpg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/image/jpeg_bytes.h"
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace {

using imagetest::ExifAscii;
using imagetest::ExifBlock;
using imagetest::ExifEntry;
using imagetest::ExifOffset;
using imagetest::ExifRational;
using imagetest::ExifShort;
using imagetest::JpegFile;
using imagetest::JpegPicture;

// Smooth, so that chroma subsampling costs little.
std::uint8_t Gradient(int x, int y, int c) { return static_cast<std::uint8_t>(x * 4 + y * 6 + c * 50); }

bool DecodeJpeg(CDibImage& image, std::vector<std::uint8_t>& bytes, DWORD id = DIBIMAGE_FORMAT_JPG) {
  return image.Decode(bytes.data(), static_cast<DWORD>(bytes.size()), id);
}

// Lossy at quality 100: each sample within this much of what was written.
constexpr int kTolerance = 6;

TEST(DibJpgTest, RgbComesOutBottomUpAsBgrWithinTolerance) {
  JpegPicture picture;
  std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
  CDibImage image;
  ASSERT_TRUE(DecodeJpeg(image, file, DIBIMAGE_FORMAT_UNKNOWN)) << image.LastErrorText();
  EXPECT_EQ(image.GetType(), DIBIMAGE_FORMAT_JPG);
  ASSERT_EQ(image.GetWidth(), 16u);
  ASSERT_EQ(image.GetHeight(), 8u);
  EXPECT_EQ(image.GetBitCount(), 24);
  EXPECT_EQ(image.GetNumColors(), 0u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const DibColor c = image.GetPixelColor(x, 7 - y, false);
      EXPECT_NEAR(c.red, Gradient(x, y, 0), kTolerance) << x << "," << y;
      EXPECT_NEAR(c.green, Gradient(x, y, 1), kTolerance) << x << "," << y;
      EXPECT_NEAR(c.blue, Gradient(x, y, 2), kTolerance) << x << "," << y;
    }
  }
}

TEST(DibJpgTest, GrayIsEightBitsWithAGrayRamp) {
  JpegPicture picture;
  picture.components = 1;
  std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
  CDibImage image;
  ASSERT_TRUE(DecodeJpeg(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 8);
  EXPECT_EQ(image.GetNumColors(), 256u);
  EXPECT_TRUE(image.HasGrayRamp());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_NEAR(image.GetPixelIndex(x, 7 - y), Gradient(x, y, 0), kTolerance);
}

TEST(DibJpgTest, AdobeCmykBecomesTwentyFourBits) {
  JpegPicture picture;
  picture.components = 4;
  auto sample = [](int x, int y, int c) {
    return static_cast<std::uint8_t>(c == 3 ? 200 + y * 5 : 60 + x * 10 + c * 30);
  };
  std::vector<std::uint8_t> file = JpegFile(picture, sample);
  CDibImage image;
  ASSERT_TRUE(DecodeJpeg(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 24);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int k = sample(x, y, 3);
      const DibColor c = image.GetPixelColor(x, 7 - y, false);
      EXPECT_NEAR(c.red, sample(x, y, 0) * k / 255, kTolerance);
      EXPECT_NEAR(c.green, sample(x, y, 1) * k / 255, kTolerance);
      EXPECT_NEAR(c.blue, sample(x, y, 2) * k / 255, kTolerance);
    }
  }
}

// A file with a colour space the library does not know comes out with as many components as it
// has: the picture's 24-bit rows take each row's bytes as they come.
TEST(DibJpgTest, UnknownComponentCountsStayInsideTheRows) {
  for (int components : {2}) {
    JpegPicture picture;
    picture.components = components;
    picture.jfif = false;
    std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
    CDibImage image;
    ASSERT_TRUE(DecodeJpeg(image, file)) << components << ": " << image.LastErrorText();
    EXPECT_EQ(image.GetBitCount(), 24);
    // The top row's first pixel holds the first three samples as they come.
    const DibColor c = image.GetPixelColor(0, 7, false);
    EXPECT_NEAR(c.blue, Gradient(0, 0, 0), kTolerance) << components;
    EXPECT_NEAR(c.green, Gradient(0, 0, 1), kTolerance) << components;
  }
}

TEST(DibJpgTest, JfifDensityGivesTheResolution) {
  struct Case {
    int unit, x, y, xDpi, yDpi;
  } cases[] = {
      {0, 1, 2, 96, 192},                          // an aspect ratio only: 96 across, scaled down
      {0, 0, 0, 96, 96},                           // no ratio
      {1, 72, 144, 72, 144}, {2, 38, 38, 97, 97},  // dots per centimetre, rounded
      {2, 118, 39, 300, 99},
  };
  for (const Case& c : cases) {
    JpegPicture picture;
    picture.densityUnit = c.unit;
    picture.xDensity = c.x;
    picture.yDensity = c.y;
    std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
    CDibImage image;
    ASSERT_TRUE(DecodeJpeg(image, file)) << image.LastErrorText();
    EXPECT_EQ(image.GetXDpi(), c.xDpi) << c.unit << " " << c.x << "x" << c.y;
    EXPECT_EQ(image.GetYDpi(), c.yDpi) << c.unit << " " << c.x << "x" << c.y;
  }
}

TEST(DibJpgTest, ExifResolutionOrientationMakeAndModel) {
  struct Case {
    std::uint32_t res;
    unsigned unit;
    int dpi;
  } cases[] = {{300, 2, 300}, {118, 3, 299}, {300, 1, 300}};
  for (const Case& c : cases) {
    JpegPicture picture;
    picture.densityUnit = 1;
    picture.xDensity = picture.yDensity = 72;  // the Exif block wins over the JFIF density
    picture.markers.push_back(
        {JPEG_APP0 + 1, ExifBlock({ExifAscii(0x010F, "Qubo Camera Works"), ExifAscii(0x0110, "Q-1"),
                                   ExifShort(0x0112, 6), ExifRational(0x011A, c.res, 1),
                                   ExifRational(0x011B, c.res, 1), ExifShort(0x0128, c.unit)},
                                  0, {ExifRational(0x829A, 1, 250), ExifShort(0x8827, 2)})});
    std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
    CDibImageJPG jpg;
    CDibMemFile stream(file.data(), static_cast<DWORD>(file.size()));
    ASSERT_TRUE(jpg.Decode(&stream)) << jpg.LastErrorText();
    const DibExifInfo& exif = jpg.ExifInfo();
    EXPECT_TRUE(exif.isExif);
    EXPECT_STREQ(exif.cameraMake, "Qubo Camera Works");
    EXPECT_STREQ(exif.cameraModel, "Q-1");
    EXPECT_EQ(exif.orientation, 6);
    EXPECT_EQ(exif.width, 16);
    EXPECT_EQ(exif.height, 8);
    EXPECT_EQ(exif.isColor, 1);
    EXPECT_EQ(exif.process, 0xC0);
    EXPECT_FLOAT_EQ(exif.exposureTime, 1.0f / 250);  // a fraction stays a fraction
    EXPECT_EQ(exif.isoEquivalent, 400);
    EXPECT_EQ(jpg.GetXDpi(), c.dpi) << c.res << " unit " << c.unit;
    EXPECT_EQ(jpg.GetYDpi(), c.dpi) << c.res << " unit " << c.unit;
    // The picture itself is not turned by the orientation tag.
    EXPECT_EQ(jpg.GetWidth(), 16u);
  }
}

// The shutter speed (an APEX value, 2^-v seconds) stands in only for an exposure time the file
// does not give, wherever in the block it comes.
TEST(DibJpgTest, AnApp1BlockOtherThanExifLeavesTheExifRead) {
  // An XMP packet in a second APP1 block, as cameras and editors write it after the Exif one.
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x:xmpmeta/>";
  JpegPicture picture;
  picture.markers.push_back({JPEG_APP0 + 1, ExifBlock({ExifAscii(0x0110, "Q-1")})});
  picture.markers.push_back({JPEG_APP0 + 1, std::vector<std::uint8_t>(xmp.begin(), xmp.end())});
  std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
  CDibImageJPG jpg;
  CDibMemFile stream(file.data(), static_cast<DWORD>(file.size()));
  ASSERT_TRUE(jpg.Decode(&stream)) << jpg.LastErrorText();
  EXPECT_TRUE(jpg.ExifInfo().isExif);
  EXPECT_STREQ(jpg.ExifInfo().cameraModel, "Q-1");
}

TEST(DibJpgTest, ShutterSpeedOnlyWhereNoExposureTime) {
  struct Case {
    const char* name;
    std::vector<ExifEntry> entries;
    float exposure;
  } cases[] = {
      {"exposure time, then shutter speed",
       {ExifRational(0x829A, 1, 250), ExifRational(0x9201, 5, 1)},
       1.0f / 250},
      {"shutter speed, then exposure time",
       {ExifRational(0x9201, 5, 1), ExifRational(0x829A, 1, 250)},
       1.0f / 250},
      {"shutter speed alone", {ExifRational(0x9201, 5, 1)}, 1.0f / 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegPicture picture;
    picture.markers.push_back({JPEG_APP0 + 1, ExifBlock({ExifShort(0x0112, 1)}, 0, c.entries)});
    std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
    CDibImageJPG jpg;
    CDibMemFile stream(file.data(), static_cast<DWORD>(file.size()));
    ASSERT_TRUE(jpg.Decode(&stream)) << jpg.LastErrorText();
    EXPECT_FLOAT_EQ(jpg.ExifInfo().exposureTime, c.exposure);
  }
}

TEST(DibJpgTest, CommentMarkerIsKeptPrintable) {
  JpegPicture picture;
  std::string text = "hello\r\nworld\x01";
  picture.markers.push_back({JPEG_COM, std::vector<std::uint8_t>(text.begin(), text.end())});
  picture.markers.push_back({JPEG_COM, {'2', 'n', 'd'}});  // only the first comment is kept
  std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
  CDibImageJPG jpg;
  CDibMemFile stream(file.data(), static_cast<DWORD>(file.size()));
  EXPECT_FALSE(jpg.ReadExif(&stream));  // no Exif block
  EXPECT_EQ(stream.Tell(), 0);          // and the stream is back where it was
  EXPECT_STREQ(jpg.ExifInfo().comments, "hello\nworld?");
}

// The reader on malformed Exif blocks: each fails with its text and reads nothing outside.
TEST(DibJpgTest, MalformedExifBlocksAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> block;
    const char* error;
  };
  std::vector<Case> cases = {
      {"value offset near 2^32", ExifBlock({ExifOffset(0x010F, 2, 32, 0xFFFFFFF0u)}),
       "Illegal pointer offset value in EXIF."},
      {"count near 2^32", ExifBlock({ExifOffset(0x011A, 5, 0x20000000u, 8)}),
       "Illegal pointer offset value in EXIF."},
      {"first directory near 2^32", ExifBlock({ExifShort(0x0112, 1)}, 0, {}, 0xFFFFFFFEu),
       "Illegal subdirectory link"},
      {"first directory at the very end", ExifBlock({ExifShort(0x0112, 1)}, 0, {}, 8 + 18 - 1),
       "Illegal subdirectory link"},
      // Read at 10, the first directory counts 274 entries (the bytes of directory 0's first tag).
      {"first directory of more entries than the block", ExifBlock({ExifShort(0x0112, 1)}, 0, {}, 10),
       "Illegally sized directory"},
      {"sub-directory near 2^32", ExifBlock({ExifOffset(0x8769, 4, 1, 0xFFFFFFFFu)}),
       "Illegal subdirectory link"},
      {"link near 2^32", ExifBlock({ExifShort(0x0112, 1)}, 0xFFFFFFF0u), "Illegal subdirectory link"},
      {"directory linking to itself", ExifBlock({ExifShort(0x0112, 1)}, 8),
       "Maximum directory nesting exceeded (corrupt exif header)"},
      {"bad format", ExifBlock({{0x0112, 13, 1, {1, 0, 0, 0}}}), "Illegal format code in EXIF dir"},
      {"byte order",
       {'E', 'x', 'i', 'f', 0, 0, 'I', 'M', 42, 0, 8, 0, 0, 0},
       "Invalid Exif alignment marker."},
      {"not 42", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 43, 0, 8, 0, 0, 0}, "Invalid Exif start (1)"},
      {"short header", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}, "Incorrect Exif header"},
      {"no zeros after Exif",
       {'E', 'x', 'i', 'f', 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "Incorrect Exif header"},
  };
  // A directory that claims more entries than the block holds.
  std::vector<std::uint8_t> big = ExifBlock({ExifShort(0x0112, 1)});
  big[6 + 8] = 0xFF;
  cases.push_back({"entry count", big, "Illegally sized directory"});
  for (Case& c : cases) {
    // A copy of exactly the block's size, so that the sanitizer sees any read past it.
    std::vector<std::uint8_t> exact(c.block);
    CDibExifReader reader;
    EXPECT_FALSE(reader.ProcessExif(exact.data(), static_cast<DWORD>(exact.size()))) << c.name;
    EXPECT_STREQ(reader.LastErrorText(), c.error) << c.name;
  }
}

TEST(DibJpgTest, ExifInMotorolaOrderIsReadBigEndian) {
  // The TIFF header "MM", 42 and the first directory at 8: one entry, the orientation (a SHORT
  // of 6 in the value's first two bytes), and no next directory.
  std::vector<std::uint8_t> block = {'E',  'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01,
                                     0x12, 0,   3,   0,   0, 0, 1,   0,   6, 0,  0, 0, 0, 0, 0, 0, 0};
  CDibExifReader reader;
  ASSERT_TRUE(reader.ProcessExif(block.data(), static_cast<DWORD>(block.size()))) << reader.LastErrorText();
  EXPECT_EQ(reader.Info()->orientation, 6);
}

TEST(DibJpgTest, ExifTextsStayInsideTheirValues) {
  // A make of 3 bytes with no terminating zero inside the value, followed by other data.
  ExifEntry make{0x010F, 2, 3, {'A', 'B', 'C'}};
  ExifEntry model{0x0110, 2, 45, std::vector<std::uint8_t>(45, 'M')};  // longer than the field
  ExifEntry version{0x9000, 7, 4, {'0', '2', '3', '0'}};
  ExifEntry comment{
      0x9286, 7, 16, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'h', 'i', ' ', ' ', ' ', ' ', ' ', ' '}};
  ExifEntry orientation = ExifShort(0x0112, 9);
  std::vector<std::uint8_t> block = ExifBlock({make, model, version, orientation}, 0, {comment});
  CDibExifReader reader;
  ASSERT_TRUE(reader.ProcessExif(block.data(), static_cast<DWORD>(block.size()))) << reader.LastErrorText();
  const DibExifInfo& info = *reader.Info();
  EXPECT_STREQ(info.cameraMake, "ABC");
  EXPECT_EQ(std::string(info.cameraModel), std::string(39, 'M'));
  EXPECT_STREQ(info.version, "0230");
  EXPECT_STREQ(info.comments, "hi");
  EXPECT_EQ(info.orientation, 0);
  EXPECT_STREQ(reader.LastErrorText(), "Undefined rotation value");
}

TEST(DibJpgTest, ThumbnailOnlyWhenInsideTheBlock) {
  std::vector<std::uint8_t> inside = ExifBlock({ExifOffset(0x0201, 4, 1, 8), ExifOffset(0x0202, 4, 1, 10)});
  CDibExifReader a;
  ASSERT_TRUE(a.ProcessExif(inside.data(), static_cast<DWORD>(inside.size())));
  EXPECT_EQ(a.Info()->thumbnailPointer, inside.data() + 6 + 8);
  EXPECT_EQ(a.Info()->thumbnailSize, 10u);
  std::vector<std::uint8_t> outside =
      ExifBlock({ExifOffset(0x0201, 4, 1, 8), ExifOffset(0x0202, 4, 1, 0xFFFFFFFFu)});
  CDibExifReader b;
  ASSERT_TRUE(b.ProcessExif(outside.data(), static_cast<DWORD>(outside.size())));
  EXPECT_EQ(b.Info()->thumbnailPointer, nullptr);
}

TEST(DibJpgTest, SectionWalkErrors) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  std::vector<Case> cases = {
      {{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01}, "invalid marker"},
      {{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 1, 2}, "Premature end of file?"},
      {{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "too many padding bytes"},
      {{0xFF, 0xD8, 0xFF, 0xD9, 0x00, 0x02}, "No image in jpeg!"},
      {{0xFF, 0xD8, 0xFF, 0xE1, 0x00}, "Premature end of file?"},  // the length cut in two
      {{0xFF, 0xD9, 0xFF, 0xD8}, ""},                              // no start of image first
      // Six fill bytes before a marker are read over, a seventh is one too many.
      {{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD9, 0x00, 0x02}, "No image in jpeg!"},
      {{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD9, 0x00, 0x02}, "too many padding bytes"},
      // A marker of no known kind, even 0, is a section passed over.
      {{0xFF, 0xD8, 0xFF, 0x00, 0x00, 0x02, 0xFF, 0xD9, 0x00, 0x02}, "No image in jpeg!"},
  };
  // A section of 256 bytes: its length's low byte is 0.
  std::vector<std::uint8_t> longComment = {0xFF, 0xD8, 0xFF, 0xFE, 0x01, 0x00};
  longComment.insert(longComment.end(), 254, 'c');
  longComment.insert(longComment.end(), {0xFF, 0xD9, 0x00, 0x02});
  cases.push_back({longComment, "No image in jpeg!"});
  for (Case& c : cases) {
    CDibMemFile stream(c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    CDibExifReader reader;
    EXPECT_FALSE(reader.ReadSections(&stream, 1));
    EXPECT_STREQ(reader.LastErrorText(), c.error);
  }
  std::vector<std::uint8_t> many = {0xFF, 0xD8};
  for (int i = 0; i < 21; ++i) many.insert(many.end(), {0xFF, 0xE2, 0x00, 0x02});
  CDibMemFile stream(many.data(), static_cast<DWORD>(many.size()));
  CDibExifReader reader;
  EXPECT_FALSE(reader.ReadSections(&stream, 1));
  EXPECT_STREQ(reader.LastErrorText(), "Too many sections in jpg file");
}

TEST(DibJpgTest, SectionsEndAtTheScanOrTakeTheImageDataToo) {
  JpegPicture picture;
  std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
  const std::int32_t size = static_cast<std::int32_t>(file.size());
  CDibMemFile headerStream(file.data(), static_cast<DWORD>(file.size()));
  CDibExifReader headers;
  ASSERT_TRUE(headers.ReadSections(&headerStream, 1)) << headers.LastErrorText();
  EXPECT_LT(headerStream.Tell(), size) << "the walk stops at the scan's start";
  // Read mode bit 1: the image data after the scan's start is kept as one more section.
  CDibMemFile wholeStream(file.data(), static_cast<DWORD>(file.size()));
  CDibExifReader whole;
  ASSERT_TRUE(whole.ReadSections(&wholeStream, 3)) << whole.LastErrorText();
  EXPECT_EQ(wholeStream.Tell(), size);
  EXPECT_EQ(whole.SectionsRead(), headers.SectionsRead() + 1);
}

TEST(DibJpgTest, FrameHeadersOfEveryStartOfFrameMarker) {
  // C0-CF start a frame, but for C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding
  // conditions).
  for (int marker : {0xC0, 0xC2, 0xC4, 0xC8, 0xCC, 0xCF}) {
    SCOPED_TRACE(marker);
    std::vector<std::uint8_t> bytes = {0xFF, 0xD8, 0xFF, static_cast<std::uint8_t>(marker),
                                       0x00, 0x08, 0x08, 0x00,
                                       0x07, 0x00, 0x10, 0x03,
                                       0xFF, 0xD9, 0x00, 0x02};
    CDibMemFile stream(bytes.data(), static_cast<DWORD>(bytes.size()));
    CDibExifReader reader;
    EXPECT_FALSE(reader.ReadSections(&stream, 1));
    const bool frame = marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    EXPECT_EQ(reader.Info()->width, frame ? 16 : 0);
    EXPECT_EQ(reader.Info()->height, frame ? 7 : 0);
    EXPECT_EQ(reader.Info()->process, frame ? marker : 0);
  }
}

TEST(DibJpgTest, TruncatedScanStillDecodes) {
  JpegPicture picture;
  picture.width = 64;
  picture.height = 64;
  std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
  file.resize(file.size() * 2 / 3);
  CDibImage image;
  ASSERT_TRUE(DecodeJpeg(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetWidth(), 64u);
  EXPECT_EQ(image.GetHeight(), 64u);
}

TEST(DibJpgTest, FailuresCarryTheLibrarysText) {
  std::vector<std::uint8_t> notJpeg = {'B', 'M', 0, 0, 0, 0, 0, 0};
  CDibImage image;
  EXPECT_FALSE(DecodeJpeg(image, notJpeg));
  EXPECT_GT(std::strlen(image.LastErrorText()), 0u);
  EXPECT_FALSE(image.IsValid());

  std::vector<std::uint8_t> empty = {0};
  CDibImage none;
  EXPECT_FALSE(none.Decode(empty.data(), 0, DIBIMAGE_FORMAT_JPG));
  EXPECT_GT(std::strlen(none.LastErrorText()), 0u);

  JpegPicture picture;
  std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
  file.resize(200);  // inside the tables
  CDibImage cut;
  EXPECT_FALSE(DecodeJpeg(cut, file));
  EXPECT_GT(std::strlen(cut.LastErrorText()), 0u);
}

TEST(DibJpgTest, SizeOnlyAndStop) {
  JpegPicture picture;
  picture.width = 40;
  picture.height = 24;
  std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
  CDibImage probe;
  probe.SetStopFlag(-1);
  ASSERT_TRUE(DecodeJpeg(probe, file));
  EXPECT_EQ(probe.GetWidth(), 40u);
  EXPECT_EQ(probe.GetHeight(), 24u);
  EXPECT_EQ(probe.GetType(), DIBIMAGE_FORMAT_JPG);
  EXPECT_FALSE(probe.IsValid());

  CDibImage stopped;
  stopped.SetStopFlag(1);
  EXPECT_FALSE(DecodeJpeg(stopped, file));
  EXPECT_FALSE(stopped.IsValid());

  // A picture that came from a JPEG keeps its format id; a size-only request for bytes that are
  // no JPEG must not pass for an answer because of it.
  CDibImage reused;
  ASSERT_TRUE(DecodeJpeg(reused, file));
  reused.SetStopFlag(-1);
  std::vector<std::uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(DecodeJpeg(reused, garbage));
}

TEST(DibJpgTest, ScaleHalvesOnlyWhenAsked) {
  JpegPicture picture;
  picture.width = 40;
  picture.height = 24;
  std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
  CDibImage image;
  image.SetJpegScale(2);
  ASSERT_TRUE(DecodeJpeg(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetWidth(), 20u);
  EXPECT_EQ(image.GetHeight(), 12u);
}

TEST(DibJpgTest, QuantisedOutputGetsTheLibrarysPalette) {
  JpegPicture picture;
  std::vector<std::uint8_t> file = JpegFile(picture, Gradient);
  CDibImage image;
  image.SetFormatOption(0x100, DIBIMAGE_FORMAT_JPG);
  image.SetJpegQuality(16);
  ASSERT_TRUE(DecodeJpeg(image, file)) << image.LastErrorText();
  EXPECT_EQ(image.GetBitCount(), 8);
  const DibColor c = image.GetPixelColor(15, 0, false);  // bottom right
  EXPECT_NEAR(c.red, Gradient(15, 7, 0), 64);
}

// --- The write side of the stream adapter ---

struct ReturningError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void ReturnOnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ReturningError*>(cinfo->err)->jump, 1); }

// Compresses w x h RGB samples at quality 100 without chroma subsampling, through the stream
// adapter into `file`, or into `memory` with the library's own memory writer when file is null.
// 0, or the library's message code of the failure.
int Compress(CDibFile* file, std::vector<std::uint8_t>* memory, int w, int h,
             std::vector<std::uint8_t>& rgb) {
  jpeg_compress_struct cinfo;
  ReturningError err;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ReturnOnError;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return err.pub.msg_code;
  }
  jpeg_create_compress(&cinfo);
  if (file) {
    JpegStreamAdapterDest(&cinfo, file);
  } else {
    jpeg_mem_dest(&cinfo, &out, &outSize);
  }
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.next_scanline) * w * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  if (memory) memory->assign(out, out + outSize);
  std::free(out);
  return 0;
}

// A picture with detail enough that its file takes several 4096-byte blocks.
std::vector<std::uint8_t> Detailed(int w, int h) {
  std::vector<std::uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[(static_cast<size_t>(y) * w + x) * 3 + c] =
            static_cast<std::uint8_t>(Gradient(x, y, c) + ((x / 4 + y / 4 + c) % 2) * 60);
  return rgb;
}

// A stream over a temporary file of its own, removed with it.
class TempFileStream : public CDibIOFile {
 public:
  TempFileStream() : CDibIOFile(std::tmpfile()) {}
  ~TempFileStream() override {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
  }
  std::vector<std::uint8_t> Contents() {
    std::vector<std::uint8_t> bytes(static_cast<size_t>(Size()));
    Seek(0, 0);
    bytes.resize(Read(bytes.data(), 1, static_cast<DWORD>(bytes.size())));
    return bytes;
  }
};

TEST(DibJpgTest, TheWriteSideRoundTripsThroughAStream) {
  constexpr int W = 96, H = 64;
  std::vector<std::uint8_t> rgb = Detailed(W, H);
  TempFileStream stream;
  ASSERT_EQ(Compress(&stream, nullptr, W, H, rgb), 0);
  std::vector<std::uint8_t> reference;
  ASSERT_EQ(Compress(nullptr, &reference, W, H, rgb), 0);
  ASSERT_GT(reference.size(), 2 * 4096u) << "the file must fill whole blocks and end in a part of one";
  EXPECT_TRUE(stream.Contents() == reference) << "the stream holds exactly the library's file";

  // The same stream, read back by the decoder.
  ASSERT_TRUE(stream.Seek(0, 0));
  CDibImageJPG image;
  ASSERT_TRUE(image.Decode(&stream)) << image.LastErrorText();
  ASSERT_EQ(image.GetWidth(), static_cast<DWORD>(W));
  ASSERT_EQ(image.GetHeight(), static_cast<DWORD>(H));
  int worst = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const DibColor c = image.GetPixelColor(x, H - 1 - y, false);
      const std::uint8_t* want = &rgb[(static_cast<size_t>(y) * W + x) * 3];
      worst = std::max(
          {worst, std::abs(c.red - want[0]), std::abs(c.green - want[1]), std::abs(c.blue - want[2])});
    }
  }
  EXPECT_LE(worst, kTolerance);
}

// A stream that takes only so many bytes, or refuses the flush.
class RefusingStream : public TempFileStream {
 public:
  RefusingStream(DWORD limit, bool flushFails) : m_limit(limit), m_flushFails(flushFails) {}
  DWORD Write(const void* buffer, DWORD size, DWORD count) override {
    const DWORD room = m_limit - std::min(m_limit, m_written);
    const DWORD n = std::min(count, size ? room / size : count);
    m_written += n * size;
    return n ? TempFileStream::Write(buffer, size, n) : 0;
  }
  bool Flush() override { return !m_flushFails && TempFileStream::Flush(); }

 private:
  DWORD m_limit;
  bool m_flushFails;
  DWORD m_written = 0;
};

TEST(DibJpgTest, TheWriteSideReportsAStreamThatFailsAsAWriteError) {
  constexpr int W = 96, H = 64;
  std::vector<std::uint8_t> rgb = Detailed(W, H);
  std::vector<std::uint8_t> reference;
  ASSERT_EQ(Compress(nullptr, &reference, W, H, rgb), 0);
  const DWORD size = static_cast<DWORD>(reference.size());
  struct Case {
    const char* what;
    DWORD limit;
    bool flushFails;
  };
  for (const Case& c :
       {Case{"the first block falls short", 1000, false},
        Case{"a later whole block falls short", 4096 + 100, false},
        Case{"the last part falls short", size - 1, false}, Case{"the flush is refused", size, true}}) {
    RefusingStream stream(c.limit, c.flushFails);
    EXPECT_EQ(Compress(&stream, nullptr, W, H, rgb), JERR_FILE_WRITE) << c.what;
  }
  RefusingStream enough(size, false);
  EXPECT_EQ(Compress(&enough, nullptr, W, H, rgb), 0);
}

}  // namespace
