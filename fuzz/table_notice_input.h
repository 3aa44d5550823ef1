// The input of fuzz_table_notices: one byte that sets the table up, then a run of steps, each a
// step byte and its operands. The fuzz target reads it; the seeds are written with the writers
// below, so both sides keep one layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/base/game_notices.h"

namespace tablefuzz {

// The set-up byte: the own chair in bits 0-1 and these switches.
enum SetupBit : std::uint8_t {
  kSetupLookOn = 0x04,
  kSetupThreePlayers = 0x08,
  kSetupGdiTable = 0x10,  // the general class on the GDI view, else the variant on the engine table
  kSetupSmallScreen = 0x20,
};

// A step byte is taken modulo kStepKinds.
enum StepKind : std::uint8_t {
  // [place in the notice table][length, 2 bytes little-endian][the record's bytes]: a record shorter
  // than its notice's minimum is filled up with zeros, one past the input's end likewise.
  kStepNotice,
  // [n]: the clock moves on by n x 50 ms (plus 10), the table's timers and frames running.
  kStepAdvance,
  // [record][how]: the own row's record clicked (how bit 0: with the right button, dragged to the
  // record named by the rest).
  kStepClickTile,
  // [n]: one of the bar buttons (start, pung, kong, chow, win, pass, sort, automatic play).
  kStepButton,
  // [x][y]: a left click at (4x, 3y) of the view.
  kStepClickAt,
  // [code][word count][words, 4 bytes each]: the answer the next request of the own moves gets.
  kStepReply,
  kStepKinds
};

// A notice step names its id by its place in the game's notice table (taken modulo its size).
inline int NoticeKinds() { return static_cast<int>(GameNoticeTable().size()); }
inline std::int32_t NoticeIdAt(std::uint8_t index) {
  return GameNoticeTable()[index % GameNoticeTable().size()].id;
}
// The place of a notice id in that table, -1 for another id.
inline int NoticeIndex(std::int32_t id) {
  for (int i = 0; i < NoticeKinds(); ++i)
    if (GameNoticeTable()[static_cast<std::size_t>(i)].id == id) return i;
  return -1;
}

// Appends a notice step (the id must be a game notice's; at most 65535 bytes are taken).
inline void AddNoticeStep(std::vector<std::uint8_t>& input, std::int32_t id,
                          const std::vector<std::uint8_t>& record) {
  const std::size_t n = record.size() < 0xFFFF ? record.size() : 0xFFFF;
  input.push_back(kStepNotice);
  input.push_back(static_cast<std::uint8_t>(NoticeIndex(id)));
  input.push_back(static_cast<std::uint8_t>(n & 0xFF));
  input.push_back(static_cast<std::uint8_t>(n >> 8));
  input.insert(input.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(n));
}

// Appends a clock step of n x 50 ms (plus 10).
inline void AddAdvanceStep(std::vector<std::uint8_t>& input, std::uint8_t n) {
  input.push_back(kStepAdvance);
  input.push_back(n);
}

// Appends a left click on the own row's record (taken modulo 18).
inline void AddClickTileStep(std::vector<std::uint8_t>& input, std::uint8_t record) {
  input.push_back(kStepClickTile);
  input.push_back(record);
  input.push_back(0);
}

// Appends a bar button step (n taken modulo the table's button count).
inline void AddButtonStep(std::vector<std::uint8_t>& input, std::uint8_t n) {
  input.push_back(kStepButton);
  input.push_back(n);
}

// Appends the answer of the next own-move request: pick 0xFF fails the exchange, others choose
// the reply code (0 and 1: RC_OK); at most 15 words are taken.
inline void AddReplyStep(std::vector<std::uint8_t>& input, std::uint8_t pick,
                         const std::vector<std::int32_t>& words) {
  const std::size_t n = words.size() < 15 ? words.size() : 15;
  input.push_back(kStepReply);
  input.push_back(pick);
  input.push_back(static_cast<std::uint8_t>(n));
  for (std::size_t w = 0; w < n; ++w)
    for (int b = 0; b < 4; ++b)
      input.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(words[w]) >> (8 * b)));
}

}  // namespace tablefuzz
