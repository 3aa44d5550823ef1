#include "platform/base/clock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeClockDrivesTicksAndLocalTime) {
  platform::FakeClock fake;
  fake.SetTicks(0xFFFFFFF0u);
  fake.SetLocalTime(2011, 12, 31, 23, 59, 59);
  {
    platform::ScopedTimeSource scope(&fake);
    const DWORD before = GetTickCount();
    EXPECT_EQ(before, 0xFFFFFFF0u);
    fake.Advance(1001);
    EXPECT_EQ(GetTickCount(), 1001u - 0x10u);  // wraps like a 32-bit counter
    EXPECT_EQ(GetTickCount() - before, 1001u);

    SYSTEMTIME t;
    GetLocalTime(&t);
    EXPECT_EQ(t.wYear, 2012);
    EXPECT_EQ(t.wMonth, 1);
    EXPECT_EQ(t.wDay, 1);
    EXPECT_EQ(t.wHour, 0);
    EXPECT_EQ(t.wMinute, 0);
    EXPECT_EQ(t.wSecond, 0);
    EXPECT_EQ(t.wMilliseconds, 1);
    EXPECT_EQ(t.wDayOfWeek, 0);  // a Sunday
  }
  // The system clock is back: it moves and gives a plausible date.
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2024);
}
