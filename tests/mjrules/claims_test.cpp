/*
 * Checks the claims on an offered tile (pung, exposed kong, chow), the concealed kong, and the
 * counting steps beneath them. The table test turns rows of kinds into tile ids, runs the three
 * claim checks on the same hand and compares both the result code and the out list. Expected lists
 * are positions in the hand, so the tests also fix which copies are picked and in what order. Out
 * buffers mostly start filled with the marker 77, which makes a missing -1 fill or a write past
 * the end visible. Later tests cover foreign ids, kinds bent by a hook, list capacity and count
 * preparation.
 */
#include "mjrules/claims.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mjrules/test_hands.h"

namespace {

using mjtest::Hand;
using mjtest::TileOfKind;
using mjtest::WILDS_AS_FACES;
using mjtest::WILDS_SUBSTITUTE_AS_FACES;
using mjtest::WILDS_SUBSTITUTE_HONOUR_CHOWS;
using mjtest::WILDS_WITH_SUBSTITUTE;

// One row: a hand as kinds, the offered kind, the rule word and the wild kinds (0 = none), with the
// expected result of each check and its out list as positions in the hand.
struct ClaimCase {
  // Shown through SCOPED_TRACE when a row fails; the rows share the same assertion lines, so the
  // line alone would not tell them apart.
  const char* name;
  std::vector<int> hand;
  int offered;
  RuleFlags rules;
  // Kinds, not ids: WildId turns them into the ids the checks take, and 0 into -1.
  int wild1, wild2;
  // A claim that holds gives 1 for a pung, 2 for an exposed kong and 4 for a chow in the rows
  // below; a refusal gives 0.
  int pung;
  std::vector<int> pungOut;
  int kong;
  std::vector<int> kongOut;
  int chow;
  std::vector<int> chowOut;
};

// Kind 0 is free to mean "no wild" because the suits start at kind 1. A real wild is given as copy
// 3 of its kind.
TileId WildId(int kind) { return kind ? TileOfKind(kind, 3) : -1; }

// Builds the full out list a check should leave: the picked ids first, then -1 up to size. With
// hand {5, 1, 5, 5}, positions {0, 2} and size 4 this is {hand[0], hand[2], -1, -1}. The size must
// be at least the number of positions, as the loop writes without a bound of its own.
std::vector<TileId> Expected(const std::vector<TileId>& hand, const std::vector<int>& positions,
                             std::size_t size) {
  std::vector<TileId> out(size, -1);
  for (std::size_t i = 0; i < positions.size(); ++i) out[i] = hand[static_cast<std::size_t>(positions[i])];
  return out;
}

TEST(Claims, CaseTable) {
  // Chow lists hold the two hand tiles of each run, pair after pair, without the offered tile. For
  // an offered 3 and hand {1, 2, 4, 5} the runs 1-2-3, 2-3-4 and 3-4-5 give positions 0,1 then 1,2
  // then 2,3. For an offered 5 and {4, 4, 6} each copy of 4 makes its own pair with the 6.
  const std::vector<ClaimCase> cases = {
      {"pair pungs", {5, 5, 9}, 5, 0, 0, 0, 1, {0, 1}, 0, {}, 0, {}},
      {"three pung and kong", {5, 1, 5, 5}, 5, 0, 0, 0, 1, {0, 2}, 2, {0, 2, 3}, 0, {}},
      {"single tile", {5, 9}, 5, 0, 0, 0, 0, {}, 0, {}, 0, {}},
      {"chow at the low end", {2, 3}, 1, 0, 0, 0, 0, {}, 0, {}, 4, {0, 1}},
      {"chow at the high end", {7, 8}, 9, 0, 0, 0, 0, {}, 0, {}, 4, {0, 1}},
      {"no chow across suits", {8, 11}, 9, 0, 0, 0, 0, {}, 0, {}, 0, {}},
      {"no chow across suits upwards", {9, 12}, 11, 0, 0, 0, 0, {}, 0, {}, 0, {}},
      {"chow in the third suit", {28, 29}, 27, 0, 0, 0, 0, {}, 0, {}, 4, {0, 1}},
      {"copies give separate pairs", {4, 4, 6}, 5, 0, 0, 0, 0, {}, 0, {}, 4, {0, 2, 1, 2}},
      {"every run through the tile", {1, 2, 4, 5}, 3, 0, 0, 0, 0, {}, 0, {}, 4, {0, 1, 1, 2, 2, 3}},
      {"wind chow needs its bit", {31, 34}, 32, 0, 0, 0, 0, {}, 0, {}, 0, {}},
      {"wind chow", {31, 34}, 32, RULE_HONOUR_CHOWS, 0, 0, 0, {}, 0, {}, 4, {0, 1}},
      {"dragon chow", {36, 37}, 35, RULE_HONOUR_CHOWS, 0, 0, 0, {}, 0, {}, 4, {0, 1}},
      {"no dragon chow from a wind", {36, 37}, 34, RULE_HONOUR_CHOWS, 0, 0, 0, {}, 0, {}, 0, {}},
      {"honour chow refused with substitute",
       {31, 34},
       32,
       WILDS_SUBSTITUTE_HONOUR_CHOWS,
       9,
       0,
       0,
       {},
       0,
       {},
       0,
       {}},
      {"no chows at all", {2, 3, 5, 5}, 1, RULE_NO_CHOWS, 0, 0, 0, {}, 0, {}, 0, {}},
      {"substitute without wilds", {2, 3}, 1, RULE_SUBSTITUTE, 0, 0, 0, {}, 0, {}, 0, {}},
      {"faces bit without wilds", {2, 3}, 1, RULE_WILDS_AS_FACES, 0, 0, 0, {}, 0, {}, 0, {}},
      {"wild offered tile refused", {7, 7, 7, 8, 9}, 7, RULE_WILDS, 7, 0, 0, {}, 0, {}, 0, {}},
      {"wild offered tile as a face",
       {7, 7, 7, 8, 9},
       7,
       WILDS_AS_FACES,
       7,
       0,
       1,
       {0, 1},
       2,
       {0, 1, 2},
       4,
       {3, 4}},
      {"second wild offered refused", {7, 7, 8, 9}, 7, RULE_WILDS, 1, 7, 0, {}, 0, {}, 0, {}},
      {"wild in hand never stands in", {4, 2}, 3, RULE_WILDS, 4, 0, 0, {}, 0, {}, 0, {}},
      {"wild in hand as a face", {4, 2}, 3, WILDS_AS_FACES, 4, 0, 0, {}, 0, {}, 4, {0, 1}},
      {"special kind stands for the wild's face",
       {2, 37},
       3,
       WILDS_WITH_SUBSTITUTE,
       4,
       0,
       0,
       {},
       0,
       {},
       4,
       {0, 1}},
      {"game rule word", {1, 2, 3, 3, 31, 31}, 3, GAME_RULE_FLAGS, 0, 0, 1, {2, 3}, 0, {}, 4, {0, 1}},
      {"game rule word: no honour chow", {31, 33}, 32, GAME_RULE_FLAGS, 0, 0, 0, {}, 0, {}, 0, {}},
      {"wild rule without a wild tile", {6, 6}, 6, RULE_WILDS, 0, 0, 1, {0, 1}, 0, {}, 0, {}},
  };
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TileId> hand = Hand(c.hand);
    const int n = static_cast<int>(hand.size());
    const TileId tile = TileOfKind(c.offered, 3);
    const TileId w1 = WildId(c.wild1), w2 = WildId(c.wild2);
    // Eight extra places behind the hand's length leave room to see an overrun without leaving the
    // vector.
    std::vector<TileId> out(static_cast<std::size_t>(n) + 8, 77);
    auto outHead = [&] { return std::vector<TileId>(out.begin(), out.begin() + n); };

    EXPECT_EQ(CheckPung(hand.data(), n, tile, w1, w2, c.rules, out.data()), c.pung);
    EXPECT_EQ(outHead(), Expected(hand, c.pungOut, hand.size()));
    EXPECT_EQ(out[static_cast<std::size_t>(n)], 77);  // nothing beyond the hand's length

    // The buffer still holds the pung list and is not refilled. In "pair pungs" the kong is
    // refused, so the two ids left by the pung must have been overwritten with -1 for the
    // comparison to hold.
    EXPECT_EQ(CheckExposedKong(hand.data(), n, tile, w1, w2, c.rules, out.data()), c.kong);
    EXPECT_EQ(outHead(), Expected(hand, c.kongOut, hand.size()));

    std::vector<TileId> chowOut(32, 77);
    EXPECT_EQ(CheckChow(hand.data(), n, tile, w1, w2, c.rules, chowOut.data(), 32), c.chow);
    // A chow list can be longer than the hand: three tiles in "copies give separate pairs" give
    // four entries. Taking the larger size keeps every expected position inside the list and still
    // checks the -1 fill when the list is shorter.
    std::vector<TileId> want =
        Expected(hand, c.chowOut, std::max<std::size_t>(hand.size(), c.chowOut.size()));
    EXPECT_EQ(std::vector<TileId>(chowOut.begin(), chowOut.begin() + static_cast<long>(want.size())), want);
  }
}

TEST(Claims, EmptyPlacesAndForeignIdsAreSkipped) {
  // Only the two 5s can join the pung. The last id, 151, is a flower and is counted as kind 56,
  // while 152 is one past it and is skipped like the negative ids and 200.
  const TileId hand[] = {-1, 200, TileOfKind(5, 0), 152, -77, TileOfKind(5, 1), 151};
  TileId out[7];
  EXPECT_EQ(CheckPung(hand, 7, TileOfKind(5, 2), -1, -1, 0, out), 1);
  EXPECT_EQ(out[0], hand[2]);
  EXPECT_EQ(out[1], hand[5]);
  for (int i = 2; i < 7; ++i) EXPECT_EQ(out[i], -1);
  std::int32_t counts[KIND_TABLE_SIZE] = {};
  EXPECT_EQ(AddKindCounts(hand, 7, counts, 0), 3);  // the two 5s and the flower
  EXPECT_EQ(counts[5], 2);
  EXPECT_EQ(counts[56], 1);
  // A negative length touches nothing.
  TileId untouched[2] = {9, 9};
  EXPECT_EQ(CheckPung(hand, -4, 4, -1, -1, 0, untouched), 0);
  EXPECT_EQ(untouched[0], 9);
}

// A suit hook that sends some ids to kinds no count table holds.
int WildSuit(int id, RuleFlags) { return id == 0 ? 9 : id == 1 ? -5 : TileSuitOf(id, 0); }

TEST(Claims, KindsOutsideTheTableAreSkipped) {
  // The hook is installed for this test's scope through the guard; the null entries leave the
  // other hooks unset.
  ScopedRuleHooks guard({nullptr, nullptr, nullptr, nullptr, WildSuit, nullptr});
  const TileId hand[] = {0, 1, 9, 18};
  std::int32_t counts[KIND_TABLE_SIZE] = {};
  // Ids 0 and 1 get kinds outside the table and are passed over. Ids 9 and 18 are both of kind 1,
  // which gives the count of 2.
  EXPECT_EQ(AddKindCounts(hand, 4, counts, 0), 2);
  EXPECT_EQ(counts[1], 2);
  TileId out[4];
  EXPECT_EQ(CheckPung(hand, 4, 0, -1, -1, 0, out), 0);  // kind 91 has no count
  EXPECT_EQ(CheckChow(hand, 4, 0, -1, -1, 0, out, 4), 0);
}

// The result code does not depend on the room for the list: it stays 4 for capacities 40, 32, 8,
// 7, 2 and even 0. Only the number of whole pairs written changes.
TEST(Claims, ChowOutListStopsAtItsCapacity) {
  // Four copies each of 4 and 6 with an offered 5: sixteen qualifying pairs.
  const std::vector<TileId> hand = Hand({4, 4, 4, 4, 6, 6, 6, 6});
  std::vector<TileId> out(40, 77);
  EXPECT_EQ(CheckChow(hand.data(), 8, TileOfKind(5, 0), -1, -1, 0, out.data(), 40), 4);
  // Sixteen pairs take 32 entries, so index 31 is the second tile of the last pair, and the marker
  // at 32 must survive.
  EXPECT_EQ(out[31], hand[7]);
  EXPECT_EQ(out[32], 77);
  std::fill(out.begin(), out.end(), 77);
  // Seven places hold 7 / 2 = 3 pairs. The first 4 is paired with each 6 before the second 4 is
  // tried, so the pairs are (0,4), (0,5), (0,6) and entry 5 is hand[6].
  EXPECT_EQ(CheckChow(hand.data(), 8, TileOfKind(5, 0), -1, -1, 0, out.data(), 7), 4);
  EXPECT_EQ(out[5], hand[6]);  // three whole pairs
  EXPECT_EQ(out[6], -1);       // filled, but no half pair
  EXPECT_EQ(out[7], 77);
  // With capacity 0 a null list is accepted, so a caller can ask for the yes or no alone.
  EXPECT_EQ(CheckChow(hand.data(), 8, TileOfKind(5, 0), -1, -1, 0, nullptr, 0), 4);
  // Room for exactly the sixteen pairs, or exactly four: the last pair that fits is written.
  for (const int capacity : {32, 8}) {
    std::fill(out.begin(), out.end(), 77);
    EXPECT_EQ(CheckChow(hand.data(), 8, TileOfKind(5, 0), -1, -1, 0, out.data(), capacity), 4);
    const std::size_t last = static_cast<std::size_t>(capacity) - 2;
    // At 32 the last pair is the fourth 4 with the fourth 6. At 8 it is the fourth pair of the
    // first 4, again with the fourth 6, which is why only the first tile depends on the capacity.
    EXPECT_EQ(out[last], capacity == 32 ? hand[3] : hand[0]) << capacity;
    EXPECT_EQ(out[last + 1], hand[7]) << capacity;
    EXPECT_EQ(out[last + 2], 77) << capacity;
  }
  // Room for exactly one pair: the first pair found, nothing past it.
  std::fill(out.begin(), out.end(), 77);
  EXPECT_EQ(CheckChow(hand.data(), 8, TileOfKind(5, 0), -1, -1, 0, out.data(), 2), 4);
  EXPECT_EQ(out[0], hand[0]);
  EXPECT_EQ(out[1], hand[4]);
  EXPECT_EQ(out[2], 77);
}

TEST(Claims, ConcealedKong) {
  // Two kinds are held four times, with the 3s at even positions and the 12s at odd ones, so the
  // out list shows which kind was chosen.
  const std::vector<TileId> hand = Hand({3, 12, 3, 12, 3, 12, 3, 12, 5});
  const int n = static_cast<int>(hand.size());
  struct Case {
    RuleFlags rules;
    int wildKind;
    int result;
    std::vector<int> positions;
  };
  // A wild 3 is passed over and the 12s are taken instead, unless wilds keep their faces. The rule
  // bit without a wild tile changes nothing, as the last row shows.
  for (const Case& c : std::vector<Case>{{0, 0, 2, {0, 2, 4, 6}},
                                         {RULE_WILDS, 3, 2, {1, 3, 5, 7}},
                                         {WILDS_AS_FACES, 3, 2, {0, 2, 4, 6}},
                                         {RULE_WILDS, 0, 2, {0, 2, 4, 6}}}) {
    std::vector<TileId> out(static_cast<std::size_t>(n), 77);
    EXPECT_EQ(CheckConcealedKong(hand.data(), n, WildId(c.wildKind), -1, c.rules, out.data()), c.result);
    EXPECT_EQ(out, Expected(hand, c.positions, hand.size())) << c.rules;
  }
  // Three copies are not enough, and the refusal still has to fill the list with -1.
  const std::vector<TileId> three = Hand({3, 3, 3, 12});
  std::vector<TileId> out(4, 77);
  EXPECT_EQ(CheckConcealedKong(three.data(), 4, -1, -1, 0, out.data()), 0);
  EXPECT_EQ(out, std::vector<TileId>(4, -1));
  // Starts at 99 so that the 0 expected for an empty table must have been written by the call.
  TileKind kind = 99;
  std::int32_t counts[KIND_TABLE_SIZE] = {};
  EXPECT_EQ(ConcealedKongTest(counts, -1, -1, -1, 0, &kind), 0);
  EXPECT_EQ(kind, 0);
}

TEST(Claims, BuildingBlocks) {
  // The kind tested is counted in the table, as the checks put the offered tile there first.
  mjtest::CountTable c = mjtest::Counts({1, 2, 3, 7, 8, 9, 11, 31, 33, 35, 41});
  // Runs at both ends of a suit, and none across.
  EXPECT_EQ(SuitChowPossible(c.data(), 3), 1);
  EXPECT_EQ(SuitChowPossible(c.data(), 9), 1);
  EXPECT_EQ(SuitChowPossible(c.data(), 2), 1);
  EXPECT_EQ(SuitChowPossible(c.data(), 8), 1);
  EXPECT_EQ(SuitChowPossible(c.data(), 11), 0);
  // Kind 10 is the gap between two suits. Its neighbours 8, 9 and 11 are all held, yet no run may
  // use it.
  EXPECT_EQ(SuitChowPossible(c.data(), 10), 0);
  // 31 and 33 stand on either side of 32, so here only the rule bit decides.
  EXPECT_EQ(HonourChowPossible(c.data(), 32, -1, -1, 0), 0);
  EXPECT_EQ(HonourChowPossible(c.data(), 32, -1, -1, RULE_HONOUR_CHOWS), 1);
  // The dragon run is 35-36-37 and 37 is not held.
  EXPECT_EQ(HonourChowPossible(c.data(), 36, -1, -1, RULE_HONOUR_CHOWS), 0);
  EXPECT_EQ(ChowPossible(c.data(), 0, -1, -1, 0), 0);
  EXPECT_EQ(FlowerTest(c.data(), 136, -1, -1, 0), CLAIM_FLOWER);
  EXPECT_EQ(FlowerTest(c.data(), 137, -1, -1, 0), 0);  // kind 42 not held
  {
    // With the game's hooks in place the same call that gave CLAIM_FLOWER above gives 0.
    ScopedRuleHooks game(GameRuleHooks());
    EXPECT_EQ(FlowerTest(c.data(), 136, -1, -1, 0), 0);
  }

  // PrepareCounts: the tile goes in, the wilds come out as free counts.
  mjtest::CountTable p = mjtest::Counts({6, 6, 15, 2});
  TileKind kind = -1;
  std::int32_t second = -1;
  // The 3 joins the table, the two 6s come back as the result and the single 15 through second. Of
  // {6, 6, 15, 2} plus the 3, only {2, 3} is left.
  EXPECT_EQ(
      PrepareCounts(p.data(), TileOfKind(3), TileOfKind(6), TileOfKind(15), &kind, RULE_WILDS, 0, &second),
      2);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(p, mjtest::Counts({2, 3}));
  // Kept as faces under bit 0x8.
  p = mjtest::Counts({6, 6});
  // A tile of -1 adds nothing and sets kind to 0, overwriting the 3 from the call before.
  EXPECT_EQ(PrepareCounts(p.data(), -1, TileOfKind(6), -1, &kind, WILDS_AS_FACES, 1, &second), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(p, mjtest::Counts({6, 6}));
  // Substitute: the special kind (37 by default) moves into the wild's place.
  p = mjtest::Counts({6, 37, 37});
  // The one 6 is taken out as a free wild before the two 37s take its entry. In the other order
  // they would be counted as wilds too.
  EXPECT_EQ(PrepareCounts(p.data(), -1, TileOfKind(6), -1, &kind, WILDS_WITH_SUBSTITUTE, 0, &second), 1);
  EXPECT_EQ(p, mjtest::Counts({6, 6}));
  // Kept faces are not lost when the special tiles join them.
  p = mjtest::Counts({6, 37});
  PrepareCounts(p.data(), -1, TileOfKind(6), -1, &kind, WILDS_SUBSTITUTE_AS_FACES, 1, &second);
  EXPECT_EQ(p, mjtest::Counts({6, 6}));
  // A wild that is itself of the special kind keeps its count.
  p = mjtest::Counts({37, 37, 1});
  // Source and target of the move are the same entry here, so adding the count and then clearing
  // the source would lose both tiles.
  EXPECT_EQ(PrepareCounts(p.data(), -1, TileOfKind(37), -1, &kind, WILDS_SUBSTITUTE_AS_FACES, 1, &second), 0);
  EXPECT_EQ(p, mjtest::Counts({37, 37, 1}));
  // Without a wild tile the special tiles land in entry 0, where no group can use them.
  p = mjtest::Counts({37});
  PrepareCounts(p.data(), -1, -1, -1, &kind, WILDS_WITH_SUBSTITUTE, 0, &second);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[37], 0);

  const TileId list[] = {TileOfKind(4, 0), -1, TileOfKind(4, 1), TileOfKind(5, 0), TileOfKind(4, 2)};
  TileId out[4] = {-1, -1, -1, -1};
  // Matching goes by kind, so copy 3 finds copies 0, 1 and 2 of kind 4 in list order. The limit of
  // 2 stops it before the third, and the next place keeps its -1.
  EXPECT_EQ(CollectSameKind(list, 5, TileOfKind(4, 3), out, 2, 0), 2);
  EXPECT_EQ(out[1], list[2]);
  EXPECT_EQ(out[2], -1);
  EXPECT_EQ(CollectKind(list, 5, 4, out, 4, 0), 3);
  EXPECT_EQ(out[2], list[4]);
}

}  // namespace
