// WM_SIZEPARENT: a frame's layout asks each docking child for its place. lParam points at the
// layout record; a child takes its room from the record's rectangle and moves itself there.
#pragma once

#include "platform/window/window.h"

inline constexpr UINT WM_SIZEPARENT = 0x0361;

struct AFX_SIZEPARENTPARAMS {
  void* hDWP = nullptr;  // a deferred placement; null: the child moves itself at once
  RECT rect{};           // what is left of the frame's client area
  SIZE sizeTotal{};      // what the docking children have taken
  BOOL bStretch = TRUE;
};
