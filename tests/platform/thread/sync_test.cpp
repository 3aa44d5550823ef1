/*
 * Pins down what events, threads, locks and the interlocked calls answer to their callers. Waits
 * with a zero timeout read an event's state without blocking, while the ten-second ones turn a
 * lost wake-up into a failure. Threads are joined before the counters they write are read.
 */
#include "platform/thread/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

TEST(Event, ManualResetStaysSetForEveryWaiter) {
  CEvent e(true, false);
  EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
  e.Set();
  EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
  e.Reset();
  EXPECT_EQ(e.Wait(1), WAIT_TIMEOUT);
}

TEST(Event, AutoResetLetsOneWaiterThrough) {
  CEvent e(false, true);
  EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
  EXPECT_FALSE(e.IsSet());
}

TEST(Event, WakesAWaiterOnAnotherThread) {
  // Declared before the worker, which holds them by reference, so they outlive it even when the
  // assertion below returns early.
  CEvent ready(true), go(false);
  std::atomic<int> seen{0};
  CThread worker([&] {
    ready.Set();
    if (go.Wait(10000) == WAIT_OBJECT_0) seen = 1;
  });
  ASSERT_EQ(ready.Wait(10000), WAIT_OBJECT_0);
  go.Set();
  worker.Join();
  EXPECT_EQ(seen.load(), 1);
  EXPECT_FALSE(worker.IsRunning());
}

TEST(Thread, JoinedByItsDestructorAndNotStartedTwice) {
  std::atomic<int> runs{0};
  {
    CThread t([&] { ++runs; });
    EXPECT_FALSE(t.Start([&] { ++runs; }));
  }
  EXPECT_EQ(runs.load(), 1);
  CThread idle;
  idle.Join();  // nothing to join: no harm
  EXPECT_FALSE(idle.Start(nullptr));
}

TEST(CriticalSection, ReentrantAndExclusive) {
  CCriticalSection cs;
  {
    CSectionLock outer(cs);
    CSectionLock inner(cs);  // the holder may enter again
  }
  long counter = 0;
  std::vector<std::unique_ptr<CThread>> threads;
  for (int t = 0; t < 4; ++t) {
    threads.push_back(std::make_unique<CThread>([&] {
      for (int i = 0; i < 10000; ++i) {
        CSectionLock lock(cs);
        ++counter;
      }
    }));
  }
  // Destroying the thread objects joins them, so the plain counter can be read without the lock.
  threads.clear();
  EXPECT_EQ(counter, 40000);
}

TEST(Interlocked, CountersAnswerNewAndOldValues) {
  std::atomic<LONG> v{5};
  EXPECT_EQ(InterlockedIncrement(v), 6);
  EXPECT_EQ(InterlockedDecrement(v), 5);
  EXPECT_EQ(InterlockedExchange(v, 9), 5);
  // The new value comes before the expected one: 8 is compared with the stored 9, and 1 is not
  // written.
  EXPECT_EQ(InterlockedCompareExchange(v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(v.load(), 9);
  EXPECT_EQ(InterlockedCompareExchange(v, 1, 9), 9);
  EXPECT_EQ(v.load(), 1);
}
