#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 0x00660046));  // unknown operation (XOR)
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

// The pixels of a line as the plain error-term stepping gives them, the end point left out.
std::set<std::pair<long long, long long>> ReferenceLine(long long x0, long long y0, long long x1,
                                                        long long y1) {
  std::set<std::pair<long long, long long>> out;
  const long long dx = std::llabs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const long long dy = -std::llabs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  long long err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    out.insert({x0, y0});
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  return out;
}

TEST(Gdi, ClippedLinesKeepExactlyThePixelsOfTheWholeLine) {
  // Every line between points of a grid around a small picture, drawn through a DC whose origin
  // and clip cut it: the pixels inside the clip are those of the whole line, and no others.
  const POINT origin{3, 2};
  const RECT clip{4, 3, 11, 9};  // surface coordinates
  const COLORREF ink = RGB(9, 8, 7);
  const std::vector<int> xs = {-25, -4, 0, 1, 5, 7, 8, 12, 31};
  const std::vector<int> ys = {-17, -3, 0, 2, 4, 6, 9, 23};
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  for (int x0 : xs)
    for (int y0 : ys)
      for (int x1 : xs)
        for (int y1 : ys) {
          platform::Surface surface(14, 12);
          HDC dc = platform::CreateSurfaceDC(&surface, origin, clip);
          HGDIOBJ old = SelectObject(dc, pen);
          MoveToEx(dc, x0, y0, nullptr);
          LineTo(dc, x1, y1);
          SelectObject(dc, old);
          DeleteDC(dc);
          const auto want = ReferenceLine(x0, y0, x1, y1);
          for (int sy = 0; sy < surface.Height(); ++sy)
            for (int sx = 0; sx < surface.Width(); ++sx) {
              const bool inClip = sx >= clip.left && sx < clip.right && sy >= clip.top && sy < clip.bottom;
              const bool drawn = inClip && want.count({sx - origin.x, sy - origin.y}) > 0;
              ASSERT_EQ(surface.Pixel(sx, sy), drawn ? 0xFF090807u : 0u)
                  << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") at " << sx << "," << sy;
            }
        }
  DeleteObject(pen);
}

TEST(Gdi, LinesFarPastThePictureEndAtOnceWithTheirVisiblePart) {
  struct Case {
    POINT from, to;
    std::vector<POINT> drawn;  // every pixel of the 10 x 10 picture the line sets
  };
  std::vector<POINT> row0, diagonal;
  for (int i = 0; i < 10; ++i) {
    row0.push_back(POINT{i, 0});
    diagonal.push_back(POINT{i, i});
  }
  const Case cases[] = {
      {{0, 0}, {1000000000, 5}, row0},
      {{-1000000000, -1000000000}, {1000000000, 1000000000}, diagonal},
      {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, diagonal},
      {{INT_MIN, 3}, {INT_MAX, 3}, {}},  // row 3 below: filled in by the check
      {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {}},
  };
  for (const Case& c : cases) {
    MemDC m(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(m.dc, pen);
    MoveToEx(m.dc, c.from.x, c.from.y, nullptr);
    EXPECT_TRUE(LineTo(m.dc, c.to.x, c.to.y));
    std::set<std::pair<int, int>> want;
    for (POINT p : c.drawn) want.insert({p.x, p.y});
    if (c.from.y == 3 && c.to.y == 3)
      for (int x = 0; x < 10; ++x) want.insert({x, 3});
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        EXPECT_EQ(GetPixel(m.dc, x, y), want.count({x, y}) ? RGB(255, 255, 255) : RGB(0, 0, 0))
            << c.to.x << "," << c.to.y << " at " << x << "," << y;
    SelectObject(m.dc, old);
    DeleteObject(pen);
  }
}

TEST(Gdi, StretchBltWorksOnlyOnTheClippedPartOfAHugeBlock) {
  // A block far larger than any picture, and blocks cut by a window DC's origin and clip: each
  // destination pixel takes the source pixel at the same fraction of the source block.
  MemDC src(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) SetPixel(src.dc, x, y, RGB(x, y, 1));
  struct Case {
    POINT origin;
    RECT clip;
    int x, y, w, h, sx, sy, sw, sh;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0, 10, 10}, 0, 0, 60000, 60000, 0, 0, 10, 10},
      {{0, 0}, {0, 0, 10, 10}, -5, -7, 20, 30, 0, 0, 10, 10},
      {{3, 2}, {4, 4, 9, 8}, -2, -1, 9, 7, 1, 2, 6, 5},
      {{0, 0}, {0, 0, 10, 10}, -2000000000, -2000000000, 2000000005, 2000000005, 0, 0, 10, 10},
      {{5, 6}, {0, 0, 10, 10}, INT_MAX - 3, 0, 100, 100, 0, 0, 10, 10},  // lies past the int range
  };
  for (const Case& c : cases) {
    platform::Surface surface(10, 10);
    HDC dc = platform::CreateSurfaceDC(&surface, c.origin, c.clip);
    EXPECT_TRUE(StretchBlt(dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
    DeleteDC(dc);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const long long col = static_cast<long long>(x) - c.origin.x - c.x;
        const long long row = static_cast<long long>(y) - c.origin.y - c.y;
        std::uint32_t want = 0;
        if (x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom && col >= 0 &&
            col < c.w && row >= 0 && row < c.h) {
          const long long fx = c.sx + col * c.sw / c.w, fy = c.sy + row * c.sh / c.h;
          want = 0xFF000000u | static_cast<std::uint32_t>(fx << 16 | fy << 8 | 1);
        }
        ASSERT_EQ(surface.Pixel(x, y), want) << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
}

TEST(Gdi, BlocksAndPointsNearTheIntLimitsStayInRange) {
  // Corner plus size, or plus a window DC's origin, passes INT_MAX: the block is cut, not wrapped.
  platform::Surface surface(20, 20);
  HDC dc = platform::CreateSurfaceDC(&surface, POINT{5, 6}, RECT{0, 0, 20, 20});
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  const RECT huge{0, 0, INT_MAX, INT_MAX};
  FillRect(dc, &huge, brush);
  EXPECT_EQ(surface.Pixel(4, 5), 0u);
  EXPECT_EQ(surface.Pixel(5, 6), 0xFFFFFFFFu);
  EXPECT_EQ(surface.Pixel(19, 19), 0xFFFFFFFFu);
  EXPECT_TRUE(BitBlt(dc, 2, 3, INT_MAX, INT_MAX, nullptr, 0, 0, BLACKNESS));
  EXPECT_EQ(surface.Pixel(6, 8), 0xFFFFFFFFu);
  EXPECT_EQ(surface.Pixel(7, 9), 0xFF000000u);
  EXPECT_EQ(surface.Pixel(19, 19), 0xFF000000u);
  MemDC src(4, 4);
  src.Fill(RGB(1, 2, 3), RECT{0, 0, 4, 4});
  EXPECT_TRUE(BitBlt(dc, INT_MAX - 2, 0, 4, 4, src.dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(dc, 0, 0, 4, 4, src.dc, INT_MAX - 1, INT_MIN, SRCCOPY));
  EXPECT_EQ(surface.Pixel(5, 6), 0xFFFFFFFFu);
  EXPECT_EQ(SetPixel(dc, INT_MAX, INT_MAX, RGB(1, 1, 1)), RGB(1, 1, 1));
  EXPECT_EQ(GetPixel(dc, INT_MAX, INT_MAX), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, INT_MIN, 0), CLR_INVALID);
  DeleteObject(brush);
  DeleteDC(dc);
}

// A window's surface may draw into memory it does not own (the picture X reads): drawing reaches
// that memory, a copy holds pixels of its own, and a resize gives the surface its own pixels again.
TEST(Gdi, ASurfaceOverOutsideMemoryDrawsThereAndItsCopiesOwnTheirPixels) {
  std::vector<std::uint32_t> outside(4 * 3, 0u);
  platform::Surface surface(2, 2);
  ASSERT_TRUE(surface.UseMemory(outside.data(), 4, 3));
  EXPECT_FALSE(surface.UseMemory(outside.data(), -1, 3));
  EXPECT_FALSE(surface.UseMemory(nullptr, 4, 3));
  EXPECT_EQ(surface.Width(), 4);
  HDC dc = platform::CreateSurfaceDC(&surface, POINT{0, 0}, RECT{0, 0, 4, 3});
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  RECT r{1, 1, 3, 2};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  DeleteDC(dc);
  EXPECT_EQ(outside[1 * 4 + 1], 0xFF0A141Eu);
  EXPECT_EQ(outside[1 * 4 + 3], 0u);

  platform::Surface copy = surface;
  platform::Surface moved = std::move(copy);
  outside[1 * 4 + 1] = 0xFF000001u;
  EXPECT_EQ(moved.Pixel(1, 1), 0xFF0A141Eu);  // its own pixels, taken before the change
  platform::Surface view = std::move(surface);
  EXPECT_EQ(view.Pixel(1, 1), 0xFF000001u);  // a moved surface keeps drawing into the memory

  ASSERT_TRUE(view.Resize(2, 2));
  view.Fill(0xFF123456u);
  EXPECT_EQ(outside[0], 0u);  // its own pixels now
  EXPECT_EQ(view.Pixel(1, 1), 0xFF123456u);
}

// Small pictures and those of a screen's size (held differently) come zeroed from every resize,
// keep their pixels through copies and moves, and give them back when they shrink or end.
TEST(Gdi, SurfacesSmallAndLargeComeZeroedAndKeepTheirPixelsThroughCopiesAndMoves) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{3, 2}, Case{1024, 768}, Case{1024, 512}, Case{1280, 1024}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    platform::Surface surface(c.width, c.height);
    ASSERT_EQ(surface.Width(), c.width);
    EXPECT_EQ(surface.Pixel(c.width - 1, c.height - 1), 0u);
    surface.Fill(0xFF010203u);
    surface.SetPixel(c.width - 1, c.height - 1, 0xFF0000FFu);

    platform::Surface copy = surface;
    EXPECT_EQ(copy.Pixel(0, 0), 0xFF010203u);
    EXPECT_EQ(copy.Pixel(c.width - 1, c.height - 1), 0xFF0000FFu);
    copy.SetPixel(0, 0, 0u);
    EXPECT_EQ(surface.Pixel(0, 0), 0xFF010203u) << "the copy has pixels of its own";
    copy = surface;  // assigned over pixels it had
    EXPECT_EQ(copy.Pixel(0, 0), 0xFF010203u);

    platform::Surface moved = std::move(copy);
    EXPECT_EQ(moved.Pixel(c.width - 1, c.height - 1), 0xFF0000FFu);
    EXPECT_TRUE(copy.Empty());

    // The same size again, a larger one, a smaller one: zeroed each time, every pixel writable.
    for (const auto& [w, h] :
         {std::pair{c.width, c.height}, std::pair{c.width + 7, c.height + 1}, std::pair{2, 2}}) {
      ASSERT_TRUE(moved.Resize(w, h));
      EXPECT_EQ(moved.Pixel(0, 0), 0u);
      EXPECT_EQ(moved.Pixel(w - 1, h - 1), 0u);
      moved.Fill(0xFFFFFFFFu);
      EXPECT_EQ(moved.Pixel(w - 1, h - 1), 0xFFFFFFFFu);
    }
    EXPECT_FALSE(moved.Resize(platform::Surface::kMaxSide + 1, 1));
    EXPECT_TRUE(moved.Empty());
    EXPECT_TRUE(moved.Resize(0, 0));
    EXPECT_EQ(moved.Pixel(0, 0), 0u);
  }
}

// A surface asked for padded rows lays rows of a 1 KiB multiple 16 pixels further apart, and
// every reader and writer goes by that: pixels, fills, copies (whose rows lie side by side),
// moves, and blits to and from a surface without padding.
TEST(Gdi, RowsLaidApartKeepEveryPixelThroughFillsCopiesMovesAndBlits) {
  struct Case {
    int width, stride;
  };
  for (const Case c : {Case{3, 3}, Case{250, 250}, Case{256, 272}, Case{1024, 1040}, Case{1280, 1296}}) {
    SCOPED_TRACE(std::to_string(c.width));
    constexpr int kHeight = 5;
    platform::Surface padded;
    padded.SetRowPadding(true);
    ASSERT_TRUE(padded.Resize(c.width, kHeight));
    EXPECT_EQ(padded.Stride(), c.stride);
    EXPECT_EQ(padded.Row(1) - padded.Row(0), c.stride);
    EXPECT_EQ(padded.Pixel(c.width - 1, kHeight - 1), 0u) << "zeroed";
    auto value = [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(x); };
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < c.width; ++x) padded.SetPixel(x, y, value(x, y));
    auto holds = [&](const platform::Surface& s) {
      if (s.Width() != c.width || s.Height() != kHeight) return false;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < c.width; ++x)
          if (s.Pixel(x, y) != value(x, y) || s.Row(y)[x] != value(x, y)) return false;
      return true;
    };
    EXPECT_TRUE(holds(padded));

    platform::Surface copy = padded;
    EXPECT_EQ(copy.Stride(), c.width) << "a copy's rows lie side by side";
    EXPECT_TRUE(holds(copy));
    platform::Surface moved = std::move(padded);
    EXPECT_EQ(moved.Stride(), c.stride);
    EXPECT_TRUE(holds(moved));

    // Both ways through BitBlt, against a surface without padding.
    platform::Surface plain(c.width, kHeight);
    const RECT all{0, 0, c.width, kHeight};
    HDC from = platform::CreateSurfaceDC(&moved, POINT{0, 0}, all);
    HDC to = platform::CreateSurfaceDC(&plain, POINT{0, 0}, all);
    ASSERT_TRUE(BitBlt(to, 0, 0, c.width, kHeight, from, 0, 0, SRCCOPY));
    EXPECT_TRUE(holds(plain));
    moved.Fill(0xFF0A0B0Cu);
    EXPECT_EQ(moved.Pixel(c.width - 1, kHeight - 1), 0xFF0A0B0Cu);
    ASSERT_TRUE(BitBlt(from, 0, 0, c.width, kHeight, to, 0, 0, SRCCOPY));
    EXPECT_TRUE(holds(moved));
    DeleteDC(from);
    DeleteDC(to);

    ASSERT_TRUE(moved.Resize(c.width, kHeight));  // the same size again: zeroed, still apart
    EXPECT_EQ(moved.Stride(), c.stride);
    EXPECT_EQ(moved.Pixel(c.width - 1, kHeight - 1), 0u);
  }
}

// A padded bitmap is a compatible bitmap, black all over, whose rows lie apart where a surface's
// padding puts them; bad sizes are refused as for a plain one.
TEST(Gdi, APaddedBitmapIsBlackWithItsRowsApart) {
  struct Case {
    int width, stride;
  };
  for (const Case c : {Case{250, 250}, Case{1024, 1040}}) {
    SCOPED_TRACE(std::to_string(c.width));
    constexpr int kHeight = 3;
    HBITMAP bitmap = platform::CreatePaddedBitmap(nullptr, c.width, kHeight);
    ASSERT_NE(bitmap, nullptr);
    const platform::Surface& s = bitmap->surface;
    EXPECT_EQ(s.Width(), c.width);
    EXPECT_EQ(s.Stride(), c.stride);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(s.Pixel(x, y), 0xFF000000u) << x << "," << y;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    SetPixel(dc, c.width - 1, kHeight - 1, RGB(1, 2, 3));
    EXPECT_EQ(s.Row(kHeight - 1)[c.width - 1], 0xFF010203u);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  EXPECT_EQ(platform::CreatePaddedBitmap(nullptr, 0, 5), nullptr);
  EXPECT_EQ(platform::CreatePaddedBitmap(nullptr, 1 << 20, 1 << 20), nullptr);
}

// The resident kilobytes of the mapping that holds `address`, from the kernel's own account of
// this process (-1 when it cannot be read).
long ResidentKilobytesAround(const void* address) {
  std::ifstream maps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(maps, line)) {
    unsigned long long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2) {
      inside = from <= at && at < to;
      continue;
    }
    long kb = 0;
    if (inside && std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) return kb;
  }
  return -1;
}

// A large picture that stays (a window's, a back buffer) holds no more memory than its pixels'
// pages, whatever the size of the kernel's pages; one made for a moment is whole and zeroed too,
// and a move keeps it so while a copy stays long-lived.
TEST(Gdi, ALargePictureThatStaysHoldsOnlyThePagesOfItsPixels) {
  for (const auto& [width, height] : {std::pair{1280, 1024}, std::pair{1024, 768}, std::pair{1100, 900}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    platform::Surface stays(width, height);
    ASSERT_EQ(stays.Width(), width);
    stays.Fill(0xFF102030u);
    const long pixelKb = (static_cast<long>(width) * height * 4 + 4095) / 4096 * 4;
    const long resident = ResidentKilobytesAround(stays.Row(0));
    ASSERT_GT(resident, 0);
    EXPECT_LE(resident, pixelKb);

    platform::Surface brief;
    brief.SetShortLived(true);
    ASSERT_TRUE(brief.Resize(width, height));
    EXPECT_EQ(brief.Pixel(width - 1, height - 1), 0u);
    brief.Fill(0xFF405060u);
    EXPECT_EQ(brief.Pixel(width - 1, height - 1), 0xFF405060u);
    platform::Surface moved = std::move(brief);
    EXPECT_TRUE(moved.ShortLived());
    EXPECT_EQ(moved.Pixel(width - 1, height - 1), 0xFF405060u);
    const platform::Surface copy = moved;
    EXPECT_FALSE(copy.ShortLived());
    EXPECT_EQ(copy.Pixel(width - 1, height - 1), 0xFF405060u);
  }
}

// Pictures made for a moment (a screenshot's screen and its copy) share one mapping: each comes
// zeroed, also after the other was drawn on, and the memory goes back to the kernel when the last
// of them goes, whichever that is.
TEST(Gdi, PicturesMadeForAMomentGiveTheirMemoryBackWhenTheLastGoes) {
  for (const bool firstGoesFirst : {true, false}) {
    SCOPED_TRACE(firstGoesFirst ? "first released first" : "second released first");
    auto first = std::make_unique<platform::Surface>();
    first->SetShortLived(true);
    ASSERT_TRUE(first->Resize(1024, 768));
    EXPECT_EQ(first->Pixel(1023, 767), 0u);
    first->Fill(0xFF112233u);
    auto second = std::make_unique<platform::Surface>();
    second->SetShortLived(true);
    ASSERT_TRUE(second->Resize(1024, 768));
    EXPECT_EQ(second->Pixel(0, 0), 0u);
    EXPECT_EQ(second->Pixel(1023, 767), 0u);
    second->Fill(0xFF445566u);
    EXPECT_EQ(first->Pixel(1023, 767), 0xFF112233u) << "the pictures do not overlap";
    EXPECT_EQ(second->Pixel(0, 0), 0xFF445566u);
    const void* pixels = first->Row(0);
    EXPECT_GT(ResidentKilobytesAround(pixels), 0);
    (firstGoesFirst ? first : second).reset();
    EXPECT_GT(ResidentKilobytesAround(pixels), 0) << "the other picture still lives there";
    (firstGoesFirst ? second : first).reset();
    EXPECT_EQ(ResidentKilobytesAround(pixels), -1) << "nothing is held once both are gone";
  }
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

TEST(Gdi, SavedStatesComeBackWithTheirObjectsAndClipping) {
  MemDC m(8, 8);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HPEN other = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
  HGDIOBJ firstPen = SelectObject(m.dc, pen);
  SetTextColor(m.dc, RGB(9, 9, 9));
  const int depth = SaveDC(m.dc);
  EXPECT_EQ(depth, 1);
  // Clipped to a rectangle, a fill stays inside it; a second rectangle narrows the first.
  EXPECT_EQ(IntersectClipRect(m.dc, 2, 2, 6, 6), 2);
  EXPECT_EQ(IntersectClipRect(m.dc, 4, 0, 8, 8), 2);
  m.Fill(RGB(255, 255, 255), RECT{0, 0, 8, 8});
  const platform::Surface& pixels = *platform::GetDCSurface(m.dc);
  EXPECT_EQ(pixels.Pixel(3, 3), 0xFF000000u);
  EXPECT_EQ(pixels.Pixel(4, 2), 0xFFFFFFFFu);
  EXPECT_EQ(pixels.Pixel(6, 6), 0xFF000000u);
  EXPECT_EQ(GetPixel(m.dc, 6, 6), CLR_INVALID);       // outside the clipping, as GDI answers
  EXPECT_EQ(IntersectClipRect(m.dc, 0, 0, 1, 1), 1);  // nothing left
  // A pen the saved state holds is not deleted while it is saved.
  SelectObject(m.dc, other);
  SetTextColor(m.dc, RGB(7, 7, 7));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(SaveDC(m.dc), 2);
  EXPECT_TRUE(RestoreDC(m.dc, depth));  // drops the state above it as well
  EXPECT_FALSE(RestoreDC(m.dc, -1));
  EXPECT_EQ(GetTextColor(m.dc), RGB(9, 9, 9));
  m.Fill(RGB(255, 255, 255), RECT{0, 0, 8, 8});
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 255, 255));
  EXPECT_TRUE(DeleteObject(other));              // held by nothing now
  EXPECT_EQ(SelectObject(m.dc, firstPen), pen);  // the saved pen came back
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(SaveDC(nullptr), 0);
  EXPECT_FALSE(RestoreDC(nullptr, -1));
  // A DC deleted with saved states lets go of what they held.
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN held = CreatePen(PS_SOLID, 1, 0);
  SelectObject(dc, held);
  SaveDC(dc);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(held));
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

namespace {

// A memory DC holding a new w x h bitmap filled with `colour` (the caller frees both).
struct Canvas {
  Canvas(int w, int h, COLORREF colour)
      : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, w, h)) {
    SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HDC dc;
  HBITMAP bitmap;
};

TEST(GdiMask, MonochromeBitmapsTakeBitsFromTheBackgroundColourAndGiveTextAndBackground) {
  Canvas colour(4, 1, RGB(10, 20, 30));
  SetPixel(colour.dc, 1, 0, RGB(255, 0, 255));
  HDC maskDC = CreateCompatibleDC(nullptr);
  const std::uint8_t rows[2] = {0xA0, 0x00};  // 1 0 1 0, the row padded to 16 bits
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, rows);
  ASSERT_NE(mask, nullptr);
  SelectObject(maskDC, mask);
  EXPECT_EQ(GetPixel(maskDC, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(maskDC, 1, 0), RGB(0, 0, 0));
  // Colour to bits: the source's background colour is 1.
  SetBkColor(colour.dc, RGB(255, 0, 255));
  ASSERT_TRUE(BitBlt(maskDC, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(maskDC, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(maskDC, 1, 0), RGB(255, 255, 255));
  // Bits to colour: 1 the destination's background colour, 0 its text colour; AND and OR.
  Canvas target(4, 1, RGB(0x0F, 0xF0, 0x33));
  SetBkColor(target.dc, RGB(0xFF, 0x00, 0xFF));
  SetTextColor(target.dc, RGB(0x01, 0x02, 0x03));
  ASSERT_TRUE(BitBlt(target.dc, 0, 0, 2, 1, maskDC, 0, 0, SRCAND));
  EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(0x01, 0x00, 0x03));
  EXPECT_EQ(GetPixel(target.dc, 1, 0), RGB(0x0F, 0x00, 0x33));
  ASSERT_TRUE(BitBlt(target.dc, 2, 0, 2, 1, maskDC, 0, 0, SRCPAINT));
  EXPECT_EQ(GetPixel(target.dc, 2, 0), RGB(0x0F, 0xF2, 0x33));
  EXPECT_EQ(GetPixel(target.dc, 3, 0), RGB(0xFF, 0xF0, 0xFF));
  EXPECT_FALSE(BitBlt(target.dc, 0, 0, 1, 1, maskDC, 0, 0, 0x00660046));  // an operation not known
  DeleteDC(maskDC);
  DeleteObject(mask);
}

TEST(GdiMask, TransparentBlitLeavesTheDestinationUnderTheKeyColour) {
  Canvas source(6, 4, RGB(255, 0, 255));
  RECT inner{1, 1, 5, 3};
  HBRUSH red = CreateSolidBrush(RGB(200, 30, 30));
  FillRect(source.dc, &inner, red);
  DeleteObject(red);
  SetPixel(source.dc, 2, 2, RGB(0, 0, 0));  // black is a colour like any other
  Canvas target(10, 8, RGB(20, 120, 40));
  SetPixel(target.dc, 3, 2, RGB(1, 2, 3));
  ASSERT_TRUE(TransparentBlitMask(target.dc, 2, 2, 6, 4, source.dc, 0, 0, RGB(255, 0, 255)));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 3 && x < 7 && y >= 3 && y < 5;
      COLORREF expected = inside ? RGB(200, 30, 30) : RGB(20, 120, 40);
      if (x == 4 && y == 4) expected = RGB(0, 0, 0);
      if (x == 3 && y == 2) expected = RGB(1, 2, 3);
      EXPECT_EQ(GetPixel(target.dc, x, y), expected) << x << "," << y;
    }
  EXPECT_FALSE(TransparentBlitMask(target.dc, 0, 0, 0, 4, source.dc, 0, 0, 0));
}

TEST(GdiMask, TilesMatchAcrossRectanglesTiledApartAndNoBitmapIsAFill) {
  HDC tileDC = CreateCompatibleDC(nullptr);
  HBITMAP tile = CreateCompatibleBitmap(tileDC, 3, 2);
  SelectObject(tileDC, tile);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) SetPixel(tileDC, x, y, RGB(x * 80, y * 120, 7));
  DeleteDC(tileDC);  // the bitmap must be free to be tiled

  struct Case {
    RECT whole, left, right;
  };
  const Case cases[] = {{{0, 0, 10, 10}, {0, 0, 5, 10}, {5, 0, 10, 10}},
                        {{-7, -5, 3, 5}, {-7, -5, -2, 5}, {-2, -5, 3, 5}}};
  for (const Case& c : cases) {
    // Window DCs whose device origin lies at (10, 10) of their pictures, so the grid's anchor
    // is seen from both sides.
    platform::Surface wholeSurface(20, 20), halvesSurface(20, 20);
    HDC whole = platform::CreateSurfaceDC(&wholeSurface, POINT{10, 10}, RECT{0, 0, 20, 20});
    HDC halves = platform::CreateSurfaceDC(&halvesSurface, POINT{10, 10}, RECT{0, 0, 20, 20});
    TileBitmap(whole, c.whole, tile, RGB(9, 9, 9));
    TileBitmap(halves, c.left, tile, RGB(9, 9, 9));
    TileBitmap(halves, c.right, tile, RGB(9, 9, 9));
    for (int y = c.whole.top; y < c.whole.bottom; ++y)
      for (int x = c.whole.left; x < c.whole.right; ++x) {
        const COLORREF expected = RGB(((x % 3) + 3) % 3 * 80, ((y % 2) + 2) % 2 * 120, 7);
        ASSERT_EQ(GetPixel(whole, x, y), expected) << x << "," << y;
        ASSERT_EQ(GetPixel(halves, x, y), expected) << x << "," << y;
      }
    EXPECT_EQ(GetPixel(whole, c.whole.left - 1, c.whole.top), RGB(0, 0, 0));  // nothing outside
    DeleteDC(whole);
    DeleteDC(halves);
  }
  // No bitmap, or one of no size: the fill colour.
  Canvas plain(4, 4, RGB(1, 1, 1));
  TileBitmap(plain.dc, RECT{0, 0, 2, 2}, nullptr, RGB(9, 8, 7));
  EXPECT_EQ(GetPixel(plain.dc, 1, 1), RGB(9, 8, 7));
  GdiBitmap empty;
  TileBitmap(plain.dc, RECT{2, 2, 4, 4}, &empty, RGB(6, 5, 4));
  EXPECT_EQ(GetPixel(plain.dc, 3, 3), RGB(6, 5, 4));
  DeleteObject(tile);
}

}  // namespace
