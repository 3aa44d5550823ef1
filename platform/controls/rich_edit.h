// The rich-text log control, window classes "RichEdit20A" and "RICHEDIT": UTF-8 text with a
// character format per run (face, height in twips, colour, bold, italic, underline, link),
// pictures that count as one character each, lines wrapped to the width, a vertical scroll bar
// (WS_VSCROLL), a selection, links that tell the parent (EN_LINK) and web addresses it can find
// by itself. Positions count characters (code points; a picture is one). Twips are at the
// screen's 96 DPI (15 a pixel). CRichEditCtrl is its framework class.
// platform::RegisterControls() registers the classes.
#pragma once

#include <string>

#include "platform/controls/controls.h"

// What the log needs of windows beyond platform/window: the vertical scroll bar's message (the
// low word of wParam says what the bar asks for; with SB_THUMBTRACK and SB_THUMBPOSITION the high
// word is the thumb's position in pixels), the text length and clearing.
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;  // characters, not bytes
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr const char* RICHEDIT_CLASS = "RichEdit20A";
inline constexpr const char* RICHEDIT_CLASS10A = "RICHEDIT";

inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;  // the selection shows without the focus too

inline constexpr UINT EM_LINESCROLL = 0x00B6;    // lParam lines (negative: up)
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;  // wrapped lines; an empty log has one
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_POSFROMCHAR = 0x00D6;          // wParam POINT* (client), lParam position
inline constexpr UINT EM_EXGETSEL = WM_USER + 52;       // lParam CHARRANGE*
inline constexpr UINT EM_EXSETSEL = WM_USER + 55;       // lParam CHARRANGE* ({0, -1}: all)
inline constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;  // wParam SCF_DEFAULT or SCF_SELECTION
inline constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
// lParam the buffer and, this layer's own bound, wParam its size in bytes: copies the selected
// text (UTF-8, cut at a character, NUL-terminated) and answers the bytes the whole selection takes.
inline constexpr UINT EM_GETSELTEXT = WM_USER + 62;
inline constexpr UINT EM_HIDESELECTION = WM_USER + 63;  // wParam TRUE hides it
inline constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;  // wParam SCF_DEFAULT or SCF_SELECTION
inline constexpr UINT EM_SETEVENTMASK = WM_USER + 69;   // answers the previous mask
inline constexpr UINT EM_AUTOURLDETECT = WM_USER + 91;  // wParam TRUE: addresses become links
// This layer's own: lParam an HBITMAP whose copy replaces the selection as one picture character
// (the bitmap stays the caller's); TRUE when it went in.
inline constexpr UINT EM_INSERTBITMAP = WM_USER + 0x1F0;

inline constexpr WPARAM SCF_DEFAULT = 0x0000;
inline constexpr WPARAM SCF_SELECTION = 0x0001;

inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_LINK = 0x00000020;
inline constexpr DWORD CFM_CHARSET = 0x08000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_SIZE = 0x80000000;
inline constexpr DWORD CFE_BOLD = 0x00000001;
inline constexpr DWORD CFE_ITALIC = 0x00000002;
inline constexpr DWORD CFE_UNDERLINE = 0x00000004;
inline constexpr DWORD CFE_LINK = 0x00000020;
inline constexpr DWORD CFE_AUTOCOLOR = 0x40000000;  // the window text colour, not crTextColor

inline constexpr DWORD ENM_LINK = 0x04000000;
inline constexpr UINT EN_LINK = 0x070B;

inline constexpr int kTwipsPerPixel = 15;  // 1440 twips an inch at 96 pixels an inch

// A character format; dwMask says which fields count (CFM_*), dwEffects holds the CFE_ bits.
struct CHARFORMAT {
  UINT cbSize = sizeof(CHARFORMAT);
  DWORD dwMask = 0;
  DWORD dwEffects = 0;
  LONG yHeight = 0;  // twips; 0 or less is drawn at the log's default height
  LONG yOffset = 0;
  COLORREF crTextColor = 0;
  BYTE bCharSet = 0;
  BYTE bPitchAndFamily = 0;
  char szFaceName[LF_FACESIZE] = {};  // UTF-8, NUL-terminated
};

struct CHARRANGE {
  LONG cpMin = 0;
  LONG cpMax = 0;
};

// EN_LINK: the mouse message over a link and the link's whole character range.
struct ENLINK {
  NMHDR nmhdr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  CHARRANGE chrg;
};

class CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)
 public:
  CRichEditCtrl();
  using CWnd::Create;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  long GetTextLength() const { return static_cast<long>(Send(WM_GETTEXTLENGTH, 0, 0)); }
  // The whole text, UTF-8; a picture reads as U+FFFC.
  std::string GetText() const;
  int GetLineCount() const { return static_cast<int>(Send(EM_GETLINECOUNT, 0, 0)); }
  int GetFirstVisibleLine() const { return static_cast<int>(Send(EM_GETFIRSTVISIBLELINE, 0, 0)); }
  BOOL LineScroll(int lines) { return static_cast<BOOL>(Send(EM_LINESCROLL, 0, lines)); }
  void SetSel(long start, long end) { Send(EM_SETSEL, static_cast<WPARAM>(start), end); }
  void SetSel(CHARRANGE& range) { Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range)); }
  void GetSel(CHARRANGE& range) const { Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range)); }
  void ReplaceSel(const char* text, BOOL canUndo = FALSE) {
    Send(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
  }
  std::string GetSelText() const;
  void HideSelection(BOOL hide, BOOL /*permanent*/) { Send(EM_HIDESELECTION, hide, 0); }
  DWORD GetDefaultCharFormat(CHARFORMAT& format) const { return CharFormat(SCF_DEFAULT, format); }
  DWORD GetSelectionCharFormat(CHARFORMAT& format) const { return CharFormat(SCF_SELECTION, format); }
  BOOL SetDefaultCharFormat(CHARFORMAT& format) {
    return static_cast<BOOL>(Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
  }
  BOOL SetSelectionCharFormat(CHARFORMAT& format) {
    return static_cast<BOOL>(Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
  }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(Send(EM_SETREADONLY, readOnly, 0)); }
  DWORD GetEventMask() const { return static_cast<DWORD>(Send(EM_GETEVENTMASK, 0, 0)); }
  DWORD SetEventMask(DWORD mask) { return static_cast<DWORD>(Send(EM_SETEVENTMASK, 0, mask)); }
  void Clear() { Send(WM_CLEAR, 0, 0); }
  // The client point of the character's top-left corner.
  CPoint PosFromChar(long position) const;

 private:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
  DWORD CharFormat(WPARAM which, CHARFORMAT& format) const {
    format.cbSize = sizeof(CHARFORMAT);
    return static_cast<DWORD>(Send(EM_GETCHARFORMAT, which, reinterpret_cast<LPARAM>(&format)));
  }
};
