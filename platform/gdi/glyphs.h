// The glyph source under every piece of text the program draws: one narrow rasterizer
// interface (select a font, render a character into an 8-bit coverage cell, give its advance and
// the font's ascent and descent), a fake one for layout tests, the real one over FreeType with
// fontconfig lookup, and a cache of rendered glyphs keyed by font and character.
//
// The engine's rich text and the windows' GDI text both draw from the shared cache, so a glyph is
// rendered once whoever draws it first.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// A font as callers ask for it. height > 0 is the cell height (ascent + descent), height < 0
// the character height; both are pixels, and a character height equals the cell height here.
struct FontRequest {
  std::string face;  // UTF-8 face name, at most kMaxFaceBytes bytes
  int height = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;

  static constexpr int kDefaultHeight = 12;  // what height 0 means
  static constexpr int kMaxHeight = 300;     // taller requests are clamped
  static constexpr std::size_t kMaxFaceBytes = 31;

  // The request as the cache keys it: height 0 becomes the default, a height beyond 300 px is
  // clamped to 300, the face is cut to 31 bytes at a character boundary.
  FontRequest Normalized() const;
  // The character height in pixels (always 1 to 300 for a normalized request).
  int PixelHeight() const { return height < 0 ? -height : height; }
  bool operator==(const FontRequest& o) const {
    return face == o.face && height == o.height && weight == o.weight && italic == o.italic &&
           underline == o.underline;
  }
};

struct FontMetrics {
  int ascent = 0;   // rows above the baseline
  int descent = 0;  // rows below it; ascent + descent is the cell height
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  std::string family;  // the installed family that serves the face
};

// One rendered character: coverage 0-255, width x height bytes, rows top-down. The cell's top
// is the font's ascent line and its height the font's cell height; column 0 is the pen position.
// Ink left of the pen is cut; ink right of the advance (italics) stays in the cell.
struct GlyphCell {
  int advance = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;

  std::uint8_t At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? coverage[static_cast<std::size_t>(y) * width + x]
                                                       : 0;
  }
};

class GlyphRasterizer {
 public:
  virtual ~GlyphRasterizer() = default;
  // Makes a normalized request the current font. False when no face at all can serve it.
  virtual bool SelectFont(const FontRequest& font) = 0;
  // Ascent, descent and widths of the current font.
  virtual FontMetrics Metrics() = 0;
  // Renders ch in the current font, underline included. A character no installed face has
  // renders as an empty cell with an advance; false only when no font is selected.
  virtual bool RenderGlyph(char32_t ch, GlyphCell* out) = 0;
};

// The fake: every character a frame one pixel inside its cell (coverage 255) with a full diagonal
// (coverage 128); advance = the height for characters from U+0080 on, (height + 1) / 2 below;
// ascent = height - height / 5, descent = height / 5. Bold widens the frame to two pixels.
std::unique_ptr<GlyphRasterizer> MakeFakeRasterizer();
// FreeType with fontconfig, configured by the project's own alias file only. Null when fontconfig
// or FreeType cannot start.
std::unique_ptr<GlyphRasterizer> MakeFreeTypeRasterizer();
// The alias file the FreeType rasterizer loads (fontconfig XML).
std::string_view FontAliasConfig();

// A font of the cache: its normalized request and metrics, and its rendered glyphs.
class CachedFont {
 public:
  const FontRequest& Request() const { return m_request; }
  const FontMetrics& Metrics() const { return m_metrics; }
  int CellHeight() const { return m_metrics.ascent + m_metrics.descent; }

 private:
  friend class GlyphCache;
  friend void UseGlyphRasterizer(std::unique_ptr<GlyphRasterizer> rasterizer);
  FontRequest m_request;
  FontMetrics m_metrics;
  bool m_valid = false;
  std::unordered_map<char32_t, std::shared_ptr<const GlyphCell>> m_glyphs;
};

// Rendered glyphs keyed by face, size, style and character. Safe to use from any thread (one
// lock); a glyph handed out stays valid while its holder keeps the pointer.
class GlyphCache {
 public:
  explicit GlyphCache(std::unique_ptr<GlyphRasterizer> rasterizer);
  // The cached font for a request (normalized here); never null.
  std::shared_ptr<CachedFont> Font(const FontRequest& request);
  // The glyph of ch in font; an empty cell when the rasterizer cannot render it.
  std::shared_ptr<const GlyphCell> Glyph(CachedFont& font, char32_t ch);
  // Rendered bytes held; past kMaxBytes the glyphs are dropped and rendered again on demand.
  std::size_t HeldBytes() const { return m_bytes; }
  std::size_t RenderCount() const { return m_renders; }
  static constexpr std::size_t kMaxBytes = 48u << 20;

 private:
  friend void UseGlyphRasterizer(std::unique_ptr<GlyphRasterizer> rasterizer);
  struct KeyHash {
    std::size_t operator()(const FontRequest& r) const;
  };
  bool SelectInRasterizer(const CachedFont& font);

  std::mutex m_lock;
  std::unique_ptr<GlyphRasterizer> m_rasterizer;
  const CachedFont* m_selected = nullptr;
  std::unordered_map<FontRequest, std::shared_ptr<CachedFont>, KeyHash> m_fonts;
  std::size_t m_bytes = 0;
  std::size_t m_renders = 0;
};

// The process-wide cache, over FreeType (the fake when FreeType cannot start, with a log line).
GlyphCache& SharedGlyphCache();
// Replaces the shared cache's rasterizer (tests install the fake); every cached glyph is dropped.
// Fonts handed out before keep working but render again from the new rasterizer.
void UseGlyphRasterizer(std::unique_ptr<GlyphRasterizer> rasterizer);

// Decodes the UTF-8 character at text[*pos] and moves *pos past it. A byte that starts no valid
// character is taken alone as U+FFFD.
char32_t NextCodePoint(std::string_view text, std::size_t* pos);

}  // namespace platform
