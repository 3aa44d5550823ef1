// The list view's painting: rows, pictures, texts, selection and grid lines, with custom drawing
// by the parent at each stage.
#include <algorithm>

#include "platform/controls/list_view_state.h"

namespace platform::controls_detail {

namespace {

// Taken off both ends of a cell, so a cell 12 pixels wide or narrower shows no text.
constexpr int kTextMargin = 6;  // pixels between a cell's edge and its text
constexpr COLORREF kGridColor = RGB(224, 224, 224);

// Fills in the notification header and sends the record to the parent, which can write its colours
// back into it. Stage, DC and rectangle must be set by the caller. Without a parent the answer is
// CDRF_DODEFAULT, so the list draws everything itself.
LRESULT CustomDraw(HWND hwnd, NMLVCUSTOMDRAW* cd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return CDRF_DODEFAULT;
  cd->nmcd.hdr.hwndFrom = hwnd;
  cd->nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  cd->nmcd.hdr.code = NM_CUSTOMDRAW;
  return SendMessage(parent, WM_NOTIFY, cd->nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(cd));
}

// What the parent chose for a stage: the font it selected into the DC and the text colour (the
// record's, else one it set on the DC).
struct Look {
  HFONT font = nullptr;
  COLORREF text = 0;
};
// SelectObject hands back the font the parent left in the DC while putting the list's own font
// back, so this must run before anything else selects a font. The DC's text colour must be set to
// the offered one before the notification: with black offered, a record changed to blue gives
// blue, an unchanged record and a DC set to red give red, and neither gives black.
Look TakeLook(HDC dc, HFONT listFont, const NMLVCUSTOMDRAW& cd, COLORREF offered) {
  Look look;
  look.font = reinterpret_cast<HFONT>(SelectObject(dc, listFont));
  look.text = cd.clrText != offered ? cd.clrText : GetTextColor(dc);
  return look;
}

}  // namespace

// Paints from the back forwards: background, rows with their cells and focus frame, grid lines,
// and last the scroll bars. The parent is asked before the rows, and its answer there decides
// whether it is asked per row; the row's answer decides the same for its cells.
void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ListState& s = ListStates().Of(hwnd);
  // BeginPaint and EndPaint still run while redrawing is off, since they validate the window and
  // WM_PAINT would otherwise keep coming.
  if (!s.redraw) {
    EndPaint(hwnd, &ps);
    return;
  }
  const Layout l = Measure(hwnd, s);
  HFONT listFont = FontOf(hwnd);
  SelectObject(dc, listFont);
  SetBkMode(dc, TRANSPARENT);
  const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT), windowBack = GetSysColor(COLOR_WINDOW);
  // The corner beside the header, above the vertical bar, and the one between the bars.
  RECT corner{l.view.right, 0, l.client.right, l.headerHeight};
  // Empty when there is no vertical bar or no header, because the view then reaches the client's
  // right edge or the header's height is 0.
  FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
  if (l.vertical && l.horizontal) {
    RECT both{l.view.right, l.view.bottom, l.client.right, l.client.bottom};
    FillRect(dc, &both, GetSysColorBrush(COLOR_3DFACE));
  }
  HBRUSH back = CreateSolidBrush(windowBack);
  FillRect(dc, &l.view, back);
  DeleteObject(back);

  // Saved before clipping to the rows' area; the bars lie outside that area and can be drawn only
  // after the matching RestoreDC.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, l.view.left, l.view.top, l.view.right, l.view.bottom);
  NMLVCUSTOMDRAW cd;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = l.client;
  const LRESULT whole = CustomDraw(hwnd, &cd);
  // The parent may have left a font of its own selected.
  SelectObject(dc, listFont);
  const bool focused = GetFocus() == hwnd;
  const bool showSelection = focused || (Style(hwnd) & LVS_SHOWSELALWAYS);
  const bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
  const std::vector<HeaderItem> columns = Columns(s);
  const int rowCount = static_cast<int>(s.rows.size());
  // Starts at the first scrolled row and stops at the first one wholly below the view, so a row
  // cut off by the bottom edge is still drawn.
  for (int item = s.top; item < rowCount; ++item) {
    const RECT rowRect = RowRect(s, l, item);
    if (rowRect.top >= l.view.bottom) break;
    // A copy: the parent's drawing may change the rows.
    const Row row = s.rows[static_cast<size_t>(item)];
    const bool selected = (row.state & LVIS_SELECTED) && showSelection;
    Look itemLook{listFont, windowText};
    LRESULT itemResult = CDRF_DODEFAULT;
    if (whole & CDRF_NOTIFYITEMDRAW) {
      cd = NMLVCUSTOMDRAW{};
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      cd.nmcd.hdc = dc;
      cd.nmcd.rc = rowRect;
      cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
      // The parent is told of the selection even when the list hides it for lack of focus, whereas
      // the focus flag is passed only while the list has the keyboard.
      cd.nmcd.uItemState = ((row.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) |
                           ((row.state & LVIS_FOCUSED) && focused ? CDIS_FOCUS : 0);
      cd.nmcd.lItemlParam = row.data;
      cd.clrText = windowText;
      cd.clrTextBk = windowBack;
      SetTextColor(dc, windowText);
      itemResult = CustomDraw(hwnd, &cd);
      // The parent's font and colour count only when it answers CDRF_NEWFONT.
      if (itemResult & CDRF_NEWFONT) itemLook = TakeLook(dc, listFont, cd, windowText);
      SelectObject(dc, listFont);
      // Leaves out the highlight, cells and focus frame of this row; the grid lines are drawn
      // later all the same.
      if (itemResult & CDRF_SKIPDEFAULT) continue;
    }
    const RECT label = LabelRect(s, l, item);
    if (selected) {
      RECT mark = fullRow ? rowRect : label;
      HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &mark, highlight);
      DeleteObject(highlight);
    }
    int left = -s.scrollX;
    for (size_t c = 0; c < columns.size(); ++c) {
      RECT cell{left, rowRect.top, left + columns[c].width, rowRect.bottom};
      // Moved on before any continue below, or the cells after a skipped one would land in the
      // wrong place.
      left = cell.right;
      if (cell.right <= l.view.left || cell.left >= l.view.right || cell.right <= cell.left) continue;
      // The text is looked up by sub-item, which can differ from the column's place from the left.
      const int sub = SubItemOf(s, static_cast<int>(c));
      // Each cell starts from the row's look, so what the parent chose for one cell does not carry
      // over to the next.
      Look look = itemLook;
      if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
        cd = NMLVCUSTOMDRAW{};
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        cd.nmcd.hdc = dc;
        cd.nmcd.rc = cell;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
        cd.nmcd.lItemlParam = row.data;
        cd.clrText = itemLook.text;
        cd.clrTextBk = windowBack;
        cd.iSubItem = static_cast<int>(c);
        SelectObject(dc, itemLook.font);
        SetTextColor(dc, itemLook.text);
        const LRESULT subResult = CustomDraw(hwnd, &cd);
        if (subResult & CDRF_NEWFONT) look = TakeLook(dc, listFont, cd, itemLook.text);
        SelectObject(dc, listFont);
        if (subResult & CDRF_SKIPDEFAULT) continue;
      }
      RECT text = cell;
      if (c == 0) {
        int cx = 0, cy = 0;
        if (ImageSize(s, &cx, &cy)) {
          ImageList_Draw(s.images[LVSIL_SMALL], row.image, dc, cell.left + kImageMargin,
                         cell.top + (RectHeight(cell) - cy) / 2, ILD_TRANSPARENT);
          // With a picture 16 wide in a column at 0, the label starts at 2 + 16 = 18 and the text
          // at 24.
          text.left = label.left;
        }
      }
      text.left += kTextMargin;
      text.right -= kTextMargin;
      // Text on the highlight takes the system's highlight colour over the parent's; without
      // full-row selection that is the first column only.
      const bool lit = selected && (fullRow || c == 0);
      // A missing sub-item reads as empty text. The conditional yields a temporary, which the
      // const reference keeps alive to the end of the cell.
      const std::string& words = sub >= 0 && sub < static_cast<int>(row.texts.size())
                                     ? row.texts[static_cast<size_t>(sub)]
                                     : std::string();
      if (text.right > text.left && !words.empty()) {
        UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        if ((columns[c].fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
          flags |= DT_CENTER;
        else if ((columns[c].fmt & HDF_JUSTIFYMASK) == HDF_RIGHT)
          flags |= DT_RIGHT;
        SelectObject(dc, look.font);
        SetTextColor(dc, lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : look.text);
        DrawText(dc, words.c_str(), -1, &text, flags);
        SelectObject(dc, listFont);
      }
    }
    // The focus: a dotted frame round the row while the list has the keyboard.
    if (focused && (row.state & LVIS_FOCUSED)) {
      RECT f = fullRow ? rowRect : RECT{rowRect.left, rowRect.top, label.right, rowRect.bottom};
      const COLORREF dot = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : windowText;
      for (int x = f.left; x < f.right; x += 2) {
        SetPixel(dc, x, f.top, dot);
        SetPixel(dc, x, f.bottom - 1, dot);
      }
      for (int y = f.top; y < f.bottom; y += 2) {
        SetPixel(dc, f.left, y, dot);
        SetPixel(dc, f.right - 1, y, dot);
      }
    }
  }
  if (IsReport(hwnd) && (s.exStyle & LVS_EX_GRIDLINES)) {
    HBRUSH grid = CreateSolidBrush(kGridColor);
    // Scrolling goes by whole rows, so the lines need no offset: with the view at 20 and rows of
    // 18 they fall on 37, 55 and so on, each row's last pixel, and continue below the last row.
    for (int y = l.view.top + l.rowHeight - 1; y < l.view.bottom; y += l.rowHeight) {
      RECT line{l.view.left, y, l.view.right, y + 1};
      FillRect(dc, &line, grid);
    }
    int x = -s.scrollX;
    for (const HeaderItem& c : columns) {
      x += c.width;
      RECT line{x - 1, l.view.top, x, l.view.bottom};
      FillRect(dc, &line, grid);
    }
    DeleteObject(grid);
  }
  RestoreDC(dc, saved);
  // PaintBar returns at once for a bar whose rectangle is empty.
  PaintBar(dc, s, l, Bar::kVertical);
  PaintBar(dc, s, l, Bar::kHorizontal);
  EndPaint(hwnd, &ps);
}

}  // namespace platform::controls_detail
