// Whether the process's time is a test's FakeClock (platform/base/clock.h installs it).
#pragma once

namespace platform {

// True while a FakeClock is the time source: waits that stand for real time passing (a
// synchronous sound) then return at once, as the fake time does not move with them.
bool IsFakeTimeSource();
// True while the time is the system's own clocks: a wait until a due time then wakes by itself
// when that time comes, whereas any other source (a test's) moves without waking anyone.
bool IsSystemTimeSource();

}  // namespace platform
