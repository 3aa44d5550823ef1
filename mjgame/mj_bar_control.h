// The system bar's button: a picture button whose hover shows its tooltip. Hovering queues the
// table's bar-hover command with the tooltip text, the end of the hover its hiding; every other
// event takes the button's usual road.
#pragma once

#include <string>

#include "engine/controls/control.h"
#include "engine/resources/image_record.h"
#include "platform/gdi/gdi.h"

class CMJBarControl : public Control {
 public:
  // Makes the button's picture entity (the frame at (x, y), top-left) on layer and binds it,
  // with the hover events bound to the button itself; false when the engine has no screen.
  bool Create(int x, int y, const ImageFrameRef& frame, int layer);
  void SetTextColor(COLORREF color) { m_textColor = color; }
  COLORREF GetTextColor() const { return m_textColor; }
  // The tooltip is kept by the button for its whole life: the hover command only borrows it.
  void SetTooltip(const std::string& text) { m_tooltip = text; }
  const std::string& GetTooltip() const { return m_tooltip; }

  // Hover (12) queues the bar-hover command with the tooltip, hover end (13) its hiding; both
  // answer 1. Other events go to the base.
  int OnEvent(ControlEvent* event) override;

 private:
  std::string m_tooltip;
  COLORREF m_textColor = 0;
};
