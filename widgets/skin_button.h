// The panes' flat owner-drawn button: no frame, background and text colours that follow its state
// (mouse over or pressed, focused, idle), an optional icon that can change while the mouse is over
// it (with a grey copy made on request), a tooltip, default-button handling, and a check-box mode
// when attached to a check-box control. Clicks reach the parent as ordinary BN_CLICKED.
#pragma once

#include <memory>

#include "platform/controls/controls.h"

class CSkinButton : public CButton {
  DECLARE_DYNAMIC(CSkinButton)
 public:
  // The colours, by index.
  enum ColorIndex {
    BTNST_COLOR_BK_IN = 0,   // background while the mouse is over it or it is pressed
    BTNST_COLOR_FG_IN = 1,   // text in that state
    BTNST_COLOR_BK_OUT = 2,  // background when idle
    BTNST_COLOR_FG_OUT = 3,  // text when idle
    BTNST_COLOR_BK_FOCUS = 4,
    BTNST_COLOR_FG_FOCUS = 5,  // stored, never drawn
    BTNST_MAX_COLORS = 6,
  };
  // Results of the setters.
  enum Result { BTNST_OK = 0, BTNST_INVALIDRESOURCE = 1, BTNST_INVALIDINDEX = 3, BTNST_BADPARAM = 5 };
  // As the idle icon of SetIcons: a grey copy of the icon shown while the mouse is over it.
  static HICON GreyCopyOfOverIcon() { return reinterpret_cast<HICON>(static_cast<INT_PTR>(-2)); }
  // As the idle id of LoadIcons: the same grey copy.
  static constexpr int kGreyCopyOfOverIconId = -2;
  static constexpr int kTooltipMaxWidth = 400;

  CSkinButton();
  ~CSkinButton() override;  // destroys the icons, the tooltip and the window

  // Background colours to the button face colour, text colours to the button text colour.
  int SetDefaultColors(BOOL repaint = TRUE);
  // 3 for an index (taken as a byte) of 6 or more; else the colour is stored.
  int SetColor(int index, COLORREF color, BOOL repaint = TRUE);
  COLORREF GetColor(int index) const;
  // Lightens (offset > 0) or darkens the colour by the same amount on every channel, cut so no
  // channel passes 0 or 255. 3 for a bad index, 5 for an offset outside -255..255.
  int OffsetColor(int index, short offset, BOOL repaint = TRUE);
  // The icon shown while the mouse is over the button or it is pressed, and the one shown
  // otherwise (null: the first in every state; GreyCopyOfOverIcon(): its grey copy). The button
  // owns them from now on and destroys the ones it held. 1 when an icon cannot be read: the
  // button then holds none.
  int SetIcons(HICON over, HICON idle);
  // SetIcons with the program's group-icon resources of these numbers (each its first picture at
  // its own size); an idle id of 0 gives no idle icon, kGreyCopyOfOverIconId the grey copy. 1 when
  // an icon named is not there or cannot be read: the button then holds none.
  int LoadIcons(int overId, int idleId);
  // Shows the text as the button's tooltip (made on first need) and (de)activates it; a null text
  // does nothing.
  void SetTooltipText(const char* text, BOOL activate = TRUE);
  // Check-box buttons only: 1 for a non-zero value, else 0.
  void SetCheck(int check, BOOL repaint = TRUE);
  int GetCheck() const { return m_checkState; }

  BOOL IsHovering() const { return m_hover; }
  // Pressed as the last drawing found it (a checked check box counts as pressed).
  BOOL IsPressed() const { return m_pressed; }
  BOOL IsDefault() const { return m_isDefault; }
  BOOL IsCheckBox() const { return m_isCheckBox; }
  HICON GetIcon(int record) const { return record == 0 || record == 1 ? m_icons[record].icon : nullptr; }
  CToolTipCtrl* GetTooltip() const { return m_tooltip.get(); }

  // A grey copy of the icon (g = 0.299 R + 0.587 G + 0.114 B, black pixels left black) with the
  // icon's own mask; null when the icon cannot be read.
  static HICON CreateGrayscaleIcon(HICON icon);

  void DrawItem(DRAWITEMSTRUCT* item) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  virtual void OnDrawBackground(CDC* dc, const CRect& rect);
  virtual int OnDrawBorder(CDC* dc, const CRect& rect) { return 0; }  // the button has no frame
  virtual void DrawTheIcon(CDC* dc, BOOL hasText, const CRect& item, CRect* caption, BOOL pressed,
                           BOOL disabled);
  virtual void DrawTheText(CDC* dc, const std::string& text, CRect* caption, BOOL pressed, BOOL disabled);

  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnKillFocus(CWnd* next) override;
  void OnCancelMode() override;
  void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
  void OnEnable(BOOL enable) override;
  void OnSysColorChange() override;
  UINT OnGetDlgCode() override;
  HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;
  BOOL OnReflectedCommand(UINT code) override;

 private:
  struct IconRecord {
    HICON icon = nullptr;
    int width = 0;
    int height = 0;
  };
  void CancelHover();
  void FreeIcons();
  // Fills the record from the icon's information; false when it cannot be read.
  static bool ReadIcon(HICON icon, IconRecord* record);
  void Repaint();
  void CreateTooltip();

  BOOL m_hover = FALSE;
  BOOL m_pressed = FALSE, m_focused = FALSE, m_disabled = FALSE;
  BOOL m_isDefault = FALSE;
  BOOL m_isCheckBox = FALSE;
  POINT m_pressedOffset{1, 1};
  POINT m_imageMargin{3, 3};
  COLORREF m_colors[BTNST_MAX_COLORS] = {};
  std::unique_ptr<CToolTipCtrl> m_tooltip;
  int m_checkState = 0;
  DWORD m_buttonType = 0;
  IconRecord m_icons[2];
};
