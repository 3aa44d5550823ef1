/*
 * Draws the four icons from geometry alone and hands them out as handles. Each picture function
 * fills a Layers with point tests and colours, and Paint samples those tests over the 32 x 32 grid
 * to get smooth edges with alpha. The two information-style discs and the error disc share Round,
 * while the warning builds its triangle itself. GetSystemIcon runs all four on its first call and
 * afterwards only indexes the stored handles.
 */
#include "client/system_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/gdi/surface.h"

namespace {

constexpr int kSide = 32;
constexpr int kSamples = 4;  // per axis: 16 samples a pixel smooth the edges

struct Rgb {
  double r, g, b;
};

// Distance from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  // t is the place of the nearest point along the segment, held to 0..1 so that the ends are round
  // caps. For (18, 26) and the segment (16, 14.5)-(16, 24), t is 109.25 / 90.25 = 1.21, cut to 1,
  // and the distance is hypot(2, 2) = 2.83. The two ends must differ, or this divides by zero.
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// What lies under a point: the sign (with its colour, lighter at the top), its dark rim, or the
// white or black mark on it; nothing outside.
struct Layers {
  std::function<bool(double, double)> inBase;
  std::function<bool(double, double)> inRim;
  std::function<bool(double, double)> inMark;
  Rgb top, bottom, rim, mark;
};

platform::Surface Paint(const Layers& l) {
  platform::Surface s(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      double r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on each axis, evenly
          // about its middle.
          const double px = x + (sx + 0.5) / kSamples, py = y + (sy + 0.5) / kSamples;
          // The order of the tests matters. The rim tests are also true outside the sign, so the
          // base has to be asked first, and the mark is asked before the rim so that it lies on
          // top.
          if (!l.inBase(px, py)) continue;
          Rgb c;
          if (l.inMark(px, py)) {
            c = l.mark;
          } else if (l.inRim(px, py)) {
            c = l.rim;
          } else {
            const double t = py / kSide;
            c = {l.top.r + (l.bottom.r - l.top.r) * t, l.top.g + (l.bottom.g - l.top.g) * t,
                 l.top.b + (l.bottom.b - l.top.b) * t};
          }
          r += c.r, g += c.g, b += c.b, covered += 1;
        }
      }
      // Without a covered sample there is no colour to average, and the division below would be by
      // zero.
      if (covered == 0) continue;
      // The colour is the mean of the covered samples only, and the coverage goes into alpha
      // alone. An edge pixel with 8 of 16 samples covered keeps its full colour with alpha 128
      // (127.5 rounded).
      const auto channel = [&](double v) {
        return static_cast<std::uint32_t>(std::lround(v / covered)) & 0xFF;
      };
      const auto alpha = static_cast<std::uint32_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
      s.SetPixel(x, y, alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b));
    }
  }
  return s;
}

constexpr double kCx = 16, kCy = 16, kRadius = 15;

bool InDisc(double x, double y, double radius) { return std::hypot(x - kCx, y - kCy) <= radius; }

// Leaves inMark empty: the caller must set it before Paint, because calling an empty std::function
// throws. The rim is the band from 13.6 to 15 around the centre.
Layers Round(Rgb top, Rgb bottom, Rgb rim) {
  Layers l;
  l.inBase = [](double x, double y) { return InDisc(x, y, kRadius); };
  l.inRim = [](double x, double y) { return !InDisc(x, y, kRadius - 1.4); };
  l.top = top, l.bottom = bottom, l.rim = rim, l.mark = {255, 255, 255};
  return l;
}

platform::Surface Information() {
  Layers l = Round({86, 156, 236}, {22, 84, 186}, {14, 52, 128});
  l.inMark = [](double x, double y) {
    return std::hypot(x - 16, y - 9) <= 2.6 || SegmentDistance(x, y, 16, 14.5, 16, 24) <= 2.3;
  };
  return Paint(l);
}

platform::Surface Error() {
  Layers l = Round({240, 96, 84}, {176, 24, 20}, {118, 12, 10});
  l.inMark = [](double x, double y) {
    return SegmentDistance(x, y, 10.5, 10.5, 21.5, 21.5) <= 2.4 ||
           SegmentDistance(x, y, 21.5, 10.5, 10.5, 21.5) <= 2.4;
  };
  return Paint(l);
}

platform::Surface Question() {
  Layers l = Round({86, 156, 236}, {22, 84, 186}, {14, 52, 128});
  l.inMark = [](double x, double y) {
    // The hook: an arc around (16, 12) from the left over the top to the lower right, then the
    // stem down to the middle, then the dot.
    const double d = std::hypot(x - 16, y - 12.2);
    // y grows downward, so positive angles lie below the centre. The ring is left open between 0.9
    // and 2.6 radians, the bottom and lower left; its end at 0.9 is near (19, 16), where the stem
    // begins.
    const double angle = std::atan2(y - 12.2, x - 16);  // 0 right, -pi/2 up
    const bool onArc = std::fabs(d - 4.8) <= 2.1 && (angle <= 0.9 || angle >= 2.6);
    const bool stem =
        SegmentDistance(x, y, 18.9, 16.0, 16, 18.5) <= 2.1 || SegmentDistance(x, y, 16, 18.5, 16, 20) <= 2.1;
    return onArc || stem || std::hypot(x - 16, y - 24.6) <= 2.3;
  };
  return Paint(l);
}

platform::Surface Warning() {
  Layers l;
  // A triangle with rounded corners: points within 1.6 of the inner triangle.
  const auto inTriangle = [](double x, double y, double grow) {
    const double ax = 16, ay = 3.5, bx = 2.8, by = 28, cx = 29.2, cy = 28;
    // The cross product that tells on which side of the edge 1-2 a point lies. With the corners
    // taken as top, bottom left, bottom right and y downward, inside is zero or less for each
    // edge; swapping two corners would turn the sign round.
    const auto side = [](double px, double py, double x1, double y1, double x2, double y2) {
      return (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1);
    };
    const bool inside =
        side(x, y, ax, ay, bx, by) <= 0 && side(x, y, bx, by, cx, cy) <= 0 && side(x, y, cx, cy, ax, ay) <= 0;
    if (inside) return true;
    return SegmentDistance(x, y, ax, ay, bx, by) <= grow || SegmentDistance(x, y, bx, by, cx, cy) <= grow ||
           SegmentDistance(x, y, cx, cy, ax, ay) <= grow;
  };
  l.inBase = [inTriangle](double x, double y) { return inTriangle(x, y, 1.6); };
  // The rim starts 0.2 outside the inner triangle and the base ends at 1.6, which makes a band 1.4
  // wide, like that of the discs.
  l.inRim = [inTriangle](double x, double y) { return !inTriangle(x, y, 0.2); };
  l.inMark = [](double x, double y) {
    return SegmentDistance(x, y, 16, 11, 16, 19.5) <= 2.1 || std::hypot(x - 16, y - 24) <= 2.2;
  };
  l.top = {255, 226, 92}, l.bottom = {238, 176, 18}, l.rim = {150, 104, 6}, l.mark = {24, 24, 24};
  return Paint(l);
}

}  // namespace

HICON GetSystemIcon(SystemIcon kind) {
  // The entries must stand in the order of SystemIcon, since the kind is used as the index.
  static HICON const icons[] = {
      platform::CreateIconFromSurface(Information()),
      platform::CreateIconFromSurface(Error()),
      platform::CreateIconFromSurface(Warning()),
      platform::CreateIconFromSurface(Question()),
  };
  return icons[static_cast<int>(kind)];
}
