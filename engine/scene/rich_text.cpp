/*
 * Lays out UTF-8 text with angle-bracket markup, draws it into a 32-bit pixel buffer, and fits
 * short captions into a box. DrawText resets the line state and Layout walks the text, sending
 * brackets to ApplyBracket and characters to DrawGlyph. When drawing, each line is walked twice:
 * pass 0 finds its tallest size, then EndLine rewinds to the line's start and pass 1 puts down the
 * pixels. Measuring walks once and draws nothing. The passes share the member format, pen and line
 * fields, so one object handles one text at a time.
 */
#include "engine/scene/rich_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/day_log.h"
#include "platform/base/text.h"
#include "platform/gdi/glyphs.h"

namespace {

// Takes the first byte of a UTF-8 character: ASCII occupies half a cell, everything else a full
// one.
bool IsSingleWidth(unsigned char lead) { return lead < 0x80; }

// Numbers from markup stay within +-2^24 (every colour fits), and positions within +-2^30, so the
// layout's sums never overflow however far a text pushes the pen.
constexpr long long kMarkupLimit = 1LL << 24;
int Position(long long v) { return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30)); }

// atoi of a value that ends at the view's end.
int Number(std::string_view value) {
  // Reads blanks, one optional sign, then digits up to the first other character: "12px" gives 12,
  // while an empty value or "0xff" gives 0.
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  long long n = 0;
  // Capped after every digit, so even a very long number cannot overflow the product.
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    n = std::min<long long>(n * 10 + (value[i] - '0'), kMarkupLimit);
  n = negative ? -n : n;
  return static_cast<int>(n);
}

}  // namespace

void SetFormatFace(TextFormat* format, std::string_view face) {
  // Cuts at a character boundary and leaves room for the terminator, which the zero fill supplies.
  // The view must not point into format->face, since that is cleared before the copy.
  const std::size_t n = platform::Utf8PrefixLength(face, sizeof format->face - 1);
  std::memset(format->face, 0, sizeof format->face);
  std::memcpy(format->face, face.data(), n);
}

// --- Markup helpers -------------------------------------------------------------------------------

std::string_view ReadMarkupToken(std::string_view text, std::size_t position, char delimiter) {
  // The minimum keeps substr in range when the position is past the end.
  std::size_t i = std::min(position, text.size());
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = i;
  while (end < text.size() && text[end] != delimiter && text[end] != '>') ++end;
  return text.substr(i, end - i);
}

std::string_view ReadMarkupName(std::string_view text, std::size_t* length) {
  // Skipping leading ';' lets empty items pass. The length counts from the start of the text,
  // skipped characters included, so it indexes the '=' or ';' that ended the name: " ;bold;" gives
  // "bold" and 6. Blanks after a name stay part of it.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == ';')) ++i;
  std::size_t end = i;
  while (end < text.size() && text[end] != '=' && text[end] != ';') ++end;
  *length = end;
  return text.substr(i, end - i);
}

std::string_view ReadMarkupValue(std::string_view text, std::size_t* length) {
  // Only ';' ends a value, so it may contain '=' and keeps trailing blanks. The length again
  // includes the skipped blanks.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = i;
  while (end < text.size() && text[end] != ';') ++end;
  *length = end;
  return text.substr(i, end - i);
}

// --- Surface and fonts ----------------------------------------------------------------------------

RichText::~RichText() { ReleaseSurface(); }

RichText& RichText::Shared() {
  static RichText* shared = [] {
    auto* text = new RichText;  // lives as long as the program: canvases may hold it to the end
    text->CreateSurface();
    return text;
  }();
  return *shared;
}

bool RichText::CreateSurface() {
  // Allows repeated calls. The font goes too, and the next DrawText makes it again from the size,
  // weight and face, which are not reset here.
  ReleaseSurface();
  m_format.color = kDefaultColor;
  m_colorInUse = kDefaultColor;
  m_format.pitch = 0;
  m_format.rowSpace = 0;
  m_scripts.clear();
  m_lineStartFormat = TextFormat{};
  m_dc = CreateCompatibleDC(nullptr);
  if (!m_dc) {
    GameLog("字体创建错误，m_hBitmap==NULL||m_data==NULL");
    ShowLastError("字体创建");
    return false;
  }
  SetBkColor(m_dc, RGB(0, 0, 0));
  SetTextColor(m_dc, RGB(255, 255, 255));
  return true;
}

void RichText::ReleaseSurface() {
  // GDI does not delete a font that is selected into a DC, so the earlier font goes back first,
  // then the font is deleted, then the DC.
  if (m_dc && m_previousFont) SelectObject(m_dc, m_previousFont);
  m_previousFont = nullptr;
  if (m_font) DeleteObject(m_font);
  m_font = nullptr;
  if (m_dc) DeleteDC(m_dc);
  m_dc = nullptr;
}

void RichText::SelectFont(int size, int weight, const char* face, UINT italic, UINT underline) {
  // A copy: the face may be the format's own field, which is rewritten below.
  std::string cut = face ? std::string(face) : std::string();
  cut.resize(platform::Utf8PrefixLength(cut, sizeof m_format.face - 1));
  // Clamped before the comparison, so asking again for an oversized font finds the one already
  // made.
  size = std::clamp(size, 0, kMaxSize);
  if (m_font && size == m_format.size && weight == m_format.weight && italic == m_format.italic &&
      underline == m_format.underline && cut == m_format.face)
    return;
  if (m_font) {
    if (m_dc) SelectObject(m_dc, m_previousFont);
    DeleteObject(m_font);
    m_font = nullptr;
  }
  m_format.size = size;
  m_format.advance = size;
  m_format.weight = weight;
  m_format.italic = italic;
  m_format.underline = underline;
  SetFormatFace(&m_format, cut);
  // A negative height asks GDI for character height rather than cell height, so size is the em
  // size that the layout advances by.
  m_font =
      CreateFont(-size, 0, 0, 0, weight, italic, underline, 0, GB2312_CHARSET, 0, 0, 2, 2, m_format.face);
  ++m_fontsMade;
  if (m_dc) {
    HGDIOBJ old = SelectObject(m_dc, m_font);
    // Only the font the DC came with is kept, as that is what must be selected back before ours is
    // deleted.
    if (!m_previousFont) m_previousFont = old;
  }
  // Rounded up: size 15 gives a half-width advance of 8.
  m_halfAdvance = (size + 1) / 2;
  m_format.advance = size;
}

// Italic and underline are switched off by a size change, including one made by markup.
void RichText::SetFontSize(int size) { SelectFont(size, m_format.weight, m_format.face, 0, 0); }

void RichText::SetColor(COLORREF color) {
  m_format.color = color;
  m_colorInUse = color;
}

void RichText::SetFormat(const TextFormat& format) {
  // Copied first because the argument may be m_format itself, which SelectFont rewrites.
  TextFormat copy = format;
  copy.face[sizeof copy.face - 1] = '\0';
  SelectFont(copy.size, copy.weight, copy.face, copy.italic, copy.underline);
  SetColor(copy.color);
  const int size = m_format.size;  // as clamped by the font
  // Brings in the fields SelectFont does not handle, such as margins, pitch and wrap. It also
  // overwrites the clamped size, which is therefore put back below.
  m_format = copy;
  SetFormatFace(&m_format, copy.face);
  m_format.size = size;
  m_format.advance = size;
  m_halfAdvance = (size + 1) / 2;
}

// --- Layout ---------------------------------------------------------------------------------------

void RichText::MeasureText(int x, int y, const char* text, int* width, int* height) {
  // The huge limits leave line ends to markup in practice. The results are the right and bottom
  // edges reached, so they include x and y: one line of size 16 at y 5 reports height 21.
  m_measuring = 1;
  DrawText(nullptr, 9999999, 999999, x, y, text);
  m_measuring = 0;
  if (width) *width = m_measuredWidth;
  if (height) *height = m_measuredHeight;
}

void RichText::DrawText(std::uint32_t* target, int width, int height, int x, int y, const char* text) {
  if (m_format.size >= kMaxSize) return;
  if (!m_font) SelectFont(m_format.size, m_format.weight, m_format.face, m_format.italic, m_format.underline);
  m_widthLimit = width;
  m_heightLimit = height;
  m_target = m_dc ? target : nullptr;  // without a glyph DC the renderer only measures
  // Closing tags such as /size return to this copy, and Stop restores it.
  m_callFormat = m_format;
  m_format.advance = m_format.size;
  m_halfAdvance = (m_format.size + 1) / 2;
  m_colorInUse = m_format.color;
  m_measuredWidth = m_measuredHeight = 0;
  m_stopped = false;
  // When not even one line of the starting size fits the height, nothing is laid out and both
  // measures stay 0.
  if (static_cast<long long>(y) + m_format.size > height) {
    m_format = m_callFormat;
    return;
  }
  m_penX = (m_format.leftMargin >= 1 && x < m_format.leftMargin) ? m_format.leftMargin : x;
  m_lineStartFormat = m_format;
  m_lineStartX = m_penX;
  m_lineY = y;
  // Starts at 1 and grows to the tallest size met on the line, so a line of small text after a
  // size tag is not given the starting size's height.
  m_lineHeight = 1;
  m_lineBottom = y + 1;
  m_lineStartIndex = 0;
  m_lineGlyphs = 0;
  m_pass = 0;
  Layout(text ? std::string_view(text) : std::string_view());
  m_measuredHeight = m_lineBottom;
  m_target = nullptr;
}

void RichText::Stop() {
  m_stopped = true;
  m_format = m_callFormat;
  m_colorInUse = m_format.color;
  SelectFont(m_format.size, m_format.weight, m_format.face, m_format.italic, m_format.underline);
}

void RichText::Layout(std::string_view text) {
  m_index = 0;
  while (m_index < text.size() && !m_stopped) {
    const auto lead = static_cast<unsigned char>(text[m_index]);
    if (lead == '<') {
      // A bracket ends at the first '>' within the next 256 bytes; its content is 1-255 bytes.
      const std::size_t close = text.substr(m_index + 1, 256).find('>');
      // A bracket that is not markup falls through, and its '<' is drawn as an ordinary character.
      if (close != std::string_view::npos && close >= 1 &&
          ApplyBracket(text.substr(m_index + 1, close)) == Bracket::Done) {
        // Steps over the content and both brackets: for "<bold>" close is 4 and the index moves by
        // 6.
        m_index += close + 2;
        // The first test serves the break tag, which pushes the pen to the margin. The second
        // starts the drawing pass when the text ends in a bracket, as no character follows to do
        // it.
        if (m_penX >= m_widthLimit - m_format.rightMargin ||
            (m_index >= text.size() && !m_measuring && m_pass == 0))
          EndLine();
        continue;
      }
    }
    const int width = IsSingleWidth(lead) ? 1 : 2;
    const int advance = width == 1 ? m_halfAdvance : m_format.advance;
    // Pitch counts once for a half-width and twice for a full-width character: size 16 with pitch
    // 2 needs 4 + 16 = 20 pixels. At pen 80 that still fits a limit of 100.
    if (static_cast<long long>(m_penX) + m_format.pitch * width + advance >
        m_widthLimit - m_format.rightMargin) {
      Wrap();
      // The character is not consumed; it is tried again after the rewind or on the new line.
      continue;
    }
    // Pitch goes between characters, so the first on a line gets none.
    if (m_penX != m_lineStartX) m_penX = Position(static_cast<long long>(m_penX) + m_format.pitch * width);
    std::size_t next = m_index;
    const char32_t ch = platform::NextCodePoint(text, &next);
    DrawGlyph(ch, width);
    m_index = next;
    ++m_lineGlyphs;
    m_measuredWidth = std::max(m_measuredWidth, m_penX + m_format.rightMargin);
    // In pass 0 this starts the drawing of the last line. In pass 1 and when measuring it is
    // skipped, because EndLine would move m_lineBottom on to a further line and DrawText reports
    // it as the height.
    if (m_index >= text.size() && m_pass != 1 && !m_measuring) EndLine();
  }
}

RichText::Flow RichText::Wrap() {
  if (!m_format.wrap) {
    // The line so far is still drawn; then the text stops at the margin.
    if (m_pass == 0 && !m_measuring && m_lineGlyphs > 0) {
      EndLine();
      return Flow::Go;
    }
    Stop();
    return Flow::Stop;
  }
  // Checked only once the line is drawn, before moving down. A line at y 0 of height 16 with row
  // space 4 and size 16 needs a limit of at least 36.
  if (m_pass == 1 &&
      static_cast<long long>(m_lineY) + m_lineHeight + m_format.rowSpace + m_format.size > m_heightLimit) {
    Stop();
    return Flow::Stop;
  }
  if (m_lineGlyphs == 0) {
    // Not even the line's first character fits: a new line would not hold it either.
    Stop();
    return Flow::Stop;
  }
  EndLine();
  // Tests a full-width advance from the new pen, so a margin that leaves no room for one ends the
  // text.
  if (static_cast<long long>(m_penX) + m_format.advance > m_widthLimit) {
    Stop();
    return Flow::Stop;
  }
  return Flow::Go;
}

// Called at a line's end, it does one of three things: when measuring, moves straight to the next
// line; after pass 0, rewinds for drawing; after pass 1, moves down and records where the next
// line starts.
void RichText::EndLine() {
  if (m_measuring) {
    m_lineY = Position(static_cast<long long>(m_lineY) + m_format.rowSpace + m_lineHeight);
    m_penX = m_lineStartX = m_format.leftMargin;
    m_lineHeight = 1;
    m_lineBottom = m_lineY + 1;
    m_lineGlyphs = 0;
    return;
  }
  if (m_pass == 0) {
    // Draw the line just measured, from its start, with every glyph on the tallest bottom line.
    m_pass = 1;
    // Going back to the first byte replays the line's brackets too, so the format must return to
    // what it was there. Line height and bottom are kept, as pass 1 needs them.
    m_index = m_lineStartIndex;
    m_penX = m_lineStartX;
    m_format = m_lineStartFormat;
    m_colorInUse = m_format.color;
    SelectFont(m_format.size, m_format.weight, m_format.face, m_format.italic, m_format.underline);
    m_halfAdvance = (m_format.size + 1) / 2;
    m_lineGlyphs = 0;
    return;
  }
  m_lineY = Position(static_cast<long long>(m_lineY) + m_format.rowSpace + m_lineHeight);
  m_penX = m_lineStartX = m_format.leftMargin;
  // Starting from the current size gives a drawn line without characters its full height.
  m_lineHeight = m_format.size;
  m_lineBottom = m_lineY + m_format.size;
  // Start index and format are saved together, for the next line's rewind.
  m_lineStartIndex = m_index;
  m_pass = 0;
  m_lineStartFormat = m_format;
  m_lineGlyphs = 0;
}

void RichText::DrawGlyph(char32_t ch, int width) {
  int advance = width == 1 ? m_halfAdvance : m_format.advance;
  // A character reaching the limit has its advance cut to the pixels left, and is skipped when
  // none are.
  if (static_cast<long long>(m_penX) + advance >= m_widthLimit) {
    advance = m_widthLimit - m_penX;
    if (advance <= 0) return;
  }
  if (m_format.size > m_lineHeight) {
    m_lineHeight = m_format.size;
    m_lineBottom = m_lineY + m_format.size;
  }
  // The line height above had to be updated first: finding it is the purpose of pass 0.
  if (m_pass == 0 || m_measuring) {
    m_penX += advance;
    return;
  }
  // Bottoms are aligned: on a line at y 0 with sizes 16 and 24 the bottom is 24, so the smaller
  // glyph starts at row 8.
  const int top = m_lineBottom - m_format.size;
  if (m_penX < m_format.leftMargin || top < 0) {
    m_penX = Position(static_cast<long long>(m_penX) + m_format.pitch * width + advance);
    return;
  }
  if (m_target && m_font) {
    auto glyph = platform::SharedGlyphCache().Glyph(*m_font->font, ch);
    const std::uint32_t r = m_colorInUse & 0xFF, g = (m_colorInUse >> 8) & 0xFF,
                        b = (m_colorInUse >> 16) & 0xFF;
    // COLORREF keeps red in the low byte while the target keeps blue there, so the two swap:
    // RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
    const std::uint32_t solid = (r << 16) | (g << 8) | b;
    // Rows and columns stay inside the glyph's cell and inside the target.
    const int rows = std::min({m_format.size, glyph->height, m_heightLimit - top});
    // With the pen at -3 the first three glyph columns are skipped.
    const int firstCol = std::max(0, -m_penX);
    const int cols = std::min({advance, glyph->width, m_widthLimit - m_penX});
    for (int row = 0; row < rows; ++row) {
      const std::uint8_t* cov = glyph->coverage.data() + static_cast<std::size_t>(row) * glyph->width;
      // The width given to DrawText is also the target's row length in pixels, so it must match
      // the buffer and not just the wanted wrap width.
      std::uint32_t* out = m_target + static_cast<std::size_t>(top + row) * m_widthLimit;
      for (int col = firstCol; col < cols; ++col) {
        const std::uint32_t a = cov[col];
        if (a == 0) continue;
        std::uint32_t& pixel = out[m_penX + col];  // col >= -pen x: never left of the row
        const std::uint32_t old = pixel;
        // An empty pixel has no colour to mix with, so it takes the text colour as is, with the
        // coverage as alpha.
        if ((old >> 24) == 0) {
          pixel = (a << 24) | solid;
          continue;
        }
        const std::uint32_t na = 255 - a;
        // Shifting by 8 divides by 256 while the weights sum to 255, so results round slightly
        // down: 255 at coverage 128 over 0 gives 127.
        const std::uint32_t nb = (b * a + (old & 0xFF) * na) >> 8;
        const std::uint32_t ng = (g * a + ((old >> 8) & 0xFF) * na) >> 8;
        const std::uint32_t nr = (r * a + ((old >> 16) & 0xFF) * na) >> 8;
        pixel = (std::max(old >> 24, a) << 24) | (nr << 16) | (ng << 8) | nb;
      }
    }
  }
  m_penX += advance;
}

// --- Brackets -------------------------------------------------------------------------------------

RichText::Bracket RichText::ApplyBracket(std::string_view raw) {
  // The whole content is lowered, ASCII letters only, so names match in any case; values, font
  // names and stored scripts are lowered as well.
  std::string content(raw);
  for (char& c : content)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::string_view all(content);
  const std::string_view token = ReadMarkupToken(all, 0, ':');
  if (token == "script") {
    m_scripts.push_back(content);
    return Bracket::Done;
  }
  // Swallowed without effect; the token must be exactly "//", so it is either the whole content or
  // followed by ':'.
  if (token == "//") return Bracket::Done;
  std::size_t pos = 0;
  int applied = 0;
  // One item per round. In "size=20;bold" the first name ends at 4 and its value at 7, so the next
  // round starts at 8.
  while (true) {
    std::size_t nameEnd = 0;
    const std::string_view rest = all.substr(pos);
    const std::string_view name = ReadMarkupName(rest, &nameEnd);
    // Only blanks and semicolons were left, as after a trailing ';'.
    if (nameEnd >= rest.size() && name.empty()) break;
    std::size_t after = pos + nameEnd;
    std::string_view value;
    const bool hasValue = after < all.size() && all[after] == '=';
    if (hasValue) {
      std::size_t valueEnd = 0;
      value = ReadMarkupValue(all.substr(after + 1), &valueEnd);
      after += 1 + valueEnd;
    }
    // An unknown first item makes the bracket plain text, so "<3>" is drawn as written. After an
    // applied item the bracket still counts as markup and the rest is ignored.
    if (!ApplyItem(name, value, hasValue)) return applied ? Bracket::Done : Bracket::NotMarkup;
    ++applied;
    // An item without value that ends the content with no ';' after it counts twice.
    if (!hasValue && after >= all.size()) ApplyItem(name, value, hasValue);
    if (after >= all.size()) break;
    pos = after + 1;  // past the ';'
  }
  return applied ? Bracket::Done : Bracket::NotMarkup;
}

bool RichText::ApplyItem(std::string_view name, std::string_view value, bool hasValue) {
  TextFormat& f = m_format;
  const TextFormat& call = m_callFormat;
  if (name == "color" || name == "c") {
    // Colour remembers one step back: after red then blue, /color gives red, and a second /color
    // stays red. The other closing tags return to the format the call began with.
    m_callFormat.color = f.color;
    SetColor(static_cast<COLORREF>(Number(value)));
  } else if (name == "rgb") {
    std::string_view parts[3];
    std::size_t count = 0, start = 0;
    // Running to i equal to the size lets the end of the value close the last part like a comma.
    // Anything but three parts is refused.
    for (std::size_t i = 0; i <= value.size(); ++i) {
      if (i < value.size() && value[i] != ',') continue;
      if (count < 3) parts[count] = value.substr(start, i - start);
      ++count;
      start = i + 1;
    }
    if (count != 3) return false;
    m_callFormat.color = f.color;
    SetColor(RGB(Number(parts[0]) & 0xFF, Number(parts[1]) & 0xFF, Number(parts[2]) & 0xFF));
  } else if (name == "/color") {
    SetColor(call.color);
  } else if (name == "size") {
    SetFontSize(Number(value));
  } else if (name == "/size") {
    SetFontSize(call.size);
  } else if (name == "fontname" || name == "/fontname") {
    const std::string face = name == "fontname" ? std::string(value) : std::string(call.face);
    SelectFont(f.size, f.weight, face.c_str(), 0, 0);
  } else if (name == "bold") {
    const std::string face(f.face);
    // Without a value the weight is 700; italic and underline are dropped, whereas the underline
    // and italic tags keep each other's setting.
    SelectFont(f.size, value.empty() ? 700 : Number(value), face.c_str(), 0, 0);
  } else if (name == "/bold") {
    const std::string face(f.face);
    SelectFont(f.size, call.weight, face.c_str(), 0, 0);
  } else if (name == "underline" || name == "/underline") {
    const std::string face(f.face);
    SelectFont(f.size, f.weight, face.c_str(), f.italic, name == "underline" ? 1 : 0);
  } else if (name == "italic" || name == "/italic") {
    const std::string face(f.face);
    SelectFont(f.size, f.weight, face.c_str(), name == "italic" ? 1 : 0, f.underline);
  } else if (name == "rowspace") {
    f.rowSpace = Number(value);
  } else if (name == "pitch") {
    f.pitch = Number(value);
  } else if (name == "rightmargin") {
    f.rightMargin = Number(value);
  } else if (name == "leftmargin") {
    f.leftMargin = Number(value);
    // EndLine puts the pen at the line's start for the drawing pass, so a larger margin already
    // applies to this line; a smaller one waits for the next.
    if (f.leftMargin > m_lineStartX) m_lineStartX = f.leftMargin;
  } else if (name == "/rowspace") {
    f.rowSpace = call.rowSpace;
  } else if (name == "/pitch") {
    f.pitch = call.pitch;
  } else if (name == "/rightmargin") {
    f.rightMargin = call.rightMargin;
  } else if (name == "/leftmargin") {
    f.leftMargin = call.leftMargin;
  } else if (name == "break") {
    // Ends no line itself: Layout sees the pen at the margin after the bracket and calls EndLine.
    m_penX = m_widthLimit - f.rightMargin;
  } else {
    return false;
  }
  (void)hasValue;
  return true;
}

// --- Caption fitting ------------------------------------------------------------------------------

int TextWidthUnits(std::string_view text) {
  // A unit is half the font size: two letters and one Chinese character make 4 units, or twice the
  // size in pixels.
  int units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    platform::NextCodePoint(text, &pos);
    units += IsSingleWidth(lead) ? 1 : 2;
  }
  return units;
}

void ShortenCaption(std::string* text) {
  // Character starts, so the cut never falls inside a character.
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < text->size();) {
    starts.push_back(pos);
    platform::NextCodePoint(*text, &pos);
  }
  // At least 4 units go and the dots add 2, so a longer caption shrinks with every call and the
  // callers' loops end: "ABCDEFGH" becomes "ABCD..", then "AB..".
  int dropped = 0;
  std::size_t cut = text->size();
  while (!starts.empty() && dropped < 4) {
    const std::size_t start = starts.back();
    starts.pop_back();
    dropped += IsSingleWidth(static_cast<unsigned char>((*text)[start])) ? 1 : 2;
    cut = start;
  }
  text->resize(cut);
  *text += "..";
}

// Picks size, spacing and origin so the caption fills a W by H box, writing them to style and
// returning the origin. A size below the minimum shortens the text and starts over. Fixed
// arguments of 0 mean that value is worked out here.
POINT FitCaptionLayout(int W, int H, std::string* text, TextFormat* style, int fixedMarginX, int fixedMarginY,
                       int fixedSize) {
  if (!text || !style || text->empty()) return POINT{0, 0};
  int mx = 0, my = 0;
  bool shortened = false;
  POINT result{0, 0};
  while (true) {
    const int L = TextWidthUnits(*text);
    if (L == 0) return POINT{0, 0};
    if (fixedMarginX) mx = fixedMarginX;
    if (fixedMarginY) my = fixedMarginY;
    // Text is size * L / 2 wide. Without a fixed margin each side gets size / 2, so W = size * (L
    // + 2) / 2: W 200 and 8 letters give 40. The height limit allows size / 4 above and below, so
    // H 48 lowers that to 32.
    int size = fixedMarginX ? 2 * (W - 2 * mx) / L : 2 * W / (L + 2);
    size = std::min(size, fixedMarginY ? H - 2 * my : static_cast<int>(H / 1.5));
    if (!fixedMarginX) mx = size / 2;
    if (!fixedMarginY) my = size / 4;
    int styleSize = fixedSize ? fixedSize : size;
    // Even, so that a half-width character is a whole number of pixels.
    styleSize -= styleSize % 2;  // down to an even size
    const int minimum = std::max(std::min(W, H) / 5, 12);
    int units = L;
    if (fixedSize) {
      // A fixed size cannot shrink, so the text does: first with dots, then to its first
      // character, then to nothing.
      while (W - 2 * mx - styleSize * units / 2 < 0) {
        if (units <= 2) {
          text->clear();
          return POINT{0, 0};
        }
        if (units <= 4) {
          std::size_t pos = 0;
          platform::NextCodePoint(*text, &pos);
          text->resize(pos);
        } else {
          ShortenCaption(text);
          shortened = true;
        }
        units = TextWidthUnits(*text);
      }
    }
    // Character counts by width, less one of the first character's kind.
    int singles = 0, doubles = 0;
    for (std::size_t pos = 0; pos < text->size();) {
      const bool single = IsSingleWidth(static_cast<unsigned char>((*text)[pos]));
      platform::NextCodePoint(*text, &pos);
      (single ? singles : doubles) += 1;
    }
    const bool firstSingle = IsSingleWidth(static_cast<unsigned char>((*text)[0]));
    // Pitch is added before every character but the first, once or twice by width, so ns + 2 * nd
    // is the number of pitches in the line.
    const int ns = singles - (firstSingle ? 1 : 0), nd = doubles - (firstSingle ? 0 : 1);
    size = styleSize;
    const int tw = size * units / 2;
    // Continuing with W 200, 8 letters and size 32: the text is 128 wide, the gap is max(16, 72 /
    // 9) = 16, the pitch 40 / 7 = 5 and the left edge (200 - 35 - 128) / 2 = 18.
    const int gap = std::max(mx, (W - tw) / (ns + 2 + 2 * nd));
    int textY = (H - size) / 2;
    // True only when a character follows the first, which keeps the pitch's divisor above 0.
    const bool spread = units > 2 || (units == 2 && firstSingle);
    int pitch = spread ? (W - 2 * gap - tw) / (ns + 2 * nd) : 0;
    int rowSpace = 0;
    int textX = (W - (ns + 2 * nd) * pitch - tw) / 2;
    // Two lines, for an even number of Chinese characters only, when that gives a larger size.
    if (singles == 0 && doubles >= 2 && doubles % 2 == 0 && !shortened && !fixedSize) {
      // Each line holds half the units. Four Chinese characters in 100 by 100 get size 20 on one
      // line but 33 on two, made even as 32; then k is 2, the pitch 2, and the top and row space
      // 12 each.
      int size2 = fixedMarginX ? 4 * (W - 2 * mx) / units : 2 * W / (units / 2 + 2);
      size2 = std::min(size2, fixedMarginY ? (H - 2 * my) / 2 : H / 3);
      if (!fixedMarginX) mx = size2 / 2;
      if (!fixedMarginY) my = size2 / 2;
      if (size2 >= size) {
        size = size2 - size2 % 2;
        const int k = (2 * nd - 2) / 2;
        const int tw2 = size * units / 4;
        const int gap2 = std::max(mx, (W - tw2) / (k + 2));
        textY = std::max(fixedMarginY, (H - 2 * size) / 3);
        // Up to 4 units means one character per line, where k is 0 and must not divide.
        pitch = units <= 4 ? 0 : (W - 2 * gap2 - tw2) / k;
        rowSpace = H - 2 * (size + textY);
        textX = (W - k * pitch - tw2) / 2;
      }
    }
    style->size = size;
    style->advance = size;
    style->pitch = pitch;
    style->rowSpace = rowSpace;
    // The second line starts at the left margin, so this puts it under the first.
    style->leftMargin = textX;
    result = POINT{textX, textY};
    // A fixed size is final, and captions of up to 4 units are accepted at any size, which bounds
    // the shortening.
    if (fixedSize || size >= minimum || units <= 4) break;
    ShortenCaption(text);
    shortened = true;
  }
  return result;
}
