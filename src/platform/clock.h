// The clocks: the time of day (answer times are whole seconds of it), the wall-clock time
// with its zone (for the journal), and a monotonic clock in milliseconds.
//
//   const WallTime now = wallTimeNow();                        // now.daySeconds: 0 to 86399
//   const std::int16_t reading = clockSecondsOf(now.daySeconds); // the 16-bit clock reading
#pragma once

#include <cstdint>

inline constexpr std::int32_t secondsPerDay = 86400;

// One reading of the wall clock.
struct WallTime {
  std::int64_t unixMilliseconds = 0;  // milliseconds since 1970-01-01 00:00 UTC
  std::int32_t utcOffsetSeconds = 0;  // the local zone's offset from UTC at that moment
  std::int32_t daySeconds = 0;        // seconds since local midnight, 0 to 86399
};

// The wall clock now, in the local zone.
WallTime wallTimeNow();

// The wall clock now with the zone offset of the latest wallTimeNow (UTC before the first):
// async-signal-safe, for what a signal handler records.
WallTime wallTimeNowInLastZone();

// Milliseconds of a clock that never goes back, from an arbitrary start.
std::int64_t monotonicMillisecondsNow();

// Seconds since midnight reduced modulo 65536 and read as a signed 16-bit number.
constexpr std::int16_t clockSecondsOf(std::int32_t daySeconds) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(daySeconds & 0xFFFF));
}
