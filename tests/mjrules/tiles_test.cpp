/*
 * Checks how tile ids become suits, ranks and kinds, how wild tiles are recognised and counted,
 * and how the rule hooks change these answers. The hooks are shared state that the plain functions
 * read on each call, so a test that changes them does it inside a ScopedRuleHooks block and then
 * checks that the earlier hooks are back. The tests without a guard rely on the defaults being
 * installed.
 */
#include "mjrules/tiles.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/mjrules/test_hands.h"

namespace {

// The rows take the ids at the edges of each block: three suits of 36 ids, 28 honours from 108,
// and 16 single tiles from 136. A kind is suit * 10 + rank, so 114 is the seventh honour, 37, and
// 115 starts the next copy at 31. Ids outside 0 to 151 give suit -1, rank 0 and kind -10.
TEST(Tiles, SuitRankAndKindAtEveryBoundary) {
  struct Case {
    TileId id;
    int suit, rank;
    TileKind kind;
  };
  const std::vector<Case> cases = {
      {-2, -1, 0, -10}, {-1, -1, 0, -10},  {0, 0, 1, 1},      {8, 0, 9, 9},    {9, 0, 1, 1},
      {35, 0, 9, 9},    {36, 1, 1, 11},    {71, 1, 9, 19},    {72, 2, 1, 21},  {107, 2, 9, 29},
      {108, 3, 1, 31},  {114, 3, 7, 37},   {115, 3, 1, 31},   {135, 3, 7, 37}, {136, 4, 1, 41},
      {151, 4, 16, 56}, {152, -1, 0, -10}, {200, -1, 0, -10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TileSuitOf(c.id, 0), c.suit) << c.id;
    EXPECT_EQ(TileRankOf(c.id, 0), c.rank) << c.id;
    EXPECT_EQ(GetTileKind(c.id, 0), c.kind) << c.id;
    EXPECT_EQ(GetTileKind(c.id, GAME_RULE_FLAGS), c.kind) << c.id;
  }
  // The four copies of a suit tile are 9 apart and share the kind.
  for (TileId id : {9, 18, 27}) EXPECT_TRUE(SameKind(0, id, 0));
  EXPECT_FALSE(SameKind(0, 1, 0));
}

TEST(Tiles, KindHelpers) {
  EXPECT_EQ(KindOf(0, 0), 0);
  // KindOf answers 0 for a suit of -1, while GetTileKind answers -10 for an id without a suit.
  // Callers must not compare against just one of them.
  EXPECT_EQ(KindOf(-1, 5), 0);
  EXPECT_EQ(KindOf(3, 7), 37);
  EXPECT_EQ(FirstTileOfKind(37, 0), 114);
  // Kind 19 is suit 1, rank 9, so its first id is 36 + 8 = 44. Kind 10 would need a rank 0, which
  // no tile has.
  EXPECT_EQ(FirstTileOfKind(19, 0), 44);
  EXPECT_EQ(FirstTileOfKind(10, 0), -1);
  // The search runs past the 136-tile set: the flowers and special tiles have kinds of their own.
  EXPECT_EQ(FirstTileOfKind(41, 0), 136);
  EXPECT_EQ(FirstTileOfKind(56, 0), 151);
  // The loop starts below the table and ends just past it, so the kind tests must also answer 0
  // outside the range.
  for (TileKind k = -1; k <= 64; ++k) {
    const bool is258 =
        (k == 2 || k == 5 || k == 8 || k == 12 || k == 15 || k == 18 || k == 22 || k == 25 || k == 28);
    EXPECT_EQ(Is258Kind(k), is258 ? 1 : 0) << k;
    EXPECT_EQ(IsWindKind(k), k >= 31 && k <= 34 ? 1 : 0) << k;
    EXPECT_EQ(IsDragonKind(k), k >= 35 && k <= 37 ? 1 : 0) << k;
  }
  EXPECT_TRUE(IsTableKind(1));
  EXPECT_TRUE(IsTableKind(63));
  EXPECT_FALSE(IsTableKind(0));
  EXPECT_FALSE(IsTableKind(64));
  EXPECT_FALSE(IsTableKind(-10));
  std::array<std::int32_t, KIND_TABLE_SIZE> counts{};
  counts[63] = 2;
  EXPECT_EQ(KindCount(counts.data(), 63), 2);
  // A kind outside the table counts as 0 and must not be used as an array index.
  EXPECT_EQ(KindCount(counts.data(), 64), 0);
  EXPECT_EQ(KindCount(counts.data(), -10), 0);
}

TEST(Tiles, WildTiles) {
  for (TileId t = 0; t < TILE_ID_COUNT; ++t) {
    EXPECT_EQ(IsWildTile(t, 5, 6, 0), 0) << t;            // no wild rule bit
    EXPECT_EQ(IsWildTile(t, -1, 6, RULE_WILDS), 0) << t;  // wild2 counts only with a wild1
  }
  // These are the four copies of kind 6. Any copy is wild, not just the id named as wild1.
  for (TileId t : {5, 14, 23, 32}) EXPECT_EQ(IsWildTile(t, 5, -1, RULE_WILDS), 1) << t;
  EXPECT_EQ(IsWildTile(6, 5, -1, RULE_WILDS), 0);
  EXPECT_EQ(IsWildTile(-1, 5, -1, RULE_WILDS), 0);
  EXPECT_EQ(IsWildTile(40, 5, 40, RULE_WILDS), 1);  // second wild, kind 15

  TileKind k1 = 99, k2 = 99;
  EXPECT_EQ(WildTileKinds(5, -1, RULE_WILDS, &k1, &k2), 1);
  EXPECT_EQ(k1, 6);
  EXPECT_EQ(k2, 99);  // a missing wild leaves its place alone
  // Unlike IsWildTile, this function needs neither the rule bit nor a first wild to report the
  // second: id 110 is kind 33.
  EXPECT_EQ(WildTileKinds(-1, 110, 0, &k1, &k2), 1);
  EXPECT_EQ(k2, 33);

  mjtest::CountTable counts = mjtest::Counts({6, 6, 6, 15, 15});
  std::int32_t extra = 0;
  EXPECT_EQ(CountWildTiles(counts.data(), 5, 40, 0, &extra), 0);  // no wild rule bit
  EXPECT_EQ(extra, 0);
  // Without a first wild the second is not counted either, although two tiles of kind 15 are held.
  EXPECT_EQ(CountWildTiles(counts.data(), -1, 40, RULE_WILDS, &extra), 0);
  EXPECT_EQ(CountWildTiles(counts.data(), 5, 40, RULE_WILDS, &extra), 3);
  EXPECT_EQ(extra, 2);
  // The second wild's count is added to extra, so a caller must set it to zero before the first
  // call.
  EXPECT_EQ(CountWildTiles(counts.data(), 5, 40, RULE_WILDS, &extra), 3);
  EXPECT_EQ(extra, 4);  // added to, not overwritten
  EXPECT_EQ(CountWildTiles(counts.data(), 300, -1, RULE_WILDS, &extra), 0);
}

TEST(Tiles, DefaultAndGameHooks) {
  // Defaults: suit 4 tiles are flowers, the special kind is the seventh honour.
  ASSERT_EQ(CurrentRuleHooks().suit, &TileSuitOf);
  EXPECT_EQ(IsFlowerTile(136, -1, -1, 0), 1);
  EXPECT_EQ(IsFlowerTile(135, -1, -1, 0), 0);
  EXPECT_EQ(GetSpecialKind(-1, -1, 0), 37);
  // The answer for a match is the kind itself, 37, not 1.
  EXPECT_EQ(IsSpecialKindTile(135, -1, -1, 0), 37);
  EXPECT_EQ(IsSpecialKindTile(134, -1, -1, 0), 0);
  {
    ScopedRuleHooks game(GameRuleHooks());
    for (TileId t = 0; t < TILE_ID_COUNT; ++t) EXPECT_EQ(IsFlowerTile(t, -1, -1, GAME_RULE_FLAGS), 0) << t;
    // The game's special kind is 47, which belongs to id 142, so none of the first 136 tiles
    // matches.
    for (TileId t = 0; t < 136; ++t) EXPECT_EQ(IsSpecialKindTile(t, -1, -1, GAME_RULE_FLAGS), 0) << t;
    EXPECT_EQ(GetSpecialKind(5, -1, GAME_RULE_FLAGS), 47);
    EXPECT_EQ(GetTileKind(135, 0), 37);
  }
  // The guard put the defaults back.
  EXPECT_EQ(CurrentRuleHooks().specialKind, &SpecialKindHook);
  EXPECT_EQ(IsFlowerTile(136, -1, -1, 0), 1);
}

// Moves only id 0 to suit 2, so its kind becomes 21 instead of 1 and any function that bypasses
// the hooks shows up.
int SwappedSuit(int id, RuleFlags) { return id == 0 ? 2 : TileSuitOf(id, 0); }

TEST(Tiles, InstalledHooksServeEveryFunction) {
  const RuleHooks before = CurrentRuleHooks();
  {
    ScopedRuleHooks guard(DefaultRuleHooks());
    // The hooks are replaced by hand inside the guard, whose end must still restore those from
    // before the block.
    InstallRuleHooks(SwappedSuit, TileRankHook, NoFlowerKindHook, IsHonourKindHook, IsWildKindHook,
                     GameSpecialKindHook);
    EXPECT_EQ(GetTileKind(0, 0), 21);
    // Id 0 no longer has kind 1, so the search goes on to the next copy, id 9.
    EXPECT_EQ(FirstTileOfKind(1, 0), 9);
    EXPECT_EQ(IsWildTile(72, 0, -1, RULE_WILDS), 1);  // wild1's kind comes through the hooks too
    EXPECT_EQ(GetSpecialKind(-1, -1, 0), 47);
  }
  EXPECT_EQ(CurrentRuleHooks().suit, before.suit);
  EXPECT_EQ(GetTileKind(0, 0), 1);
}

}  // namespace
