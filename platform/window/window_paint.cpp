// Paint and invalidation: each window keeps one invalid rectangle; WM_PAINT is made from it
// while the window is visible; drawing goes to the top-level window's display surface.
#include "platform/base/clock.h"
#include "platform/base/rect.h"
#include "platform/window/window_internal.h"

namespace platform::window_detail {

// A WM_PAINT for a visible window of q with an invalid area that the filter takes, parents before
// their children (a child paints over what its parent painted). It is never removed: WM_PAINT
// stays until the window is validated.
bool TakePaintLocked(ThreadQueue& q, MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (!q.mayPaint) return false;
  bool visibleInvalid = false;
  for (auto& [key, w] : Windows()) {
    if (w->queue.get() != &q || !w->hasInvalid || w->destroying || !VisibleLocked(w->handle)) continue;
    visibleInvalid = true;
    MSG m;
    m.hwnd = w->handle;
    m.message = WM_PAINT;
    if (!Matches(m, hwnd, min, max)) continue;
    // An invalid parent of the same thread that the filter takes goes first.
    Window* first = w.get();
    for (Window* p = w->parent ? Find(w->parent) : nullptr; p; p = p->parent ? Find(p->parent) : nullptr) {
      MSG pm;
      pm.hwnd = p->handle;
      pm.message = WM_PAINT;
      if (p->hasInvalid && !p->destroying && p->queue.get() == &q && Matches(pm, hwnd, min, max)) first = p;
    }
    m.hwnd = first->handle;
    m.time = GetTickCount();
    *msg = m;
    return true;
  }
  // A hidden window keeps its invalid area without a paint; it comes back into the search when it
  // or a window holding it is shown (ShowWindow marks its thread again).
  if (!visibleInvalid) q.mayPaint = false;
  return false;
}

void MarkInvalidInsideLocked(Window* w) {
  if (w->hasInvalid) w->queue->mayPaint = true;
  for (HWND h : w->children)
    if (Window* c = Find(h)) MarkInvalidInsideLocked(c);
}

void InvalidateLocked(Window* w, const RECT* rect, bool erase) {
  RECT client{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  RECT r = client;
  if (rect && !IntersectRect(&r, rect, &client)) return;
  if (IsRectEmpty(&r)) return;
  if (w->hasInvalid)
    UnionRect(&w->invalid, &w->invalid, &r);
  else
    w->invalid = r;
  w->hasInvalid = true;
  w->needErase = w->needErase || erase;
  w->queue->mayPaint = true;
  w->queue->cv.notify_all();
  for (HWND h : w->children) {
    Window* c = Find(h);
    if (!c || !c->shown || c->destroying) continue;
    RECT inChild;
    if (!IntersectRect(&inChild, &r, &c->rect)) continue;
    OffsetRect(&inChild, -c->rect.left, -c->rect.top);
    InvalidateLocked(c, &inChild, erase);
  }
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
  // Clipped to the area, the window itself and every parent, in the top-level window's pixels.
  RECT clip = area;
  RECT self{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  if (!IntersectRect(&clip, &clip, &self)) clip = RECT{};
  OffsetRect(&clip, off.x, off.y);
  POINT at = off;
  for (Window* c = w; c->parent;) {
    Window* p = Find(c->parent);
    if (!p) break;
    at.x -= c->rect.left;
    at.y -= c->rect.top;
    RECT parentArea{at.x, at.y, at.x + RectWidth(p->rect), at.y + RectHeight(p->rect)};
    if (!IntersectRect(&clip, &clip, &parentArea)) clip = RECT{};
    c = p;
  }
  return platform::CreateSurfaceDC(&top->display->GetSurface(), off, clip);
}

}  // namespace

}  // namespace platform::window_detail

using namespace platform::window_detail;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  InvalidateLocked(w, rect, erase != FALSE);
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
    w->needErase = false;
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
  std::vector<HWND> children;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    needs = w->hasInvalid && VisibleLocked(hwnd);
    children = w->children;
  }
  if (needs) SendMessage(hwnd, WM_PAINT, 0, 0);
  for (HWND child : children) UpdateWindow(child);  // then what lies over it
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) return nullptr;
  bool erase = false;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    *ps = PAINTSTRUCT{};
    if (!w) return nullptr;
    ps->rcPaint = w->hasInvalid ? w->invalid : RECT{};
    erase = w->needErase;
    w->hasInvalid = false;
    w->needErase = false;
    w->invalid = RECT{};
    ps->hdc = WindowDC(w, ps->rcPaint);
  }
  // The background first: fErase tells the painter that nobody erased it.
  ps->fErase =
      erase && !SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? TRUE : FALSE;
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
  if (hwnd == GetDesktopWindow()) return platform::window_detail::DesktopDC();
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
