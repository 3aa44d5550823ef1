// Game data that keeps its start and end blocks, as the client's game options do, and a writer
// of its table snapshot.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "mjgame/game_data.h"
#include "net/base/game_notices.h"

class KeptGameData : public CMJGameData {
 public:
  std::int32_t* GetStartBlock() override { return start.data(); }
  std::int32_t* GetRoundEndBlock() override { return end.data(); }
  std::string GetFanLabel() const override { return "番"; }
  // Chair i's final hand from the kept end block, as the client's game options copy it.
  int GetRoundEndHand(int i, std::int32_t* out) override {
    if (i < 0 || i > 3) return 0;
    const std::int32_t* list = end.data() + RE_HANDS + MJ_CODE_LIST_WORDS * i;
    if (out) std::copy(list, list + MJ_CODE_LIST_WORDS, out);
    return static_cast<int>(std::find(list, list + MJ_CODE_LIST_WORDS, -1) - list);
  }
  const std::uint8_t* GetResultEntry(int i) const override {
    return i >= 0 && i < MJ_RESULT_ENTRIES ? results[i].data() : nullptr;
  }

  std::array<std::int32_t, MJ_START_BLOCK_WORDS> start{};
  std::array<std::int32_t, MJ_END_BLOCK_WORDS> end{};
  std::array<std::array<std::uint8_t, MJ_RESULT_ENTRY_BYTES>, MJ_RESULT_ENTRIES> results{};
};

// Writes the table snapshot's words (start-block words from MJ_START_SNAPSHOT_WORD on) by the byte
// offsets of net/base/game_notices.h: one chair's count word and its entries' words in order
// (codes, or seven words e0..e6 for a meld entry).
inline void SetSnapshotList(KeptGameData& data, const TableSnapshotList& list, int chair, std::int32_t count,
                            const std::vector<std::int32_t>& words) {
  auto word = [&](std::size_t byteOffset) -> std::int32_t& {
    return data.start.at(MJ_START_SNAPSHOT_WORD + byteOffset / 4);
  };
  word(SnapshotCountOffset(list, chair)) = count;
  const std::size_t first = SnapshotEntryOffset(list, chair, 0);
  for (std::size_t i = 0; i < words.size(); ++i) word(first + 4 * i) = words[i];
}
