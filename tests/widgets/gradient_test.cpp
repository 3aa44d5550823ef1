// The colour ramp: its runs as one table (bands by the largest channel difference, equal
// segment weights, turning by an offset, cutting, the empty ramp), the palette device's band limit
// and palette, the plain fill of a device under 8 bits, the four directions in pixels, and a
// sampler picture (PNG written).
#include "widgets/gradient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display_backend.h"
#include "tests/support/test_output.h"

namespace {

using Runs = GradientRuns;

// A DC over a picture of its own that reports the given depth.
struct PictureDC {
  PictureDC(int width, int height, int bits) {
    platform::Surface picture;
    picture.Resize(width, height);
    picture.Fill(0xFF808080u);
    dc.Attach(platform::CreatePictureDC(std::move(picture), bits));
  }
  ~PictureDC() { ::DeleteDC(dc.Detach()); }
  const platform::Surface& Picture() const { return *platform::GetDCSurface(dc.m_hDC); }
  COLORREF At(int x, int y) const { return platform::PixelToColor(Picture().Pixel(x, y)); }
  CDC dc;
};

Runs TenBlueSteps() {
  Runs r;
  for (int k = 0; k < 10; ++k) r.push_back({RGB(0, 0, k), 10});
  return r;
}

TEST(GradientRuns, Table) {
  constexpr COLORREF s = RGB(0, 128, 128), e = RGB(255, 255, 255);
  constexpr COLORREF b0 = RGB(0, 0, 0), b1 = RGB(0, 0, 1), b2 = RGB(0, 0, 2);
  constexpr unsigned all = CGradient::kNoBandLimit;
  struct Case {
    const char* name;
    std::vector<COLORREF> stops;
    int length;
    unsigned maxBands;
    int from, to, offset;
    Runs expected;
  } const cases[] = {
      {"ten blue steps of ten pixels", {b0, RGB(0, 0, 10)}, 100, all, 0, -1, 0, TenBlueSteps()},
      // The pop-up's stops: the upper half is one plain run of the start colour.
      {"upper half plain", {s, s, e}, 120, all, 0, 60, 0, {{s, 60}}},
      // A difference of 255 over 60 pixels: one band a pixel, the last one short of the end.
      {"lower half one band a pixel", {s, s, e}, 120, all, 60, 62, 0, {{s, 1}, {RGB(4, 130, 130), 1}}},
      {"bands never more than the limit",
       {b0, RGB(0, 0, 10)},
       100,
       4,
       0,
       -1,
       0,
       {{b0, 25}, {RGB(0, 0, 2), 25}, {RGB(0, 0, 5), 25}, {RGB(0, 0, 7), 25}}},
      {"bands never more than pixels",
       {b0, RGB(0, 0, 10)},
       4,
       all,
       0,
       -1,
       0,
       {{b0, 1}, {RGB(0, 0, 2), 1}, {RGB(0, 0, 5), 1}, {RGB(0, 0, 7), 1}}},
      {"equal colours are one band", {s, s}, 33, all, 0, -1, 0, {{s, 33}}},
      {"one stop is one run", {s}, 50, all, 10, 30, 0, {{s, 20}}},
      {"one stop is never turned", {s}, 50, all, 0, -1, 20, {{s, 50}}},
      {"cut on both sides",
       {b0, RGB(0, 0, 10)},
       100,
       all,
       15,
       35,
       0,
       {{RGB(0, 0, 1), 5}, {b2, 10}, {RGB(0, 0, 3), 5}}},
      {"turned by 25", {b0, b2}, 100, all, 0, -1, 25, {{b1, 25}, {b0, 50}, {b1, 25}}},
      {"turned by -75", {b0, b2}, 100, all, 0, -1, -75, {{b1, 25}, {b0, 50}, {b1, 25}}},
      {"turned by a whole length and 25", {b0, b2}, 100, all, 0, -1, 125, {{b1, 25}, {b0, 50}, {b1, 25}}},
      {"turned, then cut", {b0, b2}, 100, all, 10, 90, 25, {{b1, 15}, {b0, 50}, {b1, 15}}},
      // A zero-high pop-up: no run, and no division by the zero length.
      {"empty ramp", {s, s, e}, 0, all, 0, -1, 0, {}},
      {"empty ramp turned", {s, s, e}, 0, all, 0, -1, 25, {}},
      {"empty ramp turned back", {s, s, e}, 0, all, 0, -1, -3, {}},
      {"no stops", {}, 100, all, 0, -1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGradient g;
    g.SetStops(c.stops);
    const Runs runs = g.BuildRuns(c.length, c.maxBands, c.from, c.to, c.offset);
    ASSERT_EQ(runs.size(), c.expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].color, c.expected[i].color) << "run " << i;
      EXPECT_EQ(runs[i].length, c.expected[i].length) << "run " << i;
    }
  }
}

TEST(GradientRuns, SegmentsShareTheLengthEqually) {
  CGradient g;
  g.SetStops({RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)});
  ASSERT_EQ(g.GetWeights().size(), 3u);
  for (double w : g.GetWeights()) EXPECT_DOUBLE_EQ(w, 100.0 / 3);
  // Every pixel has a run and every segment its third: 100 x 33.33% = 33, 66, then the rest.
  const Runs runs = g.BuildRuns(100, CGradient::kNoBandLimit, 0, -1, 0);
  int total = 0;
  for (const GradientRun& r : runs) total += r.length;
  EXPECT_EQ(total, 100);
  EXPECT_EQ(runs.front().color, RGB(255, 0, 0));
  EXPECT_EQ(runs[33].color, RGB(0, 255, 0));
  EXPECT_EQ(runs[66].color, RGB(0, 0, 255));
  g.SetStops({RGB(1, 2, 3)});
  EXPECT_TRUE(g.GetWeights().empty());
}

TEST(GradientFill, APaletteDeviceGetsAtMost236BandsAndThePaletteOfThem) {
  CGradient g;
  g.SetStops({RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 255)});
  EXPECT_GT(g.BuildRuns(1000, CGradient::kNoBandLimit, 0, -1, 0).size(), 236u);
  PictureDC eight(1000, 4, 8);
  ASSERT_EQ(GetDeviceCaps(eight.dc.m_hDC, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
  g.SetUsePalette(1);
  g.Fill(&eight.dc, CRect(0, 0, 1000, 4));
  int bands = 1;
  for (int x = 1; x < 1000; ++x) bands += eight.At(x, 2) != eight.At(x - 1, 2);
  EXPECT_LE(bands, 236);
  EXPECT_GT(bands, 200);
  // The palette: one entry per run of a 236-unit ramp, selected into the DC and realised.
  ASSERT_NE(g.GetPalette(), nullptr);
  const UINT entries = GetPaletteEntries(g.GetPalette(), 0, 0, nullptr);
  EXPECT_LE(entries, 236u);
  EXPECT_GT(entries, 200u);
  EXPECT_EQ(RealizePalette(eight.dc.m_hDC), entries);
  PALETTEENTRY first;
  ASSERT_EQ(GetPaletteEntries(g.GetPalette(), 0, 1, &first), 1u);
  EXPECT_EQ(RGB(first.peRed, first.peGreen, first.peBlue), RGB(0, 0, 0));
  // Without the switch no palette is made; a 32-bit device has no band limit.
  CGradient plain;
  plain.SetStops({RGB(0, 0, 0), RGB(255, 255, 255)});
  PictureDC eightAgain(1000, 1, 8), full(1000, 1, 32);
  plain.Fill(&eightAgain.dc, CRect(0, 0, 1000, 1));
  EXPECT_EQ(plain.GetPalette(), nullptr);
  plain.Fill(&full.dc, CRect(0, 0, 1000, 1));
  int fullBands = 1;
  for (int x = 1; x < 1000; ++x) fullBands += full.At(x, 0) != full.At(x - 1, 0);
  EXPECT_EQ(fullBands, 255);
}

TEST(GradientFill, ADeviceUnder8BitsIsOnePlainFillOfTheFirstStop) {
  for (int bits : {1, 4}) {
    SCOPED_TRACE(bits);
    CGradient g;
    g.SetStops({RGB(0, 128, 128), RGB(0, 128, 128), RGB(255, 255, 255)});
    g.SetDirection(CGradient::kTopToBottom);
    PictureDC dc(40, 30, bits);
    g.Fill(&dc.dc, CRect(5, 5, 35, 25));
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= 5 && x < 35 && y >= 5 && y < 25;
        ASSERT_EQ(dc.At(x, y), inside ? RGB(0, 128, 128) : RGB(128, 128, 128)) << x << "," << y;
      }
  }
}

TEST(GradientFill, EachDirectionStartsAtItsEdgeAndAnEmptyRectangleDrawsNothing) {
  constexpr COLORREF a = RGB(200, 0, 0), b = RGB(0, 0, 200);
  struct Case {
    int direction;
    POINT first, last;
  } const cases[] = {
      {CGradient::kLeftToRight, {0, 5}, {99, 5}},
      {CGradient::kRightToLeft, {99, 5}, {0, 5}},
      {CGradient::kTopToBottom, {5, 0}, {5, 99}},
      {CGradient::kBottomToTop, {5, 99}, {5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    CGradient g;
    g.SetStops({a, b});
    g.SetDirection(c.direction);
    PictureDC dc(100, 100, 32);
    g.Fill(&dc.dc, CRect(0, 0, 100, 100));
    EXPECT_EQ(dc.At(c.first.x, c.first.y), a);
    // 200 steps over 100 pixels: one band a pixel, the last one step of 2 short of b.
    EXPECT_EQ(dc.At(c.last.x, c.last.y), RGB(2, 0, 198));
    g.Fill(&dc.dc, CRect(10, 10, 60, 10));
    g.Fill(&dc.dc, CRect(10, 10, 10, 60));
  }
}

TEST(GradientFill, Sampler) {
  constexpr int w = 360, h = 64, gap = 8;
  struct Row {
    std::vector<COLORREF> stops;
    int direction;
    int bits;
  } const rows[] = {
      {{RGB(0, 128, 128), RGB(0, 128, 128), RGB(255, 255, 255)}, CGradient::kLeftToRight, 32},
      {{RGB(20, 40, 120), RGB(250, 200, 60)}, CGradient::kRightToLeft, 32},
      {{RGB(220, 40, 40), RGB(240, 220, 40), RGB(40, 180, 80), RGB(40, 120, 220), RGB(140, 60, 200)},
       CGradient::kLeftToRight,
       32},
      {{RGB(0, 0, 0), RGB(0, 0, 10)}, CGradient::kLeftToRight, 32},
      {{RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)}, CGradient::kLeftToRight, 8},
      {{RGB(0, 128, 128), RGB(255, 255, 255)}, CGradient::kLeftToRight, 4},
  };
  const int n = static_cast<int>(std::size(rows));
  platform::Surface sheet;
  ASSERT_TRUE(sheet.Resize(w + 2 * gap + 2 * (h + gap), n * (h + gap) + gap));
  sheet.Fill(0xFFF0F0EEu);
  for (int i = 0; i < n; ++i) {
    PictureDC dc(w + 2 * gap + 2 * (h + gap), h, rows[i].bits);
    CGradient g;
    g.SetStops(rows[i].stops);
    g.SetDirection(rows[i].direction);
    g.Fill(&dc.dc, CRect(0, 0, w, h));
    // Beside it the same ramp top to bottom and bottom to top.
    g.SetDirection(CGradient::kTopToBottom);
    g.Fill(&dc.dc, CRect(w + gap, 0, w + gap + h, h));
    g.SetDirection(CGradient::kBottomToTop);
    g.Fill(&dc.dc, CRect(w + 2 * gap + h, 0, w + 2 * gap + 2 * h, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w + 2 * gap + 2 * h; ++x)
        sheet.SetPixel(gap + x, gap + i * (h + gap) + y, dc.Picture().Pixel(x, y));
  }
  EXPECT_TRUE(platform::SaveSurfacePng(sheet, testsupport::TestOutputFile("gradient_sampler.png")));
}

}  // namespace
