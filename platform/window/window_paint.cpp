// Paint and invalidation: each window keeps one invalid rectangle; WM_PAINT is made from it
// while the window is visible; drawing goes to the top-level window's display surface.
#include "platform/base/clock.h"
#include "platform/base/rect.h"
#include "platform/window/window_internal.h"

namespace platform::window_detail {

// A WM_PAINT for the first visible window of q with an invalid area that the filter takes. It
// is never removed: WM_PAINT stays until the window is validated.
bool TakePaintLocked(ThreadQueue& q, MSG* msg, HWND hwnd, UINT min, UINT max) {
  for (auto& [key, w] : Windows()) {
    if (w->queue.get() != &q || !w->hasInvalid || w->destroying) continue;
    MSG m;
    m.hwnd = w->handle;
    m.message = WM_PAINT;
    if (!Matches(m, hwnd, min, max) || !VisibleLocked(w->handle)) continue;
    m.time = GetTickCount();
    *msg = m;
    return true;
  }
  return false;
}

namespace {

void PresentLocked(Window* w, RECT r) {
  POINT off;
  Window* top = TopLevel(w, &off);
  if (!top || !top->display) return;
  OffsetRect(&r, off.x, off.y);
  top->display->Present(&r, 1);
}

HDC WindowDC(Window* w, const RECT& area) {  // lock held; area in client coordinates
  POINT off;
  Window* top = TopLevel(w, &off);
  if (!top || !top->display) return platform::CreateSurfaceDC(nullptr, off, RECT{});
  RECT clip = area;
  OffsetRect(&clip, off.x, off.y);
  return platform::CreateSurfaceDC(&top->display->GetSurface(), off, clip);
}

}  // namespace

}  // namespace platform::window_detail

using namespace platform::window_detail;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT client{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  RECT r = client;
  if (rect && !IntersectRect(&r, rect, &client)) return TRUE;
  if (IsRectEmpty(&r)) return TRUE;
  if (w->hasInvalid)
    UnionRect(&w->invalid, &w->invalid, &r);
  else
    w->invalid = r;
  w->hasInvalid = true;
  w->queue->cv.notify_all();
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // The invalid area is kept as one rectangle: validating part of it keeps all of it invalid
  // unless the part covers it.
  RECT both;
  if (!rect || (IntersectRect(&both, rect, &w->invalid) && EqualRect(&both, &w->invalid))) {
    w->hasInvalid = false;
    w->invalid = RECT{};
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !w->hasInvalid) {
    if (out) *out = RECT{};
    return FALSE;
  }
  if (out) *out = w->invalid;
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  bool needs = false;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    needs = w->hasInvalid && VisibleLocked(hwnd);
  }
  if (needs) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) return nullptr;
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  *ps = PAINTSTRUCT{};
  if (!w) return nullptr;
  ps->rcPaint = w->hasInvalid ? w->invalid : RECT{};
  w->hasInvalid = false;
  w->invalid = RECT{};
  ps->hdc = WindowDC(w, ps->rcPaint);
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(Mutex());
  DeleteDC(ps->hdc);
  Window* w = Find(hwnd);
  if (w && !IsRectEmpty(&ps->rcPaint)) PresentLocked(w, ps->rcPaint);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  return WindowDC(w, RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)});
}

int ReleaseDC(HWND hwnd, HDC dc) {
  if (!dc) return 0;
  std::lock_guard<std::mutex> lock(Mutex());
  DeleteDC(dc);
  if (Window* w = Find(hwnd)) PresentLocked(w, RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)});
  return 1;
}

namespace platform {

const Surface* GetWindowSurface(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* top = TopLevel(Find(hwnd), nullptr);
  return top && top->display ? &top->display->GetSurface() : nullptr;
}

int GetWindowPresentCount(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* top = TopLevel(Find(hwnd), nullptr);
  return top && top->display ? top->display->PresentCount() : 0;
}

}  // namespace platform
