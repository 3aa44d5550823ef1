// The win checks: whether a hand wins with a given tile, and which winning shape or waiting
// pattern it shows (the tile completed the pair, a pung, the middle of a chow, an edge chow or a
// two-sided chow, or the hand is a special shape). Every check takes the kind counts of the hand
// without the winning tile, the winning tile (-1 = none), the wild tiles, the rule word, the
// pattern word, a record and the situation word; it returns 8 on a win, else 0, and sets its bit
// in the record on success (waiting patterns in word 1, shapes in word 0).
#pragma once

#include <cstdint>

#include "mjrules/decompose.h"

// Situation bits.
inline constexpr WinSituation SITUATION_DISCARD = 0x1;     // won on another player's discard
inline constexpr WinSituation SITUATION_SELF_DRAWN = 0x2;  // the tile is the own draw
inline constexpr WinSituation SITUATION_ROB_KONG = 0x4;    // the tile is robbed from a kong

// Rule-word bits read by the win checks.
inline constexpr RuleFlags RULE_NO_DISCARD_WIN = 0x200;
inline constexpr RuleFlags RULE_NO_ROB_KONG_WIN = 0x400;
inline constexpr RuleFlags RULE_ROB_KONG_NO_WILD_PAIR = 0x4000;
inline constexpr RuleFlags RULE_PAIR_WILD_SELF_DRAWN = 0x1000000;
inline constexpr RuleFlags RULE_PUNG_WILDS_SELF_DRAWN = 0x2000000;
inline constexpr RuleFlags RULE_CLOSED_WILD_SELF_DRAWN = 0x4000000;

// Waiting-pattern bits of record word 1.
inline constexpr std::int32_t WAIT_WILD_PAIR = 0x1;
inline constexpr std::int32_t WAIT_PAIR = 0x10;
inline constexpr std::int32_t WAIT_PUNG = 0x20;
inline constexpr std::int32_t WAIT_CLOSED = 0x40;
inline constexpr std::int32_t WAIT_EDGE = 0x80;
inline constexpr std::int32_t WAIT_TWO_SIDED = 0x100;

#define QUBO_WIN_ARGS                                                                   \
  const std::int32_t *counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules, \
      PatternFlags patterns, WinRecord *record, WinSituation situation

int CheckWin(QUBO_WIN_ARGS, std::uint32_t declaration);
int CheckBasicWin(QUBO_WIN_ARGS);
// Decomposition with the wild tiles as free jokers, and with them read as their own kinds.
int WinAsJokers(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, std::int32_t* w1Count,
                std::int32_t* w2Count, TileKind* tileKind, RuleFlags rules, PatternFlags patterns,
                WinRecord* record, WinSituation situation);
int WinAsFaces(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, std::int32_t* w1Count,
               std::int32_t* w2Count, TileKind* tileKind, RuleFlags rules, PatternFlags patterns,
               WinRecord* record, WinSituation situation);

int CheckWildPairWait(QUBO_WIN_ARGS);
int CheckPairWait(QUBO_WIN_ARGS);
int CheckPungWait(QUBO_WIN_ARGS);
int CheckClosedWait(QUBO_WIN_ARGS);
int CheckEdgeWait(QUBO_WIN_ARGS);
int CheckTwoSidedWait(QUBO_WIN_ARGS);

int CheckSevenPairsWin(QUBO_WIN_ARGS);
int CheckKnittedWin(QUBO_WIN_ARGS);
int CheckSevenHonoursWin(QUBO_WIN_ARGS);
int CheckAllHonoursWin(QUBO_WIN_ARGS, std::uint32_t declaration);
int CheckAll258Win(QUBO_WIN_ARGS, std::uint32_t declaration);

// A self-drawn wild winning tile standing for whatever completes the group.
int PairWaitAnyKind(QUBO_WIN_ARGS);
int PungWaitAnyKind(QUBO_WIN_ARGS);
int ClosedWaitAnyKind(QUBO_WIN_ARGS);
int EdgeWaitAnyKind(QUBO_WIN_ARGS);
int TwoSidedWaitAnyKind(QUBO_WIN_ARGS);

int IsThreeAboveWild(int suit, int rank, TileId wild1, TileId wild2, RuleFlags rules);
int IsThreeBelowWild(int suit, int rank, TileId wild1, TileId wild2, RuleFlags rules);
// Under the honour-chow rule: the honour group of the kind into low and high, a mark (64 entries)
// for each other held kind of the group; 1 when marks plus extra make two.
int HonourChowPartners(const std::int32_t* counts, TileKind kind, int extra, RuleFlags rules,
                       std::int32_t* marks, int* low, int* high);

#undef QUBO_WIN_ARGS
