// The installed skins, one drawing code with a palette each: "默认", jade green with gold trim and
// ivory panels, and "青花", cobalt blue and porcelain white with silver trim. Every picture is
// drawn in floating point (gradients, bevels, a little texture) and stored as 24-bit BMP; the
// banker mark keeps hard edges against its key colour so no pink fringe shows when it is drawn
// keyed.
#include "tools/skin_gen/skin_gen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/base/path.h"
#include "platform/gdi/gdi.h"

namespace skingen {
namespace {

struct Rgb {
  float r = 0, g = 0, b = 0;
};
Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Add(Rgb a, float d) { return {a.r + d, a.g + d, a.b + d}; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A repeatable pseudo-random value in [0, 1) for a pixel.
float Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}
// Smooth value noise in [0, 1) with cells of `cell` pixels.
float Noise(float x, float y, float cell, std::uint32_t seed) {
  const float fx = x / cell, fy = y / cell;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const float tx = Smooth(0, 1, fx - ix), ty = Smooth(0, 1, fy - iy);
  const float top = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * tx;
  const float bottom = Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * tx;
  return top + (bottom - top) * ty;
}

class Canvas {
 public:
  Canvas(int width, int height) : m_width(width), m_height(height), m_pixels(std::size_t(width) * height) {}
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  Rgb& At(int x, int y) { return m_pixels[std::size_t(y) * m_width + x]; }
  const Rgb& At(int x, int y) const { return m_pixels[std::size_t(y) * m_width + x]; }
  void Blend(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || alpha <= 0) return;
    At(x, y) = Mix(At(x, y), c, Clamp01(alpha));
  }
  // A one-pixel frame inset by `inset`, blended with `alpha`.
  void Frame(int inset, Rgb c, float alpha) {
    for (int x = inset; x < m_width - inset; ++x) {
      Blend(x, inset, c, alpha);
      Blend(x, m_height - 1 - inset, c, alpha);
    }
    for (int y = inset + 1; y < m_height - 1 - inset; ++y) {
      Blend(inset, y, c, alpha);
      Blend(m_width - 1 - inset, y, c, alpha);
    }
  }
  // A raised edge: light on the top and left, shade on the bottom and right.
  void Bevel(int inset, float light, float shade) {
    for (int x = inset; x < m_width - inset; ++x) {
      At(x, inset) = Add(At(x, inset), light);
      At(x, m_height - 1 - inset) = Add(At(x, m_height - 1 - inset), -shade);
    }
    for (int y = inset + 1; y < m_height - 1 - inset; ++y) {
      At(inset, y) = Add(At(inset, y), light);
      At(m_width - 1 - inset, y) = Add(At(m_width - 1 - inset, y), -shade);
    }
  }
  std::uint32_t Pixel(int x, int y) const {
    const Rgb& c = At(x, y);
    auto channel = [](float v) {
      return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
    };
    return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
  }

 private:
  int m_width, m_height;
  std::vector<Rgb> m_pixels;
};

// ---- files ----

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutInfoHeader(std::string& out, int width, int height, int bits, std::uint32_t imageBytes) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bits));
  Put32(out, 0);  // no compression
  Put32(out, imageBytes);
  Put32(out, 2835);  // 72 dots an inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
}

std::string EncodeBmp24(const Canvas& c) {
  const int stride = (c.Width() * 3 + 3) & ~3;
  const auto imageBytes = static_cast<std::uint32_t>(stride * c.Height());
  std::string out = "BM";
  Put32(out, 54 + imageBytes);
  Put32(out, 0);
  Put32(out, 54);
  PutInfoHeader(out, c.Width(), c.Height(), 24, imageBytes);
  for (int y = c.Height() - 1; y >= 0; --y) {  // rows bottom-up
    std::string row;
    for (int x = 0; x < c.Width(); ++x) {
      const std::uint32_t p = c.Pixel(x, y);
      row += static_cast<char>(p & 0xFF);
      row += static_cast<char>((p >> 8) & 0xFF);
      row += static_cast<char>((p >> 16) & 0xFF);
    }
    row.resize(stride, '\0');
    out += row;
  }
  return out;
}

// An icon file of 32-bit entries; `alpha` holds each canvas's coverage, row by row.
std::string EncodeIco(const std::vector<std::pair<Canvas, std::vector<float>>>& entries) {
  std::string out;
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  std::vector<std::string> bodies;
  for (const auto& [canvas, alpha] : entries) {
    const int w = canvas.Width(), h = canvas.Height();
    const int maskStride = ((w + 31) / 32) * 4;
    std::string body;
    PutInfoHeader(body, w, h * 2, 32, static_cast<std::uint32_t>(w * h * 4 + maskStride * h));
    for (int y = h - 1; y >= 0; --y) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t a = static_cast<std::uint32_t>(std::lround(alpha[std::size_t(y) * w + x] * 255));
        Put32(body, (a << 24) | canvas.Pixel(x, y));
      }
    }
    for (int y = h - 1; y >= 0; --y) {
      std::string row(static_cast<std::size_t>(maskStride), '\0');
      for (int x = 0; x < w; ++x) {
        if (alpha[std::size_t(y) * w + x] < 0.5f)
          row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      }
      body += row;
    }
    bodies.push_back(std::move(body));
  }
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += static_cast<char>(entries[i].first.Width());
    out += static_cast<char>(entries[i].first.Height());
    out += '\0';  // no palette
    out += '\0';
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(bodies[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  for (const std::string& body : bodies) out += body;
  return out;
}

// ---- the pictures ----

// What tells the skins apart: their colours, the felt's pattern and the ini's text.
struct Palette {
  Rgb dark, mid, light;      // the main colour: frames, rods, the operation pane's depth
  Rgb trim, trimDark;        // the trim: rules, hairlines, the seal's ring
  Rgb panel, panelShade;     // the wait dialog's panel, top to bottom
  Rgb feltCentre, feltEdge;  // the table cloth
  bool latticeFelt;          // a square fret lattice on the felt instead of a diagonal weave
  Rgb operateTop;            // the operation pane's lit top
  Rgb rodEdge;               // the splitter rod's outer lines
  Rgb ringLight;             // the seal's ring at its top (trimDark at its bottom)
  Rgb sealDeep, sealLit, sealShadow, glyph, glyphShadow;
  Rgb iconFaceTop, iconFaceBottom, iconRing, iconDisc, iconCentre;
  // The ini's values: its first comment, [SKIN] Name, the four [FRAMECOLOR] colours (LeftIn,
  // LeftOut, RightIn, RightOut) and the [CommColors] TableColor, WaitBarfg and WaitBarbg.
  const char* about;
  const char* name;
  const char* frameColors[4];
  const char* commColors[3];
  // The folder of the table art's GDI pictures drawn for this skin.
  const char* gdiArt;
};

// Felt: a lit centre fading to darker edges, mottled, with fine fibres and a faint pattern (a
// diagonal weave, or a lattice of squares with a small square in each).
Canvas DrawTableCloth(const Palette& pal, int w, int h) {
  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float dx = (x + 0.5f - w / 2.0f) / (w / 2.0f), dy = (y + 0.5f - h / 2.0f) / (h / 2.0f);
      const float d = std::sqrt(dx * dx * 0.8f + dy * dy);
      Rgb p = Mix(pal.feltCentre, pal.feltEdge, std::pow(Smooth(0.05f, 1.35f, d), 1.1f));
      p = Add(p, (Noise(float(x), float(y), 36, 7) - 0.5f) * 9 + (Hash(x, y, 11) - 0.5f) * 7);
      float pattern = 0;
      if (pal.latticeFelt) {
        const int a = x % 48, b = y % 48;
        const bool grid = a == 0 || b == 0;
        const bool inner = (a == 16 || a == 32) && b >= 16 && b <= 32;
        const bool innerRow = (b == 16 || b == 32) && a >= 16 && a <= 32;
        pattern = grid ? 1.4f : (inner || innerRow) ? 1.0f : 0;
      } else {
        const int a = (x + y) % 40, b = (x - y + 4000) % 40;
        pattern = std::max(1 - std::min(a, 40 - a) / 1.2f, 1 - std::min(b, 40 - b) / 1.2f);
      }
      if (pattern > 0) p = Add(p, 5 * pattern * (1 - Smooth(0.4f, 1.3f, d) * 0.6f));
      c.At(x, y) = p;
    }
  }
  return c;
}

// The operation pane: the main colour, brushed, a trim rule under a lit top edge and a raised bevel.
Canvas DrawOperateBK(const Palette& pal, int w, int h) {
  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    const float rowGrain = (Hash(0, y, 21) - 0.5f) * 5;
    for (int x = 0; x < w; ++x) {
      Rgb p = Mix(pal.operateTop, pal.dark, Smooth(0, 1, float(y) / h));
      p = Mix(p, Add(p, 18), std::exp(-std::pow((x - w * 0.3f) / (w * 0.35f), 2)) * 0.5f);  // soft sheen
      c.At(x, y) = Add(p, rowGrain + (Hash(x, y, 23) - 0.5f) * 3);
    }
  }
  for (int x = 0; x < w; ++x) {
    const float fade = 1 - std::pow(std::fabs(x - w / 2.0f) / (w / 2.0f), 3);
    c.Blend(x, 3, pal.trim, 0.9f * fade);
    c.Blend(x, 4, pal.trimDark, 0.6f * fade);
  }
  c.Frame(6, pal.trim, 0.22f);
  c.Bevel(0, 46, 30);
  c.Bevel(1, 20, 14);
  return c;
}

// A splitter bar: a rod lit across its thickness; the length is plain, as it is stretched.
Canvas DrawSplitter(const Palette& pal, int w, int h, bool vertical) {
  Canvas c(w, h);
  const int across = vertical ? w : h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int i = vertical ? x : y;
      const float t = (i + 0.5f) / across;
      Rgb p = Mix(pal.dark, pal.light, std::pow(std::sin(t * 3.14159f), 0.9f));
      if (i == across / 2 - 1) p = Mix(p, pal.trim, 0.55f);  // the trim's highlight along the rod
      if (i == 0 || i == across - 1) p = Mix(p, pal.rodEdge, 0.6f);
      c.At(x, y) = p;
    }
  }
  return c;
}

// The wait dialog: a light panel turning to its shade, a soft diagonal sheen, and a frame in the
// main colour with a trim hairline; dark text and the busy bar sit on it.
Canvas DrawCommDlgBK(const Palette& pal, int w, int h) {
  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Rgb p = Mix(pal.panel, pal.panelShade, Smooth(0, 1, float(y) / h));
      const float sheen = std::exp(-std::pow((x - 2.2f * y - w * 0.55f) / 40.0f, 2));
      c.At(x, y) = Add(Add(p, 7 * sheen), (Hash(x, y, 31) - 0.5f) * 2);
    }
  }
  c.Frame(0, pal.dark, 1);
  c.Frame(1, pal.mid, 1);
  c.Frame(2, pal.light, 0.8f);
  c.Frame(4, pal.trim, 0.75f);
  return c;
}

// The banker mark "庄": a seal in a ring, drawn upright; keyed outside the ring.
Canvas DrawBankerSeal(const Palette& pal, int size, Rgb key) {
  Canvas c(size, size);
  const float centre = size / 2.0f, outer = size / 2.0f - 0.6f, ring = outer - 2.2f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = x + 0.5f - centre, dy = y + 0.5f - centre, d = std::sqrt(dx * dx + dy * dy);
      if (d > outer) {
        c.At(x, y) = key;
      } else if (d > ring) {
        c.At(x, y) = Mix(pal.ringLight, pal.trimDark, Clamp01((y + 0.5f) / size));
        c.Blend(x, y, pal.trimDark, Clamp01(d - (outer - 0.8f)));  // darker outer rim
      } else {
        const float hx = dx + size * 0.18f, hy = dy + size * 0.18f;
        const float light = std::exp(-(hx * hx + hy * hy) / (size * size * 0.09f));
        Rgb p = Mix(pal.sealDeep, pal.sealLit, light);
        c.At(x, y) = Mix(p, pal.sealShadow, Clamp01(d - (ring - 1)) * 0.7f);  // inner shadow at the ring
      }
    }
  }
  // The character through the platform's text drawing, white on black into a roomy bitmap: its
  // coverage is centred on the seal by its ink (a font's ink may reach above its cell).
  constexpr int kRoom = 3;
  const int room = size * kRoom;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, room, room);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font = CreateFont(-(size * 7 / 12), 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOut(dc, size, size, "庄", 3);
  int left = room, top = room, right = -1, bottom = -1;
  for (int y = 0; y < room; ++y) {
    for (int x = 0; x < room; ++x) {
      if ((bitmap->surface.Pixel(x, y) & 0xFF) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right >= 0) {
    const int ox = left - (size - (right - left + 1)) / 2, oy = top - (size - (bottom - top + 1)) / 2;
    auto coverage = [&](int x, int y) {
      return float(bitmap->surface.Pixel(x + ox, y + oy) & 0xFF) / 255.0f;  // 0 outside the bitmap
    };
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const float dx = x + 0.5f - centre, dy = y + 0.5f - centre;
        if (std::sqrt(dx * dx + dy * dy) > ring) continue;  // the text never reaches the ring or the key
        c.Blend(x, y, pal.glyphShadow, coverage(x - 1, y - 1) * 0.8f);  // shadow
        c.Blend(x, y, pal.glyph, coverage(x, y));
      }
    }
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return c;
}

// Four frames side by side: frame p is the mark as the plate of view position p shows it (the
// plates of positions 0 and 2 run their text turned by 270 and 90 degrees).
Canvas DrawBankerMarks(const Palette& pal, int frame) {
  const Rgb key{255, 0, 255};
  const Canvas seal = DrawBankerSeal(pal, frame, key);
  Canvas c(frame * 4, frame);
  for (int p = 0; p < 4; ++p) {
    for (int y = 0; y < frame; ++y) {
      for (int x = 0; x < frame; ++x) {
        int sx = x, sy = y;
        if (p == 0) {  // turned a quarter clockwise
          sx = y;
          sy = frame - 1 - x;
        } else if (p == 2) {  // turned a quarter anticlockwise
          sx = frame - 1 - y;
          sy = x;
        }
        c.At(p * frame + x, y) = seal.At(sx, sy);
      }
    }
  }
  return c;
}

// The skin's icon: a small tile with a back in the main colour and the one-dot face; alpha from
// the shapes' coverage.
std::pair<Canvas, std::vector<float>> DrawIcon(const Palette& pal, int size) {
  Canvas c(size, size);
  std::vector<float> alpha(std::size_t(size) * size, 0);
  const float s = size / 32.0f;
  auto roundRect = [](float px, float py, float x0, float y0, float x1, float y1, float r) {
    const float qx = std::max({x0 + r - px, px - (x1 - r), 0.0f});
    const float qy = std::max({y0 + r - py, py - (y1 - r), 0.0f});
    return std::sqrt(qx * qx + qy * qy) - r;  // < 0 inside
  };
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float body = roundRect(px, py, 4 * s, 2 * s, 28 * s, 30 * s, 4 * s);
      const float face = roundRect(px, py, 5 * s, 3 * s, 27 * s, 25 * s, 3 * s);
      const float cover = Clamp01(0.5f - body);
      if (cover <= 0) continue;
      Rgb p = Mix(pal.mid, pal.dark, Clamp01((py - 24 * s) / (6 * s)));  // the tile's back
      const float faceCover = Clamp01(0.5f - face);
      p = Mix(p, Mix(pal.iconFaceTop, pal.iconFaceBottom, Clamp01(py / (25 * s))), faceCover);
      const float dx = px - 16 * s, dy = py - 14 * s, d = std::sqrt(dx * dx + dy * dy);
      p = Mix(p, pal.iconRing, Clamp01(0.5f - std::fabs(d - 6.5f * s) + 1.0f * s) * faceCover);
      p = Mix(p, pal.iconDisc, Clamp01(0.5f - (d - 3.6f * s)) * faceCover);
      p = Mix(p, pal.iconCentre, Clamp01(0.5f - (d - 1.6f * s)) * faceCover);
      c.At(x, y) = p;
      alpha[std::size_t(y) * size + x] = cover;
    }
  }
  return {std::move(c), std::move(alpha)};
}

// Jade green with gold trim and ivory panels; a red seal.
constexpr Palette kJade{
    .dark = {14, 56, 40},
    .mid = {34, 104, 76},
    .light = {104, 170, 136},
    .trim = {214, 176, 74},
    .trimDark = {150, 108, 34},
    .panel = {248, 246, 236},
    .panelShade = {206, 228, 214},
    .feltCentre = {44, 126, 84},
    .feltEdge = {12, 56, 36},
    .latticeFelt = false,
    .operateTop = {38, 108, 80},
    .rodEdge = {6, 26, 18},
    .ringLight = {250, 216, 110},
    .sealDeep = {150, 18, 20},
    .sealLit = {232, 62, 48},
    .sealShadow = {96, 10, 12},
    .glyph = {255, 246, 214},
    .glyphShadow = {90, 6, 8},
    .iconFaceTop = {255, 253, 244},
    .iconFaceBottom = {226, 218, 192},
    .iconRing = {196, 30, 36},
    .iconDisc = {30, 120, 80},
    .iconCentre = {220, 44, 40},
    .about = "The default skin of the Mahjong client.",
    .name = "默认",
    .frameColors = {"10 36 28", "58 104 86", "170 204 184", "236 244 238"},
    .commColors = {"20 74 50", "24 110 80", "222 236 226"},
    .gdiArt = "skin1",
};

// Cobalt blue with silver trim and porcelain-white panels; a white porcelain seal with a cobalt
// character.
constexpr Palette kPorcelain{
    .dark = {16, 30, 74},
    .mid = {38, 72, 152},
    .light = {124, 162, 222},
    .trim = {222, 230, 244},
    .trimDark = {112, 126, 160},
    .panel = {251, 252, 255},
    .panelShade = {212, 224, 246},
    .feltCentre = {48, 80, 152},
    .feltEdge = {14, 24, 66},
    .latticeFelt = true,
    .operateTop = {50, 88, 170},
    .rodEdge = {8, 14, 40},
    .ringLight = {246, 248, 252},
    .sealDeep = {206, 218, 240},
    .sealLit = {255, 255, 255},
    .sealShadow = {150, 168, 206},
    .glyph = {26, 52, 140},
    .glyphShadow = {186, 200, 232},
    .iconFaceTop = {253, 254, 255},
    .iconFaceBottom = {210, 222, 244},
    .iconRing = {30, 60, 160},
    .iconDisc = {120, 160, 226},
    .iconCentre = {22, 44, 126},
    .about = "Blue and white porcelain: cobalt, porcelain white and silver.",
    .name = "青花",
    .frameColors = {"12 22 56", "52 82 150", "176 196 232", "240 244 252"},
    .commColors = {"24 42 100", "36 70 150", "222 230 246"},
    .gdiArt = "skin2",
};

// skin.ini: every section and key the client reads, with the skin's values.
std::string IniText(const Palette& pal) {
  std::string text = std::string("; ") + pal.about + "\n[SKIN]\nName=" + pal.name +
                     "\n\n"
                     "[DLGBAR]\n"
                     "AdvertLeft=3\n"
                     "AdvertTop=3\n"
                     "; The operation pane's buttons: four fit its width beside a 1024-pixel table.\n"
                     "BTNWidth=48\n"
                     "BTNHeight=30\n"
                     "\n"
                     "[BitmapResource]\n"
                     "DlgBarBKLeftWidth=0\n";
  for (const SkinPicture& picture : kPictures) text += std::string(picture.name) + "=" + picture.file + "\n";
  text += "; The GDI table's tiles, dice and clock.\n";
  for (const GdiPicture& picture : kGdiPictures)
    text += std::string(picture.name) + "=" + picture.name + ".bmp\n";
  text += "\n[JPGResource]\n; JPEG pictures by name; this skin draws every picture as BMP.\n\n[FRAMECOLOR]\n";
  const char* const frameKeys[] = {"LeftIn", "LeftOut", "RightIn", "RightOut"};
  for (int i = 0; i < 4; ++i) text += std::string(frameKeys[i]) + "=" + pal.frameColors[i] + "\n";
  text += "\n[SPLITTER]\nVerWidth=8\nHorHeight=6\n\n[CommColors]\n";
  const char* const commKeys[] = {"TableColor", "WaitBarfg", "WaitBarbg"};
  for (int i = 0; i < 3; ++i) text += std::string(commKeys[i]) + "=" + pal.commColors[i] + "\n";
  return text;
}

bool Write(const std::string& folder, const char* name, const std::string& bytes, std::string* error) {
  if (platform::WriteFileAtomic(folder + name, bytes)) return true;
  if (error != nullptr) *error = "cannot write " + folder + name;
  return false;
}

// A little-endian 32-bit word of a BMP header.
std::int32_t HeaderWord(const std::string& bytes, std::size_t at) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
      static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
      static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
      static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
}

// The GDI pictures the table art drew for this skin, each checked against its listed size (a
// stale or foreign file is an error, not a picture the table would cut wrongly).
bool CopyGdiPictures(const Palette& pal, const std::string& folder, std::string* error) {
  const std::string from = std::string(QUBO_GDI_ART_DIR) + "/" + pal.gdiArt + "/";
  for (const GdiPicture& picture : kGdiPictures) {
    const std::string file = std::string(picture.name) + ".bmp";
    const std::optional<std::string> bytes = platform::ReadFileBytes(from + file, 16u << 20);
    if (!bytes || bytes->size() < 54 || bytes->compare(0, 2, "BM") != 0) {
      if (error != nullptr) *error = "cannot read the GDI picture " + from + file;
      return false;
    }
    const std::int32_t width = HeaderWord(*bytes, 18), height = HeaderWord(*bytes, 22);
    if (width != picture.frameWidth * picture.frames || std::abs(height) != picture.height) {
      if (error != nullptr) *error = "the GDI picture " + from + file + " has another size than listed";
      return false;
    }
    if (!Write(folder, file.c_str(), *bytes, error)) return false;
  }
  return true;
}

bool WriteSkin(const Palette& pal, const std::string& folderIn, std::string* error) {
  std::string folder = platform::ToSlashes(folderIn);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed) {
    if (error != nullptr) *error = "cannot create " + folder + ": " + failed.message();
    return false;
  }
  if (!Write(folder, "skin.ini", IniText(pal), error)) return false;
  for (const SkinPicture& picture : kPictures) {
    const std::string name = picture.name;
    Canvas canvas = name == "TableCloth"      ? DrawTableCloth(pal, picture.width, picture.height)
                    : name == "OperateBK"     ? DrawOperateBK(pal, picture.width, picture.height)
                    : name == "SplitterVerBK" ? DrawSplitter(pal, picture.width, picture.height, true)
                    : name == "SplitterHorBK" ? DrawSplitter(pal, picture.width, picture.height, false)
                    : name == "CommDlgBK"     ? DrawCommDlgBK(pal, picture.width, picture.height)
                                              : DrawBankerMarks(pal, picture.height);
    if (!Write(folder, picture.file, EncodeBmp24(canvas), error)) return false;
  }
  if (!CopyGdiPictures(pal, folder, error)) return false;
  std::vector<std::pair<Canvas, std::vector<float>>> icons;
  icons.push_back(DrawIcon(pal, 32));
  icons.push_back(DrawIcon(pal, 16));
  return Write(folder, "skin.ico", EncodeIco(icons), error);
}

}  // namespace

bool WriteDefaultSkin(const std::string& folder, std::string* error) {
  return WriteSkin(kJade, folder, error);
}

bool WriteSecondSkin(const std::string& folder, std::string* error) {
  return WriteSkin(kPorcelain, folder, error);
}

}  // namespace skingen
