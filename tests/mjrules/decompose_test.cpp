/*
 * Checks the hand search and its helpers: a table of fixed hands, boundary inputs, direct calls of
 * the record functions and a full enumeration of one suit. A hand goes in as tile counts indexed
 * by kind, with the held wilds passed as two separate counts; DecomposeHand answers 8 for a
 * complete hand and 0 otherwise, and leaves its groups in a WinRecord. GroupsText turns that
 * record into text, so the case table pins the order of the recorded groups as well as the answer.
 * The last test needs no expected values by hand, because it compares the search with a second,
 * simpler algorithm. Rule hooks are swapped through scoped objects, so their place in a test
 * decides which calls they affect.
 */
#include "mjrules/decompose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/mjrules/test_hands.h"
#include "tests/mjrules/win_record_text.h"

namespace {

using mjtest::Counts;
using mjtest::GroupsText;
using mjtest::TileOfKind;

// Rows are filled by position, and the run of small integers in the middle makes a shifted value
// easy to miss. In {9, 9, 11, 11}, 1, 0, 29, 0, RULE_WILDS, 0, 0, 8 the hand holds one wild of
// kind 29, no second wild, no pattern bits and no forced shape.
struct DecomposeCase {
  const char* name;
  // Wilds that are counted in w1Count or w2Count are left out here: the row with three of kind 1
  // and a wild lists 13 tiles and reaches 14 through w1Count.
  std::vector<int> kinds;
  std::int32_t w1Count, w2Count;
  // A kind may be named while its count is 0. The substitute row does this with kind 2, which then
  // sits in kinds like an ordinary tile.
  int wild1Kind, wild2Kind;  // 0 = none
  RuleFlags rules;
  PatternFlags patterns;
  // A shape bit here restricts the search to that shape: with SHAPE_SEVEN_PAIRS set, even a hand
  // made of good melds and a pair yields 0.
  WinSituation situation;
  // Also decides how much is checked: on a row with 0 the record is not read, so its groups text
  // plays no part.
  int result;
  // Follows the order of recording. Ordinary melds appear deepest first, so the chow 1-2-3 that
  // the search picks first is printed last, whereas the seven-pairs rows run upwards by kind.
  const char* groups;
};

TEST(Decompose, CaseTable) {
  // Many rows are neighbours that differ in one input, such as a rule bit, so a failure points at
  // that input. The backtracking row works like this: from 1,1,1,2,3 the pung of 1 leaves 2 and 3,
  // which fit nothing; it is put back, the pair 1-1 is taken instead, and 1-2-3 closes the hand.
  const std::vector<DecomposeCase> cases = {
      {"lowest kind first, groups recorded bottom-up",
       {1, 2, 3, 5, 5, 5, 7, 8, 9, 11, 11, 11, 12, 12},
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       8,
       "pair[12,12] pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3]"},
      {"pung tried before the pair and undone",
       {1, 1, 1, 2, 3},
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       8,
       "chow[1,2,3] pair[1,1]"},
      {"four of a kind tried first", {4, 4, 4, 4, 5, 6}, 0, 0, 0, 0, 0, 0, 0, 8, "chow[4,5,6] pung[4,4,4]"},
      {"melds without a pair",
       {4, 4, 4, 4, 15, 15, 15, 15, 21, 22, 23, 25, 26, 27},
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       8,
       "chow[25,26,27] chow[21,22,23] four[15,15,15,15] four[4,4,4,4]"},
      {"six pairs with the pattern bit",
       {1, 1, 4, 4, 7, 7, 11, 11, 14, 14, 17, 17},
       0,
       0,
       0,
       0,
       0,
       SHAPE_SEVEN_PAIRS,
       0,
       8,
       "pair[1,1] pair[4,4] pair[7,7] pair[11,11] pair[14,14] pair[17,17]"},
      {"six pairs without it", {1, 1, 4, 4, 7, 7, 11, 11, 14, 14, 17, 17}, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"six pairs as four chows",
       {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6},
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       8,
       "chow[4,5,6] chow[4,5,6] chow[1,2,3] chow[1,2,3]"},
      {"seven pairs: three of a kind and a wild",
       {1, 1, 1, 4, 4, 7, 7, 11, 11, 14, 14, 17, 17},
       1,
       0,
       29,
       0,
       RULE_WILDS,
       SHAPE_SEVEN_PAIRS,
       0,
       8,
       "four[1,1,1,W29] pair[4,4] pair[7,7] pair[11,11] pair[14,14] pair[17,17]"},
      {"seven pairs: four equal tiles",
       {2, 2, 2, 2, 4, 4, 7, 7, 11, 11, 14, 14, 17, 17},
       0,
       0,
       0,
       0,
       0,
       SHAPE_SEVEN_PAIRS,
       0,
       8,
       "four[2,2,2,2] pair[4,4] pair[7,7] pair[11,11] pair[14,14] pair[17,17]"},
      {"seven pairs: odd kinds beyond the wilds",
       {1, 4, 4, 7, 7, 11, 11, 14, 14, 17, 17, 19, 21},
       1,
       0,
       29,
       0,
       RULE_WILDS,
       SHAPE_SEVEN_PAIRS,
       SHAPE_SEVEN_PAIRS,
       0,
       ""},
      {"a flower never wins",
       {41, 1, 2, 3, 5, 5, 5, 7, 8, 9, 11, 11, 11, 12, 12},
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       ""},
      {"honour pung needs no bit", {31, 31, 31}, 0, 0, 0, 0, 0, 0, 0, 8, "pung[31,31,31]"},
      {"honour chow refused without its bit", {31, 32, 33}, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"honour chow with its bit", {31, 32, 33}, 0, 0, 0, 0, RULE_HONOUR_CHOWS, 0, 0, 8, "chow[31,32,33]"},
      {"wind chow 1-2-4",
       {31, 32, 34, 35, 36, 37},
       0,
       0,
       0,
       0,
       RULE_HONOUR_CHOWS,
       0,
       0,
       8,
       "chow[35,36,37] chow[31,32,34]"},
      {"dragon chow with a wild",
       {35, 37, 5, 5},
       1,
       0,
       29,
       0,
       RULE_WILDS | RULE_HONOUR_CHOWS,
       0,
       0,
       8,
       "chow[35,W29,37] pair[5,5]"},
      {"one wild on an empty table", {}, 1, 0, 6, 0, RULE_WILDS, 0, 0, 0, ""},
      {"two wilds make the pair", {}, 2, 0, 6, 0, RULE_WILDS, 0, 0, 8, "pair[W6,W6]"},
      {"three wilds of two kinds make a pung", {}, 1, 2, 6, 15, RULE_WILDS, 0, 0, 8, "pung[W6,W15,W15]"},
      {"pung with one wild", {9, 9, 11, 11}, 1, 0, 29, 0, RULE_WILDS, 0, 0, 8, "pair[11,11] pung[9,9,W29]"},
      {"pung with two wilds", {9, 11, 11}, 2, 0, 29, 0, RULE_WILDS, 0, 0, 8, "pair[11,11] pung[9,W29,W29]"},
      {"chow with the wild in the middle",
       {3, 5, 11, 11},
       1,
       0,
       29,
       0,
       RULE_WILDS,
       0,
       0,
       8,
       "pair[11,11] chow[3,W29,5]"},
      {"chow with the wild at the end",
       {8, 9, 11, 11},
       1,
       0,
       29,
       0,
       RULE_WILDS,
       0,
       0,
       8,
       "pair[11,11] chow[8,9,W29]"},
      {"pair with a wild", {5, 6, 7, 9}, 1, 0, 29, 0, RULE_WILDS, 0, 0, 8, "pair[9,W29] chow[5,6,7]"},
      {"no run across suits", {8, 9, 11}, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"knitted",
       {1, 4, 7, 12, 15, 18, 23, 26, 29, 31, 32, 33, 34, 35},
       0,
       0,
       0,
       0,
       0,
       SHAPE_KNITTED,
       0,
       8,
       "knitted"},
      {"knitted needs its bit",
       {1, 4, 7, 12, 15, 18, 23, 26, 29, 31, 32, 33, 34, 35},
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       ""},
      {"knitted: neighbours held",
       {1, 2, 7, 12, 15, 18, 23, 26, 29, 31, 32, 33, 34, 35},
       0,
       0,
       0,
       0,
       0,
       SHAPE_KNITTED,
       SHAPE_KNITTED,
       0,
       ""},
      {"knitted: substitute retry moves the wild's tile",
       {1, 2, 4, 7, 12, 15, 18, 23, 26, 29, 31, 32, 33, 34},
       0,
       0,
       2,
       0,
       RULE_WILDS | RULE_SUBSTITUTE,
       SHAPE_KNITTED,
       SHAPE_KNITTED,
       8,
       "knitted"},
      {"seven honours",
       {31, 32, 33, 34, 35, 36, 37, 1, 1, 4, 5, 9, 9, 9},
       0,
       0,
       0,
       0,
       0,
       SHAPE_SEVEN_HONOURS,
       0,
       8,
       "seven-honours"},
      {"seven honours with a wild",
       {31, 32, 33, 34, 35, 36, 1, 1, 4, 5, 9, 9, 9},
       1,
       0,
       29,
       0,
       RULE_WILDS,
       SHAPE_SEVEN_HONOURS,
       0,
       8,
       "seven-honours"},
      {"seven honours: wilds refused",
       {31, 32, 33, 34, 35, 36, 1, 1, 4, 5, 9, 9, 9},
       1,
       0,
       29,
       0,
       RULE_WILDS | RULE_SEVEN_HONOURS_NO_WILDS,
       SHAPE_SEVEN_HONOURS,
       SHAPE_SEVEN_HONOURS,
       0,
       ""},
      {"all honours",
       {31, 31, 31, 32, 32, 32, 33, 33, 33, 35, 35, 35, 37, 37},
       0,
       0,
       0,
       0,
       0,
       SHAPE_ALL_HONOURS,
       0,
       8,
       "all-honours"},
      {"all honours: one suit tile",
       {31, 31, 31, 32, 32, 32, 33, 33, 33, 35, 35, 35, 7, 7},
       0,
       0,
       0,
       0,
       0,
       SHAPE_ALL_HONOURS,
       SHAPE_ALL_HONOURS,
       0,
       ""},
      {"all 2-5-8",
       {2, 2, 2, 5, 5, 5, 8, 8, 8, 12, 12, 12, 15, 28},
       0,
       0,
       0,
       0,
       0,
       SHAPE_ALL_258,
       0,
       8,
       "all-258"},
      {"a forced shape decides alone",
       {1, 2, 3, 5, 5, 5, 7, 8, 9, 11, 11, 11, 12, 12},
       0,
       0,
       0,
       0,
       0,
       SHAPE_SEVEN_PAIRS,
       SHAPE_SEVEN_PAIRS,
       0,
       ""},
  };
  for (const DecomposeCase& c : cases) {
    // The list becomes a table indexed by kind, so {5, 5, 5} turns into a count of 3 at index 5.
    const mjtest::CountTable counts = Counts(c.kinds);
    // The search takes wilds as tile ids although the counts are by kind, hence the conversion; -1
    // stands for a wild that does not exist.
    const TileId w1 = c.wild1Kind ? TileOfKind(c.wild1Kind, 3) : -1;
    const TileId w2 = c.wild2Kind ? TileOfKind(c.wild2Kind, 3) : -1;
    WinRecord record;
    // Filling the record with a non-zero byte makes the zero checks below meaningful: a field the
    // search forgot to clear would still hold 0x5A bytes.
    std::memset(&record, 0x5A, sizeof(record));
    const int result = DecomposeHand(counts.data(), c.w1Count, c.w2Count, w1, w2, 0, c.rules, c.patterns,
                                     &record, c.situation);
    EXPECT_EQ(result, c.result) << c.name;
    if (c.result) {
      EXPECT_EQ(GroupsText(record), c.groups) << c.name;
      EXPECT_EQ(record.shapeBits, 0) << c.name;  // shape bits are the win checks' business
      // A single counter deep in the array stands in for its neighbours; it reads 0 only if the
      // search overwrote the fill pattern.
      EXPECT_EQ(record.counters[1][31], 0) << c.name;
    }
  }
}

// Probes the edges of the count table, the hand size and the wild counts. One record serves the
// successive calls without being cleared in between, so a search must not depend on what an
// earlier one left there.
TEST(Decompose, EntryZeroAndOversizedTables) {
  mjtest::CountTable c{};
  WinRecord record;
  c[0] = 2;  // tiles without a kind
  // With the pattern bits all set, the refusal covers the special shapes too, not only the search
  // for melds.
  EXPECT_EQ(DecomposeHand(c.data(), 0, 0, -1, -1, 0, 0, 0xFFFFFFFF, &record, 0), 0);
  c[0] = 0;
  // Having no tile left to place is success, even with no group recorded. The enumeration test
  // further down counts the empty hand as a win for the same reason.
  EXPECT_EQ(DecomposeHand(c.data(), 0, 0, -1, -1, 0, 0, 0, &record, 0), 8);  // nothing at all
  {
    ScopedRuleHooks game(GameRuleHooks());  // no kind is a flower, so kind 63 is searched
    c[63] = 3;
    EXPECT_EQ(DecomposeHand(c.data(), 0, 0, -1, -1, 0, RULE_HONOUR_CHOWS, 0, &record, 0), 8);
    EXPECT_EQ(GroupsText(record), "pung[63,63,63]");
    // A lone tile at the last index is the hard case: a chow starting there would need kinds 64
    // and 65, which lie outside the table.
    c[63] = 1;
    EXPECT_EQ(DecomposeHand(c.data(), 0, 0, -1, -1, 0, RULE_HONOUR_CHOWS, 0, &record, 0), 0);
    // A negative count must end in a refusal; treating it as an empty slot would give 8 here, as
    // for the empty table above.
    c[63] = -1;
    EXPECT_EQ(DecomposeHand(c.data(), 0, 0, -1, -1, 0, 0, 0, &record, 0), 0);
    c[63] = 0;
  }
  // The largest hand the rules allow (16 tiles, the winning one and a drawn one) is searched;
  // one tile more is no hand.
  mjtest::CountTable six = Counts({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6});
  // Six pungs make 6 x 3 = 18 tiles, exactly the limit.
  EXPECT_EQ(DecomposeHand(six.data(), 0, 0, -1, -1, 0, 0, 0, &record, 0), 8);
  ++six[7];
  EXPECT_EQ(DecomposeHand(six.data(), 0, 0, -1, -1, 0, 0, 0, &record, 0), 0);
  // Singles, honours and wilds with honour chows: many roads lead to the same rest of the hand.
  // Within the limit the search ends at once with the right answer whether or not one fits.
  mjtest::CountTable honours = Counts({1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 32, 33, 34, 35, 36, 37});
  // 16 tiles and two wilds again make 18. One solution is 1-2-3, 4-5-6, 7-8-9, 35-36-37, a chow of
  // three winds, and the fourth wind with both wilds as a pung.
  EXPECT_EQ(DecomposeHand(honours.data(), 1, 1, TileOfKind(29), TileOfKind(28), 0, RULE_HONOUR_CHOWS, 0,
                          &record, 0),
            8);
  // No three of these 13 tiles form a run and none repeats, so a group can use at most two of
  // them. That calls for at least seven groups, or 2 + 6 x 3 = 20 tiles with one pair, while the
  // hand has 13 + 4 = 17.
  mjtest::CountTable spread = Counts({1, 2, 4, 5, 7, 8, 11, 13, 14, 16, 17, 19, 22});
  EXPECT_EQ(
      DecomposeHand(spread.data(), 2, 2, TileOfKind(29), TileOfKind(28), 0, RULE_HONOUR_CHOWS, 0, &record, 0),
      0);
  // Nine pungs cannot be recorded in eight groups: refused rather than cut.
  mjtest::CountTable big = Counts({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4,  4,  5,  5,  5,  6, 6,
                                   6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 11, 11, 11, 12, 12, 12});
  EXPECT_EQ(DecomposeHand(big.data(), 0, 0, -1, -1, 0, 0, 0, &record, 0), 0);
  // Huge or negative wild counts neither crash nor loop.
  mjtest::CountTable none{};
  EXPECT_EQ(
      DecomposeHand(none.data(), 1 << 30, 5, TileOfKind(6), TileOfKind(7), 0, RULE_WILDS, 0, &record, 0), 0);
  // A negative wild count does not spoil the hand; the answer is the same 8 that an empty table
  // gets.
  EXPECT_EQ(DecomposeHand(none.data(), -3, 2, TileOfKind(6), TileOfKind(7), 0, RULE_WILDS, 0, &record, 0), 8);
}

TEST(Decompose, RecordHelpers) {
  WinRecord r;
  ClearWinRecord(&r);
  // Ten calls meet eight places. The check of reserved[0] shows that the surplus calls did not
  // spill into that field.
  for (int i = 0; i < 10; ++i) AddMeldGroup(&r, GROUP_PUNG, 5, 0, 0, 0, 0, WILD_NONE, CHOW_SUIT);
  EXPECT_EQ(r.groupCount, WIN_RECORD_GROUPS);  // adding stops at eight
  EXPECT_EQ(r.reserved[0], 0);
  // The answer is 1 although the record is full, so only groupCount tells whether a group was
  // stored.
  EXPECT_EQ(AddRawGroup(&r, GROUP_CHOW, 1, 2, 3, 0), 1);
  EXPECT_EQ(r.groupCount, WIN_RECORD_GROUPS);

  ClearWinRecord(&r);
  // After the group type come the base kind, how many wilds of each sort are used, the two wild
  // kinds, the zero-based place of the wild and the chow form. Base 3 with a wild of kind 6 at
  // place 1 therefore prints as chow[3,W6,5].
  AddMeldGroup(&r, GROUP_CHOW, 3, 1, 0, 6, 0, 1, CHOW_SUIT);
  // Without a place for the wild, the natural tiles come first and the wild fills the end:
  // 7,7,7,W15.
  AddMeldGroup(&r, GROUP_FOUR, 7, 0, 1, 6, 15, WILD_NONE, CHOW_SUIT);
  AddWildOnlyGroup(&r, GROUP_PAIR, 1, 1, 6, 15);
  // In this form the chow covers 31, 33 and 34; the wild at place 1 stands for 33.
  AddMeldGroup(&r, GROUP_CHOW, 31, 1, 0, 6, 0, 1, CHOW_WINDS_134);
  EXPECT_EQ(GroupsText(r), "chow[3,W6,5] four[7,7,7,W15] pair[W6,W15] chow[31,W6,34]");
  // One wild in the chow, one in the four, two in the pair and one in the wind chow make 5.
  EXPECT_EQ(CountWildSlots(&r), 5);
  EXPECT_EQ(CountKongGroups(&r), 1);
  // The chow 3-6-5 is no run when the wild is read as its own kind 6; the four of 7 with a 15 is
  // no four either.
  EXPECT_EQ(CheckWildGroups(&r, TileOfKind(6), TileOfKind(15), RULE_WILDS), 0);
  // This time the wilds of kind 6 stand exactly where a 6 belongs, in 4-5-6 and in the pair of 6,
  // so both groups hold up when read literally. The pung of 9 has no wild and does not add to the
  // 2.
  ClearWinRecord(&r);
  AddMeldGroup(&r, GROUP_CHOW, 4, 1, 0, 6, 0, 2, CHOW_SUIT);
  AddMeldGroup(&r, GROUP_PAIR, 6, 1, 0, 6, 0, WILD_NONE, CHOW_SUIT);
  AddMeldGroup(&r, GROUP_PUNG, 9, 0, 0, 6, 0, WILD_NONE, CHOW_SUIT);
  EXPECT_EQ(CheckWildGroups(&r, TileOfKind(6), -1, RULE_WILDS), 2);

  WinRecord a, b;
  ClearWinRecord(&a);
  ClearWinRecord(&b);
  a.shapeBits = 0x10;
  b.shapeBits = 0x20;
  b.patternBits = 0x100;
  b.flags[1] = 4;
  a.counters[0][0] = 3;
  b.counters[0][0] = 4;
  b.counters[1][31] = 7;
  b.groupCount = 3;
  // The merge goes into the first record: bits are combined, 0x10 with 0x20 giving 0x30, and
  // counters are added, 3 + 4 = 7.
  MergeWinRecords(&a, &b);
  EXPECT_EQ(a.shapeBits, 0x30);
  EXPECT_EQ(a.patternBits, 0x100);
  EXPECT_EQ(a.flags[1], 4);
  EXPECT_EQ(a.counters[0][0], 7);
  EXPECT_EQ(a.counters[1][31], 7);
  EXPECT_EQ(a.groupCount, 0);  // groups are not merged

  // sa and sb receive what is taken, wa and wb are the stock. The calls below build on one another
  // through these four variables, so their order matters.
  std::int32_t sa = 0, sb = 0, wa = 2, wb = 1;
  // Five are wanted but only 2 + 1 are in stock: the call hands over what there is and reports 3.
  // RestoreWildCounts then undoes it from the amounts taken.
  EXPECT_EQ(TakeWilds(&sa, &sb, &wa, &wb, 5), 3);
  EXPECT_EQ(sa, 2);
  EXPECT_EQ(sb, 1);
  EXPECT_EQ(RestoreWildCounts(sa, sb, &wa, &wb), 1);
  EXPECT_EQ(wa, 2);
  // The last two arguments are the values to return for either stock. With 2 and 1 left the second
  // stock goes first, giving -15; once it is empty, the first one answers -6.
  EXPECT_EQ(TakeOneWild(&wa, &wb, -6, -15), -15);  // the smaller non-empty count first
  EXPECT_EQ(TakeOneWild(&wa, &wb, -6, -15), -6);
  wa = wb = 0;
  EXPECT_EQ(TakeOneWild(&wa, &wb, -6, -15), 0);
  EXPECT_EQ(SumWildCounts(2, 3), 5);
  // A negative count voids the whole sum; the result is not 3 - 1 = 2.
  EXPECT_EQ(SumWildCounts(-1, 3), 0);
  mjtest::CountTable f = Counts({41, 41, 56, 3});
  EXPECT_EQ(CountFlowers(f.data(), -1, -1, 0), 3);
  // Alive until the end of the test, so a check added below this line would run under the game's
  // hooks, where kinds 41 and 56 are no flowers.
  ScopedRuleHooks game(GameRuleHooks());
  EXPECT_EQ(CountFlowers(f.data(), -1, -1, 0), 0);
}

// A group's tiles are taken all or none: a group that is missing a tile leaves the counts as they
// were, also when the missing tile repeats a kind taken before it.
TEST(Decompose, TakeKindsTakesAGroupWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::vector<int> hand, group;
    bool taken;
  };
  // In the last row the 5 is present and only 64 lies outside the table, so the 5 must still be
  // there afterwards.
  const Case cases[] = {
      {"pung there", {5, 5, 5, 7}, {5, 5, 5}, true},
      {"pung short of its third", {5, 5, 7}, {5, 5, 5}, false},
      {"pair short of its second", {31, 32}, {31, 31}, false},
      {"chow short of its last", {1, 2, 2}, {1, 2, 3}, false},
      {"chow short of its first", {2, 3}, {1, 2, 3}, false},
      {"honour chow there", {31, 32, 34}, {31, 32, 34}, true},
      {"kind outside the table", {5}, {5, 64}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mjtest::CountTable before = Counts(c.hand);
    mjtest::CountTable counts = before;
    EXPECT_EQ(TakeKinds(counts.data(), c.group), c.taken);
    mjtest::CountTable expected = before;
    // The whole table is compared, not only the group's kinds, so a change to an unrelated count
    // fails as well.
    if (c.taken)
      for (int kind : c.group) --expected[kind];
    EXPECT_EQ(counts, expected);
  }
}

// Every one-suit hand of up to 14 tiles: the search agrees with an independent enumeration of all
// sets of melds (pung, chow, four of a kind) with at most one pair.
TEST(Decompose, AgreesWithBruteForceOnOneSuit) {
  // Packs the nine counts into one number, as base-5 digits with the lowest rank last. Counts run
  // from 0 to 4, so different hands get different codes: three of the lowest rank give 3, one of
  // the next gives 5. The largest code stays below 5^9 = 1,953,125 and fits an int.
  auto encode = [](const int* c) {
    int code = 0;
    for (int i = 8; i >= 0; --i) code = code * 5 + c[i];
    return code;
  };
  std::unordered_set<int> winning;
  // Ranks here are 0 to 8, one below the tile kinds. For a size of 3 the fourth entry is filler
  // that the loops do not read.
  struct Group {
    int kinds[4];
    int size;
  };
  std::vector<Group> groups;
  for (int r = 0; r < 9; ++r) groups.push_back({{r, r, r, 0}, 3});
  for (int r = 0; r < 9; ++r) groups.push_back({{r, r, r, r}, 4});
  for (int r = 0; r < 7; ++r) groups.push_back({{r, r + 1, r + 2, 0}, 3});
  int c[9] = {};
  // Depth-first walk over sets of melds. Passing g on, not g + 1, lets a meld repeat, while
  // starting at from keeps one set from being visited in several orders. The counts in c are
  // shared by the recursion, so each level must leave them as it found them.
  std::function<void(std::size_t, int)> build = [&](std::size_t from, int total) {
    winning.insert(encode(c));
    for (int pair = 0; pair < 9; ++pair) {  // the same melds plus one pair
      if (c[pair] + 2 <= 4 && total + 2 <= 14) {
        c[pair] += 2;
        winning.insert(encode(c));
        c[pair] -= 2;
      }
    }
    for (std::size_t g = from; g < groups.size(); ++g) {
      const Group& grp = groups[g];
      if (total + grp.size > 14) continue;
      bool fits = true;
      for (int i = 0; i < grp.size; ++i) {
        // The loop carries on past the limit of four on purpose: the undo loop below takes back
        // grp.size tiles without having to know where the meld stopped fitting.
        if (++c[grp.kinds[i]] > 4) fits = false;
      }
      if (fits) build(g, total + grp.size);
      for (int i = 0; i < grp.size; ++i) --c[grp.kinds[i]];
    }
  };
  build(0, 0);

  int hands = 0, wins = 0, mismatches = 0;
  int h[9] = {};
  // Walks through the hands rank by rank, with 0 to 4 copies of each, and compares at the bottom,
  // when h is complete. The winning set must have been built before this runs.
  std::function<void(int, int)> each = [&](int kind, int total) {
    if (kind == 9) {
      mjtest::CountTable counts{};
      for (int i = 0; i < 9; ++i) counts[static_cast<std::size_t>(i + 1)] = h[i];
      WinRecord record;
      const bool ours = DecomposeHand(counts.data(), 0, 0, -1, -1, 0, 0, 0, &record, 0) == 8;
      const bool brute = winning.count(encode(h)) != 0;
      ++hands;
      wins += brute;
      // Counts each disagreement but prints only the first five, so a broken search does not flood
      // the log.
      if (ours != brute && ++mismatches <= 5) {
        std::string text;
        for (int i = 0; i < 9; ++i) text += std::to_string(h[i]);
        ADD_FAILURE() << "counts " << text << ": search " << ours << ", enumeration " << brute;
      }
      return;
    }
    for (int n = 0; n <= 4 && total + n <= 14; ++n) {
      h[kind] = n;
      each(kind + 1, total + n);
    }
    h[kind] = 0;
  };
  each(0, 0);
  EXPECT_EQ(mismatches, 0);
  // Guards against empty agreement: zero mismatches would prove nothing if the walk had visited
  // few hands or found hardly a win.
  EXPECT_GT(wins, 1000);
  EXPECT_GT(hands, 100000);
}

}  // namespace
