// Buttons: push (and default) buttons, check boxes and owner-drawn buttons. A click is a press and
// a release inside the button; it tells the parent BN_CLICKED. Owner-drawn buttons ask their
// parent to draw them (WM_DRAWITEM with their state).
#include "platform/controls/controls_internal.h"

namespace platform::controls_detail {

namespace {

DWORD Type(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK; }
bool IsCheckBox(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX; }

// The check flips before the parent hears BN_CLICKED, so a handler that asks BM_GETCHECK gets the
// new value. Only BS_AUTOCHECKBOX flips by itself; with BS_CHECKBOX the mark changes when
// BM_SETCHECK is sent. The handler may destroy the button, so Notify stays last.
void Click(HWND hwnd) {
  if (Type(hwnd) == BS_AUTOCHECKBOX) {
    ControlState& s = State(hwnd);
    s.check = s.check ? 0 : 1;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  Notify(hwnd, BN_CLICKED);
}

// Paints from the back forwards: the face, the frame over its edges, the focus dots, then the
// text, which moves one pixel right and down while pressed.
void PaintPush(HWND hwnd, HDC dc, const RECT& r, const ControlState& s, bool focused, bool enabled) {
  const DWORD type = Type(hwnd);
  const bool isDefault = type == BS_DEFPUSHBUTTON;
  HBRUSH face = CreateSolidBrush(s.pressed ? RGB(204, 228, 247) : RGB(225, 225, 225));
  FillRect(dc, &r, face);
  DeleteObject(face);
  // The frame: blue for the default or focused button, grey otherwise; two pixels for the default.
  const COLORREF frame = !enabled                              ? RGB(191, 191, 191)
                         : (isDefault || focused || s.pressed) ? RGB(0, 120, 215)
                                                               : RGB(173, 173, 173);
  HBRUSH frameBrush = CreateSolidBrush(frame);
  const int width = isDefault && enabled ? 2 : 1;
  // Four strips make the frame, as FillRect leaves out the right and bottom edge. With a 75 by 23
  // button and width 2, the bottom strip covers rows 21 and 22.
  RECT edges[] = {{r.left, r.top, r.right, r.top + width},
                  {r.left, r.bottom - width, r.right, r.bottom},
                  {r.left, r.top, r.left + width, r.bottom},
                  {r.right - width, r.top, r.right, r.bottom}};
  for (const RECT& e : edges) FillRect(dc, &e, frameBrush);
  DeleteObject(frameBrush);
  if (focused && enabled) {  // a dotted line inside the frame
    HBRUSH dot = CreateSolidBrush(RGB(0, 0, 0));
    // Steps of 2 leave every other pixel bare. In a button 75 pixels wide from 0, the dots sit at
    // x = 3, 5 and so on up to 71.
    for (int x = r.left + 3; x < r.right - 3; x += 2) {
      RECT a{x, r.top + 3, x + 1, r.top + 4}, b{x, r.bottom - 4, x + 1, r.bottom - 3};
      FillRect(dc, &a, dot);
      FillRect(dc, &b, dot);
    }
    for (int y = r.top + 3; y < r.bottom - 3; y += 2) {
      RECT a{r.left + 3, y, r.left + 4, y + 1}, b{r.right - 4, y, r.right - 3, y + 1};
      FillRect(dc, &a, dot);
      FillRect(dc, &b, dot);
    }
    DeleteObject(dot);
  }
  const std::string text = GetWindowTextString(hwnd);
  RECT tr = r;
  if (s.pressed) OffsetRect(&tr, 1, 1);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  DrawText(dc, text.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintCheck(HWND hwnd, HDC dc, const RECT& r, const ControlState& s, bool focused, bool enabled) {
  // The parent may choose the background brush; without an answer the system's face colour is
  // used. The brush was not created here, so it is not deleted here.
  HBRUSH back = AskParent(hwnd, dc, WM_CTLCOLORSTATIC);
  if (!back) back = GetSysColorBrush(COLOR_3DFACE);
  FillRect(dc, &r, back);
  const int box = 13;
  // Centres the box: in a button 20 pixels high, (20 - 13) / 2 leaves 3 rows above and 4 below.
  const int top = r.top + (RectHeight(r) - box) / 2;
  RECT outer{r.left, top, r.left + box, top + box};
  HBRUSH frame = CreateSolidBrush(enabled ? RGB(51, 51, 51) : RGB(191, 191, 191));
  FillRect(dc, &outer, frame);
  DeleteObject(frame);
  RECT inner{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
  HBRUSH white = CreateSolidBrush(s.pressed ? RGB(204, 228, 247) : RGB(255, 255, 255));
  FillRect(dc, &inner, white);
  DeleteObject(white);
  if (s.check) {  // a tick of two strokes, three pixels thick
    HPEN pen = CreatePen(PS_SOLID, 1, enabled ? RGB(0, 0, 0) : RGB(160, 160, 160));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int t = 0; t < 3; ++t) {
      MoveToEx(dc, outer.left + 3, outer.top + 5 + t, nullptr);
      LineTo(dc, outer.left + 5, outer.top + 7 + t);
      LineTo(dc, outer.left + 10, outer.top + 2 + t);
    }
    // The old pen goes back first, as a pen must not be deleted while it is selected into a DC.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  const std::string text = GetWindowTextString(hwnd);
  RECT tr{r.left + box + 4, r.top, r.right, r.bottom};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  DrawText(dc, text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (focused && enabled) {
    SIZE extent{};
    GetTextExtentPoint32(dc, text.c_str(), -1, &extent);
    // y is the lower edge of the centred text, so the dots underline it: text 14 high in a button
    // 20 high gives (20 + 14) / 2 = 17.
    const int y = r.top + (RectHeight(r) + extent.cy) / 2;
    HBRUSH dot = CreateSolidBrush(RGB(0, 0, 0));
    for (int x = tr.left; x < tr.left + extent.cx && x < r.right; x += 2) {
      RECT d{x, y, x + 1, y + 1};
      FillRect(dc, &d, dot);
    }
    DeleteObject(dot);
  }
}

void PaintButton(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  ControlState& s = State(hwnd);
  const bool focused = GetFocus() == hwnd;
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  SelectObject(dc, FontOf(hwnd));
  const DWORD type = Type(hwnd);
  if (type == BS_OWNERDRAW) {
    // item lives on the stack and is good only during the SendMessage below; the parent draws into
    // hDC before EndPaint closes it. Without a parent nothing is drawn.
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (s.pressed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) |
                     (enabled ? 0 : ODS_DISABLED) | (s.check ? ODS_CHECKED : 0);
    item.hwndItem = hwnd;
    item.hDC = dc;
    item.rcItem = r;
    if (HWND parent = GetParent(hwnd))
      SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  } else if (IsCheckBox(type)) {
    PaintCheck(hwnd, dc, r, s, focused, enabled);
  } else {
    AskParent(hwnd, dc, WM_CTLCOLORBTN);
    PaintPush(hwnd, dc, r, s, focused, enabled);
  }
  EndPaint(hwnd, &ps);
}

// A repaint is asked for only on a real change, so mouse moves and repeated key presses that
// change nothing cost no painting.
void SetPressed(HWND hwnd, bool pressed) {
  ControlState& s = State(hwnd);
  if (s.pressed == pressed) return;
  s.pressed = pressed;
  InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // When CommonMessage returns true, its result is the answer and the cases below never see the
  // message.
  if (CommonMessage(hwnd, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_PAINT:
      PaintButton(hwnd);
      return 0;
    case WM_GETDLGCODE: {
      const DWORD type = Type(hwnd);
      UINT code = DLGC_BUTTON;
      if (type == BS_DEFPUSHBUTTON) code |= DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) code |= DLGC_UNDEFPUSHBUTTON;
      return code;
    }
    // A fast second press arrives as a double click and must count as a press too, or quick clicks
    // would be lost. The capture keeps moves and the release coming when the pointer leaves the
    // button.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      SetCapture(hwnd);
      State(hwnd).tracking = true;
      SetPressed(hwnd, true);
      return 0;
    case WM_MOUSEMOVE:
      if (State(hwnd).tracking) {
        RECT r;
        GetClientRect(hwnd, &r);
        // Dragging out lifts the button and dragging back presses it again, so the place of the
        // release decides.
        SetPressed(hwnd, PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE);
      }
      return 0;
    case WM_LBUTTONUP: {
      ControlState& s = State(hwnd);
      // Read before the lines below clear both flags; a press dragged out before the release gives
      // no click.
      const bool wasPressed = s.tracking && s.pressed;
      s.tracking = false;
      SetPressed(hwnd, false);
      if (GetCapture() == hwnd) ReleaseCapture();
      if (wasPressed) Click(hwnd);  // may destroy the button: nothing after this
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the press is dropped with no click.
      if (reinterpret_cast<HWND>(lParam) != hwnd) {
        State(hwnd).tracking = false;
        SetPressed(hwnd, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SetPressed(hwnd, true);
      return 0;
    case WM_KEYUP:
      // The space bar clicks on its release, and only while the button is still pressed.
      if (wParam == VK_SPACE && State(hwnd).pressed) {
        SetPressed(hwnd, false);
        Click(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) Click(hwnd);
      return 0;
    case BM_GETCHECK:
      return State(hwnd).check;
    case BM_SETCHECK: {
      ControlState& s = State(hwnd);
      // Any value but BST_CHECKED clears the mark. No BN_CLICKED is sent, so a parent may do this
      // inside its own click handler without a loop.
      const int check = wParam == BST_CHECKED ? 1 : 0;
      if (s.check != check) {
        s.check = check;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case BM_GETSTATE: {
      ControlState& s = State(hwnd);
      return (s.check ? BST_CHECKED : 0) | (s.pressed ? BST_PUSHED : 0) |
             (GetFocus() == hwnd ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
      // Changes the pressed look alone: no tracking starts and the parent is not told.
      SetPressed(hwnd, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
      // Swaps the low 8 bits and keeps the rest: 0x50010001 with wParam 0 becomes 0x50010000.
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFu) | (wParam & 0xFF)));
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::controls_detail
