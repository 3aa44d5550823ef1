/*
 * Draws and runs a strip of slanted tabs with optional scroll and close buttons. Each change of
 * tabs, style or size goes through RecalcLayout, which measures the captions, places the tabs from
 * m_firstVisible on and rebuilds their regions; HitTest and PaintTab then read those results, so a
 * layout must come before either. All geometry is kept in horizontal strip coordinates, and a
 * vertical strip is turned only when a mouse point comes in and when the finished picture goes
 * out. Button states in m_buttons are 0 absent, 1 idle, 2 under the mouse and 3 pressed. The
 * parent hears of events by WM_NOTIFY and may destroy the control meanwhile, which the shared
 * m_alive flag reveals to code still running.
 */
#include "widgets/custom_tab_ctrl.h"

#include <algorithm>
#include <cstring>

#include "net/base/zfk_log.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/window/frame_control.h"
#include "platform/window/size_parent.h"

namespace {

constexpr COLORREF kSelectedFill = RGB(106, 163, 114);
constexpr COLORREF kTabFill = RGB(48, 91, 68);
constexpr COLORREF kStripFill = RGB(83, 132, 103);
constexpr UINT kClassStyle = 0x0001 | 0x0002 | CS_DBLCLKS;  // redraw on both resizes, double clicks
constexpr int kGlyphWidth = 8, kGlyphHeight = 7, kGlyphCount = 6;
constexpr UINT kEditorId = 1;

// The six glyphs, '#' the glyph's pixels (clear bits), '.' the background (set bits): first,
// previous, next, last, close, a block.
constexpr const char* kGlyphRows[kGlyphHeight] = {
    "................................................",  //
    ".#...#......#......#......#...#..##..##..######.",  //
    ".#..##.....##......##.....##..#...####...######.",  //
    ".#.###....###......###....###.#....##....######.",  //
    ".#..##.....##......##.....##..#...####...######.",  //
    ".#...#......#......#......#...#..##..##..######.",  //
    "................................................",  //
};

// One hook for all strips: when set, it replaces DrawText as the source of caption widths in
// MeasureTabs; null goes back to DrawText. A change shows only after the next layout.
CCustomTabCtrl::TextMeasure g_measure = nullptr;

// Reads the stock GUI font's description on the first call and hands out the same object
// afterwards. MakeFont also falls back on it when a requested font cannot be made.
LOGFONT& DefaultFontDescription() {
  static LOGFONT lf = [] {
    LOGFONT l;
    GetObject(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &l);
    return l;
  }();
  return lf;
}

// Registers the class once for all strips. A failure is logged and not remembered, so the next
// control constructed tries again; the false result ends up in m_usable, which makes the public
// operations answer an error.
bool RegisterTabClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASS wc;
  wc.style = kClassStyle;
  wc.lpfnWndProc = &DefWindowProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = CCustomTabCtrl::kClassName;
  registered = RegisterClass(&wc) != FALSE;
  if (!registered)
    ZfkLogWrite("tab control: the window class %s cannot be registered", CCustomTabCtrl::kClassName);
  return registered;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). The bytes C3 A9 count as one:
// C3 & C0 is C0 and counts, A9 & C0 is 80 and does not.
size_t CharCount(const std::string& text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The first `chars` characters of the text.
std::string FirstChars(const std::string& text, size_t chars) {
  // Each round takes one lead byte and then its continuation bytes, so the cut cannot fall inside
  // a character. For the bytes 61 C3 A9 62 and two characters, i goes 0, 1, 3 and three bytes are
  // returned. A shorter text comes back whole.
  size_t i = 0, n = 0;
  while (i < text.size() && n < chars) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++n;
  }
  return text.substr(0, i);
}

// Makes the described font in the given weight, or the default GUI font in that weight if this
// fails. The pointer is never null, so callers dereference it without a test.
std::unique_ptr<CFont> MakeFont(const LOGFONT& description, LONG weight) {
  LOGFONT lf = description;
  lf.lfWeight = weight;
  auto font = std::make_unique<CFont>();
  if (!font->CreateFontIndirect(&lf)) {
    lf = DefaultFontDescription();
    lf.lfWeight = weight;
    font->CreateFontIndirect(&lf);
  }
  return font;
}

// Draws a one-pixel line; LineTo leaves out the end point itself, which callers allow for in their
// coordinates. The old pen goes back before the delete, since a pen still selected into a DC must
// not be deleted.
void Line(HDC dc, POINT from, POINT to, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, from.x, from.y, nullptr);
  LineTo(dc, to.x, to.y);
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

IMPLEMENT_DYNAMIC(CCustomTabCtrl, CWnd)

void CCustomTabCtrl::SetTextMeasure(TextMeasure measure) { g_measure = measure; }

// Makes the fonts and the glyph bitmap but no window. The fonts exist from here on because
// MeasureTabs dereferences m_boldFont on every layout.
CCustomTabCtrl::CCustomTabCtrl() {
  platform::RegisterControls();
  m_usable = RegisterTabClass();
  m_font = MakeFont(DefaultFontDescription(), DefaultFontDescription().lfWeight);
  m_boldFont = MakeFont(DefaultFontDescription(), FW_BOLD);
  // The glyph bitmap: 1 bit a pixel, rows of 16-bit words; set bits are the background.
  constexpr int kRowBytes = kGlyphWidth * kGlyphCount / 8;
  // Six glyphs of 8 pixels give 6 bytes a row, an even number as CreateBitmap requires of its
  // rows. The leftmost pixel is the highest bit: the first glyph's row \".#...#..\" becomes
  // 10111011, or 0xBB.
  BYTE bits[kRowBytes * kGlyphHeight] = {};
  for (int y = 0; y < kGlyphHeight; ++y)
    for (int x = 0; x < kGlyphWidth * kGlyphCount; ++x)
      if (kGlyphRows[y][x] != '#') bits[y * kRowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  m_glyphs = CreateBitmap(kGlyphWidth * kGlyphCount, kGlyphHeight, 1, 1, bits);
}

// The flag falls first, so that OnPress or RunEditor, if one of them is still on the stack, sees
// that the object is gone and returns without touching a member. The window goes last, after the
// editor that is its child.
CCustomTabCtrl::~CCustomTabCtrl() {
  *m_alive = false;
  m_editor.reset();
  m_tabs.clear();
  if (m_glyphs) DeleteObject(m_glyphs);
  DestroyWindow();
}

// WS_CLIPCHILDREN keeps the strip's painting off the caption editor, which is a child window lying
// over a tab. The base class's ModifyStyle is named because the override would run its own layout
// and repaint.
void CCustomTabCtrl::PreSubclassWindow() {
  CWnd::ModifyStyle(0, WS_CLIPCHILDREN);
  RecalcLayout(3);
}

// --- geometry ------------------------------------------------------------------------------

int CCustomTabCtrl::Thickness() const {
  // The client size across the strip: the height of a horizontal one, the width of a vertical one.
  // Button sizes and the slant of the tabs derive from it.
  CRect r;
  GetClientRect(&r);
  return Vertical() ? r.Width() : r.Height();
}

int CCustomTabCtrl::StripLength() const {
  CRect r;
  GetClientRect(&r);
  return Vertical() ? r.Height() : r.Width();
}

int CCustomTabCtrl::ButtonCount() const {
  int n = 0;
  for (int state : m_buttons) n += state != 0;
  return n;
}

// Buttons stand Thickness() - 3 apart with 3 pixels of border in all, so at thickness 20 three
// buttons take 3 * 17 + 3 = 54 pixels. Without buttons the area vanishes, border included.
int CCustomTabCtrl::ButtonAreaLength() const {
  const int n = ButtonCount();
  return n ? n * (Thickness() - 3) + 3 : 0;
}

int CCustomTabCtrl::ButtonAreaStart() const {
  return (Style() & CTCS_BUTTONSAFTER) ? StripLength() - ButtonAreaLength() : 0;
}
// The tabs have the room from TabsStart to StripEnd; the button area lies before or after it,
// depending on CTCS_BUTTONSAFTER.
int CCustomTabCtrl::TabsStart() const { return (Style() & CTCS_BUTTONSAFTER) ? 0 : ButtonAreaLength(); }
int CCustomTabCtrl::StripEnd() const {
  return (Style() & CTCS_BUTTONSAFTER) ? StripLength() - ButtonAreaLength() : StripLength();
}

// Position depends on how many present buttons come earlier in kOrder, so hiding one closes the
// gap. At thickness 20 the second button starts at the area's start + 2 + 17 and is 16 wide. An
// absent button has an empty rectangle.
RECT CCustomTabCtrl::GetButtonRect(Button b) const {
  if (!m_buttons[b]) return RECT{};
  static constexpr Button kOrder[] = {kClose, kFirst, kPrev, kNext, kLast};
  const int h = Thickness();
  int k = 0;
  for (Button o : kOrder) {
    if (o == b) break;
    k += m_buttons[o] != 0;
  }
  const int left = ButtonAreaStart() + 2 + k * (h - 3);
  const int top = TopEdge() ? 1 : 2;
  return RECT{left, top, left + h - 4, top + h - 3};
}

// Lays all tabs out from x = 0, ignoring scrolling and strip length, and returns the right end of
// the last one, 0 without tabs. It overwrites the positions Place has set, so a caller that keeps
// the strip visible must call Place afterwards.
int CCustomTabCtrl::MeasureTabs() {
  const int h = Thickness();
  std::vector<int> widths;
  HDC dc = CreateCompatibleDC(nullptr);
  // Widths are taken in bold even for tabs drawn in the normal font; otherwise a tab would change
  // its width and push its neighbours when it is selected.
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(*m_boldFont));
  int widest = 0;
  for (const auto& tab : m_tabs) {
    int w = 0;
    if (g_measure) {
      w = g_measure(tab->caption);
    } else {
      RECT r{0, 0, 0, 0};
      DrawText(dc, tab->caption.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      w = RectWidth(r);
    }
    widths.push_back(w);
    widest = std::max(widest, w);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  const int top = TopEdge() ? 0 : 1, bottom = TopEdge() ? h - 2 : h - 1;
  int x = 0, end = 0;
  for (size_t i = 0; i < m_tabs.size(); ++i) {
    const int w = (Style() & CTCS_FIXEDWIDTH) ? widest : widths[i];
    CustomTabItem& tab = *m_tabs[i];
    // A tab is its text width plus the thickness plus 4, and neighbours overlap by half the
    // thickness. At thickness 20, two texts of 50 and 30 give tabs 0..74 and 64..118, with the
    // text of the first at 10..64.
    tab.tab = RECT{x, top, x + h + w + 4, bottom};
    tab.text = RECT{x + h / 2, top, x + h / 2 + w + 4, bottom};
    end = tab.tab.right;
    x = tab.tab.right - h / 2;  // the next tab starts under this one's slant
  }
  return end;
}

// Scrolls so that tab `first` begins at TabsStart, and returns the right end of the last tab,
// which callers compare with StripEnd. It measures afresh each time, so repeated trial calls do
// not add up their shifts. With any tabs present, `first` must be a valid index.
int CCustomTabCtrl::Place(int first) {
  MeasureTabs();
  if (m_tabs.empty()) return 0;
  const int h = Thickness(), start = TabsStart();
  const int shift = start - m_tabs[static_cast<size_t>(first)]->tab.left;
  const int last = GetItemCount() - 1;
  for (int i = 0; i <= last; ++i) {
    CustomTabItem& tab = *m_tabs[static_cast<size_t>(i)];
    // Tabs further left are hidden (shape 0). The one just before `first` stays as a stub half a
    // thickness wide, shape 1 if selected and 2 if not; its empty text rectangle marks that no
    // caption is shown.
    if (i < first - 1) {
      tab.shape = 0;
      tab.text = RECT{};
    } else if (i == first - 1) {
      tab.tab = RECT{start, 1, start + h / 2, h - 1};
      tab.text = RECT{};
      tab.shape = tab.selected ? 1 : 2;
    } else {
      OffsetRect(&tab.tab, shift, 0);
      OffsetRect(&tab.text, shift, 0);
      // Shape 3 keeps its whole right slant, as it lies in front or has no successor. Shape 4 is
      // cut back where the next tab covers it.
      tab.shape = (tab.selected || i == last) ? 3 : 4;
    }
    MakeRegion(tab);
  }
  return m_tabs.back()->tab.right;
}

// Rebuilds the region used for both hit testing and filling. The old handle is deleted first,
// because this runs for each tab in every Place call and would otherwise leak one region each
// time.
void CCustomTabCtrl::MakeRegion(CustomTabItem& tab) const {
  if (tab.region) DeleteObject(tab.region);
  tab.region = nullptr;
  if (tab.shape == 0) return;
  const LONG L = tab.tab.left, T = tab.tab.top, R = tab.tab.right, B = tab.tab.bottom, H = B - T;
  // The edge toward the pane is one pixel further out in the top orientation.
  const bool top = TopEdge();
  const LONG near = top ? B + 1 : T, far = top ? T : B;
  POINT p[6];
  switch (tab.shape) {
    case 1:
      // CreatePolygonRgn always gets six points; a stub needs three, so the last is repeated,
      // which adds no area.
      p[0] = {L, near}, p[1] = {L, far}, p[2] = {L + H / 2, near};
      p[3] = p[4] = p[5] = p[2];
      break;
    case 2:
      p[0] = {L, near}, p[1] = {L + H / 4, H / 2}, p[2] = {L, far};
      p[3] = p[4] = p[5] = p[2];
      break;
    default:
      // The left side is a straight slant over half the height. On the right, shape 4 turns back
      // at mid-height to R - H / 2, along the left slant of its neighbour, so the two share an
      // edge instead of overlapping.
      p[0] = {L, near}, p[1] = {L + H / 4, H / 2}, p[2] = {L + H / 2, far}, p[3] = {R - H / 2, far};
      p[4] = {R - H / 4, H / 2}, p[5] = tab.shape == 3 ? POINT{R, near} : POINT{R - H / 2, near};
      break;
  }
  tab.region = CreatePolygonRgn(p, 6, WINDING);
}

// Settles which buttons exist, then which tab comes first. Modes: 0 one tab back, 1 one on, 2
// bring `tab` into view, 3 keep the view but fill empty room, 4 to the start, 5 to the end, 6 as 3
// and move the editor along, 7 only place again. It does not repaint; callers invalidate.
void CCustomTabCtrl::RecalcLayout(int mode, int tab) {
  if (!m_hWnd) return;
  const DWORD style = Style();
  // The maximum with 1 adds a missing button as idle but leaves 2 and 3 alone, so a layout during
  // a press does not release the button.
  m_buttons[kClose] = (style & CTCS_CLOSEBUTTON) ? std::max(m_buttons[kClose], 1) : 0;
  const int count = GetItemCount();
  if (style & CTCS_AUTOHIDEBUTTONS) {
    const int h = Thickness();
    const int closeArea = m_buttons[kClose] ? (h - 3) + 3 : 0;
    // With auto-hide the scroll buttons go when there are fewer than two tabs or all fit beside
    // the close button, and the view returns to tab 0. That leaves nothing to scroll, so the modes
    // below are skipped.
    if (count < 2 || MeasureTabs() <= StripLength() - closeArea) {
      m_buttons[kPrev] = m_buttons[kNext] = m_buttons[kFirst] = m_buttons[kLast] = 0;
      m_firstVisible = 0;
      Place(0);
      if (mode == 6 && m_editor && m_selected >= 0) {
        const RECT& r = m_tabs[static_cast<size_t>(m_selected)]->text;
        m_editor->MoveWindow(r.left + 2, r.top, RectWidth(r) - 2, RectHeight(r));
      }
      return;
    }
  }
  m_buttons[kPrev] = std::max(m_buttons[kPrev], 1);
  m_buttons[kNext] = std::max(m_buttons[kNext], 1);
  if (style & CTCS_FOURBUTTONS) {
    m_buttons[kFirst] = std::max(m_buttons[kFirst], 1);
    m_buttons[kLast] = std::max(m_buttons[kLast], 1);
  } else {
    m_buttons[kFirst] = m_buttons[kLast] = 0;
  }
  if (count == 0) {
    m_firstVisible = 0;
    return;
  }
  int& v = m_firstVisible;
  // The first visible index may be stale from an earlier layout; Place indexes m_tabs with it, so
  // it is brought into range first.
  v = std::clamp(v, 0, count - 1);
  switch (mode) {
    case 0:
      if (v > 0) --v;
      Place(v);
      break;
    case 1:
      // Steps on only while the last tab still sticks out past the end, so the view cannot scroll
      // further than needed to show it.
      if (Place(v) > StripEnd() && v < count - 1) ++v;
      Place(v);
      break;
    case 2:
      // The wanted tab is the stub at the left edge: one step back shows it in full.
      if (tab >= 0 && tab == v - 1) {
        --v;
        Place(v);
        break;
      }
      Place(v);
      while (tab >= 0 && tab < count && v < tab) {
        const CustomTabItem& t = *m_tabs[static_cast<size_t>(tab)];
        // Scrolls on one tab at a time until the wanted tab's right end fits, or until its left
        // edge has reached the start, when a tab wider than the room can gain nothing more. A tab
        // that is neither selected nor last has shape 4 and is not scrolled for.
        if (t.shape != 3 || t.tab.right <= StripEnd() || t.tab.left <= TabsStart()) break;
        Place(++v);
      }
      break;
    case 7:
      Place(v);
      break;
    default:  // 3, 4, 5 and 6
      if (mode == 4) v = 0;
      if (mode == 5) v = count - 1;
      // Steps back while the last tab still fits. With room 0..150 and tabs 0..74, 64..138,
      // 128..202, starting at tab 2: Place(1) ends at 138 and is taken, Place(0) ends at 202 and
      // is not. The closing Place(v) is needed because that failed trial has moved the tabs.
      if (Place(v) <= StripEnd()) {  // no empty room left at the end
        while (v > 0 && Place(v - 1) <= StripEnd()) --v;
        Place(v);
      }
      break;
  }
  if (mode == 6 && m_editor && m_selected >= 0) {
    const RECT& r = m_tabs[static_cast<size_t>(m_selected)]->text;
    m_editor->MoveWindow(r.left + 2, r.top, RectWidth(r) - 2, RectHeight(r));
  }
}

// Turns a client point into strip coordinates, in which a vertical strip runs from bottom to top.
// In a client 300 high, (5, 290) becomes (10, 5).
CPoint CCustomTabCtrl::ToStrip(CPoint p) const {
  if (!Vertical()) return p;
  CRect r;
  GetClientRect(&r);
  return CPoint(r.Height() - p.y, p.x);
}

// Answers a tab index from 0 up, or a negative code for a button, for nowhere or for an unusable
// control. Buttons are asked first, since tabs that are too long run on beneath them and are
// painted over there.
int CCustomTabCtrl::HitTest(CPoint point) {
  if (!m_usable) return CTCERR_OUTOFMEMORY;
  const CPoint p = ToStrip(point);
  static constexpr struct {
    Button button;
    int code;
  } kButtonsInOrder[] = {{kClose, CTCHT_ONCLOSEBUTTON},
                         {kFirst, CTCHT_ONFIRSTBUTTON},
                         {kPrev, CTCHT_ONPREVBUTTON},
                         {kNext, CTCHT_ONNEXTBUTTON},
                         {kLast, CTCHT_ONLASTBUTTON}};
  for (const auto& b : kButtonsInOrder) {
    const RECT r = GetButtonRect(b.button);
    if (m_buttons[b.button] && PtInRect(&r, p)) return b.code;
  }
  for (int i = 0; i < GetItemCount(); ++i) {
    const CustomTabItem& tab = *m_tabs[static_cast<size_t>(i)];
    if (tab.shape != 0 && PtInRegion(tab.region, p.x, p.y)) return i;
  }
  return CTCHT_NOWHERE;
}

// --- operations ----------------------------------------------------------------------------

int CCustomTabCtrl::InsertItem(int index, const std::string& caption, DWORD data) {
  if (!m_usable) return CTCERR_OUTOFMEMORY;
  // An index equal to the count appends.
  if (index < 0 || index > GetItemCount()) return CTCERR_INDEXOUTOFRANGE;
  if (CharCount(caption) > kMaxCaption) return CTCERR_TEXTTOOLONG;
  auto tab = std::make_unique<CustomTabItem>();
  tab->caption = caption;
  tab->data = data;
  m_tabs.insert(m_tabs.begin() + index, std::move(tab));
  if (m_selected >= index) ++m_selected;  // the same tab stays selected
  RecalcLayout(3);
  if (m_hWnd) Invalidate();
  return index;
}

int CCustomTabCtrl::SetItemData(int index, DWORD data) {
  if (!m_usable) return CTCERR_OUTOFMEMORY;
  if (index < 0 || index >= GetItemCount()) return CTCERR_INDEXOUTOFRANGE;
  m_tabs[static_cast<size_t>(index)]->data = data;
  return CTCERR_NOERROR;
}

// Moves the selection mark without layout, repaint or notice; the index must be valid. m_selected
// and the tabs' own flags have to agree, as painting and placing read both.
void CCustomTabCtrl::Select(int index) {
  if (m_selected >= 0 && m_selected < GetItemCount()) m_tabs[static_cast<size_t>(m_selected)]->selected = 0;
  m_selected = index;
  m_tabs[static_cast<size_t>(index)]->selected = 1;
}

int CCustomTabCtrl::SetCurSel(int index) {
  if (!m_usable) return CTCERR_OUTOFMEMORY;
  if (index < 0 || index >= GetItemCount()) return CTCERR_INDEXOUTOFRANGE;
  Select(index);
  // Asks for the tab at the very start of the strip; mode 3 then steps back as far as the last tab
  // still fits, so no room is wasted at the end.
  m_firstVisible = index;
  RecalcLayout(3);
  if (m_hWnd) Invalidate();
  Highlight(index, false);  // as the program's own call: nobody is told
  return CTCERR_NOERROR;
}

// Replaces both fonts. Without redraw the tabs keep the widths measured in the old font until the
// next layout.
int CCustomTabCtrl::SetControlFont(const LOGFONT& font, BOOL redraw) {
  if (!m_usable) return CTCERR_OUTOFMEMORY;
  m_font = MakeFont(font, font.lfWeight);
  m_boldFont = MakeFont(font, FW_BOLD);
  if (redraw && m_hWnd) {
    RecalcLayout(3);
    Invalidate(TRUE);
  }
  return CTCERR_NOERROR;
}

BOOL CCustomTabCtrl::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  if (!m_usable || !m_hWnd) return FALSE;
  // Leaving multi-highlight mode drops all highlights; entering it highlights the selected tab,
  // which Highlight then keeps lit.
  if (remove & CTCS_MULTIHIGHLIGHT)
    for (auto& tab : m_tabs) tab->highlighted = 0;
  if ((add & CTCS_MULTIHIGHLIGHT) && m_selected >= 0)
    m_tabs[static_cast<size_t>(m_selected)]->highlighted = 1;
  CWnd::ModifyStyle(remove, add, flags);
  RecalcLayout(3);
  Invalidate();
  return TRUE;
}

// Updates the highlights as a click would and marks in highlightChanged which tabs changed, for
// OnPress to report. A plain click leaves only the clicked and the selected tab lit; a control
// click toggles one tab, but not the selected one. True means the mode is on and the index valid,
// even if nothing changed.
bool CCustomTabCtrl::Highlight(int index, bool control) {
  if (!(Style() & CTCS_MULTIHIGHLIGHT) || index < 0 || index >= GetItemCount()) return false;
  for (auto& tab : m_tabs) tab->highlightChanged = 0;
  CustomTabItem& clicked = *m_tabs[static_cast<size_t>(index)];
  if (!control) {
    if (!clicked.highlighted) clicked.highlighted = clicked.highlightChanged = 1;
    for (int i = 0; i < GetItemCount(); ++i) {
      CustomTabItem& tab = *m_tabs[static_cast<size_t>(i)];
      if (i != index && i != m_selected && tab.highlighted) {
        tab.highlighted = 0;
        tab.highlightChanged = 1;
      }
    }
  } else if (index != m_selected) {
    clicked.highlighted = !clicked.highlighted;
    clicked.highlightChanged = 1;
  }
  return true;
}

// Sends the notice synchronously and returns the parent's answer, or 0 without a parent, which
// RunEditor takes as consent. The record lives on this stack, so the parent must copy what it
// keeps. After the call this object may no longer exist.
LRESULT CCustomTabCtrl::Notify(int code, int index, POINT point) {
  CWnd* parent = GetParent();
  if (!parent) return 0;
  CustomTabNotify n;
  n.hdr.hwndFrom = m_hWnd;
  n.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  n.hdr.code = static_cast<UINT>(code);
  n.index = index;
  if (index >= 0 && index < GetItemCount()) {  // below 0 everything after the index stays zero
    const CustomTabItem& tab = *m_tabs[static_cast<size_t>(index)];
    // The caption is cut at a whole UTF-8 character, with one byte left for the closing zero.
    const size_t bytes = platform::Utf8PrefixLength(tab.caption, sizeof n.caption - 1);
    std::memcpy(n.caption, tab.caption.data(), bytes);
    n.data = tab.data;
    n.textRect = tab.text;
    n.point = point;
    n.selected = tab.selected;
    n.highlighted = tab.highlighted;
  }
  return ::SendMessage(parent->m_hWnd, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

// --- painting ------------------------------------------------------------------------------

void CCustomTabCtrl::PaintTab(HDC dc, const CustomTabItem& tab) const {
  const bool lit = tab.selected || tab.highlighted;
  HBRUSH fill = CreateSolidBrush(lit ? kSelectedFill : kTabFill);
  FillRgn(dc, tab.region, fill);
  DeleteObject(fill);
  const LONG L = tab.tab.left, T = tab.tab.top, R = tab.tab.right, B = tab.tab.bottom, H = B - T;
  const bool top = TopEdge();
  const LONG near = top ? B : T, far = top ? T : B, beyond = top ? B + 1 : T - 1;
  const POINT p0{L, near}, p1{L + H / 2, far}, p2{R - H / 2, far}, p3{R + 1, beyond};
  const COLORREF text = GetSysColor(COLOR_BTNTEXT), shadow = GetSysColor(COLOR_BTNSHADOW);
  Line(dc, p0, p1, text);
  if (tab.shape == 1 || tab.shape == 2) {
    if (!tab.selected) Line(dc, POINT{p0.x - 1, p0.y}, POINT{p1.x - 1, p1.y}, shadow);
    return;
  }
  Line(dc, p1, p2, shadow);
  if (!tab.selected) Line(dc, POINT{p2.x - 1, p2.y}, POINT{p3.x - 1, p3.y}, shadow);
  Line(dc, p2, p3, text);
  RECT r{L + H / 2, T + 2, R - H / 2, B - 2};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(lit ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(lit ? *m_boldFont : *m_font));
  DrawText(dc, tab.caption.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  SelectObject(dc, old);
}

void CCustomTabCtrl::Paint() {
  // BeginPaint and EndPaint enclose everything, even for an empty client area, because the window
  // stays invalid and WM_PAINT keeps coming until they have run.
  PAINTSTRUCT ps;
  HDC target = ::BeginPaint(m_hWnd, &ps);
  CRect client;
  GetClientRect(&client);
  const int length = StripLength(), h = Thickness();
  if (length > 0 && h > 0) {
    // All drawing goes into a bitmap of strip length by thickness and reaches the window in one
    // copy. That avoids flicker and lets a vertical strip, captions included, be drawn as a
    // horizontal one.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP picture = CreateCompatibleBitmap(target, length, h);
    HGDIOBJ oldPicture = SelectObject(dc, picture);
    const RECT whole{0, 0, length, h};
    HBRUSH back = CreateSolidBrush(kStripFill);
    FillRect(dc, &whole, back);
    DeleteObject(back);
    // Unselected tabs come first and the selected one last, so that its full right slant lies over
    // its neighbour.
    for (const auto& tab : m_tabs)
      if (tab->shape != 0 && !tab->selected) PaintTab(dc, *tab);
    if (m_selected >= 0 && m_tabs[static_cast<size_t>(m_selected)]->shape != 0)
      PaintTab(dc, *m_tabs[static_cast<size_t>(m_selected)]);
    // The edge toward the pane, broken under the selected tab.
    if (!m_tabs.empty()) {
      const int y = TopEdge() ? h - 2 : 1;
      const int from = TabsStart(), to = m_tabs.back()->tab.right;
      const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
      const CustomTabItem* sel = m_selected >= 0 ? m_tabs[static_cast<size_t>(m_selected)].get() : nullptr;
      if (sel && sel->shape != 0) {
        Line(dc, POINT{from, y}, POINT{std::max<int>(from, sel->tab.left), y}, ink);
        Line(dc, POINT{std::min<int>(to, sel->tab.right + 1), y}, POINT{to, y}, ink);
      } else {
        Line(dc, POINT{from, y}, POINT{to, y}, ink);
      }
    }
    // The buttons are painted after the tabs and cover those that run into their area.
    if (ButtonCount() > 0) {
      const int start = ButtonAreaStart(), area = ButtonAreaLength();
      const RECT frame{start, TopEdge() ? 0 : 1, start + area, TopEdge() ? h - 1 : h};
      CDC frameDC;
      frameDC.Attach(dc);
      frameDC.Draw3dRect(&frame, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNTEXT));
      // Detached before frameDC ends, as its destructor would delete the DC that is still in use
      // here.
      frameDC.Detach();
      HDC glyphDC = CreateCompatibleDC(dc);
      HGDIOBJ oldGlyphs = SelectObject(glyphDC, m_glyphs);
      static constexpr struct {
        Button button;
        int glyph;
      } kGlyphOf[] = {{kFirst, 0}, {kPrev, 1}, {kNext, 2}, {kLast, 3}, {kClose, 4}};
      for (const auto& g : kGlyphOf) {
        const int state = m_buttons[g.button];
        if (!state) continue;
        RECT r = GetButtonRect(g.button);
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (state == 3 ? DFCS_PUSHED : 0));
        m_glyphColors[state - 1] = GetSysColor(COLOR_BTNTEXT);
        SetTextColor(dc, m_glyphColors[state - 1]);
        // Centred in the button: with edges 2 and 18 the 8-pixel glyph starts at 6. A pressed
        // button moves it one pixel right and down.
        const int gx = (r.left + r.right - kGlyphWidth) / 2 + (state == 3 ? 1 : 0);
        const int gy = (r.top + r.bottom - kGlyphHeight) / 2 + (state == 3 ? 1 : 0);
        platform::DrawGlyphBits(dc, gx, gy, kGlyphWidth, kGlyphHeight, glyphDC, g.glyph * kGlyphWidth, 0);
      }
      SelectObject(glyphDC, oldGlyphs);
      DeleteDC(glyphDC);
    }
    if (Vertical()) {  // a quarter turn: strip point (X, Y) shows at client (Y, client height - X)
      const POINT corners[3] = {
          {0, client.Height() + 1}, {0, client.Height() + 1 - length}, {h, client.Height() + 1}};
      PlgBlt(target, corners, dc, 0, 0, length, h, nullptr, 0, 0);
    } else {
      BitBlt(target, 0, 0, length, h, dc, 0, 0, SRCCOPY);
    }
    SelectObject(dc, oldPicture);
    DeleteObject(picture);
    DeleteDC(dc);
  }
  ::EndPaint(m_hWnd, &ps);
}

// --- mouse ---------------------------------------------------------------------------------

void CCustomTabCtrl::ScrollStep(int hit) {
  switch (hit) {
    case CTCHT_ONFIRSTBUTTON:
      RecalcLayout(4);
      break;
    case CTCHT_ONPREVBUTTON:
      RecalcLayout(0);
      break;
    case CTCHT_ONNEXTBUTTON:
      RecalcLayout(1);
      break;
    case CTCHT_ONLASTBUTTON:
      RecalcLayout(5);
      break;
    default:
      return;
  }
  Invalidate();
}

void CCustomTabCtrl::OnPress(UINT message, UINT flags, POINT point) {
  // The parent may destroy the strip while it is told of the press or while a caption is edited:
  // after each of them nothing of this object is touched unless it still lives.
  const std::shared_ptr<bool> alive = m_alive;
  const int hit = HitTest(point);
  // The parent hears of every press, also one that hits nothing, before the strip acts on it.
  Notify(CTCN_CLICK, hit, point);
  if (!*alive || hit == CTCHT_NOWHERE) return;
  m_pressed = hit;
  bool selectedNow = false;
  if (hit == CTCHT_ONCLOSEBUTTON) {
    m_buttons[kClose] = 3;  // the close button only tells the parent, which acts on it
    // Mode 7 leaves the view where it is; the kept state 3 shows the button pressed.
    RecalcLayout(7);
  } else if (hit < 0) {
    static constexpr Button kButtonOf[] = {kFirst, kPrev, kNext, kLast};  // codes -1 .. -4
    // Code -3, for example, gives index 2, the next button. The first step happens at once, and
    // the timer repeats it while the button is held.
    m_buttons[kButtonOf[-hit - 1]] = 3;
    ScrollStep(hit);
    m_lastStep = GetTickCount();
    SetTimer(kScrollTimer, kScrollTimerMs);
  } else {
    const bool control = (flags & MK_CONTROL) != 0;
    // With multi-highlight on, a control click only toggles the highlight; in all other cases the
    // click selects.
    if (!control || !(Style() & CTCS_MULTIHIGHLIGHT)) {
      if (hit != m_selected) {
        Select(hit);
        RecalcLayout(2, hit);
        selectedNow = true;
        Notify(CTCN_SELCHANGE, hit, point);
        if (!*alive) return;
      }
    }
    if (Highlight(hit, control)) {
      RecalcLayout(2, hit);
      for (int i = 0; i < GetItemCount(); ++i) {
        if (m_tabs[static_cast<size_t>(i)]->highlightChanged) Notify(CTCN_HIGHLIGHTCHANGE, i, point);
        // Tested after each notice, before the loop reads the tabs again.
        if (!*alive) return;
      }
    }
  }
  Invalidate();
  ::SetCapture(m_hWnd);
  // The press above has already selected the tab, so a plain double click arrives here with hit
  // equal to m_selected.
  if (message == WM_LBUTTONDBLCLK && hit >= 0) {
    (void)selectedNow;
    if (hit == m_selected) {
      // Capture would send all mouse messages to the strip, and the editor's loop could not tell
      // clicks in the editor from others. It is given up before EditLabel, which returns only when
      // editing is over.
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      EditLabel(hit, TRUE);
      if (!*alive) return;
    }
    Notify(CTCN_DBLCLK, hit, point);
  }
}

void CCustomTabCtrl::ButtonsUp() {
  for (int& state : m_buttons)
    if (state) state = 1;
  KillTimer(kScrollTimer);
  m_pressed = CTCHT_NOWHERE;
  Invalidate();
}

void CCustomTabCtrl::OnMove(POINT point) {
  // TrackMouseEvent reports one leave and then stops, so it is requested again on the first move
  // after each WM_MOUSELEAVE.
  if (!m_trackingLeave) {
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    m_trackingLeave = TrackMouseEvent(&track) != FALSE;
  }
  const CPoint p = ToStrip(point);
  const bool leftDown = GetAsyncKeyState(VK_LBUTTON) < 0;
  static constexpr struct {
    Button button;
    int code;
  } kCodes[] = {{kClose, CTCHT_ONCLOSEBUTTON},
                {kFirst, CTCHT_ONFIRSTBUTTON},
                {kPrev, CTCHT_ONPREVBUTTON},
                {kNext, CTCHT_ONNEXTBUTTON},
                {kLast, CTCHT_ONLASTBUTTON}};
  bool changed = false;
  for (const auto& c : kCodes) {
    int& state = m_buttons[c.button];
    if (!state) continue;
    const RECT r = GetButtonRect(c.button);
    const bool over = PtInRect(&r, p) != FALSE;
    // A held button shows pressed only while the mouse is over it, and the timer scrolls only in
    // that state, so sliding off pauses the scrolling and sliding back resumes it. A mouse that
    // comes in with the left button already down lights nothing.
    const int next = over && m_pressed == c.code                       ? 3
                     : over && m_pressed == CTCHT_NOWHERE && !leftDown ? 2
                                                                       : 1;
    changed |= next != state;
    state = next;
  }
  if (changed) Invalidate();
}

// Answers the parent's WM_SIZEPARENT round: takes a band of the strip's own size from one side of
// the free rectangle and leaves the rest to the next window. With 800 by 600 free, a top strip 25
// high takes 0..25 and sets free.top to 25.
void CCustomTabCtrl::DockIn(AFX_SIZEPARENTPARAMS* layout) {
  if (!layout) return;
  CRect own;
  GetWindowRect(&own);
  RECT& free = layout->rect;
  RECT place = free;
  switch (Style() & CTCS_LEFT) {
    case CTCS_TOP:
      place.bottom = free.top + own.Height();
      free.top = place.bottom;
      layout->sizeTotal.cy += own.Height();
      break;
    case CTCS_RIGHT:
      place.left = free.right - own.Width();
      free.right = place.left;
      layout->sizeTotal.cx += own.Width();
      break;
    case CTCS_LEFT:
      place.right = free.left + own.Width();
      free.left = place.right;
      layout->sizeTotal.cx += own.Width();
      break;
    default:
      place.top = free.bottom - own.Height();
      free.bottom = place.top;
      layout->sizeTotal.cy += own.Height();
      break;
  }
  MoveWindow(&place);
}

// --- caption editing -----------------------------------------------------------------------

int CCustomTabCtrl::EditLabel(int index, BOOL byMouse) {
  if (!m_usable) return CTCERR_OUTOFMEMORY;
  if (index < 0 || index >= GetItemCount()) return CTCERR_INDEXOUTOFRANGE;
  if (!(Style() & CTCS_EDITLABELS)) return CTCERR_NOEDITLABELSTYLE;
  if (index != m_selected) return CTCERR_ITEMNOTSELECTED;
  if (m_editor) return CTCERR_ALREADYINEDITMODE;
  if (Vertical()) return CTCERR_EDITNOTSUPPORTED;
  CustomTabItem& tab = *m_tabs[static_cast<size_t>(index)];
  TEXTMETRIC tm;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(*m_boldFont));
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  const RECT& r = tab.text;
  const int top = (r.top + r.bottom - tm.tmHeight) / 2;
  m_editor = std::make_unique<CEdit>();
  if (!m_editor->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                        CRect(r.left + 2, top, r.right, top + tm.tmHeight), this, kEditorId)) {
    m_editor.reset();
    // OnPress drops the result of this call, so for the mouse the failure goes to the parent as a
    // notice.
    if (byMouse) Notify(CTCN_OUTOFMEMORY, index, POINT{});
    return CTCERR_OUTOFMEMORY;
  }
  m_editor->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*m_boldFont)), FALSE);
  m_editor->SetLimitText(kMaxEditCaption * 4);  // bytes: room for 30 characters of any kind; cut to 30 on use
  m_editor->SetWindowText(tab.caption);
  m_editor->SetSel(0, -1);
  m_editor->SetFocus();
  // Typing overwrites the tab's caption at once, so the old one is kept for a cancelled edit.
  // EN_CHANGE is taken only while m_editIndex is not negative.
  m_editOld = tab.caption;
  m_editIndex = index;
  return RunEditor(index);
}

// Closes the editor, keeping its text cut to the limit or putting the old caption back. Without an
// editor it does nothing, so a second call does no harm.
void CCustomTabCtrl::EndEdit(bool keep) {
  if (!m_editor) return;
  if (m_editIndex >= 0 && m_editIndex < GetItemCount()) {
    std::string& caption = m_tabs[static_cast<size_t>(m_editIndex)]->caption;
    caption = keep ? FirstChars(platform::GetWindowTextString(m_editor->m_hWnd), kMaxEditCaption) : m_editOld;
  }
  m_editor.reset();  // destroys the editor window
  m_editIndex = -1;
  RecalcLayout(3);
  Invalidate();
}

int CCustomTabCtrl::RunEditor(int index) {
  // Everything the loop looks at after a dispatch is held here: a dispatched message (a WM_CLOSE
  // of the frame) may destroy the control, its editor or this very object.
  const std::shared_ptr<bool> alive = m_alive;
  const HWND self = m_hWnd, editor = m_editor->m_hWnd;
  // The order matters: m_editor is a member and may be read only once alive has been found true.
  auto gone = [&] { return !*alive || !::IsWindow(self) || !::IsWindow(editor) || !m_editor; };
  auto ask = [&]() -> bool {  // code 4: false when the parent refuses the end
    return Notify(CTCN_LABELUPDATE, index, POINT{}) == 0;
  };
  MSG msg;
  for (;;) {
    if (!*alive) return CTCERR_NOERROR;
    // The editor or the window went away during a dispatch. If the strip's window remains, the
    // edit is cancelled and the old caption restored.
    if (gone()) {
      if (::IsWindow(self)) EndEdit(false);
      return CTCERR_NOERROR;
    }
    if (!::GetMessage(&msg, nullptr, 0, 0)) {  // the quit is the outer loop's: post it again
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      EndEdit(false);
      return CTCERR_NOERROR;
    }
    bool dispatch = true;
    switch (msg.message) {
      case WM_KEYDOWN:
        if (msg.wParam == VK_ESCAPE) {
          EndEdit(false);
          return CTCERR_NOERROR;
        }
        if (msg.wParam == VK_RETURN) {
          // A nonzero answer refuses: the key is swallowed and editing goes on. The notice already
          // carries the new text, since each change has been copied into the tab.
          if (!ask()) continue;
          if (!*alive) return CTCERR_NOERROR;
          EndEdit(true);
          return CTCERR_NOERROR;
        }
        break;
      case WM_SYSKEYDOWN:
        // F10 is held back, as it would activate the menu in the middle of the edit.
        if (msg.wParam == VK_F10) dispatch = false;
        break;
      case WM_LBUTTONDOWN: {
        // Clicks inside the editor take the normal way, to place the caret or select text.
        if (msg.hwnd == editor) break;
        if (msg.hwnd == self && HitTest(CPoint(msg.lParam)) == m_selected) {
          dispatch = false;  // a click on the tab being edited: editing goes on
          break;
        }
        if (!ask()) continue;
        if (!*alive) return CTCERR_NOERROR;
        EndEdit(true);
        if (msg.hwnd == self) DispatchMessage(&msg);  // a click elsewhere on the strip still counts
        return CTCERR_NOERROR;
      }
      case WM_LBUTTONUP:
        // Releases outside the editor are dropped, as are double clicks and right clicks below, so
        // the strip does not react to them during an edit.
        dispatch = msg.hwnd == editor;
        break;
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
        dispatch = false;
        break;
      default:
        break;
    }
    if (!dispatch) continue;
    // Accelerators and other pretranslation get the message first; one that is used up there must
    // not be dispatched again.
    if (AfxPreTranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
}

LRESULT CCustomTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only flicker.
      return TRUE;
    case WM_SIZE:
      // A size of zero, as when minimised, is skipped; the last layout and first visible tab stay
      // until there is room again.
      if (LOWORD(lParam) && HIWORD(lParam)) RecalcLayout(3);
      break;
    case WM_LBUTTONDOWN:
    // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN;
    // handled as a press too, it makes quick clicks on a scroll button all count.
    case WM_LBUTTONDBLCLK:
      OnPress(message, static_cast<UINT>(wParam), CPoint(lParam));
      return 0;
    case WM_LBUTTONUP:
      ButtonsUp();
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      return 0;
    case WM_MOUSEMOVE:
      OnMove(CPoint(lParam));
      return 0;
    case WM_MOUSELEAVE:
      m_trackingLeave = false;
      for (int& state : m_buttons)
        if (state) state = 1;
      KillTimer(kScrollTimer);
      Invalidate();
      return 0;
    case WM_RBUTTONDOWN:
    case 0x0206: {  // WM_RBUTTONDBLCLK
      const CPoint p(lParam);
      Notify(message == WM_RBUTTONDOWN ? CTCN_RCLICK : CTCN_RDBLCLK, HitTest(p), p);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kScrollTimer) {
        static constexpr struct {
          Button button;
          int code;
        } kOrder[] = {{kFirst, CTCHT_ONFIRSTBUTTON},
                      {kPrev, CTCHT_ONPREVBUTTON},
                      {kNext, CTCHT_ONNEXTBUTTON},
                      {kLast, CTCHT_ONLASTBUTTON}};
        for (const auto& o : kOrder) {
          // Only a button in state 3 scrolls, and OnMove takes that state away when the mouse
          // slides off.
          if (m_buttons[o.button] != 3) continue;
          // The timer may tick more often than the strip should scroll; a step is made only when
          // kScrollStepMs have passed since the last one.
          if (GetTickCount() - m_lastStep >= kScrollStepMs) {
            ScrollStep(o.code);
            m_lastStep = GetTickCount();
          }
          break;
        }
        return 0;
      }
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kEditorId && HIWORD(wParam) == EN_CHANGE && m_editor && m_editIndex >= 0) {
        // Every change the user types shows in the tab at once.
        m_tabs[static_cast<size_t>(m_editIndex)]->caption =
            FirstChars(platform::GetWindowTextString(m_editor->m_hWnd), kMaxEditCaption);
        // Mode 6 also resizes the editor, because the tab's text rectangle grows and shrinks with
        // what is typed.
        RecalcLayout(6);
        Invalidate();
        return 0;
      }
      break;
    case WM_SIZEPARENT:
      DockIn(reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam));
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
