// A static label that looks and behaves like a link: the link colour, another colour while the
// mouse is over it, the hand cursor, and a tooltip with its address (the label's text). A click
// only tells the parent (STN_CLICKED); the label takes no action itself.
#pragma once

#include <string>

#include "platform/controls/controls.h"

class CHyperLinkStatic : public CStatic {
  DECLARE_DYNAMIC(CHyperLinkStatic)
 public:
  static constexpr COLORREF kHoverIsHighlight = 0xFFFFFFFF;  // SetColors: the system highlight
  static constexpr UINT_PTR kToolId = 1;

  CHyperLinkStatic();
  ~CHyperLinkStatic() override;

  // The link, visited (kept, not shown) and hover colours; repaints when the label exists.
  void SetColors(COLORREF link, COLORREF visited, COLORREF hover = kHoverIsHighlight);
  // The cursor over the label (null: none of its own). It stays the caller's.
  void SetLinkCursor(HCURSOR cursor) { m_cursor = cursor; }

  COLORREF GetLinkColor() const { return m_linkColor; }
  COLORREF GetVisitedColor() const { return m_visitedColor; }
  COLORREF GetHoverColor() const { return m_hoverColor; }
  BOOL IsHovering() const { return m_hover; }
  const std::string& GetAddress() const { return m_address; }
  HCURSOR GetLinkCursor() const { return m_cursor; }
  CToolTipCtrl* GetTooltip() { return &m_tooltip; }

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  // Takes the style SS_NOTIFY, the text as address, a copy of the font, the hand cursor and the
  // tooltip.
  void PreSubclassWindow() override;
  HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnCaptureChanged(CWnd* wnd) override;

 private:
  void RedrawNow() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

  COLORREF m_linkColor = RGB(0, 0, 238);
  COLORREF m_visitedColor = RGB(85, 26, 139);
  COLORREF m_hoverColor;
  BOOL m_hover = FALSE;
  std::string m_address;
  CFont m_font;
  HCURSOR m_cursor = nullptr;
  CToolTipCtrl m_tooltip;
};
