// Helpers of the client's dialog tests: the memory display, a pump, keys and clicks played
// through the display's input road, and control lookups.
#pragma once

#include <string>

#include "platform/controls/controls.h"
#include "platform/display/display.h"
#include "platform/display/display_backend.h"
#include "platform/window/dialog.h"

namespace clienttest {

inline void UseMemoryDisplay() {
  static const bool once = [] {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::RegisterControls();
    return true;
  }();
  (void)once;
}

inline void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (AfxPreTranslateMessage(&m)) continue;
    DispatchMessage(&m);
  }
}

inline void Key(HWND top, UINT key, bool down = true) {
  platform::DisplayInput in;
  in.kind = down ? platform::DisplayInput::Kind::kKeyDown : platform::DisplayInput::Kind::kKeyUp;
  in.virtualKey = key;
  platform::DeliverDisplayInput(top, in);
}

inline void Type(HWND top, const char* text) {
  platform::DisplayInput in;
  in.kind = platform::DisplayInput::Kind::kText;
  in.text = text;
  platform::DeliverDisplayInput(top, in);
}

inline std::string ItemText(HWND dialog, int id) {
  return platform::GetWindowTextString(GetDlgItem(dialog, id));
}

// A control's rectangle in its dialog's client pixels.
inline RECT ItemRect(HWND dialog, int id) {
  RECT r, d;
  GetWindowRect(GetDlgItem(dialog, id), &r);
  GetWindowRect(dialog, &d);
  OffsetRect(&r, -d.left, -d.top);
  return r;
}

}  // namespace clienttest
