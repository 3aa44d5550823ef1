// Small helpers shared by the tile rules, the table rules and the table game: random numbers and
// dice from one process-wide generator, permutations, elapsed time, the level table, lists of ids
// (-1 marks an empty place) and the order in which tiles are taken from the tail of the wall.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/types.h"

// Random numbers. One generator serves the whole process: it is seeded once from the clock on
// first use, or by SeedRandom, and never reseeded behind the caller's back, so calls within the
// same second still differ and tests get repeatable sequences.
void SeedRandom(std::uint32_t seed);
// A value 0..n-1; 0 when n is not positive.
int RandomBelow(int n);
// A value low..high; high when low equals high (the generator is not touched). A reversed
// range is read with its ends swapped.
int RandomInRange(int low, int high);
// Two dice 1-6; returns 1. The seed that once made calls within one second differ is not needed
// by the single generator and is ignored.
int RollDicePair(int* die1, int* die2, int seed);
// Inserts the numbers 0..n-1 in random order at positions 0..n-1 of the array; entries it held
// before move behind them. The seed is ignored as above; returns 1.
int RandomPermutation(std::vector<std::int32_t>& list, int n, int seed);

// Seconds and minutes since the start tick (unsigned tick arithmetic, so the 49.7-day wrap does
// no harm); seconds above the limit count as 0. A start tick of 0 writes 0 twice and returns 0.
int ElapsedSeconds(DWORD startTick, int* seconds, int* minutes, int limit);

// Levels: 20 ascending thresholds and the value of each level.
inline constexpr int LEVEL_COUNT = 20;
extern const std::uint32_t LEVEL_THRESHOLDS[LEVEL_COUNT];
extern const std::int32_t LEVEL_VALUES[LEVEL_COUNT];
// 0 for a value below 1, else the highest level whose threshold x unit the value reaches
// (64-bit arithmetic).
int LevelOf(std::int64_t value, std::int64_t unit);
// The level value of the smallest entry's level; below length 2 the first entry is used. The
// second argument is not read.
int LevelValueOfMinimum(const std::int32_t* list, int unused, int length, std::int64_t unit);
// p x (multiplier / 10 + 1), p the largest power of two not above max(smallest entry, 100) / 100.
std::int64_t StakeFactor(const std::int32_t* list, int multiplier, int length);

// Id and flag lists.
void FillMinusOne(std::int32_t* list, int n);
void ClearFourIds(std::int32_t* list);
int CountValidIds(const std::int32_t* list, int n);
std::int64_t SumInts(const std::int32_t* list, int n);
int AllDistinct(const std::int32_t* list, int n);
int ContainsId(const std::int32_t* list, int n, std::int32_t id);
int ContainsAllIds(const std::int32_t* a, int lengthA, const std::int32_t* b, int lengthB);
int SameIdSet(const std::int32_t* a, int lengthA, const std::int32_t* b, int lengthB);
int AllHaveBits(const std::int32_t* list, int n, std::uint32_t mask);
int AnyHasBits(const std::int32_t* list, int n, std::uint32_t mask);
int AllHaveBit2(const std::int32_t* list, int n);
int AllHaveBit4(const std::int32_t* list, int n);
int AllHaveBit4000(const std::int32_t* list, int n);

// The wall position of the next tile taken from the tail, stack by stack backwards from start
// (the lower place of each stack first). The counter counts tail tiles taken; a position equal
// to the skip position is stepped over (skipped set to 1, counter advanced once more). The result
// always lies inside the wall, 0..wallSize-1; -1 when the wall has no size.
int WallTailIndex(int start, int skip, int wallSize, int* counter, int* skipped);
