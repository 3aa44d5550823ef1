/*
 * Turns a list of colour stops into bands of solid colour and paints them side by side. Fill takes
 * the ramp's length from the rectangle, BuildRuns limits the range and turns the ramp,
 * BuildSegmentRuns shares the length out among the segments and InterpolateSegment cuts each into
 * bands. The palette is made by the first Fill that needs it and kept until the stops or the
 * palette setting change.
 */
#include "widgets/gradient.h"

#include <algorithm>
#include <cstdlib>

CGradient::~CGradient() { DeletePalette(); }

void CGradient::DeletePalette() {
  if (m_palette) ::DeleteObject(m_palette);
  m_palette = nullptr;
}

void CGradient::SetUsePalette(int use) {
  m_usePalette = use;
  DeletePalette();
}

void CGradient::SetStops(const std::vector<COLORREF>& stops) {
  m_stops = stops;
  // Three stops give two weights of 50. With fewer than two there is no segment, and the tests
  // keep size() - 1 from wrapping and the division from a zero divisor.
  m_weights.assign(stops.size() > 1 ? stops.size() - 1 : 0,
                   stops.size() > 1 ? 100.0 / (stops.size() - 1) : 0.0);
  DeletePalette();
}

void CGradient::AddRun(GradientRuns& runs, COLORREF color, int length) {
  if (length > 0) runs.push_back({color, length});
}

void CGradient::InterpolateSegment(GradientRuns& runs, COLORREF a, COLORREF b, int n, unsigned maxBands,
                                   int from, int to) {
  if (n <= 0) return;
  const int dr = GetRValue(b) - GetRValue(a), dg = GetGValue(b) - GetGValue(a),
            db = GetBValue(b) - GetBValue(a);
  // Signed 64-bit, because kNoBandLimit would turn negative in an int and k * n could overflow
  // one.
  std::int64_t count = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
  count = std::min<std::int64_t>(count, maxBands);
  count = std::min<std::int64_t>(count, n);
  // Two equal colours or a band limit of 0 still get one band, and the divisions below need a
  // count above 0.
  count = std::max<std::int64_t>(count, 1);
  for (std::int64_t k = 0; k < count; ++k) {
    // From black to blue 4 over 10 units the bands are [0,2), [2,5), [5,7) and [7,10), with blue
    // 0, 1, 2 and 3; b itself is left to the next segment's start. Bands are worked out for the
    // whole segment and then clipped, so a partial range keeps the full ramp's colours.
    const int start = static_cast<int>(k * n / count);
    const int end = k + 1 == count ? n : static_cast<int>((k + 1) * n / count);
    if (end <= from || start >= to) continue;
    const COLORREF color =
        RGB(GetRValue(a) + k * dr / count, GetGValue(a) + k * dg / count, GetBValue(a) + k * db / count);
    AddRun(runs, color, std::min(end, to) - std::max(start, from));
  }
}

GradientRuns CGradient::BuildSegmentRuns(int length, unsigned maxBands, int from, int to) {
  GradientRuns runs;
  if (m_stops.empty()) return runs;
  if (m_stops.size() == 1) {
    AddRun(runs, m_stops[0], to - from);
    return runs;
  }
  const std::size_t segments = m_stops.size() - 1;
  const unsigned bandsEach = static_cast<unsigned>(maxBands / segments);
  double weight = 0;
  int start = 0;
  for (std::size_t i = 0; i < segments; ++i) {
    weight += m_weights[i];
    // The last segment ends at length itself, so rounding loses no unit: four stops over 100 units
    // end their segments at 33, 66 and 100.
    const int end = i + 1 == segments ? length : static_cast<int>(length * weight * 0.01);
    if (end > from && end > start) {
      InterpolateSegment(runs, m_stops[i], m_stops[i + 1], end - start, bandsEach,
                         std::max(from, start) - start, std::min(to, end) - start);
    }
    if (end >= to) break;
    start = std::max(start, end);
  }
  return runs;
}

// The part [from, to) of a run list.
GradientRuns CGradient::CutRuns(const GradientRuns& runs, int from, int to) {
  GradientRuns cut;
  int at = 0;
  for (const GradientRun& run : runs) {
    const int start = at, end = at + run.length;
    at = end;
    if (end > from && start < to) AddRun(cut, run.color, std::min(end, to) - std::max(start, from));
  }
  return cut;
}

GradientRuns CGradient::BuildRuns(int length, unsigned maxBands, int from, int to, int offset) {
  if (length < 0) length = 0;
  if (to < 0 || to > length) to = length;
  from = std::clamp(from, 0, to);
  // An empty ramp has no runs, and nothing to turn: the offset is taken modulo the length only
  // after this (a zero-high pop-up divided by zero here).
  if (length == 0) return {};
  // The remainder keeps the sign of the offset, so -3 on 10 units stays -3 and then becomes 7.
  offset %= length;
  if (offset < 0) offset += length;
  if (offset == 0 || m_stops.size() <= 1) return BuildSegmentRuns(length, maxBands, from, to);
  // The whole ramp with its last `offset` units moved in front, the straddling run split.
  const GradientRuns whole = BuildSegmentRuns(length, maxBands, 0, length);
  // With 10 units and an offset of 3, units 7 to 9 come first, then 0 to 6; from and to count in
  // this turned order.
  GradientRuns turned = CutRuns(whole, length - offset, length);
  const GradientRuns front = CutRuns(whole, 0, length - offset);
  turned.insert(turned.end(), front.begin(), front.end());
  return CutRuns(turned, from, to);
}

void CGradient::Fill(CDC* dc, const RECT& rect, int from, int to, int offset) {
  if (!dc || !dc->m_hDC || m_stops.empty()) return;
  const bool paletteDevice = (GetDeviceCaps(dc->m_hDC, RASTERCAPS) & RC_PALETTE) != 0;
  const int bits = GetDeviceCaps(dc->m_hDC, BITSPIXEL) * GetDeviceCaps(dc->m_hDC, PLANES);
  if (!paletteDevice && bits < 8) {
    dc->FillSolidRect(&rect, m_stops[0]);
    return;
  }
  const bool vertical = m_direction == kTopToBottom || m_direction == kBottomToTop;
  const int pixels = vertical ? RectHeight(rect) : RectWidth(rect);
  const int length = static_cast<int>(pixels * m_resolution);
  const unsigned maxBands = paletteDevice ? kPaletteBands : kNoBandLimit;
  const GradientRuns runs = BuildRuns(length, maxBands, from, to, offset);
  if (paletteDevice && m_usePalette) {
    if (!m_palette) {
      LOGPALETTE table;
      // Built from the unturned ramp at one unit a band, so it depends on the stops alone and
      // serves any rectangle, range or offset.
      for (const GradientRun& run : BuildRuns(kPaletteBands, kPaletteBands, 0, -1, 0))
        table.palPalEntry.push_back({GetRValue(run.color), GetGValue(run.color), GetBValue(run.color), 0});
      m_palette = CreatePalette(&table);
    }
    if (m_palette) {
      SelectPalette(dc->m_hDC, m_palette, FALSE);
      RealizePalette(dc->m_hDC);
    }
  }
  // The first run starts at the rectangle's edge even when from is above 0.
  int at = 0;
  for (const GradientRun& run : runs) {
    RECT band = rect;
    switch (m_direction) {
      case kRightToLeft:
        band.right = rect.right - at;
        band.left = band.right - run.length;
        break;
      case kTopToBottom:
        band.top = rect.top + at;
        band.bottom = band.top + run.length;
        break;
      case kBottomToTop:
        band.bottom = rect.bottom - at;
        band.top = band.bottom - run.length;
        break;
      default:
        band.left = rect.left + at;
        band.right = band.left + run.length;
        break;
    }
    at += run.length;
    dc->FillSolidRect(&band, run.color);
  }
}
