// One-line edits: UTF-8 text with a caret and a selection (byte offsets, always at character
// starts), typing and Chinese input through WM_CHAR, arrows, Home, End, Backspace, Delete, select
// all, and cut, copy and paste through the program's own clipboard. Every change tells the
// parent EN_CHANGE.
#include <algorithm>
#include <mutex>

#include "platform/controls/controls_internal.h"

namespace platform::controls_detail {

namespace {

constexpr int kMargin = 3;  // border and inner space at the left

std::mutex& ClipboardLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
// One text shared by all edits of the process; hold ClipboardLock for each access. The system
// clipboard is not touched.
std::string& Clipboard() {
  static auto* text = new std::string;
  return *text;
}

// UTF-8 continuation bytes have the top bits 10. In E4 B8 AD the bytes B8 and AD match, while the
// lead byte E4 does not.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// In "a中b" (1 + 3 + 1 bytes) offset 1 leads to 4; at the end of the text the offset stays put.
size_t Next(const std::string& t, size_t i) {
  if (i >= t.size()) return t.size();
  ++i;
  while (i < t.size() && IsContinuation(t[i])) ++i;
  return i;
}
// The reverse of Next: in "a中b" offset 4 leads back to 1, and 0 stays 0.
size_t Prev(const std::string& t, size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && IsContinuation(t[i])) --i;
  return i;
}
// Makes any offset usable by stepping back to a character start: in "a中b" 2 becomes 1, and 9 is
// first cut to 5, the end.
size_t Boundary(const std::string& t, size_t i) {
  i = std::min(i, t.size());
  while (i > 0 && i < t.size() && IsContinuation(t[i])) --i;
  return i;
}

std::string Utf8(std::uint32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

// Measures with the same font PaintEdit draws with; otherwise clicks, caret and glyphs would drift
// apart.
int Width(HWND hwnd, const std::string& text) {
  if (text.empty()) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, FontOf(hwnd));
  SIZE s{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &s);
  DeleteDC(dc);
  return s.cx;
}

// The character boundary nearest to x (client coordinates).
size_t OffsetAt(HWND hwnd, const std::string& text, int x) {
  // Turns the client x into a distance from the start of the text: x 13 with 20 pixels scrolled
  // away gives 13 - 3 + 20 = 30.
  const int target = x - kMargin + State(hwnd).scroll;
  size_t best = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t next = Next(text, i);
    const int left = Width(hwnd, text.substr(0, i)), right = Width(hwnd, text.substr(0, next));
    // The middle of a character decides: for one spanning 10 to 20, target 14 gives the offset
    // before it and 15 moves on to the next. A target past the last character ends at the text's
    // length.
    if (target < (left + right) / 2) return i;
    best = next;
    i = next;
  }
  return best;
}

bool ReadOnly(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & ES_READONLY) != 0; }

// Scrolls by the least amount needed. With a client width of 100 the room is 94, so a caret at 120
// sets the scroll to 26; moving it to 10 then sets the scroll to 10.
void KeepCaretVisible(HWND hwnd, const std::string& text) {
  ControlState& s = State(hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  const int room = std::max(1, RectWidth(r) - 2 * kMargin);
  const int caretX = Width(hwnd, text.substr(0, s.caret));
  if (caretX - s.scroll > room) s.scroll = caretX - room;
  if (caretX < s.scroll) s.scroll = caretX;
  if (s.scroll < 0) s.scroll = 0;
}

void EditChanged(HWND hwnd) {
  KeepCaretVisible(hwnd, GetWindowTextString(hwnd));
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Replaces the selection with `insert`, within the length limit (cut at a character).
void Replace(HWND hwnd, const std::string& insert, bool notify) {
  std::string text = GetWindowTextString(hwnd);
  ControlState& s = State(hwnd);
  const size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
  const size_t kept = text.size() - (to - from);
  // The limit may be lower than the text already held, and the unsigned subtraction would then
  // wrap to a huge room. With limit 10 and 3 of 8 bytes selected, 5 are kept and 5 are free, so of
  // two 3-byte characters only the first goes in.
  const size_t room = s.limit > kept ? s.limit - kept : 0;
  std::string piece = insert;
  if (piece.size() > room) piece.resize(Boundary(insert, room));  // never half a character
  // Nothing changes, so the parent gets no EN_CHANGE. An empty piece with a selection goes on, as
  // that is a deletion.
  if (from == to && piece.empty()) return;
  text.replace(from, to - from, piece);
  // Goes straight to DefWindowProc, because WM_SETTEXT through EditProc would reset the caret and
  // the scroll.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  s.caret = s.anchor = from + piece.size();
  EditChanged(hwnd);
  // Comes last so that the parent's handler finds the new text and caret in place.
  if (notify) Notify(hwnd, EN_CHANGE);
}

// The anchor is the fixed end of the selection and the caret the moving one, so either may be the
// larger. `to` must be a character start within the text.
void MoveCaret(HWND hwnd, size_t to, bool extend) {
  ControlState& s = State(hwnd);
  s.caret = to;
  if (!extend) s.anchor = to;
  EditChanged(hwnd);
}

void CopySelection(HWND hwnd) {
  const std::string text = GetWindowTextString(hwnd);
  ControlState& s = State(hwnd);
  const size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
  // An empty selection leaves the clipboard's earlier text alone.
  if (from == to) return;
  std::lock_guard<std::mutex> lock(ClipboardLock());
  Clipboard() = text.substr(from, to - from);
}

// Returns a copy, so the lock is free again before a paste notifies the parent, whose handler may
// itself copy.
std::string ClipboardText() {
  std::lock_guard<std::mutex> lock(ClipboardLock());
  return Clipboard();
}

void PaintEdit(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  SelectObject(dc, FontOf(hwnd));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HBRUSH back = AskParent(hwnd, dc, WM_CTLCOLOREDIT);
  // This brush belongs to the parent or the system and is not deleted here, unlike the solid
  // brushes created below.
  if (!back) back = GetSysColorBrush(COLOR_WINDOW);
  FillRect(dc, &r, back);
  const bool focused = GetFocus() == hwnd;
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  HBRUSH frame = CreateSolidBrush(focused ? RGB(0, 120, 215) : RGB(122, 122, 122));
  RECT edges[] = {{r.left, r.top, r.right, r.top + 1},
                  {r.left, r.bottom - 1, r.right, r.bottom},
                  {r.left, r.top, r.left + 1, r.bottom},
                  {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& e : edges) FillRect(dc, &e, frame);
  DeleteObject(frame);
  const std::string text = GetWindowTextString(hwnd);
  ControlState& s = State(hwnd);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  const int y = (RectHeight(r) - tm.tmHeight) / 2;
  // Where the first byte of the text lands; negative once more than kMargin pixels are scrolled
  // away.
  const int x0 = kMargin - s.scroll;
  RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
  if (focused && from != to) {
    const int a = x0 + Width(hwnd, text.substr(0, from)), b = x0 + Width(hwnd, text.substr(0, to));
    RECT sel{std::max<int>(a, inner.left), y, std::min<int>(b, inner.right), y + tm.tmHeight};
    HBRUSH high = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    FillRect(dc, &sel, high);
    DeleteObject(high);
  }
  RECT textArea = inner;
  // Three runs: before, inside and after the selection (the middle one in highlight text).
  const std::string runs[3] = {text.substr(0, from), text.substr(from, to - from), text.substr(to)};
  int x = x0;
  for (int i = 0; i < 3; ++i) {
    if (runs[i].empty()) continue;
    SetTextColor(dc, !enabled              ? GetSysColor(COLOR_GRAYTEXT)
                     : (i == 1 && focused) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                           : GetSysColor(COLOR_WINDOWTEXT));
    // The extra width and DT_NOCLIP let a run spill past the border; the margin fills and the
    // second drawing of the frame cover the spill there.
    RECT place{x, y, textArea.right + 4096, y + tm.tmHeight};
    DrawText(dc, runs[i].c_str(), static_cast<int>(runs[i].size()), &place,
             DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    x += Width(hwnd, runs[i]);
  }
  if (focused) {  // the caret: a line as tall as the text, steady (no blinking timer)
    const int cx = x0 + Width(hwnd, text.substr(0, s.caret));
    if (cx >= inner.left && cx < inner.right) {
      RECT caret{cx, y, cx + 1, y + tm.tmHeight};
      HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
      FillRect(dc, &caret, black);
      DeleteObject(black);
    }
  }
  // What ran past the border is painted over by the border's frame again.
  HBRUSH edge = CreateSolidBrush(focused ? RGB(0, 120, 215) : RGB(122, 122, 122));
  HBRUSH fill = back;
  RECT rightMargin{inner.right - kMargin + 1, inner.top, inner.right, inner.bottom};
  FillRect(dc, &rightMargin, fill);
  // Unscrolled text starts at kMargin, so the left margin needs covering only after scrolling.
  if (s.scroll > 0) {
    RECT leftMargin{inner.left, inner.top, kMargin, inner.bottom};
    FillRect(dc, &leftMargin, fill);
  }
  for (const RECT& e : edges) FillRect(dc, &e, edge);
  DeleteObject(edge);
  EndPaint(hwnd, &ps);
}

}  // namespace

// WM_SETTEXT resets the offsets before CommonMessage stores the new text, since old offsets could
// lie beyond a shorter text and make substr throw. The length limit is not applied to that
// message, only to changes made through Replace.
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (message == WM_SETTEXT) {  // the caret goes to the start; no EN_CHANGE for the program's own text
    ControlState& s = State(hwnd);
    s.caret = s.anchor = 0;
    s.scroll = 0;
  }
  if (CommonMessage(hwnd, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_PAINT:
      PaintEdit(hwnd);
      return 0;
    case WM_GETDLGCODE:
      // Asks the dialog's keyboard handling to leave characters and arrow keys to the edit instead
      // of using them to move between controls.
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_CHAR: {
      const auto cp = static_cast<std::uint32_t>(wParam);
      // Control characters are dropped because Backspace and the Ctrl shortcuts are handled as
      // WM_KEYDOWN; surrogates have no valid UTF-8 form.
      if (cp < 0x20 || cp == 0x7F || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF || ReadOnly(hwnd))
        return 0;
      Replace(hwnd, Utf8(cp), true);
      return 0;
    }
    case WM_KEYDOWN: {
      const std::string text = GetWindowTextString(hwnd);
      ControlState& s = State(hwnd);
      const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
      switch (wParam) {
        case VK_LEFT:
          // Without Shift an existing selection collapses to its left edge instead of moving a
          // character: 2 to 5 puts the caret at 2.
          MoveCaret(hwnd, !shift && s.caret != s.anchor ? std::min(s.caret, s.anchor) : Prev(text, s.caret),
                    shift);
          return 0;
        case VK_RIGHT:
          MoveCaret(hwnd, !shift && s.caret != s.anchor ? std::max(s.caret, s.anchor) : Next(text, s.caret),
                    shift);
          return 0;
        case VK_HOME:
          MoveCaret(hwnd, 0, shift);
          return 0;
        case VK_END:
          MoveCaret(hwnd, text.size(), shift);
          return 0;
        case VK_BACK:
          if (ReadOnly(hwnd)) return 0;
          // Selects the character before the caret so that Replace deletes it. At the start of the
          // text the selection stays empty and Replace does nothing.
          if (s.caret == s.anchor) s.anchor = Prev(text, s.caret);
          Replace(hwnd, "", true);
          return 0;
        case VK_DELETE:
          if (ReadOnly(hwnd)) return 0;
          if (s.caret == s.anchor) s.anchor = Next(text, s.caret);
          Replace(hwnd, "", true);
          return 0;
        default:
          break;
      }
      if (!control) return 0;
      switch (wParam) {
        case 'A':
          // Set first, because MoveCaret with extend true leaves the anchor alone.
          s.anchor = 0;
          MoveCaret(hwnd, text.size(), true);
          return 0;
        case 'C':
          CopySelection(hwnd);
          return 0;
        case 'X':
          SendMessage(hwnd, WM_CUT, 0, 0);
          return 0;
        case 'V':
          SendMessage(hwnd, WM_PASTE, 0, 0);
          return 0;
        default:
          return 0;
      }
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      const std::string text = GetWindowTextString(hwnd);
      MoveCaret(hwnd, OffsetAt(hwnd, text, GET_X_LPARAM(lParam)), GetKeyState(VK_SHIFT) < 0);
      State(hwnd).selecting = true;
      // The capture keeps mouse moves and the release coming here when the pointer leaves the edit
      // during a drag.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (State(hwnd).selecting)
        MoveCaret(hwnd, OffsetAt(hwnd, GetWindowTextString(hwnd), GET_X_LPARAM(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      State(hwnd).selecting = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case EM_GETSEL: {
      ControlState& s = State(hwnd);
      const size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
      // Without the cap an offset of 70000 would be cut to 4464.
      return MAKELONG(static_cast<WORD>(std::min<size_t>(from, 0xFFFF)),
                      static_cast<WORD>(std::min<size_t>(to, 0xFFFF)));
    }
    case EM_SETSEL: {
      const std::string text = GetWindowTextString(hwnd);
      ControlState& s = State(hwnd);
      // The cast to int recovers the sign of -1 from the unsigned wParam. On an 8-byte text, 0 and
      // -1 set the anchor to 0 and the caret to 8, selecting everything.
      const auto start = static_cast<long long>(static_cast<int>(wParam));
      const auto end = static_cast<long long>(static_cast<int>(lParam));
      s.anchor = start < 0 ? text.size() : Boundary(text, static_cast<size_t>(start));
      s.caret = end < 0 ? text.size() : Boundary(text, static_cast<size_t>(end));
      EditChanged(hwnd);
      return 0;
    }
    case EM_REPLACESEL:
      // A null text deletes the selection. The read-only style is not checked, so the program can
      // still change such an edit.
      Replace(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "", true);
      return 0;
    case EM_LIMITTEXT:
      // Zero means practically no limit. Text already longer than the new limit is not cut.
      State(hwnd).limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
      return 0;
    case EM_SETREADONLY:
      SetReadOnlyStyle(hwnd, wParam != 0);
      return TRUE;
    case WM_COPY:
      CopySelection(hwnd);
      return 0;
    case WM_CUT:
      if (ReadOnly(hwnd)) return 0;
      // Must precede Replace, which removes the selected text and the selection.
      CopySelection(hwnd);
      Replace(hwnd, "", true);
      return 0;
    case WM_PASTE: {
      if (ReadOnly(hwnd)) return 0;
      std::string text = ClipboardText();
      // "ab\r\ncd" pastes "ab"; with no line break find_first_of gives npos and the whole text is
      // kept.
      text = text.substr(0, text.find_first_of("\r\n"));  // one line only
      Replace(hwnd, text, true);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::controls_detail
