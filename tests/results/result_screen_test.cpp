#include "results/result_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "results_test_support.h"

namespace {

using results_test::runInChild;

constexpr std::int16_t scores[] = {6, -100, 7, 6, 4, 7, 5, 5, 4, 6, 5, 6, 5, 4,
                                   6, 5,    5, 1, 0, 2, 3, 0, 1, 0, 0, 1, 0, 0};
constexpr std::int32_t times[] = {40, 35,    1000, 38, 10000, 41, 39, 37, 40, 38, 36, 39, 37, 38,
                                  36, -1000, 0,    5,  3,     -7, 4,  2,  5,  3,  4,  6,  3,  2};

const std::string lineEnd = "\r\n";
const std::string barLine =
    " \xDB" + std::string(3, '\xDE') + std::string(70, '\xB0') + std::string(3, '\xDD') + "\xDB ";

// The screen bytes of the closing sequence, as they reach a redirected standard output.
std::string expectedScreen() {
  return barLine + lineEnd +  // beginResultScreen
         lineEnd + "          A   B   C   E   F   G   H   I   L   M   N   O  Q1  Q2  Q3  Q4" +
         lineEnd + std::string(10, ' ') + std::string(61, '\xC4') + lineEnd +
         // -100 stands right against its left neighbour ...
         "          6-100   7   6   4   7   5   5   4   6   5   6   5   4   6   5" + lineEnd +
         // ... and 10000 and -1000 push the rest of the row to the right.
         " sec.    40  351000  3810000  41  39  37  40  38  36  39  37  38  36-1000" + lineEnd +
         std::string(8, ' ') + "\xDE" + std::string(63, '\xB1') + "\xDD" + lineEnd +  //
         lineEnd +                                                                    //
         "          X  T1  T2  T3  T4  T5  T6  T7  T8  T9 T10 T11" + lineEnd +
         std::string(10, ' ') + std::string(45, '\xC4') + lineEnd +
         "          5   1   0   2   3   0   1   0   0   1   0   0" + lineEnd +
         " sec.     0   5   3  -7   4   2   5   3   4   6   3   2" + lineEnd +  //
         barLine + lineEnd +                                                    //
         lineEnd +
         " \xDF\xDC  Test skon\x87"
         "en, d\x88"
         "kuji za spolupr\xA0"
         "ci. Stiskn\x88"
         "te ENTER  " +
         lineEnd +  //
         std::string(70, ' ') + "\xD4\xB9 \xF4     " + lineEnd + std::string(71, ' ') +
         "\xCC\xCB\xB9     " + lineEnd;
}

void showResults() {
  startConsole();
  bindConsole();
  TestRecord record;
  setStartupValues(record);
  for (int slot = 1; slot <= maxScale; ++slot) {
    record.scaleScores[slot] = scores[slot - 1];
    record.scaleSeconds[slot] = times[slot - 1];
  }
  record.scaleScores[0] = 77;  // slot 0 is shown nowhere
  record.scaleSeconds[0] = 77;
  beginResultScreen(record);
  finishResultScreen(record);
}

TEST(ResultScreen, BarLineThenProfileByteForByteAndOneLineOfInput) {
  // Any line ends the wait; what is typed after it is never read.
  const auto child = runInChild(showResults, "thanks\nmore\n");
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_EQ(child.output, expectedScreen());
}

TEST(ResultScreen, EndedInputEndsTheWaitAtOnce) {
  const auto child = runInChild(showResults, "");
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_EQ(child.output, expectedScreen());
}

}  // namespace
