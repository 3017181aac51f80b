// Result lines taken apart, the placeholder told from a result, and Kamenický text in UTF-8.
#include "study/result_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/result_layout.h"
#include "support/questionnaire.h"
#include "support/texts.h"

namespace {

std::vector<std::string> textsOf(const ResultLine& line) {
  std::vector<std::string> texts;
  for (const ResultValue& value : line.values) texts.push_back(value.text);
  return texts;
}

TEST(ResultLine, SplitsAtEveryCommaAndBlankWithTheColumnOfEachValue) {
  // A comma without a blank after it does not separate, so a,b stays one value. Columns count from
  // 1: the value 12 takes columns 1 and 2, its separator 3 and 4, and the empty value stands at 5.
  const ResultLine line = splitResultLine("12, , a,b, x, \r\n");
  EXPECT_EQ(line.fault, "");
  EXPECT_EQ(textsOf(line), (std::vector<std::string>{"12", "", "a,b", "x"}));
  std::vector<int> columns;
  for (const ResultValue& value : line.values) columns.push_back(value.column);
  EXPECT_EQ(columns, (std::vector<int>{1, 5, 7, 12}));
  // Value 1 is the empty one, so the joined text starts with a separator.
  EXPECT_EQ(joinedValues(line, 1, 3), ", a,b, x");
}

TEST(ResultLine, RefusesLinesThatNoResultFileHolds) {
  const struct {
    std::string bytes;
    // Counted from 1. The first case has six bytes and is faulted at 7, one past its end; the
    // second at the 2 that lacks its separator, in column 4.
    int column;
  } cases[] = {
      {"1, 2, ", 7},          // no line end: cut short
      {"1, 2\r\n", 4},        // the last value without its ", "
      {"1, \r\n2, \r\n", 4},  // two lines
      {"", 1},
  };
  for (const auto& c : cases) {
    const ResultLine line = splitResultLine(c.bytes);
    EXPECT_NE(line.fault, "") << kvztest::printable(c.bytes);
    EXPECT_EQ(line.faultColumn, c.column) << kvztest::printable(c.bytes);
  }
}

TEST(ResultLine, KnowsThePlaceholderWholeAndCut) {
  const std::string whole = kvztest::placeholder();
  EXPECT_TRUE(isPlaceholder(whole));
  EXPECT_TRUE(isPlaceholder(whole.substr(0, 100)));
  EXPECT_FALSE(isPlaceholder(whole + "n"));
  // The empty text is a prefix of the placeholder too, but does not count as a cut one.
  EXPECT_FALSE(isPlaceholder(""));
  EXPECT_FALSE(isPlaceholder("nazdar, 1, \r\n"));
}

TEST(ResultLine, TurnsKamenickyIntoUtf8) {
  const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy ŘŠČ";
  EXPECT_EQ(utf8Of(kvztest::toKamenicky(czech)), czech);
}

}  // namespace
