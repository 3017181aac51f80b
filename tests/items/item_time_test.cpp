// The answer time of an item: the clock rule, and the times a whole run writes when the clock
// moves between its keys.
#include "items/item_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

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

// The real program on a fake clock that the test moves while a key is awaited. Each key is
// read at the time set before it is typed, and the next item's wait starts at that time too.
TEST(ItemTime, AWholeRunTimesEveryItemByTheClockAcrossMidnight) {
  using namespace kvztest;
  std::vector<Item> items;
  for (const char* scale : {"4", "5", "6", "7"}) {
    items.push_back(numberedItem(static_cast<int>(items.size()) + 1, "Otázka", scale));
  }
  Workspace workspace;
  workspace.write(itemQuestionnaire("4", items));
  RunOptions options = inPlainTerminal();
  options.fakeClock = "2026-01-05 23:59:55";  // item 1 is shown at this time
  ProgramRun run(workspace, options);
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
  // Item times 8 (across midnight), 5, 12 and 3 seconds.
  const char* keyTimes[] = {"2026-01-06 00:00:03", "2026-01-06 00:00:08", "2026-01-06 00:00:20",
                            "2026-01-06 00:00:23"};
  for (int number = 1; number <= 4; ++number) {
    ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(number, items[number - 1]))));
    ASSERT_TRUE(run.waitUntilBlocked());
    run.setClock(keyTimes[number - 1]);
    run.type("1");
  }
  ASSERT_TRUE(run.waitFor("Test skončen"));
  run.type("\r");
  EXPECT_EQ(run.wait(), exitedWith(0));

  // The slowest answer (12 s, scale 6) and the second slowest (5 s, scale 5) leave their
  // scales, and their average share, 11 / 186 seconds, is 0.
  std::vector<std::string> seconds(28, "0");
  seconds[4 - 1] = "8";
  seconds[7 - 1] = "3";
  const std::vector<std::string> times = resultFields(workspace.read("NovJan.c%1"));
  EXPECT_EQ(firstOf(times, 28), seconds);
  ASSERT_EQ(times.size(), 37u);
  EXPECT_EQ(times[36], "11");  // the total
}

}  // namespace
