/*
 * Exercises the path from a font request to a glyph's pixels without needing installed fonts. A
 * request is normalized, the cache turns it into a shared font, and a glyph lookup on that font
 * reaches the rasterizer only when the cell is not already held. A fake rasterizer supplies
 * metrics and cells of predictable size, so advances and byte totals can be checked exactly. UTF-8
 * decoding is tested separately, on plain strings.
 */
#include "platform/gdi/glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::FontRequest;

TEST(Glyphs, RequestsAreNormalizedBeforeTheyAreKeyed) {
  const std::string longFace = [] {
    std::string f;
    // Each character takes 3 bytes, so under the 31-byte limit ten fit (30 bytes) and an eleventh
    // would need 33.
    for (int i = 0; i < 11; ++i) f += "宋体";  // 66 bytes
    return f;
  }();
  struct Case {
    const char* name;
    FontRequest in;
    int height;
    std::size_t faceBytes;
  } cases[] = {
      {"height 0 takes the default", {"宋体", 0}, -FontRequest::kDefaultHeight, 6},
      {"cell heights above 300 are clamped", {"宋体", 301}, 300, 6},
      {"character heights above 300 are clamped", {"宋体", -5000}, -300, 6},
      {"ordinary heights stay", {"宋体", -20}, -20, 6},
      {"a long face stops at 31 bytes on a character boundary", {longFace, 12}, 12, 30},
      {"ASCII faces stop at exactly 31 bytes", {std::string(40, 'a'), 12}, 12, 31},
  };
  for (const Case& c : cases) {
    const FontRequest r = c.in.Normalized();
    EXPECT_EQ(r.height, c.height) << c.name;
    EXPECT_EQ(r.face.size(), c.faceBytes) << c.name;
    EXPECT_EQ(r.face, c.in.face.substr(0, c.faceBytes)) << c.name;
  }
}

TEST(Glyphs, Utf8IsDecodedOneCharacterAtATimeAndBadBytesStandAlone) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<char32_t> expected;
  } cases[] = {
      {"ASCII and Chinese", "a中", {U'a', U'中'}},
      {"four-byte character", "\xF0\x9F\x80\x84", {0x1F004}},
      {"lone continuation byte", "\x80z", {0xFFFD, U'z'}},
      {"character cut at the end", "\xE4\xB8", {0xFFFD, 0xFFFD}},
      {"overlong slash", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    // The loop ends only because each call moves pos forward, even on bad input. A rejected
    // sequence consumes one byte per call, so the three bytes ED A0 80 yield three U+FFFD.
    for (std::size_t pos = 0; pos < c.text.size();) got.push_back(platform::NextCodePoint(c.text, &pos));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// A rasterizer that counts its renders and can refuse to select.
class CountingRasterizer final : public platform::GlyphRasterizer {
 public:
  // The counter belongs to the test and must outlive the cache, which takes ownership of the
  // rasterizer and leaves the test no other way to read the count.
  explicit CountingRasterizer(int* renders, bool selects = true) : m_renders(renders), m_selects(selects) {}
  // On refusal the fake is never asked, so it stays without a selected font.
  bool SelectFont(const FontRequest& f) override { return m_selects && m_fake->SelectFont(f); }
  platform::FontMetrics Metrics() override { return m_fake->Metrics(); }
  bool RenderGlyph(char32_t ch, platform::GlyphCell* out) override {
    ++*m_renders;
    return m_fake->RenderGlyph(ch, out);
  }

 private:
  std::unique_ptr<platform::GlyphRasterizer> m_fake = platform::MakeFakeRasterizer();
  int* m_renders;
  bool m_selects;
};

TEST(Glyphs, TheCacheRendersEachGlyphOncePerFontAndStyle) {
  int renders = 0;
  platform::GlyphCache cache(std::make_unique<CountingRasterizer>(&renders));
  auto songA = cache.Font({"宋体", -20});
  auto songB = cache.Font({"宋体", -20});
  EXPECT_EQ(songA, songB);
  auto bold = cache.Font({"宋体", -20, 700});
  auto italic = cache.Font({"宋体", -20, 400, true});
  auto underlined = cache.Font({"宋体", -20, 400, false, true});
  auto bigger = cache.Font({"宋体", -21});
  EXPECT_NE(songA, bold);
  EXPECT_NE(songA, italic);
  EXPECT_NE(songA, underlined);
  EXPECT_NE(songA, bigger);
  // Height 0 becomes -12 before the lookup, so both requests share one key.
  EXPECT_EQ(cache.Font({"宋体", 0}), cache.Font({"宋体", -12}));

  auto first = cache.Glyph(*songA, U'中');
  auto again = cache.Glyph(*songB, U'中');
  EXPECT_EQ(first, again);
  EXPECT_EQ(renders, 1);
  cache.Glyph(*bold, U'中');
  cache.Glyph(*songA, U'a');
  // One render came before; bold needs its own cell for the same character, and 'a' is new to the
  // regular font.
  EXPECT_EQ(renders, 3);
  EXPECT_EQ(first->advance, 20);
  EXPECT_EQ(cache.Glyph(*songA, U'a')->advance, 10);
  // One byte per pixel: two 20x20 cells (regular and bold) plus one 10x20 cell make 1000. Repeated
  // lookups add nothing.
  EXPECT_EQ(cache.HeldBytes(), 20u * 20 * 2 + 10u * 20);
}

TEST(Glyphs, AFontNoFaceServesMeasuresByItsHeightAndDrawsNothing) {
  int renders = 0;
  platform::GlyphCache cache(std::make_unique<CountingRasterizer>(&renders, false));
  auto font = cache.Font({"宋体", -16});
  EXPECT_EQ(font->CellHeight(), 16);
  auto g = cache.Glyph(*font, U'中');
  EXPECT_EQ(g->advance, 16);
  EXPECT_EQ(g->width, 0);
  // Without a face, ASCII advances half the height, 16 / 2 = 8, and the ideograph the full 16.
  EXPECT_EQ(cache.Glyph(*font, U'x')->advance, 8);
}

TEST(Glyphs, TheFakeDrawsAFrameInsideItsCellAndBoldWidensIt) {
  auto fake = platform::MakeFakeRasterizer();
  platform::GlyphCell cell;
  EXPECT_FALSE(fake->RenderGlyph(U'中', &cell));  // nothing selected
  // Normalized by hand, since no cache stands in between here.
  ASSERT_TRUE(fake->SelectFont(FontRequest{"x", -10}.Normalized()));
  ASSERT_TRUE(fake->RenderGlyph(U'中', &cell));
  EXPECT_EQ(cell.At(0, 0), 0);
  EXPECT_EQ(cell.At(1, 1), 255);
  EXPECT_EQ(cell.At(2, 3), 0);
  EXPECT_EQ(cell.At(3, 3), 128);  // the diagonal
  EXPECT_EQ(cell.At(10, 5), 0);   // outside the cell
  ASSERT_TRUE(fake->SelectFont(FontRequest{"x", -10, 700}.Normalized()));
  ASSERT_TRUE(fake->RenderGlyph(U'中', &cell));
  // This pixel was blank at normal weight: bold spreads the frame's left stroke from column 1 into
  // column 2.
  EXPECT_EQ(cell.At(2, 3), 255);
  const platform::FontMetrics m = fake->Metrics();
  EXPECT_EQ(m.ascent + m.descent, 10);
}

}  // namespace
