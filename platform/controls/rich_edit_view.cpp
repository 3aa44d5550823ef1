// The rich-text log's view: scrolling and its bar, the mouse (selection and links) and painting.
#include <algorithm>

#include "platform/controls/rich_edit_internal.h"

namespace platform::controls_detail {

// Maps between content pixels and the window through one shared offset, m_scrollY: a line is drawn
// at kInset + top - m_scrollY, and a mouse point is turned back the same way. Bar presses and
// thumb drags end in ScrollTo, which clamps the offset and asks for a repaint only when it
// changes. The line table must be current before it is read, so the entry points call EnsureLayout
// first. Painting, hit testing and wrapping take their widths from Advance, which keeps what is
// drawn and what is clicked in step.
void RichEdit::ScrollTo(int y) {
  EnsureLayout();
  y = std::clamp(y, 0, MaxScroll());
  if (y == m_scrollY) return;
  m_scrollY = y;
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

size_t RichEdit::FirstVisibleLine() {
  EnsureLayout();
  auto it = std::upper_bound(m_lines.begin(), m_lines.end(), m_scrollY,
                             [](int y, const Line& l) { return y < l.top + l.height; });
  return std::min(static_cast<size_t>(it - m_lines.begin()), m_lines.size() - 1);
}

void RichEdit::ScrollLines(int lines) {
  const auto first = static_cast<std::int64_t>(FirstVisibleLine());
  const auto target =
      std::clamp<std::int64_t>(first + lines, 0, static_cast<std::int64_t>(m_lines.size()) - 1);
  ScrollTo(m_lines[static_cast<size_t>(target)].top);
}

// The thumb argument is a position in content pixels, not an offset in the trough; ScrollTo brings
// any overshoot back into range.
void RichEdit::OnVScroll(int code, int thumb) {
  // At least 1, so that a page step still moves in a view smaller than its insets.
  const int page = std::max(1, ViewHeight() - 2 * kInset);
  switch (code) {
    case SB_LINEUP:
      ScrollLines(-1);
      break;
    case SB_LINEDOWN:
      ScrollLines(1);
      break;
    case SB_PAGEUP:
      ScrollTo(m_scrollY - page);
      break;
    case SB_PAGEDOWN:
      ScrollTo(m_scrollY + page);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      ScrollTo(thumb);
      break;
    case SB_TOP:
      ScrollTo(0);
      break;
    case SB_BOTTOM:
      ScrollTo(MaxScroll());
      break;
    default:
      break;
  }
}

ScrollBarGeometry RichEdit::BarGeometry() {
  EnsureLayout();
  RECT r;
  GetClientRect(m_hwnd, &r);
  // The total has to match the one in MaxScroll, both insets included, or the thumb would not meet
  // the end of the trough at the last position.
  return LayoutScrollBar(VerticalScrollBarRect(r), ContentHeight() + 2 * kInset, ViewHeight(), m_scrollY);
}

size_t RichEdit::CharAt(POINT p) {
  EnsureLayout();
  const int y = p.y - kInset + m_scrollY;
  const size_t index = FirstVisibleLine();
  for (size_t l = index; l < m_lines.size() && m_lines[l].top <= y; ++l) {
    const Line& line = m_lines[l];
    if (y >= line.top + line.height) continue;
    int x = kInset;
    for (size_t i = line.start, end = VisibleEnd(line); i < end; ++i) {
      const int w = Advance(i);
      // A cell of zero width can't satisfy this test, so control characters and pictures that are
      // gone are never hit.
      if (p.x >= x && p.x < x + w) return i;
      x += w;
    }
    return kNone;
  }
  return kNone;
}

// Accepts Length() as the position past the last character. A position where a line wraps belongs
// to the following line, and y is negative for lines scrolled off above.
POINT RichEdit::PosFromChar(size_t position) {
  EnsureLayout();
  position = std::min(position, Length());
  const Line& line = m_lines[LineOf(position)];
  int x = kInset;
  for (size_t i = line.start; i < position; ++i) x += Advance(i);
  return POINT{x, kInset + line.top - m_scrollY};
}

bool RichEdit::NotifyLink(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!(m_eventMask & ENM_LINK)) return false;
  const size_t i = CharAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  if (i == kNone || !IsLink(i)) return false;
  HWND parent = GetParent(m_hwnd);
  if (!parent) return false;
  ENLINK link;
  link.nmhdr.hwndFrom = m_hwnd;
  link.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd));
  link.nmhdr.code = EN_LINK;
  link.msg = message;
  link.wParam = wParam;
  link.lParam = lParam;
  link.chrg = LinkRange(i);
  // SendMessage returns only after the parent has answered, so the structure may live on the
  // stack. A nonzero answer means the parent handled the message itself.
  return SendMessage(parent, WM_NOTIFY, link.nmhdr.idFrom, reinterpret_cast<LPARAM>(&link)) != 0;
}

bool RichEdit::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // A drag comes before everything else, so a pointer that strays over the text neither reports
  // links nor moves the focus.
  if (m_dragging) {
    if (message == WM_MOUSEMOVE)
      ScrollTo(ScrollPosForDrag(m_dragGeometry, ContentHeight() + 2 * kInset, ViewHeight(), m_dragStartPos,
                                p.y - m_dragStartY));
    if (message == WM_LBUTTONUP) {
      m_dragging = false;
      if (GetCapture() == m_hwnd) ReleaseCapture();
    }
    return true;
  }
  // A double click counts as a press here, so that quick clicks on an arrow scroll once for each.
  if (HasBar() && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)) {
    const ScrollBarGeometry g = BarGeometry();
    if (PtInRect(&g.bar, p)) {
      const ScrollBarPart part = HitScrollBar(g, p);
      if (part == ScrollBarPart::kThumb) {
        m_dragging = true;
        m_dragStartY = p.y;
        m_dragStartPos = m_scrollY;
        // The geometry of the press is kept because the live thumb moves during the drag;
        // measuring against it would make the distance count twice.
        m_dragGeometry = g;
        SetCapture(m_hwnd);
      } else if (const int code = ScrollCodeOf(part); code >= 0) {
        OnVScroll(code, 0);
      }
      // A press on the bar ends here even if it scrolls nothing, so it can't reach a link below
      // the bar or take the focus.
      return true;
    }
  }
  if (NotifyLink(message, wParam, lParam)) return true;  // the parent took it
  if (message == WM_LBUTTONDOWN) SetFocus(m_hwnd);
  return true;
}

void RichEdit::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hwnd, &ps);
  EnsureLayout();
  // The text may have shrunk or the view grown since the last scroll. The offset is set directly,
  // as ScrollTo would invalidate the window again while it is being painted.
  m_scrollY = std::clamp(m_scrollY, 0, MaxScroll());
  RECT client;
  GetClientRect(m_hwnd, &client);
  HBRUSH back = GetSysColorBrush(COLOR_WINDOW);
  FillRect(dc, &client, back);
  // Selecting a stock font yields the previous one, to be put back once DrawLine has left its own
  // fonts in the DC.
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  HDC pictureDC = CreateCompatibleDC(dc);
  const int view = ViewHeight();
  for (size_t l = FirstVisibleLine(); l < m_lines.size(); ++l) {
    const int y = kInset + m_lines[l].top - m_scrollY;
    if (y >= view) break;
    DrawLine(dc, m_lines[l], y, pictureDC);
  }
  DeleteDC(pictureDC);
  SelectObject(dc, oldFont);
  if (HasBar()) {
    // The text never reaches under the bar but for a word or picture wider than the log.
    PaintScrollBar(dc, BarGeometry());
  }
  // The border comes last because the background, the text and the bar may all cover the client's
  // edge.
  if (GetWindowLong(m_hwnd, GWL_STYLE) & WS_BORDER) {
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    const RECT edges[] = {{client.left, client.top, client.right, client.top + 1},
                          {client.left, client.bottom - 1, client.right, client.bottom},
                          {client.left, client.top, client.left + 1, client.bottom},
                          {client.right - 1, client.top, client.right, client.bottom}};
    for (const RECT& e : edges) FillRect(dc, &e, frame);
    DeleteObject(frame);
  }
  EndPaint(m_hwnd, &ps);
}

void RichEdit::DrawLine(HDC dc, const Line& line, int y, HDC pictureDC) {
  const bool showSelection = !m_hideSelection && m_selStart < m_selEnd &&
                             (GetFocus() == m_hwnd || (GetWindowLong(m_hwnd, GWL_STYLE) & ES_NOHIDESEL) != 0);
  // All runs and pictures of a line stand on this baseline: with ascents of 12 and 20, the smaller
  // text starts 8 pixels lower.
  const int baseline = y + line.ascent;
  int x = kInset;
  const size_t end = VisibleEnd(line);
  std::string run;
  for (size_t i = line.start; i < end;) {
    const bool selected = showSelection && i >= m_selStart && i < m_selEnd;
    const char32_t ch = m_cells[i].ch;
    if (IsPicture(ch)) {
      const int w = Advance(i);
      if (w > 0) {
        HBITMAP picture = m_pictures[ch - kPictureBase];
        const int h = picture->surface.Height();
        HGDIOBJ old = SelectObject(pictureDC, picture);
        BitBlt(dc, x, baseline - h, w, h, pictureDC, 0, 0, SRCCOPY);
        SelectObject(pictureDC, old);
        if (selected) {  // a selected picture gets a frame in the highlight colour
          HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
          const RECT edges[] = {{x, baseline - h, x + w, baseline - h + 2},
                                {x, baseline - 2, x + w, baseline}};
          for (const RECT& e : edges) FillRect(dc, &e, frame);
          DeleteObject(frame);
        }
      }
      x += w;
      ++i;
      continue;
    }
    // A run: the characters up to a change of format, link, selection or a picture.
    const std::uint32_t format = m_cells[i].format;
    const bool link = IsLink(i);
    size_t j = i;
    int width = 0;
    run.clear();
    // The cell at i meets all these conditions, so a run holds at least one character and the
    // outer loop advances.
    for (; j < end && !IsPicture(m_cells[j].ch) && m_cells[j].format == format && IsLink(j) == link &&
           (showSelection && j >= m_selStart && j < m_selEnd) == selected;
         ++j) {
      const char32_t c = m_cells[j].ch;
      width += Advance(j);
      if (c == '\t') {
        // Must match Advance, which makes a tab kTabSpaces blanks wide. Other control characters
        // have no width and are left out of the run.
        run.append(kTabSpaces, ' ');
      } else if (c >= 0x20) {
        AppendUtf8(run, c);
      }
    }
    const FontInfo& font = FontOf(format, link);
    const Format& f = m_formats[format];
    COLORREF color = (f.effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : (f.color & 0x00FFFFFF);
    if (link) color = GetSysColor(COLOR_HOTLIGHT);  // links have a colour of their own
    if (selected) {
      // The highlight spans the line's full height, not the font's, so runs of different sizes
      // form one even band. Its text colour is set last and so overrides a link's.
      const RECT r{x, y, x + width, y + line.height};
      HBRUSH high = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &r, high);
      DeleteObject(high);
      color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    SelectObject(dc, font.font);
    SetTextColor(dc, color);
    TextOut(dc, x, baseline - font.ascent, run.data(), static_cast<int>(run.size()));
    x += width;
    i = j;
  }
}

}  // namespace platform::controls_detail
