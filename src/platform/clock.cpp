#include "platform/clock.h"

#include <signal.h>
#include <time.h>

namespace {

// The offset the latest local-time conversion found, for readings taken in a signal handler.
volatile sig_atomic_t lastUtcOffsetSeconds = 0;

std::int64_t millisecondsOf(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

}  // namespace

WallTime wallTimeNow() {
  // The local wall clock: answer times are whole seconds of the time of day.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  WallTime reading;
  reading.unixMilliseconds = millisecondsOf(now);
  struct tm local {};
  if (localtime_r(&now.tv_sec, &local) == nullptr) return reading;
  // A leap second (tm_sec 60) counts as the last second of its minute.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  reading.daySeconds = local.tm_hour * 3600 + local.tm_min * 60 + second;
  reading.utcOffsetSeconds = static_cast<std::int32_t>(local.tm_gmtoff);
  lastUtcOffsetSeconds = reading.utcOffsetSeconds;
  return reading;
}

WallTime wallTimeNowInLastZone() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  WallTime reading;
  reading.unixMilliseconds = millisecondsOf(now);
  reading.utcOffsetSeconds = lastUtcOffsetSeconds;
  std::int64_t local = static_cast<std::int64_t>(now.tv_sec) + reading.utcOffsetSeconds;
  local %= secondsPerDay;
  if (local < 0) local += secondsPerDay;
  reading.daySeconds = static_cast<std::int32_t>(local);
  return reading;
}

std::int64_t monotonicMillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return millisecondsOf(now);
}
