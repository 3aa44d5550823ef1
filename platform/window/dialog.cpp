// Dialogs from templates written in code: the template registry, dialog units, the modal loop
// with the test hook, modeless dialogs and the dialog keys.
#include "platform/window/dialog.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/window/window_internal.h"
#include "platform/window/work_area.h"

namespace {

std::mutex& TemplateLock() {
  // Made on first use and never freed, so templates can be registered by static initialisers and
  // looked up during exit, whatever the order of either.
  static auto* lock = new std::mutex;
  return *lock;
}
std::map<UINT, std::unique_ptr<platform::DialogTemplate>>& Templates() {
  static auto* templates = new std::map<UINT, std::unique_ptr<platform::DialogTemplate>>;
  return *templates;
}
std::mutex& HookLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
platform::ModalDialogHook& Hook() {
  static auto* hook = new platform::ModalDialogHook;
  return *hook;
}

// Set on a thread whose modal dialogs are all ended (see platform::SetModalDialogsEnded).
thread_local bool t_modalDialogsEnded = false;

}  // namespace

namespace platform {

void RegisterDialogTemplate(DialogTemplate tmpl) {
  std::lock_guard<std::mutex> lock(TemplateLock());
  const UINT id = tmpl.id;
  // Replacing an id destroys the earlier template, so a pointer FindDialogTemplate gave out for it
  // must not be used after this.
  Templates()[id] = std::make_unique<DialogTemplate>(std::move(tmpl));
}

const DialogTemplate* FindDialogTemplate(UINT id) {
  std::lock_guard<std::mutex> lock(TemplateLock());
  auto it = Templates().find(id);
  return it == Templates().end() ? nullptr : it->second.get();
}

SIZE DialogBaseUnits(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent{};
  GetTextExtentPoint32(dc, kLetters, 52, &extent);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  // The 52 letters divided by 26 give twice the average width; adding 1 before halving rounds to
  // nearest. An extent of 338 gives 13, then 14 / 2 = 7 for a true average of 6.5.
  SIZE units{(extent.cx / 26 + 1) / 2, tm.tmHeight};
  units.cx = std::max<LONG>(units.cx, 1);
  units.cy = std::max<LONG>(units.cy, 1);
  return units;
}

RECT DialogUnitsToPixels(int x, int y, int cx, int cy, SIZE units) {
  // Products are cut to whole pixels, and position and size are scaled apart. With units of 6 x
  // 12, x = 7 and cx = 7 both become 10, so the right edge is 20, though 14 units alone would
  // scale to 21.
  auto across = [&](long v) { return static_cast<int>(v * units.cx / 4); };
  auto down = [&](long v) { return static_cast<int>(v * units.cy / 8); };
  const int left = across(x), top = down(y);
  // Never an empty or negative control, whatever the template says.
  const int width = std::max(1, across(cx)), height = std::max(1, down(cy));
  return RECT{left, top, left + width, top + height};
}

void SetModalDialogHook(ModalDialogHook hook) {
  std::lock_guard<std::mutex> lock(HookLock());
  Hook() = std::move(hook);
}

void SetModalDialogsEnded(BOOL ended) {
  // The running loops are on this thread's stack: each sees the flag when the message it
  // dispatches now returns, the innermost first.
  t_modalDialogsEnded = ended != FALSE;
}

BOOL CreateTemplateControls(HWND host, const DialogTemplate& tmpl, HFONT font) {
  const SIZE units = DialogBaseUnits(font);
  for (const DialogItem& item : tmpl.items) {
    const RECT r = DialogUnitsToPixels(item.x, item.y, item.cx, item.cy, units);
    HWND control =
        CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, r.left,
                       r.top, RectWidth(r), RectHeight(r), host,
                       reinterpret_cast<void*>(static_cast<std::intptr_t>(item.id)), nullptr, nullptr);
    if (!control) {
      std::fprintf(stderr, "dialog %u: control %d of class \"%s\" could not be made\n", tmpl.id, item.id,
                   item.className.c_str());
      // Controls made before the failing one stay in host; CreateFromTemplate gets rid of them by
      // destroying the whole window.
      return FALSE;
    }
    SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return TRUE;
}

void PressDialogControl(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  if (item && (SendMessage(item, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
    SendMessage(item, BM_CLICK, 0, 0);
    return;
  }
  // Sent even when the dialog has no control of that id (lParam is then 0), so Enter still reaches
  // OnOK in a dialog without an OK button.
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item));
}

}  // namespace platform

namespace platform::window_detail {

RECT CentringArea(HWND owner) {
  // A hidden or minimised window gives no useful place to centre on. The search goes from the
  // owner to the application's main window, then the work area, then the full screen.
  const auto shown = [](HWND hwnd) { return hwnd && ::IsWindowVisible(hwnd) && !::IsIconic(hwnd); };
  HWND around = owner;
  if (!shown(around)) {
    CWinApp* app = AfxGetApp();
    around = app ? ::GetThreadMainWindow(app->m_nThreadID) : nullptr;
  }
  RECT area{};
  if (shown(around) && ::GetWindowRect(around, &area)) return area;
  if (!::SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0))
    area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return area;
}

}  // namespace platform::window_detail

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  *m_alive = false;
  // Done here and not left to the base destructor: while this body runs, virtual calls still reach
  // CDialog's handlers. The window is destroyed only if this object is the one tied to it.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(const platform::DialogTemplate& tmpl, CWnd* parent) {
  m_templateId = tmpl.id;
  // The same object may be run again after its window is gone, so the font of the earlier run is
  // deleted first.
  m_font.DeleteObject();
  // Points become pixels at 96 to the inch: 9 * 96 / 72 = 12. The minus sign asks for that
  // character height, without the internal leading.
  m_font.CreateFont(-(tmpl.fontPoints * 96 / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                    tmpl.fontFace.c_str());
  const SIZE units = platform::DialogBaseUnits(m_font);
  RECT rect = platform::DialogUnitsToPixels(tmpl.x, tmpl.y, tmpl.cx, tmpl.cy, units);
  const bool child = (tmpl.style & WS_CHILD) != 0;
  if (!child) {  // a top-level dialog sits in the middle of its owner, or of the screen
    // Subtracting rect.left and rect.top cancels the template's own position. Around an owner
    // spanning 100 to 900, a dialog 300 wide starts at 100 + (800 - 300) / 2 = 350.
    const RECT around = platform::window_detail::CentringArea(
        parent && parent->m_hWnd ? ::GetTopLevelWindow(parent->m_hWnd) : nullptr);
    ::OffsetRect(&rect, around.left + (RectWidth(around) - RectWidth(rect)) / 2 - rect.left,
                 around.top + (RectHeight(around) - RectHeight(rect)) / 2 - rect.top);
  }
  platform::window_detail::t_nextIsDialog = !child;
  // Made hidden whatever the template says, so nobody sees the dialog before its controls exist
  // and WM_INITDIALOG has run; the end of this method or DoModal shows it.
  const BOOL made = CreateEx(0, nullptr, tmpl.caption.c_str(), tmpl.style & ~WS_VISIBLE, rect, parent, 0);
  platform::window_detail::t_nextIsDialog = false;  // also when no window was made
  if (!made) return FALSE;
  if (!platform::CreateTemplateControls(m_hWnd, tmpl, m_font)) {
    DestroyWindow();
    return FALSE;
  }
  HWND first = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
  // TRUE from OnInitDialog leaves the focus to us; FALSE means the handler placed it. The handler
  // may also have destroyed the window or changed which controls can take the focus, hence the
  // second look at both.
  if (SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) && m_hWnd) {
    if (HWND focus = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE)) GotoDlgCtrl(FromHandle(focus));
  }
  if (m_hWnd && (tmpl.style & WS_VISIBLE)) ShowWindow(SW_SHOW);
  return m_hWnd != nullptr;
}

void CDialog::SetTemplate(const platform::DialogTemplate& tmpl) {
  m_ownTemplate = std::make_unique<platform::DialogTemplate>(tmpl);
  m_templateId = tmpl.id;
}

const platform::DialogTemplate* CDialog::Template() const {
  // The dialog's own copy wins over the registry. DoModal asks here, while Create goes straight to
  // the registry by id.
  return m_ownTemplate ? m_ownTemplate.get() : platform::FindDialogTemplate(m_templateId);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  const platform::DialogTemplate* tmpl = platform::FindDialogTemplate(templateId);
  if (!tmpl || m_hWnd) return FALSE;
  m_pParentWnd = parent;
  m_modal = false;
  return CreateFromTemplate(*tmpl, parent);
}

INT_PTR CDialog::DoModal() {
  const platform::DialogTemplate* tmpl = Template();
  if (!tmpl || m_hWnd) return -1;
  if (t_modalDialogsEnded) return IDCANCEL;
  CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  HWND owner = parent && parent->m_hWnd ? ::GetTopLevelWindow(parent->m_hWnd) : ::GetMainWindow();
  // A copy, so a template with WS_CHILD can run as a popup without changing the registered one.
  platform::DialogTemplate modal = *tmpl;
  modal.style &= ~WS_CHILD;
  modal.style |= WS_POPUP;
  // Must come before the window is made: OnInitDialog may already call EndDialog, and its answer
  // then skips both the hook and the loop below. Resetting later would lose it.
  m_ended = false;
  m_result = 0;
  m_modal = true;
  if (!CreateFromTemplate(modal, FromHandle(owner))) {
    m_modal = false;
    return -1;
  }
  // The owner takes no input while the dialog runs.
  const bool disableOwner = owner && ::IsWindowEnabled(owner);
  // Only an owner that was enabled is disabled, and only then enabled again. A nested dialog with
  // the same owner thus leaves it disabled for the outer dialog.
  if (disableOwner) ::EnableWindow(owner, FALSE);
  // A handler may delete this object while the loop runs. The local copy of the token outlives it,
  // and the loop tests it before any member.
  std::shared_ptr<const bool> alive = AliveToken();
  ShowWindow(SW_SHOW);
  platform::ModalDialogHook hook;
  {
    // Copied under the lock but called outside it: the hook may open another modal dialog or
    // replace itself, and both take this same non-recursive mutex.
    std::lock_guard<std::mutex> lock(HookLock());
    hook = Hook();
  }
  if (hook && !m_ended && m_hWnd) hook(m_templateId, m_hWnd);
  bool quit = false;
  int quitCode = 0;
  MSG msg;
  while (*alive && !m_ended && m_hWnd && !t_modalDialogsEnded) {
    if (!::GetMessage(&msg, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    const BOOL consumed = AfxPreTranslateMessage(&msg);
    if (!consumed) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  // Uses locals only, so the owner is enabled again even when the object is gone. It comes before
  // the dialog's window is destroyed because a disabled window cannot take the focus back.
  if (disableOwner && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (quit) ::PostQuitMessage(quitCode);  // the outer loop ends too
  if (!*alive) return IDCANCEL;           // the object went away inside its own loop
  m_modal = false;
  // A loop left without EndDialog, through WM_QUIT, a destroyed window or SetModalDialogsEnded,
  // counts as cancelled.
  const INT_PTR result = m_ended ? m_result : IDCANCEL;
  if (m_hWnd) DestroyWindow();
  if (owner && ::IsWindow(owner)) ::SetFocus(owner);
  return result;
}

// Only records the answer in the modal case. The window lives until DoModal leaves its loop, so
// the handler that called this can still use the controls; a modeless window is hidden, not
// destroyed.
void CDialog::EndDialog(int result) {
  if (m_modal) {
    if (m_ended) return;  // the first result holds
    m_ended = true;
    m_result = result;
    if (m_hWnd) ::PostMessage(m_hWnd, WM_NULL, 0, 0);  // wakes the modal loop
    return;
  }
  if (m_hWnd) ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}
void CDialog::OnOK() {
  // Fills the members from the controls while they still exist; after DoModal returns the window
  // is gone and only the members hold the input.
  UpdateData(TRUE);
  EndDialog(IDOK);
}
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnClose() {
  if (!m_closeBoxEnabled) return;  // a greyed close box does nothing
  OnCancel();
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case DM_GETDEFID:
      // The id goes in the low word and the marker in the high word, so IDOK (1) answers
      // 0x534B0001.
      return MAKELONG(static_cast<WORD>(m_defId), DC_HASDEFID);
    case DM_SETDEFID:
      SetDefID(static_cast<UINT>(wParam));
      return TRUE;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The base class goes first, so a control's own object can claim its notification. What is left
  // closes the dialog only for a click, not for other notifications from a control numbered IDOK
  // or IDCANCEL.
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CDialog::OnEraseBkgnd(CDC* dc) {
  RECT r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, GetSysColor(COLOR_3DFACE));
  return TRUE;
}

HBRUSH CDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  LRESULT result = 0;
  // The WM_CTLCOLOR messages follow WM_CTLCOLORMSGBOX in the order of the CTLCOLOR codes, so
  // adding the code gives the message to reflect. The answer counts only from an object
  // permanently tied to the control.
  if (wnd && wnd->m_hWnd &&
      wnd->OnChildNotify(WM_CTLCOLORMSGBOX + ctlColor, reinterpret_cast<WPARAM>(dc->m_hDC),
                         reinterpret_cast<LPARAM>(wnd->m_hWnd), &result) &&
      FromHandlePermanent(wnd->m_hWnd) == wnd)
    return reinterpret_cast<HBRUSH>(result);
  if (ctlColor == CTLCOLOR_EDIT) return GetSysColorBrush(COLOR_WINDOW);
  // The text background must match the returned brush, or the text would stand in a box of another
  // colour.
  dc->SetBkColor(GetSysColor(COLOR_3DFACE));
  return GetSysColorBrush(COLOR_3DFACE);
}

void CDialog::SetDefID(UINT id) { m_defId = id; }

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (!control || !control->m_hWnd) return;
  ::SetFocus(control->m_hWnd);
  // An edit control gets its whole text selected (0 to -1), so typing after a Tab replaces it.
  if (::SendMessage(control->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    ::SendMessage(control->m_hWnd, 0x00B1 /* EM_SETSEL */, 0, -1);
}

void CDialog::NextDlgCtrl() {
  HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE);
  if (next) GotoDlgCtrl(FromHandle(next));
}

void CDialog::PrevDlgCtrl() {
  HWND previous = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE);
  if (previous) GotoDlgCtrl(FromHandle(previous));
}

BOOL CDialog::PreTranslateMessage(MSG* msg) { return IsDialogMessage(msg); }

BOOL CDialog::IsDialogMessage(MSG* msg) {
  if (!m_hWnd || msg->message != WM_KEYDOWN) return FALSE;
  if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
  const UINT code =
      msg->hwnd != m_hWnd ? static_cast<UINT>(::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, 0)) : 0;
  // The focused control was asked with the key itself; one that wants every key also keeps Enter,
  // Esc and Tab from the dialog.
  if (code & DLGC_WANTALLKEYS) return FALSE;
  switch (msg->wParam) {
    case VK_RETURN: {
      // A focused push button is pressed, else the default button (IDOK without one).
      int id = static_cast<int>(m_defId);
      if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) id = ::GetDlgCtrlID(msg->hwnd);
      HWND item = ::GetDlgItem(m_hWnd, id);
      // Enter on a disabled button is swallowed, so it neither presses the button nor reaches the
      // focused control.
      if (item && !::IsWindowEnabled(item)) return TRUE;
      // The press may end or even delete the dialog, so no member is used after it.
      platform::PressDialogControl(m_hWnd, id);
      return TRUE;
    }
    // Goes out as a command even without a Cancel button, so Esc reaches OnCancel in any dialog
    // that does not handle IDCANCEL itself. A greyed close box does not stop it.
    case VK_ESCAPE:
      ::SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDCANCEL)));
      return TRUE;
    case VK_TAB:
      if (code & DLGC_WANTTAB) return FALSE;
      // A negative state means the key is down: Shift+Tab walks backwards.
      if (GetKeyState(VK_SHIFT) < 0)
        PrevDlgCtrl();
      else
        NextDlgCtrl();
      return TRUE;
    default:
      return FALSE;
  }
}
