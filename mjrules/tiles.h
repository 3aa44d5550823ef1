// Tile ids, tile kinds and the six rule hooks through which every tile question is answered.
//
// A TileId names one physical tile (0-151); a TileKind (suit x 10 + rank) names what it is, so
// the four copies of a tile compare equal. The kind of a tile is always computed through the
// process-wide rule hooks: they start as built-in defaults and the rules table of a game
// replaces them once at start-up.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

using TileId = std::int32_t;
using TileKind = std::int32_t;
using RuleFlags = std::uint32_t;

inline constexpr TileId TileNone = -1;       // an empty place in a tile list
inline constexpr TileId TileFaceDown = 200;  // a tile whose face is hidden
inline constexpr int TILE_ID_COUNT = 152;    // ids 0-151

// Count tables are indexed by kind and hold this many entries (kinds 0-63).
inline constexpr int KIND_TABLE_SIZE = 64;

// Rule-word bits read by the tile functions and claim checks.
inline constexpr RuleFlags RULE_WILDS = 0x1;           // wild tiles are in play
inline constexpr RuleFlags RULE_SUBSTITUTE = 0x4;      // special-kind tiles stand in for the wild's face
inline constexpr RuleFlags RULE_WILDS_AS_FACES = 0x8;  // wild tiles may also be used as what they are
inline constexpr RuleFlags RULE_HONOUR_CHOWS = 0x20;   // chows of winds and of dragons
inline constexpr RuleFlags RULE_NO_CHOWS = 0x100;      // no chows at all
// The rule word of the 136-tile game: none of the bits above is set.
inline constexpr RuleFlags GAME_RULE_FLAGS = 0x10042002;

// True for a kind that may index a count table as a tile's kind (1-63). Every count table
// look-up by a computed kind goes through this test.
constexpr bool IsTableKind(int kind) { return kind >= 1 && kind < KIND_TABLE_SIZE; }
// The count of a kind, 0 for a kind outside 1-63.
inline std::int32_t KindCount(const std::int32_t* counts, int kind) {
  return IsTableKind(kind) ? counts[kind] : 0;
}
// True when a count table holds at least one tile of the kind.
inline bool KindHeld(const std::int32_t* counts, int kind) { return KindCount(counts, kind) > 0; }
// True for an id of the full tile set.
constexpr bool IsValidTileId(TileId id) { return id >= 0 && id < TILE_ID_COUNT; }

// The six hooks. Their order in the struct is the order the system keeps them in.
using TileFieldHook = int (*)(int tileId, RuleFlags rules);
using KindTestHook = int (*)(int kind, int wild1, int wild2, RuleFlags rules);
using SpecialKindHookFn = int (*)(int kindOfWild1, int kindOfWild2, RuleFlags rules);

struct RuleHooks {
  KindTestHook flowerKind = nullptr;
  KindTestHook honourKind = nullptr;
  KindTestHook wildKind = nullptr;
  SpecialKindHookFn specialKind = nullptr;
  TileFieldHook suit = nullptr;
  TileFieldHook rank = nullptr;
};

// The built-in set, active until a rules table installs its own.
RuleHooks DefaultRuleHooks();
// The set that the 136-tile game installs: no flowers, special kind 47.
RuleHooks GameRuleHooks();
// The hooks in force.
const RuleHooks& CurrentRuleHooks();
// Replaces all six hooks (a null hook keeps the default of its place); returns the previous set.
RuleHooks SetRuleHooks(const RuleHooks& hooks);
// What the rules table's constructor does: stores the six hooks, given in this order.
void InstallRuleHooks(TileFieldHook suit, TileFieldHook rank, KindTestHook flowerKind,
                      KindTestHook honourKind, KindTestHook wildKind, SpecialKindHookFn specialKind);

// Installs a set of hooks for its lifetime and restores the previous set after (tests).
class ScopedRuleHooks {
 public:
  explicit ScopedRuleHooks(const RuleHooks& hooks) : m_previous(SetRuleHooks(hooks)) {}
  ~ScopedRuleHooks() { SetRuleHooks(m_previous); }
  ScopedRuleHooks(const ScopedRuleHooks&) = delete;
  ScopedRuleHooks& operator=(const ScopedRuleHooks&) = delete;

 private:
  RuleHooks m_previous;
};

// Default hooks and the hook functions of the 136-tile game.
int TileSuitOf(int tileId, RuleFlags rules);  // 0-4, -1 outside 0-151
int TileRankOf(int tileId, RuleFlags rules);  // 1-9 (honours 1-7, suit 4 1-16), 0 outside 0-151
int TileSuitHook(int tileId, RuleFlags rules);
int TileRankHook(int tileId, RuleFlags rules);
int IsFlowerKindHook(int kind, int wild1, int wild2, RuleFlags rules);
int IsHonourKindHook(int kind, int wild1, int wild2, RuleFlags rules);
int IsWildKindHook(int kind, int wild1, int wild2, RuleFlags rules);
int SpecialKindHook(int kindOfWild1, int kindOfWild2, RuleFlags rules);
int NoFlowerKindHook(int kind, int wild1, int wild2, RuleFlags rules);
int GameSpecialKindHook(int kindOfWild1, int kindOfWild2, RuleFlags rules);

// Free tile functions.
TileKind GetTileKind(TileId tile, RuleFlags rules);  // suit x 10 + rank; -10 for no tile
TileKind KindOf(int suit, int rank);                 // 0 when suit < 0 or rank < 1
int SameKind(TileId a, TileId b, RuleFlags rules);
TileId FirstTileOfKind(TileKind kind, RuleFlags rules);  // smallest id 0-167 of the kind, -1 if none
int IsWildTile(TileId tile, TileId wild1, TileId wild2, RuleFlags rules);
int IsFlowerTile(TileId tile, TileId wild1, TileId wild2, RuleFlags rules);
TileKind GetSpecialKind(TileId wild1, TileId wild2, RuleFlags rules);
// The kind itself when it is the special kind, else 0.
TileKind IsSpecialKind(TileKind kind, TileId wild1, TileId wild2, RuleFlags rules);
TileKind IsSpecialKindTile(TileId tile, TileId wild1, TileId wild2, RuleFlags rules);
// Writes the kind of each wild id >= 0 to its out place (others untouched); returns how many.
int WildTileKinds(TileId wild1, TileId wild2, RuleFlags rules, TileKind* kind1, TileKind* kind2);
// The count of wild1's kind in the table (0 unless wilds are in play and wild1 is given); the
// count of wild2's kind is added to *extra.
int CountWildTiles(const std::int32_t* counts, TileId wild1, TileId wild2, RuleFlags rules,
                   std::int32_t* extra);
int Is258Kind(TileKind kind);
int IsWindKind(TileKind kind);
int IsDragonKind(TileKind kind);
