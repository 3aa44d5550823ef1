// The rich-text log's layout: fonts per format, the lines a paragraph wraps into, and the
// addresses that detection marks as links.
#include <algorithm>

#include "platform/controls/rich_edit_internal.h"

namespace platform::controls_detail {

const FontInfo& RichEdit::FontOf(std::uint32_t format, bool link) {
  const std::uint32_t key = format << 1 | (link ? 1u : 0u);
  auto it = m_fonts.find(key);
  if (it != m_fonts.end()) return it->second;
  const Format& f = m_formats[format];
  const Format& base = m_formats[0];
  // A height of 0 or less (a tag may ask for one) is drawn at the default height, never as a
  // zero or negative font.
  LONG twips = f.height > 0 ? f.height : base.height > 0 ? base.height : kFallbackTwips;
  const std::int64_t pixels = (std::int64_t{twips} + kTwipsPerPixel / 2) / kTwipsPerPixel;
  LOGFONT lf;
  lf.lfHeight = -static_cast<LONG>(std::clamp<std::int64_t>(pixels, 1, kMaxPixelHeight));
  lf.lfWeight = (f.effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (f.effects & CFE_ITALIC) ? 1 : 0;
  lf.lfUnderline = (link || (f.effects & CFE_UNDERLINE)) ? 1 : 0;
  lf.lfCharSet = f.charSet;
  const std::string& face = f.face.empty() ? base.face : f.face;
  std::memcpy(lf.lfFaceName, face.data(), std::min(face.size(), sizeof lf.lfFaceName - 1));
  FontInfo info;
  info.font = CreateFontIndirect(&lf);
  info.cached = info.font->font.get();
  info.ascent = info.cached->Metrics().ascent;
  info.descent = info.cached->Metrics().descent;
  return m_fonts.emplace(key, info).first->second;
}

int RichEdit::Advance(size_t i) {
  const char32_t ch = m_cells[i].ch;
  if (IsPicture(ch)) {
    HBITMAP picture = ch - kPictureBase < m_pictures.size() ? m_pictures[ch - kPictureBase] : nullptr;
    return picture ? picture->surface.Width() : 0;
  }
  if (IsBreak(ch) || (ch < 0x20 && ch != '\t')) return 0;
  const FontInfo& font = FontOfCell(i);
  GlyphCache& cache = SharedGlyphCache();
  if (ch == '\t') return kTabSpaces * cache.Glyph(*font.cached, ' ')->advance;
  return cache.Glyph(*font.cached, ch)->advance;
}

int RichEdit::TextWidth() const {
  RECT r;
  GetClientRect(m_hwnd, &r);
  const int bar = HasBar() ? RectWidth(VerticalScrollBarRect(r)) : 0;
  return std::max(1, static_cast<int>(RectWidth(r)) - bar - 2 * kInset);
}

void RichEdit::EnsureLayout() {
  const int width = TextWidth();
  if (width != m_layoutWidth) {
    m_layoutWidth = width;
    m_dirtyFrom = 0;
  }
  if (m_dirtyFrom == kNone) return;
  // Start at the paragraph that holds the character before the change: a change at a
  // paragraph's start may join it to the one before (an LF after a CR).
  const size_t from = m_dirtyFrom > 0 ? m_dirtyFrom - 1 : 0;
  size_t line = 0;
  if (!m_lines.empty()) {
    auto it = std::upper_bound(m_lines.begin(), m_lines.end(), from,
                               [](size_t pos, const Line& l) { return pos < l.start; });
    line = it == m_lines.begin() ? 0 : static_cast<size_t>(it - m_lines.begin()) - 1;
    while (line > 0 && !m_lines[line].paragraphStart) --line;
  }
  const size_t start = m_lines.empty() ? 0 : m_lines[line].start;
  const int top = m_lines.empty() ? 0 : m_lines[line].top;
  m_lines.resize(line);
  LayOutFrom(start, top);
  m_dirtyFrom = kNone;
}

void RichEdit::LayOutFrom(size_t start, int top) {
  const size_t n = Length();
  size_t pos = std::min(start, n);
  for (;;) {
    size_t breakAt = pos;
    while (breakAt < n && !IsBreak(m_cells[breakAt].ch)) ++breakAt;
    size_t next = breakAt;
    if (breakAt < n) {
      next = breakAt + 1;
      if (m_cells[breakAt].ch == '\r' && next < n && m_cells[next].ch == '\n') ++next;  // CR LF is one break
    }
    DetectAddresses(pos, breakAt);
    WrapParagraph(pos, breakAt, next, top);
    if (breakAt >= n) break;  // a text that ends with a break has an empty last line
    pos = next;
  }
}

void RichEdit::DetectAddresses(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) m_cells[i].autoLink = 0;
  if (!m_detectAddresses) return;
  static constexpr std::u32string_view kPrefixes[] = {U"http://", U"https://", U"www."};
  for (size_t i = from; i < to;) {
    size_t matched = 0;
    if (i == from || !IsAsciiWordChar(m_cells[i - 1].ch)) {
      for (std::u32string_view prefix : kPrefixes) {
        if (to - i <= prefix.size()) continue;  // an address has something after its prefix
        size_t k = 0;
        while (k < prefix.size() && LowerAscii(m_cells[i + k].ch) == prefix[k]) ++k;
        if (k == prefix.size() && !IsBlank(m_cells[i + k].ch)) {
          matched = k;
          break;
        }
      }
    }
    if (matched == 0) {
      ++i;
      continue;
    }
    size_t end = i + matched;
    while (end < to && !IsBlank(m_cells[end].ch)) ++end;  // up to the next blank
    for (size_t k = i; k < end; ++k) m_cells[k].autoLink = 1;
    i = end;
  }
}

void RichEdit::WrapParagraph(size_t from, size_t breakAt, size_t next, int& top) {
  const int width = m_layoutWidth;
  size_t lineStart = from;
  size_t lastBreak = kNone;  // where the line may end, the latest chance
  bool first = true;
  int x = 0;
  for (size_t i = from; i < breakAt; ++i) {
    const char32_t ch = m_cells[i].ch;
    const int w = Advance(i);
    if (IsBlank(ch)) {  // blanks hang past the right edge
      x += w;
      lastBreak = i + 1;
      continue;
    }
    const bool wide = IsWide(ch);
    if (wide && i > lineStart) lastBreak = i;
    if (x + w > width && i > lineStart) {
      const size_t at = lastBreak != kNone && lastBreak > lineStart ? lastBreak : i;  // else cut the word
      EmitLine(lineStart, at, at, first, top);
      first = false;
      lineStart = at;
      lastBreak = kNone;
      x = 0;
      for (size_t k = at; k < i; ++k) x += Advance(k);
    }
    x += w;
    if (wide) lastBreak = i + 1;
  }
  EmitLine(lineStart, next, breakAt, first, top);
}

void RichEdit::EmitLine(size_t from, size_t to, size_t visibleEnd, bool paragraphStart, int& top) {
  int ascent = 0, descent = 0;
  bool any = false;
  for (size_t i = from; i < visibleEnd; ++i) {
    const char32_t ch = m_cells[i].ch;
    if (IsPicture(ch)) {
      ascent = std::max(ascent, Advance(i) > 0 ? m_pictures[ch - kPictureBase]->surface.Height() : 0);
      continue;  // a picture stands on the baseline
    }
    const FontInfo& font = FontOfCell(i);
    ascent = std::max(ascent, font.ascent);
    descent = std::max(descent, font.descent);
    any = true;
  }
  if (!any) {  // an empty line (or one of pictures only) is as tall as its text would be
    const size_t n = Length();
    const FontInfo& font = from < n && !IsPicture(m_cells[from].ch) ? FontOfCell(from)
                           : from > 0 && from <= n                  ? FontOfCell(from - 1)
                                                                    : FontOf(0, false);
    ascent = std::max(ascent, font.ascent);
    descent = std::max(descent, font.descent);
  }
  Line line;
  line.start = from;
  line.end = to;
  line.top = top;
  line.height = ascent + descent;
  line.ascent = ascent;
  line.paragraphStart = paragraphStart;
  m_lines.push_back(line);
  top += line.height;
}

size_t RichEdit::LineOf(size_t position) const {
  auto it = std::upper_bound(m_lines.begin(), m_lines.end(), position,
                             [](size_t pos, const Line& l) { return pos < l.start; });
  return it == m_lines.begin() ? 0 : static_cast<size_t>(it - m_lines.begin()) - 1;
}

}  // namespace platform::controls_detail
