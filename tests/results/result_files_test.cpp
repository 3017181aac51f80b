/*
 * Checks byte for byte what the writers of the answer, score and time files put on disk for a
 * finished run. finishedRun builds a record, a test changes what it needs, and the one-line files
 * are read back from the test's fresh folder. An answer line begins with slots 1 to 210 of the
 * marks, the last five being name, gender, age, date and file code unless items took their place.
 * Score and time lines begin with the values of scales 1 to 28 and share the same kind of tail.
 * The writers take the record as it stands at the call, so the order of changes and writes
 * matters.
 */
#include "results/result_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "record/result_file_name.h"
#include "support/questionnaire.h"
#include "support/workspace.h"

namespace {

using kvztest::placeholder;
using kvztest::repeated;

constexpr std::int16_t rawScores[] = {12, 9,  14, 11, 8, 13, 10, 9, 7, 12, 10, 11, 9, 8,
                                      12, 10, 5,  1,  0, 2,  3,  0, 1, 0,  0,  1,  0, 0};
// Covers scales 1 to 16; in the norm score file, slots 17 to 28 therefore still show the raw
// values 5, 1, 0, 2 and so on.
constexpr std::int16_t normScores[] = {6, 5, 7, 6, 4, 7, 5, 5, 4, 6, 5, 6, 5, 4, 6, 5};
constexpr std::int32_t scaleTimes[] = {40, 35, 42, 38, 36, 41, 39, 37, 40, 38, 36, 39, 37, 38,
                                       36, 40, 0,  5,  3,  6,  4,  2,  5,  3,  4,  6,  3,  2};

// Marks 2, 1, 0, 2, 1, 0, ...: items 207 and 208 are marked 0 and 2, unlike the gender text 1
// and the age text 31 whose slots they take.
const char* markOf(int item) {
  return item % 3 == 1 ? "2" : item % 3 == 2 ? "1" : "0";
}

// A man registered as Abcde Fghij, gender 1, age 31, biologist 2, date 5.4.1995, who answered
// `items` items and ended with a total of 612 seconds.
RunRecord finishedRun(int items) {
  RunRecord record;
  setStartupValues(record);
  record.fileCode = "AbcFgh";
  record.genderText = "1";
  record.gender = 1;
  record.biologist = 2;
  record.answerMarks[fullNameSlot] = "Abcde Fghij";
  record.answerMarks[genderSlot] = "1";
  record.answerMarks[ageSlot] = "31";
  record.answerMarks[dateSlot] = "5.4.1995";
  record.answerMarks[fileCodeSlot] = "AbcFgh";
  // Has to come after the respondent's texts: with 208 items the marks replace the name in slot
  // 206, the gender in 207 and the age in 208. Up to 205 items leave those slots alone.
  for (int item = 1; item <= items; ++item) record.answerMarks[item] = markOf(item);
  for (int scale = 1; scale <= maxScale; ++scale) {
    record.scaleScores[scale] = rawScores[scale - 1];
    record.scaleSeconds[scale] = scaleTimes[scale - 1];
  }
  record.totalSeconds = 612;
  record.speedClass = 1;
  // The code and the gender text go into the name, AbcFgh and 1 giving AbcFgh.s%1, so both must be
  // set by now. A test that changes either one has to build the name again.
  record.answerFileName = resultFileNameFor(record, answerFileExtension);
  return record;
}

// The result files are written into the working folder: a fresh one for each test.
class ResultFiles : public testing::Test {
 protected:
  kvztest::Workspace workspace;
  // Declared after the workspace because it is made from it; members are destroyed in reverse
  // order, so it also ends while the workspace still exists.
  kvztest::Workspace::Entered entered = workspace.enter();
};

TEST_F(ResultFiles, CompleteRunWritesTheFourLinesByteForByte) {
  workspace.write("AbcFgh.s%1", placeholder());  // as registration left it
  RunRecord record = finishedRun(187);

  writeAnswerFile(record);
  writeScoreFile(record, rawScoreFileExtension);
  // The raw score file must already be written here, since the norm scores replace the raw ones in
  // the same slots.
  for (int scale = 1; scale <= 16; ++scale) record.scaleScores[scale] = normScores[scale - 1];
  writeScoreFile(record, normScoreFileExtension);
  writeTimeFile(record);

  std::string items;
  for (int item = 1; item <= 187; ++item) items += std::string(markOf(item)) + ", ";
  // The 187 marks and 18 untouched slots make 205 entries, which puts the name in slot 206.
  EXPECT_EQ(workspace.read("AbcFgh.s%1"),
            items + repeated("0, ", 18) +
                "Abcde Fghij, 1, 31, 5.4.1995, AbcFgh,  , 2, 2, 1, , 612, "
                "\r\n");
  // Of the two 2s side by side, the second is the biologist: it turns into -1 in the test with
  // negative numbers.
  const std::string trailer = "AbcFgh, , 1, 31, 2, 2, 1, , 612, \r\n";
  EXPECT_EQ(workspace.read("AbcFgh.v%1"),
            "12, 9, 14, 11, 8, 13, 10, 9, 7, 12, 10, 11, 9, 8, 12, 10, "
            "5, 1, 0, 2, 3, 0, 1, 0, 0, 1, 0, 0, " +
                trailer);
  EXPECT_EQ(workspace.read("AbcFgh.h%1"),
            "6, 5, 7, 6, 4, 7, 5, 5, 4, 6, 5, 6, 5, 4, 6, 5, "
            "5, 1, 0, 2, 3, 0, 1, 0, 0, 1, 0, 0, " +
                trailer);
  EXPECT_EQ(workspace.read("AbcFgh.c%1"),
            "40, 35, 42, 38, 36, 41, 39, 37, 40, 38, 36, 39, 37, 38, 36, 40, "
            "0, 5, 3, 6, 4, 2, 5, 3, 4, 6, 3, 2, " +
                trailer);
  // Nothing else is left in the folder: no temporary file.
  EXPECT_EQ(workspace.files(),
            (std::vector<std::string>{"AbcFgh.c%1", "AbcFgh.h%1", "AbcFgh.s%1", "AbcFgh.v%1"}));
}

TEST_F(ResultFiles, NoItemsLeavesEveryMarkSlotZero) {
  RunRecord record = finishedRun(0);
  writeAnswerFile(record);
  EXPECT_EQ(workspace.read("AbcFgh.s%1"),
            repeated("0, ", 205) +
                "Abcde Fghij, 1, 31, 5.4.1995, AbcFgh,  , 2, 2, 1, , 612, "
                "\r\n");
}

TEST_F(ResultFiles, MarksOfItems206To208StandInTheRespondentSlots) {
  RunRecord record = finishedRun(208);
  writeAnswerFile(record);
  writeScoreFile(record, rawScoreFileExtension);
  std::string items;
  for (int item = 1; item <= 208; ++item) items += std::string(markOf(item)) + ", ";
  EXPECT_EQ(workspace.read("AbcFgh.s%1"), items + "5.4.1995, AbcFgh,  , 2, 2, 1, , 612, \r\n");
  // Gender and age are taken from the mark slots, here 0 and 2, whereas the file name still ends
  // in the 1 of genderText.
  EXPECT_EQ(workspace.read("AbcFgh.v%1"),
            "12, 9, 14, 11, 8, 13, 10, 9, 7, 12, 10, 11, 9, 8, 12, 10, "
            "5, 1, 0, 2, 3, 0, 1, 0, 0, 1, 0, 0, AbcFgh, , 0, 2, 2, 2, 1, , 612, \r\n");
}

TEST_F(ResultFiles, TextsAsStoredAndNegativeNumbersWithTheirSign) {
  RunRecord record = finishedRun(0);
  // The code's mark slot keeps AbcFgh, so the two files show their sources: the answer line prints
  // the slot, the time line prints fileCode.
  record.fileCode = kamenicky(u8"ŘíhJan").view();
  record.genderText = " 2";
  // The comma inside the name is written as it is, without quotes, so splitting this line at
  // commas gives one field more than usual.
  record.answerMarks[fullNameSlot] = kamenicky(u8"Říha, Jan").view();
  record.answerMarks[genderSlot] = " 2";
  record.answerMarks[ageSlot] = "-3";
  record.biologist = -1;
  record.totalSeconds = -404;
  record.scaleSeconds[1] = -20859;
  // The largest 32-bit value, which must come out whole, without being cut to 16 bits.
  record.scaleSeconds[2] = 2147483647;
  record.answerFileName = resultFileNameFor(record, answerFileExtension);
  writeAnswerFile(record);
  writeTimeFile(record);

  // Inside the files the texts stay Kamenický bytes; on disk the names are UTF-8.
  const std::string code = std::string(kamenicky(u8"ŘíhJan"));
  EXPECT_EQ(workspace.read("ŘíhJan.s% 2"),
            repeated("0, ", 205) + std::string(kamenicky(u8"Říha, Jan")) +
                ",  2, -3, 5.4.1995, AbcFgh,  , 2, -1, 1, , -404, \r\n");
  EXPECT_EQ(workspace.read("ŘíhJan.c% 2"),
            "-20859, 2147483647, 42, 38, 36, 41, 39, 37, 40, 38, 36, 39, "
            "37, 38, 36, 40, 0, 5, 3, 6, 4, 2, 5, 3, 4, 6, 3, 2, " +
                code + ", ,  2, -3, 2, -1, 1, , -404, \r\n");
}

TEST_F(ResultFiles, EarlierScoreFilesAreWrittenOver) {
  workspace.write("AbcFgh.v%1",
                  "an earlier run's line that is longer than the new one ...........\r\n");
  RunRecord record = finishedRun(0);
  for (int scale = 1; scale <= maxScale; ++scale) record.scaleScores[scale] = 0;
  writeScoreFile(record, rawScoreFileExtension);
  EXPECT_EQ(workspace.read("AbcFgh.v%1"),
            repeated("0, ", 28) + "AbcFgh, , 1, 31, 2, 2, 1, , 612, \r\n");
}

}  // namespace
