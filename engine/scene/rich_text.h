// Marked-up text drawn into 32-bit pixel buffers (canvases, planes, the statistics box) and
// measured. Tags in angle brackets change colour, size, face, weight, underline, italic, pitch,
// row space, margins and break lines; lines wrap at the right margin, and each line is laid out
// twice, once to find its tallest font and once to draw every glyph on one bottom line.
//
// Text is UTF-8. A character below 0x80 is single-width (half the size wide), any other
// double-width (the size wide): the layout counts widths where the text's two encodings once
// counted bytes. Glyph coverage comes from the GDI font selected into the renderer's glyph DC, read
// straight from the shared glyph cache, and is blended into the target with the current colour,
// so that text on a transparent canvas gets per-pixel alpha.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

// The whole visible state of the text: 19 words.
struct TextFormat {
  char face[32] = {};  // NUL-terminated, at most 31 bytes
  COLORREF color = 0;  // 0x00BBGGRR
  int size = 0;        // character height in pixels, at most 300
  int advance = 0;     // width of a double-width character: the size
  int weight = 400;    // 400 normal, 700 bold
  int pitch = 0;       // extra pixels before every character but a line's first (twice for double-width)
  int rowSpace = 0;    // extra pixels between lines
  int leftMargin = 0;
  int rightMargin = 0;
  UINT wrap = 0;  // 1 wraps at the right margin, 0 stops there
  UINT underline = 0;
  UINT italic = 0;
};
static_assert(sizeof(TextFormat) == 19 * 4, "a text format is 19 words");

// Copies face into a format's face field, cut at a character boundary within 31 bytes.
void SetFormatFace(TextFormat* format, std::string_view face);

class RichText {
 public:
  static constexpr int kMaxSize = 300;
  static constexpr COLORREF kDefaultColor = 0xFF7D327D;  // -8572291

  RichText() = default;
  ~RichText();
  RichText(const RichText&) = delete;
  RichText& operator=(const RichText&) = delete;

  // The renderer the engine and the game share, its glyph DC made on first use.
  static RichText& Shared();

  // Makes the glyph DC and resets the format's colour, pitch and row space, the script entries
  // and the line start format. False (with a day-log line and the error box) when the DC cannot be
  // made: the renderer then only measures.
  bool CreateSurface();
  // Puts the DC's first font back and frees the font and the DC.
  void ReleaseSurface();
  bool HasSurface() const { return m_dc != nullptr; }

  // The one-font cache: a new GDI font only when size, weight, italic, underline or face change.
  // A size above 300 is clamped, a negative one is 0 (nothing then draws); the face stops at 31 bytes.
  void SelectFont(int size, int weight, const char* face, UINT italic, UINT underline);
  void SetFontSize(int size);
  void SetColor(COLORREF color);
  void SetFormat(const TextFormat& format);
  void GetFormat(TextFormat* out) const { *out = m_format; }
  const TextFormat& Format() const { return m_format; }
  void SetWrap(UINT wrap) { m_format.wrap = wrap; }

  // Lays out and draws text into target (width x height pixels 0xAARRGGBB, rows top-down) from
  // (x, y); sets the measured width and height. A renderer without glyph DC only measures.
  void DrawText(std::uint32_t* target, int width, int height, int x, int y, const char* text);
  // The same layout with no target and no height limit.
  void MeasureText(int x, int y, const char* text, int* width, int* height);
  int GetMeasuredWidth() const { return m_measuredWidth; }
  int GetMeasuredHeight() const { return m_measuredHeight; }
  const std::vector<std::string>& GetScriptEntries() const { return m_scripts; }
  // How many GDI fonts the renderer has made (the font cache's misses).
  int GetFontsMade() const { return m_fontsMade; }

 private:
  enum class Bracket { NotMarkup, Done };
  enum class Flow { Go, Stop };

  void Layout(std::string_view text);
  Bracket ApplyBracket(std::string_view content);
  bool ApplyItem(std::string_view name, std::string_view value, bool hasValue);
  Flow Wrap();
  void EndLine();
  void DrawGlyph(char32_t ch, int width);
  void Stop();

  int m_halfAdvance = 0;
  TextFormat m_format;
  TextFormat m_callFormat;
  HDC m_dc = nullptr;
  HFONT m_font = nullptr;
  HGDIOBJ m_previousFont = nullptr;
  COLORREF m_colorInUse = 0;
  int m_widthLimit = 0, m_heightLimit = 0;
  std::uint32_t* m_target = nullptr;
  int m_penX = 0;
  int m_lineY = 0;
  int m_lineHeight = 0;
  int m_lineBottom = 0;
  std::size_t m_index = 0, m_lineStartIndex = 0;
  int m_lineStartX = 0;
  UINT m_pass = 0;
  UINT m_measuring = 0;
  TextFormat m_lineStartFormat;
  int m_measuredWidth = 0, m_measuredHeight = 0;
  std::vector<std::string> m_scripts;
  // Glyphs placed on the current line: a character that finds no room on an empty line stops
  // the drawing instead of starting line after line.
  int m_lineGlyphs = 0;
  bool m_stopped = false;
  int m_fontsMade = 0;
};

// Markup helpers. ReadMarkupToken: the text from position (leading spaces skipped) up to the
// delimiter or the end. ReadMarkupName: an item's name (after spaces and ';', up to '=', ';' or the
// end); *length is how far the name's end lies from text. ReadMarkupValue: the value after '='
// and spaces, up to ';' or the end, likewise.
std::string_view ReadMarkupToken(std::string_view text, std::size_t position, char delimiter);
std::string_view ReadMarkupName(std::string_view text, std::size_t* length);
std::string_view ReadMarkupValue(std::string_view text, std::size_t* length);

// Chooses size, pitch, row space and left margin of style for a caption in a box of width x
// height, and may shorten text (ending it in ".."). Margins and size of 0 are automatic. The
// result is where the text starts.
POINT FitCaptionLayout(int width, int height, std::string* text, TextFormat* style, int fixedMarginX,
                       int fixedMarginY, int fixedSize);
// Shortens text for a caption: whole characters worth at least four widths leave the end and ".."
// takes their place.
void ShortenCaption(std::string* text);
// Width units of text: 1 for a character below 0x80, 2 for any other.
int TextWidthUnits(std::string_view text);
