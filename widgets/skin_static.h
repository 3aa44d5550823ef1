// The busy bar: a static control painted as six stripes whose colours fade from a band colour
// (stripe 3) towards a background colour at both ends, and which wander one stripe to the right
// on every tick of its timer. The wait dialog shows it while a request is pending.
#pragma once

#include <array>

#include "platform/controls/controls.h"

class CSkinStatic : public CStatic {
  DECLARE_DYNAMIC(CSkinStatic)
 public:
  static constexpr int kStripes = 6;
  static constexpr int kSteps = 3;  // stripes from the band colour to the background colour
  static constexpr UINT_PTR kTimerId = 1;

  // Band colour the system highlight colour, background white.
  CSkinStatic();

  // Sets both colours, computes the six stripe colours and rebuilds the brushes.
  void SetColors(COLORREF band, COLORREF background);
  // (Re)starts the stripes' wandering: one step every intervalMs. Nothing without a window.
  void StartAnimation(UINT intervalMs);
  void StopAnimation();
  // Paints the bar now through a client DC.
  void DrawBands();

  COLORREF GetStripeColor(int index) const { return m_colors[static_cast<size_t>(index)]; }
  COLORREF GetBandColor() const { return m_band; }
  COLORREF GetBackgroundColor() const { return m_background; }

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  void RebuildBrushes();
  void Paint(CDC* dc);

  std::array<COLORREF, kStripes> m_colors{};
  COLORREF m_band = 0;
  COLORREF m_background = RGB(255, 255, 255);
  std::array<CBrush, kStripes> m_brushes;
};
