/*
 * Checks the helpers that find a frame inside an ImageRecord, size its pixels and free its
 * buffers. Each test fills a record by hand and needs no image file. Frames lie one below another
 * in a single pixel buffer, so a frame is found by its first row. Whether the palette is freed
 * with the record depends on a flag, which the last test covers from both sides.
 */
#include "engine/resources/image_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ImageRecordTest, FrameRefWrapsAroundTheFrameCount) {
  std::vector<BYTE> pixels(4 * 2 * 3 * 4);
  ImageRecord image;
  image.id = 77;
  image.width = 4;
  image.height = 2;
  image.frameCount = 3;
  image.pixels = pixels.data();
  image.pixelBytes = static_cast<UINT>(pixels.size());

  struct Case {
    UINT frame;
    int y;
  };
  // A frame number is taken modulo the count of 3, and y is that frame times the height: 5 gives
  // frame 2 and row 4, while 0xFFFFFFFF is divisible by 3 and gives row 0.
  for (const Case& c : {Case{0, 0}, Case{2, 4}, Case{3, 0}, Case{5, 4}, Case{0xFFFFFFFFu, 0}}) {
    const ImageFrameRef ref = GetImageFrameRef(image, c.frame);
    EXPECT_EQ(ref.y, c.y) << "frame " << c.frame;
    EXPECT_EQ(ref.id, 77u);
    EXPECT_EQ(ref.x, 0);
    EXPECT_EQ(ref.width, 4);
    EXPECT_EQ(ref.height, 2);
    EXPECT_EQ(ref.pixels, pixels.data());
    EXPECT_EQ(GetImageFramePixels(image, c.frame), pixels.data() + c.y * 4 * 4);
  }
}

TEST(ImageRecordTest, FrameRefOfARecordWithoutFramesIsFrameZero) {
  ImageRecord image;
  image.width = 3;
  image.height = 5;
  EXPECT_EQ(GetImageFrameRef(image, 7).y, 0);
  EXPECT_EQ(GetImageFramePixels(image, 0), nullptr);  // no buffer
}

TEST(ImageRecordTest, FramePixelsRefuseAFrameTheBufferDoesNotHold) {
  std::vector<BYTE> pixels(2 * 2 * 1 * 2);  // indexed with alpha: two bytes a pixel, one frame
  ImageRecord image;
  image.width = 2;
  image.height = 2;
  image.frameCount = 2;  // claims two
  image.flags = IMGF_OWN_PALETTE | IMGF_ALPHA;
  image.pixels = pixels.data();
  image.pixelBytes = static_cast<UINT>(pixels.size());
  EXPECT_EQ(GetImageFramePixels(image, 0), pixels.data());
  // Frame 1 would begin at byte 8, where the 8-byte buffer ends, so the frame count alone is not
  // enough to hand out a pointer.
  EXPECT_EQ(GetImageFramePixels(image, 1), nullptr);
}

TEST(ImageRecordTest, BytesPerPixelFollowTheFlags) {
  struct Case {
    UINT flags;
    UINT bytes;
  };
  // Alpha adds a byte only to indexed pixels; true colour is four bytes with or without it.
  for (const Case& c : {Case{0, 4}, Case{IMGF_ALPHA, 4}, Case{IMGF_OWN_PALETTE, 1},
                        Case{IMGF_GLOBAL_PALETTE | IMGF_ALPHA, 2}}) {
    ImageRecord image;
    image.flags = c.flags;
    EXPECT_EQ(ImageBytesPerPixel(image), c.bytes) << "flags " << c.flags;
  }
}

TEST(ImageRecordTest, FreeZeroesTheRecordAndLeavesABorrowedPaletteAlone) {
  BYTE borrowed[6] = {1, 2, 3, 4, 5, 6};
  ImageRecord image;
  image.id = 5;
  image.width = 2;
  image.height = 1;
  image.frameCount = 1;
  image.flags = IMGF_GLOBAL_PALETTE | IMGF_FRAME_VALUES | IMGF_TRANSPARENT;
  image.pixels = AllocImageBytes(2);
  image.pixelBytes = 2;
  image.palette = borrowed;
  image.paletteCount = 2;
  image.frameValues = AllocImageFrameValues(1);
  image.trailerLow = 9;
  FreeImageRecord(&image);  // the sanitizer build reports a bad free of the borrowed block

  EXPECT_EQ(image.id, 0u);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.palette, nullptr);
  EXPECT_EQ(image.frameValues, nullptr);
  EXPECT_EQ(image.flags, 0u);
  EXPECT_EQ(image.trailerLow, 0);
  EXPECT_EQ(borrowed[5], 6);

  ImageRecord own;
  // With this flag the palette belongs to the record, so the same call must release it too.
  own.flags = IMGF_OWN_PALETTE;
  own.palette = AllocImageBytes(3);
  own.pixels = AllocImageBytes(1);
  FreeImageRecord(&own);  // the leak check sees a palette left behind
  EXPECT_EQ(own.palette, nullptr);
  FreeImageRecord(nullptr);
}

}  // namespace
