// The input road: what a display reports for a top-level window becomes posted messages of the
// window that should have it. Mouse input goes to the capture window, else to the deepest
// visible child under the point; keys and text go to the focus window of the window's thread
// when it lies inside this top-level window, else to the top-level window itself. Called on any
// thread (the display's own included). Beside it, what only a display does for a window: the
// geometry the window manager gives, mouse-leave tracking, key state, the window icon, cursors
// made from pictures and input played into a window as a person would give it.
#include <deque>
#include <map>
#include <set>

#include "platform/base/clock.h"
#include "platform/base/rect.h"
#include "platform/base/text.h"
#include "platform/window/window_internal.h"

namespace platform::window_detail {
namespace {

// The deepest visible window at `p` (client coordinates of w), with p made relative to it.
Window* HitTest(Window* w, POINT* p) {  // lock held
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* child = Find(*it);
    if (!child || !child->shown || child->destroying) continue;
    const RECT& r = child->rect;
    if (p->x >= r.left && p->x < r.right && p->y >= r.top && p->y < r.bottom) {
      p->x -= r.left;
      p->y -= r.top;
      return HitTest(child, p);
    }
  }
  return w;
}

// Where `target` lies inside the top-level window `top`, or false when it is not inside it.
bool OffsetInside(Window* target, Window* top, POINT* offset) {  // lock held
  POINT off;
  if (TopLevel(target, &off) != top) return false;
  *offset = off;
  return true;
}

void PostLocked(Window* w, UINT message, WPARAM wParam, LPARAM lParam, POINT screen) {  // lock held
  if (!w || !w->queue->alive) return;
  MSG m;
  m.hwnd = w->handle;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = screen;
  w->queue->posted.push_back(m);
  w->queue->cv.notify_all();
}

// UTF-8 to code points; a broken or cut sequence gives one U+FFFD.
std::vector<std::uint32_t> CodePoints(const std::string& text) {
  std::vector<std::uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    std::uint32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    size_t taken = 1;  // the lead byte and the continuation bytes that followed it
    while (length > 1 && taken < length && i + taken < text.size() &&
           (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3F);
      ++taken;
    }
    out.push_back(length != 0 && taken == length ? cp : 0xFFFD);
    i += taken;
  }
  return out;
}

// The PC keyboard's scan code of a virtual key and whether it is one of the extended keys.
struct ScanCode {
  UINT code;
  bool extended;
};
ScanCode ScanCodeOf(UINT vk) {
  static const unsigned char kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (vk >= 'A' && vk <= 'Z') return {kLetters[vk - 'A'], false};
  if (vk >= '1' && vk <= '9') return {0x02 + (vk - '1'), false};
  if (vk == '0') return {0x0B, false};
  if (vk >= VK_F1 && vk <= VK_F1 + 9) return {0x3B + (vk - VK_F1), false};
  switch (vk) {
    case VK_F1 + 10:
      return {0x57, false};
    case VK_F1 + 11:
      return {0x58, false};
    case VK_BACK:
      return {0x0E, false};
    case VK_TAB:
      return {0x0F, false};
    case VK_RETURN:
      return {0x1C, false};
    case VK_SHIFT:
      return {0x2A, false};
    case VK_CONTROL:
      return {0x1D, false};
    case VK_MENU:
      return {0x38, false};
    case VK_ESCAPE:
      return {0x01, false};
    case VK_SPACE:
      return {0x39, false};
    case VK_PRIOR:
      return {0x49, true};
    case VK_NEXT:
      return {0x51, true};
    case VK_END:
      return {0x4F, true};
    case VK_HOME:
      return {0x47, true};
    case VK_LEFT:
      return {0x4B, true};
    case VK_UP:
      return {0x48, true};
    case VK_RIGHT:
      return {0x4D, true};
    case VK_DOWN:
      return {0x50, true};
    case VK_INSERT:
      return {0x52, true};
    case VK_DELETE:
      return {0x53, true};
    default:
      return {0, false};
  }
}

// What the input road knows of the keyboard and the pointer for the whole program. Lock held.
struct InputState {
  bool keyDown[256] = {};
  bool keyToggled[256] = {};
  bool buttonDown[4] = {};               // by button number 1..3
  HWND pointerTop = nullptr;             // the top-level window the pointer is over, null outside them all
  HWND pointerWindow = nullptr;          // the deepest window under the pointer there
  std::set<HWND> leaveTracked;           // windows that asked for one WM_MOUSELEAVE
  std::map<HWND, RECT> pendingGeometry;  // what the window manager gave, not yet taken
};
InputState& State() {
  static InputState state;
  return state;
}

// The MK_ flags of mouse messages: buttons held, Shift and Ctrl.
WPARAM MouseFlags() {  // lock held
  const InputState& s = State();
  WPARAM flags = 0;
  if (s.buttonDown[1]) flags |= MK_LBUTTON;
  if (s.buttonDown[3]) flags |= MK_RBUTTON;
  if (s.buttonDown[2]) flags |= MK_MBUTTON;
  if (s.keyDown[VK_SHIFT]) flags |= MK_SHIFT;
  if (s.keyDown[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

// One WM_MOUSELEAVE for every tracked window that `keep` is not; their tracking ends.
void PostLeavesLocked(HWND keep, Window* onlyInside) {  // lock held
  InputState& s = State();
  for (auto it = s.leaveTracked.begin(); it != s.leaveTracked.end();) {
    Window* w = Find(*it);
    POINT off;
    if (!w || w->destroying) {
      it = s.leaveTracked.erase(it);  // gone: nothing to tell
    } else if (*it != keep && (!onlyInside || OffsetInside(w, onlyInside, &off))) {
      PostLocked(w, WM_MOUSELEAVE, 0, 0, CursorPosLocked());
      it = s.leaveTracked.erase(it);
    } else {
      ++it;
    }
  }
}

void PostKeyLocked(Window* target, const DisplayInput& input) {  // lock held
  InputState& s = State();
  const UINT vk = input.virtualKey & 0xFF;
  const bool down = input.kind == DisplayInput::Kind::kKeyDown;
  const bool wasDown = s.keyDown[vk];
  s.keyDown[vk] = down;
  if (down && !wasDown) s.keyToggled[vk] = !s.keyToggled[vk];
  const bool alt = s.keyDown[VK_MENU] || (input.alt && vk != VK_MENU);
  // Alt combinations, Alt itself and F10 are system keys; with Ctrl held they are plain keys.
  const bool system = (alt || vk == VK_MENU || vk == VK_F1 + 9) && !s.keyDown[VK_CONTROL];
  ScanCode scan = ScanCodeOf(vk);
  if (input.scanCode) scan.code = input.scanCode;
  // lParam: repeat count 1, scan code, extended key, Alt held, previous key state, transition.
  DWORD lParam = 1u | (scan.code & 0xFF) << 16;
  if (scan.extended || input.extended) lParam |= 1u << 24;
  if (alt && (down || vk != VK_MENU)) lParam |= 1u << 29;
  if (!down || wasDown || input.repeat) lParam |= 1u << 30;
  if (!down) lParam |= 1u << 31;
  const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  PostLocked(target, message, vk, static_cast<LPARAM>(lParam), CursorPosLocked());
}

// Marks w and every window inside it as wholly invalid.
void InvalidateTreeLocked(Window* w) {  // lock held
  w->invalid = RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  w->hasInvalid = !IsRectEmpty(&w->invalid);
  if (w->hasInvalid) {
    w->queue->mayPaint = true;
    w->queue->cv.notify_all();
  }
  for (HWND child : w->children)
    if (Window* c = Find(child)) InvalidateTreeLocked(c);
}

}  // namespace

void ApplyDisplayGeometry(HWND hwnd) {
  RECT now{}, was{};
  {
    std::lock_guard<std::mutex> lock(Mutex());
    auto pending = State().pendingGeometry.find(hwnd);
    if (pending == State().pendingGeometry.end()) return;
    now = pending->second;
    State().pendingGeometry.erase(pending);
    Window* w = Find(hwnd);
    if (!w || w->parent || w->destroying) return;
    was = w->rect;
    if (EqualRect(&now, &was)) return;
    w->rect = now;
    if (RectWidth(now) != RectWidth(was) || RectHeight(now) != RectHeight(was)) {
      if (w->display) w->display->FollowSize(RectWidth(now), RectHeight(now));
      // The surface was cleared to its new size: the window and its children paint again.
      InvalidateTreeLocked(w);
    }
  }
  if (now.left != was.left || now.top != was.top)
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  if (RectWidth(now) != RectWidth(was) || RectHeight(now) != RectHeight(was))
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(RectWidth(now), RectHeight(now)));
}

}  // namespace platform::window_detail

namespace platform {

using namespace window_detail;

void DeliverDisplayInput(HWND topLevel, const DisplayInput& input) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* top = Find(topLevel);
  if (!top || top->parent || top->destroying) return;
  InputState& s = State();
  const POINT screen{top->rect.left + input.x, top->rect.top + input.y};
  ThreadQueue& q = *top->queue;
  // The window that keys and text go to.
  auto keyTarget = [&]() -> Window* {
    Window* focus = q.focus ? Find(q.focus) : nullptr;
    POINT off;
    return focus && OffsetInside(focus, top, &off) ? focus : top;
  };

  using Kind = DisplayInput::Kind;
  switch (input.kind) {
    case Kind::kMouseMove:
    case Kind::kButtonDown:
    case Kind::kButtonUp: {
      SetCursorPosLocked(screen);
      // What is under the pointer, whoever has the capture: that is what mouse-leave follows.
      POINT under{input.x, input.y};
      Window* hit = nullptr;
      if (under.x >= 0 && under.y >= 0 && under.x < RectWidth(top->rect) && under.y < RectHeight(top->rect))
        hit = HitTest(top, &under);
      s.pointerTop = hit ? top->handle : nullptr;
      s.pointerWindow = hit ? hit->handle : nullptr;
      PostLeavesLocked(s.pointerWindow, nullptr);

      Window* target = nullptr;
      POINT p{input.x, input.y};
      POINT off;
      if (Window* capture = q.capture ? Find(q.capture) : nullptr;
          capture && OffsetInside(capture, top, &off)) {
        target = capture;
        p.x -= off.x;
        p.y -= off.y;
      } else if (Window* other = capture ? TopLevel(capture, &off) : nullptr) {
        // The capture lies in another top-level window of the thread (a dropped list, a pop-up):
        // it still takes the input, at the point in its own client coordinates.
        target = capture;
        p.x = screen.x - other->rect.left - off.x;
        p.y = screen.y - other->rect.top - off.y;
      } else {
        target = HitTest(top, &p);
      }
      UINT message = WM_MOUSEMOVE;
      if (input.kind != Kind::kMouseMove) {
        const bool down = input.kind == Kind::kButtonDown;
        const bool doubled = down && input.clicks >= 2 && input.clicks % 2 == 0;
        const int button = input.button == 1 || input.button == 2 ? input.button : 3;
        s.buttonDown[button] = down;
        switch (button) {
          case 1:
            message = doubled ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
          case 2:
            message = doubled ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
          default:
            message = doubled ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        }
      }
      PostLocked(target, message, MouseFlags(), MAKELPARAM(p.x, p.y), screen);
      return;
    }
    case Kind::kWheel:
      // The wheel goes where the keys go, with screen coordinates, 120 a step.
      PostLocked(keyTarget(), WM_MOUSEWHEEL,
                 static_cast<WPARAM>(
                     MAKELONG(static_cast<WORD>(MouseFlags()), static_cast<WORD>(input.wheel * 120))),
                 MAKELPARAM(screen.x, screen.y), screen);
      return;
    case Kind::kKeyDown:
    case Kind::kKeyUp:
      PostKeyLocked(keyTarget(), input);
      return;
    case Kind::kText:
      for (std::uint32_t cp : CodePoints(input.text))
        PostLocked(keyTarget(), WM_CHAR, cp, 1, CursorPosLocked());
      return;
    case Kind::kClose:
      PostLocked(top, WM_CLOSE, 0, 0, CursorPosLocked());
      return;
    case Kind::kFocusGained: {
      POINT off;
      Window* focus = q.focus ? Find(q.focus) : nullptr;
      if (focus && OffsetInside(focus, top, &off)) return;
      q.focus = top->handle;
      PostLocked(top, WM_SETFOCUS, 0, 0, CursorPosLocked());
      return;
    }
    case Kind::kFocusLost: {
      // Keys held when the window lost the keyboard are released: their ups go elsewhere.
      std::fill(std::begin(s.keyDown), std::end(s.keyDown), false);
      POINT off;
      Window* focus = q.focus ? Find(q.focus) : nullptr;
      if (!focus || !OffsetInside(focus, top, &off)) return;
      q.focus = nullptr;
      PostLocked(focus, WM_KILLFOCUS, 0, 0, CursorPosLocked());
      return;
    }
    case Kind::kMouseLeave:
      if (s.pointerTop == top->handle) {
        s.pointerTop = nullptr;
        s.pointerWindow = nullptr;
      }
      PostLeavesLocked(nullptr, top);
      return;
    case Kind::kGeometry: {
      // Taken on the window's own thread, where its surface is painted; only the latest counts.
      const bool waiting = s.pendingGeometry.count(top->handle) != 0;
      s.pendingGeometry[top->handle] =
          RECT{input.x, input.y, input.x + std::max(0, input.width), input.y + std::max(0, input.height)};
      if (!waiting) PostLocked(top, WM_DISPLAY_GEOMETRY, 0, 0, CursorPosLocked());
      return;
    }
  }
}

BOOL InjectInput(HWND hwnd, const DisplayInput& input) {
  DisplayWindow* display = nullptr;
  DisplayInput in = input;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    Window* w = Find(hwnd);
    if (!w || w->destroying) return FALSE;
    POINT off;
    Window* top = TopLevel(w, &off);
    if (!top || !top->display) return FALSE;
    if (input.kind != DisplayInput::Kind::kGeometry) {
      in.x += off.x;
      in.y += off.y;
    }
    display = top->display.get();
  }
  display->Inject(in);
  return TRUE;
}

BOOL SetWindowIcon(HWND hwnd, const Surface& picture) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  Window* top = w ? TopLevel(w, nullptr) : nullptr;
  if (!top || picture.Empty()) return FALSE;
  if (top->display) top->display->SetIcon(picture);
  return TRUE;
}

HCURSOR CreateCursorFromPicture(const Surface& picture, int hotX, int hotY) {
  // Handles live as long as the program: a destroyed one shows the arrow and is never reused.
  static std::deque<HCURSOR__> cursors;
  DisplayBackend* display = GetDisplay();
  const int id = display ? display->CreatePictureCursor(picture, hotX, hotY) : 0;
  if (id == 0) return nullptr;
  std::lock_guard<std::mutex> lock(Mutex());
  cursors.push_back(HCURSOR__{static_cast<std::uintptr_t>(id)});
  return &cursors.back();
}

}  // namespace platform

using namespace platform::window_detail;

BOOL TrackMouseEvent(TRACKMOUSEEVENT* request) {
  if (!request || request->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
  std::lock_guard<std::mutex> lock(Mutex());
  InputState& s = State();
  if (request->dwFlags & TME_QUERY) {
    const bool tracked = request->hwndTrack && s.leaveTracked.count(request->hwndTrack);
    request->dwFlags = tracked ? TME_LEAVE : 0;
    return TRUE;
  }
  Window* w = Find(request->hwndTrack);
  if (!w || w->destroying) return FALSE;
  if (!(request->dwFlags & TME_LEAVE)) return TRUE;
  if (request->dwFlags & TME_CANCEL) {
    s.leaveTracked.erase(request->hwndTrack);
    return TRUE;
  }
  if (s.pointerWindow != request->hwndTrack) {
    // Not under the pointer now: it has left already.
    s.leaveTracked.erase(request->hwndTrack);
    PostLocked(w, WM_MOUSELEAVE, 0, 0, CursorPosLocked());
    return TRUE;
  }
  s.leaveTracked.insert(request->hwndTrack);
  return TRUE;
}

short GetKeyState(int virtualKey) {
  std::lock_guard<std::mutex> lock(Mutex());
  const int vk = virtualKey & 0xFF;
  return static_cast<short>((State().keyDown[vk] ? 0x8000 : 0) | (State().keyToggled[vk] ? 1 : 0));
}

short GetAsyncKeyState(int virtualKey) {
  std::lock_guard<std::mutex> lock(Mutex());
  const int vk = virtualKey & 0xFF;
  const int button = vk == VK_LBUTTON ? 1 : vk == VK_MBUTTON ? 2 : vk == VK_RBUTTON ? 3 : 0;
  if (button) return State().buttonDown[button] ? static_cast<short>(0x8000) : 0;
  return State().keyDown[vk] ? static_cast<short>(0x8000) : 0;
}

BOOL DestroyCursor(HCURSOR cursor) {
  if (!cursor) return FALSE;
  int id = 0;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (cursor->id < static_cast<std::uintptr_t>(platform::kFirstPictureCursor)) return TRUE;  // shared
    id = static_cast<int>(cursor->id);
    cursor->id = 32512;  // a destroyed cursor set again shows the arrow
  }
  if (platform::DisplayBackend* display = platform::GetDisplay()) display->DestroyPictureCursor(id);
  return TRUE;
}
