/*
 * Draws random values from one mutex-guarded generator and supplies the small calculations the
 * tables need: elapsed time, level and stake look-ups, tests on id lists and positions at the tail
 * of the wall. Dice, ranges and permutations reach the generator through NextRandom, which locks
 * for a single draw, so the draws of concurrent callers may interleave. The other functions keep
 * no state of their own; the progress of tail drawing, for example, lives in the counter the
 * caller passes to WallTailIndex.
 */
#include "mjrules/table_helpers.h"

#include <climits>
#include <ctime>
#include <mutex>
#include <random>

#include "net/base/zfk_util.h"
#include "platform/base/clock.h"

namespace {

struct RandomState {
  std::mutex lock;
  std::mt19937 engine;
  bool seeded = false;
};

// The function-local static is built on the first call, so a draw made while other globals are
// still being initialised finds a working generator.
RandomState& Random() {
  static RandomState state;
  return state;
}

// The next raw value of the process generator, seeding it from the clock on first use.
std::uint32_t NextRandom() {
  RandomState& r = Random();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!r.seeded) {
    // The tick's low 16 bits land in the upper half of the seed, so two starts within one clock
    // second normally get different seeds.
    r.engine.seed(static_cast<std::uint32_t>(std::time(nullptr)) ^ (GetTickCount() << 16));
    r.seeded = true;
  }
  return static_cast<std::uint32_t>(r.engine());
}

}  // namespace

void SeedRandom(std::uint32_t seed) {
  RandomState& r = Random();
  std::lock_guard<std::mutex> guard(r.lock);
  r.engine.seed(seed);
  // Marking the generator as seeded keeps the first NextRandom from replacing this seed with one
  // from the clock.
  r.seeded = true;
}

int RandomBelow(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(NextRandom() % static_cast<std::uint32_t>(n));
}

int RandomInRange(int low, int high) {
  if (low == high) return high;
  if (high < low) std::swap(low, high);
  // The span may exceed the int range (e.g. INT_MIN..INT_MAX): work in 64 bits.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
  // From -2 to 3 the span is 6, so 0 to 5 is added to -2. For the whole int range the span is
  // 2^32, which 32 bits would turn into a division by 0.
  return static_cast<int>(low + static_cast<std::int64_t>(NextRandom() % span));
}

int RollDicePair(int* die1, int* die2, int) {
  const int a = static_cast<int>(NextRandom() % 6) + 1;
  const int b = static_cast<int>(NextRandom() % 6) + 1;
  if (die1) *die1 = a;
  if (die2) *die2 = b;
  return 1;
}

int RandomPermutation(std::vector<std::int32_t>& list, int n, int) {
  if (n <= 0) return 1;
  std::vector<std::int32_t> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  // Fisher-Yates: every order equally likely, in n draws.
  for (int i = n - 1; i > 0; --i) {
    // j may equal i, which lets an entry keep its place; without that, some orders could not
    // occur.
    const int j = static_cast<int>(NextRandom() % static_cast<std::uint32_t>(i + 1));
    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
  }
  list.insert(list.begin(), order.begin(), order.end());
  return 1;
}

int ElapsedSeconds(DWORD startTick, int* seconds, int* minutes, int limit) {
  if (startTick == 0) {
    if (seconds) *seconds = 0;
    if (minutes) *minutes = 0;
    return 0;
  }
  DWORD s = (GetTickCount() - startTick) / 1000u;
  // An overrun reads like a fresh start and still returns 1: with a limit of 20, 20999 ms give 20
  // and 21000 ms give 0.
  if (static_cast<std::int64_t>(s) > limit) s = 0;
  if (seconds) *seconds = static_cast<int>(s);
  if (minutes) *minutes = static_cast<int>(s / 60u);
  return 1;
}

const std::uint32_t LEVEL_THRESHOLDS[LEVEL_COUNT] = {0,     10,    30,    60,    100,   200,  400,
                                                     640,   920,   1240,  2140,  4640,  7390, 10390,
                                                     13640, 20640, 35640, 51640, 68640, 86640};
const std::int32_t LEVEL_VALUES[LEVEL_COUNT] = {1,  2,  3,  4,  5,  10,  12,  14,  16,  18,
                                                50, 55, 60, 65, 70, 150, 160, 170, 180, 190};

int LevelOf(std::int64_t value, std::int64_t unit) {
  if (value < 1) return 0;
  // Thresholds are at most 86640, so any unit within +-2^40 keeps the product inside 64 bits.
  if (unit > (std::int64_t{1} << 40)) unit = std::int64_t{1} << 40;
  if (unit < -(std::int64_t{1} << 40)) unit = -(std::int64_t{1} << 40);
  // Searching from the top finds the highest level first: value 250 with unit 2 misses 200 x 2 but
  // reaches 100 x 2, so the level is 4. A unit of 0 or less makes each product at most 0 and gives
  // level 19.
  for (int i = LEVEL_COUNT - 1; i >= 0; --i) {
    if (value >= static_cast<std::int64_t>(LEVEL_THRESHOLDS[i]) * unit) return i;
  }
  return 0;
}

namespace {
std::int32_t SmallestEntry(const std::int32_t* list, int length) {
  // The first entry is read before the length is looked at, so the list must hold at least one.
  std::int32_t m = list[0];
  for (int i = 1; i < length; ++i) {
    if (list[i] < m) m = list[i];
  }
  return m;
}
}  // namespace

int LevelValueOfMinimum(const std::int32_t* list, int, int length, std::int64_t unit) {
  if (!list) return LEVEL_VALUES[0];
  return LEVEL_VALUES[LevelOf(SmallestEntry(list, length), unit)];
}

std::int64_t StakeFactor(const std::int32_t* list, int multiplier, int length) {
  const std::int64_t m = list ? SmallestEntry(list, length) : 0;
  // The floor of 100 keeps x at 1 or more, also for a null list. A smallest entry of 950 gives x =
  // 9 and p = 8; multiplier 25 then makes the factor 8 x 3 = 24.
  const std::int64_t x = (m > 100 ? m : 100) / 100;
  int log2 = 0;
  while ((x >> (log2 + 1)) != 0) ++log2;
  const std::int64_t p = DwordPow2(log2);
  return p * (static_cast<std::int64_t>(multiplier) / 10 + 1);
}

void FillMinusOne(std::int32_t* list, int n) {
  for (int i = 0; i < n; ++i) list[i] = -1;
}

void ClearFourIds(std::int32_t* list) { FillMinusOne(list, 4); }

int CountValidIds(const std::int32_t* list, int n) {
  int valid = 0;
  for (int i = 0; i < n; ++i) valid += list[i] >= 0 ? 1 : 0;
  return valid;
}

std::int64_t SumInts(const std::int32_t* list, int n) {
  std::int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += list[i];
  return sum;
}

int AllDistinct(const std::int32_t* list, int n) {
  for (int i = 0; i < n; ++i) {
    // Empty places are passed over, so several -1 entries do not count as duplicates.
    if (list[i] == -1) continue;
    for (int j = i + 1; j < n; ++j) {
      if (list[j] == list[i]) return 0;
    }
  }
  return 1;
}

int ContainsId(const std::int32_t* list, int n, std::int32_t id) {
  if (id < 0) return 0;
  for (int i = 0; i < n; ++i) {
    if (list[i] != -1 && list[i] == id) return 1;
  }
  return 0;
}

int ContainsAllIds(const std::int32_t* a, int lengthA, const std::int32_t* b, int lengthB) {
  for (int i = 0; i < lengthB; ++i) {
    if (b[i] != -1 && !ContainsId(a, lengthA, b[i])) return 0;
  }
  return 1;
}

int SameIdSet(const std::int32_t* a, int lengthA, const std::int32_t* b, int lengthB) {
  if (lengthA != lengthB) return 0;
  // Only membership is compared, not how often an id occurs: {1, 1, 2} and {1, 2, 2} count as the
  // same set.
  return ContainsAllIds(a, lengthA, b, lengthB) && ContainsAllIds(b, lengthB, a, lengthA) ? 1 : 0;
}

int AllHaveBits(const std::int32_t* list, int n, std::uint32_t mask) {
  for (int i = 0; i < n; ++i) {
    if ((static_cast<std::uint32_t>(list[i]) & mask) != mask) return 0;
  }
  return 1;
}

int AnyHasBits(const std::int32_t* list, int n, std::uint32_t mask) {
  for (int i = 0; i < n; ++i) {
    if ((static_cast<std::uint32_t>(list[i]) & mask) == mask) return 1;
  }
  return 0;
}

int AllHaveBit2(const std::int32_t* list, int n) { return AllHaveBits(list, n, 2); }
int AllHaveBit4(const std::int32_t* list, int n) { return AllHaveBits(list, n, 4); }
int AllHaveBit4000(const std::int32_t* list, int n) { return AllHaveBits(list, n, 0x4000); }

int WallTailIndex(int start, int skip, int wallSize, int* counter, int* skipped) {
  if (skipped) *skipped = 0;
  if (wallSize <= 0) return -1;
  int local = 0;
  int& c = counter ? *counter : local;
  // Start 10 gives positions 8, 9, 6, 7 for counters 0 to 3: each pair moves back one stack, and
  // the odd draw takes the upper place.
  const std::int64_t pairs = c / 2, odd = c % 2;
  std::int64_t p = static_cast<std::int64_t>(start) - 2 - 2 * pairs + odd;
  // Any start or counter keeps the position inside the wall: reduce into 0..size-1.
  p %= wallSize;
  if (p < 0) p += wallSize;
  if (p == skip) {
    if (skipped) *skipped = 1;
    // With start 10, counter 0 and skip 8 the result is 9; the counter goes to 2, so the next call
    // continues at 6.
    p = (p + 1) % wallSize;
    if (c < INT_MAX) ++c;
  }
  if (c < INT_MAX) ++c;
  return static_cast<int>(p);
}
