// Time as the client sees it: a monotonic millisecond tick count that wraps like a 32-bit
// counter, and the local wall-clock time. Both come from one process-wide source that tests can
// replace with a FakeClock, so nothing that depends on time needs real waiting to be tested.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/types.h"

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;      // 1-12
  WORD wDayOfWeek = 0;  // 0 = Sunday
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

// Milliseconds of the monotonic clock, truncated to 32 bits: compare readings by unsigned
// subtraction, as they wrap after 49.7 days.
DWORD GetTickCount();
void GetLocalTime(SYSTEMTIME* out);
void Sleep(DWORD milliseconds);

namespace platform {

// Where the time comes from. The default reads the system clocks.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual std::uint64_t TickMs() = 0;
  virtual SYSTEMTIME LocalTime() = 0;
};

// A clock for tests: ticks and local time move only when told to. The local time is the
// calendar date it was set to plus the milliseconds advanced since then.
class FakeClock final : public TimeSource {
 public:
  FakeClock();
  std::uint64_t TickMs() override { return m_ticks.load(); }
  SYSTEMTIME LocalTime() override;

  void SetTicks(std::uint64_t ms) { m_ticks.store(ms); }
  void SetLocalTime(int year, int month, int day, int hour, int minute, int second);
  // Moves both the tick count and the local time forward.
  void Advance(std::uint64_t ms);

 private:
  std::atomic<std::uint64_t> m_ticks{0};
  std::atomic<std::int64_t> m_epochMs{0};
};

// Installs a time source for the life of the guard, restoring the previous one after.
class ScopedTimeSource {
 public:
  explicit ScopedTimeSource(TimeSource* source);
  ~ScopedTimeSource();
  ScopedTimeSource(const ScopedTimeSource&) = delete;
  ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;

 private:
  TimeSource* m_previous;
};

}  // namespace platform
