#include "engine/resources/image_blitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/day_log.h"
#include "engine/resources/blit_rows.h"

// The members are three walkers (unturned, turned by nearest sampling, turned by bilinear
// sampling) over a pixel fetch (true colour, indexed, indexed with alpha) and a pixel rule
// (K keyed, A alpha, O onto opaque, S smooth, I invert). A fetch answers 0xAARRGGBB with alpha 0
// for a pixel that is not visible (alpha 0, or the colour key of an indexed picture).

namespace {

constexpr double kPi = 3.14159;  // the engine's value of pi, not a more precise one
using blitrows::kOpaque;
using blitrows::kRedBlue;
using blitrows::Mix;

// s = trunc(b * 255), full strength at 1 and above.
int BlendByte(double b) {
  if (b >= 1.0) return 255;
  if (b <= 0.0) return 0;
  return static_cast<int>(b * 255);
}

// A Windows colour 0x00BBGGRR as a pixel's colour bytes 0x00RRGGBB.
std::uint32_t MatteColour(UINT matte) {
  return ((matte & 0xFF) << 16) | (matte & 0xFF00) | ((matte >> 16) & 0xFF);
}

int Radius(int w, int h) {
  if (w < 1 || h < 1) return 0;
  const double hw = (w + 1) / 2, hh = (h + 1) / 2;
  return static_cast<int>(std::sqrt(hw * hw + hh * hh) + 0.5);
}

// The member's clip rectangle cut to the target.
RECT CutClip(const BlitArgs& a) {
  return RECT{std::max<LONG>(a.clip.left, 0), std::max<LONG>(a.clip.top, 0),
              std::min<LONG>(a.clip.right, a.target.width), std::min<LONG>(a.clip.bottom, a.target.height)};
}

// The target rectangle an unturned member draws: its destination cut by the clip and the target.
struct Span {
  int x0, x1, y0, y1;
  explicit Span(const BlitArgs& a) {
    const RECT c = CutClip(a);
    x0 = std::max<int>(a.left, c.left);
    x1 = static_cast<int>(std::min<long long>(static_cast<long long>(a.left) + a.width, c.right));
    y0 = std::max<int>(a.top, c.top);
    y1 = static_cast<int>(std::min<long long>(static_cast<long long>(a.top) + a.height, c.bottom));
  }
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// --- Fetches: (x, y) counted from the source corner ------------------------------------------

struct TrueColourFetch {
  const std::uint32_t* base;
  std::size_t row;
  explicit TrueColourFetch(const BlitArgs& a)
      : base(reinterpret_cast<const std::uint32_t*>(a.pixels) +
             static_cast<std::size_t>(a.srcY) * a.rowPixels + a.srcX),
        row(static_cast<std::size_t>(a.rowPixels)) {}
  std::uint32_t operator()(int x, int y) const { return base[y * row + x]; }
};

// The palette as opaque pixels; entries beyond the palette are black.
struct PaletteTable {
  std::uint32_t colour[256];
  explicit PaletteTable(const BlitArgs& a) {
    for (int i = 0; i < 256; ++i) {
      if (a.palette && i < a.paletteCount) {
        const BYTE* e = a.palette + 3 * i;
        colour[i] = kOpaque | (std::uint32_t{e[0]} << 16) | (std::uint32_t{e[1]} << 8) | e[2];
      } else {
        colour[i] = kOpaque;
      }
    }
  }
};

struct IndexedFetch {
  const BYTE* base;
  std::size_t row;
  UINT key;
  const PaletteTable* table;
  IndexedFetch(const BlitArgs& a, const PaletteTable& t)
      : base(a.pixels + static_cast<std::size_t>(a.srcY) * a.rowPixels + a.srcX),
        row(static_cast<std::size_t>(a.rowPixels)),
        key(a.colorKey),
        table(&t) {}
  std::uint32_t operator()(int x, int y) const {
    const BYTE i = base[y * row + x];
    return i == key ? 0 : table->colour[i];
  }
};

struct IndexedAlphaFetch {
  const BYTE* base;
  std::size_t row;
  UINT key;
  const PaletteTable* table;
  IndexedAlphaFetch(const BlitArgs& a, const PaletteTable& t)
      : base(a.pixels + 2 * (static_cast<std::size_t>(a.srcY) * a.rowPixels + a.srcX)),
        row(static_cast<std::size_t>(a.rowPixels)),
        key(a.colorKey),
        table(&t) {}
  std::uint32_t operator()(int x, int y) const {
    const BYTE* p = base + 2 * (y * row + x);
    if (p[0] == key || p[1] == 0) return 0;
    return (table->colour[p[0]] & 0xFFFFFFu) | (std::uint32_t{p[1]} << 24);
  }
};

// --- Rules: called for visible pixels only ----------------------------------------------------

// K: pictures without per-pixel alpha. Full strength copies the pixel (true colour: its four
// bytes); below it mixes with the target, or with the matte, and makes the pixel opaque.
struct RuleK {
  std::uint32_t s;
  bool mix;
  bool hasMatte;
  std::uint32_t matte;
  RuleK(const BlitArgs& a)
      : s(BlendByte(a.blend)),
        mix(a.blend < 1.0),
        hasMatte(a.matte != BLIT_NO_MATTE),
        matte(MatteColour(a.matte)) {}
  void operator()(std::uint32_t& d, std::uint32_t p) const {
    if (!mix) {
      d = p;
      return;
    }
    d = Mix(p, hasMatte ? matte : d, s) | kOpaque;
  }
};

// A: per-pixel alpha, scaled by the blend below full strength. A target pixel with nothing drawn
// yet takes the picture's pixel; others are mixed and keep the larger alpha.
struct RuleA {
  std::uint32_t s;
  bool scale;
  bool hasMatte;
  std::uint32_t matte;
  RuleA(const BlitArgs& a)
      : s(BlendByte(a.blend)),
        scale(a.blend < 1.0),
        hasMatte(a.matte != BLIT_NO_MATTE),
        matte(MatteColour(a.matte)) {}
  void operator()(std::uint32_t& d, std::uint32_t p) const {
    std::uint32_t a = p >> 24;
    if (scale) a = (a * s) >> 8;
    if (hasMatte) {
      d = Mix(p, matte, a) | kOpaque;
      return;
    }
    const std::uint32_t da = d >> 24;
    if (da == 0) {
      d = (p & 0xFFFFFFu) | (a << 24);
      return;
    }
    d = Mix(p, d, a) | (std::max(da, a) << 24);
  }
};

// O: as A, but only onto opaque target pixels, always mixed, the target's alpha kept.
struct RuleO : RuleA {
  using RuleA::RuleA;
  void operator()(std::uint32_t& d, std::uint32_t p) const {
    if ((d >> 24) != 255) return;
    std::uint32_t a = p >> 24;
    if (scale) a = (a * s) >> 8;
    d = Mix(p, hasMatte ? matte : d, a) | (d & kOpaque);
  }
};

// S: the smooth rule; no matte.
struct RuleS {
  int s;
  RuleS(const BlitArgs& a) : s(BlendByte(a.blend)) {}
  void operator()(std::uint32_t& d, std::uint32_t p) const { d = ImageBlitter::BlendPixel(d, p, s); }
};

// I: inverts the target's colour under the picture; opaque.
struct RuleI {
  RuleI(const BlitArgs&) {}
  void operator()(std::uint32_t& d, std::uint32_t) const { d = (~d & 0xFFFFFFu) | kOpaque; }
};

// --- Walkers ----------------------------------------------------------------------------------

template <class Fetch, class Rule>
void WalkUnturned(const BlitArgs& a, const Fetch& fetch, const Rule& rule) {
  const Span v(a);
  if (v.Empty()) return;
  for (int y = v.y0; y < v.y1; ++y) {
    std::uint32_t* d = a.target.pixels + static_cast<std::size_t>(y) * a.target.Pitch();
    const int sy = y - a.top;
    for (int x = v.x0; x < v.x1; ++x) {
      const std::uint32_t p = fetch(x - a.left, sy);
      if (p >> 24) rule(d[x], p);
    }
  }
}

// The turned square of a member: side 2R from the corner, R from the drawn size; each
// destination pixel samples the picture at the turned position of its centre, turned about the
// picture's own centre, so a turn by a multiple of 90 degrees shows every pixel once.
struct TurnedSquare {
  int w, h, hw, hh, r;
  RECT area;  // the square cut to the clip and the target
  explicit TurnedSquare(const BlitArgs& a)
      : w(a.width), h(a.height), hw((a.width + 1) / 2), hh((a.height + 1) / 2), r(Radius(a.width, a.height)) {
    const RECT c = CutClip(a);
    area = RECT{std::max<LONG>(a.left, c.left), std::max<LONG>(a.top, c.top),
                std::min<LONG>(a.left + 2 * r, c.right), std::min<LONG>(a.top + 2 * r, c.bottom)};
  }
  bool Empty() const { return r == 0 || area.left >= area.right || area.top >= area.bottom; }
  // Twice the offset of the destination pixel's centre from the picture's centre.
  long long Ox2(int i) const { return 2LL * (i - r) + 1 + 2 * hw - w; }
  long long Oy2(int j) const { return 2LL * (j - r) + 1 + 2 * hh - h; }
};

long long FloorDiv(long long n, long long d) {
  const long long q = n / d;
  return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

// Narrows the columns [*from, *to) to those x where base + step * x lies in [0, top]: the pixels
// of a row whose source falls inside the picture on one axis (the source is linear in x).
void KeepInside(long long base, long long step, long long top, long long* from, long long* to) {
  if (step == 0) {
    if (base < 0 || base > top) *to = *from;
    return;
  }
  // step > 0: x >= ceil(-base / step) and x <= floor((top - base) / step); reversed below 0.
  long long lo, hi;
  if (step > 0) {
    lo = -FloorDiv(base, step);
    hi = FloorDiv(top - base, step);
  } else {
    lo = -FloorDiv(top - base, -step);
    hi = FloorDiv(base, -step);
  }
  *from = std::max(*from, lo);
  *to = std::min(*to, hi + 1);
}

template <class Fetch, class Rule>
void WalkTurned(const BlitArgs& a, const Fetch& fetch, const Rule& rule) {
  const TurnedSquare q(a);
  if (q.Empty()) return;
  long long cs, sn;
  ImageBlitter::TurnConstants(a.angle, 10, &cs, &sn);
  // ox = 2x + ox0: each source coordinate is linear in x along a row.
  const long long ox0 = q.Ox2(-a.left);
  for (int y = q.area.top; y < q.area.bottom; ++y) {
    std::uint32_t* d = a.target.pixels + static_cast<std::size_t>(y) * a.target.Pitch();
    const long long oy = q.Oy2(y - a.top);
    // Only the run of the row whose source lies inside the picture is walked; the test below
    // still guards every pixel.
    long long from = q.area.left, to = q.area.right;
    KeepInside(q.w * 1024LL + ox0 * cs - oy * sn, 2 * cs, q.w * 2048LL - 1, &from, &to);
    KeepInside(q.h * 1024LL + oy * cs + ox0 * sn, 2 * sn, q.h * 2048LL - 1, &from, &to);
    for (int x = static_cast<int>(from); x < to; ++x) {
      const long long ox = q.Ox2(x - a.left);
      // 22.10 fixed point on doubled offsets: the source x is w/2 + (ox cos - oy sin).
      const long long sx = (q.w * 1024LL + ox * cs - oy * sn) >> 11;
      const long long sy = (q.h * 1024LL + oy * cs + ox * sn) >> 11;
      if (sx < 0 || sy < 0 || sx >= q.w || sy >= q.h) continue;
      const std::uint32_t p = fetch(static_cast<int>(sx), static_cast<int>(sy));
      if (p >> 24) rule(d[x], p);
    }
  }
}

// Bilinear mix of four neighbours with 8-bit fractions; weights sum to 256.
inline std::uint32_t Bilinear(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11,
                              std::uint32_t fx, std::uint32_t fy) {
  const std::uint32_t w11 = (fx * fy) >> 8, wx = fx - w11, wy = fy - w11, w00 = 256 - wx - wy - w11;
  const std::uint32_t rb =
      (((p00 & kRedBlue) * w00 + (p10 & kRedBlue) * wx + (p01 & kRedBlue) * wy + (p11 & kRedBlue) * w11) >>
       8) &
      kRedBlue;
  const std::uint32_t ag = ((((p00 >> 8) & kRedBlue) * w00 + ((p10 >> 8) & kRedBlue) * wx +
                             ((p01 >> 8) & kRedBlue) * wy + ((p11 >> 8) & kRedBlue) * w11) >>
                            8) &
                           kRedBlue;
  return rb | (ag << 8);
}

template <class Fetch, class Rule>
void WalkSmooth(const BlitArgs& a, const Fetch& fetch, const Rule& rule) {
  const TurnedSquare q(a);
  if (q.Empty()) return;
  long long cs, sn;
  ImageBlitter::TurnConstants(a.angle, 16, &cs, &sn);
  for (int y = q.area.top; y < q.area.bottom; ++y) {
    std::uint32_t* d = a.target.pixels + static_cast<std::size_t>(y) * a.target.Pitch();
    const long long oy = q.Oy2(y - a.top);
    for (int x = q.area.left; x < q.area.right; ++x) {
      const long long ox = q.Ox2(x - a.left);
      // 16.16 fixed point with pixel centres at whole numbers.
      const long long fxp = ((ox * cs - oy * sn) >> 1) + (q.w - 1) * 32768LL;
      const long long fyp = ((oy * cs + ox * sn) >> 1) + (q.h - 1) * 32768LL;
      const long long nx = (fxp + 32768) >> 16, ny = (fyp + 32768) >> 16;
      if (nx < 0 || ny < 0 || nx >= q.w || ny >= q.h) continue;
      std::uint32_t sample;
      if (nx == 0 || ny == 0 || nx == q.w - 1 || ny == q.h - 1) {
        sample = fetch(static_cast<int>(nx), static_cast<int>(ny));  // the picture's border: the pixel itself
      } else {
        const int bx = static_cast<int>(fxp >> 16), by = static_cast<int>(fyp >> 16);
        sample = Bilinear(fetch(bx, by), fetch(bx + 1, by), fetch(bx, by + 1), fetch(bx + 1, by + 1),
                          static_cast<std::uint32_t>((fxp >> 8) & 255),
                          static_cast<std::uint32_t>((fyp >> 8) & 255));
      }
      rule(d[x], sample);
    }
  }
}


// The unturned walk for a true-colour source with a rectangle kernel.
void WalkRows(const BlitArgs& a, blitrows::RowKernel kernel) {
  const Span v(a);
  if (v.Empty()) return;
  const TrueColourFetch src(a);
  kernel(a.target.pixels + static_cast<std::size_t>(v.y0) * a.target.Pitch() + v.x0, a.target.Pitch(),
         src.base + (v.y0 - a.top) * src.row + (v.x0 - a.left), src.row, v.x1 - v.x0, v.y1 - v.y0);
}

// --- Source rectangles ------------------------------------------------------------------------

// The source column (or row) that destination column i of n shows, for a source run of len
// starting at start: nearest pixel in 22.10 fixed point when scaled.
struct Axis {
  long long start, len, n, step;
  bool scaled;
  Axis(int start_, int len_, int n_)
      : start(start_),
        len(len_),
        n(n_),
        step(n_ > 0 ? static_cast<long long>(len_) * 1024 / n_ : 0),
        scaled(len_ != n_) {}
  long long At(long long i) const { return start + (scaled ? std::min(i * step / 1024, len - 1) : i); }
  // The destination range whose source lies in [0, limit): the map never goes back, so it is
  // one run. Unscaled, At(i) is start + i and the run is known at once.
  void Inside(long long limit, int* from, int* to) const {
    if (!scaled) {
      const long long first = std::clamp(-start, 0LL, n);
      *from = static_cast<int>(first);
      *to = static_cast<int>(std::clamp(limit - start, first, n));
      return;
    }
    int i = 0;
    while (i < n && At(i) < 0) ++i;
    int j = i;
    while (j < n && At(j) < limit) ++j;
    *from = i;
    *to = j;
  }
};

// Destination rows y0 to y1 and columns x0 to x1 of the scaled rectangle, written to out.
template <class Pixel>
void ResampleInto(const Pixel* pixels, int pictureWidth, int unit, const Axis& ax, const Axis& ay, int x0,
                  int x1, int y0, int y1, Pixel* out) {
  // Every row samples the same columns: their offsets are found once.
  std::vector<std::size_t> columns(static_cast<std::size_t>(x1 - x0));
  for (int i = x0; i < x1; ++i) columns[i - x0] = static_cast<std::size_t>(ax.At(i)) * unit;
  Pixel* o = out;
  for (int j = y0; j < y1; ++j) {
    const Pixel* row = pixels + static_cast<std::size_t>(ay.At(j)) * pictureWidth * unit;
    if (unit == 1) {
      for (const std::size_t c : columns) *o++ = row[c];
      continue;
    }
    for (const std::size_t c : columns)
      for (int k = 0; k < unit; ++k) *o++ = row[c + k];
  }
}

template <class Pixel>
std::vector<Pixel> Resample(const Pixel* pixels, int pictureWidth, int unit, const Axis& ax, const Axis& ay,
                            int x0, int x1, int y0, int y1) {
  std::vector<Pixel> out(static_cast<std::size_t>(x1 - x0) * (y1 - y0) * unit);
  ResampleInto(pixels, pictureWidth, unit, ax, ay, x0, x1, y0, y1, out.data());
  return out;
}

// An unturned scaled picture is resampled this many bytes of rows at a time: a stretched
// background would otherwise need a whole screen of scratch memory for every full redraw.
constexpr std::size_t kResampleBandBytes = 64 * 1024;

enum class Walk { kUnturned, kTurned, kSmooth };

template <Walk W, class Fetch, class Rule>
void WalkWith(const BlitArgs& a, const Fetch& fetch, const Rule& rule) {
  if constexpr (W == Walk::kUnturned)
    WalkUnturned(a, fetch, rule);
  else if constexpr (W == Walk::kTurned)
    WalkTurned(a, fetch, rule);
  else
    WalkSmooth(a, fetch, rule);
}

// The members over the general walks: a blend of 0 or less draws nothing.
template <Walk W, class Rule>
void DrawTrueColour(const BlitArgs& a) {
  if (a.blend > 0) WalkWith<W>(a, TrueColourFetch(a), Rule(a));
}

// The same for indexed pictures, whose palette is made into opaque pixels once per call.
template <Walk W, class Fetch, class Rule>
void DrawPaletted(const BlitArgs& a) {
  if (a.blend <= 0) return;
  const PaletteTable table(a);
  WalkWith<W>(a, Fetch(a, table), Rule(a));
}

}  // namespace

// --- Members ------------------------------------------------------------------------------------

void ImageBlitter::DrawKeyed(const BlitArgs& a) {
  if (a.blend >= 1.0)
    WalkRows(a, blitrows::Kernels().keyed);
  else
    DrawTrueColour<Walk::kUnturned, RuleK>(a);
}
void ImageBlitter::DrawKeyedRotated(const BlitArgs& a) { DrawTrueColour<Walk::kTurned, RuleK>(a); }
void ImageBlitter::DrawAlpha(const BlitArgs& a) {
  if (a.blend >= 1.0 && a.matte == BLIT_NO_MATTE)
    WalkRows(a, blitrows::Kernels().alpha);
  else
    DrawTrueColour<Walk::kUnturned, RuleA>(a);
}
void ImageBlitter::DrawAlphaOntoOpaque(const BlitArgs& a) { DrawTrueColour<Walk::kUnturned, RuleO>(a); }
void ImageBlitter::DrawAlphaRotated(const BlitArgs& a) { DrawTrueColour<Walk::kTurned, RuleA>(a); }
void ImageBlitter::DrawSmooth(const BlitArgs& a) { DrawTrueColour<Walk::kSmooth, RuleS>(a); }
void ImageBlitter::DrawIndexed(const BlitArgs& a) { DrawPaletted<Walk::kUnturned, IndexedFetch, RuleK>(a); }
void ImageBlitter::DrawIndexedRotated(const BlitArgs& a) {
  DrawPaletted<Walk::kTurned, IndexedFetch, RuleK>(a);
}
// Key pixels sample as transparent, so a keyed picture turned smoothly shows no key colour.
void ImageBlitter::DrawIndexedSmooth(const BlitArgs& a) {
  DrawPaletted<Walk::kSmooth, IndexedFetch, RuleS>(a);
}
void ImageBlitter::DrawIndexedAlpha(const BlitArgs& a) {
  DrawPaletted<Walk::kUnturned, IndexedAlphaFetch, RuleA>(a);
}
void ImageBlitter::DrawIndexedAlphaOntoOpaque(const BlitArgs& a) {
  DrawPaletted<Walk::kUnturned, IndexedAlphaFetch, RuleO>(a);
}
void ImageBlitter::DrawIndexedAlphaRotated(const BlitArgs& a) {
  DrawPaletted<Walk::kTurned, IndexedAlphaFetch, RuleA>(a);
}
void ImageBlitter::DrawIndexedAlphaSmooth(const BlitArgs& a) {
  DrawPaletted<Walk::kSmooth, IndexedAlphaFetch, RuleS>(a);
}

void ImageBlitter::InvertIndexed(const BlitArgs& a, int bytesPerPixel) {
  const bool turned = a.angle != 0.0;
  if (bytesPerPixel == 4)
    Invert(a);
  else if (bytesPerPixel == 2)
    turned ? DrawPaletted<Walk::kTurned, IndexedAlphaFetch, RuleI>(a)
           : DrawPaletted<Walk::kUnturned, IndexedAlphaFetch, RuleI>(a);
  else
    turned ? DrawPaletted<Walk::kTurned, IndexedFetch, RuleI>(a)
           : DrawPaletted<Walk::kUnturned, IndexedFetch, RuleI>(a);
}

void ImageBlitter::Invert(const BlitArgs& a) {
  if (a.angle == 0.0)
    DrawTrueColour<Walk::kUnturned, RuleI>(a);
  else
    DrawTrueColour<Walk::kTurned, RuleI>(a);
}

void ImageBlitter::CopyRows(const BlitArgs& a) {
  const Span v(a);
  if (v.Empty()) return;
  const TrueColourFetch src(a);
  for (int y = v.y0; y < v.y1; ++y)
    std::memcpy(a.target.pixels + static_cast<std::size_t>(y) * a.target.Pitch() + v.x0,
                src.base + (y - a.top) * src.row + (v.x0 - a.left),
                static_cast<std::size_t>(v.x1 - v.x0) * 4);
}

// --- Helpers ------------------------------------------------------------------------------------

std::vector<BYTE> ImageBlitter::ScaleIndexed(const BYTE* pixels, int pictureWidth, int sx, int sy, int w,
                                             int h, int nw, int nh, UINT flags) {
  if (!pixels || nw < 1 || nh < 1 || w < 1 || h < 1) return {};
  const Axis ax(sx, w, nw), ay(sy, h, nh);
  return Resample(pixels, pictureWidth, (flags & IMGF_ALPHA) ? 2 : 1, ax, ay, 0, nw, 0, nh);
}

std::vector<std::uint32_t> ImageBlitter::ScaleCopy32(const std::uint32_t* pixels, int pictureWidth, int sx,
                                                     int sy, int w, int h, int nw, int nh) {
  if (!pixels || nw < 1 || nh < 1 || w < 1 || h < 1) return {};
  const Axis ax(sx, w, nw), ay(sy, h, nh);
  return Resample(pixels, pictureWidth, 1, ax, ay, 0, nw, 0, nh);
}

const BYTE* ImageBlitter::PixelAt(const ImageRecord& image, int x, int y) {
  if (!image.pixels || x < 0 || y < 0 || x >= image.width) return nullptr;
  const std::size_t unit = ImageBytesPerPixel(image);
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * unit;
  if (at + unit > image.pixelBytes) return nullptr;
  return image.pixels + at;
}

int ImageBlitter::SetVectorLevel(int level) {
  blitrows::Kernels() = blitrows::KernelsFor(std::min(level, blitrows::BestVectorLevel()));
  return blitrows::Kernels().level;
}

void ImageBlitter::TurnConstants(double angle, int bits, long long* c, long long* s) {
  const double rad = angle * kPi / 180;
  const double unit = static_cast<double>(1LL << bits);
  *c = static_cast<long long>(std::cos(rad) * unit);
  *s = static_cast<long long>(std::sin(rad) * unit);
}

std::uint32_t ImageBlitter::BlendPixel(std::uint32_t d, std::uint32_t p, int s) {
  const std::uint32_t a = ((p >> 24) * static_cast<std::uint32_t>(s)) >> 8;
  if (a == 0) return d;  // nothing of the sample shows
  const std::uint32_t da = d >> 24;
  if (da == 0) return (p & 0xFFFFFFu) | (a << 24);
  return Mix(p, d, a) | (std::max(da, a) << 24);
}

void ImageBlitter::DrawPoints(const BlitTarget& target, int originX, int originY, const RECT& clip,
                              const BlitPoint* points, double blend) {
  if (!target.pixels) return;
  const int s = blend >= 1.0 ? 255 : blend > 0.0 ? static_cast<int>(blend * 255) : 0;
  for (const BlitPoint* p = points; p; p = p->next) {
    if (p->x < clip.left || p->x >= clip.right || p->y < clip.top || p->y >= clip.bottom) continue;
    // The clip is the caller's; a point it lets through may still lie off the target.
    const long long x = static_cast<long long>(p->x) - originX, y = static_cast<long long>(p->y) - originY;
    if (x < 0 || y < 0 || x >= target.width || y >= target.height) continue;
    std::uint32_t& d =
        target.pixels[static_cast<std::size_t>(y) * target.Pitch() + static_cast<std::size_t>(x)];
    const std::uint32_t colour = static_cast<std::uint32_t>(p->red) << 16 | p->green << 8 | p->blue;
    if (s == 255 && p->alpha == 255) {
      d = colour | kOpaque;
      continue;
    }
    const std::uint32_t a = s == 255 ? p->alpha : (static_cast<std::uint32_t>(p->alpha) * s) >> 8;
    d = Mix(colour, d, a) | kOpaque;
  }
}

void BlitDirtyRects(HDC target, HDC source, const std::vector<RECT>& rects) {
  for (const RECT& r : rects)
    BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left, r.top, SRCCOPY);
}

// --- The dispatcher -----------------------------------------------------------------------------

void ImageBlitter::Draw(const BlitTarget& target, EntityPlacement& placement, ImageRecord image, int sx,
                        int sy, int sw, int sh, double blend, UINT matte) {
  const int w = placement.w, h = placement.h;
  if (!target.pixels || target.width < 1 || target.height < 1 || !image.pixels || image.width == 0) return;
  if (w < 1 || h < 1 || blend <= 0.0 || sw < 1 || sh < 1) return;  // nothing to draw
  const bool indexed = ImageIsIndexed(image);
  if (indexed && !image.palette) {
    GameLog("256color pic without rgbquad!");
    return;
  }
  if (placement.radius < 1) placement.radius = Radius(w, h);
  const int r = placement.radius;
  const int unit = static_cast<int>(ImageBytesPerPixel(image));
  // The rows the buffer really holds: all frames, but never more than its bytes.
  const long long frames = image.frameCount > 1 ? image.frameCount : 1;
  const long long rows = std::min<long long>(image.height * frames,
                                             image.pixelBytes / (static_cast<long long>(image.width) * unit));

  // The requested rectangle is scaled to the drawn size; only the destination pixels whose source
  // lies inside the picture are drawn, whichever side the rectangle sticks out.
  const Axis ax(sx, sw, w), ay(sy, sh, h);
  int x0, x1, y0, y1;
  ax.Inside(image.width, &x0, &x1);
  ay.Inside(rows, &y0, &y1);
  const RECT clip = (placement.drawFlags & DRAW_CLIP) ? ClipRect(target, placement)
                                                      : RECT{0, 0, target.width, target.height};
  if (placement.angle == 0.0) {
    // Unturned, only the destination pixels inside the clip are ever drawn: the others are not
    // resampled or walked (each pixel's source depends on its own place alone).
    const long long left = placement.viewX - (w + 1) / 2, top = placement.viewY - (h + 1) / 2;
    const long long nx0 = std::max<long long>(x0, clip.left - left),
                    nx1 = std::min<long long>(x1, clip.right - left);
    const long long ny0 = std::max<long long>(y0, clip.top - top),
                    ny1 = std::min<long long>(y1, clip.bottom - top);
    if (nx0 >= nx1 || ny0 >= ny1) return;
    // Inside the old run now: each bound fits an int.
    x0 = static_cast<int>(nx0);
    x1 = static_cast<int>(nx1);
    y0 = static_cast<int>(ny0);
    y1 = static_cast<int>(ny1);
  }
  if (x0 >= x1 || y0 >= y1) return;

  BlitArgs a;
  a.target = target;
  a.width = x1 - x0;
  a.height = y1 - y0;
  a.angle = placement.angle;
  a.blend = blend;
  a.matte = matte;
  a.colorKey = image.colorKey;
  a.palette = image.palette;
  a.paletteCount = image.paletteCount;
  a.clip = clip;

  // Unturned pictures have their corner at the rectangle's; with any angle the corner is the
  // turned square's (view x - r, view y - r). A picture without per-pixel alpha at an angle
  // whose whole part is 0 is drawn unturned, but from that square's corner: kept as the engine
  // places such pictures.
  const bool exactlyUnturned = placement.angle == 0.0;
  const bool nearlyUnturned = std::trunc(placement.angle) == 0.0;
  const int cornerX = exactlyUnturned ? placement.viewX - (w + 1) / 2 : placement.viewX - r;
  const int cornerY = exactlyUnturned ? placement.viewY - (h + 1) / 2 : placement.viewY - r;
  const UINT flags = placement.drawFlags;
  const bool alpha = (image.flags & IMGF_ALPHA) != 0;
  const bool invert = (flags & DRAW_INVERT) && (image.flags & IMGF_TRANSPARENT);
  const bool drawnTurned = (invert || alpha) ? !exactlyUnturned : !nearlyUnturned;

  if (drawnTurned) {
    // A turned picture never draws outside the square the screen marks dirty for it.
    a.left = placement.viewX - r;
    a.top = placement.viewY - r;
    a.clip = RECT{std::max<LONG>(a.clip.left, a.left), std::max<LONG>(a.clip.top, a.top),
                  std::min<LONG>(a.clip.right, a.left + 2 * r), std::min<LONG>(a.clip.bottom, a.top + 2 * r)};
    // Turned members sample anywhere in the picture: a scaled one is resampled whole.
    std::vector<BYTE> scaledBytes;
    std::vector<std::uint32_t> scaled32;
    if (ax.scaled || ay.scaled) {
      if (indexed) {
        scaledBytes = Resample(image.pixels, image.width, unit, ax, ay, x0, x1, y0, y1);
        a.pixels = scaledBytes.data();
      } else {
        scaled32 = Resample(reinterpret_cast<const std::uint32_t*>(image.pixels), image.width, 1, ax, ay, x0,
                            x1, y0, y1);
        a.pixels = reinterpret_cast<const BYTE*>(scaled32.data());
      }
      a.rowPixels = a.width;
    } else {
      a.pixels = image.pixels;
      a.rowPixels = image.width;
      a.srcX = static_cast<int>(ax.At(x0));
      a.srcY = static_cast<int>(ay.At(y0));
    }
    if (invert)
      InvertIndexed(a, unit);
    else if (alpha && indexed)
      (flags & DRAW_SMOOTH) ? DrawIndexedAlphaSmooth(a) : DrawIndexedAlphaRotated(a);
    else if (alpha)
      (flags & DRAW_SMOOTH) ? DrawSmooth(a) : DrawAlphaRotated(a);
    else if (indexed)
      (flags & DRAW_SMOOTH) ? DrawIndexedSmooth(a) : DrawIndexedRotated(a);
    else
      (flags & DRAW_SMOOTH) ? DrawSmooth(a) : DrawKeyedRotated(a);
    return;
  }

  // Unturned, each destination pixel shows its own source pixel alone.
  auto drawUnturned = [&](const BlitArgs& b) {
    if (invert)
      InvertIndexed(b, unit);
    else if (alpha && indexed)
      (flags & DRAW_ONTO_OPAQUE) ? DrawIndexedAlphaOntoOpaque(b) : DrawIndexedAlpha(b);
    else if (alpha)
      (flags & DRAW_ONTO_OPAQUE) ? DrawAlphaOntoOpaque(b) : DrawAlpha(b);
    else if (indexed)
      DrawIndexed(b);
    else if ((image.flags & IMGF_TRANSPARENT) || blend < 1.0)
      DrawKeyed(b);
    else
      CopyRows(b);
  };
  a.left = cornerX + x0;
  a.top = cornerY + y0;
  if (!ax.scaled && !ay.scaled) {
    a.pixels = image.pixels;
    a.rowPixels = image.width;
    a.srcX = static_cast<int>(ax.At(x0));
    a.srcY = static_cast<int>(ay.At(y0));
    drawUnturned(a);
    return;
  }
  // Scaled: so a band of rows at a time is resampled and drawn, into one scratch buffer.
  const std::size_t rowBytes = static_cast<std::size_t>(a.width) * (indexed ? unit : 4);
  const int bandRows = static_cast<int>(std::clamp<std::size_t>(kResampleBandBytes / rowBytes, 1, y1 - y0));
  std::vector<std::uint32_t> band((rowBytes * bandRows + 3) / 4);
  a.rowPixels = a.width;
  a.pixels = reinterpret_cast<const BYTE*>(band.data());
  for (int y = y0; y < y1; y += bandRows) {
    const int end = std::min(y + bandRows, y1);
    if (indexed)
      ResampleInto(image.pixels, image.width, unit, ax, ay, x0, x1, y, end,
                   reinterpret_cast<BYTE*>(band.data()));
    else
      ResampleInto(reinterpret_cast<const std::uint32_t*>(image.pixels), image.width, 1, ax, ay, x0, x1, y,
                   end, band.data());
    BlitArgs b = a;
    b.top = cornerY + y;
    b.height = end - y;
    drawUnturned(b);
  }
}
