#include "engine/scene/rich_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/display/display.h"
#include "platform/gdi/glyphs.h"
#include "tests/support/test_output.h"

namespace {

constexpr COLORREF kBlack = 0;
// Pixels the colours give on a transparent target under full coverage.
constexpr std::uint32_t kRedPixel = 0xFFFF0000u, kGreenPixel = 0xFF00FF00u, kBluePixel = 0xFF0000FFu,
                        kBlackPixel = 0xFF000000u;

// The fake glyph source: every character a frame one pixel inside its cell (coverage 255) with a
// diagonal of coverage 128; single-width characters are 10 wide at size 20, double-width 20.
class RichTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseGlyphRasterizer(platform::MakeFakeRasterizer());
    ASSERT_TRUE(text.CreateSurface());
    TextFormat f;
    SetFormatFace(&f, "宋体");
    f.color = kBlack;
    f.size = 20;
    f.weight = 400;
    f.wrap = 1;
    text.SetFormat(f);
  }
  void TearDown() override { platform::UseGlyphRasterizer(platform::MakeFreeTypeRasterizer()); }

  // Draws into a fresh transparent buffer of width x height.
  void Draw(const std::string& s, int width = 200, int height = 100, int x = 0, int y = 0) {
    w = width;
    h = height;
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    text.DrawText(pixels.data(), width, height, x, y, s.c_str());
  }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
  // The colour of each single-width glyph on the line whose glyph tops are at top: the pixel on
  // its frame's top-left corner, read every 10 pixels until an empty cell.
  std::vector<std::uint32_t> LineColours(int top = 0) const {
    std::vector<std::uint32_t> out;
    for (int x = 1; x < w && At(x, top + 1) != 0; x += 10) out.push_back(At(x, top + 1));
    return out;
  }

  RichText text;
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
};

std::vector<std::uint32_t> Repeat(std::uint32_t colour, int n) {
  return std::vector<std::uint32_t>(n, colour);
}
std::vector<std::uint32_t> Join(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(RichTextTest, MarkupChangesColoursAndBadBracketsAreDrawnAsText) {
  struct Case {
    const char* name;
    const char* markup;
    std::vector<std::uint32_t> colours;
  } cases[] = {
      {"color, c and /color", "<color=255>red<c=65280>green</color>rest",
       Join(Join(Repeat(kRedPixel, 3), Repeat(kGreenPixel, 5)), Repeat(kRedPixel, 4))},
      {"rgb selects blue", "<rgb=0,0,255;>ab", Repeat(kBluePixel, 2)},
      {"rgb with two numbers is text", "<rgb=0,255>a", Repeat(kBlackPixel, 12)},
      {"rgb with four numbers is text", "<rgb=0,0,255,4>a", Repeat(kBlackPixel, 16)},
      {"capitals work like lower case", "<COLOR=255>a", Repeat(kRedPixel, 1)},
      {"unknown first item is text", "<zz=1>a", Repeat(kBlackPixel, 7)},
      {"the empty bracket is text", "<>a", Repeat(kBlackPixel, 3)},
      {"unknown item after a good one", "<color=255;zz>a", Repeat(kRedPixel, 1)},
      {"a '<' without '>' is text", "a<b", Repeat(kBlackPixel, 3)},
      {"a '<' inside a literal opens its own bracket", "<<c=255>a",
       Join(Repeat(kBlackPixel, 1), Repeat(kRedPixel, 1))},
      {"comment", "<//:note>ab", Repeat(kBlackPixel, 2)},
  };
  for (const Case& c : cases) {
    text.SetColor(kBlack);
    Draw(c.markup, 4000, 40);
    EXPECT_EQ(LineColours(), c.colours) << c.name;
  }
  // A bracket's content is at most 255 bytes: one byte more and it is text.
  text.SetColor(kBlack);
  Draw("<color=255" + std::string(246, ';') + ">a", 4000, 40);
  EXPECT_EQ(LineColours(), Repeat(kRedPixel, 1));
  text.SetColor(kBlack);
  Draw("<color=255" + std::string(247, ';') + ">a", 4000, 40);
  EXPECT_EQ(LineColours().size(), 259u);
  EXPECT_EQ(LineColours()[0], kBlackPixel);
}

TEST_F(RichTextTest, StyleTagsSelectFontsAndTheLastTagsStayInEffect) {
  Draw("<BOLD=600>a");
  EXPECT_EQ(text.Format().weight, 600);
  EXPECT_EQ(At(2, 3), kBlackPixel);  // the fake's bold frame is two pixels wide
  Draw("</bold><bold>a");
  EXPECT_EQ(text.Format().weight, 700);
  Draw("<underline><italic>a");
  EXPECT_EQ(text.Format().underline, 1u);
  EXPECT_EQ(text.Format().italic, 1u);
  EXPECT_NE(At(5, 19), 0u);  // the fake underlines on the cell's last row
  Draw("<fontname=黑体>a</fontname>");
  EXPECT_STREQ(text.Format().face, "宋体");
  Draw("<size=30;pitch=3;rowspace=4;leftmargin=5;rightmargin=6>a");
  EXPECT_EQ(text.Format().size, 30);
  EXPECT_EQ(text.Format().pitch, 3);
  EXPECT_EQ(text.Format().rowSpace, 4);
  EXPECT_EQ(text.Format().leftMargin, 5);
  EXPECT_EQ(text.Format().rightMargin, 6);
  text.MeasureText(0, 0, "<script:Go()>a", nullptr, nullptr);
  ASSERT_EQ(text.GetScriptEntries().size(), 1u);
  EXPECT_EQ(text.GetScriptEntries()[0], "script:go()");
}

TEST_F(RichTextTest, OneLineStandsOnItsTallestBottom) {
  Draw("<size=12>ab<size=24>cd");
  // The 24-pixel glyphs start at the line top; the 12-pixel ones stand on the same bottom.
  EXPECT_NE(At(1, 12 + 1), 0u);  // 'a' top frame row
  EXPECT_EQ(At(1, 1), 0u);
  EXPECT_NE(At(12 + 1, 1), 0u);  // 'c' at x = 6 + 6
  EXPECT_EQ(text.GetMeasuredHeight(), 24);
}

TEST_F(RichTextTest, LinesWrapAtTheRightMarginOrStopThere) {
  Draw("abcdefgh", 50, 100);
  EXPECT_EQ(LineColours(0).size(), 5u);
  EXPECT_EQ(LineColours(20).size(), 3u);
  EXPECT_EQ(text.GetMeasuredHeight(), 40);
  TextFormat f = text.Format();
  f.wrap = 0;
  text.SetFormat(f);
  Draw("abcdefgh", 50, 100);
  EXPECT_EQ(LineColours(0).size(), 5u);  // the line so far is drawn, then the text stops
  EXPECT_EQ(LineColours(20).size(), 0u);
  // With a left margin the next line starts there; a break ends the line at once.
  f.wrap = 1;
  text.SetFormat(f);
  Draw("a<break>b<break><break>c", 200, 100);
  EXPECT_NE(At(1, 1), 0u);
  EXPECT_NE(At(1, 21), 0u);
  EXPECT_NE(At(1, 61), 0u);
  EXPECT_EQ(At(1, 41), 0u);
  // A text taller than the room left stops at the first line that does not fit.
  Draw("abcdefghijklmno", 50, 45);
  EXPECT_EQ(LineColours(20).size(), 5u);
  EXPECT_EQ(At(1, 41), 0u);
}

TEST_F(RichTextTest, MeasuringLaysOutWithoutDrawing) {
  int width = 0, height = 0;
  text.MeasureText(0, 0, "ab", &width, &height);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 20);
  text.MeasureText(0, 0, "ab<break;>cd", &width, &height);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 40);  // a second line below the first
  text.MeasureText(0, 0, "中<size=30>文", &width, &height);
  EXPECT_EQ(width, 50);
  EXPECT_EQ(height, 30);
  // A renderer without glyph DC only measures: the target is not touched.
  RichText bare;
  pixels.assign(400, 0);
  bare.SetFontSize(20);
  bare.DrawText(pixels.data(), 20, 20, 0, 0, "ab");
  EXPECT_EQ(bare.GetMeasuredWidth(), 20);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), 400);
}

TEST_F(RichTextTest, ACharacterWithNoRoomEvenAtALineStartStopsTheText) {
  struct Case {
    const char* name;
    const char* markup;
    int width;
  } cases[] = {
      {"narrower than a half advance", "abc", 5},
      {"a right margin that eats the line", "<rightmargin=195>abc", 200},
      {"a Chinese character in a single-width room", "中中", 15},
      {"a margin wider than the target", "<leftmargin=500>a", 200},
  };
  for (const Case& c : cases) {
    Draw(c.markup, c.width, 1000);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), static_cast<long>(pixels.size())) << c.name;
    EXPECT_STREQ(text.Format().face, "宋体") << c.name;
    EXPECT_EQ(text.Format().rightMargin, 0) << c.name;  // the call's format is back
  }
  int width = 0, height = 0;
  text.MeasureText(0, 0, "<rightmargin=9999995>abc", &width, &height);  // ends, no endless lines
  EXPECT_EQ(height, 1);
}

TEST_F(RichTextTest, GlyphsAreClippedToTheTarget) {
  // A negative left margin lets the pen start left of the buffer; a size larger than the target
  // reaches below it. Only the pixels inside are written (the sanitizers watch the rest).
  Draw("<leftmargin=-15>中", 30, 30, -15, 0);
  EXPECT_NE(At(0, 1), 0u);
  Draw("<size=40>a", 30, 30);
  EXPECT_NE(At(1, 1), 0u);  // the top 30 rows of a 40-pixel glyph
  Draw("a<size=60>b", 60, 45, 0, 0);
  EXPECT_EQ(text.GetMeasuredHeight(), 60);
}

TEST_F(RichTextTest, CoverageBlendsTheColourIntoTheTarget) {
  // The diagonal pixel of the fake 'a' at size 20 lies at (5, 10) with coverage 128.
  struct Case {
    const char* name;
    std::uint32_t before;
    COLORREF colour;
    std::uint32_t after;
  } cases[] = {
      {"transparent takes the colour with the coverage as alpha", 0x00123456u, RGB(255, 255, 255),
       0x80FFFFFFu},
      {"opaque black under white mixes by 256ths", 0xFF000000u, RGB(255, 255, 255), 0xFF7F7F7Fu},
      {"a faint target gains the coverage's alpha", 0x40000000u, RGB(0, 0, 255), 0x8000007Fu},
      {"a stronger alpha stays", 0xC0FF0000u, RGB(0, 0, 0), 0xC07E0000u},
  };
  for (const Case& c : cases) {
    pixels.assign(200 * 40, c.before);
    w = 200;
    text.SetColor(c.colour);
    text.DrawText(pixels.data(), 200, 40, 0, 0, "a");
    EXPECT_EQ(At(5, 10), c.after) << c.name;
    EXPECT_EQ(At(0, 0), c.before) << c.name;  // no coverage, no change
  }
}

TEST_F(RichTextTest, TheFontCacheMakesAFontOnlyWhenTheStyleChanges) {
  Draw("ab");
  const int made = text.GetFontsMade();
  Draw("abc");
  text.SetFontSize(20);
  text.SelectFont(20, 400, "宋体", 0, 0);
  EXPECT_EQ(text.GetFontsMade(), made);
  text.SelectFont(22, 400, "宋体", 0, 0);
  text.SelectFont(22, 400, "黑体", 0, 0);
  text.SelectFont(22, 700, "黑体", 0, 0);
  text.SelectFont(22, 700, "黑体", 1, 0);
  text.SelectFont(22, 700, "黑体", 1, 1);
  EXPECT_EQ(text.GetFontsMade(), made + 5);
  text.SelectFont(1000, 400, "宋体", 0, 0);
  EXPECT_EQ(text.Format().size, 300);
  Draw("a");  // 300 or more draws nothing
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), static_cast<long>(pixels.size()));
  std::string longFace;
  for (int i = 0; i < 11; ++i) longFace += "黑体";
  text.SelectFont(20, 400, longFace.c_str(), 0, 0);
  EXPECT_EQ(std::string(text.Format().face), longFace.substr(0, 30));
}

TEST(FitCaption, ChoosesSizePitchAndPlace) {
  struct Case {
    const char* name;
    int w, h;
    std::string text;
    int mx, my, size;
    std::string fitted;
    int outSize, pitch, rowSpace;
    POINT at;
  } cases[] = {
      {"two characters on one line", 100, 40, "确定", 0, 0, 0, "确定", 26, 11, 0, {13, 7}},
      {"four characters on two lines", 60, 100, "开始游戏", 0, 0, 0, "开始游戏", 20, 0, 20, {10, 20}},
      {"ASCII pair spreads", 100, 40, "OK", 0, 0, 0, "OK", 26, 26, 0, {24, 7}},
      {"ten characters take two lines when larger",
       80,
       40,
       "一二三四五六七八九十",
       0,
       0,
       0,
       "一二三四五六七八九十",
       12,
       1,
       6,
       {6, 5}},
      {"fixed size shortens with dots", 60, 30, "麻将游戏大厅", 4, 0, 20, "麻..", 20, 5, 0, {5, 5}},
      {"fixed size too large for two bytes empties", 10, 30, "OK", 4, 0, 20, "", 0, 0, 0, {0, 0}},
      {"a long caption in a small box shortens until the size is readable",
       80,
       40,
       "abcdefghijklmnop",
       0,
       0,
       0,
       "abcdefgh..",
       12,
       0,
       0,
       {10, 14}},
  };
  for (const Case& c : cases) {
    std::string t = c.text;
    TextFormat style;
    const POINT at = FitCaptionLayout(c.w, c.h, &t, &style, c.mx, c.my, c.size);
    EXPECT_EQ(t, c.fitted) << c.name;
    if (c.fitted.empty()) {
      EXPECT_EQ(at.x, 0) << c.name;
      continue;
    }
    EXPECT_EQ(style.size, c.outSize) << c.name;
    EXPECT_EQ(style.pitch, c.pitch) << c.name;
    EXPECT_EQ(style.rowSpace, c.rowSpace) << c.name;
    EXPECT_EQ(at.x, c.at.x) << c.name;
    EXPECT_EQ(at.y, c.at.y) << c.name;
    EXPECT_EQ(style.leftMargin, c.at.x) << c.name;
  }
  std::string empty;
  TextFormat style;
  const POINT none = FitCaptionLayout(100, 40, &empty, &style, 0, 0, 0);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

TEST(FitCaption, ShorteningKeepsWholeCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abcdef", "ab.."}, {"一二三四五", "一二三.."}, {"ab一二", "ab.."}, {"一a二b", "一.."}, {"abc", ".."},
      {"", ".."},
  };
  for (const Case& c : cases) {
    std::string t = c.in;
    ShortenCaption(&t);
    EXPECT_EQ(t, c.out) << c.in;
    EXPECT_TRUE(platform::IsValidUtf8(t)) << c.in;
  }
}

TEST(RichTextFonts, AChineseCaptionReadsWellWithTheInstalledFonts) {
  RichText text;
  ASSERT_TRUE(text.CreateSurface());
  TextFormat f;
  SetFormatFace(&f, "宋体");
  f.size = 24;
  f.weight = 400;
  f.wrap = 1;
  f.color = RGB(250, 230, 120);
  text.SetFormat(f);
  const int W = 320, H = 110;
  std::vector<std::uint32_t> pixels(W * H, 0xFF203A28u);  // table green
  text.DrawText(pixels.data(), W, H, 8, 6,
                "<size=28;bold>和牌！</bold><size=20> 自摸 <c=16777215>东风</color>刻<break;>"
                "<fontname=楷体_GB2312;size=22;rgb=255,160,160>您的网络出现了异常，请重新登录大厅。");
  platform::Surface s(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) s.SetPixel(x, y, pixels[y * W + x]);
  EXPECT_TRUE(platform::SaveSurfacePng(s, testsupport::TestOutputFile("richtext-caption.png")));
  // Ink sits on the lines drawn, and the 28-pixel run sets the first line's height.
  int inked = 0;
  for (std::uint32_t p : pixels) inked += p != 0xFF203A28u;
  EXPECT_GT(inked, 800);
  EXPECT_GE(text.GetMeasuredHeight(), 6 + 28 + 22);
}

}  // namespace
