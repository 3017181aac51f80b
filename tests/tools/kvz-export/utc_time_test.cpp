// A journal's time read as its instant in UTC: the offset taken off in either direction, across
// midnight, the year's end and a leap day; texts that are no such time are none.
#include "utc_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvztest {
namespace {

struct InstantCase {
  std::string text;
  int year, month, day, hour, minute, second, millisecond;
  long long sinceEpoch;
};

TEST(UtcTime, TakesTheOffsetOffAcrossDaysAndYears) {
  const InstantCase cases[] = {
      {"1970-01-01T00:00:00.000+00:00", 1970, 1, 1, 0, 0, 0, 0, 0},
      {"2026-12-23T09:15:02.431+01:00", 2026, 12, 23, 8, 15, 2, 431, 1798013702431},
      {"2027-01-01T00:30:00.000+01:00", 2026, 12, 31, 23, 30, 0, 0, 1798759800000},
      {"2028-02-28T22:00:00.5-02:30", 2028, 2, 29, 0, 30, 0, 500, 1835397000500},
      {"1969-12-31T23:59:59.999Z", 1969, 12, 31, 23, 59, 59, 999, -1},
      {"2026-01-05 10:00:00+0545", 2026, 1, 5, 4, 15, 0, 0, 1767586500000},
  };
  for (const InstantCase& c : cases) {
    const auto time = utcTimeOf(c.text);
    ASSERT_TRUE(time) << c.text;
    EXPECT_EQ((std::vector<int>{time->year, time->month, time->day, time->hour, time->minute,
                                time->second, time->millisecond}),
              (std::vector<int>{c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond}))
        << c.text;
    EXPECT_EQ(time->sinceEpoch, c.sinceEpoch) << c.text;
  }
}

TEST(UtcTime, ATextThatIsNoTimeIsNone) {
  for (const std::string text :
       {"", "2026-12-23", "2026-12-23T09:15:02.431", "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z",
        "2026-12-23T24:00:00Z", "2026-12-23T09:15:02.+01:00", "2026-12-23T09:15:02Z trailing",
        "2026-12-23T09:15:02+1:00", "f-0123456789abcdef"}) {
    EXPECT_FALSE(utcTimeOf(text)) << text;
  }
}

}  // namespace
}  // namespace kvztest
