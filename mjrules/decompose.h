// The winning-hand decomposition: whether a hand, given as kind counts plus free wild tiles,
// splits completely into the groups of a winning hand, and which groups. Special shapes allowed
// by the pattern word are tried first, then a recursive search over fours of a kind, pungs,
// pairs and chows in which wild tiles stand in for missing tiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "mjrules/tiles.h"

using PatternFlags = std::uint32_t;
using WinSituation = std::uint32_t;

// Special shapes: pattern-word bits that allow them, situation bits that force one, and the
// shape bits of a win in record word 0.
inline constexpr std::uint32_t SHAPE_SEVEN_PAIRS = 0x10;
inline constexpr std::uint32_t SHAPE_KNITTED = 0x20;
inline constexpr std::uint32_t SHAPE_SEVEN_HONOURS = 0x40;
inline constexpr std::uint32_t SHAPE_ALL_HONOURS = 0x80;
inline constexpr std::uint32_t SHAPE_ALL_258 = 0x1000000;
// The pattern word of the 136-tile game's table.
inline constexpr PatternFlags GAME_PATTERN_FLAGS = 55;

// Rule-word bits of the analysis beyond those of tiles.h.
inline constexpr RuleFlags RULE_SEVEN_HONOURS_NO_WILDS = 0x400000;

// Group types.
inline constexpr int GROUP_CHOW = 1;
inline constexpr int GROUP_PUNG = 2;
inline constexpr int GROUP_PAIR = 4;
inline constexpr int GROUP_FOUR = 8;
inline constexpr int GROUP_KNITTED = 32;
inline constexpr int GROUP_SEVEN_HONOURS = 64;
inline constexpr int GROUP_ALL_HONOURS = 128;
inline constexpr int GROUP_ALL_258 = 256;

// One group: its type and up to four slots in rank order. A slot holds a tile's kind, the
// negative of a wild kind for a wild tile standing in, or 0 where the group has no tile.
struct MeldGroup {
  std::int32_t type;
  std::int32_t slots[4];
  std::int32_t reserved[2];
};

inline constexpr int WIN_RECORD_GROUPS = 8;

// 129 words: shape bits, waiting-pattern bits, two flag words, two arrays of 32 counters (filled by
// the table rules), the group count and up to 8 groups.
struct WinRecord {
  std::int32_t shapeBits;               // word 0
  std::int32_t patternBits;             // word 1
  std::int32_t flags[2];                // words 2-3
  std::int32_t counters[2][32];         // words 4-67
  std::int32_t groupCount;              // word 68
  MeldGroup groups[WIN_RECORD_GROUPS];  // words 69-124
  std::int32_t reserved[4];             // words 125-128
};
static_assert(sizeof(WinRecord) == 129 * 4);
static_assert(offsetof(WinRecord, groupCount) == 68 * 4);
static_assert(offsetof(WinRecord, groups) == 69 * 4);

void ClearWinRecord(WinRecord* record);

int DecomposeHand(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileId wild1,
                  TileId wild2, TileKind tileKind, RuleFlags rules, PatternFlags patterns, WinRecord* record,
                  WinSituation situation);

// Shapes and the search. Each takes the table, the free wild counts and the wild kinds.
int SevenPairsShape(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                    TileKind kW2, TileKind tileKind, RuleFlags rules, PatternFlags patterns,
                    WinRecord* record);
int KnittedShape(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                 TileKind kW2, TileKind tileKind, RuleFlags rules, PatternFlags patterns, WinRecord* record);
int SevenHonoursShape(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                      TileKind kW2, TileKind tileKind, RuleFlags rules, PatternFlags patterns,
                      WinRecord* record);
int AllHonoursShape(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                    TileKind kW2, TileKind tileKind, RuleFlags rules, PatternFlags patterns,
                    WinRecord* record);
int All258Shape(const std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                TileKind kW2, TileKind tileKind, RuleFlags rules, PatternFlags patterns, WinRecord* record);
// The table is changed during the search and restored before it returns.
int DecomposeMelds(std::int32_t* counts, std::int32_t w1Count, std::int32_t w2Count, TileKind kW1,
                   TileKind kW2, TileKind tileKind, RuleFlags rules, PatternFlags patterns, WinRecord* record,
                   int pairDone);

int CountFlowers(const std::int32_t* counts, TileId wild1, TileId wild2, RuleFlags rules);
std::int32_t SumWildCounts(std::int32_t a, std::int32_t b);
int TakeWilds(std::int32_t* savedA, std::int32_t* savedB, std::int32_t* a, std::int32_t* b, int n);
// Takes one tile of each listed kind (a kind may be listed more than once): true when all were
// there; otherwise false with the counts as they were.
bool TakeKinds(std::int32_t* counts, std::span<const int> kinds);
int RestoreWildCounts(std::int32_t savedA, std::int32_t savedB, std::int32_t* a, std::int32_t* b);
std::int32_t TakeOneWild(std::int32_t* a, std::int32_t* b, std::int32_t nameA, std::int32_t nameB);

// Where a wild stands in a chow (slot 0-2), and which honour chow a group is.
inline constexpr int WILD_NONE = -1;
inline constexpr int CHOW_SUIT = 0;       // kind, kind+1, kind+2
inline constexpr int CHOW_WINDS_123 = 1;  // 31, 32, 33
inline constexpr int CHOW_WINDS_124 = 2;  // 31, 32, 34
inline constexpr int CHOW_WINDS_234 = 3;  // 32, 33, 34
inline constexpr int CHOW_WINDS_134 = 4;  // 31, 33, 34
inline constexpr int CHOW_DRAGONS = 5;    // 35, 36, 37

// The honour chows under RULE_HONOUR_CHOWS, in the order the searches try them: three kinds held,
// then two kinds held and a wild in the place of the missing one (c = 0).
struct HonourChow {
  int a, b, c;
  int variant, wildPosition;
};
inline constexpr HonourChow HONOUR_CHOW_TRIPLES[] = {{31, 32, 33, CHOW_WINDS_123, WILD_NONE},
                                                     {31, 32, 34, CHOW_WINDS_124, WILD_NONE},
                                                     {32, 33, 34, CHOW_WINDS_234, WILD_NONE},
                                                     {31, 33, 34, CHOW_WINDS_134, WILD_NONE},
                                                     {35, 36, 37, CHOW_DRAGONS, WILD_NONE}};
inline constexpr HonourChow HONOUR_CHOW_PAIRS[] = {
    {31, 32, 0, CHOW_WINDS_123, 2}, {31, 33, 0, CHOW_WINDS_123, 1}, {31, 34, 0, CHOW_WINDS_124, 1},
    {32, 33, 0, CHOW_WINDS_123, 0}, {32, 34, 0, CHOW_WINDS_124, 0}, {33, 34, 0, CHOW_WINDS_134, 0},
    {35, 36, 0, CHOW_DRAGONS, 2},   {35, 37, 0, CHOW_DRAGONS, 1},   {36, 37, 0, CHOW_DRAGONS, 0}};
// Appends a group (at most 8 are kept); returns the group count. The wilds used of each wild kind
// fill the group's wild slots: for fours, pungs and pairs the last slots, for a chow the slot at
// wildPosition.
int AddMeldGroup(WinRecord* record, int type, TileKind kind, std::int32_t usedA, std::int32_t usedB,
                 TileKind kW1, TileKind kW2, int wildPosition, int chowVariant);
int AddRawGroup(WinRecord* record, int type, std::int32_t s0, std::int32_t s1, std::int32_t s2,
                std::int32_t s3);
int AddWildOnlyGroup(WinRecord* record, int type, std::int32_t usedA, std::int32_t usedB, TileKind kW1,
                     TileKind kW2);
int CountWildSlots(const WinRecord* record);
int CountKongGroups(const WinRecord* record);
int CheckWildGroups(const WinRecord* record, TileId wild1, TileId wild2, RuleFlags rules);
int GroupValidAsFaces(const MeldGroup* group, TileId wild1, TileId wild2, RuleFlags rules);
void MergeWinRecords(WinRecord* destination, const WinRecord* source);
