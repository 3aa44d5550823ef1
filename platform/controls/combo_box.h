// The drop-down combo box, class "COMBOBOX" (CBS_DROPDOWN): a one-line edit to type in (child id
// 1001, so the combo's own text follows it) with a button at its right that drops a list of
// lines below it, or above it where the screen ends. A click on a line puts it into the edit; a
// click on the button, a pick, or the edit losing the keyboard while the pointer is off the list
// closes it. The height given at creation is the edit's and the list's together; the window takes
// the edit's height (from its font) and the list at most the rest. Later sizes are the edit's.
// platform::RegisterControls() registers the classes.
#pragma once

#include <string>

#include "platform/controls/controls.h"

inline constexpr const char* WC_COMBOBOX = "COMBOBOX";

inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;       // the edit scrolls (it always does here)
inline constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;  // kept: the list is never rounded to lines

inline constexpr UINT CB_ADDSTRING = 0x0143;  // lParam the UTF-8 line: its index, CB_ERR for none
inline constexpr UINT CB_GETCOUNT = 0x0146;
// wParam the index, lParam a buffer of CB_GETLBTEXTLEN + 1 bytes: the line's length, CB_ERR for a
// bad index.
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;     // wParam TRUE drops the list, FALSE closes it
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;  // TRUE while the list is down
inline constexpr LRESULT CB_ERR = -1;

// Notifications to the parent (WM_COMMAND with the combo's id).
inline constexpr UINT CBN_SELCHANGE = 1;  // a line was picked into the edit
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;

inline constexpr int IDC_COMBO_EDIT = 1001;

namespace platform {
// The list's window of an open combo box; null while it is closed (for tests and pictures).
HWND GetComboDropList(HWND combo);
}  // namespace platform

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  CComboBox();
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(const std::string& line) {
    return static_cast<int>(::SendMessage(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())));
  }
  int GetCount() const { return static_cast<int>(::SendMessage(m_hWnd, CB_GETCOUNT, 0, 0)); }
  // The line at that index; empty for a bad index.
  std::string GetLBText(int index) const;
  void ShowDropDown(BOOL show = TRUE) { ::SendMessage(m_hWnd, CB_SHOWDROPDOWN, show, 0); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(::SendMessage(m_hWnd, CB_GETDROPPEDSTATE, 0, 0)); }
};
