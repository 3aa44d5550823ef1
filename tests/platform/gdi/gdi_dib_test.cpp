// Bitmap descriptions and device-independent rows: what the screenshot writer reads out of a
// copy of the screen, at 32 and 16 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// A DC over a picture of the given depth (as the screen's is), with a bitmap made compatible
// with it and the picture copied in: the screenshot writer's road.
struct ScreenCopy {
  HDC screen = nullptr;
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  ScreenCopy(const platform::Surface& picture, int bitsPerPixel) {
    screen = platform::CreatePictureDC(picture, bitsPerPixel);
    memory = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, picture.Width(), picture.Height());
    old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, picture.Width(), picture.Height(), screen, 0, 0, SRCCOPY);
  }
  ~ScreenCopy() {
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteDC(screen);
  }
};

BITMAPINFO Header(int width, int height, int bitCount) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Three pixels a row (so 16 and 24-bit rows need padding), two rows.
platform::Surface Picture() {
  platform::Surface s(3, 2);
  const std::uint32_t top[] = {0xFFFFFFFF, 0xFF080000, 0xFF000807};
  const std::uint32_t bottom[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (int x = 0; x < 3; ++x) {
    s.SetPixel(x, 0, top[x]);
    s.SetPixel(x, 1, bottom[x]);
  }
  return s;
}

TEST(GdiDib, CompatibleBitmapsTakeTheScreensDepthAndDescribeThemselves) {
  const platform::Surface picture = Picture();
  struct Case {
    int depth;
    LONG widthBytes;  // whole 16-bit words
  };
  for (const Case c : {Case{32, 12}, Case{24, 10}, Case{16, 6}, Case{8, 4}}) {
    ScreenCopy copy(picture, c.depth);
    EXPECT_EQ(platform::GetDCBitsPerPixel(copy.screen), c.depth);
    EXPECT_EQ(platform::GetDCBitsPerPixel(copy.memory), c.depth) << "the selected bitmap's";
    BITMAP bm;
    ASSERT_TRUE(GetObject(copy.bitmap, &bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, c.depth);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << c.depth;
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(GetPixel(copy.memory, 1, 0), RGB(8, 0, 0)) << "the blit copied the screen";
  }
  HBITMAP mono = CreateBitmap(17, 1, 1, 1, nullptr);
  BITMAP bm;
  ASSERT_TRUE(GetObject(mono, &bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmWidthBytes, 4);
  DeleteObject(mono);
  EXPECT_FALSE(GetObject(static_cast<HBITMAP>(nullptr), &bm));
  EXPECT_EQ(platform::GetDCBitsPerPixel(nullptr), 32);
  EXPECT_EQ(platform::CreatePictureDC(platform::Surface(), 32), nullptr);
}

TEST(GdiDib, ThirtyTwoBitRowsRunBottomUpAsBlueGreenRedZero) {
  ScreenCopy copy(Picture(), 32);
  BITMAPINFO info = Header(3, 2, 32);
  std::vector<std::uint8_t> bits(24, 0xAA);
  ASSERT_EQ(GetDIBits(copy.memory, copy.bitmap, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
  const std::vector<std::uint8_t> want = {
      0x00, 0x00, 0xFF, 0, 0x00, 0xFF, 0x00, 0, 0xFF, 0x00, 0x00, 0,  // bottom row first
      0xFF, 0xFF, 0xFF, 0, 0x00, 0x00, 0x08, 0, 0x07, 0x08, 0x00, 0,
  };
  EXPECT_EQ(bits, want);
  // A negative height runs top-down; a start and a count past the end give what is there.
  info = Header(3, -2, 32);
  std::fill(bits.begin(), bits.end(), 0xAA);
  ASSERT_EQ(GetDIBits(copy.memory, copy.bitmap, 1, 5, bits.data(), &info, DIB_RGB_COLORS), 1);
  EXPECT_TRUE(std::equal(bits.begin(), bits.begin() + 12, want.begin()));
  EXPECT_EQ(bits[12], 0xAA) << "nothing past the rows written";
}

TEST(GdiDib, SixteenBitRowsAreFiveFiveFiveWordsPaddedToFourBytes) {
  ScreenCopy copy(Picture(), 16);
  BITMAPINFO info = Header(3, 2, 16);
  std::vector<std::uint8_t> bits(16, 0xAA);
  ASSERT_EQ(GetDIBits(copy.memory, copy.bitmap, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
  const std::vector<std::uint8_t> want = {
      0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0,  // red, green, blue at full; two bytes of padding
      0xFF, 0x7F, 0x00, 0x04, 0x20, 0x00, 0, 0,  // white 0x7FFF; red 1; green 1 (blue 7 drops)
  };
  EXPECT_EQ(bits, want);
  // 24 bits: blue, green, red, rows of 9 bytes padded to 12.
  info = Header(3, 2, 24);
  bits.assign(24, 0xAA);
  ASSERT_EQ(GetDIBits(copy.memory, copy.bitmap, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(std::vector<std::uint8_t>(bits.begin(), bits.begin() + 12),
            (std::vector<std::uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0}));
}

TEST(GdiDib, RefusedRequestsWriteNothing) {
  ScreenCopy copy(Picture(), 32);
  struct Case {
    const char* what;
    BITMAPINFO info;
    UINT start;
    UINT usage;
  };
  auto with = [](auto change) {
    BITMAPINFO info = Header(3, 2, 32);
    change(info.bmiHeader);
    return info;
  };
  const Case cases[] = {
      {"short header", with([](BITMAPINFOHEADER& h) { h.biSize = 12; }), 0, DIB_RGB_COLORS},
      {"bit fields", with([](BITMAPINFOHEADER& h) { h.biCompression = 3; }), 0, DIB_RGB_COLORS},
      {"8 bits", with([](BITMAPINFOHEADER& h) { h.biBitCount = 8; }), 0, DIB_RGB_COLORS},
      {"1 bit", with([](BITMAPINFOHEADER& h) { h.biBitCount = 1; }), 0, DIB_RGB_COLORS},
      {"wider", with([](BITMAPINFOHEADER& h) { h.biWidth = 4; }), 0, DIB_RGB_COLORS},
      {"taller", with([](BITMAPINFOHEADER& h) { h.biHeight = 3; }), 0, DIB_RGB_COLORS},
      {"lowest height", with([](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }), 0, DIB_RGB_COLORS},
      {"start past the end", Header(3, 2, 32), 2, DIB_RGB_COLORS},
      {"palette indices", Header(3, 2, 32), 0, 1},
  };
  for (Case c : cases) {
    std::vector<std::uint8_t> bits(24, 0xAA);
    EXPECT_EQ(GetDIBits(copy.memory, copy.bitmap, c.start, 2, bits.data(), &c.info, c.usage), 0) << c.what;
    EXPECT_EQ(bits, std::vector<std::uint8_t>(24, 0xAA)) << c.what;
  }
  BITMAPINFO info = Header(3, 2, 32);
  std::vector<std::uint8_t> bits(24);
  EXPECT_EQ(GetDIBits(copy.memory, nullptr, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(copy.memory, copy.bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(copy.memory, copy.bitmap, 0, 2, bits.data(), nullptr, DIB_RGB_COLORS), 0);
}

// A live picture of 10 x 8 whose pixel (x, y) is 0xFF000000 + 16 x + y plus what `bias` holds at
// the read, keeping each read's block and target.
struct CountingPicture final : platform::LivePicture {
  struct Asked {
    RECT area;
    const platform::Surface* into;
    POINT at;
  };
  std::vector<Asked>* reads;
  const std::uint32_t* bias;
  bool readable = true;
  CountingPicture(std::vector<Asked>* r, const std::uint32_t* b) : reads(r), bias(b) {}
  SIZE Size() override { return SIZE{10, 8}; }
  bool Read(const RECT& area, platform::Surface* into, POINT at) override {
    reads->push_back({area, into, at});
    if (!readable) return false;
    for (LONG y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, 8); ++y)
      for (LONG x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, 10); ++x)
        into->SetPixel(x - area.left + at.x, y - area.top + at.y, 0xFF000000u + 16 * x + y + *bias);
    return true;
  }
};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(GdiDib, ALiveDCIsReadAtEachBlitAndOnlyTheBlocksItNeeds) {
  std::vector<CountingPicture::Asked> reads;
  std::uint32_t bias = 0;
  auto picture = std::make_unique<CountingPicture>(&reads, &bias);
  CountingPicture* counting = picture.get();
  HDC live = platform::CreateLiveDC(std::move(picture), 16);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(platform::CreateLiveDC(nullptr, 32), nullptr);
  EXPECT_TRUE(reads.empty()) << "nothing is read when the DC is made";
  EXPECT_EQ(platform::GetDCBitsPerPixel(live), 16);
  HDC memory = CreateCompatibleDC(live);
  HBITMAP bitmap = CreateCompatibleBitmap(live, 6, 5);
  EXPECT_TRUE(bitmap->surface.ShortLived()) << "a copy of the screen is made for a moment";
  HGDIOBJ old = SelectObject(memory, bitmap);
  const platform::Surface* copy = platform::GetDCSurface(memory);

  // A plain copy reads the block that lands in the copy (here cut at the picture's right edge),
  // straight into the copy's pixels.
  ASSERT_TRUE(BitBlt(memory, 1, 0, 6, 5, live, 6, 2, SRCCOPY));
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_TRUE(SameRect(reads[0].area, RECT{6, 2, 10, 7}));
  EXPECT_EQ(reads[0].into, copy);
  EXPECT_EQ(reads[0].at.x, 1);
  EXPECT_EQ(reads[0].at.y, 0);
  EXPECT_EQ(copy->Pixel(1, 0), 0xFF000000u + 16 * 6 + 2);
  EXPECT_EQ(copy->Pixel(4, 4), 0xFF000000u + 16 * 9 + 6);
  EXPECT_EQ(copy->Pixel(5, 0), 0xFF000000u) << "off the picture: the copy's black stays";

  // Each blit reads the picture as it is then.
  bias = 1;
  ASSERT_TRUE(BitBlt(memory, 0, 0, 1, 1, live, 0, 0, SRCCOPY));
  EXPECT_EQ(copy->Pixel(0, 0), 0xFF000001u);
  EXPECT_EQ(GetPixel(live, 3, 4), platform::PixelToColor(0xFF000000u + 16 * 3 + 4 + 1));
  EXPECT_TRUE(SameRect(reads.back().area, RECT{3, 4, 4, 5})) << "one pixel read";
  EXPECT_EQ(GetPixel(live, 10, 0), CLR_INVALID);

  // Other operations read the block into a picture of its own first.
  reads.clear();
  ASSERT_TRUE(BitBlt(memory, 0, 0, 2, 2, live, 1, 1, SRCPAINT));
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_TRUE(SameRect(reads[0].area, RECT{1, 1, 3, 3}));
  EXPECT_NE(reads[0].into, copy);
  EXPECT_EQ(copy->Pixel(1, 1), 0xFF000000u | (16 * 2 + 2 + 1) | (16 * 6 + 3)) << "ORed with what was there";

  // The whole picture, for whoever needs its pixels held: read now, the DC holds it.
  bias = 2;
  const platform::Surface* held = platform::GetDCSurface(live);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->Width(), 10);
  EXPECT_EQ(held->Pixel(9, 7), 0xFF000000u + 16 * 9 + 7 + 2);
  EXPECT_TRUE(held->ShortLived());

  // A picture that cannot be read fails the blit.
  counting->readable = false;
  EXPECT_FALSE(BitBlt(memory, 0, 0, 2, 2, live, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(memory, 0, 0, 2, 2, live, 0, 0, SRCAND));
  EXPECT_EQ(GetPixel(live, 0, 0), CLR_INVALID);
  EXPECT_EQ(SelectObject(live, bitmap), nullptr) << "a live DC takes no bitmap";
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  DeleteDC(live);
}

}  // namespace
