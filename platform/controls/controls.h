// The built-in controls: push buttons (also default, check box and owner-drawn), static texts,
// icons and pictures, one-line edits and tooltips, each a window class of its own, with the
// framework classes that wrap them. The message box is a dialog made of these controls.
// platform::RegisterControls() registers the classes (once; every wrapper also calls it).
#pragma once

#include <string>

#include "platform/window/dialog.h"
#include "platform/window/framework.h"
#include "platform/window/icon.h"

// Button styles, messages and notifications.
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD BS_FLAT = 0x8000;  // kept: every push button here is drawn flat
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_PUSHED = 0x4;
inline constexpr int BST_FOCUS = 0x8;

// Static styles, messages and notifications.
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_BITMAP = 0xE;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
inline constexpr DWORD SS_NOTIFY = 0x100;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_GETICON = 0x0171;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;
inline constexpr UINT STN_CLICKED = 0;
inline constexpr UINT STN_DBLCLK = 1;

// Edit styles, messages and notifications.
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_PASSWORD = 0x20;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;

// Tooltips.
inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr UINT TTM_ADDTOOL = WM_USER + 50;
inline constexpr UINT TTM_UPDATETIPTEXT = WM_USER + 57;
inline constexpr UINT TTM_GETTEXT = WM_USER + 56;
inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_SUBCLASS = 0x0010;
inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
struct TOOLINFO {
  UINT cbSize = sizeof(TOOLINFO);
  UINT uFlags = 0;
  HWND hwnd = nullptr;  // the window the tool lies in
  UINT_PTR uId = 0;     // the tool's id (the tool window itself with TTF_IDISHWND)
  RECT rect{};          // in hwnd's client coordinates
  const char* lpszText = nullptr;
};

// The window classes.
inline constexpr const char* WC_BUTTON = "BUTTON";
inline constexpr const char* WC_STATIC = "STATIC";
inline constexpr const char* WC_EDIT = "EDIT";
inline constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";

namespace platform {

// Registers the control classes and makes MessageBox a dialog of them; safe to call again.
void RegisterControls();
// How long the mouse rests over a tool before its tip shows.
inline constexpr UINT kTooltipDelayMs = 500;

}  // namespace platform

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  CButton();
  using CWnd::Create;
  BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const { return static_cast<int>(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0)); }
  void SetCheck(int check) { ::SendMessage(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0); }
  UINT GetState() const { return static_cast<UINT>(::SendMessage(m_hWnd, BM_GETSTATE, 0, 0)); }
  void SetState(BOOL pushed) { ::SendMessage(m_hWnd, BM_SETSTATE, pushed, 0); }
  UINT GetButtonStyle() const { return GetStyle() & 0xFF; }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { ::SendMessage(m_hWnd, BM_SETSTYLE, style, redraw); }
};

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  CStatic();
  using CWnd::Create;
  BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  HICON SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
  }
  HICON GetIcon() const { return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_GETICON, 0, 0)); }
  // The picture stays the caller's.
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(
        ::SendMessage(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  CEdit();
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Selection in bytes of the UTF-8 text; end -1 means the end of the text.
  void SetSel(int start, int end) { ::SendMessage(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), end); }
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const std::string& text) {
    ::SendMessage(m_hWnd, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  void SetLimitText(UINT bytes) { ::SendMessage(m_hWnd, EM_LIMITTEXT, bytes, 0); }
  void Copy() { ::SendMessage(m_hWnd, WM_COPY, 0, 0); }
  void Cut() { ::SendMessage(m_hWnd, WM_CUT, 0, 0); }
  void Paste() { ::SendMessage(m_hWnd, WM_PASTE, 0, 0); }
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  CToolTipCtrl();
  using CWnd::Create;
  BOOL Create(CWnd* parent, DWORD style = 0);
  // Adds a tool: the area (the window's client area when null) of `wnd` with that id.
  BOOL AddTool(CWnd* wnd, const std::string& text, const RECT* area = nullptr, UINT_PTR id = 0);
  void UpdateTipText(const std::string& text, CWnd* wnd, UINT_PTR id = 0);
  void Activate(BOOL activate) { ::SendMessage(m_hWnd, TTM_ACTIVATE, activate, 0); }
  // Lets the tooltip see a mouse message of a tool's window.
  void RelayEvent(MSG* msg) { ::SendMessage(m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  int SetMaxTipWidth(int width) {
    return static_cast<int>(::SendMessage(m_hWnd, TTM_SETMAXTIPWIDTH, 0, width));
  }
  int GetToolCount() const { return static_cast<int>(::SendMessage(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }
  // The text of the tool of that window and id (empty for none).
  std::string GetText(CWnd* wnd, UINT_PTR id = 0) const;
};
