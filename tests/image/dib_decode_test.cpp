#include <gtest/gtest.h>

#include "image/dib_image.h"
#include "tests/image/image_bytes.h"
#include "tests/image/recording_file.h"

namespace {

using imagetest::RecordingFile;

TEST(DibDecodeTest, NullStream) {
  CDibImage image;
  EXPECT_FALSE(image.Decode(static_cast<CDibFile*>(nullptr), DIBIMAGE_FORMAT_BMP));
  EXPECT_STREQ(image.LastErrorText(), "null file handler");
}

TEST(DibDecodeTest, IdsWithoutDecoderFailAtOnceWithoutReading) {
  BYTE data[64] = {'B', 'M'};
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
  image.SetPixelIndex(2, 1, 77);
  BYTE* block = image.GetDib();
  BYTE garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (DWORD id : {0u, 1u, 4u, 5u, 8u}) {
    EXPECT_FALSE(image.Decode(garbage, sizeof garbage, id)) << id;
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetDib(), block);
    EXPECT_EQ(image.GetPixelIndex(2, 1), 77);
    EXPECT_EQ(image.GetType(), 1u);
    EXPECT_STRNE(image.LastErrorText(), "");
  }
}

TEST(DibDecodeTest, DetectModeWithNothingAcceptedEndsAtTheStart) {
  BYTE garbage[32] = {0x55};
  RecordingFile file(garbage, sizeof garbage);
  ASSERT_TRUE(file.Seek(4, 0));
  file.seeksToStart.clear();
  CDibImage image;
  EXPECT_FALSE(image.Decode(&file, DIBIMAGE_FORMAT_UNKNOWN));
  EXPECT_STREQ(image.LastErrorText(), "Decode: Unknown or wrong format");
  EXPECT_EQ(file.Tell(), 4);
  for (std::int32_t offset : file.seeksToStart) EXPECT_EQ(offset, 4);
}

TEST(DibDecodeTest, SetType) {
  CDibImage image;
  for (DWORD id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 11u, 12u}) {
    EXPECT_TRUE(image.SetType(id)) << id;
    EXPECT_EQ(image.GetType(), id);
  }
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
  EXPECT_EQ(image.GetType(), 8u);
}

}  // namespace
