#include "results/norms.h"

#include "results/norms_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/questionnaire.h"
#include "support/texts.h"
#include "support/workspace.h"

namespace {

using kvztest::ChildOptions;
using kvztest::exitedWith;
using kvztest::normEntry;
using kvztest::normsFile;
using kvztest::normsRows;
using kvztest::runInChild;

using kvztest::crlfLines;

constexpr int man = 1;
constexpr int woman = 2;

RunRecord respondent(int gender, int age, const char* normsFile = "normy.txt") {
  RunRecord record;
  setStartupValues(record);
  record.config.normsFileName = normsFile;
  record.gender = static_cast<std::int16_t>(gender);
  record.age = static_cast<std::int16_t>(age);
  return record;
}

// The norms file is read from the working folder: a fresh one for each test.
class NormsConversion : public testing::Test {
 protected:
  void writeNorms(const std::string& bytes) const { workspace.write("normy.txt", bytes); }

  kvztest::Workspace workspace;
  kvztest::Workspace::Entered entered = workspace.enter();
};

struct AgeCase {
  int age;
  int group;
};

TEST_F(NormsConversion, AgeGroupsPickTheWomensBlocksInOrder) {
  writeNorms(normsFile());
  const AgeCase cases[] = {{19, 1}, {20, 2}, {24, 2}, {25, 3}, {33, 3},     {34, 4},
                           {45, 4}, {46, 5}, {0, 1},  {-1, 1}, {-32768, 1}, {32767, 5}};
  for (const AgeCase& c : cases) {
    SCOPED_TRACE("age " + std::to_string(c.age));
    RunRecord record = respondent(woman, c.age);
    for (int scale = 1; scale <= 16; ++scale) record.scaleScores[scale] = 3;
    convertToNorms(record);
    EXPECT_EQ(record.ageGroup, c.group);
    for (int scale = 1; scale <= 16; ++scale) {
      EXPECT_EQ(record.scaleScores[scale], normEntry(c.group - 1, 3, scale)) << "scale " << scale;
    }
  }
}

struct BlockCase {
  int gender;
  int age;
  int block;
};

TEST_F(NormsConversion, EachScaleLooksUpItsRawScoreRowInTheRespondentsBlock) {
  writeNorms(normsFile());
  const BlockCase cases[] = {{woman, 30, 2}, {man, 30, 7}, {man, 50, 9}};
  for (const BlockCase& c : cases) {
    SCOPED_TRACE("block " + std::to_string(c.block));
    RunRecord record = respondent(c.gender, c.age);
    // Raw scores 0 to 14 on scales 1 to 15, and the last row, 26, on scale 16.
    for (int scale = 1; scale <= 15; ++scale) record.scaleScores[scale] = scale - 1;
    record.scaleScores[16] = 26;
    for (int slot = 17; slot <= maxScale; ++slot) record.scaleScores[slot] = 100 + slot;
    record.scaleScores[0] = 99;
    const auto before = record.scaleScores;

    convertToNorms(record);

    for (int scale = 1; scale <= 15; ++scale) {
      EXPECT_EQ(record.scaleScores[scale], normEntry(c.block, scale - 1, scale))
          << "scale " << scale;
    }
    EXPECT_EQ(record.scaleScores[16], normEntry(c.block, 26, 16));
    EXPECT_EQ(record.scaleScores[0], before[0]);
    for (int slot = 17; slot <= maxScale; ++slot) {
      EXPECT_EQ(record.scaleScores[slot], before[slot]) << "slot " << slot;
    }
    // The whole block is held in the table.
    EXPECT_EQ(record.norms[7][20], normEntry(c.block, 20, 7));
  }
}

TEST_F(NormsConversion, RawScoreOutsideTheTableConvertsToZero) {
  writeNorms(normsFile());
  RunRecord record = respondent(man, 30);
  // Next to each missing row lies a row of another scale, whose entries are not 0.
  record.scaleScores[2] = -1;
  record.scaleScores[3] = 27;
  record.scaleScores[4] = 32767;
  record.scaleScores[5] = -32768;
  record.scaleScores[6] = 26;
  convertToNorms(record);
  EXPECT_EQ(record.scaleScores[2], 0);
  EXPECT_EQ(record.scaleScores[3], 0);
  EXPECT_EQ(record.scaleScores[4], 0);
  EXPECT_EQ(record.scaleScores[5], 0);
  EXPECT_EQ(record.scaleScores[6], normEntry(7, 26, 6));
}

TEST_F(NormsConversion, OnlyRightAlignedNumbersFillingTheirFieldCount) {
  writeNorms(
      crlfLines({"  12"
                 "12  "
                 " 12 "
                 "    "
                 "  +5"
                 "  -2"}));
  RunRecord record = respondent(woman, 19);
  convertToNorms(record);
  const std::int16_t expected[] = {12, 0, 0, 0, 5, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int scale = 1; scale <= 16; ++scale) {
    EXPECT_EQ(record.scaleScores[scale], expected[scale - 1]) << "scale " << scale;
  }
}

TEST_F(NormsConversion, ShortAndLongRowsLeaveTheNextRowInPlace) {
  const std::string shortRow = "   1   2  5";  // the third field is cut short by the line end
  std::string longRow;
  for (int scale = 1; scale <= 16; ++scale) longRow += "   7";
  longRow += "  99";  // beyond column 64: dropped
  std::string fullRow;
  for (int scale = 1; scale <= 16; ++scale) fullRow += "   8";
  writeNorms(crlfLines({shortRow, longRow, fullRow}));

  RunRecord record = respondent(woman, 19);
  const std::int16_t raw[] = {0, 0, 0, 0, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3};
  for (int scale = 1; scale <= 16; ++scale) record.scaleScores[scale] = raw[scale - 1];
  convertToNorms(record);
  const std::int16_t expected[] = {1, 2, 5, 0, 7, 8, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0};
  for (int scale = 1; scale <= 16; ++scale) {
    EXPECT_EQ(record.scaleScores[scale], expected[scale - 1]) << "scale " << scale;
  }
}

TEST_F(NormsConversion, FileOfTheWomensBlocksOnlyGivesMenZero) {
  writeNorms(normsFile(135));
  RunRecord man30 = respondent(man, 30);
  for (int scale = 1; scale <= 16; ++scale) man30.scaleScores[scale] = scale;
  convertToNorms(man30);
  for (int scale = 1; scale <= 16; ++scale) EXPECT_EQ(man30.scaleScores[scale], 0);

  RunRecord woman50 = respondent(woman, 50);
  woman50.scaleScores[1] = 26;
  convertToNorms(woman50);
  EXPECT_EQ(woman50.scaleScores[1], normEntry(4, 26, 1));
}

TEST_F(NormsConversion, LfOnlyFileIsOneLine) {
  // The first line ends its sixteenth field early: the LF after it is part of the field.
  std::vector<std::string> lines = normsRows();
  lines[0] = lines[0].substr(0, 60) + "  7";
  std::string lfOnly;
  for (const std::string& line : lines) lfOnly += line + "\n";
  writeNorms(lfOnly);

  RunRecord first = respondent(woman, 19);
  first.scaleScores[2] = 1;
  convertToNorms(first);
  EXPECT_EQ(first.scaleScores[1], normEntry(0, 0, 1));
  EXPECT_EQ(first.scaleScores[2], 0);  // row 1 does not exist
  EXPECT_EQ(first.scaleScores[15], normEntry(0, 0, 15));
  EXPECT_EQ(first.scaleScores[16], 0);  // "  7" and the LF do not parse

  RunRecord later = respondent(man, 30);
  convertToNorms(later);
  for (int scale = 1; scale <= 16; ++scale) EXPECT_EQ(later.scaleScores[scale], 0);
}

// The sixteen converted scores, written by the child for the parent to compare.
std::string convertedScores(RunRecord& record) {
  convertToNorms(record);
  std::string text;
  for (int scale = 1; scale <= 16; ++scale) text += std::to_string(record.scaleScores[scale]) + " ";
  return text;
}

std::string expectedScores(int block, const std::vector<int>& raw) {
  std::string text;
  for (int scale = 1; scale <= 16; ++scale) {
    text += std::to_string(normEntry(block, raw[scale - 1], scale)) + " ";
  }
  return text;
}

TEST_F(NormsConversion, EmptyNameReadsTheBlockFromStandardInput) {
  const std::vector<int> raw = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 26};
  const BlockCase cases[] = {{woman, 19, 0}, {man, 30, 7}};
  for (const BlockCase& c : cases) {
    SCOPED_TRACE("block " + std::to_string(c.block));
    ChildOptions options;
    options.input = normsFile();
    const auto child = runInChild(
        [&] {
          RunRecord record = respondent(c.gender, c.age, "");
          for (int scale = 1; scale <= 16; ++scale) {
            record.scaleScores[scale] = static_cast<std::int16_t>(raw[scale - 1]);
          }
          const std::string text = convertedScores(record);
          // Straight to the pipe, past the console: the child reports what it found.
          if (write(1, text.data(), text.size()) < 0) _exit(90);
        },
        options);
    EXPECT_EQ(child.status, exitedWith(kvztest::childReturnedStatus));
    EXPECT_EQ(child.output, expectedScores(c.block, raw));
  }
}

// The byte reader over a whole text: every block where the run finds it, a field that does
// not parse and a row cut short read 0, and a text that ends early reads 0 from there on.
TEST(NormsFile, TheByteReaderGivesTheTenBlocksAsTheRunReadsThem) {
  std::vector<std::string> rows = normsRows(normsBlockLines * 3 + 5);
  rows[1].replace(4, 4, " x 1");  // block 0, raw score 1, scale B
  rows[2].resize(8);              // block 0, raw score 2: scales A and B only
  const std::string text = kvztest::crlfLines(rows);
  const auto blocks = normsBlocksOf(text);
  for (int block = 0; block < normsBlocks; ++block) {
    for (int raw = 0; raw <= maxRawScore; ++raw) {
      const int row = block * normsBlockLines + raw;
      for (int scale = 1; scale <= primaryScales; ++scale) {
        int expected = row < static_cast<int>(rows.size()) ? normEntry(block, raw, scale) : 0;
        if (row == 1 && scale == 2) expected = 0;
        if (row == 2 && scale > 2) expected = 0;
        ASSERT_EQ(blocks[block][scale][raw], expected)
            << "block " << block << ", raw " << raw << ", scale " << scale;
      }
    }
  }
  // One block read alone, as the run reads it, is the same block.
  TextReader reader = textReaderOver(text);
  NormsTable third{};
  readNormsBlock(reader, 2, third);
  EXPECT_EQ(third, blocks[2]);
}

}  // namespace
