/*
 * Checks random draws, elapsed time, level thresholds, id lists and the tail index of the wall
 * against fixed answers. The random generator keeps its state between calls, so the tests that
 * draw from it call SeedRandom first. The clock test installs a fake clock for its own scope and
 * moves it by hand. The tests with many similar inputs run over rows of arguments and expected
 * answers and print the arguments when a row fails.
 */
#include "mjrules/table_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include "platform/base/clock.h"

namespace {

// A range of zero or negative size answers 0, because a remainder by such a size would be
// undefined or meaningless.
TEST(TableHelpers, RandomRangesNeverDivideByZero) {
  SeedRandom(1234);
  EXPECT_EQ(RandomBelow(0), 0);
  EXPECT_EQ(RandomBelow(-5), 0);
  EXPECT_EQ(RandomInRange(4, 4), 4);
  std::set<int> seen;
  // With 400 draws from four values, missing one of them is practically impossible, so the size
  // check at the end shows that the whole range is reached.
  for (int i = 0; i < 400; ++i) {
    const int v = RandomBelow(4);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    seen.insert(v);
    const int r = RandomInRange(7, 3);  // reversed: read as 3..7
    ASSERT_GE(r, 3);
    ASSERT_LE(r, 7);
    // This span holds 2^32 values, one more than an unsigned 32-bit number can express. Any int is
    // a correct answer, so the call only has to return.
    const int wide = RandomInRange(INT_MIN, INT_MAX);
    (void)wide;
    // Offset arithmetic at the top of int must not overflow: a wrapped result would be negative
    // and fall below INT_MAX - 1.
    const int edge = RandomInRange(INT_MAX - 1, INT_MAX);
    ASSERT_GE(edge, INT_MAX - 1);
  }
  EXPECT_EQ(seen.size(), 4u);  // calls in one second still differ
}

TEST(TableHelpers, SeededGeneratorRepeats) {
  // Each call consumes the same draws in the same order, eight numbers and then one dice pair, so
  // equal seeds must give equal lists.
  auto draw = [] {
    std::vector<int> v;
    for (int i = 0; i < 8; ++i) v.push_back(RandomBelow(1000));
    int d1 = 0, d2 = 0;
    EXPECT_EQ(RollDicePair(&d1, &d2, 3), 1);
    v.push_back(d1);
    v.push_back(d2);
    return v;
  };
  SeedRandom(99);
  const std::vector<int> a = draw();
  SeedRandom(99);
  EXPECT_EQ(draw(), a);
  // The third argument runs from 0 to 199 and must not push a die outside 1 to 6.
  for (int i = 0; i < 200; ++i) {
    int d1 = 0, d2 = 0;
    RollDicePair(&d1, &d2, i);
    ASSERT_TRUE(d1 >= 1 && d1 <= 6 && d2 >= 1 && d2 <= 6);
  }
}

TEST(TableHelpers, PermutationGoesInFrontOfOldEntries) {
  SeedRandom(7);
  std::vector<std::int32_t> list = {-5, -6};
  EXPECT_EQ(RandomPermutation(list, 136, 1), 1);
  ASSERT_EQ(list.size(), 138u);
  // Once sorted, the first 136 entries must read 0 to 135, which proves that each id occurs
  // exactly once, whatever order the shuffle chose.
  std::vector<std::int32_t> head(list.begin(), list.begin() + 136);
  std::sort(head.begin(), head.end());
  for (int i = 0; i < 136; ++i) ASSERT_EQ(head[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(list[136], -5);
  EXPECT_EQ(list[137], -6);
  std::vector<std::int32_t> empty;
  // A count of 0 still reports success and adds nothing.
  EXPECT_EQ(RandomPermutation(empty, 0, 0), 1);
  EXPECT_TRUE(empty.empty());
}

TEST(TableHelpers, ElapsedSecondsWithFakeClock) {
  platform::FakeClock clock;
  // The guard is declared after the clock and so is destroyed first; the installed pointer does
  // not outlive the clock.
  platform::ScopedTimeSource use(&clock);
  int s = -1, m = -1;
  // A start of 0 answers 0 and still writes both outputs, replacing the -1 values.
  EXPECT_EQ(ElapsedSeconds(0, &s, &m, 100), 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(m, 0);
  clock.SetTicks(1000);
  const DWORD start = GetTickCount();
  // 125000 ms is 125 seconds. The outputs are two readings of the same span, 125 seconds or 2
  // whole minutes, not minutes plus a remainder.
  clock.Advance(125000);
  EXPECT_EQ(ElapsedSeconds(start, &s, &m, 100), 1);
  EXPECT_EQ(s, 0);  // above the limit
  EXPECT_EQ(m, 0);
  EXPECT_EQ(ElapsedSeconds(start, &s, &m, 200), 1);
  EXPECT_EQ(s, 125);
  EXPECT_EQ(m, 2);
  // The limit itself still counts; one second above it does not.
  EXPECT_EQ(ElapsedSeconds(start, &s, &m, 125), 1);
  EXPECT_EQ(s, 125);
  EXPECT_EQ(ElapsedSeconds(start, &s, &m, 124), 1);
  EXPECT_EQ(s, 0);
  // Across the 32-bit wrap of the tick count.
  clock.SetTicks(0xFFFFFFFFull - 4999);
  // The start lies 5000 ticks before the wrap. After 65000 more the counter reads 60000, and only
  // unsigned 32-bit subtraction gets back to 65000 ms.
  const DWORD late = GetTickCount();
  clock.Advance(65000);
  EXPECT_EQ(ElapsedSeconds(late, &s, &m, 1000), 1);
  EXPECT_EQ(s, 65);
  EXPECT_EQ(m, 1);
}

TEST(TableHelpers, Levels) {
  struct Case {
    std::int64_t value, unit;
    int level;
  };
  // The first rows sit on both sides of a threshold: 9 is level 0 and 10 is level 1. The unit
  // scales the thresholds: 200 with unit 2 counts as 100, which is level 4.
  for (const Case& c : std::vector<Case>{{9, 1, 0},
                                         {10, 1, 1},
                                         {29, 1, 1},
                                         {30, 1, 2},
                                         {86639, 1, 18},
                                         {86640, 1, 19},
                                         {200, 2, 4},
                                         {0, 1, 0},
                                         {-5, 1, 0},
                                         {3000000000LL, 40000, 18},  // 68640 x 40000 needs 64 bits
                                         {3000000000LL, 1000000, 10},
                                         {INT64_MAX, INT64_MAX, 19}}) {
    EXPECT_EQ(LevelOf(c.value, c.unit), c.level) << c.value << " unit " << c.unit;
  }
  const std::int32_t list[] = {500, 40};
  // The smallest entry decides: 40 is level 2, whose value is 3, and the 500 has no effect.
  EXPECT_EQ(LevelValueOfMinimum(list, 0, 2, 1), 3);
  EXPECT_EQ(LevelValueOfMinimum(list, 0, 1, 1), 12);  // only the first entry: 500 is level 6
  const std::int32_t top[] = {100000};
  EXPECT_EQ(LevelValueOfMinimum(top, 0, 1, 1), 190);

  const std::int32_t s350[] = {350}, s90[] = {90}, big[] = {INT32_MAX, INT32_MAX};
  // The second argument contributes n / 10 + 1, so 25 gives 3, and the stake of 350 doubles that
  // to 6.
  EXPECT_EQ(StakeFactor(s350, 25, 1), 6);
  EXPECT_EQ(StakeFactor(s90, 0, 1), 1);
  // 2^24 times 214748365 is far beyond 32 bits, so the product must be formed in 64 bits.
  EXPECT_EQ(StakeFactor(big, INT32_MAX, 2), (std::int64_t{1} << 24) * (INT32_MAX / 10 + 1));
  const std::int32_t mixed[] = {1000, 250, 800};
  EXPECT_EQ(StakeFactor(mixed, 9, 3), 2);
}

TEST(TableHelpers, IdLists) {
  std::int32_t list[6] = {1, 2, 3, 4, 5, 6};
  // Counts of zero or less write nothing.
  FillMinusOne(list, 0);
  FillMinusOne(list, -3);
  EXPECT_EQ(list[0], 1);
  FillMinusOne(list, 2);
  EXPECT_EQ(list[1], -1);
  EXPECT_EQ(list[2], 3);
  ClearFourIds(list);
  EXPECT_EQ(list[3], -1);
  EXPECT_EQ(list[4], 5);

  const std::int32_t ids[] = {-1, 7, -3, 0, 7};
  // Id 0 is valid and duplicates count: 7, 0 and 7 make 3. SumInts below skips nothing, so the
  // negative entries lower its total from 14 to 10.
  EXPECT_EQ(CountValidIds(ids, 5), 3);
  EXPECT_EQ(CountValidIds(ids, 0), 0);
  EXPECT_EQ(SumInts(ids, 5), 10);
  EXPECT_EQ(SumInts(ids, -1), 0);
  const std::int32_t a1[] = {-1, -1, 5}, a2[] = {5, 7, 5};
  // Repeated -1 entries are empty places, not duplicates.
  EXPECT_EQ(AllDistinct(a1, 3), 1);
  EXPECT_EQ(AllDistinct(a2, 3), 0);
  EXPECT_EQ(AllDistinct(a2, 0), 1);
  EXPECT_EQ(ContainsId(ids, 5, 7), 1);
  // Searching for -1 fails although the list holds one, so an empty place cannot pass as a found
  // tile.
  EXPECT_EQ(ContainsId(ids, 5, -1), 0);
  EXPECT_EQ(ContainsId(ids, 5, 9), 0);
  EXPECT_EQ(ContainsId(ids, 0, 7), 0);

  const std::int32_t s1[] = {1, 2, -1}, s2[] = {2, 1, -1}, s3[] = {2, 1}, s4[] = {1, 3, -1};
  EXPECT_EQ(SameIdSet(s1, 3, s2, 3), 1);
  // The valid ids agree, but lists of different length are not the same set.
  EXPECT_EQ(SameIdSet(s1, 3, s3, 2), 0);
  EXPECT_EQ(SameIdSet(s1, 3, s4, 3), 0);
  EXPECT_EQ(ContainsAllIds(s1, 3, s3, 2), 1);
  EXPECT_EQ(ContainsAllIds(s1, 3, s4, 0), 1);
  EXPECT_EQ(ContainsAllIds(s1, 3, s4, 3), 0);

  const std::int32_t flags[] = {0x4006, 0x4002, 0x6};
  EXPECT_EQ(AllHaveBit2(flags, 3), 1);
  EXPECT_EQ(AllHaveBit4(flags, 3), 0);
  EXPECT_EQ(AllHaveBit4000(flags, 2), 1);
  // Over an empty list the "all" check answers 1 and the "any" check 0.
  EXPECT_EQ(AllHaveBits(flags, 0, 0xFF), 1);
  EXPECT_EQ(AnyHasBits(flags, 3, 0x4004), 1);
  EXPECT_EQ(AnyHasBits(flags, 3, 0x8), 0);
  EXPECT_EQ(AnyHasBits(flags, 0, 0), 0);
}

TEST(TableHelpers, WallTailIndex) {
  struct Case {
    int start, skip, size, counterIn;
    int index, counterOut, skipped;
  };
  // Tiles leave the tail in pairs: from start 10, counters 0 to 3 give 8, 9, 6 and 7. Counter 400
  // gives 10 - 2 - 400 = -392, which is 16 after adding three walls of 136.
  for (const Case& c : std::vector<Case>{
           {10, 200, 136, 0, 8, 1, 0},
           {10, 200, 136, 1, 9, 2, 0},
           {10, 200, 136, 2, 6, 3, 0},
           {10, 200, 136, 3, 7, 4, 0},
           {1, 200, 136, 0, 135, 1, 0},      // -1 wraps once
           {10, 8, 136, 0, 9, 2, 1},         // the skip position is stepped over
           {0, 135, 136, 1, 0, 3, 1},        // -1 -> 135 is skipped; 136 wraps to 0
           {10, 200, 136, 400, 16, 401, 0},  // a long tail goes round the ring
           {500, 200, 136, 0, 90, 1, 0},     // a start beyond the wall is reduced
           {-300, 200, 136, 0, 106, 1, 0},
           {10, 200, 0, 0, -1, 0, 0},  // no wall
       }) {
    // The value 7 shows that the call overwrites skipped, even when there is no wall.
    int counter = c.counterIn, skipped = 7;
    EXPECT_EQ(WallTailIndex(c.start, c.skip, c.size, &counter, &skipped), c.index)
        << c.start << "/" << c.skip << "/" << c.size << "/" << c.counterIn;
    EXPECT_EQ(counter, c.counterOut) << c.start << "/" << c.counterIn;
    EXPECT_EQ(skipped, c.skipped) << c.start << "/" << c.counterIn;
  }
  // Every index of a long run stays inside the wall.
  int counter = 0, skipped = 0;
  // The counter carries over from call to call, so this run goes round the 136 places several
  // times.
  for (int i = 0; i < 1000; ++i) {
    const int p = WallTailIndex(3, 50, 136, &counter, &skipped);
    ASSERT_GE(p, 0);
    ASSERT_LT(p, 136);
  }
  // The largest counter must not lead to a negative index.
  counter = INT_MAX;
  EXPECT_GE(WallTailIndex(3, -1, 136, &counter, &skipped), 0);
}

}  // namespace
