#include "widgets/skin_static.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CSkinStatic, CStatic)

namespace {

// One channel of the stripe next to `from`, one step further from the band colour: moved by the
// step towards the background, never past it. A step of 0 (band and background within two of
// each other) leaves the channel as it is rather than jumping to the background.
int StepTowards(int value, int step, int background) {
  const int moved = value - step;
  if (step > 0) return std::max(moved, background);
  if (step < 0) return std::min(moved, background);
  return value;
}

COLORREF StepColor(COLORREF from, const int steps[3], COLORREF background) {
  return RGB(StepTowards(GetRValue(from), steps[0], GetRValue(background)),
             StepTowards(GetGValue(from), steps[1], GetGValue(background)),
             StepTowards(GetBValue(from), steps[2], GetBValue(background)));
}

}  // namespace

CSkinStatic::CSkinStatic() { SetColors(GetSysColor(COLOR_HIGHLIGHT), RGB(255, 255, 255)); }

void CSkinStatic::SetColors(COLORREF band, COLORREF background) {
  m_band = band;
  m_background = background;
  // Each channel's step, truncated toward zero, so three steps never overshoot the background.
  const int steps[3] = {(GetRValue(band) - GetRValue(background)) / kSteps,
                        (GetGValue(band) - GetGValue(background)) / kSteps,
                        (GetBValue(band) - GetBValue(background)) / kSteps};
  m_colors[kSteps] = band;
  for (int i = kSteps - 1; i >= 0; --i) m_colors[i] = StepColor(m_colors[i + 1], steps, background);
  for (int i = kSteps + 1; i < kStripes; ++i) m_colors[i] = StepColor(m_colors[i - 1], steps, background);
  RebuildBrushes();
}

void CSkinStatic::RebuildBrushes() {
  for (int i = 0; i < kStripes; ++i) {
    m_brushes[i].DeleteObject();
    m_brushes[i].CreateSolidBrush(m_colors[i]);
  }
}

void CSkinStatic::StartAnimation(UINT intervalMs) {
  if (!m_hWnd) return;  // a timer without a window would become a thread timer nobody handles
  KillTimer(kTimerId);
  SetTimer(kTimerId, intervalMs);
}

void CSkinStatic::StopAnimation() {
  if (m_hWnd) KillTimer(kTimerId);
}

void CSkinStatic::Paint(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, m_background);
  const int width = client.Width() / kStripes;
  for (int i = 0; i < kStripes; ++i) {
    CRect stripe(client.left + i * width, client.top, client.left + (i + 1) * width, client.bottom);
    if (i == kStripes - 1) stripe.right = client.right;
    dc->FillRect(&stripe, &m_brushes[i]);
  }
}

void CSkinStatic::DrawBands() {
  if (!m_hWnd) return;
  CClientDC dc(this);
  Paint(&dc);
}

void CSkinStatic::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

BOOL CSkinStatic::OnEraseBkgnd(CDC*) { return TRUE; }  // the stripes cover the whole area

void CSkinStatic::OnTimer(UINT_PTR id) {
  if (id != kTimerId) {
    CStatic::OnTimer(id);
    return;
  }
  std::rotate(m_colors.rbegin(), m_colors.rbegin() + 1, m_colors.rend());
  RebuildBrushes();
  DrawBands();
}

void CSkinStatic::OnDestroy() {
  StopAnimation();
  CStatic::OnDestroy();
}
