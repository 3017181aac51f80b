#include "results/result_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "support/child_process.h"
#include "support/screens.h"

namespace {

using namespace kvztest;

const std::vector<int> scores = {6, -100, 7, 6, 4, 7, 5, 5, 4, 6, 5, 6, 5, 4,
                                 6, 5,    5, 1, 0, 2, 3, 0, 1, 0, 0, 1, 0, 0};
const std::vector<int> times = {40, 35,    1000, 38, 10000, 41, 39, 37, 40, 38, 36, 39, 37, 38,
                                36, -1000, 0,    5,  3,     -7, 4,  2,  5,  3,  4,  6,  3,  2};

void showResults() {
  startConsole();
  RunRecord record;
  setStartupValues(record);
  for (int slot = 1; slot <= maxScale; ++slot) {
    record.scaleScores[slot] = static_cast<std::int16_t>(scores[slot - 1]);
    record.scaleSeconds[slot] = times[slot - 1];
  }
  record.scaleScores[0] = 77;  // slot 0 is shown nowhere
  record.scaleSeconds[0] = 77;
  beginResultScreen(record);
  finishResultScreen(record);
}

// The closing sequence's screen as it reaches a redirected standard output. -100 stands right
// against its left neighbour, and 10000 and -1000 push the rest of their row to the right.
TEST(ResultScreen, BarLineThenProfileByteForByteAndOneLineOfInput) {
  const std::string screen = resultScreen(scores, times);
  ASSERT_NE(screen.find("          6-100   7"), std::string::npos);
  ASSERT_NE(screen.find(" sec.    40  351000  3810000  41"), std::string::npos);
  // Any line ends the wait; what is typed after it is never read.
  ChildOptions options;
  options.input = "thanks\nmore\n";
  const ChildOutcome child = runInChild(showResults, options);
  EXPECT_EQ(child.status, exitedWith(childReturnedStatus));
  EXPECT_EQ(child.output, screen);
}

TEST(ResultScreen, EndedInputEndsTheWaitAtOnce) {
  ChildOptions options;
  options.input = "";
  const ChildOutcome child = runInChild(showResults, options);
  EXPECT_EQ(child.status, exitedWith(childReturnedStatus));
  EXPECT_EQ(child.output, resultScreen(scores, times));
}

}  // namespace
