// A window's data beside the registry's core: text, styles and id, enabling, placement through
// WM_WINDOWPOSCHANGING, the child list as the tab order, mouse-leave tracking, key state, and the
// light theme's system colours and metrics.
#include <algorithm>
#include <array>
#include <atomic>

#include "platform/base/rect.h"
#include "platform/window/menu.h"
#include "platform/window/window_internal.h"
#include "platform/window/work_area.h"

namespace platform::window_detail {

// Walks from w up through its parents and answers false at the first disabled one, so a child with
// a clean style still counts as disabled inside a disabled dialog. A null w, or a parent handle
// that no longer resolves, ends the walk as enabled. The caller must hold Mutex(), because nothing
// here takes it.
bool EnabledLocked(Window* w) {
  for (; w; w = w->parent ? Find(w->parent) : nullptr)
    if (w->style & WS_DISABLED) return false;
  return true;
}

}  // namespace platform::window_detail

using namespace platform::window_detail;

namespace {

// The longest prefix of text that fits in `bytes` bytes without cutting a UTF-8 character.
size_t CutAtCharacter(const std::string& text, size_t bytes) {
  // Covers the whole-text case first, so the loop below can read text[bytes] without running past
  // the end.
  if (bytes >= text.size()) return text.size();
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  // UTF-8 continuation bytes have the form 10xxxxxx, so stepping back over them lands on the start
  // of a character. With "aé" (61 C3 A9) and bytes = 2, text[2] is A9, so bytes drops to 1;
  // text[1] is C3, a lead byte, and the result is just "a".
  return bytes;
}

}  // namespace

// Goes through WM_SETTEXT rather than writing the text directly, so the window's own procedure can
// handle or replace it. A null text is sent as an empty string, and TRUE means only that the
// window existed, whatever the handler answered.
BOOL SetWindowText(HWND hwnd, const char* text) {
  if (!IsWindow(hwnd)) return FALSE;
  SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  return TRUE;
}

namespace platform::window_detail {
// DefWindowProc's WM_SETTEXT: the text is kept, and a top-level window's title follows it.
void StoreWindowText(HWND hwnd, const char* text) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return;
  w->text = text ? text : "";
  if (w->display) w->display->SetTitle(w->text);
}
}  // namespace platform::window_detail

// Returns a copy made under the lock, so the caller may keep using it after the text changes or
// the window goes. An unknown window gives an empty string.
std::string platform::GetWindowTextString(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  return w ? w->text : std::string();
}

// Copies at most size - 1 bytes and always terminates them; the return value leaves the terminator
// out. It can be less than size - 1 even for a longer text, since a character is never split: "aé"
// into a 3-byte buffer gives "a" and 1. A null or empty buffer is left untouched.
int GetWindowText(HWND hwnd, char* out, int size) {
  if (!out || size <= 0) return 0;
  const std::string text = platform::GetWindowTextString(hwnd);
  const size_t n = CutAtCharacter(text, static_cast<size_t>(size - 1));
  std::copy_n(text.data(), n, out);
  out[n] = '\0';
  return static_cast<int>(n);
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(platform::GetWindowTextString(hwnd).size()); }

// Zero is the answer for an unknown window and an unknown index as well as for a value that is
// really zero, so callers can't tell these apart.
LONG GetWindowLong(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      // WS_VISIBLE is taken from shown, whatever the stored style says, and WS_MAXIMIZE is added
      // while zoomed is set.
      return static_cast<LONG>((w->style & ~WS_VISIBLE) | (w->shown ? WS_VISIBLE : 0) |
                               (w->zoomed ? WS_MAXIMIZE : 0));
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    case GWLP_ID:
      return w->id;
    default:
      return 0;
  }
}

// Changes the stored value under the lock but only notes what else must follow. WM_ENABLE and
// ShowWindow come after the lock is released, because a handler may call back into functions that
// take the same non-recursive mutex.
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  bool enableChanged = false;
  bool enabled = false;
  bool showChanged = false;
  LONG old = 0;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (index) {
      case GWL_STYLE: {
        old = static_cast<LONG>((w->style & ~WS_VISIBLE) | (w->shown ? WS_VISIBLE : 0));
        const DWORD style = static_cast<DWORD>(value);
        enableChanged = ((w->style ^ style) & WS_DISABLED) != 0;
        enabled = !(style & WS_DISABLED);
        if (enableChanged && w->display) w->display->SetEnabled(enabled);
        // Compared with shown, not with the old style, as the visible bit is never kept in the
        // style stored here. The flag itself is left for ShowWindow to change.
        showChanged = ((style & WS_VISIBLE) != 0) != w->shown;
        // A window stays a child or not, whatever the new style says.
        w->style = (style & ~(WS_VISIBLE | WS_CHILD)) | (w->style & WS_CHILD);
        break;
      }
      case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        break;
      case GWLP_ID:
        old = w->id;
        w->id = value;
        break;
      default:
        return 0;
    }
  }
  if (enableChanged) SendMessage(hwnd, WM_ENABLE, enabled ? 1 : 0, 0);
  if (showChanged) ShowWindow(hwnd, (value & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
  return old;
}

// Returns whether the window was disabled before the call, not whether the call succeeded; FALSE
// therefore also covers an unknown window.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // Already in the wanted state: no repaint and no WM_ENABLE. Enabling an enabled window
    // compares false with !TRUE, finds them equal and returns FALSE.
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
    if (w->display) w->display->SetEnabled(enable != FALSE);
    InvalidateLocked(w, nullptr, true);
    // This is the queue of the window's own thread, which needn't be the calling one. A disabled
    // window must not go on holding the mouse capture there.
    ThreadQueue& q = *w->queue;
    if (!enable && q.capture == hwnd) q.capture = nullptr;
  }
  SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  // Runs after WM_ENABLE, so a handler that has already moved the focus elsewhere keeps its
  // choice. GetFocus and SetFocus take the mutex themselves and so must stay outside the block
  // above.
  if (!enable && GetFocus() == hwnd) SetFocus(nullptr);
  return wasDisabled ? TRUE : FALSE;
}

// Looks at the window's own style only; EnabledLocked is the one that takes parents into account.
BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Works in three stages: fill in the proposed placement under the lock, let the window amend it
// through WM_WINDOWPOSCHANGING with the lock released, then store and announce the result. Moving
// a 100x50 window from (10, 10) to (30, 10) sets moved but not resized, so WM_WINDOWPOSCHANGED and
// WM_MOVE follow, without WM_SIZE.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WINDOWPOS pos;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // The current values replace the ignored arguments, so the handler sees a complete placement
    // and the later comparison finds no change unless the handler makes one.
    if (flags & SWP_NOMOVE) {
      x = w->rect.left;
      y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      cx = RectWidth(w->rect);
      cy = RectHeight(w->rect);
    }
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  }
  pos.hwnd = hwnd;
  pos.hwndInsertAfter = insertAfter;
  pos.x = x;
  pos.y = y;
  pos.cx = cx;
  pos.cy = cy;
  pos.flags = flags;
  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));  // its changes hold
  // Negative sizes become zero here, after the handler has had its say, so the stored rectangle
  // never has its right edge left of its left edge or its bottom above its top.
  const int width = std::max(0, pos.cx), height = std::max(0, pos.cy);
  bool moved = false, resized = false;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    // Looked up again because the handler ran without the lock and may have destroyed the window;
    // the earlier pointer can't be reused.
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    const RECT old = w->rect;
    moved = old.left != pos.x || old.top != pos.y;
    resized = RectWidth(old) != width || RectHeight(old) != height;
    w->rect = RECT{pos.x, pos.y, pos.x + width, pos.y + height};
    if (w->display) {
      if (moved) w->display->SetPosition(pos.x, pos.y);
      if (resized) w->display->SetSize(width, height);
    }
    if ((moved || resized) && !(pos.flags & SWP_NOREDRAW)) {
      // The parent repaints the area the child used to cover, otherwise its old picture would
      // remain there. The child's rect is in the parent's coordinates, so old can be passed on as
      // it is.
      if (w->parent && w->shown)
        if (Window* p = Find(w->parent)) InvalidateLocked(p, &old, true);
      InvalidateLocked(w, nullptr, true);
    } else if (resized && w->display) {
      InvalidateLocked(w, nullptr, true);  // a resized surface was cleared
    }
  }
  // The flags are read from pos, so the handler can also add or drop showing and hiding. Both
  // calls come before the change messages, whose handlers thus find the visibility already
  // settled.
  if (pos.flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (pos.flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (moved || resized) SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(pos.x, pos.y));
  if (resized) SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  return TRUE;
}

BOOL IsZoomed(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  return w && w->zoomed && !w->iconic ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  return w && w->iconic ? TRUE : FALSE;
}

// A window is not its own child, and a null parent has no children; both are answered before the
// tree is searched.
BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (!parent || parent == hwnd) return FALSE;
  return IsSelfOrChild(hwnd, parent) ? TRUE : FALSE;
}

// Siblings are found through the parent's child list, so GW_HWNDNEXT and GW_HWNDPREV give null for
// a window without a parent, and also at either end of the list, with no wrapping.
HWND GetWindow(HWND hwnd, UINT command) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  switch (command) {
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER:
      return w->owner;
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      Window* p = w->parent ? Find(w->parent) : nullptr;
      if (!p) return nullptr;
      auto it = std::find(p->children.begin(), p->children.end(), hwnd);
      if (it == p->children.end()) return nullptr;
      // The iterator is advanced before it is compared with the end, so the last child yields null
      // instead of being read past.
      if (command == GW_HWNDNEXT) return ++it == p->children.end() ? nullptr : *it;
      return it == p->children.begin() ? nullptr : *--it;
    }
    default:
      return nullptr;
  }
}

HWND GetOwner(HWND hwnd) { return GetWindow(hwnd, GW_OWNER); }

// Searches direct children only, in list order, so the first of several with the same id wins.
// Children being destroyed are passed over, which lets a new control take over an id at once.
HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(dialog);
  if (!w) return nullptr;
  for (HWND child : w->children)
    if (Window* c = Find(child); c && c->id == id && !c->destroying) return child;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return GetWindowLong(hwnd, GWLP_ID); }

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowText(item, text) : FALSE;
}

// Collects the direct children that can take a tab stop now (shown, enabled, WS_TABSTOP, not being
// destroyed) and steps through them circularly in child-list order. Null means that there are
// none; a sole stop is its own neighbour.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* d = Find(dialog);
  if (!d) return nullptr;
  std::vector<HWND> stops;
  for (HWND child : d->children) {
    Window* c = Find(child);
    if (c && !c->destroying && c->shown && !(c->style & WS_DISABLED) && (c->style & WS_TABSTOP))
      stops.push_back(child);
  }
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  // A control that is null, hidden, disabled or no tab stop has no position to step from, so the
  // search starts at the matching end.
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  const size_t i = static_cast<size_t>(it - stops.begin());
  const size_t n = stops.size();
  // Adding n before taking 1 away keeps the unsigned index from going below zero: with three
  // stops, going back from 0 gives (0 + 3 - 1) % 3 = 2, and going on from 2 gives 3 % 3 = 0.
  return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

namespace {
// The shown top-level window that holds hwnd comes to the front with its dialogs and takes the
// keyboard, through its display (nothing happens without one). False for an unknown window.
BOOL ActivateTopLevel(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  std::lock_guard<std::mutex> lock(Mutex());
  Window* top = TopLevel(Find(hwnd), nullptr);
  if (top && top->shown && top->display) top->display->Activate();
  return TRUE;
}
}  // namespace

BOOL SetForegroundWindow(HWND hwnd) { return ActivateTopLevel(hwnd); }

BOOL BringWindowToTop(HWND hwnd) {
  // A child keeps its place among its siblings: children are painted in creation order.
  if (GetParent(hwnd)) return IsWindow(hwnd);
  return ActivateTopLevel(hwnd);
}

// Derived from the calling thread's focus rather than stored: the top-level window around the
// focus, or the main window when this thread has none.
HWND GetActiveWindow() {
  HWND focus = GetFocus();
  return focus ? GetTopLevelWindow(focus) : GetMainWindow();
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, void*, UINT flags) {
  if (!IsWindow(hwnd)) return FALSE;
  // Invalidation comes first so that an RDW_UPDATENOW in the same call paints the area just added.
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}

// Finds a shown top-level window containing the point, then goes down to the deepest shown child
// under it. Disabled windows are not skipped, so they can be returned too.
HWND WindowFromPoint(POINT p) {
  std::lock_guard<std::mutex> lock(Mutex());
  for (auto& [key, w] : Windows()) {
    if (w->parent || !w->shown || w->destroying) continue;
    if (!PtInRect(&w->rect, p)) continue;
    Window* hit = w.get();
    POINT local{p.x - w->rect.left, p.y - w->rect.top};
    // Each pass goes one level down and ends when no child holds the point. For a window at (100,
    // 50), the point (110, 60) becomes local (10, 10); a child at (4, 4) containing it makes that
    // (6, 6), ready for the child's own children.
    for (bool descended = true; descended;) {
      descended = false;
      // Children are tried last to first because later ones are painted over earlier ones, so the
      // topmost is hit.
      for (auto it = hit->children.rbegin(); it != hit->children.rend(); ++it) {
        Window* c = Find(*it);
        if (!c || !c->shown || c->destroying || !PtInRect(&c->rect, local)) continue;
        local.x -= c->rect.left;
        local.y -= c->rect.top;
        hit = c;
        descended = true;
        break;
      }
    }
    return hit->handle;
  }
  return nullptr;
}

// --- The light theme -------------------------------------------------------------------------

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
    case COLOR_MENU:  // not the 3-D face: menus look flat
      return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_MENUTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT:
      return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
      return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT:
      return RGB(255, 255, 255);
    case COLOR_BTNFACE:
      return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
      return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
      return RGB(109, 109, 109);
    case COLOR_BTNHIGHLIGHT:
      return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW:
      return RGB(105, 105, 105);
    case COLOR_3DLIGHT:
      return RGB(227, 227, 227);
    case COLOR_INFOBK:
      return RGB(255, 255, 225);
    case COLOR_HOTLIGHT:
      return RGB(0, 102, 204);
    default:
      return 0;
  }
}

// Brushes are made on first use and then kept, so repeated calls for an index return the same
// handle. The cache has its own lock, apart from the window registry's.
HBRUSH GetSysColorBrush(int index) {
  static std::mutex lock;
  static std::array<HBRUSH, 32> brushes{};
  // GetSysColor answers 0 both for black and for an index it doesn't know, so the four truly black
  // entries are named here; any other 0 means unknown and gives null. The range test must come
  // first, as it also guards the array index.
  if (index < 0 || index >= 32 ||
      (GetSysColor(index) == 0 && index != COLOR_WINDOWTEXT && index != COLOR_MENUTEXT &&
       index != COLOR_BTNTEXT && index != COLOR_INFOTEXT))
    return nullptr;
  std::lock_guard<std::mutex> guard(lock);
  if (!brushes[static_cast<size_t>(index)]) {
    HBRUSH b = CreateSolidBrush(GetSysColor(index));
    b->stock = true;  // shared by everyone: DeleteObject leaves it
    brushes[static_cast<size_t>(index)] = b;
  }
  return brushes[static_cast<size_t>(index)];
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      SIZE screen{1024, 768};
      if (platform::DisplayBackend* display = platform::GetDisplay()) screen = display->GetScreenSize();
      // One unusable dimension discards both: a display reporting 1920x0 gives 1024x768, not
      // 1920x768.
      if (screen.cx <= 0 || screen.cy <= 0) screen = SIZE{1024, 768};
      return index == SM_CXSCREEN ? screen.cx : screen.cy;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return 19;
    default:
      return 0;
  }
}

// For SPI_GETWORKAREA size is not checked, so out must point to a RECT. For
// SPI_GETNONCLIENTMETRICS size must match the structure exactly; the fields other than lfMenuFont
// are left zero.
BOOL SystemParametersInfo(UINT action, UINT size, void* out, UINT /*flags*/) {
  if (action == SPI_GETWORKAREA && out) {
    // No task bar here: the work area is the whole screen.
    *static_cast<RECT*>(out) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  if (action != SPI_GETNONCLIENTMETRICS || !out || size != sizeof(NONCLIENTMETRICS)) return FALSE;
  auto* metrics = static_cast<NONCLIENTMETRICS*>(out);
  *metrics = NONCLIENTMETRICS{};
  GetObject(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &metrics->lfMenuFont);
  return TRUE;
}

// Draws on a copy, so the caller's rectangle stays as it was. Only the sides named in flags are
// drawn.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (!dc || !rect) return FALSE;
  RECT r = *rect;
  // Two rings, the outer then the inner; each gives its top-left and bottom-right colours.
  const COLORREF shadow = GetSysColor(COLOR_3DSHADOW), light = GetSysColor(COLOR_3DHILIGHT);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), soft = GetSysColor(COLOR_3DLIGHT);
  struct Ring {
    UINT raised, sunken;
    COLORREF raisedTopLeft, raisedBottomRight, sunkenTopLeft, sunkenBottomRight;
  } const rings[] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, soft, dark, shadow, light},
                     {BDR_RAISEDINNER, BDR_SUNKENINNER, light, shadow, dark, soft}};
  for (const Ring& ring : rings) {
    // A ring not asked for is skipped without shrinking r, so an inner ring alone lies on the
    // rectangle's outermost pixels. If both its bits are set, raised wins.
    if (!(edge & (ring.raised | ring.sunken))) continue;
    const bool raised = (edge & ring.raised) != 0;
    const COLORREF topLeft = raised ? ring.raisedTopLeft : ring.sunkenTopLeft;
    const COLORREF bottomRight = raised ? ring.raisedBottomRight : ring.sunkenBottomRight;
    auto line = [&](RECT l, COLORREF c) {
      HBRUSH b = CreateSolidBrush(c);
      FillRect(dc, &l, b);
      DeleteObject(b);
    };
    if (flags & BF_TOP) line(RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    if (flags & BF_LEFT) line(RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    // Bottom and right are drawn after top and left, so they own the top-right and bottom-left
    // corner pixels they share.
    if (flags & BF_BOTTOM) line(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    if (flags & BF_RIGHT) line(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    // Only drawn sides move inwards: with all four, (0, 0, 10, 10) becomes (1, 1, 9, 9) for the
    // inner ring, while an undrawn side lets the inner lines run to the edge.
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
  }
  return TRUE;
}
