// SaveDC, RestoreDC and IntersectClipRect: a stack of DC states, and a clipping rectangle that
// every drawing call honours through GdiDC::Clip.
#include <algorithm>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_dc.h"

namespace {

// Stock objects are left out of the count, here and in Release, so the two stay paired.
void Hold(GdiObject* object) {
  if (object && !object->stock) ++object->selectedIn;
}
void Release(GdiObject* object) {
  if (object && !object->stock) --object->selectedIn;
}

}  // namespace

void DropSavedStates(GdiDC* dc) {
  // The objects are only let go, not selected again, since the DC's current state stays as it is.
  for (GdiSavedState& s : dc->saved) {
    Release(s.pen);
    Release(s.brush);
    Release(s.font);
  }
  dc->saved.clear();
}

int SaveDC(HDC dc) {
  if (!dc) return 0;
  GdiSavedState s;
  s.pen = dc->pen;
  s.brush = dc->brush;
  s.font = dc->font;
  s.bkMode = dc->bkMode;
  s.textColor = dc->textColor;
  s.bkColor = dc->bkColor;
  s.stretchMode = dc->stretchMode;
  s.brushOrg = dc->brushOrg;
  s.position = dc->position;
  s.hasUserClip = dc->hasUserClip;
  s.userClip = dc->userClip;
  // Held as if still selected, so nobody deletes what a restore will select again.
  Hold(s.pen);
  Hold(s.brush);
  Hold(s.font);
  dc->saved.push_back(s);
  // The depth after the push names this state for RestoreDC: the first save answers 1.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  if (!dc || dc->saved.empty()) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  // Negative values count back from the top: at depth 3, -1 means state 3 and -3 means state 1.
  const int target = saved < 0 ? depth + saved + 1 : saved;
  if (target < 1 || target > depth) return FALSE;
  // States above the target are discarded, so their holds must end here; the target itself is then
  // on top.
  while (static_cast<int>(dc->saved.size()) > target) {
    GdiSavedState& above = dc->saved.back();
    Release(above.pen);
    Release(above.brush);
    Release(above.font);
    dc->saved.pop_back();
  }
  const GdiSavedState s = dc->saved.back();
  dc->saved.pop_back();
  // Selected before the holds are released below, so an object's count does not touch zero in
  // between.
  if (s.pen) SelectObject(dc, s.pen);
  if (s.brush) SelectObject(dc, s.brush);
  if (s.font) SelectObject(dc, s.font);
  Release(s.pen);
  Release(s.brush);
  Release(s.font);
  dc->bkMode = s.bkMode;
  dc->textColor = s.textColor;
  dc->bkColor = s.bkColor;
  dc->stretchMode = s.stretchMode;
  dc->brushOrg = s.brushOrg;
  dc->position = s.position;
  dc->hasUserClip = s.hasUserClip;
  dc->userClip = s.userClip;
  return TRUE;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return 0;
  // Moved by the origin in 64 bits and clamped: the rectangle's edges are the caller's.
  auto at = [](std::int64_t v) {
    return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  RECT r{at(std::int64_t{left} + dc->origin.x), at(std::int64_t{top} + dc->origin.y),
         at(std::int64_t{right} + dc->origin.x), at(std::int64_t{bottom} + dc->origin.y)};
  // An empty result is stored as a zero rectangle and still switched on below, so drawing is then
  // blocked rather than unlimited.
  if (dc->hasUserClip && !IntersectRect(&r, &r, &dc->userClip)) r = RECT{};
  if (IsRectEmpty(&r)) r = RECT{};
  dc->userClip = r;
  dc->hasUserClip = true;
  const RECT remaining = dc->Clip();
  // 1 means no area is left to draw on, 2 that a rectangle remains.
  return IsRectEmpty(&remaining) ? 1 : 2;
}
