/*
 * Turns tile ids into suits, ranks and kinds, and answers wild, flower and special-kind questions
 * through one process-wide table of function pointers. Queries read that table at call time, so
 * the same id can get a different answer once SetRuleHooks has replaced it; kinds worked out
 * earlier are not updated. The table is written without a lock, so hooks have to be in place
 * before other threads ask. The wild test itself calls back into the suit and rank hooks.
 */
#include "mjrules/tiles.h"

namespace {

// Constant-initialised, so the defaults hold even for callers that run before main.
constinit RuleHooks g_hooks{IsFlowerKindHook, IsHonourKindHook, IsWildKindHook,
                            SpecialKindHook,  TileSuitOf,       TileRankOf};

// Suit and rank through the hooks in force.
int HookSuit(int tile, RuleFlags rules) { return g_hooks.suit(tile, rules); }
int HookRank(int tile, RuleFlags rules) { return g_hooks.rank(tile, rules); }

}  // namespace

RuleHooks DefaultRuleHooks() {
  RuleHooks h;
  h.flowerKind = IsFlowerKindHook;
  h.honourKind = IsHonourKindHook;
  h.wildKind = IsWildKindHook;
  h.specialKind = SpecialKindHook;
  h.suit = TileSuitOf;
  h.rank = TileRankOf;
  return h;
}

// Suit and rank give the same answers as the defaults here. The differences are that no kind is a
// flower and that the special kind is 47 instead of 37, so kind 37 stays an ordinary dragon.
RuleHooks GameRuleHooks() {
  RuleHooks h;
  h.flowerKind = NoFlowerKindHook;
  h.honourKind = IsHonourKindHook;
  h.wildKind = IsWildKindHook;
  h.specialKind = GameSpecialKindHook;
  h.suit = TileSuitHook;
  h.rank = TileRankHook;
  return h;
}

const RuleHooks& CurrentRuleHooks() { return g_hooks; }

RuleHooks SetRuleHooks(const RuleHooks& hooks) {
  const RuleHooks previous = g_hooks;
  const RuleHooks defaults = DefaultRuleHooks();
  // A null entry falls back to the default, so the table never holds a null pointer; the query
  // functions rely on this and call the hooks untested.
  g_hooks.flowerKind = hooks.flowerKind ? hooks.flowerKind : defaults.flowerKind;
  g_hooks.honourKind = hooks.honourKind ? hooks.honourKind : defaults.honourKind;
  g_hooks.wildKind = hooks.wildKind ? hooks.wildKind : defaults.wildKind;
  g_hooks.specialKind = hooks.specialKind ? hooks.specialKind : defaults.specialKind;
  g_hooks.suit = hooks.suit ? hooks.suit : defaults.suit;
  g_hooks.rank = hooks.rank ? hooks.rank : defaults.rank;
  return previous;
}

void InstallRuleHooks(TileFieldHook suit, TileFieldHook rank, KindTestHook flowerKind,
                      KindTestHook honourKind, KindTestHook wildKind, SpecialKindHookFn specialKind) {
  RuleHooks h;
  h.suit = suit;
  h.rank = rank;
  h.flowerKind = flowerKind;
  h.honourKind = honourKind;
  h.wildKind = wildKind;
  h.specialKind = specialKind;
  SetRuleHooks(h);
}

int TileSuitOf(int tileId, RuleFlags) {
  if (tileId < 0) return -1;
  if (tileId < 36) return 0;
  if (tileId < 72) return 1;
  if (tileId < 108) return 2;
  if (tileId < 136) return 3;
  if (tileId < 152) return 4;
  return -1;
}

int TileRankOf(int tileId, RuleFlags) {
  if (tileId < 0) return 0;
  // Each suit is four runs of 1 to 9: id 40 is suit 1 with 40 % 9 + 1 = 5, kind 15. The honours
  // repeat every seven ids, so id 115 has rank 1 and kind 31.
  if (tileId < 108) return tileId % 9 + 1;
  if (tileId < 136) return (tileId - 108) % 7 + 1;
  if (tileId < 152) return tileId - 135;
  return 0;
}

int TileSuitHook(int tileId, RuleFlags rules) { return TileSuitOf(tileId, rules); }
int TileRankHook(int tileId, RuleFlags rules) { return TileRankOf(tileId, rules); }

// Suit 4 has ranks up to 16, so its kinds run from 41 to 56 and the tens digit can be 5; hence the
// test for 4 or more.
int IsFlowerKindHook(int kind, int, int, RuleFlags) { return kind / 10 >= 4 ? 1 : 0; }

int IsHonourKindHook(int kind, int, int, RuleFlags) { return IsWindKind(kind) || IsDragonKind(kind) ? 1 : 0; }

int IsWildKindHook(int kind, int wild1, int wild2, RuleFlags rules) {
  // A missing first wild switches the test off altogether, even when wild2 is given.
  if (kind <= 0 || !(rules & RULE_WILDS) || wild1 == -1) return 0;
  if (wild1 >= 0 && kind / 10 == HookSuit(wild1, rules) && kind % 10 == HookRank(wild1, rules)) return 1;
  if (wild2 >= 0 && kind / 10 == HookSuit(wild2, rules) && kind % 10 == HookRank(wild2, rules)) return 1;
  return 0;
}

int SpecialKindHook(int, int, RuleFlags) { return 37; }
int NoFlowerKindHook(int, int, int, RuleFlags) { return 0; }
int GameSpecialKindHook(int, int, RuleFlags) { return 47; }

TileKind GetTileKind(TileId tile, RuleFlags rules) {
  return HookSuit(tile, rules) * 10 + HookRank(tile, rules);
}

TileKind KindOf(int suit, int rank) { return suit < 0 || rank < 1 ? 0 : suit * 10 + rank; }

// Two ids without a tile both give kind -10 under the shown hooks and so count as the same kind.
int SameKind(TileId a, TileId b, RuleFlags rules) {
  return GetTileKind(a, rules) == GetTileKind(b, rules) ? 1 : 0;
}

TileId FirstTileOfKind(TileKind kind, RuleFlags rules) {
  for (TileId id = 0; id < 168; ++id) {
    if (GetTileKind(id, rules) == kind) return id;
  }
  return -1;
}

int IsWildTile(TileId tile, TileId wild1, TileId wild2, RuleFlags rules) {
  if (tile < 0) return 0;
  return g_hooks.wildKind(GetTileKind(tile, rules), wild1, wild2, rules);
}

int IsFlowerTile(TileId tile, TileId wild1, TileId wild2, RuleFlags rules) {
  return g_hooks.flowerKind(GetTileKind(tile, rules), wild1, wild2, rules);
}

TileKind GetSpecialKind(TileId wild1, TileId wild2, RuleFlags rules) {
  // The special-kind hook receives kinds, not tile ids; KindOf turns a missing wild into 0 rather
  // than -10.
  const TileKind k1 = KindOf(HookSuit(wild1, rules), HookRank(wild1, rules));
  const TileKind k2 = KindOf(HookSuit(wild2, rules), HookRank(wild2, rules));
  return g_hooks.specialKind(k1, k2, rules);
}

TileKind IsSpecialKind(TileKind kind, TileId wild1, TileId wild2, RuleFlags rules) {
  return kind == GetSpecialKind(wild1, wild2, rules) ? kind : 0;
}

TileKind IsSpecialKindTile(TileId tile, TileId wild1, TileId wild2, RuleFlags rules) {
  return IsSpecialKind(GetTileKind(tile, rules), wild1, wild2, rules);
}

int WildTileKinds(TileId wild1, TileId wild2, RuleFlags rules, TileKind* kind1, TileKind* kind2) {
  int valid = 0;
  if (wild1 >= 0) {
    if (kind1) *kind1 = KindOf(HookSuit(wild1, rules), HookRank(wild1, rules));
    ++valid;
  }
  if (wild2 >= 0) {
    if (kind2) *kind2 = KindOf(HookSuit(wild2, rules), HookRank(wild2, rules));
    ++valid;
  }
  return valid;
}

int CountWildTiles(const std::int32_t* counts, TileId wild1, TileId wild2, RuleFlags rules,
                   std::int32_t* extra) {
  if (!(rules & RULE_WILDS) || wild1 == -1) return 0;
  int first = 0;
  const int s1 = HookSuit(wild1, rules), r1 = HookRank(wild1, rules);
  if (s1 >= 0 && r1 > 0) first = KindCount(counts, KindOf(s1, r1));
  const int s2 = HookSuit(wild2, rules), r2 = HookRank(wild2, rules);
  // The second count is added, not assigned, so the caller must set *extra before the call. A
  // missing wild2 has suit -1 and adds nothing.
  if (s2 >= 0 && r2 > 0 && extra) *extra += KindCount(counts, KindOf(s2, r2));
  return first;
}

int Is258Kind(TileKind kind) {
  // The upper bound keeps the honours out: 32 and 35 also end in 2 and 5 but belong to no numbered
  // suit.
  if (kind < 1 || kind > 29) return 0;
  const int r = kind % 10;
  return r == 2 || r == 5 || r == 8 ? 1 : 0;
}

int IsWindKind(TileKind kind) { return kind >= 31 && kind <= 34 ? 1 : 0; }
int IsDragonKind(TileKind kind) { return kind >= 35 && kind <= 37 ? 1 : 0; }
