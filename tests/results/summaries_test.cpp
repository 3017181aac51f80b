/*
 * Runs computeSummaries on a table of small records and checks the score in slot 17, the average,
 * the total, the speed class and the corrected scale times. Each case names the slots it fills,
 * and the test then compares the other slots as well, so a stray write fails too. The expected
 * figures depend on one another: the average comes from the corrected sum, goes back into two
 * scale times, and raises the total that decides the speed class.
 */
#include "results/summaries.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Slots = std::vector<std::pair<int, std::int32_t>>;

struct SummaryCase {
  const char* name;
  Slots scores;   // scaleScores before
  Slots seconds;  // scaleSeconds before
  // These times are taken off their scales and the average is added in their place. Scale 0 means
  // none was recorded, so slot 0 collects both averages, as in 24 + 24 = 48.
  std::int32_t slowestSeconds, slowestScale, secondSeconds, secondScale;
  std::int16_t expectedX;
  std::int16_t expectedAverage;
  // The sum of scales 1 to 16 after the deductions, plus twice the average, held in 16 bits. Scale
  // 17 is left out of the sum.
  std::int16_t expectedTotal;
  // 2 from a total of 700 upwards, otherwise 1; the averages already count, so a sum of 694 with
  // average 3 just gets there.
  std::int16_t expectedSpeedClass;
  Slots expectedSeconds;  // slots checked afterwards; every other slot must be unchanged
};

// In the worked example 600 + (400 - 90) + 300 = 1210. Divided by 186 that gives 6, and 1210 + 2 *
// 6 = 1222. Scale 3 ends at 310 + 6 = 316 and scale 17 at 120 - 60 + 6 = 66. The sum 185 gives
// average 0 and 4464 gives exactly 24, which together pin the divisor to 186.
const SummaryCase summaryCases[] = {
    {"worked example",
     {},
     {{1, 600}, {3, 400}, {5, 300}, {17, 120}},
     90,
     3,
     60,
     17,
     0,
     6,
     1222,
     2,
     {{1, 600}, {3, 316}, {5, 300}, {17, 66}}},
    {"X sums T1 to T11 without T4",
     {{18, 1},
      {19, 2},
      {20, 3},
      {21, 4},
      {22, 5},
      {23, 6},
      {24, 7},
      {25, 8},
      {26, 9},
      {27, 10},
      {28, 11}},
     {},
     0,
     0,
     0,
     0,
     62,
     0,
     0,
     1,
     {}},
    {"X adds on top of its own items and wraps at 16 bits",
     {{17, 32767}, {18, 1}},
     {},
     0,
     0,
     0,
     0,
     -32768,
     0,
     0,
     1,
     {}},
    {"total over 70000 seconds wraps to 4464",
     {},
     {{1, 35000}, {2, 35000}},
     0,
     0,
     0,
     0,
     0,
     24,
     4512,
     2,
     {{0, 48}, {1, 35000}, {2, 35000}}},
    {"negative total: average truncates toward zero",
     {},
     {{4, -400}},
     0,
     0,
     0,
     0,
     0,
     -2,
     -404,
     1,
     {{0, -4}, {4, -400}}},
    {"694 reaches 700: slow", {}, {{6, 694}}, 0, 0, 0, 0, 0, 3, 700, 2, {{0, 6}}},
    {"693 stays below 700: fast", {}, {{6, 693}}, 0, 0, 0, 0, 0, 3, 699, 1, {{0, 6}}},
    {"185: average 0, the statistics' times leave their scales",
     {},
     {{4, 135}, {9, 100}},
     30,
     4,
     20,
     9,
     0,
     0,
     185,
     1,
     {{4, 105}, {9, 80}}},
    {"both statistics on one scale",
     {},
     {{1, 500}, {2, 650}},
     90,
     1,
     60,
     1,
     0,
     5,
     1010,
     2,
     {{1, 360}, {2, 650}}},
    {"no items", {}, {}, 0, 0, 0, 0, 0, 0, 0, 1, {}},
};

// GoogleTest finds this overload by the argument's type and prints the case name in its messages
// instead of the raw bytes.
void PrintTo(const SummaryCase& c, std::ostream* out) {
  *out << c.name;
}

class SummaryTable : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTable, GivesTheFiguresOfTheCase) {
  const SummaryCase& c = GetParam();
  RunRecord record;
  setStartupValues(record);
  for (auto [slot, value] : c.scores) record.scaleScores[slot] = static_cast<std::int16_t>(value);
  for (auto [slot, value] : c.seconds) record.scaleSeconds[slot] = value;
  record.slowestSeconds = c.slowestSeconds;
  record.slowestScale = c.slowestScale;
  record.secondSeconds = c.secondSeconds;
  record.secondScale = c.secondScale;
  const auto scoresBefore = record.scaleScores;
  // Copied before the call and then overlaid with the case's expected slots, so the comparison
  // covers the whole array.
  auto expectedSeconds = record.scaleSeconds;
  for (auto [slot, value] : c.expectedSeconds) expectedSeconds[slot] = value;

  computeSummaries(record);

  EXPECT_EQ(record.scaleScores[17], c.expectedX);
  for (int slot = 0; slot <= maxScale; ++slot) {
    if (slot != 17) {
      EXPECT_EQ(record.scaleScores[slot], scoresBefore[slot]) << "score " << slot;
    }
  }
  EXPECT_EQ(record.averageSeconds, c.expectedAverage);
  EXPECT_EQ(record.totalSeconds, c.expectedTotal);
  EXPECT_EQ(record.speedClass, c.expectedSpeedClass);
  EXPECT_EQ(record.scaleSeconds, expectedSeconds);
}

INSTANTIATE_TEST_SUITE_P(Summaries, SummaryTable, testing::ValuesIn(summaryCases),
                         [](const testing::TestParamInfo<SummaryCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ within the suite, so two case names must not become equal
                             // here. The cast is needed because isalnum is undefined for negative
                             // char values.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

}  // namespace
