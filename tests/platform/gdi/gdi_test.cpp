#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

namespace {

// A memory DC with its own bitmap, released at the end of the test.
struct MemDC {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  MemDC(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bitmap);
  }
  ~MemDC() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Fill(COLORREF c, RECT r) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
};

TEST(Gdi, NewBitmapIsBlackAndFillWritesOpaquePixels) {
  MemDC m(4, 3);
  EXPECT_EQ(GetPixel(m.dc, 3, 2), RGB(0, 0, 0));
  m.Fill(RGB(10, 20, 30), RECT{1, 1, 3, 2});
  EXPECT_EQ(platform::GetDCSurface(m.dc)->Pixel(1, 1), 0xFF0A141Eu);
  EXPECT_EQ(GetPixel(m.dc, 2, 1), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(m.dc, 3, 1), RGB(0, 0, 0));  // right edge excluded
  EXPECT_EQ(GetPixel(m.dc, 4, 0), CLR_INVALID);
}

TEST(Gdi, DrawingWithoutBitmapGoesNowhere) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(platform::GetDCSurface(dc)->Width(), 0);
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  DeleteDC(dc);
}

TEST(Gdi, BadBitmapSizesAreRefused) {
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 5), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 5, -1), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 1 << 20, 1 << 20), nullptr);
}

TEST(Gdi, SelectedObjectsAreNotDeletedAndABitmapLivesInOneDC) {
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(a, 2, 2);
  HGDIOBJ old = SelectObject(a, bmp);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(SelectObject(b, bmp), nullptr);
  EXPECT_FALSE(DeleteObject(bmp));
  EXPECT_EQ(SelectObject(a, old), bmp);
  EXPECT_TRUE(DeleteObject(bmp));
  // Deleting a DC lets go of its pen.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
  SelectObject(b, pen);
  EXPECT_FALSE(DeleteObject(pen));
  DeleteDC(b);
  EXPECT_TRUE(DeleteObject(pen));
  DeleteDC(a);
}

TEST(Gdi, BitBltCopiesAndClipsOnBothSides) {
  MemDC src(4, 4), dst(4, 4);
  src.Fill(RGB(255, 0, 0), RECT{0, 0, 4, 4});
  src.Fill(RGB(0, 255, 0), RECT{3, 3, 4, 4});
  // Source block runs past the source's edge and the destination's.
  EXPECT_TRUE(BitBlt(dst.dc, 2, 2, 4, 4, src.dc, 1, 1, SRCCOPY));
  EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dst.dc, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dst.dc, 3, 3), RGB(255, 0, 0));
  EXPECT_TRUE(BitBlt(dst.dc, -3, -3, 4, 4, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 255, 0));
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 0x00EE0086));  // unknown operation
}

TEST(Gdi, BitBltWithinOnePictureReadsBeforeWriting) {
  MemDC m(4, 1);
  for (int x = 0; x < 4; ++x) SetPixel(m.dc, x, 0, RGB(x, 0, 0));
  BitBlt(m.dc, 1, 0, 3, 1, m.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 2, 0), RGB(1, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 3, 0), RGB(2, 0, 0));
}

TEST(Gdi, StretchBltScalesByNearestPixel) {
  MemDC src(2, 2), dst(4, 4);
  SetPixel(src.dc, 0, 0, RGB(1, 0, 0));
  SetPixel(src.dc, 1, 0, RGB(2, 0, 0));
  SetPixel(src.dc, 0, 1, RGB(3, 0, 0));
  SetPixel(src.dc, 1, 1, RGB(4, 0, 0));
  EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(1, 0, 0));
  EXPECT_EQ(GetPixel(dst.dc, 2, 1), RGB(2, 0, 0));
  EXPECT_EQ(GetPixel(dst.dc, 1, 2), RGB(3, 0, 0));
  EXPECT_EQ(GetPixel(dst.dc, 3, 3), RGB(4, 0, 0));
  // And back down.
  MemDC small(1, 1);
  EXPECT_TRUE(StretchBlt(small.dc, 0, 0, 1, 1, dst.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(GetPixel(small.dc, 0, 0), RGB(1, 0, 0));
  EXPECT_FALSE(StretchBlt(small.dc, 0, 0, 0, 1, dst.dc, 0, 0, 4, 4, SRCCOPY));
}

TEST(Gdi, LineToDrawsUpToTheEndPointWithThePen) {
  MemDC m(5, 5);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x27, 0xFE, 0x2D));
  HGDIOBJ old = SelectObject(m.dc, pen);
  MoveToEx(m.dc, 0, 2, nullptr);
  LineTo(m.dc, 4, 2);
  LineTo(m.dc, 4, 4);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(m.dc, x, 2), RGB(0x27, 0xFE, 0x2D)) << x;
  EXPECT_EQ(GetPixel(m.dc, 4, 3), RGB(0x27, 0xFE, 0x2D));
  EXPECT_EQ(GetPixel(m.dc, 4, 4), RGB(0, 0, 0));
  SelectObject(m.dc, old);
  DeleteObject(pen);
}

TEST(Gdi, SurfaceDCDrawsThroughItsOriginAndClip) {
  platform::Surface surface(6, 6);
  HDC dc = platform::CreateSurfaceDC(&surface, POINT{2, 2}, RECT{2, 2, 4, 4});
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  RECT all{-10, -10, 10, 10};
  FillRect(dc, &all, brush);
  EXPECT_EQ(surface.Pixel(1, 1), 0u);
  EXPECT_EQ(surface.Pixel(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(surface.Pixel(3, 3), 0xFFFFFFFFu);
  EXPECT_EQ(surface.Pixel(4, 4), 0u);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  DeleteObject(brush);
  DeleteDC(dc);
}

TEST(Gdi, DCStateWords) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
  EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetTextColor(dc, 255), 0u);
  EXPECT_EQ(GetTextColor(dc), 255u);
  POINT prev{5, 5};
  EXPECT_TRUE(SetBrushOrgEx(dc, 0, 0, &prev));
  EXPECT_EQ(prev, (POINT{0, 0}));
  DeleteDC(dc);
}

}  // namespace
