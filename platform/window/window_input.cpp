// The input road: what a display reports for a top-level window becomes posted messages of the
// window that should have it. Mouse input goes to the capture window, else to the deepest
// visible child under the point; keys and text go to the focus window of the window's thread
// when it lies inside this top-level window, else to the top-level window itself. Called on any
// thread (the display's own included).
#include "platform/base/clock.h"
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

}  // namespace
}  // namespace platform::window_detail

namespace platform {

using namespace window_detail;

void DeliverDisplayInput(HWND topLevel, const DisplayInput& input) {
  std::lock_guard<std::mutex> lock(Mutex());
  Window* top = Find(topLevel);
  if (!top || top->parent || top->destroying) return;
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
      Window* target = nullptr;
      POINT p{input.x, input.y};
      POINT off;
      if (Window* capture = q.capture ? Find(q.capture) : nullptr;
          capture && OffsetInside(capture, top, &off)) {
        target = capture;
        p.x -= off.x;
        p.y -= off.y;
      } else {
        target = HitTest(top, &p);
      }
      UINT message = WM_MOUSEMOVE;
      if (input.kind != Kind::kMouseMove) {
        const bool down = input.kind == Kind::kButtonDown;
        const bool doubled = down && input.clicks >= 2 && input.clicks % 2 == 0;
        switch (input.button) {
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
      PostLocked(target, message, 0, MAKELPARAM(p.x, p.y), screen);
      return;
    }
    case Kind::kWheel:
      // The wheel goes where the keys go, with screen coordinates, 120 a step.
      PostLocked(keyTarget(), WM_MOUSEWHEEL,
                 static_cast<WPARAM>(MAKELONG(0, static_cast<WORD>(input.wheel * 120))),
                 MAKELPARAM(screen.x, screen.y), screen);
      return;
    case Kind::kKeyDown:
      PostLocked(keyTarget(), WM_KEYDOWN, input.virtualKey, 1, CursorPosLocked());
      return;
    case Kind::kKeyUp:
      PostLocked(keyTarget(), WM_KEYUP, input.virtualKey, static_cast<LPARAM>(0xC0000001u),
                 CursorPosLocked());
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
      POINT off;
      Window* focus = q.focus ? Find(q.focus) : nullptr;
      if (!focus || !OffsetInside(focus, top, &off)) return;
      q.focus = nullptr;
      PostLocked(focus, WM_KILLFOCUS, 0, 0, CursorPosLocked());
      return;
    }
    case Kind::kMouseLeave:
      PostLocked(top, WM_MOUSELEAVE, 0, 0, CursorPosLocked());
      return;
  }
}

}  // namespace platform
