// What the rich-text log's files share: its cells, formats and lines, and the control itself.
// The text is a sequence of cells, one a character, each with the index of its format in the
// control's table (0 is the live default format: text in it follows WM_SETFONT and SCF_DEFAULT); a
// picture is a cell that names one of the control's own bitmaps.
#pragma once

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
#include "platform/controls/rich_edit.h"
#include "platform/controls/scroll_bar.h"

namespace platform::controls_detail {

inline constexpr char32_t kPictureBase = 0x110000;  // a cell at or past it holds picture slot ch - base
inline constexpr char32_t kObjectChar = 0xFFFC;     // how a picture reads in the text
inline constexpr size_t kNone = static_cast<size_t>(-1);
inline constexpr int kInset = 2;       // blank pixels left of, above and right of the text
inline constexpr int kWheelLines = 3;  // lines a wheel step scrolls
inline constexpr int kTabSpaces = 4;
inline constexpr int kMaxPictureSide = 1024;
inline constexpr LONG kFallbackTwips = 180;  // the height when neither a run nor the default has one
inline constexpr int kMaxPixelHeight = FontRequest::kMaxHeight;
inline constexpr DWORD kKeptEffects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_LINK | CFE_AUTOCOLOR;
inline constexpr DWORD kKnownMask =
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

inline bool IsBreak(char32_t ch) { return ch == '\r' || ch == '\n'; }
inline bool IsBlank(char32_t ch) { return ch == ' ' || ch == '\t'; }
inline bool IsPicture(char32_t ch) { return ch >= kPictureBase; }
// Characters a line may break beside, as it may after a blank: CJK and pictures.
inline bool IsWide(char32_t ch) { return IsPicture(ch) || (ch >= 0x2E80 && ch < 0xFFFC); }
inline char32_t LowerAscii(char32_t ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; }
inline bool IsAsciiWordChar(char32_t ch) {
  ch = LowerAscii(ch);
  return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

inline std::string CutFace(const char* field, size_t size) {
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

}  // namespace platform::controls_detail
