// Tooltips: tools are areas of windows; the window relays its mouse messages, and a tip appears
// below the pointer (above it where the screen has no room below) when it rests over a tool for a
// moment; it goes on a press, a key, leaving, or when the tool's window no longer shows: the window
// layer tells the windows a top-level window owns (the tip, made with the tool's window or one in
// the same top-level window as its parent) when it or a window inside it hides or goes.
#include <algorithm>

#include "platform/base/keep_inside.h"
#include "platform/controls/controls_internal.h"
#include "platform/window/owned_hidden.h"

namespace platform::controls_detail {

namespace {

constexpr UINT_PTR kShowTimer = 1;
// The tip's top edge below the pointer, or its bottom edge above it.
constexpr int kBelowPointer = 20;
constexpr int kAbovePointer = 2;

Tool* FindTool(ControlState& s, HWND hwnd, UINT_PTR id) {
  for (Tool& t : s.tools)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}

Tool* ToolAt(ControlState& s, HWND hwnd, POINT p) {
  for (Tool& t : s.tools) {
    if (t.hwnd != hwnd) continue;
    RECT r = t.rect;
    if (t.wholeWindow) GetClientRect(hwnd, &r);
    if (PtInRect(&r, p)) return &t;
  }
  return nullptr;
}

void Hide(HWND tip) {
  ControlState& s = State(tip);
  KillTimer(tip, kShowTimer);
  s.waiting = false;
  if (IsWindowVisible(tip)) ShowWindow(tip, SW_HIDE);
}

void Show(HWND tip) {
  ControlState& s = State(tip);
  Tool* tool = FindTool(s, s.hoverWindow, s.hoverId);
  if (!tool || !s.active || tool->text.empty() || !IsWindowVisible(tool->hwnd)) return;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, FontOf(tip));
  RECT text{0, 0, s.maxWidth > 0 ? s.maxWidth : 4096, 0};
  DrawText(dc, tool->text.c_str(), -1, &text, DT_CALCRECT | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  DeleteDC(dc);
  POINT at;
  GetCursorPos(&at);
  const SIZE size{RectWidth(text) + 8, RectHeight(text) + 6};
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  POINT corner{at.x, at.y + kBelowPointer};
  if (corner.y + size.cy > screen.bottom) corner.y = at.y - kAbovePointer - size.cy;
  corner = KeepBoxInside(corner, size, screen);
  SetWindowText(tip, tool->text.c_str());
  SetWindowPos(tip, HWND_TOPMOST, corner.x, corner.y, size.cx, size.cy, SWP_NOACTIVATE);
  ShowWindow(tip, SW_SHOWNA);
  InvalidateRect(tip, nullptr, TRUE);
}

void Relay(HWND tip, const MSG* msg) {
  if (!msg) return;
  ControlState& s = State(tip);
  if (msg->message == WM_MOUSEMOVE) {
    Tool* tool = ToolAt(s, msg->hwnd, POINT{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)});
    if (tool && tool->hwnd == s.hoverWindow && tool->id == s.hoverId && (s.waiting || IsWindowVisible(tip)))
      return;
    Hide(tip);
    s.hoverWindow = tool ? tool->hwnd : nullptr;
    s.hoverId = tool ? tool->id : 0;
    if (tool && s.active) {
      s.waiting = true;
      SetTimer(tip, kShowTimer, kTooltipDelayMs, nullptr);
    }
    return;
  }
  if ((msg->message >= WM_LBUTTONDOWN && msg->message <= WM_MOUSELAST) || msg->message == WM_MOUSELEAVE ||
      (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)) {
    Hide(tip);
    s.hoverWindow = nullptr;
  }
}

void PaintTooltip(HWND tip) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(tip, &ps);
  RECT r;
  GetClientRect(tip, &r);
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
  FillRect(dc, &r, back);
  DeleteObject(back);
  HBRUSH frame = CreateSolidBrush(RGB(118, 118, 118));
  RECT edges[] = {{r.left, r.top, r.right, r.top + 1},
                  {r.left, r.bottom - 1, r.right, r.bottom},
                  {r.left, r.top, r.left + 1, r.bottom},
                  {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& e : edges) FillRect(dc, &e, frame);
  DeleteObject(frame);
  SelectObject(dc, FontOf(tip));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  RECT text{r.left + 4, r.top + 3, r.right - 4, r.bottom - 3};
  const std::string t = GetWindowTextString(tip);
  DrawText(dc, t.c_str(), -1, &text, State(tip).maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  EndPaint(tip, &ps);
}

}  // namespace

LRESULT TooltipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (CommonMessage(hwnd, message, wParam, lParam, &result)) return result;
  ControlState& s = State(hwnd);
  switch (message) {
    case WM_PAINT:
      PaintTooltip(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kShowTimer) {
        KillTimer(hwnd, kShowTimer);
        s.waiting = false;
        Show(hwnd);
      }
      return 0;
    case WM_OWNEDWINDOWHIDDEN: {
      // A pop-up hidden by a click on one of its tools sends the tool nothing more: its tip goes
      // all the same.
      const Tool* tool = FindTool(s, s.hoverWindow, s.hoverId);
      if (!tool || !IsWindowVisible(tool->hwnd)) {
        Hide(hwnd);
        s.hoverWindow = nullptr;
      }
      return 0;
    }
    case TTM_ADDTOOL: {
      const auto* ti = reinterpret_cast<const TOOLINFO*>(lParam);
      if (!ti || !IsWindow(ti->hwnd) || FindTool(s, ti->hwnd, ti->uId)) return FALSE;
      Tool tool;
      tool.hwnd = ti->hwnd;
      tool.id = ti->uId;
      tool.wholeWindow = (ti->uFlags & TTF_IDISHWND) != 0;
      tool.rect = ti->rect;
      tool.text = ti->lpszText ? ti->lpszText : "";
      s.tools.push_back(std::move(tool));
      return TRUE;
    }
    case TTM_UPDATETIPTEXT: {
      const auto* ti = reinterpret_cast<const TOOLINFO*>(lParam);
      if (!ti) return 0;
      if (Tool* tool = FindTool(s, ti->hwnd, ti->uId)) tool->text = ti->lpszText ? ti->lpszText : "";
      return 0;
    }
    case TTM_GETTEXT: {
      const auto* ti = reinterpret_cast<const TOOLINFO*>(lParam);
      auto* out = reinterpret_cast<std::string*>(wParam);
      if (ti && out)
        if (Tool* tool = FindTool(s, ti->hwnd, ti->uId)) *out = tool->text;
      return 0;
    }
    case TTM_ACTIVATE:
      s.active = wParam != 0;
      if (!s.active) Hide(hwnd);
      return 0;
    case TTM_RELAYEVENT:
      Relay(hwnd, reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      const int old = s.maxWidth;
      s.maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(s.tools.size());
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::controls_detail
