// The report list: rows of texts under the header's columns, a picture from the small image list
// in the first column, selection and focus, grid lines, scroll bars drawn inside the window, custom
// drawing by the parent, and NM_CLICK, NM_DBLCLK and WM_CONTEXTMENU to the parent. The header is a
// child window (id 0) laid over the top of the list and moved left as the list scrolls sideways,
// so its coordinates are the columns' own.
// Its geometry, scroll bars and painting have files of their own (list_view_state.h); here are the
// rows' store, selection, keys, the mouse and the messages.
#include <algorithm>

#include "platform/controls/list_view_state.h"

namespace platform::controls_detail {

namespace {

constexpr int kWheelRows = 3;  // rows a wheel step scrolls

// The mask names the bits to change and state gives their new values; other bits stay. A selected
// row given LVIS_FOCUSED in both ends up selected and focused. A negative item means all rows, and
// one past the end changes nothing.
void SetState(HWND hwnd, ListState& s, int item, UINT state, UINT mask) {
  const int count = static_cast<int>(s.rows.size());
  auto apply = [&](int i) {
    Row& r = s.rows[static_cast<size_t>(i)];
    r.state = (r.state & ~mask) | (state & mask);
  };
  if (item < 0) {
    for (int i = 0; i < count; ++i) apply(i);
  } else if (item < count) {
    // One row at most has the focus; a single-selection list has one selected row at most.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
      for (Row& r : s.rows) r.state &= ~LVIS_FOCUSED;
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (Style(hwnd) & LVS_SINGLESEL))
      for (Row& r : s.rows) r.state &= ~LVIS_SELECTED;
    apply(item);
  }
  // While redrawing is switched off nothing is invalidated here; WM_SETREDRAW lays the list out
  // again when it is switched back on.
  if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

int FocusedRow(const ListState& s) {
  for (size_t i = 0; i < s.rows.size(); ++i)
    if (s.rows[i].state & LVIS_FOCUSED) return static_cast<int>(i);
  return -1;
}

// Selects only this row and gives it the focus.
void SelectOnly(HWND hwnd, ListState& s, int item) {
  // The selection is cleared by hand because SetState clears the other rows' selection just for
  // single-selection lists. The old focus is removed there in both cases.
  for (Row& r : s.rows) r.state &= ~LVIS_SELECTED;
  SetState(hwnd, s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// A press that hit no row is reported too, with a negative item. A negative column is sent as 0.
void SendItemActivate(HWND hwnd, UINT code, int item, int column, POINT at) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  NMITEMACTIVATE n;
  n.hdr.hwndFrom = hwnd;
  n.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  n.hdr.code = code;
  n.iItem = item;
  n.iSubItem = std::max(0, column);
  n.ptAction = at;
  SendMessage(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

// --- Messages ---------------------------------------------------------------------------------

void SetText(Row& row, int sub, const char* text) {
  if (sub < 0) return;
  // Texts are stored up to the highest sub item set. Setting sub item 3 in a row with one text
  // makes four, with 1 and 2 empty.
  if (static_cast<size_t>(sub) >= row.texts.size()) row.texts.resize(static_cast<size_t>(sub) + 1);
  row.texts[static_cast<size_t>(sub)] = text ? text : "";
}

bool ValidRow(const ListState& s, int item) { return item >= 0 && item < static_cast<int>(s.rows.size()); }

// The columns themselves live in the header; subItems runs beside them and says which text of a
// row each column shows. Changes are sent to the header, whose HDN_ITEMCHANGED comes back to
// ListViewProc and lays the list out before SendMessage returns. So subItems must be updated
// first.
LRESULT ColumnMessage(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  const int column = static_cast<int>(wParam);
  const int count = ColumnCount(s);
  switch (message) {
    case LVM_INSERTCOLUMN: {
      const auto* info = reinterpret_cast<const LVCOLUMN*>(lParam);
      if (!info || !s.header || count >= kMaxColumns) return -1;
      const int at = std::clamp(column, 0, count);
      HDITEM h;
      h.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
      // What the caller does not name gets a default: empty text, width 0, left alignment.
      h.pszText = (info->mask & LVCF_TEXT) ? info->pszText : nullptr;
      h.cxy = (info->mask & LVCF_WIDTH) ? info->cx : 0;
      h.fmt = HDF_STRING | ((info->mask & LVCF_FMT) ? (info->fmt & LVCFMT_JUSTIFYMASK) : LVCFMT_LEFT);
      // Brings subItems to the header's length first, as it may be shorter, so that the insert
      // position exists.
      s.subItems.resize(static_cast<size_t>(count), 0);
      // Existing entries keep their numbers, so each column goes on showing its own texts: {0, 1}
      // with sub item 2 inserted at 1 becomes {0, 2, 1}. Without LVCF_SUBITEM the new column's
      // position is used.
      s.subItems.insert(s.subItems.begin() + at, (info->mask & LVCF_SUBITEM) ? info->iSubItem : at);
      return SendMessage(s.header, HDM_INSERTITEM, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&h));
    }
    case LVM_DELETECOLUMN:
      if (column < 0 || column >= count) return FALSE;
      // Just the mapping goes. The texts stay in the rows under their sub item numbers.
      if (column < static_cast<int>(s.subItems.size())) s.subItems.erase(s.subItems.begin() + column);
      return SendMessage(s.header, HDM_DELETEITEM, wParam, 0);
    case LVM_GETCOLUMN: {
      auto* info = reinterpret_cast<LVCOLUMN*>(lParam);
      if (!info || column < 0 || column >= count) return FALSE;
      const HeaderItem item = Columns(s)[static_cast<size_t>(column)];
      if (info->mask & LVCF_FMT) info->fmt = item.fmt & LVCFMT_JUSTIFYMASK;
      if (info->mask & LVCF_WIDTH) info->cx = item.width;
      if (info->mask & LVCF_TEXT) CopyTextOut(item.text, info->pszText, info->cchTextMax);
      if (info->mask & LVCF_SUBITEM) info->iSubItem = SubItemOf(s, column);
      return TRUE;
    }
    case LVM_SETCOLUMN: {
      const auto* info = reinterpret_cast<const LVCOLUMN*>(lParam);
      if (!info || column < 0 || column >= count) return FALSE;
      // The mask is built up with |= below, which relies on HDITEM starting with an empty one.
      HDITEM h;
      if (info->mask & LVCF_TEXT) {
        h.mask |= HDI_TEXT;
        h.pszText = info->pszText;
      }
      if (info->mask & LVCF_WIDTH) {
        h.mask |= HDI_WIDTH;
        h.cxy = info->cx;
      }
      if (info->mask & LVCF_FMT) {
        h.mask |= HDI_FORMAT;
        h.fmt = HDF_STRING | (info->fmt & LVCFMT_JUSTIFYMASK);
      }
      if (info->mask & LVCF_SUBITEM) {
        s.subItems.resize(static_cast<size_t>(count), 0);
        s.subItems[static_cast<size_t>(column)] = info->iSubItem;
      }
      // Sent even if just the sub item changed and the mask is empty: the header still answers
      // with HDN_ITEMCHANGED, which makes the rows follow.
      return SendMessage(s.header, HDM_SETITEM, wParam, reinterpret_cast<LPARAM>(&h));
    }
    case LVM_GETCOLUMNWIDTH:
      // A column that does not exist gives 0, the same as one of zero width.
      return column >= 0 && column < count ? Columns(s)[static_cast<size_t>(column)].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (column < 0 || column >= count) return FALSE;
      HDITEM h;
      h.mask = HDI_WIDTH;
      // Limited before it is narrowed to int, so a very large value becomes the maximum width and
      // is not cut to an arbitrary one.
      h.cxy = static_cast<int>(std::clamp<LPARAM>(lParam, 0, kMaxColumnWidth));
      return SendMessage(s.header, HDM_SETITEM, wParam, reinterpret_cast<LPARAM>(&h));
    }
    default:
      return 0;
  }
}

LRESULT ItemMessage(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  const int count = static_cast<int>(s.rows.size());
  switch (message) {
    case LVM_INSERTITEM: {
      const auto* info = reinterpret_cast<const LVITEM*>(lParam);
      if (!info) return -1;
      Row row;
      // The first text is set whatever iSubItem says; a new row starts at sub item 0 and gets the
      // others through later messages.
      if (info->mask & LVIF_TEXT) SetText(row, 0, info->pszText);
      if (info->mask & LVIF_IMAGE) row.image = info->iImage;
      if (info->mask & LVIF_PARAM) row.data = info->lParam;
      // A position beyond the end appends, so callers may pass a large number to add at the end;
      // the answer tells where the row went.
      const int at = std::clamp(info->iItem, 0, count);
      s.rows.insert(s.rows.begin() + at, std::move(row));
      // The state is set once the row is in the list, so that SetState can take the focus, and in
      // a single-selection list the selection, from the others.
      if (info->mask & LVIF_STATE) SetState(hwnd, s, at, info->state, info->stateMask);
      Relayout(hwnd, s);
      return at;
    }
    case LVM_SETITEM: {
      const auto* info = reinterpret_cast<const LVITEM*>(lParam);
      if (!info || !ValidRow(s, info->iItem)) return FALSE;
      Row& row = s.rows[static_cast<size_t>(info->iItem)];
      if (info->mask & LVIF_TEXT) SetText(row, info->iSubItem, info->pszText);
      // Picture, data and state belong to the row as a whole, so they are ignored when another sub
      // item is addressed.
      if (info->iSubItem == 0) {
        if (info->mask & LVIF_IMAGE) row.image = info->iImage;
        if (info->mask & LVIF_PARAM) row.data = info->lParam;
        if (info->mask & LVIF_STATE) SetState(hwnd, s, info->iItem, info->state, info->stateMask);
      }
      if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEM: {
      auto* info = reinterpret_cast<LVITEM*>(lParam);
      if (!info || !ValidRow(s, info->iItem)) return FALSE;
      const Row& row = s.rows[static_cast<size_t>(info->iItem)];
      if (info->mask & LVIF_TEXT) {
        const int sub = info->iSubItem;
        // A sub item without a stored text reads as empty, not as a failure.
        CopyTextOut(
            sub >= 0 && sub < static_cast<int>(row.texts.size()) ? row.texts[static_cast<size_t>(sub)] : "",
            info->pszText, info->cchTextMax);
      }
      if (info->mask & LVIF_IMAGE) info->iImage = row.image;
      if (info->mask & LVIF_PARAM) info->lParam = row.data;
      // The caller gets just the state bits it asked for in stateMask.
      if (info->mask & LVIF_STATE) info->state = row.state & info->stateMask;
      return TRUE;
    }
    case LVM_SETITEMTEXT: {
      const auto* info = reinterpret_cast<const LVITEM*>(lParam);
      const int item = static_cast<int>(wParam);
      if (!info || !ValidRow(s, item)) return FALSE;
      // The mask is not looked at for this message, which is why CListCtrl::SetItemText leaves it
      // unset.
      SetText(s.rows[static_cast<size_t>(item)], info->iSubItem, info->pszText);
      if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMTEXT: {
      auto* info = reinterpret_cast<LVITEM*>(lParam);
      const int item = static_cast<int>(wParam);
      if (!info) return 0;
      // A row that does not exist gives an empty text here, since GetListItemText checks the
      // ranges.
      const std::string text = platform::GetListItemText(hwnd, item, info->iSubItem);
      return CopyTextOut(text, info->pszText, info->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      const auto* info = reinterpret_cast<const LVITEM*>(lParam);
      const int item = static_cast<int>(wParam);
      // -1 addresses all rows; other indices must exist.
      if (!info || (item != -1 && !ValidRow(s, item))) return FALSE;
      SetState(hwnd, s, item, info->state, info->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return ValidRow(s, static_cast<int>(wParam)) ? s.rows[wParam].state & static_cast<UINT>(lParam) : 0;
    case LVM_DELETEITEM:
      if (!ValidRow(s, static_cast<int>(wParam))) return FALSE;
      // Selection and focus are stored in the row and go with it; no neighbour inherits them.
      s.rows.erase(s.rows.begin() + static_cast<int>(wParam));
      Relayout(hwnd, s);
      return TRUE;
    case LVM_DELETEALLITEMS:
      s.rows.clear();
      s.top = 0;
      Relayout(hwnd, s);
      return TRUE;
    case LVM_GETITEMCOUNT:
      return count;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s.rows.begin(), s.rows.end(),
                           [](const Row& r) { return r.state & LVIS_SELECTED; });
    case LVM_GETNEXTITEM: {
      const UINT want = static_cast<UINT>(lParam) & (LVNI_FOCUSED | LVNI_SELECTED);
      const UINT states =
          ((want & LVNI_FOCUSED) ? LVIS_FOCUSED : 0) | ((want & LVNI_SELECTED) ? LVIS_SELECTED : 0);
      // The search begins after the given row: -1 starts at 0, and 4 starts at 5. A row must have
      // all the states asked for, so with both flags it has to be selected and focused, and with
      // neither the next row matches whatever its state.
      for (int i = std::max(0, static_cast<int>(static_cast<INT_PTR>(wParam)) + 1); i < count; ++i)
        if ((s.rows[static_cast<size_t>(i)].state & states) == states) return i;
      return -1;
    }
    default:
      return 0;
  }
}

void KeyDown(HWND hwnd, ListState& s, UINT key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  // Handled before the check for an empty list, so the menu also opens without rows. The position
  // (-1, -1) stands for a menu asked for by key and not at a point.
  if (key == VK_F10 && shift) {
    SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
    return;
  }
  const int count = static_cast<int>(s.rows.size());
  if (count == 0) return;
  // -1 when no row has the focus. Up and Down then go to row 0, while Page Down with a page of 10
  // goes to -1 + 10 = 9.
  const int focus = FocusedRow(s);
  const int page = Measure(hwnd, s).fullRows;
  int next;
  switch (key) {
    case VK_UP:
      next = focus < 0 ? 0 : focus - 1;
      break;
    case VK_DOWN:
      next = focus < 0 ? 0 : focus + 1;
      break;
    case VK_HOME:
      next = 0;
      break;
    case VK_END:
      next = count - 1;
      break;
    case VK_PRIOR:
      next = focus - page;
      break;
    case VK_NEXT:
      next = focus + page;
      break;
    default:
      return;
  }
  // The steps above may overshoot: Down on the last of 5 rows gives 5 and becomes 4, and Page Up
  // near the top becomes 0.
  next = std::clamp(next, 0, count - 1);
  // Ctrl moves the focus alone; otherwise the selection goes with it.
  if (control)
    SetState(hwnd, s, next, LVIS_FOCUSED, LVIS_FOCUSED);
  else
    SelectOnly(hwnd, s, next);
  EnsureVisible(hwnd, s, next, false);
}

// A left press on the rows (double: the second press of a double click).
void LeftPress(HWND hwnd, ListState& s, WPARAM flags, POINT p, bool twice) {
  UINT where = 0;
  int column = 0;
  const int item = HitTest(hwnd, s, p, &where, &column);
  // Ctrl has no effect in a single-selection list, where a press selects its row.
  const bool control = (flags & MK_CONTROL) && !(Style(hwnd) & LVS_SINGLESEL);
  if (item >= 0) {
    if (control && !twice) {
      const UINT state = s.rows[static_cast<size_t>(item)].state;
      // The exclusive-or flips the selection bit and the focus is switched on. The mask keeps the
      // other bits of the row out of it. Other rows stay selected.
      SetState(hwnd, s, item, (state ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else {
      // Also taken for the second press of a double click with Ctrl, which would otherwise undo
      // the toggle of the first.
      SelectOnly(hwnd, s, item);
    }
    EnsureVisible(hwnd, s, item, false);
  } else if (!control) {
    // A press on empty space clears the selection but leaves the focus, so the keys go on from the
    // same row.
    SetState(hwnd, s, -1, 0, LVIS_SELECTED);
  }
  // Kept for the release: NM_CLICK reports the row, column and point of the press, not of the
  // release.
  s.pressed = true;
  s.pressedByDouble = twice;
  s.pressItem = item;
  s.pressColumn = column;
  s.pressPoint = p;
  SetCapture(hwnd);
  // Sent after the press is recorded and the mouse captured, because the parent's handler runs
  // inside this call.
  if (twice) SendItemActivate(hwnd, NM_DBLCLK, item, column, p);
}

LRESULT Mouse(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const Layout l = Measure(hwnd, s);
      // The scroll bars are drawn within this window, not by the system, so presses on them are
      // sorted out here before the rows get their turn.
      if (l.vertical && PtInRect(&l.vbar, p)) {
        PressBar(hwnd, s, l, Bar::kVertical, p);
      } else if (l.horizontal && PtInRect(&l.hbar, p)) {
        PressBar(hwnd, s, l, Bar::kHorizontal, p);
      } else if (PtInRect(&l.view, p)) {
        LeftPress(hwnd, s, wParam, p, message == WM_LBUTTONDBLCLK);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.dragging != Bar::kNone) DragBar(hwnd, s, p);
      return 0;
    case WM_LBUTTONUP: {
      // Read before the fields are cleared. The release that follows a double click sends no
      // NM_CLICK, as that press was already reported as NM_DBLCLK.
      const bool clicked = s.pressed && !s.pressedByDouble;
      const bool held = s.pressed || s.dragging != Bar::kNone;
      s.pressed = false;
      s.dragging = Bar::kNone;
      // This brings WM_CAPTURECHANGED, which clears the same fields again; the click below depends
      // on the copy taken above.
      if (held && GetCapture() == hwnd) ReleaseCapture();
      if (clicked) SendItemActivate(hwnd, NM_CLICK, s.pressItem, s.pressColumn, s.pressPoint);
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const Layout l = Measure(hwnd, s);
      // A right press outside the rows neither changes the selection nor arms the menu.
      if (!PtInRect(&l.view, p)) return 0;
      UINT where = 0;
      int column = 0;
      const int item = HitTest(hwnd, s, p, &where, &column);
      // The row under the pointer becomes the selection unless it is part of it already.
      if (item < 0)
        SetState(hwnd, s, -1, 0, LVIS_SELECTED);
      else if (!(s.rows[static_cast<size_t>(item)].state & LVIS_SELECTED))
        SelectOnly(hwnd, s, item);
      else
        SetState(hwnd, s, item, LVIS_FOCUSED, LVIS_FOCUSED);
      s.rightPressed = true;
      return 0;
    }
    case WM_RBUTTONUP: {
      // A release whose press did not land on the view opens no menu.
      if (!s.rightPressed) return 0;
      s.rightPressed = false;
      POINT screen = p;
      // WM_CONTEXTMENU carries screen coordinates, while the mouse messages come in the window's
      // own. It goes to this window first, which passes it on to its parent.
      ClientToScreen(hwnd, &screen);
      SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The distance is the signed upper half of wParam, 120 for one notch. 240 gives 2 steps and
      // moves top back by 6 rows; -120 gives -1 and moves it on by 3. Less than a full notch
      // divides to 0.
      const int steps = static_cast<short>(HIWORD(static_cast<DWORD>(wParam))) / 120;
      ScrollTo(hwnd, s, Bar::kVertical, s.top - steps * kWheelRows);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) ListStates().Forget(hwnd);
  LRESULT result = 0;
  // Taken out of the common path because the list has more to do than CommonMessage: the header
  // gets the same font, and the layout comes last, when both fonts are in place.
  if (message == WM_SETFONT) {
    CommonMessage(hwnd, message, wParam, lParam, &result);
    ListState& s = ListStates().Of(hwnd);
    if (s.header) SendMessage(s.header, WM_SETFONT, wParam, lParam);
    Relayout(hwnd, s);
    return 0;
  }
  if (CommonMessage(hwnd, message, wParam, lParam, &result)) return result;
  ListState& s = ListStates().Of(hwnd);
  // Relies on the column messages having consecutive numbers from LVM_GETCOLUMN to
  // LVM_SETCOLUMNWIDTH.
  if (message >= LVM_GETCOLUMN && message <= LVM_SETCOLUMNWIDTH)
    return ColumnMessage(hwnd, s, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      RECT r;
      GetClientRect(hwnd, &r);
      const DWORD style = Style(hwnd);
      // Created with height 0, as Relayout places it right after. The column headings act as
      // buttons unless the style has LVS_NOSORTHEADER.
      s.header = CreateWindowEx(
          0, WC_HEADER, "",
          WS_CHILD | (HeaderShown(hwnd) ? WS_VISIBLE : 0) | ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS), 0,
          0, r.right, 0, hwnd, nullptr, nullptr, nullptr);
      // -1 from WM_CREATE makes the creation of the list itself fail, so no list exists without
      // its header.
      if (!s.header) return -1;
      Relayout(hwnd, s);
      return 0;
    }
    case WM_SIZE:
      Relayout(hwnd, s);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_SETREDRAW:
      // Lets a caller add many rows without a repaint for each; switching it on again lays
      // everything out once.
      s.redraw = wParam != 0;
      if (s.redraw) Relayout(hwnd, s);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      // In a dialog this makes the arrow keys move within the list and not on to the next control.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // The second half of a column change or a divider drag: the header has already stored the new
    // widths when this arrives.
    case WM_NOTIFY:
      // The header's widths changed: the rows follow.
      if (const auto* n = reinterpret_cast<const NMHDR*>(lParam); n && n->hwndFrom == s.header && s.header)
        if (n->code == HDN_ITEMCHANGED) Relayout(hwnd, s);
      return 0;
    case WM_DRAWITEM:
      // An owner-drawn header item nobody on this list took: the parent's object reflects it
      // to the header's.
      if (HWND parent = GetParent(hwnd)) return SendMessage(parent, WM_DRAWITEM, wParam, lParam);
      return 0;
    case WM_CONTEXTMENU:
      if (HWND parent = GetParent(hwnd)) return SendMessage(parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // F10 comes as a system key, and KeyDown needs it for Shift+F10. Other system keys keep
      // their default handling.
      if (message == WM_SYSKEYDOWN && wParam != VK_F10) return DefWindowProc(hwnd, message, wParam, lParam);
      KeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
      return Mouse(hwnd, s, message, wParam, lParam);
    case WM_CAPTURECHANGED:
      // Without this a press whose capture was taken away could still end in NM_CLICK.
      s.pressed = false;
      s.dragging = Bar::kNone;
      return 0;
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(s.header);
    case LVM_SETIMAGELIST: {
      // wParam is the index into images; being unsigned, it needs no check below 0.
      if (wParam > LVSIL_STATE) return 0;
      HIMAGELIST old = s.images[wParam];
      s.images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
      Relayout(hwnd, s);
      // The former list goes back to the caller, and this call destroys neither of the two.
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(s.images[wParam]) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = s.exStyle;
      // A mask of 0 means all bits. Otherwise just the masked ones change: 0x21 with mask 0x20 and
      // value 0 becomes 0x01.
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      s.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s.exStyle;
    case LVM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      const int item = static_cast<int>(wParam);
      if (!out || !ValidRow(s, item)) return FALSE;
      const Layout l = Measure(hwnd, s);
      // The rectangle's left field carries the wanted part in, so it must be read before the
      // answer overwrites it.
      const int code = out->left;
      *out = code == LVIR_ICON    ? IconRect(s, l, item)
             : code == LVIR_LABEL ? LabelRect(s, l, item)
                                  : RowRect(s, l, item);
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      int column = 0;
      info->iItem = HitTest(hwnd, s, info->pt, &info->flags, &column);
      info->iSubItem = 0;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (!ValidRow(s, static_cast<int>(wParam))) return FALSE;
      EnsureVisible(hwnd, s, static_cast<int>(wParam), lParam != 0);
      return TRUE;
    case LVM_GETTOPINDEX:
      return s.top;
    case LVM_GETCOUNTPERPAGE:
      return Measure(hwnd, s).fullRows;
    case LVM_APPROXIMATEVIEWRECT: {
      const Layout l = Measure(hwnd, s);
      // A negative count asks for the rows now in the list. With a header of 20 and rows 16 high,
      // 10 rows give 20 + 160 = 180.
      const long long rows = static_cast<int>(wParam) < 0 ? static_cast<long long>(s.rows.size())
                                                          : static_cast<long long>(static_cast<int>(wParam));
      const long long height = l.headerHeight + rows * l.rowHeight;
      // Width and height share one 32-bit result, so each is limited to 65535; without that a long
      // list would wrap round to a small height. The 64-bit arithmetic above serves the same end.
      return MAKELONG(static_cast<WORD>(std::clamp(l.contentWidth, 0, 0xFFFF)),
                      static_cast<WORD>(std::clamp(height, 0LL, 0xFFFFLL)));
    }
    default:
      // Comes last, so the list messages handled above do not reach ItemMessage, which answers 0
      // to those it does not know.
      if (message >= LVM_FIRST && message < LVM_FIRST + 0x100)
        return ItemMessage(hwnd, s, message, wParam, lParam);
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::controls_detail

// Reads the list's state directly, without a message. A window that is no list, a row out of range
// and a text not set all give an empty string, so they cannot be told apart.
std::string platform::GetListItemText(HWND list, int item, int subItem) {
  auto* s = controls_detail::ListStates().Find(list);
  if (!s || item < 0 || item >= static_cast<int>(s->rows.size()) || subItem < 0) return {};
  const auto& texts = s->rows[static_cast<size_t>(item)].texts;
  return subItem < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(subItem)] : std::string();
}

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

CListCtrl::CListCtrl() { platform::RegisterControls(); }

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_LISTVIEW, "", style, rect, parent, id);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  HWND header = reinterpret_cast<HWND>(SendList(LVM_GETHEADER, 0, 0));
  if (!header) return nullptr;
  // An object the program has tied to the header wins, and the cast is allowed once its class is
  // confirmed.
  if (CWnd* tied = CWnd::FromHandlePermanent(header); tied && tied->IsKindOf(RUNTIME_CLASS(CHeaderCtrl)))
    return static_cast<CHeaderCtrl*>(tied);
  // Otherwise one member object stands in for the header. Each such call points it at the current
  // header and returns the same address.
  m_headerView.m_hWnd = header;
  return &m_headerView;
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int subItem) {
  LVCOLUMN c;
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.pszText = const_cast<char*>(heading);
  c.fmt = format;
  // -1 means not given, so the field stays out of the mask: the column then gets width 0, or its
  // own position as sub item.
  if (width != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = width;
  }
  if (subItem != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = subItem;
  }
  return InsertColumn(column, &c);
}

int CListCtrl::InsertItem(int index, const char* text) {
  LVITEM item;
  item.mask = LVIF_TEXT;
  item.iItem = index;
  // The cast is needed because the field also serves for reading into a buffer; inserting just
  // copies the text out of it.
  item.pszText = const_cast<char*>(text);
  return InsertItem(&item);
}

int CListCtrl::InsertItem(int index, const char* text, int image) {
  LVITEM item;
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = index;
  item.pszText = const_cast<char*>(text);
  item.iImage = image;
  return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text) {
  LVITEM info;
  info.iSubItem = subItem;
  info.pszText = const_cast<char*>(text);
  return static_cast<BOOL>(
      SendList(LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEM info;
  // iSubItem is left at its initial value, which has to be 0: LVM_SETITEM ignores the data for
  // other sub items.
  info.mask = LVIF_PARAM;
  info.iItem = item;
  info.lParam = static_cast<LPARAM>(data);
  return SetItem(&info);
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEM info;
  info.mask = LVIF_PARAM;
  info.iItem = item;
  // 0 is returned both for a row that does not exist and for one whose data is 0.
  return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEM info;
  info.state = state;
  info.stateMask = mask;
  return static_cast<BOOL>(
      SendList(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, int code) const {
  if (!rect) return FALSE;
  // The message has no other place for the code, so the caller's rectangle takes it in and brings
  // the answer back.
  rect->left = code;
  return static_cast<BOOL>(
      SendList(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

int CListCtrl::HitTest(POINT point, UINT* flags) const {
  LVHITTESTINFO info;
  info.pt = point;
  // Uses the overload that takes the structure, which fills in the flags along with the row.
  const int item = HitTest(&info);
  if (flags) *flags = info.flags;
  return item;
}
