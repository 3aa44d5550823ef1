// Polygon regions, the glyph draw and the quarter turn, as one table of pictures each: what is
// inside and outside a region and what FillRgn paints, what a glyph leaves alone, where every pixel
// of a 3 x 2 picture lands when it is turned.
#include "platform/gdi/gdi_shapes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A memory DC with a w x h picture of its own, filled with one colour.
struct Canvas {
  Canvas(int w, int h, COLORREF fill = 0)
      : dc(CreateCompatibleDC(nullptr)), picture(CreateCompatibleBitmap(dc, w, h)) {
    SelectObject(dc, picture);
    HBRUSH brush = CreateSolidBrush(fill);
    const RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(picture);
  }
  HDC dc;
  HBITMAP picture;
};

struct RegionCase {
  const char* name;
  std::vector<POINT> points;
  int fillMode;
  std::vector<POINT> inside, outside;
};

TEST(GdiShapesTest, APolygonRegionHoldsThePixelsWhoseCentresLieInside) {
  const RegionCase cases[] = {
      {"square",
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
       WINDING,
       {{0, 0}, {3, 3}, {2, 1}},
       {{4, 0}, {0, 4}, {-1, 2}}},
      {"triangle", {{0, 0}, {8, 0}, {0, 8}}, WINDING, {{0, 0}, {3, 3}, {6, 0}}, {{4, 4}, {7, 7}, {8, 0}}},
      // A tab's six points, the last three the same: a triangle.
      {"stub",
       {{10, 1}, {10, 19}, {19, 1}, {19, 1}, {19, 1}, {19, 1}},
       WINDING,
       {{10, 1}, {11, 10}},
       {{15, 15}, {9, 5}}},
      // A star drawn over itself: its middle counts twice, in by WINDING, out by ALTERNATE.
      {"star winding", {{5, 0}, {8, 10}, {0, 3}, {10, 3}, {2, 10}}, WINDING, {{5, 5}, {4, 2}}, {{0, 9}}},
      {"star alternate", {{5, 0}, {8, 10}, {0, 3}, {10, 3}, {2, 10}}, ALTERNATE, {{4, 2}}, {{5, 5}, {0, 9}}},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    HRGN region = CreatePolygonRgn(c.points.data(), static_cast<int>(c.points.size()), c.fillMode);
    ASSERT_NE(region, nullptr);
    for (POINT p : c.inside) EXPECT_TRUE(PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
    for (POINT p : c.outside) EXPECT_FALSE(PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
    // FillRgn paints exactly the region's pixels.
    Canvas canvas(24, 24);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_TRUE(FillRgn(canvas.dc, region, red));
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x)
        EXPECT_EQ(GetPixel(canvas.dc, x, y) == RGB(255, 0, 0), PtInRegion(region, x, y) != FALSE)
            << x << "," << y;
    DeleteObject(red);
    EXPECT_TRUE(DeleteObject(region));
  }
  const POINT two[] = {{0, 0}, {1, 1}};
  EXPECT_EQ(CreatePolygonRgn(two, 2, WINDING), nullptr);
  EXPECT_EQ(CreatePolygonRgn(two, 2, 7), nullptr);
}

TEST(GdiShapesTest, AGlyphPaintsItsClearBitsInTheTextColourAndLeavesTheRest) {
  // 8 x 2 bits: row 0 clear at columns 0 and 7, row 1 clear at column 3.
  const BYTE bits[] = {0x7E, 0x00, 0xEF, 0x00};
  HBITMAP glyph = CreateBitmap(8, 2, 1, 1, bits);
  HDC glyphDC = CreateCompatibleDC(nullptr);
  SelectObject(glyphDC, glyph);
  Canvas canvas(10, 4, RGB(0, 128, 0));
  HDC dc = canvas.dc;
  SetTextColor(dc, RGB(0, 0, 255));
  EXPECT_TRUE(platform::DrawGlyphBits(dc, 1, 1, 8, 2, glyphDC, 0, 0));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool ink = (y == 1 && (x == 1 || x == 8)) || (y == 2 && x == 4);
      EXPECT_EQ(GetPixel(dc, x, y), ink ? RGB(0, 0, 255) : RGB(0, 128, 0)) << x << "," << y;
    }
  EXPECT_FALSE(platform::DrawGlyphBits(dc, 0, 0, 1, 1, dc, 0, 0));  // a colour picture is no glyph
  DeleteDC(glyphDC);
  DeleteObject(glyph);
}

TEST(GdiShapesTest, AQuarterTurnPutsEveryPixelWhereTheCornersSay) {
  // 3 x 2: a b c / d e f, as six colours.
  const COLORREF colours[2][3] = {{RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0)},
                                  {RGB(4, 0, 0), RGB(5, 0, 0), RGB(6, 0, 0)}};
  Canvas source(3, 2);
  HDC src = source.dc;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) SetPixel(src, x, y, colours[y][x]);
  struct Case {
    const char* name;
    POINT corners[3];
    int width, height;
    std::vector<std::vector<int>> expected;  // 1..6 for a..f, rows top to bottom
  } const cases[] = {
      // Clockwise: the top row becomes the right column.
      {"clockwise", {{2, 0}, {2, 3}, {0, 0}}, 2, 3, {{4, 1}, {5, 2}, {6, 3}}},
      // Counter-clockwise: the top row becomes the left column, read upwards.
      {"counter-clockwise", {{0, 3}, {0, 0}, {2, 3}}, 2, 3, {{3, 6}, {2, 5}, {1, 4}}},
      {"unturned", {{0, 0}, {3, 0}, {0, 2}}, 3, 2, {{1, 2, 3}, {4, 5, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas target(c.width, c.height);
    EXPECT_TRUE(PlgBlt(target.dc, c.corners, src, 0, 0, 3, 2, nullptr, 0, 0));
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(GetRValue(GetPixel(target.dc, x, y)), c.expected[y][x]) << x << "," << y;
  }
  const POINT flat[3] = {{0, 0}, {3, 0}, {6, 0}};
  Canvas target(3, 2);
  EXPECT_FALSE(PlgBlt(target.dc, flat, src, 0, 0, 3, 2, nullptr, 0, 0));
}

}  // namespace
