// Windows and messages: a registry of windows made from registered classes, each with its
// procedure; one message queue per thread; get, peek and dispatch; send (also to a window of
// another thread, also with a time-out) and post; thread messages; timers delivered as
// WM_TIMER; invalidation and WM_PAINT; focus, capture and cursors; message boxes that tests can
// answer. A window belongs to the thread that made it: its procedure runs only on that thread.
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/gdi.h"

struct HWND__;
using HWND = HWND__*;  // a 32-bit number, stable while the window lives; never dereferenced
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
using HINSTANCE = void*;
using ULONG_PTR = std::uintptr_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt{};
};

struct WNDCLASS {
  UINT style = 0;  // CS_DBLCLKS: the class gets double clicks
  WNDPROC lpfnWndProc = nullptr;
  HINSTANCE hInstance = nullptr;
  HCURSOR hCursor = nullptr;       // shown over the window by DefWindowProc's WM_SETCURSOR
  HBRUSH hbrBackground = nullptr;  // what DefWindowProc's WM_ERASEBKGND fills with (not owned)
  const char* lpszClassName = nullptr;
};
inline constexpr UINT CS_DBLCLKS = 0x0008;

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0, cx = 0, y = 0, x = 0;
  DWORD style = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
};

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint{};
};

// Messages (their numbers are the ones callers know).
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;  // wParam FALSE: stop repainting; TRUE: repaint again
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_CANCELMODE = 0x001F;
// lParam a MINMAXINFO the window fills in; the window layer asks a sizable top-level window
// before it is shown and whenever it is sized.
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;  // wParam the window, lParam the screen point or (-1, -1)
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELAST = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Window styles used here: a child lives inside its parent's picture; others are top-level.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr UINT SIZE_RESTORED = 0;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;

inline constexpr int GWLP_USERDATA = -21;

// Timers shorter than this run at this interval.
inline constexpr UINT USER_TIMER_MINIMUM = 10;
// The longest period: due times are compared as signed 32-bit tick differences, so a longer
// one would wrap into the past and fire at once.
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Message boxes.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_ICONERROR = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONWARNING = 0x0030;
inline constexpr UINT MB_ICONINFORMATION = 0x0040;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// System cursors (LoadCursor with no instance).
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);
inline const char* const IDC_IBEAM = reinterpret_cast<const char*>(32513);
inline const char* const IDC_WAIT = reinterpret_cast<const char*>(32514);
inline const char* const IDC_CROSS = reinterpret_cast<const char*>(32515);
inline const char* const IDC_SIZEALL = reinterpret_cast<const char*>(32646);
inline const char* const IDC_NO = reinterpret_cast<const char*>(32648);
inline const char* const IDC_HAND = reinterpret_cast<const char*>(32649);

inline constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
// Signed coordinates packed in an LPARAM of a mouse message.
inline constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l))); }
inline constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(l))); }

// --- Classes and windows ---------------------------------------------------------------------

// Registers a class by name; FALSE when the name is taken or the procedure missing.
BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* className, HINSTANCE instance);
// Makes a window of a registered class on the calling thread. WM_CREATE is sent (a result of -1
// destroys the window again and gives null), then WM_SIZE with the client size. A top-level
// window gets a surface from the display; a child draws into its top-level window's surface.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY to the window and then to its children, kills their timers and forgets them.
// FALSE for an unknown window or one of another thread.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
// The top-level window that holds hwnd (hwnd itself when it is top-level).
HWND GetTopLevelWindow(HWND hwnd);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Calls the procedure the way DispatchMessage does; null procedure gives 0.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// What a window does with a message its procedure leaves alone: WM_PAINT validates,
// WM_CLOSE destroys, everything else answers 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

BOOL ShowWindow(HWND hwnd, int command);
// Visible when the window and all its parents are shown.
BOOL IsWindowVisible(HWND hwnd);
// Moves and sizes the window (in its parent's client coordinates); WM_SIZE follows a new size.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// {0, 0, width, height}: the whole window is client area here.
BOOL GetClientRect(HWND hwnd, RECT* out);
// The window's rectangle in screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* out);
BOOL ClientToScreen(HWND hwnd, POINT* p);
BOOL ScreenToClient(HWND hwnd, POINT* p);

// The calling thread's main window (the application's frame), null until set.
void SetMainWindow(HWND hwnd);
HWND GetMainWindow();
// The main window of the thread threadId (from any thread), null when it has none or no queue.
HWND GetThreadMainWindow(DWORD threadId);

// --- Messages ------------------------------------------------------------------------------

// The id of the calling thread, as PostThreadMessage takes it; never 0.
DWORD GetCurrentThreadId();

// Waits for the next message of the calling thread (sent messages to its windows are handled
// meanwhile). Order: posted messages, WM_QUIT, WM_PAINT, WM_TIMER. Returns 0 for WM_QUIT,
// else non-zero. With hwnd set only that window's messages are taken; min and max filter the
// message number (0, 0 take all).
BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max);
// Like GetMessage without waiting: FALSE when nothing is there.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove);
// Calls the procedure of msg->hwnd; 0 for a thread message or an unknown window. A WM_TIMER of
// a live timer of the calling thread that has a timer procedure calls that procedure instead.
LRESULT DispatchMessage(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);

// Calls the window's procedure and returns its result. For a window of another thread the
// message waits in that thread's queue until it gets or peeks messages; the caller handles
// messages sent to itself meanwhile. 0 when the window is unknown or dies first.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessage that gives up after timeoutMs: 0 on time-out or an unknown window, else
// non-zero with the result in *result.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result);
// Queues the message for the window's thread; hwnd null posts to the calling thread.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// FALSE when no thread of that id has a queue.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

namespace platform {
// Frees what a posted message owns when it is discarded without reaching a procedure: the
// messages left in the queue of a thread that ends or of a window that is destroyed, and one
// dispatched to a window that no longer exists (or to no window). One function per message id
// (null removes it); it runs without the window services' lock held.
using MessageDropFunction = void (*)(UINT message, WPARAM wParam, LPARAM lParam);
void SetMessageDropFunction(UINT message, MessageDropFunction drop);
}  // namespace platform
// GetMessage answers WM_QUIT with this exit code once the posted messages are taken.
void PostQuitMessage(int exitCode);

// --- Timers --------------------------------------------------------------------------------

// Starts (or restarts) timer id of the window; every elapseMs (USER_TIMER_MINIMUM .. USER_TIMER_MAXIMUM)
// the window's thread gets one WM_TIMER (wParam id). Id 0 is a valid id. With no window a
// fresh id is chosen and the WM_TIMER is a thread message. Returns the id, or 1 for id 0 of a
// window; 0 when the window is unknown.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// --- Painting ------------------------------------------------------------------------------

// Adds the rectangle (null: the whole client area) to the window's invalid area; a visible
// window then gets WM_PAINT.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// The smallest rectangle around the invalid area; FALSE when nothing is invalid.
BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
// A DC clipped to the invalid area, which becomes valid.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
// Frees the DC and shows the painted area on the display.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A DC over the whole client area; ReleaseDC frees it. For the desktop window: a DC of the
// screen's depth over the whole screen, which a blit from it reads as it is shown at the blit
// (null without a display).
HDC GetDC(HWND hwnd);
// The same as GetDC: a window here has no frame of its own to draw.
inline HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }
int ReleaseDC(HWND hwnd, HDC dc);

// The desktop window: the whole screen. It is no window of the registry (IsWindow answers FALSE);
// GetDC takes it.
HWND GetDesktopWindow();
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
// HORZRES and VERTRES: the screen's size in pixels (as GetSystemMetrics); BITSPIXEL: the DC's
// depth (the screen's for the desktop's DC and the DCs made compatible with it). 0 for a null DC
// or another index.
int GetDeviceCaps(HDC dc, int index);

// --- Focus, capture, cursor ----------------------------------------------------------------

// WM_KILLFOCUS goes to the window that had the focus and WM_SETFOCUS to the new one; returns the
// previous focus window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// A system cursor (instance null, name one of IDC_*); the same handle every time.
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL GetCursorPos(POINT* p);
BOOL SetCursorPos(int x, int y);

// --- Window data, enabling, placement, the child list ---------------------------------------

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;  // a sizing border
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;

inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWLP_WNDPROC = -4;

// The sizes a window asks for (WM_GETMINMAXINFO), client sizes of a top-level window. Only the
// smallest is used: a sizable top-level window is never made smaller than ptMinTrackSize (0, 0:
// no bound), and the display (the window manager) is told the same bound for the person's sizing.
struct MINMAXINFO {
  POINT ptReserved{};
  POINT ptMaxSize{};
  POINT ptMaxPosition{};
  POINT ptMinTrackSize{};
  POINT ptMaxTrackSize{};
};

// Placement (SetWindowPos): the flags callers pass; z-order changes are accepted and ignored.
struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWNA = 8;
inline constexpr UINT SIZE_MINIMIZED = 1;
inline constexpr UINT SIZE_MAXIMIZED = 2;

inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// A window's text: SetWindowText sends WM_SETTEXT (lParam the UTF-8 text), which DefWindowProc
// stores; GetWindowText copies at most size - 1 bytes, never cutting a character, and
// returns the bytes copied.
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* out, int size);
int GetWindowTextLength(HWND hwnd);
namespace platform {
std::string GetWindowTextString(HWND hwnd);
}
// GWL_STYLE, GWL_EXSTYLE and GWLP_ID (the child id); a style change takes effect at once.
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
// Enabling: WM_ENABLE follows a change. A window is enabled when it and its parents are; mouse and
// key input to a disabled window is dropped.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// Moves and sizes the window; WM_WINDOWPOSCHANGING comes first and what its handler changes in
// the WINDOWPOS is honoured; then WM_MOVE and WM_SIZE for what changed. A maximised top-level
// window fills the display's screen.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL IsZoomed(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
// Children in creation order (the tab order); GW_OWNER gives the owner of a top-level window.
HWND GetWindow(HWND hwnd, UINT command);
HWND GetDlgItem(HWND dialog, int id);  // null for an unknown id
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
// The next (or previous) visible, enabled WS_TABSTOP child of the dialog after control,
// wrapping round; control itself when it is the only one, null when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The owner of a top-level window (a dialog's parent window); null for none.
HWND GetOwner(HWND hwnd);
// The shown top-level window (of hwnd) comes to the front, the windows it owns above it, and takes
// the keyboard through the display; a window disabled by its modal dialog hands both to the dialog.
// BringWindowToTop leaves a child where it is among its siblings.
BOOL SetForegroundWindow(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
HWND GetActiveWindow();

// Redraw: invalidate (RDW_INVALIDATE, RDW_ERASE) and paint now (RDW_UPDATENOW).
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags);

// The window under a screen point (the deepest visible child); null outside every window.
HWND WindowFromPoint(POINT p);
// Hit-test codes for WM_SETCURSOR (lParam low word; the high word is the mouse message).
inline constexpr int HTCLIENT = 1;
// Destroys a cursor of the program's own; the system cursors stay (TRUE, nothing done).
BOOL DestroyCursor(HCURSOR cursor);

// Messages' records.
struct COPYDATASTRUCT {
  ULONG_PTR dwData = 0;
  DWORD cbData = 0;
  void* lpData = nullptr;
};
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_HEADER = 100;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  RECT rcItem{};
  ULONG_PTR itemData = 0;
};
inline constexpr int CTLCOLOR_MSGBOX = 0;
inline constexpr int CTLCOLOR_EDIT = 1;
inline constexpr int CTLCOLOR_LISTBOX = 2;
inline constexpr int CTLCOLOR_BTN = 3;
inline constexpr int CTLCOLOR_DLG = 4;
inline constexpr int CTLCOLOR_SCROLLBAR = 5;
inline constexpr int CTLCOLOR_STATIC = 6;
// WM_COMMAND's wParam: the control's id and its notification code.
inline constexpr WPARAM MAKEWPARAM(int lo, int hi) {
  return static_cast<WPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
// WM_GETDLGCODE answers.
inline constexpr UINT DLGC_WANTARROWS = 0x0001;
inline constexpr UINT DLGC_WANTTAB = 0x0002;
inline constexpr UINT DLGC_WANTALLKEYS = 0x0004;
inline constexpr UINT DLGC_HASSETSEL = 0x0008;
inline constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr UINT DLGC_WANTCHARS = 0x0080;
inline constexpr UINT DLGC_STATIC = 0x0100;
inline constexpr UINT DLGC_BUTTON = 0x2000;

// --- System colours and metrics -------------------------------------------------------------

inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHILIGHT = 20;
inline constexpr int COLOR_3DHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
// The light theme's colours; 0 for an unknown index.
COLORREF GetSysColor(int index);
// A stock brush of that colour (never deleted); null for an unknown index.
HBRUSH GetSysColorBrush(int index);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
// Screen size from the display (1024 x 768 without one); fixed sizes of the light theme.
int GetSystemMetrics(int index);

// --- Message boxes -------------------------------------------------------------------------

// Shows a modal box and returns the button pressed: the scripted answer of
// platform::SetMessageBoxHandler when one is set; else the box that platform/controls installs
// (a modal dialog the user answers); without either, the box's first button (IDOK or IDYES).
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

namespace platform {

struct MessageBoxCall {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;
};
// Answers every message box from now on (tests); an empty function removes it.
void SetMessageBoxHandler(std::function<int(const MessageBoxCall&)> handler);
// Shows the boxes nobody scripted (platform/controls installs its dialog); empty removes it.
void SetMessageBoxImplementation(std::function<int(const MessageBoxCall&)> show);

// The display surface of a top-level window (or of the top-level window that holds a child);
// null without a display.
const Surface* GetWindowSurface(HWND hwnd);
// How often the window's surface was presented.
int GetWindowPresentCount(HWND hwnd);
// The input road: what the display reports for a top-level window becomes posted messages of the
// window that should have it (mouse: the capture window, else the deepest visible child under
// the point; keys, wheel and text, one WM_CHAR per character as its code point: the focus
// window when it lies inside, else the top-level window; close: WM_CLOSE). Any thread.
void DeliverDisplayInput(HWND topLevel, const DisplayInput& input);
// Marks a window id as one of the hall's (the program that started us; see platform/hall):
// IsWindow, SendMessage(Timeout) and PostMessage for it go over the hall link, WM_COPYDATA with its
// bytes, and what the hall sends to our windows runs on the calling thread, in its message loop
// and while it waits in a send. A local window keeps its id; no new local window is given it.
void SetRemoteWindow(HWND hwnd);
BOOL IsRemoteWindow(HWND hwnd);
// Forgets every remote id and closes the links.
void ForgetRemoteWindows();
// Waits up to timeoutMs until another thread has sent a message to a window of the calling
// thread, and leaves it waiting unanswered; true when one is there. Lets a test end a thread
// while a sender is known to wait for it.
bool WaitForSentMessage(DWORD timeoutMs);

}  // namespace platform

// --- What a display does for windows (window_input.cpp) -------------------------------------

// Virtual key codes (wParam of key messages).
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_MBUTTON = 0x04;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;  // Alt
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;  // F2..F12 follow
inline constexpr UINT VK_F10 = 0x79;

// The flags in wParam of mouse messages (the low word of WM_MOUSEWHEEL's).
inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;

// Key messages: wParam the virtual key; lParam bits 0-15 the repeat count (1), 16-23 the scan
// code, 24 an extended key, 29 Alt held, 30 the key was down before, 31 released. Keys with Alt
// held, Alt itself and F10 come as WM_SYSKEYDOWN / WM_SYSKEYUP (plain key messages while Ctrl is
// held). The high bit of GetKeyState is set while the key is down, its low bit toggles with every
// press; GetAsyncKeyState also answers VK_LBUTTON, VK_RBUTTON and VK_MBUTTON. Both know what the
// input road saw: a window that loses the keyboard forgets the keys held.
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);

struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_QUERY = 0x40000000;
inline constexpr DWORD TME_CANCEL = 0x80000000;
// TME_LEAVE: one WM_MOUSELEAVE to hwndTrack when the pointer leaves its client area (into a
// child, another window or off the program's windows), at once when it is not over it now;
// asking again before it came changes nothing. With TME_CANCEL the request is dropped. TME_QUERY
// fills dwFlags with TME_LEAVE while a request waits. FALSE for an unknown window or a wrong
// cbSize.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* request);

// Frees a cursor of platform::CreateCursorFromPicture (set again, it shows the arrow); the
// system cursors are shared and stay. FALSE for null.
BOOL DestroyCursor(HCURSOR cursor);

namespace platform {

// Plays `input` into the window as a person would give it: through the display of its top-level
// window, into the same road as the display's own input, with mouse coordinates in hwnd's client
// area (a geometry's position is the screen's). Call it on the window's thread; FALSE for an
// unknown window or one without a display.
BOOL InjectInput(HWND hwnd, const DisplayInput& input);
// The picture of the window's top-level window in the task bar and its title.
BOOL SetWindowIcon(HWND hwnd, const Surface& picture);
// A cursor made of a picture (0xAARRGGBB, alpha kept) with its hot spot, for SetCursor; null
// without a display, for an empty picture or a hot spot outside it. DestroyCursor frees it.
HCURSOR CreateCursorFromPicture(const Surface& picture, int hotX, int hotY);

}  // namespace platform
