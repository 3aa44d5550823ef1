/*
 * Paints a push button as a filled face inside two nested one-pixel frames: Edge draws the outer
 * one, the local rectangle shrinks by a pixel, and Edge draws the inner one.
 */
#include "platform/window/frame_control.h"

#include "platform/base/rect.h"

namespace {

void Edge(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  auto fill = [dc](RECT e, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &e, b);
    DeleteObject(b);
  };
  // The top and left lines stop one pixel short, so the top-right and bottom-left corners take the
  // bottomRight colour: in a 10 x 6 rectangle at 0,0 these are pixels 9,0 and 0,5.
  fill(RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  fill(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  fill(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

}  // namespace

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (!dc || !rect || type != DFC_BUTTON || (state & 0xFF) != DFCS_BUTTONPUSH) return FALSE;
  RECT r = *rect;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (state & DFCS_PUSHED) {  // sunken: the shadow above and left
    Edge(dc, r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    InflateRect(&r, -1, -1);
    Edge(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DLIGHT));
  } else {
    Edge(dc, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    InflateRect(&r, -1, -1);
    Edge(dc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }
  return TRUE;
}
