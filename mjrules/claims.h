// The claim checks of a Mahjong table: after another player's discard, whether a hand can pung,
// chow or kong the offered tile and with which of its own tiles; on the own turn, whether the
// hand holds a concealed kong. Pure functions over a hand list, the offered tile, the two wild
// tiles (-1 = none) and the rule word.
//
// Hand lists have an explicit length; entries outside 0-151 are empty places and are skipped.
// Out lists are first filled with -1 for the hand's length, then receive the matching hand ids
// from the start, in hand order.
#pragma once

#include <cstdint>

#include "mjrules/tiles.h"

// Result bits of the checks, ORed by callers into one option word.
inline constexpr int CLAIM_PUNG = 1;
inline constexpr int CLAIM_KONG = 2;
inline constexpr int CLAIM_CHOW = 4;
inline constexpr int CLAIM_WIN = 8;
inline constexpr int CLAIM_FLOWER = 0x10;

// Public checks. The out list must hold `length` entries.
int CheckPung(const TileId* hand, int length, TileId tile, TileId wild1, TileId wild2, RuleFlags rules,
              TileId* out);
int CheckExposedKong(const TileId* hand, int length, TileId tile, TileId wild1, TileId wild2, RuleFlags rules,
                     TileId* out);
// Lists every pair of hand ids (two per pair) that makes a chow with the tile; at most
// outCapacity ids are written, and a pair that does not fit whole is left out.
int CheckChow(const TileId* hand, int length, TileId tile, TileId wild1, TileId wild2, RuleFlags rules,
              TileId* out, int outCapacity);
int CheckConcealedKong(const TileId* hand, int length, TileId wild1, TileId wild2, RuleFlags rules,
                       TileId* out);
int FindConcealedKong(const TileId* hand, int length, TileId tile, TileId wild1, TileId wild2,
                      RuleFlags rules, TileId* out);

// Building blocks, shared with the win analysis and the table rules. Count tables hold
// KIND_TABLE_SIZE counts indexed by kind.
int AddKindCounts(const TileId* list, int length, std::int32_t* counts, RuleFlags rules);
int CollectSameKind(const TileId* list, int length, TileId tile, TileId* out, int maximum, RuleFlags rules);
int CollectKind(const TileId* list, int length, TileKind kind, TileId* out, int maximum, RuleFlags rules);
int PungTest(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules);
int KongTest(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules);
int ChowTest(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules);
int ConcealedKongTest(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules,
                      TileKind* outKind);
int FlowerTest(const std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, RuleFlags rules);
// Adds the tile to the table and, with wilds in play, takes the wild tiles out as free counts
// (unless they are kept as faces); with the substitute rule the special-kind tiles move into the
// wild's own place. Returns the number of wild1's kind taken out; wild2's goes to *secondWilds.
int PrepareCounts(std::int32_t* counts, TileId tile, TileId wild1, TileId wild2, TileKind* tileKind,
                  RuleFlags rules, int keepWilds, std::int32_t* secondWilds);
int ChowPossible(const std::int32_t* counts, TileKind kind, TileId wild1, TileId wild2, RuleFlags rules);
int SuitChowPossible(const std::int32_t* counts, TileKind kind);
int HonourChowPossible(const std::int32_t* counts, TileKind kind, TileId wild1, TileId wild2,
                       RuleFlags rules);
