// The time of day.
//
//   const std::int32_t start = daySecondsNow();        // 0 to 86399
//   const std::int16_t reading = clockSecondsOf(start); // the 16-bit clock reading
#pragma once

#include <cstdint>

inline constexpr std::int32_t secondsPerDay = 86400;

// Seconds since local midnight, 0 to 86399, from the wall clock.
std::int32_t daySecondsNow();

// Seconds since midnight reduced modulo 65536 and read as a signed 16-bit number.
constexpr std::int16_t clockSecondsOf(std::int32_t daySeconds) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(daySeconds & 0xFFFF));
}
