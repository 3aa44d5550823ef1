/*
 * Answers tick and local-time queries through one atomic pointer to the current time source, which
 * starts at a static object reading the system clocks. GetTickCount and GetLocalTime load that
 * pointer on each call, so a ScopedTimeSource redirects callers on every thread. Sleep bypasses it
 * and waits in real time even while a FakeClock is installed.
 */
#include "platform/base/clock.h"

#include <time.h>

#include <chrono>
#include <thread>

#include "platform/base/fake_time.h"

namespace platform {
namespace {

// struct tm counts years from 1900 and months from 0, so tm_year 100 with tm_mon 0 becomes 2000
// and 1; the weekday needs no shift.
SYSTEMTIME FromTm(const struct tm& t, int ms) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

class SystemTimeSource final : public TimeSource {
 public:
  std::uint64_t TickMs() override {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  }
  SYSTEMTIME LocalTime() override {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm t;
    localtime_r(&ts.tv_sec, &t);
    return FromTm(t, static_cast<int>(ts.tv_nsec / 1000000));
  }
};

SystemTimeSource g_systemSource;
std::atomic<TimeSource*> g_source{&g_systemSource};

}  // namespace

FakeClock::FakeClock() { SetLocalTime(2000, 1, 1, 0, 0, 0); }

void FakeClock::SetLocalTime(int year, int month, int day, int hour, int minute, int second) {
  // The weekday is not set here: LocalTime gets it from gmtime_r, which derives it from the stored
  // milliseconds.
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // The fake calendar has no time zone: it is kept and read back as UTC.
  m_epochMs.store(static_cast<std::int64_t>(timegm(&t)) * 1000);
}

SYSTEMTIME FakeClock::LocalTime() {
  const std::int64_t ms = m_epochMs.load();
  const time_t seconds = static_cast<time_t>(ms / 1000);
  struct tm t;
  gmtime_r(&seconds, &t);
  return FromTm(t, static_cast<int>(ms % 1000));
}

void FakeClock::Advance(std::uint64_t ms) {
  m_ticks.fetch_add(ms);
  m_epochMs.fetch_add(static_cast<std::int64_t>(ms));
}

bool IsSystemTimeSource() { return g_source.load() == &g_systemSource; }

// Tests the type, not one address, so any FakeClock counts; another kind of source answers false
// here and in IsSystemTimeSource.
bool IsFakeTimeSource() { return dynamic_cast<FakeClock*>(g_source.load()) != nullptr; }

// The pointer is not owned: source must be non-null and outlive the guard. Nested guards must end
// in reverse order, or an older source comes back too early.
ScopedTimeSource::ScopedTimeSource(TimeSource* source) : m_previous(g_source.exchange(source)) {}

ScopedTimeSource::~ScopedTimeSource() { g_source.store(m_previous); }

}  // namespace platform

DWORD GetTickCount() { return static_cast<DWORD>(platform::g_source.load()->TickMs()); }

void GetLocalTime(SYSTEMTIME* out) {
  if (out) *out = platform::g_source.load()->LocalTime();
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
