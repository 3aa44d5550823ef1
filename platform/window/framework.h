// The class framework the client derives from: objects made from a class name, windows as
// objects with a virtual handler per message, user-interface threads with their own message loop
// and the application object, device contexts and GDI objects as owning classes. Frames, views,
// documents and splitters are in framework_doc.h, dialogs in dialog.h.
//
// A CWnd is tied to its window from creation (or subclassing) to WM_NCDESTROY; after that its
// PostNcDestroy runs, which frames and views use to delete themselves. Nothing touches an object
// after PostNcDestroy, so a window destroyed inside its own handler is never used once freed.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "platform/base/rect.h"
#include "platform/window/window.h"

class CObject;

// A class known by name: the framework makes objects of it (threads, frames, views, documents).
struct CRuntimeClass {
  const char* m_lpszClassName = nullptr;
  CObject* (*m_pfnCreateObject)() = nullptr;  // null for classes that cannot be made by name
  const CRuntimeClass* m_pBaseClass = nullptr;

  // A new object, or null when the class cannot be made by name.
  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  bool IsDerivedFrom(const CRuntimeClass* base) const;
  // The class registered under that name; null for an unknown name.
  static const CRuntimeClass* FromName(const char* name);
  // Registers a class for FromName (done by IMPLEMENT_DYNCREATE at start-up).
  static void Register(const CRuntimeClass* cls);
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
  static const CRuntimeClass classCObject;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)
#define DECLARE_DYNAMIC(cls)             \
 public:                                 \
  static const CRuntimeClass class##cls; \
  const CRuntimeClass* GetRuntimeClass() const override;
#define DECLARE_DYNCREATE(cls) \
  DECLARE_DYNAMIC(cls)         \
  static CObject* CreateObject();
#define IMPLEMENT_DYNAMIC(cls, base)                                          \
  const CRuntimeClass cls::class##cls = {#cls, nullptr, RUNTIME_CLASS(base)}; \
  const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }
#define IMPLEMENT_DYNCREATE(cls, base)                                                   \
  CObject* cls::CreateObject() { return new cls; }                                       \
  const CRuntimeClass cls::class##cls = {#cls, &cls::CreateObject, RUNTIME_CLASS(base)}; \
  const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }       \
  static const bool g_registered##cls = (CRuntimeClass::Register(RUNTIME_CLASS(cls)), true);

// --- Geometry helpers --------------------------------------------------------------------------

class CPoint : public POINT {
 public:
  CPoint() = default;
  CPoint(int x0, int y0) { x = x0, y = y0; }
  CPoint(POINT p) : POINT(p) {}
  explicit CPoint(LPARAM l) { x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l); }
};

class CSize : public SIZE {
 public:
  CSize() = default;
  CSize(int cx0, int cy0) { cx = cx0, cy = cy0; }
  CSize(SIZE s) : SIZE(s) {}
};

class CRect : public RECT {
 public:
  CRect() = default;
  CRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  CRect(const RECT& r) : RECT(r) {}
  CRect(POINT p, SIZE s) { left = p.x, top = p.y, right = p.x + s.cx, bottom = p.y + s.cy; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  bool IsRectEmpty() const { return ::IsRectEmpty(this) != FALSE; }
  bool PtInRect(POINT p) const { return ::PtInRect(this, p) != FALSE; }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void SetRectEmpty() { *this = CRect(); }
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
};

// --- GDI objects and device contexts -------------------------------------------------------

// Owns one GDI object and deletes it with itself.
class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  ~CGdiObject() override { DeleteObject(); }
  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                  BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                  BYTE quality, BYTE pitchAndFamily, const char* face) {
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                               charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
  }
  BOOL CreateFontIndirect(const LOGFONT* logfont) { return Attach(::CreateFontIndirect(logfont)); }
  // A font of `points` tenths of a point (at 96 pixels an inch) of that face.
  BOOL CreatePointFont(int tenthsOfPoint, const char* face);
  int GetLogFont(LOGFONT* out) const { return ::GetObject(static_cast<HFONT>(m_hObject), out); }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
 public:
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  // Width and height of the bitmap; 0 x 0 without one.
  SIZE GetSize() const;
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CDC : public CObject {
 public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  ~CDC() override;  // deletes a DC it made (CreateCompatibleDC); an attached one is only left
  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL Attach(HDC dc);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* reference);
  BOOL DeleteDC();

  // Selecting returns what the DC held before, to select back.
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  HGDIOBJ SelectObject(CGdiObject* object) {
    return ::SelectObject(m_hDC, object ? object->m_hObject : nullptr);
  }
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  int IntersectClipRect(const RECT* r) {
    return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom);
  }
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  void FillSolidRect(const RECT* r, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  int FillRect(const RECT* r, CBrush* brush) {
    return ::FillRect(m_hDC, r, brush ? HBRUSH(*brush) : nullptr);
  }
  // A one-pixel frame: top and left in one colour, bottom and right in the other.
  void Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  BOOL MoveTo(int x, int y) { return ::MoveToEx(m_hDC, x, y, nullptr); }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL TextOut(int x, int y, const std::string& text) {
    return ::TextOut(m_hDC, x, y, text.c_str(), static_cast<int>(text.size()));
  }
  int DrawText(const std::string& text, RECT* r, UINT format) {
    return ::DrawText(m_hDC, text.c_str(), static_cast<int>(text.size()), r, format);
  }
  CSize GetTextExtent(const std::string& text) const;
  BOOL GetTextMetrics(TEXTMETRIC* tm) const { return ::GetTextMetrics(m_hDC, tm); }
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
  }
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
  }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

 protected:
  bool m_owned = false;
};

class CWnd;

// Data exchange between a dialog's controls and its members: UpdateData(FALSE) fills the
// controls, UpdateData(TRUE) reads them back.
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
};
// Ties the dialog's control of that id to its object, once (subclassing it).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// A check box's state to or from an int (0 or 1).
void DDX_Check(CDataExchange* dx, int id, int& value);
// A control's text to or from a string.
void DDX_Text(CDataExchange* dx, int id, std::string& value);

// The DC of a WM_PAINT: BeginPaint in the constructor, EndPaint in the destructor.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 private:
  HWND m_hWnd = nullptr;
};

// A DC over the window's whole client area, released (and shown) by the destructor.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 private:
  HWND m_hWnd = nullptr;
};
using CWindowDC = CClientDC;

// --- Windows -------------------------------------------------------------------------------

class CWnd : public CObject {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  ~CWnd() override;  // destroys a window still tied to the object

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object tied to the window, else a temporary one kept until the window goes; null for
  // null or a window that does not exist.
  static CWnd* FromHandle(HWND hwnd);
  // Only the object tied to the window; null when none is.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Makes the window: PreCreateWindow may change the creation record first. className null
  // means the framework's own window class. FALSE when the class is unknown or WM_CREATE refused.
  virtual BOOL CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style,
                        const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
  virtual BOOL Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id, void* param = nullptr);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL DestroyWindow();
  // Called after the window's last message; frames and views delete themselves here.
  virtual void PostNcDestroy() {}

  // Ties the object to an existing window and routes its messages through WindowProc; messages
  // the object leaves go to the window's own procedure. PreSubclassWindow runs first.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  virtual void PreSubclassWindow() {}
  BOOL Attach(HWND hwnd);  // ties without subclassing
  HWND Detach();

  // Moves data between the controls and the object's members (see CDataExchange).
  virtual void DoDataExchange(CDataExchange* /*dx*/) {}
  BOOL UpdateData(BOOL save = TRUE) {
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    return TRUE;
  }

  // Every message of the window: the handler below for it, else OnMessage, else Default.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Messages without a handler of their own (the program's private ones): TRUE when handled.
  virtual BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default handling of the message being handled now.
  LRESULT Default();
  // Called by the message loop for a message to this window or a child, parents last: TRUE
  // means the message was consumed.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // Reflection: a notification for a control's own object (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM,
  // WM_CTLCOLOR*). TRUE (with *result) when the control took it.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The control's side of a reflected WM_COMMAND (code) or WM_NOTIFY, before the parent's own
  // handling: TRUE stops it there.
  virtual BOOL OnReflectedCommand(UINT /*code*/) { return FALSE; }
  virtual BOOL OnReflectedNotify(NMHDR* /*header*/, LRESULT* /*result*/) { return FALSE; }
  // The control's side of a reflected WM_CTLCOLOR: a brush means the control decided.
  virtual HBRUSH CtlColor(CDC* /*dc*/, UINT /*ctlColor*/) { return nullptr; }
  // The control's side of a reflected WM_DRAWITEM.
  virtual void DrawItem(DRAWITEMSTRUCT* /*item*/) {}

  // Handlers; each default is the window's default handling.
  virtual int OnCreate(CREATESTRUCT* cs);
  virtual void OnDestroy();
  virtual void OnNcDestroy();
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnMove(int x, int y);
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnClose();
  virtual void OnShowWindow(BOOL show, UINT status);
  virtual void OnSetFocus(CWnd* old);
  virtual void OnKillFocus(CWnd* next);
  virtual void OnMouseMove(UINT flags, CPoint point);
  virtual void OnLButtonDown(UINT flags, CPoint point);
  virtual void OnLButtonUp(UINT flags, CPoint point);
  virtual void OnLButtonDblClk(UINT flags, CPoint point);
  virtual void OnRButtonDown(UINT flags, CPoint point);
  virtual void OnRButtonUp(UINT flags, CPoint point);
  virtual void OnMButtonDown(UINT flags, CPoint point);
  virtual void OnMButtonUp(UINT flags, CPoint point);
  virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  virtual void OnMouseLeave();
  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
  virtual void OnChar(UINT ch, UINT repeat, UINT flags);
  virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  virtual void OnEnable(BOOL enable);
  virtual void OnWindowPosChanging(WINDOWPOS* pos);
  virtual void OnGetMinMaxInfo(MINMAXINFO* info);
  virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  virtual void OnDrawItem(int id, DRAWITEMSTRUCT* item);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
  virtual void OnCancelMode();
  virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
  virtual void OnSysColorChange();
  virtual UINT OnGetDlgCode();
  virtual void OnCaptureChanged(CWnd* wnd);

  // Window services on the tied window.
  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, w, h, repaint);
  }
  void MoveWindow(const RECT* r, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, r->left, r->top, RectWidth(*r), RectHeight(*r), repaint);
  }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
  void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
  void ClientToScreen(POINT* p) const { ::ClientToScreen(m_hWnd, p); }
  void ScreenToClient(POINT* p) const { ::ScreenToClient(m_hWnd, p); }
  void ScreenToClient(RECT* r) const;
  void ClientToScreen(RECT* r) const;
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(const RECT* r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
  void ValidateRect(const RECT* r) { ::ValidateRect(m_hWnd, r); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL RedrawWindow(const RECT* r = nullptr, void* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, r, region, flags);
  }
  void SetWindowText(const std::string& text) { ::SetWindowText(m_hWnd, text.c_str()); }
  std::string GetWindowText() const { return platform::GetWindowTextString(m_hWnd); }
  void GetWindowText(std::string& out) const { out = GetWindowText(); }
  int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
  // Removes, then adds style bits; flags other than 0 also go through SetWindowPos.
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd* GetOwner() const { return FromHandle(::GetOwner(m_hWnd)); }
  CWnd* GetTopLevelParent() const { return FromHandle(::GetTopLevelWindow(m_hWnd)); }
  CWnd* GetWindow(UINT command) const { return FromHandle(::GetWindow(m_hWnd, command)); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  BOOL IsChild(const CWnd* wnd) const { return ::IsChild(m_hWnd, wnd ? wnd->m_hWnd : nullptr); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
  }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
  }
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendDlgItemMessage(m_hWnd, id, message, wParam, lParam);
  }
  void SetDlgItemText(int id, const std::string& text) { ::SetDlgItemText(m_hWnd, id, text.c_str()); }
  std::string GetDlgItemText(int id) const { return platform::GetWindowTextString(::GetDlgItem(m_hWnd, id)); }
  // WM_SETFONT; the font stays the caller's.
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  CDC* GetDC();
  CDC* GetWindowDC() { return GetDC(); }  // the whole window is client area here
  int ReleaseDC(CDC* dc);
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
  }
  void CenterWindow(CWnd* alternateOwner = nullptr);

  // Places for SetWindowPos: the top, the topmost band, out of the topmost band.
  static const CWnd wndTop;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  // The window class of the framework's windows (arrow cursor, no background brush).
  static const char* FrameworkClassName();
  // True while the object exists: code that calls into an object which may delete itself keeps a
  // copy and looks before touching it again.
  std::shared_ptr<const bool> AliveToken() const { return m_alive; }

 protected:
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  WNDPROC m_pfnSuper = nullptr;  // the window's own procedure when subclassed
  friend LRESULT FrameworkWindowProc(HWND, UINT, WPARAM, LPARAM);

 private:
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  BOOL ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

LRESULT FrameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// --- Threads and the application ----------------------------------------------------------

// A thread with its own message loop. Made by name (AfxBeginThread) it runs InitInstance, then
// Run until WM_QUIT, then ExitInstance, whose result is the thread's exit code. The object is the
// caller's: end the thread (its own quit, or Stop) before deleting an object of a derived class,
// since the loop may use the derived parts; the destructor only stops and joins as a last resort.
class CWinThread : public CObject {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  ~CWinThread() override;
  CWnd* m_pMainWnd = nullptr;
  DWORD m_nThreadID = 0;

  virtual BOOL InitInstance() { return FALSE; }
  // The message loop: each message goes through PreTranslateMessage, then to its window. Ends
  // with WM_QUIT and returns ExitInstance.
  virtual int Run();
  virtual int ExitInstance();
  // Thread messages (no window) and the windows' pre-translation, target window first, then its
  // parents; TRUE when the message was consumed.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // A message posted to the thread itself: TRUE when it was handled.
  virtual BOOL OnThreadMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return FALSE; }
  // Takes and handles one message; FALSE at WM_QUIT.
  BOOL PumpMessage();
  // Starts the thread (InitInstance, Run, ExitInstance on it); FALSE when it cannot.
  BOOL CreateThread();
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
  }
  // Waits up to timeoutMs for the thread to end: WAIT_OBJECT_0 or WAIT_TIMEOUT.
  DWORD WaitForExit(DWORD timeoutMs);
  // Joins the thread (it must be ending); gives its exit code.
  int Join();
  // Posts WM_QUIT to a thread still running and joins it; gives its exit code.
  int Stop();
  int GetExitCode() const;
  // The thread object whose loop runs on the calling thread; null for none.
  static CWinThread* GetCurrent();
  const MSG& GetCurrentMessage() const { return m_msgCur; }

 protected:
  MSG m_msgCur{};
  int m_exitCode = 0;

 private:
  struct Runner;
  std::unique_ptr<Runner> m_runner;
};

// Makes a thread object of a class known by name and starts it; null when the class cannot be
// made, is no CWinThread or the thread does not start.
CWinThread* AfxBeginThread(const CRuntimeClass* cls);

// The application: one object per program, the main thread's CWinThread.
class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;
  std::string m_pszAppName;
  int m_nCmdShow = SW_SHOWNORMAL;
  class CDocTemplate* m_pDocTemplate = nullptr;  // the one single-document template (owned)

  // Runs the application on the calling thread: InitInstance; when it fails, ExitInstance's
  // result is the exit code; else Run's.
  int RunApplication();
  // Registers the document template (owned from now on).
  void AddDocTemplate(CDocTemplate* tmpl);
  // Makes a new document with its frame and view from the template; FALSE on failure.
  BOOL OnFileNew();
  // The framework's own command line holds nothing here (the program reads its line itself).
  void ParseCommandLine(class CCommandLineInfo&) {}
  // FileNew makes a new document; FALSE when it fails.
  BOOL ProcessShellCommand(class CCommandLineInfo& info);
  // The standard cursors.
  HCURSOR LoadStandardCursor(const char* name) const { return ::LoadCursor(nullptr, name); }
};

// Pre-translation for any loop: through the current thread object when there is one, else up
// the target window's parents. TRUE when the message was consumed.
BOOL AfxPreTranslateMessage(MSG* msg);

// The application object (null before one is made).
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
