// The control classes' shared state and registration, and the wrappers' common parts.
#include <mutex>
#include <unordered_map>

#include "platform/controls/controls_internal.h"
#include "platform/controls/list_view_internal.h"
#include "platform/controls/rich_edit.h"

namespace platform::controls_detail {

namespace {
// The mutex is allocated once and never deleted, so it still exists for windows destroyed while
// the program's static objects are being torn down.
std::mutex& StateLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
// The map holds pointers, so a rehash moves only the pointers and a ControlState keeps its address
// until Forget erases it. Read or change the map only under StateLock.
std::unordered_map<HWND, std::unique_ptr<ControlState>>& States() {
  static auto* states = new std::unordered_map<HWND, std::unique_ptr<ControlState>>;
  return *states;
}
}  // namespace

// The lock covers the lookup alone; callers use the returned reference after it is released, so it
// does not guard the fields. A call after Forget makes a fresh default state under the same
// handle.
ControlState& State(HWND hwnd) {
  std::lock_guard<std::mutex> lock(StateLock());
  auto& slot = States()[hwnd];
  if (!slot) slot = std::make_unique<ControlState>();
  return *slot;
}

// Destroys the ControlState, so a reference taken from State earlier must not be used afterwards.
// A handle without a state is ignored.
void Forget(HWND hwnd) {
  std::lock_guard<std::mutex> lock(StateLock());
  States().erase(hwnd);
}

HFONT FontOf(HWND hwnd) {
  HFONT font = State(hwnd).font;
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The message is sent synchronously with the DC, so the parent can set colours on it before it
// returns a brush. Callers therefore set their own defaults on the DC first and need a brush of
// their own for the null case.
HBRUSH AskParent(HWND hwnd, HDC dc, UINT message) {
  HWND parent = GetParent(hwnd);
  if (!parent) return nullptr;
  return reinterpret_cast<HBRUSH>(
      SendMessage(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
}

// The parent's handler runs before this returns and may send messages back to the control, so
// update the control's state first. Id 1001 with EN_CHANGE (0x0300) gives wParam 0x030003E9: the
// id in the low word, the code in the high word.
void Notify(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), static_cast<int>(code)),
                reinterpret_cast<LPARAM>(hwnd));
}

void SetReadOnlyStyle(HWND hwnd, bool readOnly) {
  const auto style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  SetWindowLong(hwnd, GWL_STYLE,
                static_cast<LONG>(readOnly ? (style | ES_READONLY) : (style & ~ES_READONLY)));
}

// The lead byte carries the top bits and each following byte six more: U+4E2D becomes E4 B8 AD.
// Surrogate values are not screened here; EditProc drops them before it calls.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// On false, *result is untouched and the caller must handle the message itself.
bool CommonMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_SETFONT:
      // Only the handle is stored and nothing here deletes it, so the font must outlive its use by
      // the control. A zero wParam brings back the default from FontOf.
      State(hwnd).font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(State(hwnd).font);
      return true;
    case WM_SETTEXT:
      *result = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return true;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_ERASEBKGND:
      *result = 1;  // each control paints its whole area
      return true;
    case WM_NCDESTROY:
      // This is the last message a window receives, so no later handler should need the state.
      Forget(hwnd);
      *result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace platform::controls_detail

namespace platform {

using namespace controls_detail;

void RegisterControls() {
  static std::once_flag once;
  // Concurrent callers wait here until the first one has finished. Nothing run inside may
  // construct a control wrapper, because its constructor would enter the same call_once again and
  // never return.
  std::call_once(once, [] {
    struct {
      const char* name;
      WNDPROC proc;
      HCURSOR cursor;
      UINT style;
    } const classes[] = {
        {WC_BUTTON, &ButtonProc, LoadCursor(nullptr, IDC_ARROW), CS_DBLCLKS},
        {WC_STATIC, &StaticProc, LoadCursor(nullptr, IDC_ARROW), 0},
        {WC_EDIT, &EditProc, LoadCursor(nullptr, IDC_IBEAM), CS_DBLCLKS},
        {TOOLTIPS_CLASS, &TooltipProc, LoadCursor(nullptr, IDC_ARROW), 0},
        {WC_LISTVIEW, &ListViewProc, LoadCursor(nullptr, IDC_ARROW), CS_DBLCLKS},
        {WC_HEADER, &HeaderProc, LoadCursor(nullptr, IDC_ARROW), 0},
        {RICHEDIT_CLASS, &RichEditProc, LoadCursor(nullptr, IDC_IBEAM), CS_DBLCLKS},
        {RICHEDIT_CLASS10A, &RichEditProc, LoadCursor(nullptr, IDC_IBEAM), CS_DBLCLKS},
    };
    for (const auto& c : classes) {
      WNDCLASS wc;
      wc.style = c.style;
      wc.lpfnWndProc = c.proc;
      wc.hCursor = c.cursor;
      wc.lpszClassName = c.name;
      RegisterClass(&wc);
    }
    InstallMessageBox();
    InstallPopupMenus();
    InstallComboBox();
  });
}

}  // namespace platform

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

CButton::CButton() { platform::RegisterControls(); }
BOOL CButton::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_BUTTON, caption, style, rect, parent, id);
}

CStatic::CStatic() { platform::RegisterControls(); }
BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_STATIC, text, style, rect, parent, id);
}

CEdit::CEdit() { platform::RegisterControls(); }
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_EDIT, "", style, rect, parent, id);
}
// Both offsets travel in one 32-bit result, 3 to 7 as 0x00070003, so EditProc caps each at 65535.
// The start is the smaller one whichever way the selection was made.
void CEdit::GetSel(int& start, int& end) const {
  const auto sel = static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETSEL, 0, 0));
  start = LOWORD(sel);
  end = HIWORD(sel);
}

CToolTipCtrl::CToolTipCtrl() { platform::RegisterControls(); }
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  return CWnd::CreateEx(0, TOOLTIPS_CLASS, "", WS_POPUP | style, RECT{0, 0, 1, 1}, parent, 0);
}
BOOL CToolTipCtrl::AddTool(CWnd* wnd, const std::string& text, const RECT* area, UINT_PTR id) {
  if (!wnd) return FALSE;
  TOOLINFO ti;
  ti.hwnd = wnd->m_hWnd;
  // Without an area the window's handle serves as the id and the `id` argument is ignored.
  ti.uId = area ? id : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  ti.uFlags = area ? 0 : TTF_IDISHWND;
  if (area) ti.rect = *area;
  ti.lpszText = text.c_str();
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}
void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* wnd, UINT_PTR id) {
  if (!wnd) return;
  TOOLINFO ti;
  ti.hwnd = wnd->m_hWnd;
  // Id 0 selects the whole-window tool, matching the uId that AddTool stores when it gets no area.
  ti.uId = id ? id : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  ti.lpszText = text.c_str();
  SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}
// The address of a std::string goes in wParam for the handler to fill, so no buffer length has to
// be agreed on.
std::string CToolTipCtrl::GetText(CWnd* wnd, UINT_PTR id) const {
  if (!wnd) return {};
  std::string out;
  TOOLINFO ti;
  ti.hwnd = wnd->m_hWnd;
  ti.uId = id ? id : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  ::SendMessage(m_hWnd, TTM_GETTEXT, reinterpret_cast<WPARAM>(&out), reinterpret_cast<LPARAM>(&ti));
  return out;
}
