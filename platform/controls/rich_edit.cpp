// The rich-text log control: its text and formats, its messages, and the window procedure that
// keeps one control per window. Lines are laid out lazily and only from the first paragraph a change
// touched (rich_edit_layout.cpp), so appending to a long log costs what the new text costs; scrolling,
// the mouse and painting are rich_edit_view.cpp's.
#include "platform/controls/rich_edit.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/controls/rich_edit_internal.h"

namespace platform::controls_detail {

// --- text and formats ----------------------------------------------------------------------

void RichEdit::Replace(size_t from, size_t to, std::vector<Cell> cells) {
  // Out-of-range or reversed bounds collapse instead of failing: in a 10-character text, 12 and 5
  // become 10 and 10, which is an append.
  from = std::min(from, Length());
  to = std::clamp(to, from, Length());
  for (size_t i = from; i < to; ++i) {
    const char32_t ch = m_cells[i].ch;
    if (IsPicture(ch) && ch - kPictureBase < m_pictures.size()) {
      // The slot is emptied but not erased. A picture cell stores kPictureBase plus its slot
      // number, so closing the gap would make later cells show the wrong picture.
      HBITMAP& picture = m_pictures[ch - kPictureBase];
      if (picture) DeleteObject(picture);
      picture = nullptr;
    }
  }
  m_cells.erase(m_cells.begin() + static_cast<std::ptrdiff_t>(from),
                m_cells.begin() + static_cast<std::ptrdiff_t>(to));
  m_cells.insert(m_cells.begin() + static_cast<std::ptrdiff_t>(from), cells.begin(), cells.end());
  // Tested after the insertion, so replacing the whole text with a picture keeps m_pictures and
  // the slot that picture uses.
  if (m_cells.empty()) {  // a cleared log starts its picture slots again
    for (HBITMAP picture : m_pictures)
      if (picture) DeleteObject(picture);
    m_pictures.clear();
  }
  // The insertion point lands after the new cells: replacing 2 to 5 with four cells leaves it at
  // 6. Repeated replacements therefore follow one another.
  m_selStart = m_selEnd = from + cells.size();
  Changed(from);
}

// Turns the text into cells and puts them in place of the selection. The cells carry format 0, so
// new text takes the default format, not that of its neighbours.
void RichEdit::ReplaceSelection(std::string_view utf8) {
  std::vector<Cell> cells;
  // Bytes are an upper bound on code points, so the vector does not grow inside the loop.
  cells.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    // NextCodePoint moves pos forward; the loop has no step of its own.
    char32_t ch = NextCodePoint(utf8, &pos);
    if (ch == kObjectChar) ch = '?';  // only EM_INSERTBITMAP makes picture cells
    cells.push_back(Cell{ch, 0, 0});
  }
  Replace(m_selStart, m_selEnd, std::move(cells));
}

std::string RichEdit::TextOf(size_t from, size_t to) const {
  std::string out;
  to = std::min(to, Length());
  // The sizes are unsigned, so a start beyond the end would wrap to a huge reservation without
  // this test.
  out.reserve(to > from ? to - from : 0);
  for (size_t i = from; i < to; ++i) AppendUtf8(out, IsPicture(m_cells[i].ch) ? kObjectChar : m_cells[i].ch);
  return out;
}

// Cells hold an index into m_formats, not a format. An equal format is found again through
// m_formatIndex and a new one is appended, so indexes already in cells stay valid.
std::uint32_t RichEdit::Intern(const Format& f) {
  auto it = m_formatIndex.find(f);
  if (it != m_formatIndex.end()) return it->second;
  const auto index = static_cast<std::uint32_t>(m_formats.size());
  m_formats.push_back(f);
  m_formatIndex.emplace(f, index);
  return index;
}

// Works on a copy of the format and overwrites just the fields that dwMask names; the caller
// decides where the result goes.
Format RichEdit::Merged(Format f, const CHARFORMAT& cf) const {
  const DWORD mask = cf.dwMask;
  if (mask & CFM_FACE) f.face = CutFace(cf.szFaceName, sizeof cf.szFaceName);
  if (mask & CFM_SIZE) f.height = cf.yHeight;
  if (mask & CFM_COLOR) {
    f.color = cf.crTextColor;
    // The automatic colour bit goes with CFM_COLOR: setting a colour without CFE_AUTOCOLOR in
    // dwEffects turns the automatic colour off.
    f.effects = (f.effects & ~CFE_AUTOCOLOR) | (cf.dwEffects & CFE_AUTOCOLOR);
  }
  if (mask & CFM_CHARSET) f.charSet = cf.bCharSet;
  const DWORD effects = mask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_LINK);  // CFM_x == CFE_x
  // Masked bits come from cf, the others stay. Bold and underline (5) with mask bold and italic
  // (3) and effects italic (2) gives 4 | 2 = 6, italic and underline.
  f.effects = (f.effects & ~effects) | (cf.dwEffects & effects);
  f.effects &= kKeptEffects;
  return f;
}

void RichEdit::SetSelectionFormat(const CHARFORMAT& cf, size_t from, size_t to) {
  to = std::min(to, Length());
  // An empty range changes nothing, and no format is remembered for text typed or inserted there
  // later.
  if (from >= to) return;
  // Neighbouring cells mostly share a format, so the last translation is kept and a run costs one
  // merge and one lookup however long it is.
  std::uint32_t lastOld = 0, lastNew = 0;
  bool cached = false;
  for (size_t i = from; i < to; ++i) {
    const std::uint32_t old = m_cells[i].format;
    if (!cached || old != lastOld) {
      lastOld = old;
      lastNew = Intern(Merged(m_formats[old], cf));
      cached = true;
    }
    m_cells[i].format = lastNew;
  }
  Changed(from);
}

// Reports the format of the first character concerned and, through the mask, which fields hold for
// the whole range. Without a selection request, or in an empty log, it reports format 0. A null or
// undersized structure gets 0 and is not written.
DWORD RichEdit::GetFormat(WPARAM which, CHARFORMAT* out) const {
  if (!out || out->cbSize < sizeof(CHARFORMAT)) return 0;
  const bool selection = (which & SCF_SELECTION) != 0;
  size_t first = kNone, last = kNone;
  if (selection && !m_cells.empty()) {
    if (m_selStart < m_selEnd) {
      first = m_selStart, last = m_selEnd;
    } else {
      first = m_selStart > 0 ? m_selStart - 1 : 0;  // the character before the insertion point
      last = first + 1;
    }
  }
  auto effectsAt = [this](size_t i) {
    // The link bit can come from the cell's format or from IsLink, which is why EM_GETCHARFORMAT
    // brings the layout up to date before calling here.
    return m_formats[m_cells[i].format].effects | (IsLink(i) ? CFE_LINK : 0);
  };
  const Format& f = first == kNone ? m_formats[0] : m_formats[m_cells[first].format];
  const DWORD effects = first == kNone ? f.effects : effectsAt(first);
  // Starts with every known field and loses each one in which a later character differs from the
  // first.
  DWORD mask = kKnownMask;
  for (size_t i = first == kNone ? 0 : first + 1; first != kNone && i < last; ++i) {
    const Format& g = m_formats[m_cells[i].format];
    if (g.face != f.face) mask &= ~CFM_FACE;
    if (g.height != f.height) mask &= ~CFM_SIZE;
    if (g.color != f.color || ((g.effects ^ f.effects) & CFE_AUTOCOLOR)) mask &= ~CFM_COLOR;
    if (g.charSet != f.charSet) mask &= ~CFM_CHARSET;
    // XOR leaves the effects that differ: a bold first character (1) and a bold italic one (3)
    // give 2, so italic leaves the mask while bold stays.
    mask &= ~((effectsAt(i) ^ effects) & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_LINK));
  }
  out->dwMask = mask;
  out->dwEffects = effects;
  out->yHeight = f.height;
  out->yOffset = 0;
  out->crTextColor = f.color;
  out->bCharSet = f.charSet;
  out->bPitchAndFamily = f.pitchAndFamily;
  std::memset(out->szFaceName, 0, sizeof out->szFaceName);
  // At most size minus one bytes are copied over the zeroed field, so the name keeps its
  // terminating NUL.
  std::memcpy(out->szFaceName, f.face.data(), std::min(f.face.size(), sizeof out->szFaceName - 1));
  return mask;
}

void RichEdit::SetDefaultFromFont(HFONT font) {
  LOGFONT lf;
  if (!font || !GetObject(font, &lf)) return;
  // Format 0 is edited in place, so cells that refer to it follow the new font without being
  // touched; cells with another format keep theirs.
  Format& f = m_formats[0];
  f.face = CutFace(lf.lfFaceName, sizeof lf.lfFaceName);
  // The sign of lfHeight is ignored and 0 means the default height. A height of -16 counts as 16
  // pixels, which is 240 twips; the cap is applied before the multiplication.
  const LONG pixels = lf.lfHeight == 0 ? FontRequest::kDefaultHeight : std::abs(lf.lfHeight);
  f.height = std::min<LONG>(pixels, kMaxPixelHeight) * kTwipsPerPixel;
  // Weights from 600 up count as bold, since a format holds a bold bit and no weight.
  f.effects = CFE_AUTOCOLOR | (lf.lfWeight >= 600 ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0) |
              (lf.lfUnderline ? CFE_UNDERLINE : 0);
  f.color = 0;
  f.charSet = lf.lfCharSet;
  f.pitchAndFamily = lf.lfPitchAndFamily;
  DropFonts();  // heights and faces that fall back to the default follow it
  Changed(0);
}

// Widens position i both ways over adjoining link characters; i is taken to be a link and is not
// checked. The end is exclusive: links at 4 to 8 give {4, 9} for any i among them. Two links that
// touch come out as one.
CHARRANGE RichEdit::LinkRange(size_t i) const {
  size_t from = i, to = i + 1;
  while (from > 0 && IsLink(from - 1)) --from;
  while (to < Length() && IsLink(to)) ++to;
  return CHARRANGE{static_cast<LONG>(from), static_cast<LONG>(to)};
}

BOOL RichEdit::InsertPicture(HBITMAP bitmap) {
  if (!bitmap) return FALSE;
  const Surface& pixels = bitmap->surface;
  if (pixels.Empty() || pixels.Width() > kMaxPictureSide || pixels.Height() > kMaxPictureSide) return FALSE;
  // The control keeps its own copy, which Replace deletes when the character goes; the caller's
  // bitmap is left alone.
  HBITMAP copy = CreateBitmap(pixels.Width(), pixels.Height(), 1, 32, pixels.Row(0));
  if (!copy) return FALSE;
  // The slot number is the table size before the push, emptied slots included: with three slots
  // the new cell holds kPictureBase + 3. The push comes before Replace so the cell never refers to
  // a slot that does not exist.
  const auto slot = static_cast<char32_t>(m_pictures.size());
  m_pictures.push_back(copy);
  Replace(m_selStart, m_selEnd, {Cell{kPictureBase + slot, 0, 0}});
  return TRUE;
}

LRESULT RichEdit::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting fills the whole area
    case WM_SIZE:
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      // Asks a dialog to leave the arrow keys to the control, where up and down scroll the log,
      // instead of moving the focus.
      return DLGC_WANTARROWS;
    case WM_SETFONT:
      SetDefaultFromFont(reinterpret_cast<HFONT>(wParam));
      return 0;
    case WM_SETTEXT:
      // Selecting everything lets ReplaceSelection swap the whole text. It leaves the insertion
      // point at the end, so that is put back to 0 afterwards.
      m_selStart = 0, m_selEnd = Length();
      ReplaceSelection(lParam ? reinterpret_cast<const char*>(lParam) : "");
      m_selStart = m_selEnd = 0;
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      const std::string text = TextOf(0, Length());
      // One byte of wParam is kept for the NUL and a character is not split: with wParam 5, "abcé"
      // is five bytes, only four fit, and three are copied.
      const size_t n = Utf8PrefixLength(text, static_cast<size_t>(wParam) - 1);
      std::memcpy(out, text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(Length());
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(m_selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(m_selEnd);
      // The packed answer has 16 bits a side and saturates: 70000 to 70010 reads as 65535 twice.
      // The DWORDs behind the pointers give the larger positions.
      return MAKELONG(static_cast<WORD>(std::min<size_t>(m_selStart, 0xFFFF)),
                      static_cast<WORD>(std::min<size_t>(m_selEnd, 0xFFFF)));
    }
    case EM_SETSEL:
    case EM_EXSETSEL: {
      LONG start = 0, end = 0;
      if (message == EM_SETSEL) {
        // Narrowing to int first makes a -1 that arrives as a large unsigned wParam negative
        // again.
        start = static_cast<LONG>(static_cast<int>(wParam)),
        end = static_cast<LONG>(static_cast<int>(lParam));
      } else if (lParam) {
        const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
        start = range->cpMin, end = range->cpMax;
      }
      const auto length = static_cast<LONG>(std::min<size_t>(Length(), 0x7FFFFFFF));
      if (start < 0) {  // no selection: the insertion point stays at the selection's end
        m_selStart = m_selEnd;
      } else {
        // A negative end means the end of the text and reversed ends are swapped: in ten
        // characters, 0 and -1 select 0 to 10, while 7 and 3 select 3 to 7.
        const LONG a = std::min(start, length), b = end < 0 ? length : std::min(end, length);
        m_selStart = static_cast<size_t>(std::min(a, b));
        m_selEnd = static_cast<size_t>(std::max(a, b));
      }
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(m_selEnd);
    }
    case EM_EXGETSEL:
      if (lParam) {
        auto* range = reinterpret_cast<CHARRANGE*>(lParam);
        range->cpMin = static_cast<LONG>(m_selStart);
        range->cpMax = static_cast<LONG>(m_selEnd);
      }
      return 0;
    case EM_REPLACESEL:  // also while read-only: the program writes its log that way
      ReplaceSelection(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return 0;
    case EM_GETSELTEXT: {
      const std::string text = TextOf(m_selStart, m_selEnd);
      auto* out = reinterpret_cast<char*>(lParam);
      if (out && wParam > 0) {
        const size_t n = Utf8PrefixLength(text, static_cast<size_t>(wParam) - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
      }
      // The answer is the full size even when less or nothing was copied, so a caller can measure
      // first with a null buffer.
      return static_cast<LRESULT>(text.size());
    }
    case EM_HIDESELECTION:
      m_hideSelection = wParam != 0;
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case EM_SETCHARFORMAT: {
      const auto* cf = reinterpret_cast<const CHARFORMAT*>(lParam);
      if (!cf || cf->cbSize < sizeof(CHARFORMAT)) return FALSE;
      // Tested first, so it wins when the selection bit is set too. It changes the cells present,
      // not format 0, so text added later still gets the default.
      if (wParam & 0x4) {  // SCF_ALL
        SetSelectionFormat(*cf, 0, Length());
      } else if (wParam & SCF_SELECTION) {
        SetSelectionFormat(*cf, m_selStart, m_selEnd);
      } else {
        m_formats[0] = Merged(m_formats[0], *cf);
        DropFonts();
        Changed(0);
      }
      return TRUE;
    }
    case EM_GETCHARFORMAT:
      EnsureLayout();  // the addresses found are part of the format
      return static_cast<LRESULT>(GetFormat(wParam, reinterpret_cast<CHARFORMAT*>(lParam)));
    case EM_SETEVENTMASK: {
      const DWORD old = m_eventMask;
      m_eventMask = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
      return static_cast<LRESULT>(m_eventMask);
    case EM_AUTOURLDETECT:
      // A repeated setting is ignored, because a change lays out the whole log again.
      if ((wParam != 0) != m_detectAddresses) {
        m_detectAddresses = wParam != 0;
        Changed(0);  // every paragraph again
      }
      return 0;
    case EM_GETLINECOUNT:
      EnsureLayout();
      return static_cast<LRESULT>(m_lines.size());
    case EM_GETFIRSTVISIBLELINE:
      return static_cast<LRESULT>(FirstVisibleLine());
    case EM_LINESCROLL:
      ScrollLines(static_cast<int>(lParam));
      return TRUE;
    case EM_POSFROMCHAR:
      if (wParam)
        *reinterpret_cast<POINT*>(wParam) = PosFromChar(static_cast<size_t>(std::max<LPARAM>(lParam, 0)));
      return 0;
    case EM_SETREADONLY:
      SetReadOnlyStyle(m_hwnd, wParam != 0);
      return TRUE;
    case WM_CLEAR:
      // Unlike EM_REPLACESEL, clearing respects the read-only style.
      if (!(GetWindowLong(m_hwnd, GWL_STYLE) & ES_READONLY)) Replace(m_selStart, m_selEnd, {});
      return 0;
    case EM_INSERTBITMAP:
      return InsertPicture(reinterpret_cast<HBITMAP>(lParam));
    case WM_VSCROLL:
      OnVScroll(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      const auto delta = static_cast<short>(HIWORD(wParam));
      // A positive delta means wheel up, towards earlier lines, hence the minus. One notch is 120;
      // multiplying before dividing keeps as much of a partial notch as whole lines allow.
      ScrollLines(-delta * kWheelLines / 120);
      return 0;
    }
    case WM_KEYDOWN: {
      // Keys are translated to scroll bar requests, so they move the view and leave the selection
      // where it is.
      static constexpr struct {
        WPARAM key;
        int code;
      } kKeys[] = {{VK_UP, SB_LINEUP},     {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP},
                   {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM}};
      for (const auto& k : kKeys)
        if (wParam == k.key) OnVScroll(k.code, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      OnMouse(message, wParam, lParam);
      return 0;
    case WM_CAPTURECHANGED:
      m_dragging = false;
      return 0;
    case WM_SETCURSOR: {
      POINT p;
      // This message carries no position, so the pointer is asked for and converted to client
      // coordinates.
      GetCursorPos(&p);
      ScreenToClient(m_hwnd, &p);
      const size_t i = CharAt(p);
      if (i != kNone && IsLink(i)) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
      }
      const RECT bar = BarGeometry().bar;
      if (HasBar() && PtInRect(&bar, p)) {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
      }
      return DefWindowProc(m_hwnd, message, wParam, lParam);
    }
    default:
      return DefWindowProc(m_hwnd, message, wParam, lParam);
  }
}

namespace {

// The lock and the map are allocated once and never freed, so windows that outlive static
// destruction can still reach them.
std::mutex& EditsLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::unordered_map<HWND, std::unique_ptr<RichEdit>>& Edits() {
  static auto* edits = new std::unordered_map<HWND, std::unique_ptr<RichEdit>>;
  return *edits;
}

}  // namespace

LRESULT RichEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    // Declared outside the locked block, so the control is destroyed after the lock is released
    // and its destructor does not hold up other windows.
    std::unique_ptr<RichEdit> gone;
    {
      std::lock_guard<std::mutex> lock(EditsLock());
      auto it = Edits().find(hwnd);
      if (it != Edits().end()) {
        gone = std::move(it->second);
        Edits().erase(it);
      }
    }
    return 0;
  }
  RichEdit* edit;
  {
    std::lock_guard<std::mutex> lock(EditsLock());
    // The first message to a window creates its control. The map holds pointers, so the address
    // taken here stays good while other windows come and go.
    auto& slot = Edits()[hwnd];
    if (!slot) slot = std::make_unique<RichEdit>(hwnd);
    edit = slot.get();
  }
  // Runs without the lock: handling can send messages to the parent, which may send one back to a
  // control, and the mutex is not recursive.
  return edit->Handle(message, wParam, lParam);  // the window's own thread: nothing else touches it
}

}  // namespace platform::controls_detail

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

CRichEditCtrl::CRichEditCtrl() { platform::RegisterControls(); }

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(RICHEDIT_CLASS, "", style, rect, parent, id);
}

std::string CRichEditCtrl::GetText() const {
  // Four bytes a character at most, and the NUL.
  std::string text(static_cast<size_t>(std::max(0L, GetTextLength())) * 4 + 1, '\0');
  // The control answers the bytes copied without the NUL, and the resize below trims the generous
  // buffer to that.
  const auto n = Send(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

std::string CRichEditCtrl::GetSelText() const {
  // The first call only measures, having no buffer; the second copies into one with room for the
  // NUL, which is then cut off.
  const auto bytes = static_cast<size_t>(Send(EM_GETSELTEXT, 0, 0));
  std::string text(bytes + 1, '\0');
  Send(EM_GETSELTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(bytes);
  return text;
}

CPoint CRichEditCtrl::PosFromChar(long position) const {
  POINT p{0, 0};
  Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), position);
  return CPoint(p);
}
