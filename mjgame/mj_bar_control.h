// The system bar's button: a caption button (the engine's AdvancedButton) showing a picture,
// whose hover shows its tooltip. Hovering queues the table's bar-hover command with the tooltip
// text, the end of the hover its hiding; every other event takes the caption button's road, with
// two differences: a press plays the bar's press sound, and a click fires the command and keeps the
// button (bar buttons stay on the bar).
#pragma once

#include <cstdint>
#include <string>

#include "engine/controls/advanced_button.h"
#include "engine/resources/image_record.h"
#include "platform/gdi/gdi.h"

// The bar-hover command's argument word: a control id, never a pointer; and back.
inline void* BarHoverArgument(UINT controlId) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(controlId));
}
inline UINT BarHoverControlId(const void* argument) {
  return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(argument));
}

class CMJBarControl : public AdvancedButton {
 public:
  static constexpr int kPressSound = 29010;

  // Both colour keys 0xFF00FF, the picture look, the press sound and no enter or leave sound.
  CMJBarControl();

  // The caption button's slots, and hover and hover end bound to the button itself.
  void OnCreate() override;
  // The caption canvas centred at (x, y) with the frame's size on layer, showing the frame at
  // blend 1.0; false without a core, a record or a screen.
  bool Create(int x, int y, const ImageFrameRef& frame, int layer);
  // Also the caption's colour.
  void SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_textColor; }
  // The tooltip is kept by the button; the hover command carries the button's control id and the
  // table reads the text when it runs the command.
  void SetTooltip(const std::string& text) { m_tooltip = text; }
  const std::string& GetTooltip() const { return m_tooltip; }

  // Hover (12) queues the bar-hover command with the button's control id, hover end (13) the
  // tooltip's hiding; both answer 1. Other events go to the caption button.
  int OnEvent(ControlEvent* event) override;

 private:
  std::string m_tooltip;
  COLORREF m_textColor = 0;
};
