#include "platform/clock.h"

#include <time.h>

std::int32_t daySecondsNow() {
  // The local wall clock: answer times are whole seconds of the time of day.
  const time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr) return 0;
  // A leap second (tm_sec 60) counts as the last second of its minute.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return local.tm_hour * 3600 + local.tm_min * 60 + second;
}
