// Game data that keeps its start and end blocks, as the client's game options do.
#pragma once

#include <array>
#include <string>

#include "mjgame/game_data.h"

class KeptGameData : public CMJGameData {
 public:
  std::int32_t* GetStartBlock() override { return start.data(); }
  std::int32_t* GetRoundEndBlock() override { return end.data(); }
  std::string GetFanLabel() const override { return "番"; }

  std::array<std::int32_t, MJ_START_BLOCK_WORDS> start{};
  std::array<std::int32_t, MJ_END_BLOCK_WORDS> end{};
};
