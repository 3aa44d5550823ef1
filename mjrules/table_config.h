// The construction values of the table-rules family in one record with named fields. Every level
// of the family reads its own fields from it; the defaults are the values of the 136-tile game
// this client plays, so `TableConfig{}` builds the game's own table and a test names only the
// fields it changes.
#pragma once

#include <array>
#include <cstdint>

#include "mjrules/decompose.h"
#include "mjrules/tiles.h"

struct TableConfig {
  // The table base (CGameTable).
  int tableId = -1;
  int stakeSetting = -1;  // chooses the stake factor's multiplier (0 when every chair has flag 2)
  int levelUnit = 1;      // scales the level thresholds
  int chairCount = 4;     // 1-8; the Mahjong layers seat at most four
  RuleFlags rules = GAME_RULE_FLAGS;
  int reservedValue = 0;  // kept by the base; no operation of the family reads it
  int actionLimit = 3;    // actions counted per chair by CountChairAction

  // Walls and dealing (CTileDealTable).
  int tileCount = 136;
  int copiesPerKind = 4;
  int handCapacity = 32;
  int setAsideCount = 0;                         // tiles set aside for the banker after the deal (at most 32)
  int kindCount = 49;                            // kind indexes the counting operations look at
  int kindBase = 10;                             // the suit factor of a kind index
  int secondKindCount = 49;                      // the same for the second family of counting operations
  std::array<std::int32_t, 16> snapshotTable{};  // sixteen words carried in the deal snapshot
  int turnTimeLimitSecs = 20;
  // Two values the derived tables carry for their callers: copied into the deal snapshot and the
  // table summary, read by no rule.
  int summaryValue1 = 0x7fffffff;
  int summaryValue2 = 2;
  int highestBid = 400;  // a bid at least this high ends the bidding at once (high bids win)
  int lowestBid = 0;     // a bid at most this low ends it at once (low bids win)
  int defaultBid = 100;  // the best bid when every chair passed

  // The Mahjong layer (CMJRuleTable).
  int claimTimeoutSecs = 10;                       // seconds a claim window stays open
  int auxValue = 100;                              // AuxValue: copied into the table-state record only
  PatternFlags patternFlags = GAME_PATTERN_FLAGS;  // shapes the win analysis accepts, fan checks
  PatternFlags patternFlags2 = 0;                  // the second word of fan switches
  // Installed process-wide by the Mahjong layer's constructor; they outlive the table.
  RuleHooks hooks = GameRuleHooks();
};
