// The engine's millisecond clock: the tick count, read once per step and remembered, so every
// part of a frame sees the same time. Readings wrap like the tick count: compare them by
// unsigned subtraction.
#pragma once

#include <cstdint>

class EngineClock {
 public:
  // Reads the tick count, remembers it and returns it.
  std::uint32_t Update();
  // The reading of the last Update; no new reading.
  std::uint32_t Now() const { return m_now; }
  // The clock always runs on the tick count, so the host view drives frames from a 1 ms timer.
  static int IsTickCountMode() { return 1; }

 private:
  std::uint32_t m_now = 0;
};
