// What the control classes share: each control window's state, its font, the colours its parent
// gives, and notifications to the parent. Not for use outside this folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/controls.h"

namespace platform::controls_detail {

struct Tool {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  bool wholeWindow = false;
  RECT rect{};
  std::string text;
};

struct ControlState {
  HFONT font = nullptr;
  // Buttons.
  bool pressed = false;   // the mouse holds it down
  bool tracking = false;  // captured since a press on it
  int check = 0;
  // Statics.
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
  // Edits: byte offsets into the UTF-8 text, always at character starts.
  size_t caret = 0;
  size_t anchor = 0;
  int scroll = 0;  // pixels of text hidden at the left
  size_t limit = 30000;
  bool selecting = false;
  // Tooltips.
  std::vector<Tool> tools;
  bool active = true;
  int maxWidth = -1;
  const Tool* shown = nullptr;
  HWND hoverWindow = nullptr;
  UINT_PTR hoverId = 0;
  bool waiting = false;
};

// The state of a control window, made on first use and kept until Forget.
ControlState& State(HWND hwnd);
void Forget(HWND hwnd);
// The font set with WM_SETFONT, else the UI font (宋体, 12 px).
HFONT FontOf(HWND hwnd);
// Asks the parent for the colours of a control (WM_CTLCOLOR*); null when the parent gives none.
HBRUSH AskParent(HWND hwnd, HDC dc, UINT message);
// WM_COMMAND (id, code) to the parent.
void Notify(HWND hwnd, UINT code);
// EM_SETREADONLY of the edits: sets or clears ES_READONLY in the window's style.
void SetReadOnlyStyle(HWND hwnd, bool readOnly);
// Appends the UTF-8 bytes of one code point (nothing for a value past U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);
// The handling every control shares (font, text, state): true with *result when it handled it.
bool CommonMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TooltipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT RichEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void InstallMessageBox();
void InstallPopupMenus();
// The combo box's classes (combo_box.cpp).
void InstallComboBox();

}  // namespace platform::controls_detail
