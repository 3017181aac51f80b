#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <ostream>

namespace {

struct ClockCase {
  int hour, minute, second;
  int expected;
};

void PrintTo(const ClockCase& c, std::ostream* out) {
  *out << c.hour << ':' << c.minute << ':' << c.second;
}

class ClockSecondsTest : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockSecondsTest, WrapsTheSecondsOfTheDayToSixteenBits) {
  const ClockCase& c = GetParam();
  EXPECT_EQ(clockSecondsOf(c.hour * 3600 + c.minute * 60 + c.second), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Times, ClockSecondsTest,
                         testing::Values(ClockCase{0, 0, 0, 0}, ClockCase{9, 6, 7, 32767},
                                         ClockCase{9, 6, 8, -32768}, ClockCase{18, 12, 15, -1},
                                         ClockCase{18, 12, 16, 0}, ClockCase{23, 59, 59, 20863}));

// Read from the same clock as wallTimeNow: time() reads a coarser one that may still be in the
// second before.
int localDaySeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

TEST(WallTimeNowTest, IsTheLocalTimeOfDayWithItsZone) {
  // A different time zone moves the wall clock but not the monotonic one.
  setenv("TZ", "UTC-5", 1);
  tzset();
  const int before = localDaySeconds();
  const WallTime reading = wallTimeNow();
  const int now = reading.daySeconds;
  const int after = localDaySeconds();
  EXPECT_EQ(reading.utcOffsetSeconds, 5 * 3600);
  unsetenv("TZ");
  tzset();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, secondsPerDay);
  // Allow for a tick of the clock, including one across midnight.
  EXPECT_TRUE((now >= before && now <= after) || after < before) << before << " " << now;
}

}  // namespace
