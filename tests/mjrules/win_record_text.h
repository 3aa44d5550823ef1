// A readable form of a WinRecord's groups for test failures: "chow[1,2,3] pair[12,W6]".
#pragma once

#include <string>

#include "mjrules/decompose.h"

namespace mjtest {

// Space-separated names, each with its slots in brackets where the type has any to show; a type
// the switch does not know prints as "?".
inline std::string GroupsText(const WinRecord& r) {
  std::string text;
  // A count outside 0 to WIN_RECORD_GROUPS is clamped, so a broken record still prints and never
  // indexes past the groups.
  const int n = r.groupCount < 0 ? 0 : r.groupCount > WIN_RECORD_GROUPS ? WIN_RECORD_GROUPS : r.groupCount;
  for (int i = 0; i < n; ++i) {
    const MeldGroup& g = r.groups[i];
    int size = 0;
    const char* name = "?";
    switch (g.type) {
      case GROUP_CHOW:
        name = "chow", size = 3;
        break;
      case GROUP_PUNG:
        name = "pung", size = 3;
        break;
      case GROUP_PAIR:
        name = "pair", size = 2;
        break;
      case GROUP_FOUR:
        name = "four", size = 4;
        break;
      case GROUP_KNITTED:
        name = "knitted";
        break;
      case GROUP_SEVEN_HONOURS:
        name = "seven-honours";
        break;
      case GROUP_ALL_HONOURS:
        name = "all-honours";
        break;
      case GROUP_ALL_258:
        name = "all-258";
        break;
    }
    if (!text.empty()) text += ' ';
    text += name;
    // Types that set no size print their name alone.
    if (size == 0) continue;
    text += '[';
    for (int s = 0; s < size; ++s) {
      if (s) text += ',';
      // A negative slot prints as W and its magnitude, so -6 gives "W6".
      if (g.slots[s] < 0) text += 'W';
      text += std::to_string(g.slots[s] < 0 ? -g.slots[s] : g.slots[s]);
    }
    text += ']';
  }
  return text;
}

}  // namespace mjtest
