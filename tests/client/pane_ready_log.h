// The order in which the panes took UM_TABLE_READY, as the tests read it: a hook installed before
// main keeps each pane's class name for the test program's life.
#pragma once

#include <string>
#include <vector>

#include "client/frame_panes.h"

inline std::vector<std::string>& PaneReadyLog() {
  static std::vector<std::string> log;
  return log;
}

inline const bool kPaneReadyLogInstalled = [] {
  SetPaneReadyHook([](const char* pane) { PaneReadyLog().push_back(pane ? pane : ""); });
  return true;
}();
