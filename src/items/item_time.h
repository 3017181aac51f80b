// The answer time of an item from the two clock readings of its wait.
#pragma once

#include <cstdint>

#include "platform/clock.h"

// Seconds from the display (`startDaySeconds`) to the key (`keyDaySeconds`), both in seconds
// since midnight. The difference is taken modulo one day, so a wait across midnight counts the
// seconds that passed, and the result is then read as a signed 16-bit number and widened: within
// one day this is the 16-bit clock difference, and a wait of 32768 seconds or more wraps.
constexpr std::int32_t itemTimeOf(std::int32_t startDaySeconds, std::int32_t keyDaySeconds) {
  std::int32_t passed = (keyDaySeconds - startDaySeconds) % secondsPerDay;
  if (passed < 0) passed += secondsPerDay;
  return clockSecondsOf(passed);
}
