/*
 * Takes the tick count that Now repeats until the next Update.
 */
#include "engine/base/engine_clock.h"

#include "platform/base/clock.h"

std::uint32_t EngineClock::Update() {
  m_now = GetTickCount();
  return m_now;
}
