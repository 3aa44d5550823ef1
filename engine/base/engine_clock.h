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
  // 1 (the game's mode, and the default): the host view drives frames from a 1 ms window timer
  // and the Applies run inside the frame gate. 0: from a 5 ms timer callback that runs the due
  // Applies first on every tick, before the commands.
  static int IsTickCountMode() { return s_tickCountMode; }
  // Chooses the mode for hosts that start afterwards; nothing in the game changes it.
  static void SetTickCountMode(int on) { s_tickCountMode = on ? 1 : 0; }

 private:
  std::uint32_t m_now = 0;
  static inline int s_tickCountMode = 1;
};
