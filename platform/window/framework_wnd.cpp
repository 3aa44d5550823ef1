// Windows as objects: the tie between a window and its CWnd, the framework's window procedure,
// the dispatch of each message to its virtual handler, reflection of notifications to the
// control's own object, and the class registry behind objects made by name.
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/window/framework.h"
#include "platform/window/menu.h"
#include "platform/window/window_internal.h"

// --- Classes by name ---------------------------------------------------------------------------

namespace {

std::map<std::string, const CRuntimeClass*>& ClassesByName() {
  static auto* classes = new std::map<std::string, const CRuntimeClass*>;
  return *classes;
}
std::mutex& ClassesLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};
const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return true;
  return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(ClassesLock());
  auto it = ClassesByName().find(name);
  return it == ClassesByName().end() ? nullptr : it->second;
}

void CRuntimeClass::Register(const CRuntimeClass* cls) {
  std::lock_guard<std::mutex> lock(ClassesLock());
  ClassesByName()[cls->m_lpszClassName] = cls;
}

// --- GDI objects and DCs -----------------------------------------------------------------------

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object) return FALSE;
  DeleteObject();
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  BOOL ok = ::DeleteObject(m_hObject);
  m_hObject = nullptr;
  return ok;
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, const char* face) {
  LOGFONT lf;
  lf.lfHeight = -(tenthsOfPoint * 96 / 720);
  lf.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(lf.lfFaceName, face ? face : "", LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

SIZE CBitmap::GetSize() const {
  auto* b = static_cast<HBITMAP>(m_hObject);
  return b ? SIZE{b->surface.Width(), b->surface.Height()} : SIZE{};
}

CDC::~CDC() { DeleteDC(); }

BOOL CDC::Attach(HDC dc) {
  if (!dc) return FALSE;
  DeleteDC();
  m_hDC = dc;
  m_owned = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = nullptr;
  m_owned = false;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* reference) {
  DeleteDC();
  m_hDC = ::CreateCompatibleDC(reference ? reference->m_hDC : nullptr);
  m_owned = m_hDC != nullptr;
  return m_hDC ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  if (m_owned) ::DeleteDC(m_hDC);
  m_hDC = nullptr;
  m_owned = false;
  return TRUE;
}

void CDC::FillSolidRect(const RECT* r, COLORREF color) {
  if (!r) return;
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(m_hDC, r, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  const RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

void CDC::Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight) {
  Draw3dRect(r->left, r->top, RectWidth(*r), RectHeight(*r), topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(const std::string& text) const {
  SIZE s{};
  ::GetTextExtentPoint32(m_hDC, text.c_str(), static_cast<int>(text.size()), &s);
  return CSize(s);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);  // frees the DC
  m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(m_hWnd); }

CClientDC::~CClientDC() {
  ::ReleaseDC(m_hWnd, m_hDC);
  m_hDC = nullptr;
}

// --- The tie between windows and objects ---------------------------------------------------

namespace {

std::mutex& MapLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::unordered_map<HWND, CWnd*>& Permanent() {
  static auto* map = new std::unordered_map<HWND, CWnd*>;
  return *map;
}
// Objects for windows nobody tied, per thread, dropped once their window is gone.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> t_temporary;
// The object whose window is being made on this thread: it is tied at the first message.
thread_local CWnd* t_creating = nullptr;
// The message being handled now, for Default().
struct CurrentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
thread_local CurrentMessage t_current{};

void Tie(HWND hwnd, CWnd* wnd) {
  std::lock_guard<std::mutex> lock(MapLock());
  Permanent()[hwnd] = wnd;
}
void Untie(HWND hwnd) {
  std::lock_guard<std::mutex> lock(MapLock());
  Permanent().erase(hwnd);
}

// The framework's own class: registered once, used by every CWnd made without a class name.
const char kFrameworkClass[] = "QuboFrameworkWnd";
void RegisterFrameworkClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &FrameworkWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kFrameworkClass;
    RegisterClass(&wc);
  });
}

}  // namespace

IMPLEMENT_DYNAMIC(CWnd, CObject)

const CWnd CWnd::wndTop;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (!dx || !dx->m_pDlgWnd || control.m_hWnd) return;
  control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  if (!dx || !dx->m_pDlgWnd) return;
  constexpr UINT kGetCheck = 0x00F0, kSetCheck = 0x00F1;  // BM_GETCHECK, BM_SETCHECK
  HWND item = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
  if (!item) return;
  if (dx->m_bSaveAndValidate)
    value = ::SendMessage(item, kGetCheck, 0, 0) == 1 ? 1 : 0;
  else
    ::SendMessage(item, kSetCheck, value ? 1 : 0, 0);
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  if (!dx || !dx->m_pDlgWnd) return;
  HWND item = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
  if (!item) return;
  if (dx->m_bSaveAndValidate)
    value = platform::GetWindowTextString(item);
  else
    ::SetWindowText(item, value.c_str());
}

const char* CWnd::FrameworkClassName() {
  RegisterFrameworkClass();
  return kFrameworkClass;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> lock(MapLock());
  auto it = Permanent().find(hwnd);
  return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
  std::erase_if(t_temporary, [](const auto& entry) { return !::IsWindow(entry.first); });
  if (!::IsWindow(hwnd)) return nullptr;
  auto& slot = t_temporary[hwnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hwnd;
  }
  return slot.get();
}

LRESULT FrameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd && t_creating) {  // the first message of a window being made: tie it now
    wnd = t_creating;
    t_creating = nullptr;
    wnd->m_hWnd = hwnd;
    Tie(hwnd, wnd);
  }
  if (!wnd) return ::DefWindowProc(hwnd, message, wParam, lParam);
  const CurrentMessage saved = t_current;
  t_current = CurrentMessage{hwnd, message, wParam, lParam};
  LRESULT result = 0;
  if (message == WM_NCDESTROY) {
    // The last message: untie, then let the object go (it may delete itself); never touch it after.
    WNDPROC super = wnd->m_pfnSuper;
    wnd->OnNcDestroy();
    if (super) result = CallWindowProc(super, hwnd, message, wParam, lParam);
    Untie(hwnd);
    if (wnd->m_hWnd == hwnd) wnd->m_hWnd = nullptr;
    if (CWinThread* thread = CWinThread::GetCurrent(); thread && thread->m_pMainWnd == wnd)
      thread->m_pMainWnd = nullptr;
    if (::GetMainWindow() == hwnd) ::PostQuitMessage(0);  // the main window gone ends the loop
    wnd->PostNcDestroy();
  } else {
    result = wnd->WindowProc(message, wParam, lParam);
  }
  t_current = saved;
  return result;
}

CWnd::~CWnd() {
  *m_alive = false;
  // Only a tied object destroys its window (a temporary one never does).
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this && ::IsWindow(m_hWnd)) {
    HWND hwnd = m_hWnd;
    ::DestroyWindow(hwnd);  // WM_NCDESTROY unties it
    Untie(hwnd);
  }
  m_hWnd = nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* param) {
  CREATESTRUCT cs;
  cs.lpszClass = className ? className : FrameworkClassName();
  cs.lpszName = title;
  cs.style = style;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = RectWidth(rect);
  cs.cy = RectHeight(rect);
  cs.hwndParent = parent ? parent->m_hWnd : nullptr;
  cs.lpCreateParams = param;
  if (!PreCreateWindow(cs)) return FALSE;
  CWnd* const outer = t_creating;
  const bool ownClass = std::strcmp(cs.lpszClass, kFrameworkClass) == 0;
  if (ownClass) t_creating = this;
  HWND hwnd =
      CreateWindowEx(exStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)), nullptr, cs.lpCreateParams);
  t_creating = outer;
  if (!hwnd) return FALSE;
  if (!ownClass) {
    // A window of another class (a control): routed through this object from now on.
    if (!SubclassWindow(hwnd)) return FALSE;
  }
  return TRUE;
}

BOOL CWnd::Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, void* param) {
  return CreateEx(0, className, title, style | WS_CHILD, rect, parent, id, param);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!hwnd || m_hWnd || !::IsWindow(hwnd) || FromHandlePermanent(hwnd)) return FALSE;
  m_hWnd = hwnd;
  PreSubclassWindow();
  Tie(hwnd, this);
  auto old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameworkWindowProc)));
  if (old != &FrameworkWindowProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() {
  HWND hwnd = m_hWnd;
  if (!hwnd) return nullptr;
  if (m_pfnSuper) ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  Untie(hwnd);
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::Attach(HWND hwnd) {
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  m_hWnd = hwnd;
  Tie(hwnd, this);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (hwnd) Untie(hwnd);
  m_hWnd = nullptr;
  return hwnd;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() { return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam); }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnMessage(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return Dispatch(message, wParam, lParam);
}

// Each known message to its handler; the rest to OnMessage, else to the default handling. Nothing
// here touches the object after a handler returns, as the handler may have destroyed it.
namespace {

// WM_MEASUREITEM of an owner-drawn menu item: it lies in the menu being tracked or one of its
// submenus; the CMenu of the menu that holds it measures it. False when no object does.
bool MeasureMenuItem(MEASUREITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_MENU) return false;
  HMENU holder = platform::FindMenuOfItem(platform::GetTrackedMenu(), item->itemID, item->itemData);
  CMenu* menu = CMenu::FromHandlePermanent(holder);
  if (!menu) return false;
  menu->MeasureItem(item);
  return true;
}

}  // namespace

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  const CPoint point(lParam);
  switch (message) {
    case WM_CREATE:
      return OnCreate(reinterpret_cast<CREATESTRUCT*>(lParam));
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
             HIWORD(static_cast<DWORD_PTR>(lParam)));
      return 0;
    case WM_MOVE:
      OnMove(point.x, point.y);
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND: {
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      return OnEraseBkgnd(&dc);
    }
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_SHOWWINDOW:
      OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(wParam), point);
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<UINT>(wParam), point);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(static_cast<UINT>(wParam), point);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(static_cast<UINT>(wParam), point);
      return 0;
    case WM_RBUTTONDOWN:
      OnRButtonDown(static_cast<UINT>(wParam), point);
      return 0;
    case WM_RBUTTONUP:
      OnRButtonUp(static_cast<UINT>(wParam), point);
      return 0;
    case WM_MBUTTONDOWN:
      OnMButtonDown(static_cast<UINT>(wParam), point);
      return 0;
    case WM_MBUTTONUP:
      OnMButtonUp(static_cast<UINT>(wParam), point);
      return 0;
    case WM_MOUSEWHEEL:
      return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), point);
    case WM_MOUSELEAVE:
      OnMouseLeave();
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                HIWORD(static_cast<DWORD_PTR>(lParam)));
      return 0;
    case WM_KEYUP:
      OnKeyUp(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
              HIWORD(static_cast<DWORD_PTR>(lParam)));
      return 0;
    case WM_CHAR:
      OnChar(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
             HIWORD(static_cast<DWORD_PTR>(lParam)));
      return 0;
    case WM_SETCURSOR:
      return OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(static_cast<DWORD_PTR>(lParam)),
                         HIWORD(static_cast<DWORD_PTR>(lParam)));
    case WM_ENABLE:
      OnEnable(static_cast<BOOL>(wParam));
      return 0;
    case WM_WINDOWPOSCHANGING:
      OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
      return 0;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      return reinterpret_cast<LRESULT>(
          OnCtlColor(&dc, FromHandle(reinterpret_cast<HWND>(lParam)), message - WM_CTLCOLORMSGBOX));
    }
    case WM_DRAWITEM:
      OnDrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_MEASUREITEM: {
      // An owner-drawn item of the menu being tracked: the CMenu that holds it measures it.
      if (MeasureMenuItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
      LRESULT result = 0;
      return OnMessage(message, wParam, lParam, &result) ? result : DefWindowProc(message, wParam, lParam);
    }
    case WM_COMMAND: {
      // The control's own object first; then the window's handling.
      LRESULT reflected = 0;
      if (lParam && ReflectToChild(reinterpret_cast<HWND>(lParam), WM_COMMAND, wParam, lParam, &reflected))
        return 0;
      return OnCommand(wParam, lParam) ? 0 : Default();
    }
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (auto* header = reinterpret_cast<NMHDR*>(lParam);
          header && ReflectToChild(header->hwndFrom, WM_NOTIFY, wParam, lParam, &result))
        return result;
      return OnNotify(wParam, lParam, &result) ? result : Default();
    }
    case WM_COPYDATA:
      return OnCopyData(FromHandle(reinterpret_cast<HWND>(wParam)),
                        reinterpret_cast<COPYDATASTRUCT*>(lParam));
    case WM_CANCELMODE:
      OnCancelMode();
      return 0;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
      return 0;
    case WM_SYSCOLORCHANGE:
      OnSysColorChange();
      return 0;
    case WM_GETDLGCODE:
      return OnGetDlgCode();
    case WM_CAPTURECHANGED:
      OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
      return 0;
    default: {
      LRESULT result = 0;
      if (OnMessage(message, wParam, lParam, &result)) return result;
      return DefWindowProc(message, wParam, lParam);
    }
  }
}

int CWnd::OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() {}
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }

// Reflection: the control's own object gets the first word on what its parent is told about it.
BOOL CWnd::ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  CWnd* control = FromHandlePermanent(child);
  return control && control->OnChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_COMMAND:
      return OnReflectedCommand(HIWORD(wParam));
    case WM_NOTIFY:
      return OnReflectedNotify(reinterpret_cast<NMHDR*>(lParam), result);
    case WM_DRAWITEM:
      DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      *result = TRUE;
      return TRUE;
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        CDC dc;
        dc.Attach(reinterpret_cast<HDC>(wParam));
        HBRUSH brush = CtlColor(&dc, message - WM_CTLCOLORMSGBOX);
        *result = reinterpret_cast<LRESULT>(brush);
        return brush != nullptr;
      }
      return FALSE;
  }
}

HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* wnd, UINT) {
  LRESULT result = 0;
  if (wnd && ReflectToChild(wnd->m_hWnd, t_current.message, reinterpret_cast<WPARAM>(dc->m_hDC),
                            reinterpret_cast<LPARAM>(wnd->m_hWnd), &result))
    return reinterpret_cast<HBRUSH>(result);
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, DRAWITEMSTRUCT* item) {
  if (item && item->CtlType == ODT_MENU) {
    if (CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(item->hwndItem))) {
      menu->DrawItem(item);
      return;
    }
  }
  LRESULT result = 0;
  if (item && ReflectToChild(item->hwndItem, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(item), &result)) return;
  Default();
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }  // reflection ran before it

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

// --- Services ------------------------------------------------------------------------------

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  HWND insertAfter = after == &wndTopMost     ? HWND_TOPMOST
                     : after == &wndNoTopMost ? HWND_NOTOPMOST
                     : after                  ? after->m_hWnd
                                              : nullptr;
  return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}

void CWnd::ScreenToClient(RECT* r) const {
  POINT a{r->left, r->top};
  ::ScreenToClient(m_hWnd, &a);
  ::OffsetRect(r, a.x - r->left, a.y - r->top);
}

void CWnd::ClientToScreen(RECT* r) const {
  POINT a{r->left, r->top};
  ::ClientToScreen(m_hWnd, &a);
  ::OffsetRect(r, a.x - r->left, a.y - r->top);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  const DWORD style = GetStyle();
  const DWORD next = (style & ~remove) | add;
  if (next == style) return FALSE;
  ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(next));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  const DWORD style = GetExStyle();
  const DWORD next = (style & ~remove) | add;
  if (next == style) return FALSE;
  ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(next));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  return TRUE;
}

namespace {
// Wrappers for fonts the framework hands out (WM_GETFONT), per thread, by handle. The fonts stay
// their owners': a wrapper lets go of its handle before it goes.
struct LetGo {
  void operator()(CFont* font) const {
    font->Detach();
    delete font;
  }
};
thread_local std::unordered_map<HFONT, std::unique_ptr<CFont, LetGo>> t_fonts;
}  // namespace

void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? HFONT(*font) : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
  auto h = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
  if (!h) return nullptr;
  auto& slot = t_fonts[h];
  if (!slot) {
    slot.reset(new CFont);
    slot->m_hObject = h;
  }
  return slot.get();
}

CDC* CWnd::GetDC() {
  auto* dc = new CDC;
  dc->Attach(::GetDC(m_hWnd));
  return dc;
}

int CWnd::ReleaseDC(CDC* dc) {
  if (!dc) return 0;
  int r = ::ReleaseDC(m_hWnd, dc->Detach());
  delete dc;
  return r;
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT self, around;
  GetWindowRect(&self);
  HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetOwner(m_hWnd);
  if (HWND parent = ::GetParent(m_hWnd))
    ::GetWindowRect(parent, &around);  // a child is centred in its parent, shown or not
  else
    around = platform::window_detail::CentringArea(owner);
  int x = around.left + (RectWidth(around) - RectWidth(self)) / 2;
  int y = around.top + (RectHeight(around) - RectHeight(self)) / 2;
  if (HWND parent = ::GetParent(m_hWnd)) {
    POINT p{x, y};
    ::ScreenToClient(parent, &p);
    x = p.x;
    y = p.y;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
