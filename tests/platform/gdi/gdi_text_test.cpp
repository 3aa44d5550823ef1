// GDI text with the installed fonts through the project's alias file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/display/display.h"
#include "platform/gdi/gdi.h"
#include "tests/support/test_output.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);

struct Canvas {
  Canvas(int w, int h) : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, w, h)) {
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(kPaper);
    FillRect(dc, &all, b);
    DeleteObject(b);
    SetBkMode(dc, TRANSPARENT);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The box of every pixel that is not paper; empty when none.
  RECT Ink() const {
    RECT r{1 << 20, 1 << 20, -1, -1};
    const platform::Surface& s = bitmap->surface;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x)
        if (s.Pixel(x, y) != platform::ColorToPixel(kPaper)) {
          r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    if (r.right < 0) return RECT{};
    return r;
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

struct Font {
  Font(HDC dc, const char* face, int height, int weight = FW_NORMAL)
      : dc(dc), font(CreateFont(height, 0, 0, 0, weight, 0, 0, 0, GB2312_CHARSET, 0, 0, 2, 2, face)) {
    old = SelectObject(dc, font);
  }
  ~Font() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
  HDC dc;
  HFONT font;
  HGDIOBJ old;
};

TEST(GdiText, TheAliasFileMapsTheNamedFacesToInstalledChineseFonts) {
  struct Case {
    const char* face;
    const char* family;
  } cases[] = {
      {"宋体", "AR PL UMing"},       {"SimSun", "AR PL UMing"},       {"新宋体", "AR PL UMing"},
      {"黑体", "WenQuanYi Zen Hei"}, {"SimHei", "WenQuanYi Zen Hei"}, {"System", "WenQuanYi Zen Hei"},
      {"楷体_GB2312", "AR PL UKai"}, {"No Such Face", "AR PL UMing"},
  };
  for (const Case& c : cases) {
    HFONT f = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 2, 2, c.face);
    EXPECT_EQ(f->font->Metrics().family.rfind(c.family, 0), 0u)
        << c.face << " -> " << f->font->Metrics().family;
    DeleteObject(f);
  }
  auto* gui = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_EQ(gui->font->Request().height, -12);
  EXPECT_EQ(gui->font->Metrics().family.rfind("AR PL UMing", 0), 0u);
}

TEST(GdiText, ZhongAtTwentyPixelsInksOnlyItsOwnCell) {
  Canvas c(80, 60);
  Font f(c.dc, "宋体", -20);
  SetTextColor(c.dc, RGB(0, 0, 0));
  ASSERT_TRUE(TextOut(c.dc, 30, 20, "中", -1));
  SIZE extent;
  ASSERT_TRUE(GetTextExtentPoint32(c.dc, "中", -1, &extent));
  EXPECT_EQ(extent.cx, 20);
  EXPECT_EQ(extent.cy, 20);
  const RECT ink = c.Ink();
  EXPECT_GE(ink.left, 30);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.right, 50);
  EXPECT_LE(ink.bottom, 40);
  // A real glyph, not a box or a dot: it spans most of its cell.
  EXPECT_GE(ink.right - ink.left, 14);
  EXPECT_GE(ink.bottom - ink.top, 14);
  EXPECT_NE(c.bitmap->surface.Pixel(40, 30), 0u);
}

// The Hei face's line puts its baseline higher than its ideographs reach: the cell must still
// hold their tops. '庄' has a dot above its first stroke: drawn at any size, its ink is nearly as
// tall as its cell and its first row of ink is the dot, a few pixels wide, not the stroke below.
TEST(GdiText, HeiIdeographsKeepTheirTops) {
  Canvas sample(280, 48);
  SetTextColor(sample.dc, RGB(0, 0, 0));
  int x = 8;
  for (int size : {12, 16, 20, 24, 32}) {
    SCOPED_TRACE(size);
    Canvas c(60, 60);
    Font f(c.dc, "黑体", -size);
    SetTextColor(c.dc, RGB(0, 0, 0));
    ASSERT_TRUE(TextOut(c.dc, 10, 10, "庄", -1));
    const RECT ink = c.Ink();
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + size);
    EXPECT_GE((ink.bottom - ink.top) * 10, size * 9) << "ink rows " << ink.top << " to " << ink.bottom;
    int top = 0;
    for (int col = 0; col < 60; ++col)
      if (c.bitmap->surface.Pixel(col, ink.top) != platform::ColorToPixel(kPaper)) ++top;
    EXPECT_LE(top * 3, ink.right - ink.left) << top << " pixels in the first row of ink";
    Font big(sample.dc, "黑体", -size);
    TextOut(sample.dc, x, 8, "庄字", -1);
    x += 2 * size + 8;
  }
  ASSERT_TRUE(platform::SaveSurfacePng(sample.bitmap->surface, testsupport::TestOutputFile("hei_tops.png")));
}

// Text below the faces' smallest bitmaps is inked in whole pixels, so that a small caption on a
// dark ground reads as strokes, not a faint smudge; from 11 pixels on the outlines are smoothed
// (or the faces' own bitmaps used). Each case: ink enough for a character pair, and no grey pixel
// where whole pixels are drawn, over a tenth of the ink grey where the outline is smoothed.
TEST(GdiText, SmallTextIsInkedInWholePixels) {
  struct Case {
    const char* face;
    int size;
    bool whole;
  } cases[] = {
      {"宋体", 8, true},        {"宋体", 10, true},  {"黑体", 8, true},   {"黑体", 9, true},
      {"楷体_GB2312", 8, true}, {"宋体", 24, false}, {"黑体", 20, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.face) + " " + std::to_string(k.size));
    Canvas c(4 * k.size, 2 * k.size);
    Font f(c.dc, k.face, -k.size);
    SetTextColor(c.dc, RGB(0, 0, 0));
    ASSERT_TRUE(TextOut(c.dc, k.size / 2, k.size / 2, "截屏", -1));
    int ink = 0, grey = 0;
    const platform::Surface& s = c.bitmap->surface;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) {
        const std::uint32_t p = s.Pixel(x, y);
        if (p == platform::ColorToPixel(kPaper)) continue;
        ++ink;
        grey += p != platform::ColorToPixel(RGB(0, 0, 0));
      }
    EXPECT_GE(ink, k.size * k.size / 3);
    if (k.whole)
      EXPECT_EQ(grey, 0) << ink << " pixels of ink";
    else
      EXPECT_GT(grey * 10, ink) << "smoothed";
  }
}

TEST(GdiText, MetricsAndExtentsFollowTheFont) {
  Canvas c(10, 10);
  Font f(c.dc, "宋体", 0);  // height 0: the default
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 12);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  Font big(c.dc, "宋体", -1000);  // clamped to 300
  ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 300);
  Font bold(c.dc, "宋体", -20, FW_BOLD);
  SIZE plain, heavy;
  {
    Font p(c.dc, "宋体", -20);
    GetTextExtentPoint32(c.dc, "中文", -1, &plain);
  }
  GetTextExtentPoint32(c.dc, "中文", -1, &heavy);
  EXPECT_GE(heavy.cx, plain.cx);                  // emboldened, never narrower
  GetTextExtentPoint32(c.dc, "中文", 3, &heavy);  // a count in bytes: one character
  EXPECT_GT(heavy.cx, 0);
  EXPECT_LT(heavy.cx, plain.cx);
}

TEST(GdiText, DrawTextCentresASingleLineInItsRectangle) {
  Canvas c(200, 60);
  Font f(c.dc, "黑体", -20);
  SetTextColor(c.dc, RGB(200, 0, 0));
  RECT r{0, 0, 200, 60};
  SIZE extent;
  GetTextExtentPoint32(c.dc, "确定取消", -1, &extent);
  EXPECT_EQ(DrawText(c.dc, "确定取消", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 20);
  const RECT ink = c.Ink();
  const int left = (200 - extent.cx) / 2;
  EXPECT_GE(ink.left, left);
  EXPECT_LE(ink.right, left + extent.cx);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 40);
  // Centred: the margins left and right of the ink differ by little.
  EXPECT_LE(std::abs((ink.left - 0) - (200 - ink.right)), 4);
}

TEST(GdiText, DrawTextLaysOutLinesAndEndsThemWithDots) {
  Canvas c(100, 100);
  Font f(c.dc, "宋体", -16);
  struct Case {
    const char* name;
    const char* text;
    UINT format;
    int width;
    int right, bottom;  // of the rectangle after DT_CALCRECT
  } cases[] = {
      {"two lines at the line end", "ab\r\ncd", DT_LEFT, 100, 16, 32},
      {"single line keeps one line", "ab\ncd", DT_SINGLELINE, 100, 40, 16},
      {"word break at the space", "ab cd", DT_WORDBREAK, 24, 16, 32},
      {"Chinese breaks between characters", "中文字", DT_WORDBREAK, 40, 32, 32},
      {"narrower than one character still ends", "中文字", DT_WORDBREAK, 1, 16, 48},
      {"zero width still ends", "ab", DT_WORDBREAK, 0, 8, 32},
      {"ellipsis keeps the line inside", "麻将麻将麻将", DT_SINGLELINE | DT_END_ELLIPSIS, 60, 56, 16},
      {"ellipsis with no room for a character", "麻将", DT_SINGLELINE | DT_END_ELLIPSIS, 10, 24, 16},
      {"empty text", "", DT_LEFT, 50, 0, 0},
  };
  for (const Case& k : cases) {
    RECT r{0, 0, k.width, 100};
    const int h = DrawText(c.dc, k.text, -1, &r, k.format | DT_CALCRECT);
    EXPECT_EQ(r.right, k.right) << k.name;
    EXPECT_EQ(r.bottom, k.bottom) << k.name;
    EXPECT_EQ(h, k.bottom) << k.name;
  }
}

TEST(GdiText, EllipsisNeverCutsACharacterAndDrawingStaysInTheRectangle) {
  Canvas c(120, 40);
  Font f(c.dc, "宋体", -16);
  SetTextColor(c.dc, RGB(0, 0, 0));
  RECT r{10, 10, 70, 30};
  DrawText(c.dc, "中文中文中文中文", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
  const RECT ink = c.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 70);
  // Drawn as: two whole characters (32) and "..." (3 x 8): nothing of a third character.
  RECT calc{10, 10, 70, 30};
  DrawText(c.dc, "中文中文中文中文", -1, &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_EQ(calc.right - calc.left, 56);
}

TEST(GdiText, OpaqueModeFillsTheCellsWithTheBackgroundColour) {
  Canvas c(40, 20);
  Font f(c.dc, "宋体", -12);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 255));
  TextOut(c.dc, 2, 2, " ", 1);
  EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 2 + 6, 3), kPaper);  // a space is half the height wide
  EXPECT_EQ(GetPixel(c.dc, 3, 2 + 12), kPaper);
}

// Escapement 900 runs the text upward from the reference point with the glyphs' tops to the
// left; 2700 downward with their tops to the right. A run of "一一一" (three flat strokes) turned
// either way inks a tall, narrow column on the right side of the point; each turn is the other
// seen from the opposite side, and the opaque cell is filled turned too.
TEST(GdiText, EscapementsOf900And2700TurnTheRunByAQuarter) {
  struct Case {
    const char* name;
    int escapement;
    int x, y;
    RECT cell;  // where the 16-pixel cells of three characters must lie
  } cases[] = {
      {"up", 900, 40, 100, {40, 52, 56, 100}},
      {"down", 2700, 40, 20, {24, 20, 40, 68}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(100, 120);
    HFONT font = CreateFont(-16, 0, c.escapement, c.escapement, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 16, 2,
                            2, "宋体");
    HGDIOBJ old = SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, RGB(0, 0, 0));
    ASSERT_TRUE(TextOut(canvas.dc, c.x, c.y, "一一一", -1));
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32(canvas.dc, "一一一", -1, &extent));
    EXPECT_EQ(extent.cx, 48) << "extents are measured along the text";
    const RECT ink = canvas.Ink();
    EXPECT_GE(ink.left, c.cell.left);
    EXPECT_GE(ink.top, c.cell.top);
    EXPECT_LE(ink.right, c.cell.right);
    EXPECT_LE(ink.bottom, c.cell.bottom);
    EXPECT_GT(ink.bottom - ink.top, 30) << "the strokes follow one another down the column";
    EXPECT_LT(ink.right - ink.left, 6) << "each flat stroke stands upright";
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    TextOut(canvas.dc, 5, 60, " ", 1);
    const int inside = c.escapement == 900 ? 6 : 3;
    EXPECT_EQ(GetPixel(canvas.dc, inside, 60 + (c.escapement == 900 ? -2 : 2)), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(canvas.dc, c.escapement == 900 ? 3 : 6, 60), kPaper) << "the fill is turned";
    SelectObject(canvas.dc, old);
    DeleteObject(font);
    EXPECT_TRUE(platform::SaveSurfacePng(
        canvas.bitmap->surface,
        testsupport::TestOutputFile(std::string("gdi-text-turned-") + c.name + ".png")));
  }
}

TEST(GdiText, ASampleOfDrawTextIsWrittenForPeopleToLookAt) {
  Canvas c(320, 150);
  SetTextColor(c.dc, RGB(20, 20, 90));
  {
    Font f(c.dc, "宋体", -12);
    RECT r{8, 6, 312, 40};
    DrawText(c.dc, "宋体 12：东南西北中发白，一万到九万。Mahjong table 17.0", -1, &r, DT_LEFT | DT_WORDBREAK);
  }
  {
    Font f(c.dc, "黑体", -20, FW_BOLD);
    SetTextColor(c.dc, RGB(160, 0, 0));
    RECT r{8, 40, 312, 70};
    DrawText(c.dc, "黑体粗 20：和牌！", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  {
    Font f(c.dc, "楷体_GB2312", -24);
    SetTextColor(c.dc, RGB(0, 90, 0));
    RECT r{8, 72, 312, 104};
    DrawText(c.dc, "楷体 24：您的网络出现了异常，请重新登录大厅。", -1, &r,
             DT_SINGLELINE | DT_END_ELLIPSIS | DT_RIGHT);
  }
  {
    LOGFONT lf;
    lf.lfHeight = -16;
    lf.lfItalic = 1;
    lf.lfUnderline = 1;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "宋体");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(c.dc, font);
    SetTextColor(c.dc, RGB(0, 0, 0));
    TextOut(c.dc, 8, 112, "斜体下划线 Italic underline", -1);
    SelectObject(c.dc, old);
    DeleteObject(font);
  }
  EXPECT_TRUE(
      platform::SaveSurfacePng(c.bitmap->surface, testsupport::TestOutputFile("gdi-drawtext-sample.png")));
}

}  // namespace
