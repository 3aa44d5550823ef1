// The rich-text log control. The text is a sequence of cells, one a character, each with the
// index of its format in the control's table (0 is the live default format: text in it follows
// WM_SETFONT and SCF_DEFAULT); a picture is a cell that names one of the control's own bitmaps.
// Lines are laid out lazily and only from the first paragraph a change touched, so appending to
// a long log costs what the new text costs.
#include "platform/controls/rich_edit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/controls_internal.h"
#include "platform/controls/scroll_bar.h"

namespace platform::controls_detail {

namespace {

constexpr char32_t kPictureBase = 0x110000;  // a cell at or past it holds picture slot ch - base
constexpr char32_t kObjectChar = 0xFFFC;     // how a picture reads in the text
constexpr size_t kNone = static_cast<size_t>(-1);
constexpr int kInset = 2;       // blank pixels left of, above and right of the text
constexpr int kWheelLines = 3;  // lines a wheel step scrolls
constexpr int kTabSpaces = 4;
constexpr int kMaxPictureSide = 1024;
constexpr LONG kFallbackTwips = 180;  // the height when neither a run nor the default has one
constexpr int kMaxPixelHeight = FontRequest::kMaxHeight;
constexpr DWORD kKeptEffects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_LINK | CFE_AUTOCOLOR;
constexpr DWORD kKnownMask =
    CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_LINK | CFM_CHARSET | CFM_FACE | CFM_COLOR | CFM_SIZE;

struct Format {
  std::string face;
  LONG height = kFallbackTwips;  // twips
  COLORREF color = 0;
  DWORD effects = CFE_AUTOCOLOR;  // only kKeptEffects
  BYTE charSet = GB2312_CHARSET;
  BYTE pitchAndFamily = 0;

  auto Key() const { return std::tie(face, height, color, effects, charSet, pitchAndFamily); }
  bool operator<(const Format& o) const { return Key() < o.Key(); }
};

struct Cell {
  char32_t ch;
  std::uint32_t format : 31;
  std::uint32_t autoLink : 1;  // inside an address that detection found
};

struct Line {
  size_t start = 0;  // first character
  size_t end = 0;    // past the last one, the paragraph's break included
  int top = 0;       // pixels from the top of the content
  int height = 0;
  int ascent = 0;  // the baseline, below top
  bool paragraphStart = false;
};

struct FontInfo {
  HFONT font = nullptr;
  CachedFont* cached = nullptr;
  int ascent = 0;
  int descent = 0;
};

bool IsBreak(char32_t ch) { return ch == '\r' || ch == '\n'; }
bool IsBlank(char32_t ch) { return ch == ' ' || ch == '\t'; }
bool IsPicture(char32_t ch) { return ch >= kPictureBase; }
// Characters a line may break beside, as it may after a blank: CJK and pictures.
bool IsWide(char32_t ch) { return IsPicture(ch) || (ch >= 0x2E80 && ch < 0xFFFC); }
char32_t LowerAscii(char32_t ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; }
bool IsAsciiWordChar(char32_t ch) {
  ch = LowerAscii(ch);
  return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

std::string CutFace(const char* field, size_t size) {
  const std::string_view face(field, strnlen(field, size));
  return std::string(face.substr(0, Utf8PrefixLength(face, LF_FACESIZE - 1)));
}

class RichEdit {
 public:
  explicit RichEdit(HWND hwnd) : m_hwnd(hwnd) {
    m_formats.emplace_back();
    SetDefaultFromFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  }
  ~RichEdit() {
    DropFonts();
    for (HBITMAP picture : m_pictures)
      if (picture) DeleteObject(picture);
  }
  RichEdit(const RichEdit&) = delete;
  RichEdit& operator=(const RichEdit&) = delete;

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // --- text and formats ---
  size_t Length() const { return m_cells.size(); }
  void Changed(size_t from) {
    m_dirtyFrom = std::min(m_dirtyFrom, from);
    InvalidateRect(m_hwnd, nullptr, TRUE);
  }
  void Replace(size_t from, size_t to, std::vector<Cell> cells);
  void ReplaceSelection(std::string_view utf8);
  std::string TextOf(size_t from, size_t to) const;
  std::uint32_t Intern(const Format& f);
  Format Merged(Format f, const CHARFORMAT& cf) const;
  void SetSelectionFormat(const CHARFORMAT& cf, size_t from, size_t to);
  DWORD GetFormat(WPARAM which, CHARFORMAT* out) const;
  void SetDefaultFromFont(HFONT font);
  bool IsLink(size_t i) const {
    return (m_formats[m_cells[i].format].effects & CFE_LINK) != 0 || m_cells[i].autoLink;
  }
  CHARRANGE LinkRange(size_t i) const;
  BOOL InsertPicture(HBITMAP bitmap);

  // --- layout ---
  const FontInfo& FontOf(std::uint32_t format, bool link);
  const FontInfo& FontOfCell(size_t i) { return FontOf(m_cells[i].format, IsLink(i)); }
  int Advance(size_t i);
  int TextWidth() const;
  bool HasBar() const { return (GetWindowLong(m_hwnd, GWL_STYLE) & WS_VSCROLL) != 0; }
  void EnsureLayout();
  void LayOutFrom(size_t start, int top);
  void DetectAddresses(size_t from, size_t to);
  void WrapParagraph(size_t from, size_t breakAt, size_t next, int& top);
  void EmitLine(size_t from, size_t to, size_t visibleEnd, bool paragraphStart, int& top);
  size_t VisibleEnd(const Line& line) const {
    size_t end = line.end;
    while (end > line.start && IsBreak(m_cells[end - 1].ch)) --end;
    return end;
  }
  size_t LineOf(size_t position) const;  // the line that holds the position (layout current)
  int ContentHeight() const { return m_lines.empty() ? 0 : m_lines.back().top + m_lines.back().height; }
  void DropFonts() {
    for (auto& [key, info] : m_fonts) DeleteObject(info.font);
    m_fonts.clear();
  }

  // --- scrolling, input, painting ---
  int ViewHeight() const {
    RECT r;
    GetClientRect(m_hwnd, &r);
    return std::max<int>(0, RectHeight(r));
  }
  int MaxScroll() {
    EnsureLayout();
    return std::max(0, ContentHeight() + 2 * kInset - ViewHeight());
  }
  void ScrollTo(int y);
  size_t FirstVisibleLine();
  void ScrollLines(int lines);
  void OnVScroll(int code, int thumb);
  ScrollBarGeometry BarGeometry();
  size_t CharAt(POINT p);
  POINT PosFromChar(size_t position);
  bool NotifyLink(UINT message, WPARAM wParam, LPARAM lParam);
  bool OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  void DrawLine(HDC dc, const Line& line, int y, HDC pictureDC);

  HWND m_hwnd;
  std::vector<Cell> m_cells;
  std::vector<Format> m_formats;  // [0] the default format
  std::map<Format, std::uint32_t> m_formatIndex;
  std::vector<HBITMAP> m_pictures;  // the control's own copies; null once their cell is gone
  std::unordered_map<std::uint32_t, FontInfo> m_fonts;
  size_t m_selStart = 0, m_selEnd = 0;
  bool m_hideSelection = false;
  DWORD m_eventMask = 0;
  bool m_detectAddresses = false;

  std::vector<Line> m_lines;
  size_t m_dirtyFrom = 0;  // kNone when the lines are current
  int m_layoutWidth = -1;
  int m_scrollY = 0;

  bool m_dragging = false;
  int m_dragStartY = 0;
  int m_dragStartPos = 0;
  ScrollBarGeometry m_dragGeometry;
};

// --- text and formats ----------------------------------------------------------------------

void RichEdit::Replace(size_t from, size_t to, std::vector<Cell> cells) {
  from = std::min(from, Length());
  to = std::clamp(to, from, Length());
  for (size_t i = from; i < to; ++i) {
    const char32_t ch = m_cells[i].ch;
    if (IsPicture(ch) && ch - kPictureBase < m_pictures.size()) {
      HBITMAP& picture = m_pictures[ch - kPictureBase];
      if (picture) DeleteObject(picture);
      picture = nullptr;
    }
  }
  m_cells.erase(m_cells.begin() + static_cast<std::ptrdiff_t>(from),
                m_cells.begin() + static_cast<std::ptrdiff_t>(to));
  m_cells.insert(m_cells.begin() + static_cast<std::ptrdiff_t>(from), cells.begin(), cells.end());
  if (m_cells.empty()) {  // a cleared log starts its picture slots again
    for (HBITMAP picture : m_pictures)
      if (picture) DeleteObject(picture);
    m_pictures.clear();
  }
  m_selStart = m_selEnd = from + cells.size();
  Changed(from);
}

void RichEdit::ReplaceSelection(std::string_view utf8) {
  std::vector<Cell> cells;
  cells.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t ch = NextCodePoint(utf8, &pos);
    if (ch == kObjectChar) ch = '?';  // only EM_INSERTBITMAP makes picture cells
    cells.push_back(Cell{ch, 0, 0});
  }
  Replace(m_selStart, m_selEnd, std::move(cells));
}

std::string RichEdit::TextOf(size_t from, size_t to) const {
  std::string out;
  to = std::min(to, Length());
  out.reserve(to > from ? to - from : 0);
  for (size_t i = from; i < to; ++i) AppendUtf8(out, IsPicture(m_cells[i].ch) ? kObjectChar : m_cells[i].ch);
  return out;
}

std::uint32_t RichEdit::Intern(const Format& f) {
  auto it = m_formatIndex.find(f);
  if (it != m_formatIndex.end()) return it->second;
  const auto index = static_cast<std::uint32_t>(m_formats.size());
  m_formats.push_back(f);
  m_formatIndex.emplace(f, index);
  return index;
}

Format RichEdit::Merged(Format f, const CHARFORMAT& cf) const {
  const DWORD mask = cf.dwMask;
  if (mask & CFM_FACE) f.face = CutFace(cf.szFaceName, sizeof cf.szFaceName);
  if (mask & CFM_SIZE) f.height = cf.yHeight;
  if (mask & CFM_COLOR) {
    f.color = cf.crTextColor;
    f.effects = (f.effects & ~CFE_AUTOCOLOR) | (cf.dwEffects & CFE_AUTOCOLOR);
  }
  if (mask & CFM_CHARSET) f.charSet = cf.bCharSet;
  const DWORD effects = mask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_LINK);  // CFM_x == CFE_x
  f.effects = (f.effects & ~effects) | (cf.dwEffects & effects);
  f.effects &= kKeptEffects;
  return f;
}

void RichEdit::SetSelectionFormat(const CHARFORMAT& cf, size_t from, size_t to) {
  to = std::min(to, Length());
  if (from >= to) return;
  std::uint32_t lastOld = 0, lastNew = 0;
  bool cached = false;
  for (size_t i = from; i < to; ++i) {
    const std::uint32_t old = m_cells[i].format;
    if (!cached || old != lastOld) {
      lastOld = old;
      lastNew = Intern(Merged(m_formats[old], cf));
      cached = true;
    }
    m_cells[i].format = lastNew;
  }
  Changed(from);
}

DWORD RichEdit::GetFormat(WPARAM which, CHARFORMAT* out) const {
  if (!out || out->cbSize < sizeof(CHARFORMAT)) return 0;
  const bool selection = (which & SCF_SELECTION) != 0;
  size_t first = kNone, last = kNone;
  if (selection && !m_cells.empty()) {
    if (m_selStart < m_selEnd) {
      first = m_selStart, last = m_selEnd;
    } else {
      first = m_selStart > 0 ? m_selStart - 1 : 0;  // the character before the insertion point
      last = first + 1;
    }
  }
  auto effectsAt = [this](size_t i) {
    return m_formats[m_cells[i].format].effects | (IsLink(i) ? CFE_LINK : 0);
  };
  const Format& f = first == kNone ? m_formats[0] : m_formats[m_cells[first].format];
  const DWORD effects = first == kNone ? f.effects : effectsAt(first);
  DWORD mask = kKnownMask;
  for (size_t i = first == kNone ? 0 : first + 1; first != kNone && i < last; ++i) {
    const Format& g = m_formats[m_cells[i].format];
    if (g.face != f.face) mask &= ~CFM_FACE;
    if (g.height != f.height) mask &= ~CFM_SIZE;
    if (g.color != f.color || ((g.effects ^ f.effects) & CFE_AUTOCOLOR)) mask &= ~CFM_COLOR;
    if (g.charSet != f.charSet) mask &= ~CFM_CHARSET;
    mask &= ~((effectsAt(i) ^ effects) & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_LINK));
  }
  out->dwMask = mask;
  out->dwEffects = effects;
  out->yHeight = f.height;
  out->yOffset = 0;
  out->crTextColor = f.color;
  out->bCharSet = f.charSet;
  out->bPitchAndFamily = f.pitchAndFamily;
  std::memset(out->szFaceName, 0, sizeof out->szFaceName);
  std::memcpy(out->szFaceName, f.face.data(), std::min(f.face.size(), sizeof out->szFaceName - 1));
  return mask;
}

void RichEdit::SetDefaultFromFont(HFONT font) {
  LOGFONT lf;
  if (!font || !GetObject(font, &lf)) return;
  Format& f = m_formats[0];
  f.face = CutFace(lf.lfFaceName, sizeof lf.lfFaceName);
  const LONG pixels = lf.lfHeight == 0 ? FontRequest::kDefaultHeight : std::abs(lf.lfHeight);
  f.height = std::min<LONG>(pixels, kMaxPixelHeight) * kTwipsPerPixel;
  f.effects = CFE_AUTOCOLOR | (lf.lfWeight >= 600 ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0) |
              (lf.lfUnderline ? CFE_UNDERLINE : 0);
  f.color = 0;
  f.charSet = lf.lfCharSet;
  f.pitchAndFamily = lf.lfPitchAndFamily;
  DropFonts();  // heights and faces that fall back to the default follow it
  Changed(0);
}

CHARRANGE RichEdit::LinkRange(size_t i) const {
  size_t from = i, to = i + 1;
  while (from > 0 && IsLink(from - 1)) --from;
  while (to < Length() && IsLink(to)) ++to;
  return CHARRANGE{static_cast<LONG>(from), static_cast<LONG>(to)};
}

BOOL RichEdit::InsertPicture(HBITMAP bitmap) {
  if (!bitmap) return FALSE;
  const Surface& pixels = bitmap->surface;
  if (pixels.Empty() || pixels.Width() > kMaxPictureSide || pixels.Height() > kMaxPictureSide) return FALSE;
  HBITMAP copy = CreateBitmap(pixels.Width(), pixels.Height(), 1, 32, pixels.Row(0));
  if (!copy) return FALSE;
  const auto slot = static_cast<char32_t>(m_pictures.size());
  m_pictures.push_back(copy);
  Replace(m_selStart, m_selEnd, {Cell{kPictureBase + slot, 0, 0}});
  return TRUE;
}

// --- layout --------------------------------------------------------------------------------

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

// --- scrolling, input, painting ------------------------------------------------------------

void RichEdit::ScrollTo(int y) {
  EnsureLayout();
  y = std::clamp(y, 0, MaxScroll());
  if (y == m_scrollY) return;
  m_scrollY = y;
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

size_t RichEdit::FirstVisibleLine() {
  EnsureLayout();
  auto it = std::upper_bound(m_lines.begin(), m_lines.end(), m_scrollY,
                             [](int y, const Line& l) { return y < l.top + l.height; });
  return std::min(static_cast<size_t>(it - m_lines.begin()), m_lines.size() - 1);
}

void RichEdit::ScrollLines(int lines) {
  const auto first = static_cast<std::int64_t>(FirstVisibleLine());
  const auto target =
      std::clamp<std::int64_t>(first + lines, 0, static_cast<std::int64_t>(m_lines.size()) - 1);
  ScrollTo(m_lines[static_cast<size_t>(target)].top);
}

void RichEdit::OnVScroll(int code, int thumb) {
  const int page = std::max(1, ViewHeight() - 2 * kInset);
  switch (code) {
    case SB_LINEUP:
      ScrollLines(-1);
      break;
    case SB_LINEDOWN:
      ScrollLines(1);
      break;
    case SB_PAGEUP:
      ScrollTo(m_scrollY - page);
      break;
    case SB_PAGEDOWN:
      ScrollTo(m_scrollY + page);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      ScrollTo(thumb);
      break;
    case SB_TOP:
      ScrollTo(0);
      break;
    case SB_BOTTOM:
      ScrollTo(MaxScroll());
      break;
    default:
      break;
  }
}

ScrollBarGeometry RichEdit::BarGeometry() {
  EnsureLayout();
  RECT r;
  GetClientRect(m_hwnd, &r);
  return LayoutScrollBar(VerticalScrollBarRect(r), ContentHeight() + 2 * kInset, ViewHeight(), m_scrollY);
}

size_t RichEdit::CharAt(POINT p) {
  EnsureLayout();
  const int y = p.y - kInset + m_scrollY;
  const size_t index = FirstVisibleLine();
  for (size_t l = index; l < m_lines.size() && m_lines[l].top <= y; ++l) {
    const Line& line = m_lines[l];
    if (y >= line.top + line.height) continue;
    int x = kInset;
    for (size_t i = line.start, end = VisibleEnd(line); i < end; ++i) {
      const int w = Advance(i);
      if (p.x >= x && p.x < x + w) return i;
      x += w;
    }
    return kNone;
  }
  return kNone;
}

POINT RichEdit::PosFromChar(size_t position) {
  EnsureLayout();
  position = std::min(position, Length());
  const Line& line = m_lines[LineOf(position)];
  int x = kInset;
  for (size_t i = line.start; i < position; ++i) x += Advance(i);
  return POINT{x, kInset + line.top - m_scrollY};
}

bool RichEdit::NotifyLink(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!(m_eventMask & ENM_LINK)) return false;
  const size_t i = CharAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  if (i == kNone || !IsLink(i)) return false;
  HWND parent = GetParent(m_hwnd);
  if (!parent) return false;
  ENLINK link;
  link.nmhdr.hwndFrom = m_hwnd;
  link.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd));
  link.nmhdr.code = EN_LINK;
  link.msg = message;
  link.wParam = wParam;
  link.lParam = lParam;
  link.chrg = LinkRange(i);
  return SendMessage(parent, WM_NOTIFY, link.nmhdr.idFrom, reinterpret_cast<LPARAM>(&link)) != 0;
}

bool RichEdit::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (m_dragging) {
    if (message == WM_MOUSEMOVE)
      ScrollTo(ScrollPosForDrag(m_dragGeometry, ContentHeight() + 2 * kInset, ViewHeight(), m_dragStartPos,
                                p.y - m_dragStartY));
    if (message == WM_LBUTTONUP) {
      m_dragging = false;
      if (GetCapture() == m_hwnd) ReleaseCapture();
    }
    return true;
  }
  if (HasBar() && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)) {
    const ScrollBarGeometry g = BarGeometry();
    if (PtInRect(&g.bar, p)) {
      const ScrollBarPart part = HitScrollBar(g, p);
      if (part == ScrollBarPart::kThumb) {
        m_dragging = true;
        m_dragStartY = p.y;
        m_dragStartPos = m_scrollY;
        m_dragGeometry = g;
        SetCapture(m_hwnd);
      } else if (const int code = ScrollCodeOf(part); code >= 0) {
        OnVScroll(code, 0);
      }
      return true;
    }
  }
  if (NotifyLink(message, wParam, lParam)) return true;  // the parent took it
  if (message == WM_LBUTTONDOWN) SetFocus(m_hwnd);
  return true;
}

void RichEdit::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hwnd, &ps);
  EnsureLayout();
  m_scrollY = std::clamp(m_scrollY, 0, MaxScroll());
  RECT client;
  GetClientRect(m_hwnd, &client);
  HBRUSH back = GetSysColorBrush(COLOR_WINDOW);
  FillRect(dc, &client, back);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  HDC pictureDC = CreateCompatibleDC(dc);
  const int view = ViewHeight();
  for (size_t l = FirstVisibleLine(); l < m_lines.size(); ++l) {
    const int y = kInset + m_lines[l].top - m_scrollY;
    if (y >= view) break;
    DrawLine(dc, m_lines[l], y, pictureDC);
  }
  DeleteDC(pictureDC);
  SelectObject(dc, oldFont);
  if (HasBar()) {
    // The text never reaches under the bar but for a word or picture wider than the log.
    PaintScrollBar(dc, BarGeometry());
  }
  if (GetWindowLong(m_hwnd, GWL_STYLE) & WS_BORDER) {
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    const RECT edges[] = {{client.left, client.top, client.right, client.top + 1},
                          {client.left, client.bottom - 1, client.right, client.bottom},
                          {client.left, client.top, client.left + 1, client.bottom},
                          {client.right - 1, client.top, client.right, client.bottom}};
    for (const RECT& e : edges) FillRect(dc, &e, frame);
    DeleteObject(frame);
  }
  EndPaint(m_hwnd, &ps);
}

void RichEdit::DrawLine(HDC dc, const Line& line, int y, HDC pictureDC) {
  const bool showSelection = !m_hideSelection && m_selStart < m_selEnd &&
                             (GetFocus() == m_hwnd || (GetWindowLong(m_hwnd, GWL_STYLE) & ES_NOHIDESEL) != 0);
  const int baseline = y + line.ascent;
  int x = kInset;
  const size_t end = VisibleEnd(line);
  std::string run;
  for (size_t i = line.start; i < end;) {
    const bool selected = showSelection && i >= m_selStart && i < m_selEnd;
    const char32_t ch = m_cells[i].ch;
    if (IsPicture(ch)) {
      const int w = Advance(i);
      if (w > 0) {
        HBITMAP picture = m_pictures[ch - kPictureBase];
        const int h = picture->surface.Height();
        HGDIOBJ old = SelectObject(pictureDC, picture);
        BitBlt(dc, x, baseline - h, w, h, pictureDC, 0, 0, SRCCOPY);
        SelectObject(pictureDC, old);
        if (selected) {  // a selected picture gets a frame in the highlight colour
          HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
          const RECT edges[] = {{x, baseline - h, x + w, baseline - h + 2},
                                {x, baseline - 2, x + w, baseline}};
          for (const RECT& e : edges) FillRect(dc, &e, frame);
          DeleteObject(frame);
        }
      }
      x += w;
      ++i;
      continue;
    }
    // A run: the characters up to a change of format, link, selection or a picture.
    const std::uint32_t format = m_cells[i].format;
    const bool link = IsLink(i);
    size_t j = i;
    int width = 0;
    run.clear();
    for (; j < end && !IsPicture(m_cells[j].ch) && m_cells[j].format == format && IsLink(j) == link &&
           (showSelection && j >= m_selStart && j < m_selEnd) == selected;
         ++j) {
      const char32_t c = m_cells[j].ch;
      width += Advance(j);
      if (c == '\t') {
        run.append(kTabSpaces, ' ');
      } else if (c >= 0x20) {
        AppendUtf8(run, c);
      }
    }
    const FontInfo& font = FontOf(format, link);
    const Format& f = m_formats[format];
    COLORREF color = (f.effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : (f.color & 0x00FFFFFF);
    if (link) color = GetSysColor(COLOR_HOTLIGHT);  // links have a colour of their own
    if (selected) {
      const RECT r{x, y, x + width, y + line.height};
      HBRUSH high = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &r, high);
      DeleteObject(high);
      color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    SelectObject(dc, font.font);
    SetTextColor(dc, color);
    TextOut(dc, x, baseline - font.ascent, run.data(), static_cast<int>(run.size()));
    x += width;
    i = j;
  }
}

LRESULT RichEdit::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting fills the whole area
    case WM_SIZE:
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_SETFONT:
      SetDefaultFromFont(reinterpret_cast<HFONT>(wParam));
      return 0;
    case WM_SETTEXT:
      m_selStart = 0, m_selEnd = Length();
      ReplaceSelection(lParam ? reinterpret_cast<const char*>(lParam) : "");
      m_selStart = m_selEnd = 0;
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      const std::string text = TextOf(0, Length());
      const size_t n = Utf8PrefixLength(text, static_cast<size_t>(wParam) - 1);
      std::memcpy(out, text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(Length());
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(m_selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(m_selEnd);
      return MAKELONG(static_cast<WORD>(std::min<size_t>(m_selStart, 0xFFFF)),
                      static_cast<WORD>(std::min<size_t>(m_selEnd, 0xFFFF)));
    }
    case EM_SETSEL:
    case EM_EXSETSEL: {
      LONG start = 0, end = 0;
      if (message == EM_SETSEL) {
        start = static_cast<LONG>(static_cast<int>(wParam)),
        end = static_cast<LONG>(static_cast<int>(lParam));
      } else if (lParam) {
        const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
        start = range->cpMin, end = range->cpMax;
      }
      const auto length = static_cast<LONG>(std::min<size_t>(Length(), 0x7FFFFFFF));
      if (start < 0) {  // no selection: the insertion point stays at the selection's end
        m_selStart = m_selEnd;
      } else {
        const LONG a = std::min(start, length), b = end < 0 ? length : std::min(end, length);
        m_selStart = static_cast<size_t>(std::min(a, b));
        m_selEnd = static_cast<size_t>(std::max(a, b));
      }
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(m_selEnd);
    }
    case EM_EXGETSEL:
      if (lParam) {
        auto* range = reinterpret_cast<CHARRANGE*>(lParam);
        range->cpMin = static_cast<LONG>(m_selStart);
        range->cpMax = static_cast<LONG>(m_selEnd);
      }
      return 0;
    case EM_REPLACESEL:  // also while read-only: the program writes its log that way
      ReplaceSelection(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return 0;
    case EM_GETSELTEXT: {
      const std::string text = TextOf(m_selStart, m_selEnd);
      auto* out = reinterpret_cast<char*>(lParam);
      if (out && wParam > 0) {
        const size_t n = Utf8PrefixLength(text, static_cast<size_t>(wParam) - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
      }
      return static_cast<LRESULT>(text.size());
    }
    case EM_HIDESELECTION:
      m_hideSelection = wParam != 0;
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case EM_SETCHARFORMAT: {
      const auto* cf = reinterpret_cast<const CHARFORMAT*>(lParam);
      if (!cf || cf->cbSize < sizeof(CHARFORMAT)) return FALSE;
      if (wParam & 0x4) {  // SCF_ALL
        SetSelectionFormat(*cf, 0, Length());
      } else if (wParam & SCF_SELECTION) {
        SetSelectionFormat(*cf, m_selStart, m_selEnd);
      } else {
        m_formats[0] = Merged(m_formats[0], *cf);
        DropFonts();
        Changed(0);
      }
      return TRUE;
    }
    case EM_GETCHARFORMAT:
      EnsureLayout();  // the addresses found are part of the format
      return static_cast<LRESULT>(GetFormat(wParam, reinterpret_cast<CHARFORMAT*>(lParam)));
    case EM_SETEVENTMASK: {
      const DWORD old = m_eventMask;
      m_eventMask = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
      return static_cast<LRESULT>(m_eventMask);
    case EM_AUTOURLDETECT:
      if ((wParam != 0) != m_detectAddresses) {
        m_detectAddresses = wParam != 0;
        Changed(0);  // every paragraph again
      }
      return 0;
    case EM_GETLINECOUNT:
      EnsureLayout();
      return static_cast<LRESULT>(m_lines.size());
    case EM_GETFIRSTVISIBLELINE:
      return static_cast<LRESULT>(FirstVisibleLine());
    case EM_LINESCROLL:
      ScrollLines(static_cast<int>(lParam));
      return TRUE;
    case EM_POSFROMCHAR:
      if (wParam)
        *reinterpret_cast<POINT*>(wParam) = PosFromChar(static_cast<size_t>(std::max<LPARAM>(lParam, 0)));
      return 0;
    case EM_SETREADONLY:
      SetReadOnlyStyle(m_hwnd, wParam != 0);
      return TRUE;
    case WM_CLEAR:
      if (!(GetWindowLong(m_hwnd, GWL_STYLE) & ES_READONLY)) Replace(m_selStart, m_selEnd, {});
      return 0;
    case EM_INSERTBITMAP:
      return InsertPicture(reinterpret_cast<HBITMAP>(lParam));
    case WM_VSCROLL:
      OnVScroll(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      const auto delta = static_cast<short>(HIWORD(wParam));
      ScrollLines(-delta * kWheelLines / 120);
      return 0;
    }
    case WM_KEYDOWN: {
      static constexpr struct {
        WPARAM key;
        int code;
      } kKeys[] = {{VK_UP, SB_LINEUP},     {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP},
                   {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM}};
      for (const auto& k : kKeys)
        if (wParam == k.key) OnVScroll(k.code, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      OnMouse(message, wParam, lParam);
      return 0;
    case WM_CAPTURECHANGED:
      m_dragging = false;
      return 0;
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(m_hwnd, &p);
      const size_t i = CharAt(p);
      if (i != kNone && IsLink(i)) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
      }
      const RECT bar = BarGeometry().bar;
      if (HasBar() && PtInRect(&bar, p)) {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
      }
      return DefWindowProc(m_hwnd, message, wParam, lParam);
    }
    default:
      return DefWindowProc(m_hwnd, message, wParam, lParam);
  }
}

std::mutex& EditsLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::unordered_map<HWND, std::unique_ptr<RichEdit>>& Edits() {
  static auto* edits = new std::unordered_map<HWND, std::unique_ptr<RichEdit>>;
  return *edits;
}

}  // namespace

LRESULT RichEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    std::unique_ptr<RichEdit> gone;
    {
      std::lock_guard<std::mutex> lock(EditsLock());
      auto it = Edits().find(hwnd);
      if (it != Edits().end()) {
        gone = std::move(it->second);
        Edits().erase(it);
      }
    }
    return 0;
  }
  RichEdit* edit;
  {
    std::lock_guard<std::mutex> lock(EditsLock());
    auto& slot = Edits()[hwnd];
    if (!slot) slot = std::make_unique<RichEdit>(hwnd);
    edit = slot.get();
  }
  return edit->Handle(message, wParam, lParam);  // the window's own thread: nothing else touches it
}

}  // namespace platform::controls_detail

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

CRichEditCtrl::CRichEditCtrl() { platform::RegisterControls(); }

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(RICHEDIT_CLASS, "", style, rect, parent, id);
}

std::string CRichEditCtrl::GetText() const {
  // Four bytes a character at most, and the NUL.
  std::string text(static_cast<size_t>(std::max(0L, GetTextLength())) * 4 + 1, '\0');
  const auto n = Send(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

std::string CRichEditCtrl::GetSelText() const {
  const auto bytes = static_cast<size_t>(Send(EM_GETSELTEXT, 0, 0));
  std::string text(bytes + 1, '\0');
  Send(EM_GETSELTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(bytes);
  return text;
}

CPoint CRichEditCtrl::PosFromChar(long position) const {
  POINT p{0, 0};
  Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), position);
  return CPoint(p);
}
