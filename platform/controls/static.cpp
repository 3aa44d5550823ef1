// Static controls: text (left, centred or right, wrapped), an icon or a picture. The parent
// chooses the colours (WM_CTLCOLORSTATIC; a hollow brush leaves its background showing). With
// SS_NOTIFY a click tells the parent STN_CLICKED.
#include "platform/controls/controls_internal.h"

namespace platform::controls_detail {

namespace {

// Paints a static control and answers its messages, with the icon and bitmap handles kept in the
// window's ControlState. The set messages swap a handle, invalidate the window and return the old
// handle; the style's type bits then decide which of icon, bitmap or text is painted. Messages
// pass through CommonMessage before the control's own switch sees them.
void PaintStatic(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  const DWORD type = style & SS_TYPEMASK;
  SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, GetSysColor(COLOR_3DFACE));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // The defaults are set before this call, so colours the parent sets on the DC while answering
  // replace them.
  HBRUSH back = AskParent(hwnd, dc, WM_CTLCOLORSTATIC);
  if (!back) back = GetSysColorBrush(COLOR_3DFACE);
  FillRect(dc, &r, back);
  ControlState& s = State(hwnd);
  if (type == SS_ICON) {
    if (const Surface* pixels = GetIconSurface(s.icon)) {
      int x = 0, y = 0;
      if (style & SS_CENTERIMAGE) {
        // A 32-pixel icon in a control 100 wide starts at 34. One larger than the control gets a
        // negative offset and loses both edges.
        x = (RectWidth(r) - pixels->Width()) / 2;
        y = (RectHeight(r) - pixels->Height()) / 2;
      }
      DrawIcon(dc, x, y, s.icon);
    }
  } else if (type == SS_BITMAP) {
    if (s.bitmap) {
      HDC src = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(src, s.bitmap);
      // The bitmap is copied at its own size from the top left corner, without stretching.
      BitBlt(dc, 0, 0, s.bitmap->surface.Width(), s.bitmap->surface.Height(), src, 0, 0, SRCCOPY);
      SelectObject(src, old);
      DeleteDC(src);
    }
  } else {
    // Comes after the parent's answer, so a disabled control has grey text whatever colour the
    // parent chose.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT format = DT_WORDBREAK | DT_NOPREFIX;
    if (type == SS_CENTER) format |= DT_CENTER;
    if (type == SS_RIGHT) format |= DT_RIGHT;
    // DT_VCENTER works only together with DT_SINGLELINE, so centring vertically gives up wrapping.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    const std::string text = GetWindowTextString(hwnd);
    DrawText(dc, text.c_str(), -1, &r, format);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // A message that CommonMessage handles ends here, so a case added below for it would not run.
  if (CommonMessage(hwnd, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_PAINT:
      PaintStatic(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Without SS_NOTIFY the click is still consumed, but the parent hears nothing.
      if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY)
        Notify(hwnd, message == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
      return 0;
    case STM_SETICON: {
      ControlState& s = State(hwnd);
      HICON old = s.icon;
      s.icon = reinterpret_cast<HICON>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      // The old icon is not destroyed here; the caller gets its handle back.
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(State(hwnd).icon);
    // Bitmap and icon have separate slots, so setting one leaves the other in place. Any other
    // image type changes neither and returns 0.
    case STM_SETIMAGE: {
      ControlState& s = State(hwnd);
      LRESULT old = 0;
      if (wParam == IMAGE_BITMAP) {
        old = reinterpret_cast<LRESULT>(s.bitmap);
        s.bitmap = reinterpret_cast<HBITMAP>(lParam);
      } else if (wParam == IMAGE_ICON) {
        old = reinterpret_cast<LRESULT>(s.icon);
        s.icon = reinterpret_cast<HICON>(lParam);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case STM_GETIMAGE:
      // Any type but IMAGE_BITMAP is answered with the icon.
      return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(State(hwnd).bitmap)
                                    : reinterpret_cast<LRESULT>(State(hwnd).icon);
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::controls_detail
