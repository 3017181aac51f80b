/*
 * Checks how the bytes after ESC are gathered into an EscapeSequence and turned into a scan code.
 * The table goes through scanCodeOfBytes, while the last test calls add directly to see where a
 * sequence ends.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

namespace {

// Feeds the bytes after ESC as the console does and gives the scan code.
int scanCodeOfBytes(std::string_view afterEscape) {
  EscapeSequence sequence;
  // The introducer is set, not added, so the text must have at least one byte.
  sequence.introducer = afterEscape[0];
  for (char byte : afterEscape.substr(1)) {
    if (!sequence.add(byte)) break;
  }
  return scanCodeOf(sequence);
}

TEST(Keys, TerminalSequencesGiveScanCodes) {
  struct Case {
    std::string_view afterEscape;
    int scanCode;
  };
  // A modifier changes nothing ("[1;5A" gives 72, as "[A" does), and 0 stands for no known key.
  const Case cases[] = {
      {"OP", 59},     {"OQ", 60},   {"OR", 61},   {"OS", 62},   {"[15~", 63},  {"[17~", 64},
      {"[18~", 65},   {"[19~", 66}, {"[20~", 67}, {"[21~", 68}, {"[23~", 133}, {"[24~", 134},
      {"[[A", 59},    {"[[E", 63},  {"[11~", 59}, {"[A", 72},   {"[B", 80},    {"[C", 77},
      {"[D", 75},     {"[H", 71},   {"[F", 79},   {"OH", 71},   {"OF", 79},    {"[1~", 71},
      {"[2~", 82},    {"[3~", 83},  {"[4~", 79},  {"[5~", 73},  {"[6~", 81},   {"[1;5A", 72},
      {"[15;2~", 63}, {"[99~", 0},  {"[Z", 0},    {"x", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scanCodeOfBytes(c.afterEscape), c.scanCode) << c.afterEscape;
}

TEST(Keys, SequenceEndsAtItsFinalByte) {
  EscapeSequence sequence;
  sequence.introducer = '[';
  EXPECT_TRUE(sequence.add('1'));
  EXPECT_TRUE(sequence.add('5'));
  EXPECT_FALSE(sequence.add('~'));
  // The view keeps the final byte but not the introducer.
  EXPECT_EQ(sequence.view(), "15~");
}

}  // namespace
