// CGradient: a colour ramp through any number of stops, painted as solid bands. Each segment
// between two stops is cut into as many bands as its largest channel difference (at most one a
// pixel); a palette device gets at most 236 bands in all and, when asked, a palette of them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_palette.h"
#include "platform/window/framework.h"

// One band of the ramp: its colour and its length in ramp units.
struct GradientRun {
  COLORREF color = 0;
  int length = 0;
  bool operator==(const GradientRun&) const = default;
};
using GradientRuns = std::vector<GradientRun>;

class CGradient {
 public:
  // Directions: where the first stop lies.
  static constexpr int kLeftToRight = 0;
  static constexpr int kRightToLeft = 1;
  static constexpr int kTopToBottom = 2;
  static constexpr int kBottomToTop = 3;
  // The bands a palette device can show besides the system's 20 colours.
  static constexpr unsigned kPaletteBands = 236;
  static constexpr unsigned kNoBandLimit = 0xFFFFFFFFu;

  CGradient() = default;
  CGradient(const CGradient&) = delete;
  CGradient& operator=(const CGradient&) = delete;
  virtual ~CGradient();

  // Paints the ramp's units [from, to) (to -1: the whole length) into the rectangle along the
  // direction, the ramp turned by `offset` units. A device of fewer than 8 bits without a palette
  // gets the first stop's colour over the whole rectangle.
  virtual void Fill(CDC* dc, const RECT& rect, int from = 0, int to = -1, int offset = 0);
  // The runs of units [from, to) of a ramp `length` units long, turned by `offset` units (the
  // last `offset` units come first), with at most maxBands bands.
  virtual GradientRuns BuildRuns(int length, unsigned maxBands, int from, int to, int offset);
  // The runs of units [from, to) of the unturned ramp.
  virtual GradientRuns BuildSegmentRuns(int length, unsigned maxBands, int from, int to);
  // Appends the bands of units [from, to) of one segment of n units from colour a to colour b.
  virtual void InterpolateSegment(GradientRuns& runs, COLORREF a, COLORREF b, int n, unsigned maxBands,
                                  int from, int to);

  // The stops in order; the segments between them get equal weights and the palette is made again.
  void SetStops(const std::vector<COLORREF>& stops);
  const std::vector<COLORREF>& GetStops() const { return m_stops; }
  // Each segment's share of the length, in percent.
  const std::vector<double>& GetWeights() const { return m_weights; }
  void SetDirection(int direction) { m_direction = direction; }
  int GetDirection() const { return m_direction; }
  // Ramp units per pixel of length.
  void SetResolution(float factor) { m_resolution = factor; }
  // Non-zero: a palette device gets the ramp's palette selected and realised.
  void SetUsePalette(int use);
  HPALETTE GetPalette() const { return m_palette; }

 private:
  void DeletePalette();
  // Adds a run; empty ones are left out.
  static void AddRun(GradientRuns& runs, COLORREF color, int length);
  static GradientRuns CutRuns(const GradientRuns& runs, int from, int to);

  std::vector<COLORREF> m_stops;
  int m_usePalette = 0;
  HPALETTE m_palette = nullptr;
  std::vector<double> m_weights;
  int m_direction = kLeftToRight;
  float m_resolution = 1.0f;
};
