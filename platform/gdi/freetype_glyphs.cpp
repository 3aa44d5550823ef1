// The real rasterizer: fontconfig finds the faces (our own alias file only, language zh-cn so a
// Chinese font wins), FreeType renders them. A character the chosen face lacks is looked up
// along fontconfig's sorted list for that request. Bold and italic are made synthetically when
// the face has none; the underline is drawn inside the cell.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "platform/gdi/glyphs.h"

namespace platform {

std::string_view FontAliasConfig();

namespace {

// A font file read with pread as FreeType asks for bytes. FreeType's own way maps the whole file,
// and every glyph it reads then faults in the pages around it: a few dozen Chinese characters
// from three large collections kept some 15 MB of font file resident. Read this way, a face
// holds only the tables FreeType copies (a few hundred KB).
unsigned long ReadFontBytes(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                            unsigned long count) {
  if (count == 0) return 0;  // a seek: nothing to read
  const int fd = static_cast<int>(stream->descriptor.value);
  unsigned long done = 0;
  while (done < count) {
    const ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<unsigned long>(n);
  }
  return done;
}

void CloseFontFile(FT_Stream stream) {
  close(static_cast<int>(stream->descriptor.value));
  delete stream;
}

// FT_New_Face, but with the file read rather than mapped. On failure FreeType has already closed
// the stream.
FT_Error OpenFontFace(FT_Library library, const std::string& file, int index, FT_Face* face) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FT_Err_Cannot_Open_Resource;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    return FT_Err_Cannot_Open_Resource;
  }
  auto* stream = new FT_StreamRec{};
  stream->size = static_cast<unsigned long>(st.st_size);
  stream->descriptor.value = fd;
  stream->read = &ReadFontBytes;
  stream->close = &CloseFontFile;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  return FT_Open_Face(library, &args, index, face);
}

// One face of the sorted list, opened on first use.
struct FaceSlot {
  std::string file;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;  // fontconfig weight of the face
  int slant = FC_SLANT_ROMAN;
  FcCharSet* charset = nullptr;  // owned by the font set
  FT_Face face = nullptr;        // owned by the rasterizer's open faces
  bool failed = false;
};

// The faces that serve one (face name, weight, italic) request, best first.
struct FaceList {
  FcFontSet* set = nullptr;
  std::vector<FaceSlot> slots;
  std::string family;
  ~FaceList() {
    if (set) FcFontSetDestroy(set);
  }
};

// A face opened once for every list that names its file and index: each open face holds a few
// hundred KB of tables, and the lists of one family's weights and of its fallbacks share most of
// their files. Every glyph load sets its own size, so one face serves them all.
struct OpenFace {
  FT_Face face = nullptr;  // null when the file could not be opened
  OpenFace() = default;
  OpenFace(const OpenFace&) = delete;
  OpenFace& operator=(const OpenFace&) = delete;
  ~OpenFace() {
    if (face) FT_Done_Face(face);
  }
};

// The smallest character height drawn smoothed; the Chinese faces' own bitmaps start at 11.
constexpr int kSmoothFromPixels = 11;

int FcWeightOf(int gdiWeight) {
  return gdiWeight >= 600 ? FC_WEIGHT_BOLD : gdiWeight <= 300 ? FC_WEIGHT_LIGHT : FC_WEIGHT_REGULAR;
}

class FreeTypeRasterizer final : public GlyphRasterizer {
 public:
  ~FreeTypeRasterizer() override {
    m_lists.clear();
    m_faces.clear();
    if (m_library) FT_Done_FreeType(m_library);
    if (m_config) FcConfigDestroy(m_config);
  }

  bool Start() {
    if (FT_Init_FreeType(&m_library) != 0) return false;
    m_config = FcConfigCreate();
    if (!m_config) return false;
    const std::string conf(FontAliasConfig());
    if (!FcConfigParseAndLoadFromMemory(m_config, reinterpret_cast<const FcChar8*>(conf.c_str()), FcTrue))
      return false;
    return FcConfigBuildFonts(m_config) == FcTrue;
  }

  bool SelectFont(const FontRequest& font) override {
    m_font = font;
    m_list = ListFor(font);
    m_em = font.PixelHeight();
    m_ascent = -1;
    return m_list != nullptr && !m_list->slots.empty();
  }

  FontMetrics Metrics() override {
    FontMetrics m;
    m.ascent = CellAscent();
    m.descent = std::max(0, m_em - m.ascent);
    GlyphCell cell;
    m.aveCharWidth = RenderGlyph('x', &cell) ? cell.advance : (m_em + 1) / 2;
    m.maxCharWidth = RenderGlyph(0x4E2D, &cell) ? std::max(cell.advance, m.aveCharWidth) : m_em;
    m.family = m_list ? m_list->family : std::string();
    return m;
  }

  bool RenderGlyph(char32_t ch, GlyphCell* out) override {
    if (!m_list) return false;
    const int ascent = CellAscent();
    *out = GlyphCell{};
    out->height = m_em;
    const int slot = SlotFor(ch);
    if (slot < 0 || !Open(slot)) {
      out->advance = ch < 0x80 ? (m_em + 1) / 2 : m_em;
      out->width = out->advance;
      out->coverage.assign(static_cast<std::size_t>(out->width) * out->height, 0);
      Underline(out, ascent);
      return true;
    }
    FT_GlyphSlot g = LoadGlyph(slot, ch);
    if (!g) return EmptyCell(ch, out, ascent);
    out->advance = static_cast<int>((g->advance.x + 32) >> 6);
    if (out->advance < 0) out->advance = 0;
    const FT_Bitmap& bm = g->bitmap;
    const int right = g->bitmap_left + static_cast<int>(bm.width);
    out->width = std::clamp(std::max(out->advance, right), 0, 4 * FontRequest::kMaxHeight);
    out->coverage.assign(static_cast<std::size_t>(out->width) * out->height, 0);
    const int top = ascent - g->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      const int y = top + static_cast<int>(row);
      if (y < 0 || y >= out->height) continue;
      const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        const int x = g->bitmap_left + static_cast<int>(col);
        if (x < 0 || x >= out->width) continue;
        std::uint8_t a;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          a = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
          a = src[col];
        else
          continue;
        out->coverage[static_cast<std::size_t>(y) * out->width + x] = a;
      }
    }
    Underline(out, ascent);
    return true;
  }

 private:
  // The glyph of ch from the face of slot, at the cell's size, with the synthetic bold and italic
  // the request needs, rendered; null when the face cannot give it.
  FT_GlyphSlot LoadGlyph(int slot, char32_t ch) {
    FT_Face face = Open(slot);
    if (!face) return nullptr;
    const FaceSlot& s = m_list->slots[slot];
    const bool embolden = m_font.weight >= 600 && s.weight < FC_WEIGHT_DEMIBOLD;
    const bool oblique = m_font.italic && s.slant == FC_SLANT_ROMAN;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_em));
    // Below the sizes the fonts carry bitmaps for, smoothing leaves an ideograph's strokes a
    // quarter to half covered, a faint smudge on any ground: such small text is drawn in whole
    // pixels, as the fonts' own small bitmaps are.
    const bool wholePixels = m_em < kSmoothFromPixels;
    FT_Int32 flags = FT_LOAD_DEFAULT | (wholePixels ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
    if (oblique || m_em > 16) flags |= FT_LOAD_NO_BITMAP;  // small sizes keep the fonts' own bitmaps
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), flags) != 0) return nullptr;
    FT_GlyphSlot g = face->glyph;
    if (oblique) FT_GlyphSlot_Oblique(g);
    if (embolden) FT_GlyphSlot_Embolden(g);
    if (g->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(g, wholePixels ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
      return nullptr;
    return g;
  }

  // The cell is one character height tall, split as the primary face splits its line. A face's
  // line can hold less above the baseline than its ideographs reach (WenQuanYi Zen Hei's puts
  // the baseline a quarter of the height down, its ideographs rise seven eighths of it): the
  // tops of the tallest ideographs, which have a dot or a stroke above the rest ('字', '庄'),
  // would fall outside the cell, so the baseline moves down until they fit. Worked out once per
  // selected font.
  int CellAscent() {
    if (m_ascent >= 0) return m_ascent;
    double share = 0.86;
    if (FT_Face face = Open(0)) {
      const double a = face->ascender, d = -static_cast<double>(face->descender);
      if (a > 0 && d >= 0) share = a / (a + d);
    }
    int ascent = static_cast<int>(std::lround(m_em * share));
    for (const char32_t ch : {U'字', U'庄', U'中'}) {
      if (SlotFor(ch) != 0) continue;  // only the primary face's ideographs set the line
      if (const FT_GlyphSlot g = LoadGlyph(0, ch)) ascent = std::max(ascent, static_cast<int>(g->bitmap_top));
    }
    m_ascent = std::clamp(ascent, 0, m_em);
    return m_ascent;
  }

  bool EmptyCell(char32_t ch, GlyphCell* out, int ascent) {
    out->advance = ch < 0x80 ? (m_em + 1) / 2 : m_em;
    out->width = out->advance;
    out->coverage.assign(static_cast<std::size_t>(out->width) * out->height, 0);
    Underline(out, ascent);
    return true;
  }

  // A bar under the baseline, a twentieth of the height thick, within the advance.
  void Underline(GlyphCell* out, int ascent) const {
    if (!m_font.underline || out->height == 0) return;
    const int thick = std::max(1, m_em / 20);
    const int first = std::min(ascent + std::max(1, (out->height - ascent) / 3), out->height - thick);
    for (int y = std::max(first, 0); y < std::min(first + thick, out->height); ++y)
      std::fill_n(out->coverage.begin() + static_cast<std::size_t>(y) * out->width, out->advance, 255);
  }

  // The first face of the sorted list that has ch; -1 when none does.
  int SlotFor(char32_t ch) {
    for (std::size_t i = 0; i < m_list->slots.size(); ++i) {
      FaceSlot& s = m_list->slots[i];
      if (s.failed) continue;
      if (s.charset && !FcCharSetHasChar(s.charset, ch)) continue;
      if (Open(static_cast<int>(i)) && FT_Get_Char_Index(s.face, ch) != 0) return static_cast<int>(i);
    }
    return -1;
  }

  FT_Face Open(int i) {
    if (!m_list || i < 0 || static_cast<std::size_t>(i) >= m_list->slots.size()) return nullptr;
    FaceSlot& s = m_list->slots[i];
    if (s.face || s.failed) return s.face;
    auto [at, added] = m_faces.try_emplace(std::make_pair(s.file, s.index));
    if (added) {
      if (OpenFontFace(m_library, s.file, s.index, &at->second.face) != 0)
        at->second.face = nullptr;
      else
        FT_Select_Charmap(at->second.face, FT_ENCODING_UNICODE);
    }
    s.face = at->second.face;
    s.failed = s.face == nullptr;
    return s.face;
  }

  FaceList* ListFor(const FontRequest& font) {
    const auto key = std::make_tuple(font.face, FcWeightOf(font.weight), font.italic);
    auto found = m_lists.find(key);
    if (found != m_lists.end()) return found->second.get();
    auto list = std::make_unique<FaceList>();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightOf(font.weight));
    FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(m_config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    list->set = FcFontSort(m_config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (list->set) {
      for (int i = 0; i < list->set->nfont; ++i) {
        FcPattern* p = list->set->fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
        FaceSlot s;
        s.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(p, FC_INDEX, 0, &s.index);
        FcPatternGetInteger(p, FC_WEIGHT, 0, &s.weight);
        FcPatternGetInteger(p, FC_SLANT, 0, &s.slant);
        FcPatternGetCharSet(p, FC_CHARSET, 0, &s.charset);
        if (list->slots.empty()) {
          FcChar8* family = nullptr;
          if (FcPatternGetString(p, FC_FAMILY, 0, &family) == FcResultMatch)
            list->family = reinterpret_cast<const char*>(family);
        }
        list->slots.push_back(std::move(s));
      }
    }
    FaceList* raw = list.get();
    m_lists.emplace(key, std::move(list));
    return raw;
  }

  FT_Library m_library = nullptr;
  FcConfig* m_config = nullptr;
  std::map<std::pair<std::string, int>, OpenFace> m_faces;  // by file and index
  std::map<std::tuple<std::string, int, bool>, std::unique_ptr<FaceList>> m_lists;
  FaceList* m_list = nullptr;
  FontRequest m_font;
  int m_em = FontRequest::kDefaultHeight;
  int m_ascent = -1;  // the cell's ascent for the selected font; -1 until worked out
};

}  // namespace

std::unique_ptr<GlyphRasterizer> MakeFreeTypeRasterizer() {
  auto r = std::make_unique<FreeTypeRasterizer>();
  if (!r->Start()) return nullptr;
  return r;
}

}  // namespace platform
