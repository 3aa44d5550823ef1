// The column header: a row of items, each a text with its format and width, in the 3-D face colour
// with a thin divider after each. Owner-drawn items are drawn by the header's own object (the
// parent's WM_DRAWITEM, reflected). Dragging a divider changes the width of the item left of it;
// with HDS_BUTTONS an item presses like a button. Changes and clicks go to the parent as
// WM_NOTIFY (HDN_ITEMCHANGED, HDN_ITEMCLICK).
#include <algorithm>

#include "platform/controls/controls_internal.h"
#include "platform/controls/list_view_internal.h"

namespace platform::controls_detail {

namespace {

// Pixels either side of a divider that grab it.
constexpr int kDividerGrip = 4;

// Kept per header window. A left press sets either tracking or pressed, and release or loss of
// capture puts both back to -1. Both are indices into items, so they mean something only while the
// items keep their places.
struct HeaderState {
  std::vector<HeaderItem> items;
  int pressed = -1;  // the item held down (HDS_BUTTONS)
  bool pressInside = false;
  int tracking = -1;  // the item whose right divider is dragged
  // The pointer position and the item's width at the press. A drag works from these two and the
  // current position, not from the last move, so a width stopped at a limit does not drift when
  // the pointer comes back.
  int trackStartX = 0;
  int trackStartWidth = 0;
};

// Made on first use and not deleted, so the map still exists if a window goes away while static
// objects are being destroyed at exit.
WindowStates<HeaderState>& HeaderStates() {
  static auto* states = new WindowStates<HeaderState>;
  return *states;
}

// Adds up the widths left of index, which the caller must have checked. With widths 50, 80 and 30,
// index 1 gives x from 50 to 130. The divider's pixel is part of the rectangle, which is not cut
// at the window's right edge.
RECT ItemRect(HWND hwnd, const HeaderState& s, int index) {
  RECT client;
  GetClientRect(hwnd, &client);
  int x = 0;
  for (int i = 0; i < index; ++i) x += s.items[static_cast<size_t>(i)].width;
  return RECT{x, 0, x + s.items[static_cast<size_t>(index)].width, client.bottom};
}

// The item whose divider lies under x (the rightmost one there, so a zero-width item can still be
// widened); -1 for none.
int DividerAt(const HeaderState& s, int x) {
  int right = 0;
  int found = -1;
  for (size_t i = 0; i < s.items.size(); ++i) {
    right += s.items[i].width;
    // No early exit: a later match replaces an earlier one. With widths 100, 0 and 50 the right
    // edges are 100, 100 and 150, so x = 98 matches items 0 and 1 and gives 1. Both ends of the
    // grip count, here 96 to 104.
    if (x >= right - kDividerGrip && x <= right + kDividerGrip) found = static_cast<int>(i);
  }
  return found;
}

// Each item owns its left edge but not its right one, so with widths 50 and 80, x = 50 is item 1
// and x = 130 is no item. A zero-width item cannot be hit, and a negative x, possible while the
// mouse is captured, gives -1.
int ItemAt(const HeaderState& s, int x) {
  int left = 0;
  for (size_t i = 0; i < s.items.size(); ++i) {
    const int right = left + s.items[i].width;
    if (x >= left && x < right) return static_cast<int>(i);
    left = right;
  }
  return -1;
}

// SendMessage returns after the parent has handled the notification, so the structure can live on
// the stack. It also means that the parent's code runs in the middle of the caller: the header's
// state must be complete before this is called.
void NotifyParent(HWND hwnd, UINT code, int item) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  NMHEADER n;
  n.hdr.hwndFrom = hwnd;
  n.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  n.hdr.code = code;
  n.iItem = item;
  SendMessage(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

// Expects the face colour to be painted already and the font and transparent background mode to be
// set in dc, as PaintHeader does. It fills the background itself just for a pressed item.
void DrawStandardItem(HDC dc, const RECT& r, const HeaderItem& item, bool pressed) {
  if (pressed) {
    HBRUSH down = CreateSolidBrush(GetSysColor(COLOR_3DLIGHT));
    FillRect(dc, &r, down);
    DeleteObject(down);
  }
  RECT text = r;
  text.left += 6;
  text.right -= 6;
  if (pressed) OffsetRect(&text, 1, 1);
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  // The alignment is a small number within fmt, not separate flags, so it is masked out and
  // compared whole. Whatever is neither centred nor right stays left-aligned.
  if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
    flags |= DT_CENTER;
  else if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT)
    flags |= DT_RIGHT;
  // With 6 pixels taken from each side, an item 12 pixels wide or less has no room for text. It
  // still gets its divider.
  if (text.right > text.left) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawText(dc, item.text.c_str(), -1, &text, flags);
  }
  // The thin divider after the item.
  HBRUSH line = CreateSolidBrush(GetSysColor(COLOR_3DSHADOW));
  // The last pixel column inside the item, since a RECT's right edge is exclusive, stopping 3
  // pixels short of the top and bottom.
  RECT divider{r.right - 1, r.top + 3, r.right, r.bottom - 3};
  FillRect(dc, &divider, line);
  DeleteObject(line);
}

// Paints in layers: the face colour over everything, then the items from left to right, then the
// bottom line in a second pass so that it lies over the fill of a pressed item.
void PaintHeader(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HeaderState& s = HeaderStates().Of(hwnd);
  SelectObject(dc, FontOf(hwnd));
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  SetBkMode(dc, TRANSPARENT);
  const UINT id = static_cast<UINT>(GetDlgCtrlID(hwnd));
  // Copies: the owner's drawing may change the items.
  const std::vector<HeaderItem> items = s.items;
  int x = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    RECT r{x, 0, x + items[i].width, client.bottom};
    x = r.right;
    // A zero-width item is not drawn and its owner gets no WM_DRAWITEM for it.
    if (r.right <= r.left) continue;
    // The item looks pressed just while the pointer is over it; held down but left, it is drawn as
    // released.
    const bool pressed = s.pressed == static_cast<int>(i) && s.pressInside;
    if (items[i].fmt & HDF_OWNERDRAW) {
      DRAWITEMSTRUCT item;
      item.CtlType = ODT_HEADER;
      item.CtlID = id;
      item.itemID = static_cast<UINT>(i);
      item.itemAction = ODA_DRAWENTIRE;
      item.itemState = pressed ? ODS_SELECTED : 0;
      item.hwndItem = hwnd;
      item.hDC = dc;
      item.rcItem = r;
      item.itemData = static_cast<ULONG_PTR>(items[i].lParam);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&item));
      // The owner may have left another font or background mode in the shared dc, so both are set
      // again for the next item. The text colour needs no such care, as both kinds of item set it
      // before drawing.
      SelectObject(dc, FontOf(hwnd));
      SetBkMode(dc, TRANSPARENT);
    } else {
      DrawStandardItem(dc, r, items[i], pressed);
    }
  }
  // A thin line under the standard items and the space after them; owner-drawn items are
  // entirely their owner's.
  HBRUSH line = CreateSolidBrush(GetSysColor(COLOR_3DLIGHT));
  // Walks the same copy as the first pass, so the line's pieces match the items just drawn even if
  // the owner has changed the real ones meanwhile.
  int left = 0;
  for (const HeaderItem& item : items) {
    if (!(item.fmt & HDF_OWNERDRAW)) {
      RECT under{left, client.bottom - 1, left + item.width, client.bottom};
      FillRect(dc, &under, line);
    }
    left += item.width;
  }
  RECT rest{left, client.bottom - 1, client.right, client.bottom};
  FillRect(dc, &rest, line);
  DeleteObject(line);
  EndPaint(hwnd, &ps);
}

// Takes over just the fields named in the mask. The others keep what they had: the defaults for an
// item being inserted, the current values for one being changed. A null text with HDI_TEXT empties
// the text.
void ApplyItem(HeaderItem& item, const HDITEM& info) {
  if (info.mask & HDI_TEXT) item.text = info.pszText ? info.pszText : "";
  // Widths are kept from 0 to kMaxColumnWidth, so -5 becomes 0. Positions are running sums of the
  // widths, and a negative one would make items overlap.
  if (info.mask & HDI_WIDTH) item.width = std::clamp(info.cxy, 0, kMaxColumnWidth);
  if (info.mask & HDI_FORMAT) item.fmt = info.fmt;
  if (info.mask & HDI_LPARAM) item.lParam = info.lParam;
}

// Repaints the whole header, because a new width or a removed item moves everything to its right.
// Call it after the items are changed: the parent is told at once and may read them.
void HeaderItemChanged(HWND hwnd, int item) {
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParent(hwnd, HDN_ITEMCHANGED, item);
}

}  // namespace

// Gives the live vector, not a copy, so changes through it take effect without repaint or
// notification. Null when the window has no header state.
std::vector<HeaderItem>* HeaderItems(HWND header) {
  HeaderState* s = HeaderStates().Find(header);
  return s ? &s->items : nullptr;
}

// Measures in a memory DC, so no painting needs to be under way. The font must be selected before
// the metrics are read; a text height of 13 gives a header 21 pixels high.
int HeaderHeight(HWND header) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, FontOf(header));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  return tm.tmHeight + 8;
}

LRESULT HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) HeaderStates().Forget(hwnd);
  LRESULT result = 0;
  // CommonMessage sees each message first, and what it handles does not reach the switch below.
  if (CommonMessage(hwnd, message, wParam, lParam, &result)) return result;
  HeaderState& s = HeaderStates().Of(hwnd);
  const int count = static_cast<int>(s.items.size());
  switch (message) {
    case WM_PAINT:
      PaintHeader(hwnd);
      return 0;
    case HDM_GETITEMCOUNT:
      return count;
    case HDM_INSERTITEM: {
      const auto* info = reinterpret_cast<const HDITEM*>(lParam);
      // Failure is -1 because 0 is a valid position.
      if (!info || count >= kMaxColumns) return -1;
      HeaderItem item;
      ApplyItem(item, *info);
      // A position outside the row is moved to its nearest end: with 3 items, 10 appends at 3 and
      // -1 inserts at 0.
      const int at = std::clamp(static_cast<int>(wParam), 0, count);
      s.items.insert(s.items.begin() + at, item);
      HeaderItemChanged(hwnd, at);
      return at;
    }
    case HDM_DELETEITEM: {
      const int at = static_cast<int>(wParam);
      if (at < 0 || at >= count) return FALSE;
      s.items.erase(s.items.begin() + at);
      // The items after the removed one have moved down by one, so a held index could now name a
      // different item; the press or drag is dropped.
      s.pressed = s.tracking = -1;
      // The index reported is the one the item had. After removing the last of 3 items the parent
      // hears 2, although 0 and 1 are the valid indices now.
      HeaderItemChanged(hwnd, at);
      return TRUE;
    }
    case HDM_GETITEM: {
      auto* info = reinterpret_cast<HDITEM*>(lParam);
      const int at = static_cast<int>(wParam);
      if (!info || at < 0 || at >= count) return FALSE;
      const HeaderItem& item = s.items[static_cast<size_t>(at)];
      // Fields not named in the mask are left untouched. For the text the caller supplies the
      // buffer and its size.
      if (info->mask & HDI_TEXT) CopyTextOut(item.text, info->pszText, info->cchTextMax);
      if (info->mask & HDI_WIDTH) info->cxy = item.width;
      if (info->mask & HDI_FORMAT) info->fmt = item.fmt;
      if (info->mask & HDI_LPARAM) info->lParam = item.lParam;
      return TRUE;
    }
    case HDM_SETITEM: {
      const auto* info = reinterpret_cast<const HDITEM*>(lParam);
      const int at = static_cast<int>(wParam);
      if (!info || at < 0 || at >= count) return FALSE;
      ApplyItem(s.items[static_cast<size_t>(at)], *info);
      HeaderItemChanged(hwnd, at);
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      const int at = static_cast<int>(wParam);
      if (!out || at < 0 || at >= count) return FALSE;
      *out = ItemRect(hwnd, s, at);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lParam);
      // Dividers are tried before buttons, so the grip takes part of each item. For a first item
      // 100 wide, x = 95 presses it and x = 96 starts a drag.
      const int divider = DividerAt(s, x);
      if (divider >= 0) {
        s.tracking = divider;
        s.trackStartX = x;
        s.trackStartWidth = s.items[static_cast<size_t>(divider)].width;
        // With the capture, moves and the release arrive here even when the pointer is outside the
        // window.
        SetCapture(hwnd);
      } else if (GetWindowLong(hwnd, GWL_STYLE) & HDS_BUTTONS) {
        s.pressed = ItemAt(s, x);
        s.pressInside = s.pressed >= 0;
        // A press in the empty space after the last item leaves pressed at -1 and takes no
        // capture.
        if (s.pressed >= 0) {
          SetCapture(hwnd);
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      const int x = GET_X_LPARAM(lParam);
      if (s.tracking >= 0 && s.tracking < count) {
        // Pressed at x = 100 on a width of 80, a move to x = 130 gives 110, a move to x = 10 gives
        // -10 and so 0, and a return to x = 100 gives 80 again.
        const int width = std::clamp(s.trackStartWidth + (x - s.trackStartX), 0, kMaxColumnWidth);
        // Moves that leave the width as it is, such as those beyond a limit, cause no repaint and
        // no notification.
        if (width != s.items[static_cast<size_t>(s.tracking)].width) {
          s.items[static_cast<size_t>(s.tracking)].width = width;
          HeaderItemChanged(hwnd, s.tracking);
        }
      } else if (s.pressed >= 0) {
        const bool inside = ItemAt(s, x) == s.pressed && GET_Y_LPARAM(lParam) >= 0;
        if (inside != s.pressInside) {
          s.pressInside = inside;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      // Both answers are taken before the state below is cleared. A release away from the pressed
      // item is no click.
      const int clicked = s.pressed >= 0 && s.pressInside ? s.pressed : -1;
      const bool captured = s.tracking >= 0 || s.pressed >= 0;
      s.tracking = -1;
      s.pressed = -1;
      s.pressInside = false;
      if (captured) {
        // ReleaseCapture sends WM_CAPTURECHANGED back to this procedure. As the state is cleared
        // by then, that message finds nothing to cancel.
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      // Sent last, when the press is over and s is no longer needed, since the parent may change
      // the header in its handler.
      if (clicked >= 0) NotifyParent(hwnd, HDN_ITEMCLICK, clicked);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Something else took the mouse: a press ends without a click, and a drag ends with the
      // width it had reached.
      if (s.tracking >= 0 || s.pressed >= 0) {
        s.tracking = -1;
        s.pressed = -1;
        s.pressInside = false;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::controls_detail

// Supplies the run-time class that CListCtrl::GetHeaderCtrl checks before it casts a window object
// to CHeaderCtrl.
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

CHeaderCtrl::CHeaderCtrl() { platform::RegisterControls(); }
// The constructor registers the control classes, so WC_HEADER is known by the time this runs.
BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_HEADER, "", style, rect, parent, id);
}

// Returns a copy. A window without header state, an index out of range and an item without text
// all give an empty string.
std::string platform::GetHeaderItemText(HWND header, int item) {
  const std::vector<controls_detail::HeaderItem>* items = controls_detail::HeaderItems(header);
  if (!items || item < 0 || item >= static_cast<int>(items->size())) return {};
  return (*items)[static_cast<size_t>(item)].text;
}
