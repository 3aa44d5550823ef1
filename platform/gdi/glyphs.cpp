/*
 * Turns font requests and UTF-8 characters into cached 8-bit glyph cells that text drawing can
 * share. A request is normalized into a key, the key finds or creates a font, and a character
 * missing from that font is rendered once and kept. Font, Glyph and UseGlyphRasterizer run under
 * one lock, because the rasterizer holds a single current font that must match the one being
 * rendered. A box-drawing rasterizer stands in when the FreeType one does not start.
 */
#include "platform/gdi/glyphs.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/base/text.h"

namespace platform {

FontRequest FontRequest::Normalized() const {
  FontRequest r = *this;
  // Height 12 and height -12 stay different keys although both measure 12 pixels, so they become
  // two cached fonts.
  if (r.height == 0) r.height = -kDefaultHeight;
  r.height = std::clamp(r.height, -kMaxHeight, kMaxHeight);
  r.face.resize(Utf8PrefixLength(r.face, kMaxFaceBytes));
  if (r.weight <= 0) r.weight = 400;
  return r;
}

char32_t NextCodePoint(std::string_view text, std::size_t* pos) {
  // The caller must keep *pos below text.size(). Moving one byte up front means every failing
  // return consumes just the lead byte, so a decoding loop always advances.
  const std::size_t i = *pos;
  const auto b0 = static_cast<unsigned char>(text[i]);
  *pos = i + 1;
  if (b0 < 0x80) return b0;
  int extra;
  char32_t cp;
  // C0 and C1 could only begin overlong forms, so starting at C2 spares two-byte characters the
  // overlong test below.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, cp = b0 & 0x07;
  } else {
    return 0xFFFD;
  }
  // A character cut off by the end of the text fails here, before any read past it: E5 AE alone
  // gives 2 >= 2.
  if (i + extra >= text.size()) return 0xFFFD;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    // Each continuation byte adds six bits: E5 AE 8B goes 0x5, 0x16E, 0x5B8B.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0xFFFD;
  *pos = i + 1 + extra;
  return cp;
}

// --- The fake rasterizer -------------------------------------------------------------------------

namespace {

class FakeRasterizer final : public GlyphRasterizer {
 public:
  bool SelectFont(const FontRequest& font) override {
    m_font = font;
    m_selected = true;
    return true;
  }
  FontMetrics Metrics() override {
    const int h = m_font.PixelHeight();
    FontMetrics m;
    // Taking the ascent as the remainder keeps the sum exact despite rounding: 12 px gives descent
    // 2 and ascent 10.
    m.descent = h / 5;
    m.ascent = h - m.descent;
    m.aveCharWidth = (h + 1) / 2;
    m.maxCharWidth = h;
    m.family = "fake";
    return m;
  }
  bool RenderGlyph(char32_t ch, GlyphCell* out) override {
    if (!m_selected) return false;
    const int h = m_font.PixelHeight();
    out->advance = ch >= 0x80 ? h : (h + 1) / 2;
    out->width = out->advance;
    out->height = h;
    out->coverage.assign(static_cast<std::size_t>(out->width) * out->height, 0);
    const int line = m_font.weight >= 600 ? 2 : 1;
    if (ch == ' ') return Underline(out);
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < out->width - 1; ++x) {
        // In a 12x12 cell the frame covers columns 1 and 10, or 1-2 and 9-10 when bold.
        const bool frame = x <= line || y <= line || x >= out->width - 1 - line || y >= h - 1 - line;
        // Scaled to the cell's width: at 6x12, x is y / 2, so each column takes two rows.
        const bool diagonal = x == y * out->width / h;
        if (frame)
          out->coverage[y * out->width + x] = 255;
        else if (diagonal)
          out->coverage[y * out->width + x] = 128;
      }
    return Underline(out);
  }

 private:
  bool Underline(GlyphCell* out) const {
    // Fills the bottom row across the whole advance, so underlines of neighbouring cells join up,
    // spaces included.
    if (m_font.underline && out->height > 0)
      std::fill_n(out->coverage.begin() + static_cast<std::size_t>(out->height - 1) * out->width, out->width,
                  255);
    return true;
  }
  FontRequest m_font;
  bool m_selected = false;
};

}  // namespace

std::unique_ptr<GlyphRasterizer> MakeFakeRasterizer() { return std::make_unique<FakeRasterizer>(); }

// --- The cache -----------------------------------------------------------------------------------

std::size_t GlyphCache::KeyHash::operator()(const FontRequest& r) const {
  std::size_t h = std::hash<std::string>()(r.face);
  // Normalized heights run from -300 to 300, so the offset keeps the sum positive before the cast.
  h = h * 31 + static_cast<std::size_t>(r.height + 1000);
  h = h * 31 + static_cast<std::size_t>(r.weight);
  // Multiplying by 4 frees the two low bits for the style flags.
  return h * 4 + (r.italic ? 2 : 0) + (r.underline ? 1 : 0);
}

GlyphCache::GlyphCache(std::unique_ptr<GlyphRasterizer> rasterizer) : m_rasterizer(std::move(rasterizer)) {}

// Callers hold m_lock. Comparing addresses works because fonts are never erased from m_fonts, so
// an address is not reused.
bool GlyphCache::SelectInRasterizer(const CachedFont& font) {
  if (m_selected == &font) return true;
  // Cleared first, so that a failed selection is not mistaken later for the previous font still
  // being current.
  m_selected = nullptr;
  if (!m_rasterizer || !m_rasterizer->SelectFont(font.m_request)) return false;
  m_selected = &font;
  return true;
}

std::shared_ptr<CachedFont> GlyphCache::Font(const FontRequest& request) {
  const FontRequest key = request.Normalized();
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_fonts.find(key);
  if (found != m_fonts.end()) return found->second;
  auto font = std::make_shared<CachedFont>();
  font->m_request = key;
  font->m_valid = SelectInRasterizer(*font);
  if (font->m_valid) {
    font->m_metrics = m_rasterizer->Metrics();
  } else {
    // No face at all: text of this font measures by its height and draws nothing.
    font->m_metrics.descent = key.PixelHeight() / 5;
    font->m_metrics.ascent = key.PixelHeight() - font->m_metrics.descent;
  }
  // A font that could not be selected is stored too, so asking for it again does not repeat the
  // search.
  m_fonts.emplace(key, font);
  return font;
}

std::shared_ptr<const GlyphCell> GlyphCache::Glyph(CachedFont& font, char32_t ch) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = font.m_glyphs.find(ch);
  if (found != font.m_glyphs.end()) return found->second;
  auto cell = std::make_shared<GlyphCell>();
  if (!(font.m_valid && SelectInRasterizer(font) && m_rasterizer->RenderGlyph(ch, cell.get()))) {
    *cell = GlyphCell{};
    // The failed glyph still advances the pen, by 6 or 12 pixels at 12 px, and is cached like any
    // other.
    cell->advance = ch < 0x80 ? (font.m_request.PixelHeight() + 1) / 2 : font.m_request.PixelHeight();
  }
  // The cell must be what it says: a rasterizer's bad size never reaches the drawing loops.
  if (cell->width < 0 || cell->height < 0 ||
      cell->coverage.size() !=
          static_cast<std::size_t>(cell->width) * static_cast<std::size_t>(cell->height)) {
    // The advance is kept, so the line's layout does not depend on the dropped pixels.
    cell->width = cell->height = 0;
    cell->coverage.clear();
  }
  ++m_renders;
  if (m_bytes + cell->coverage.size() > kMaxBytes) {
    // Everything goes at once rather than by age. Cells already handed out survive through their
    // shared pointers.
    for (auto& entry : m_fonts) entry.second->m_glyphs.clear();
    font.m_glyphs.clear();
    m_bytes = 0;
  }
  m_bytes += cell->coverage.size();
  font.m_glyphs.emplace(ch, cell);
  return cell;
}

namespace {

struct SharedCacheHolder {
  std::unique_ptr<GlyphCache> cache;
  std::once_flag once;
};
SharedCacheHolder& Holder() {
  static SharedCacheHolder holder;
  return holder;
}

}  // namespace

GlyphCache& SharedGlyphCache() {
  SharedCacheHolder& h = Holder();
  std::call_once(h.once, [&] {
    auto rasterizer = MakeFreeTypeRasterizer();
    if (!rasterizer) {
      std::fprintf(stderr, "glyphs: FreeType or fontconfig did not start; text is drawn as boxes\n");
      rasterizer = MakeFakeRasterizer();
    }
    h.cache = std::make_unique<GlyphCache>(std::move(rasterizer));
  });
  return *h.cache;
}

void UseGlyphRasterizer(std::unique_ptr<GlyphRasterizer> rasterizer) {
  GlyphCache& cache = SharedGlyphCache();
  std::lock_guard<std::mutex> hold(cache.m_lock);
  cache.m_rasterizer = std::move(rasterizer);
  // Without this, the font selected last would match by address and never be selected in the new
  // rasterizer.
  cache.m_selected = nullptr;
  cache.m_bytes = 0;
  for (auto& entry : cache.m_fonts) {
    CachedFont& font = *entry.second;
    // Fonts are updated in place, since callers may hold pointers to them.
    font.m_glyphs.clear();
    font.m_valid = cache.SelectInRasterizer(font);
    if (font.m_valid) font.m_metrics = cache.m_rasterizer->Metrics();
  }
}

}  // namespace platform
