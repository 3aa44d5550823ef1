// The winning-hand analysis on arbitrary count tables, wild counts, rule words, pattern words and
// situations: no crash, no access outside the tables and records, the record never claims more
// groups than it holds, and every input is answered in bounded time.
//
// Layout: [hook set][rule word x4][pattern word x4][situation x4][declaration][tile][wild1][wild2]
// [w1 count][w2 count][up to 64 count bytes]. A count byte below 0x80 is a count 0-4, others are
// read as a negative or oversized value.
#include <cstdint>
#include <cstring>

#include "mjrules/win_checks.h"

namespace {

std::int32_t CountOf(std::uint8_t b) { return b < 0x80 ? b % 5 : static_cast<std::int8_t>(b) * 3; }

void CheckRecord(const WinRecord& r) {
  if (r.groupCount < 0 || r.groupCount > WIN_RECORD_GROUPS) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 20) return 0;
  ScopedRuleHooks hooks(data[0] & 1 ? GameRuleHooks() : DefaultRuleHooks());
  RuleFlags rules = 0;
  PatternFlags patterns = 0;
  WinSituation situation = 0;
  std::memcpy(&rules, data + 1, 4);
  std::memcpy(&patterns, data + 5, 4);
  std::memcpy(&situation, data + 9, 4);
  const std::uint32_t declaration = data[13] & 3;
  const TileId tile = static_cast<TileId>(data[14]) - 40;
  const TileId wild1 = static_cast<TileId>(data[15]) - 40, wild2 = static_cast<TileId>(data[16]) - 40;
  const std::int32_t w1Count = CountOf(data[17]), w2Count = CountOf(data[18]);
  std::int32_t counts[KIND_TABLE_SIZE] = {};
  for (std::size_t i = 19; i < size && i - 19 < KIND_TABLE_SIZE; ++i) counts[i - 19] = CountOf(data[i]);
  std::int32_t before[KIND_TABLE_SIZE];
  std::memcpy(before, counts, sizeof(counts));

  WinRecord record;
  const int decomposed =
      DecomposeHand(counts, w1Count, w2Count, wild1, wild2, 0, rules, patterns, &record, situation);
  if (decomposed != 0 && decomposed != 8) __builtin_trap();
  if (decomposed) CheckRecord(record);
  const int won = CheckWin(counts, tile, wild1, wild2, rules, patterns, &record, situation, declaration);
  if (won != 0 && won != 8) __builtin_trap();
  if (won) CheckRecord(record);
  // The inputs are the caller's and stay as they were.
  if (std::memcmp(before, counts, sizeof(counts)) != 0) __builtin_trap();
  return 0;
}
