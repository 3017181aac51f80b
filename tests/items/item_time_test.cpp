#include "items/item_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int32_t at(int hour, int minute, int second) {
  return hour * 3600 + minute * 60 + second;
}

struct ItemTimeCase {
  const char* name;
  std::int32_t shown;     // seconds since midnight when the item was shown
  std::int32_t answered;  // seconds since midnight at the key
  std::int32_t seconds;   // expected item time
};

// Within a day the item time is the 16-bit clock difference; across midnight it is the time
// that passed.
const ItemTimeCase itemTimeCases[] = {
    {"across the 16-bit wrap at 18:12:16", at(18, 12, 10), at(18, 12, 20), 10},
    {"across midnight", at(23, 59, 58), at(0, 0, 3), 5},
    {"same clock second", at(10, 0, 0), at(10, 0, 0), 0},
    {"one second", at(0, 0, 0), at(0, 0, 1), 1},
    {"wait of 32767 seconds", at(0, 0, 0), 32767, 32767},
    {"wait of 40000 seconds wraps", at(1, 0, 0), at(1, 0, 0) + 40000, -25536},
    {"wait of 40000 seconds across midnight wraps", at(20, 0, 0), at(20, 0, 0) + 40000 - 86400,
     -25536},
};

TEST(ItemTime, FollowsTheClockRule) {
  for (const ItemTimeCase& c : itemTimeCases) {
    EXPECT_EQ(itemTimeOf(c.shown, c.answered), c.seconds) << c.name;
  }
}

TEST(ItemTime, EqualsThe16BitClockDifferenceWithinADay) {
  // Every pair of readings of one day, on a coarse grid plus the edges of the 16-bit wrap.
  const std::int32_t points[] = {0, 1, 32767, 32768, 65535, 65536, 65537, 86399};
  for (std::int32_t shown : points) {
    for (std::int32_t answered : points) {
      if (answered < shown) continue;
      const auto clockDifference = static_cast<std::int16_t>(
          static_cast<std::uint16_t>(clockSecondsOf(answered) - clockSecondsOf(shown)));
      EXPECT_EQ(itemTimeOf(shown, answered), clockDifference) << shown << " to " << answered;
    }
  }
}

}  // namespace
