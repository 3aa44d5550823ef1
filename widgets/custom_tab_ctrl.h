// A self-drawn tab strip: slanted tabs in fixed greens, with optional scroll buttons (previous and
// next, also first and last) and a close button, that tells its parent about clicks and selection
// changes through WM_NOTIFY records of its own (CustomTabNotify). A window of its own class
// "CCustomTabCtrl", so a dialog template can name it; the object is attached to that window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi_shapes.h"

// Style bits (the window's own style word).
inline constexpr DWORD CTCS_FIXEDWIDTH = 0x0001;       // every tab as wide as the widest caption
inline constexpr DWORD CTCS_FOURBUTTONS = 0x0002;      // first and last besides previous and next
inline constexpr DWORD CTCS_AUTOHIDEBUTTONS = 0x0004;  // no scroll buttons while every tab fits
inline constexpr DWORD CTCS_MULTIHIGHLIGHT = 0x0010;   // Ctrl+click highlights several tabs
inline constexpr DWORD CTCS_EDITLABELS = 0x0020;       // a double click edits the selected caption
inline constexpr DWORD CTCS_CLOSEBUTTON = 0x0100;
inline constexpr DWORD CTCS_BUTTONSAFTER = 0x0200;  // the buttons at the far end of the strip
inline constexpr DWORD CTCS_TOP = 0x0400;           // the strip above the pane
inline constexpr DWORD CTCS_RIGHT = 0x0800;         // the strip right of the pane
inline constexpr DWORD CTCS_LEFT = 0x0C00;          // the strip left of the pane

// Notification codes.
inline constexpr int CTCN_SELCHANGE = 0;
inline constexpr int CTCN_HIGHLIGHTCHANGE = 1;
inline constexpr int CTCN_LABELUPDATE = 4;  // a non-zero answer keeps the editor open
inline constexpr int CTCN_OUTOFMEMORY = -1;
inline constexpr int CTCN_CLICK = -2;
inline constexpr int CTCN_DBLCLK = -3;
inline constexpr int CTCN_RCLICK = -5;
inline constexpr int CTCN_RDBLCLK = -6;

// Hit codes (a tab index is 0 or more).
inline constexpr int CTCHT_ONFIRSTBUTTON = -1;
inline constexpr int CTCHT_ONPREVBUTTON = -2;
inline constexpr int CTCHT_ONNEXTBUTTON = -3;
inline constexpr int CTCHT_ONLASTBUTTON = -4;
inline constexpr int CTCHT_ONCLOSEBUTTON = -5;
inline constexpr int CTCHT_NOWHERE = -6;

// Results of the operations.
inline constexpr int CTCERR_NOERROR = 0;
inline constexpr int CTCERR_OUTOFMEMORY = -1;
inline constexpr int CTCERR_INDEXOUTOFRANGE = -2;
inline constexpr int CTCERR_NOEDITLABELSTYLE = -3;
inline constexpr int CTCERR_NOMULTIHIGHLIGHTSTYLE = -4;
inline constexpr int CTCERR_ITEMNOTSELECTED = -5;
inline constexpr int CTCERR_ALREADYINEDITMODE = -6;
inline constexpr int CTCERR_TEXTTOOLONG = -7;
inline constexpr int CTCERR_EDITNOTSUPPORTED = -10;

struct CustomTabItem {
  CustomTabItem() = default;
  CustomTabItem(const CustomTabItem&) = delete;
  CustomTabItem& operator=(const CustomTabItem&) = delete;
  ~CustomTabItem() {
    if (region) DeleteObject(region);
  }
  std::string caption;  // UTF-8, at most 29 characters
  DWORD data = 0;
  RECT tab{};   // the whole slanted tab, strip coordinates
  RECT text{};  // the part that holds the caption
  HRGN region = nullptr;
  BYTE shape =
      0;  // 0 scrolled out, 1 stub of the selected tab, 2 stub of another, 3 full, 4 full under the next
  int selected = 0;
  int highlighted = 0;
  int highlightChanged = 0;
};

struct CustomTabNotify {
  NMHDR hdr;
  int index = 0;           // the tab, or the hit code below 0
  char caption[128] = {};  // 32 characters' worth of UTF-8, NUL-terminated
  DWORD data = 0;
  RECT textRect{};
  POINT point{};  // client coordinates of the mouse; (0, 0) when none applies
  int selected = 0;
  int highlighted = 0;
};

class CCustomTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CCustomTabCtrl)
 public:
  static constexpr const char* kClassName = "CCustomTabCtrl";
  // InsertItem takes 29 characters while the editor takes 30: the system's own limits, kept.
  static constexpr int kMaxCaption = 29;
  static constexpr int kMaxEditCaption = 30;
  static constexpr UINT_PTR kScrollTimer = 1;
  static constexpr UINT kScrollTimerMs = 100;
  static constexpr DWORD kScrollStepMs = 250;
  enum Button { kPrev, kNext, kFirst, kLast, kClose, kButtons };

  CCustomTabCtrl();
  ~CCustomTabCtrl() override;

  int InsertItem(int index, const std::string& caption, DWORD data = 0);
  int SetItemData(int index, DWORD data);
  // Selects without the mouse: the parent hears nothing (it acts on code 0 only).
  int SetCurSel(int index);
  int SetControlFont(const LOGFONT& font, BOOL redraw = FALSE);
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  int HitTest(CPoint point);
  int EditLabel(int index, BOOL byMouse = FALSE);
  void RecalcLayout(int mode, int tab = -1);

  int GetCurSel() const { return m_selected; }
  int GetItemCount() const { return static_cast<int>(m_tabs.size()); }
  const CustomTabItem* GetItem(int index) const {
    return index >= 0 && index < GetItemCount() ? m_tabs[static_cast<size_t>(index)].get() : nullptr;
  }
  int GetFirstVisible() const { return m_firstVisible; }
  int GetButtonState(Button b) const { return m_buttons[b]; }
  // The button's rectangle in the strip (empty when hidden).
  RECT GetButtonRect(Button b) const;
  CEdit* GetEditor() { return m_editor.get(); }
  bool IsUsable() const { return m_usable; }

  // The caption width measure (tests give a fake one); null puts DrawText back.
  using TextMeasure = int (*)(const std::string& caption);
  static void SetTextMeasure(TextMeasure measure);

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  DWORD Style() const { return m_hWnd ? GetStyle() & 0xFFFF : 0; }
  bool Vertical() const { return (Style() & CTCS_RIGHT) != 0; }
  bool TopEdge() const { return (Style() & CTCS_TOP) != 0; }
  // Thickness and length of the strip.
  int Thickness() const;
  int StripLength() const;
  int ButtonCount() const;
  int ButtonAreaLength() const;
  int ButtonAreaStart() const;
  int TabsStart() const;
  int StripEnd() const;
  int MeasureTabs();
  int Place(int first);
  void MakeRegion(CustomTabItem& tab) const;
  LRESULT Notify(int code, int index, POINT point);
  void Paint();
  void PaintTab(HDC dc, const CustomTabItem& tab) const;
  void ScrollStep(int hit);
  void OnPress(UINT message, UINT flags, POINT p);
  // Handles WM_MOUSEMOVE (button hover states, leave tracking); the base's WM_MOVE handler of
  // the same name stays in scope beside it.
  using CWnd::OnMove;
  void OnMove(POINT p);
  void ButtonsUp();
  bool Highlight(int index, bool control);
  void DockIn(struct AFX_SIZEPARENTPARAMS* layout);
  int RunEditor(int index);
  void EndEdit(bool keep);
  void Select(int index);
  CPoint ToStrip(CPoint p) const;

  std::unique_ptr<CFont> m_font, m_boldFont;
  int m_selected = -1;
  int m_firstVisible = 0;
  int m_buttons[kButtons] = {};
  int m_pressed = CTCHT_NOWHERE;
  DWORD m_lastStep = 0;
  COLORREF m_glyphColors[3] = {};
  HBITMAP m_glyphs = nullptr;
  std::unique_ptr<CEdit> m_editor;
  std::string m_editOld;
  int m_editIndex = -1;
  std::vector<std::unique_ptr<CustomTabItem>> m_tabs;
  bool m_usable = true;  // false when the window class could not be registered
  bool m_trackingLeave = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // the editing loop checks it
};
