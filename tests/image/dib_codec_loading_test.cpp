// The TIFF and JPEG-2000 codecs are loaded by the first picture of their format, in a program that
// does not link them (this test program links the image library alone): before it they are not in
// the process, after it the picture is decoded as from a linked library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/dib_image.h"

namespace {

bool InProcess(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A 2 x 2 grey TIFF, 8 bits, uncompressed, one strip: 0, 85 over 170, 255.
std::vector<std::uint8_t> GreyTiff() {
  const struct {
    unsigned tag, type;
    std::uint32_t value;
  } entries[] = {{256, 3, 2}, {257, 3, 2}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                 {273, 4, 0}, {277, 3, 1}, {278, 3, 2}, {279, 4, 4}};
  const std::uint32_t count = sizeof entries / sizeof entries[0];
  const std::uint32_t pixelsAt = 8 + 2 + 12 * count + 4;
  std::vector<std::uint8_t> b = {'I', 'I', 42, 0};
  Put32(b, 8);
  Put16(b, count);
  for (const auto& e : entries) {
    Put16(b, e.tag);
    Put16(b, e.type);
    Put32(b, 1);
    const std::uint32_t value = e.tag == 273 ? pixelsAt : e.value;
    if (e.type == 3) {
      Put16(b, value);
      Put16(b, 0);
    } else {
      Put32(b, value);
    }
  }
  Put32(b, 0);  // no next page
  for (std::uint8_t v : {0, 85, 170, 255}) b.push_back(v);
  return b;
}

TEST(DibCodecLoadingTest, TiffAndJpeg2000LibrariesComeWithTheFirstPictureOfTheirFormat) {
  EXPECT_FALSE(InProcess("libtiff.so.6"));
  EXPECT_FALSE(InProcess("libopenjp2.so.7"));

  std::vector<std::uint8_t> tiff = GreyTiff();
  CDibImage grey;
  ASSERT_TRUE(grey.Decode(tiff.data(), static_cast<DWORD>(tiff.size()), DIBIMAGE_FORMAT_TIF))
      << grey.LastErrorText();
  EXPECT_TRUE(InProcess("libtiff.so.6"));
  ASSERT_EQ(grey.GetWidth(), 2u);
  ASSERT_EQ(grey.GetHeight(), 2u);
  const BYTE expected[2][2] = {{0, 85}, {170, 255}};  // top row first
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(grey.GetPixelColor(x, 1 - y, false).red, expected[y][x]) << x << "," << y;

  // A JP2 file of the decoder's seeds (the fuzz seed's first byte is its format id).
  std::ifstream in(std::string(QUBO_SOURCE_DIR) + "/fuzz/corpus/decode/jp2_rgb", std::ios::binary);
  std::vector<std::uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(seed.size(), 1u);
  CDibImage colour;
  ASSERT_TRUE(colour.Decode(seed.data() + 1, static_cast<DWORD>(seed.size() - 1), DIBIMAGE_FORMAT_JP2))
      << colour.LastErrorText();
  EXPECT_TRUE(InProcess("libopenjp2.so.7"));
  EXPECT_GT(colour.GetWidth(), 0u);
  EXPECT_EQ(colour.GetBitCount(), 24u);
}

}  // namespace
