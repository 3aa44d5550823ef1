/*
 * Creates fonts, measures text and draws it by blending cached glyph cells into a DC's surface.
 * Place decodes a string into characters with their advances; TextOut and DrawText pass these to
 * DrawRun, while the measuring calls just add them up. DrawRun paints the opaque background first,
 * then blends each glyph upright or turned by a quarter, inside the clip. DrawText adds line
 * breaking, ellipsis and alignment on top. All glyphs come from one shared cache, and a DC with no
 * font selected uses the stock system font.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/rect.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_dc.h"

namespace {

GdiFont* MakeFont(const LOGFONT& lf) {
  auto* font = new GdiFont;
  font->logfont = lf;
  // Forces an end to the name, so building the string below cannot run past the array.
  font->logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
  std::string face(font->logfont.lfFaceName);
  face.resize(platform::Utf8PrefixLength(face, platform::FontRequest::kMaxFaceBytes));
  // Clears the whole array first, so nothing of a longer name stays behind the cut one when
  // GetObject copies the LOGFONT out.
  std::memset(font->logfont.lfFaceName, 0, sizeof font->logfont.lfFaceName);
  std::memcpy(font->logfont.lfFaceName, face.data(), face.size());
  // Only face, height, weight, italic and underline reach the glyph cache. The other LOGFONT
  // fields are just kept; of these, TurnOf later reads the escapement.
  platform::FontRequest request;
  request.face = face;
  request.height = lf.lfHeight;
  request.weight = lf.lfWeight;
  request.italic = lf.lfItalic != 0;
  request.underline = lf.lfUnderline != 0;
  font->font = platform::SharedGlyphCache().Font(request);
  return font;
}

GdiFont* StockFont(const char* face, int height) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfCharSet = GB2312_CHARSET;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  GdiFont* font = MakeFont(lf);
  // Marks the font as shared, so Hold and Release leave its count alone.
  font->stock = true;
  return font;
}

std::string_view TextOf(const char* text, int count) {
  if (!text) return {};
  // A negative count means the text ends at its NUL; otherwise count is in bytes, not characters.
  if (count < 0) return std::string_view(text);
  return std::string_view(text, static_cast<std::size_t>(count));
}

// One character of a laid-out line: where its bytes are and how far it moves the pen.
struct Placed {
  std::size_t begin, end;
  char32_t ch;
  int advance;
};

std::vector<Placed> Place(platform::CachedFont& font, std::string_view text) {
  std::vector<Placed> out;
  // The byte count is enough room, as a character takes at least one byte.
  out.reserve(text.size());
  platform::GlyphCache& cache = platform::SharedGlyphCache();
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t begin = pos;
    // Moves pos past the character it decodes, which is what ends this loop.
    const char32_t ch = platform::NextCodePoint(text, &pos);
    out.push_back(Placed{begin, pos, ch, cache.Glyph(font, ch)->advance});
  }
  return out;
}

// Adds the advances of the half-open range [from, to); an empty range is 0 wide.
int WidthOf(const std::vector<Placed>& chars, std::size_t from, std::size_t to) {
  int w = 0;
  for (std::size_t i = from; i < to; ++i) w += chars[i].advance;
  return w;
}

// Blends coverage a of colour rgb into one pixel.
void BlendPixel(std::uint32_t* px, std::uint32_t a, std::uint32_t rgb) {
  if (a == 0) return;
  // Full coverage replaces the pixel outright and needs no mixing.
  if (a == 255) {
    *px = 0xFF000000u | rgb;
    return;
  }
  const std::uint32_t d = *px;
  // Adding 127 rounds to the nearest value: colour 200 over 100 at coverage 128 is (25600 + 12700
  // + 127) / 255 = 150.
  auto mix = [a](std::uint32_t c, std::uint32_t o) { return (c * a + o * (255 - a) + 127) / 255; };
  // Alpha is raised to the coverage where it was lower and is not reduced, so text does not make
  // an opaque pixel see-through.
  const std::uint32_t alpha = std::max(d >> 24, a);
  *px = (alpha << 24) | (mix((rgb >> 16) & 0xFF, (d >> 16) & 0xFF) << 16) |
        (mix((rgb >> 8) & 0xFF, (d >> 8) & 0xFF) << 8) | mix(rgb & 0xFF, d & 0xFF);
}

// A run turned by a quarter: the font's escapement 900 runs the text upward (the glyphs' tops
// to the left), 2700 downward (their tops to the right); any other escapement draws upright.
enum class Turn { kNone, kUp, kDown };

Turn TurnOf(HDC dc) {
  // The double modulo brings negative angles into 0..3599: -900 becomes 2700, which runs downward.
  const LONG e = dc->font ? ((dc->font->logfont.lfEscapement % 3600) + 3600) % 3600 : 0;
  return e == 900 ? Turn::kUp : e == 2700 ? Turn::kDown : Turn::kNone;
}

// Blends one glyph cell turned by a quarter: u along the text from the reference point (ox, oy),
// the cell's rows across it. Upward a pixel (u, v) lands at (ox + v, oy - 1 - u); downward at
// (ox - 1 - v, oy + u).
void BlendCellTurned(platform::Surface& s, const RECT& clip, std::int64_t ox, std::int64_t oy,
                     std::int64_t u0, const platform::GlyphCell& g, std::uint32_t rgb, Turn turn) {
  for (int cy = 0; cy < g.height; ++cy) {
    // Coverage is one byte a pixel, with rows of g.width bytes and no padding.
    const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(cy) * g.width;
    for (int cx = 0; cx < g.width; ++cx) {
      if (cov[cx] == 0) continue;
      const std::int64_t u = u0 + cx;
      // From reference point (10, 50) the cell's first pixel lands at (10, 49) upward and at (9,
      // 50) downward.
      const std::int64_t px = turn == Turn::kUp ? ox + cy : ox - 1 - cy;
      const std::int64_t py = turn == Turn::kUp ? oy - 1 - u : oy + u;
      // Tested for each pixel, since the turned cell is not cut to the clip beforehand as
      // BlendCell does.
      if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
      BlendPixel(s.Row(static_cast<int>(py)) + px, cov[cx], rgb);
    }
  }
}

// Blends one glyph cell with its top-left at surface point (x, y), inside clip.
void BlendCell(platform::Surface& s, const RECT& clip, std::int64_t x, std::int64_t y,
               const platform::GlyphCell& g, std::uint32_t rgb) {
  // The cell is cut to the clip once, so the inner loop needs no test. A cell wholly outside gives
  // an empty range.
  const std::int64_t x0 = std::max<std::int64_t>(x, clip.left),
                     x1 = std::min<std::int64_t>(x + g.width, clip.right);
  const std::int64_t y0 = std::max<std::int64_t>(y, clip.top),
                     y1 = std::min<std::int64_t>(y + g.height, clip.bottom);
  for (std::int64_t py = y0; py < y1; ++py) {
    // Rows and columns cut off at the top or left are skipped in the coverage too, hence py - y
    // here and px - x below.
    const std::uint8_t* cov = g.coverage.data() + (py - y) * g.width;
    std::uint32_t* row = s.Row(static_cast<int>(py));
    for (std::int64_t px = x0; px < x1; ++px) BlendPixel(row + px, cov[px - x], rgb);
  }
}

// Draws chars [from, to) with the cell's top-left at DC point (x, y), clipped to clip (surface
// coordinates).
void DrawRun(HDC dc, platform::CachedFont& font, const std::vector<Placed>& chars, std::size_t from,
             std::size_t to, int x, int y, const RECT& clip) {
  platform::Surface* s = dc->Target();
  if (!s || IsRectEmpty(&clip)) return;
  platform::GlyphCache& cache = platform::SharedGlyphCache();
  // The alpha is dropped because BlendPixel works out its own.
  const std::uint32_t rgb = platform::ColorToPixel(dc->textColor) & 0xFFFFFF;
  // The origin is added in 64 bits, so coordinates near the int limits do not overflow.
  std::int64_t penX = std::int64_t{x} + dc->origin.x;
  const std::int64_t top = std::int64_t{y} + dc->origin.y;
  if (const Turn turn = TurnOf(dc); turn != Turn::kNone) {
    const std::int64_t length = WidthOf(chars, from, to), depth = font.CellHeight();
    if (dc->bkMode == OPAQUE) {
      // The background box of a turned run. A run 40 long and 16 deep at (100, 200) covers x 100
      // to 116 and y 160 to 200 upward, and x 84 to 100 and y 200 to 240 downward.
      const std::int64_t l = turn == Turn::kUp ? penX : penX - depth, r = l + depth;
      const std::int64_t t = turn == Turn::kUp ? top - length : top, b = t + length;
      RECT cell{static_cast<LONG>(std::clamp<std::int64_t>(l, clip.left, clip.right)),
                static_cast<LONG>(std::clamp<std::int64_t>(t, clip.top, clip.bottom)),
                static_cast<LONG>(std::clamp<std::int64_t>(r, clip.left, clip.right)),
                static_cast<LONG>(std::clamp<std::int64_t>(b, clip.top, clip.bottom))};
      const std::uint32_t bk = platform::ColorToPixel(dc->bkColor);
      for (int py = cell.top; py < cell.bottom; ++py)
        std::fill(s->Row(py) + cell.left, s->Row(py) + cell.right, bk);
    }
    // Distance along the text, which BlendCellTurned turns into a step up or down the surface.
    std::int64_t u = 0;
    for (std::size_t i = from; i < to; ++i) {
      BlendCellTurned(*s, clip, penX, top, u, *cache.Glyph(font, chars[i].ch), rgb, turn);
      u += chars[i].advance;
    }
    return;
  }
  // The whole run's background is painted before any glyph, so a glyph reaching over its
  // neighbour's cell is not erased by it.
  if (dc->bkMode == OPAQUE) {
    const std::int64_t right = penX + WidthOf(chars, from, to);
    // Clamping both edges to the clip makes a box outside it empty, and keeps the fill inside the
    // surface.
    RECT cell{static_cast<LONG>(std::clamp<std::int64_t>(penX, clip.left, clip.right)),
              static_cast<LONG>(std::clamp<std::int64_t>(top, clip.top, clip.bottom)),
              static_cast<LONG>(std::clamp<std::int64_t>(right, clip.left, clip.right)),
              static_cast<LONG>(std::clamp<std::int64_t>(top + font.CellHeight(), clip.top, clip.bottom))};
    const std::uint32_t bk = platform::ColorToPixel(dc->bkColor);
    for (int py = cell.top; py < cell.bottom; ++py)
      std::fill(s->Row(py) + cell.left, s->Row(py) + cell.right, bk);
  }
  for (std::size_t i = from; i < to; ++i) {
    if (penX >= clip.right) break;
    auto glyph = cache.Glyph(font, chars[i].ch);
    // A glyph left of the clip is not drawn, but the pen still moves by its advance.
    if (penX + glyph->width > clip.left) BlendCell(*s, clip, penX, top, *glyph, rgb);
    penX += chars[i].advance;
  }
}

// A line may break after a space and on either side of a character outside ASCII, so Chinese text
// can break between any two characters. In "ab cd" the one place is before the c.
bool BreaksBefore(const std::vector<Placed>& chars, std::size_t i) {
  if (i == 0) return false;
  return chars[i - 1].ch == ' ' || chars[i].ch >= 0x80 || chars[i - 1].ch >= 0x80;
}

struct Line {
  // Half-open; the '\n' or the spaces at a break belong to no line.
  std::size_t from, to;  // chars of the line
  bool ellipsis = false;
};

// Splits chars into lines: at '\n' unless single, then by width with word breaks.
std::vector<Line> BreakLines(const std::vector<Placed>& chars, UINT format, int width) {
  std::vector<Line> paragraphs;
  std::size_t start = 0;
  // Runs one step past the end to close the last paragraph, so "a\n" gives two, the second one
  // empty.
  for (std::size_t i = 0; i <= chars.size(); ++i) {
    if (i < chars.size() && (chars[i].ch != '\n' || (format & DT_SINGLELINE))) continue;
    paragraphs.push_back(Line{start, i});
    start = i + 1;
  }
  if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return paragraphs;
  std::vector<Line> lines;
  for (const Line& p : paragraphs) {
    std::size_t from = p.from;
    // An empty paragraph still makes a line, so blank lines keep their height.
    if (from == p.to) lines.push_back(p);
    while (from < p.to) {
      std::size_t i = from;
      int w = 0;
      std::size_t lastBreak = from;
      // The first character is taken even when it is too wide, so each round moves on. Spaces may
      // hang over the edge, as they are trimmed afterwards.
      while (i < p.to && (i == from || w + chars[i].advance <= width || chars[i].ch == ' ')) {
        if (i > from && BreaksBefore(chars, i)) lastBreak = i;
        w += chars[i].advance;
        ++i;
      }
      // The character that did not fit may itself start a word, in which case everything before it
      // stays on this line.
      if (i < p.to && BreaksBefore(chars, i)) lastBreak = i;
      std::size_t end = i;
      // With "ab cd", 10 per character and width 45, the scan stops before d, lastBreak is 3, and
      // the lines are "ab" and "cd".
      if (i < p.to && lastBreak > from) end = lastBreak;  // else a word wider than the line is cut
      std::size_t trimmed = end;
      while (trimmed > from && chars[trimmed - 1].ch == ' ') --trimmed;
      lines.push_back(Line{from, trimmed});
      // Spaces after the break are skipped so that the next line starts with a word; those opening
      // a paragraph are kept.
      from = end;
      while (from < p.to && chars[from].ch == ' ') ++from;
    }
  }
  return lines;
}

}  // namespace

GdiObject* GetStockObject(int index) {
  // Built on the first call and shared by all later ones.
  static GdiFont* system = StockFont("System", 16);
  static GdiFont* gui = StockFont("宋体", -12);
  if (index == SYSTEM_FONT) return system;
  if (index == DEFAULT_GUI_FONT) return gui;
  if (index == NULL_BRUSH) {
    static GdiBrush* hollow = [] {
      auto* b = new GdiBrush;
      // FillRgn sees this flag and returns without drawing.
      b->hollow = true;
      b->stock = true;
      return b;
    }();
    return hollow;
  }
  return nullptr;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, const char* face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  lf.lfStrikeOut = strikeOut ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) {
    const std::string_view f(face);
    const std::size_t n = platform::Utf8PrefixLength(f, platform::FontRequest::kMaxFaceBytes);
    std::memcpy(lf.lfFaceName, face, n);
  }
  return MakeFont(lf);
}

HFONT CreateFontIndirect(const LOGFONT* logfont) { return logfont ? MakeFont(*logfont) : nullptr; }

BOOL GetObject(HFONT font, LOGFONT* out) {
  if (!font || !out) return FALSE;
  *out = font->logfont;
  // The height answered is the cached font's, which replaces the one in the kept LOGFONT.
  out->lfHeight = font->font->Request().height;
  return TRUE;
}

platform::CachedFont* platform::GetDCFont(HDC dc) {
  if (!dc) return nullptr;
  // The cast holds because SYSTEM_FONT answers a GdiFont.
  return dc->font ? dc->font->font.get() : static_cast<GdiFont*>(GetStockObject(SYSTEM_FONT))->font.get();
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  const COLORREF old = dc->bkColor;
  // The top byte is dropped, so a colour set here cannot later be mistaken for CLR_INVALID.
  dc->bkColor = color & 0xFFFFFF;
  return old;
}
COLORREF GetBkColor(HDC dc) { return dc ? dc->bkColor : CLR_INVALID; }

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
  // Null text is accepted with a count of 0 and draws nothing.
  if (!dc || (!text && count != 0)) return FALSE;
  platform::CachedFont* font = platform::GetDCFont(dc);
  const std::string_view t = TextOf(text, count);
  const auto chars = Place(*font, t);
  DrawRun(dc, *font, chars, 0, chars.size(), x, y, dc->Clip());
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size) {
  if (!dc || !size || (!text && count != 0)) return FALSE;
  platform::CachedFont* font = platform::GetDCFont(dc);
  const auto chars = Place(*font, TextOf(text, count));
  // Measures one upright line: a '\n' counts as a character and the escapement is ignored. Empty
  // text is 0 wide but still one cell high.
  size->cx = WidthOf(chars, 0, chars.size());
  size->cy = font->CellHeight();
  return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
  if (!dc || !tm) return FALSE;
  platform::CachedFont* font = platform::GetDCFont(dc);
  const platform::FontMetrics& m = font->Metrics();
  *tm = TEXTMETRIC{};
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmHeight = m.ascent + m.descent;
  tm->tmAveCharWidth = m.aveCharWidth;
  tm->tmMaxCharWidth = m.maxCharWidth;
  tm->tmWeight = font->Request().weight;
  tm->tmItalic = font->Request().italic ? 1 : 0;
  tm->tmUnderlined = font->Request().underline ? 1 : 0;
  tm->tmCharSet = GB2312_CHARSET;
  return TRUE;
}

int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  if (!dc || !rect || (!text && count != 0)) return 0;
  platform::CachedFont* font = platform::GetDCFont(dc);
  // Carriage returns never draw.
  std::string t(TextOf(text, count));
  // Removed before Place, so they add no width either.
  t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
  if (format & DT_SINGLELINE) std::replace(t.begin(), t.end(), '\n', ' ');
  std::vector<Placed> chars = Place(*font, t);
  if (chars.empty()) {
    // With nothing to draw, the measured rectangle collapses onto its top-left corner.
    if (format & DT_CALCRECT) rect->right = rect->left, rect->bottom = rect->top;
    return 0;
  }
  const int width = rect->right - rect->left;
  std::vector<Line> lines = BreakLines(chars, format, width);

  // Lines too wide end in "..." (when asked), cut between characters.
  std::vector<Placed> dots;
  if (format & DT_END_ELLIPSIS) {
    dots = Place(*font, "...");
    const int dotsWidth = WidthOf(dots, 0, dots.size());
    for (Line& line : lines) {
      // Characters go from the end until the dots fit: ten of 10 with dots of 15 in a width of 80
      // leave six, 60 + 15 = 75. In a very narrow rectangle only the dots remain.
      if (WidthOf(chars, line.from, line.to) <= width) continue;
      while (line.to > line.from && WidthOf(chars, line.from, line.to) + dotsWidth > width) --line.to;
      line.ellipsis = true;
    }
  }
  const int lineHeight = font->CellHeight();
  const int total = lineHeight * static_cast<int>(lines.size());
  int widest = 0;
  // Taken after the cutting, so DT_CALCRECT reports the shortened lines with their dots.
  for (const Line& line : lines)
    widest = std::max(
        widest, WidthOf(chars, line.from, line.to) + (line.ellipsis ? WidthOf(dots, 0, dots.size()) : 0));
  // Measuring moves only the right and bottom edges and returns before any drawing.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  // Vertical alignment applies to a single line: one of 16 centred in a height of 30 starts 7
  // down.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - lineHeight;
  }
  RECT clip = dc->Clip();
  if (!(format & DT_NOCLIP)) {
    // The rectangle is moved by the origin because the clip is in surface coordinates. DT_NOCLIP
    // drops this limit but not the DC's own clip.
    const RECT area{rect->left + dc->origin.x, rect->top + dc->origin.y, rect->right + dc->origin.x,
                    rect->bottom + dc->origin.y};
    RECT both;
    if (!IntersectRect(&both, &clip, &area)) both = RECT{};
    clip = both;
  }
  for (const Line& line : lines) {
    const int w = WidthOf(chars, line.from, line.to) + (line.ellipsis ? WidthOf(dots, 0, dots.size()) : 0);
    int x = rect->left;
    // A line wider than the rectangle sticks out equally on both sides: 130 in a width of 100
    // starts 15 left of it.
    if (format & DT_CENTER)
      x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - w;
    DrawRun(dc, *font, chars, line.from, line.to, x, y, clip);
    // The dots are a run of their own, starting where the cut text ends.
    if (line.ellipsis)
      DrawRun(dc, *font, dots, 0, dots.size(), x + WidthOf(chars, line.from, line.to), y, clip);
    y += lineHeight;
  }
  return total;
}
