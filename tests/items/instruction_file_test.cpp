// The instruction file's byte reader, in process: a line at a time, cut at 80 characters.
#include "items/instruction_file.h"

#include <gtest/gtest.h>

#include <string>

#include "record/instruction_layout.h"
#include "support/questionnaire.h"
#include "support/texts.h"

namespace {

TEST(InstructionFile, TheByteReaderGivesLinesCutAt80Characters) {
  const std::string text =
      kvztest::crlfLines({kvztest::repeated("A", 100), "", "tab\there"}) + "\x1a" + "hidden\r\n";
  TextReader reader = textReaderOver(text);
  EXPECT_EQ(readInstructionLine(reader), kvztest::repeated("A", instructionLineLength));
  EXPECT_EQ(readInstructionLine(reader), "");
  EXPECT_EQ(readInstructionLine(reader), "tab\there");
  for (int line = 4; line <= instructionScreenLines; ++line) {
    EXPECT_EQ(readInstructionLine(reader), "") << line;
  }
}

}  // namespace
