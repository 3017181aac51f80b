/*
 * Checks parseInteger and formatInteger with one table each, every row a test of its own. Parsing
 * is judged by both the value and the error position, formatting by the exact text.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ParseCase {
  std::string text;
  int value;
  // 0 when the text is a number, else the position of the fault counted from 1. Where the text
  // ends too early it is one past the end: "" gives 1 and "-" gives 2. The value is then 0.
  int errorPosition;
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of
// ParseCase.
void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << '"' << c.text << '"';
}

class ParseIntegerTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseIntegerTest, GivesValueAndErrorPosition) {
  const ParseCase& c = GetParam();
  const ParsedInteger parsed = parseInteger(c.text);
  EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
  EXPECT_EQ(parsed.errorPosition, c.errorPosition) << '"' << c.text << '"';
}

// The number is gathered in 32 bits and its low 16 bits are then taken as signed: 70000 - 65536 =
// 4464, and -32769 + 65536 = 32767. The 32-bit limit is checked before the sign counts, so
// "-2147483648" fails at its last digit, position 11.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIntegerTest,
    testing::Values(
        ParseCase{"12", 12, 0}, ParseCase{" 12", 12, 0}, ParseCase{"12 ", 0, 3},
        ParseCase{"", 0, 1}, ParseCase{"   ", 0, 4}, ParseCase{"-", 0, 2}, ParseCase{"$", 0, 2},
        ParseCase{"1.5", 0, 2}, ParseCase{"1a", 0, 2}, ParseCase{"+7", 7, 0},
        ParseCase{"-7", -7, 0}, ParseCase{"007", 7, 0}, ParseCase{"$1F", 31, 0},
        ParseCase{"$1f", 31, 0}, ParseCase{"-$10", -16, 0}, ParseCase{"65535", -1, 0},
        ParseCase{"32768", -32768, 0}, ParseCase{"70000", 4464, 0}, ParseCase{"2147483647", -1, 0},
        ParseCase{"2147483648", 0, 10}, ParseCase{"-2147483648", 0, 11}, ParseCase{"\t5", 0, 1},
        // Signs, "$" and blanks in the wrong places; a fault counts leading blanks too.
        ParseCase{"+", 0, 2}, ParseCase{"  -", 0, 4}, ParseCase{"- 5", 0, 2},
        ParseCase{"+-5", 0, 2}, ParseCase{"$G", 0, 2}, ParseCase{"$-1", 0, 2},
        ParseCase{"5-", 0, 2}, ParseCase{"  x", 0, 3}, ParseCase{"1$", 0, 2},
        // Hexadecimal takes up to 32 bits; decimal letters are no digits.
        ParseCase{"$FFFFFFFF", -1, 0}, ParseCase{"$100000000", 0, 10},
        ParseCase{"$0000000000FFFF", -1, 0}, ParseCase{"-$8000", -32768, 0}, ParseCase{"1F", 0, 2},
        // A long run of leading zeros never overflows; the overflow is at the digit.
        ParseCase{"0000000000000000000042", 42, 0}, ParseCase{" 99999999999", 0, 11},
        ParseCase{"-32768", -32768, 0}, ParseCase{"-32769", 32767, 0}));

struct FormatCase {
  int value;
  int width;
  std::string text;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.value << " in " << c.width;
}

class FormatIntegerTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatIntegerTest, PadsWithBlanksAndNeverCuts) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(std::string(formatInteger(c.value, c.width).view()), c.text);
}

// The width is a minimum: -5 in 4 gets two blanks, 12345 in 4 stays whole, and a negative width
// pads nothing. A width of 40 gives no more than 15 characters.
INSTANTIATE_TEST_SUITE_P(Values, FormatIntegerTest,
                         testing::Values(FormatCase{-5, 4, "  -5"}, FormatCase{12345, 4, "12345"},
                                         FormatCase{0, 0, "0"}, FormatCase{7, 1, "7"},
                                         FormatCase{-1, 0, "-1"},
                                         FormatCase{2147483647, 0, "2147483647"},
                                         FormatCase{-2147483647 - 1, 4, "-2147483648"},
                                         FormatCase{-32768, 6, "-32768"}, FormatCase{42, -3, "42"},
                                         // A width beyond the text's room still keeps every digit.
                                         FormatCase{123, 40, "            123"}));

}  // namespace
