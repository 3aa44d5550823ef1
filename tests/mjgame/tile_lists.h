// Code lists and meld messages as the game's tests build them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mjgame/game_data.h"

namespace mjtest {

// A code list of 32 entries with the given codes first, -1 after them.
inline std::vector<int> CodeList(const std::vector<int>& codes) {
  std::vector<int> list(MJ_CODE_LIST_WORDS, -1);
  std::copy_n(codes.begin(), std::min<std::size_t>(codes.size(), list.size()), list.begin());
  return list;
}

// A meld message: claimer chair (word 3), discarder chair (4), the claimed or fourth tile (5), the
// claimer's tiles (6-8) and the replacement tile (10).
inline std::vector<std::int32_t> Msg(int claimer, int from, int w5, int w6, int w7, int w8 = -1,
                                     int w10 = -1) {
  std::vector<std::int32_t> m(16, 0);
  m[3] = claimer;
  m[4] = from;
  m[5] = w5;
  m[6] = w6;
  m[7] = w7;
  m[8] = w8;
  m[10] = w10;
  return m;
}

}  // namespace mjtest
