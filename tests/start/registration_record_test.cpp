// The fields that registration leaves in the record for the norms and the result files.
//
// registerRespondent runs in a child process with its standard input read from a file and
// no controlling terminal, as in a scripted run, or at a terminal of its own; the child hands
// its record back through a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/codepage.h"
#include "platform/console.h"
#include "record/result_file_name.h"
#include "record/run_record.h"
#include "start/registration.h"
#include "support/child_process.h"
#include "support/workspace.h"

namespace {

using kvztest::ChildOptions;
using kvztest::ChildOutcome;
using kvztest::exitedWith;

// The record goes back to the test as its bytes.
static_assert(std::is_trivially_copyable_v<RunRecord>);

struct Registered {
  ChildOutcome outcome;  // how the child ended and what it wrote to the console
  RunRecord record;      // the record it left
};

// Runs the registration in the workspace on the typed `input`: read from a file, or typed at a
// terminal that is the controlling terminal and the standard input (the console output goes
// to a pipe either way).
Registered registerInChild(const kvztest::Workspace& workspace, const std::string& input,
                           bool atTerminal = false) {
  ChildOptions options;
  (atTerminal ? options.typedAtTerminal : options.input) = input;
  options.folder = workspace.path();
  const std::string recordFile = workspace.pathOf("record");
  Registered result;
  result.outcome = kvztest::runInChild(
      [&] {
        startConsole();
        static RunRecord record;
        setStartupValues(record);
        registerRespondent(record);
        std::ofstream(recordFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(&record), sizeof record);
        _exit(0);
      },
      options);
  std::ifstream saved(recordFile, std::ios::binary);
  saved.read(reinterpret_cast<char*>(&result.record), sizeof result.record);
  return result;
}

struct RecordCase {
  const char* title;
  std::vector<std::string> existingFiles;
  std::string input;
  // Expected fields.
  std::string fileCode, answerFileName, genderText;
  int gender, age, biologist;
  std::string fullName, ageText, date;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.title;
}

class RegistrationRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(RegistrationRecordTest, LeavesTheRespondentFields) {
  const RecordCase& c = GetParam();
  const kvztest::Workspace workspace;
  for (const std::string& name : c.existingFiles) workspace.write(name, "taken");
  const Registered run = registerInChild(workspace, c.input);
  ASSERT_EQ(run.outcome.status, exitedWith(0)) << run.outcome.output;
  const RunRecord& r = run.record;
  EXPECT_EQ(r.fileCode.view(), c.fileCode);
  EXPECT_EQ(r.answerFileName.view(), c.answerFileName);
  EXPECT_EQ(r.genderText.view(), c.genderText);
  EXPECT_EQ(r.gender, c.gender);
  EXPECT_EQ(r.age, c.age);
  EXPECT_EQ(r.biologist, c.biologist);
  EXPECT_EQ(r.answerMarks[fullNameSlot].view(), c.fullName);
  EXPECT_EQ(r.answerMarks[genderSlot].view(), c.genderText);
  EXPECT_EQ(r.answerMarks[ageSlot].view(), c.ageText);
  EXPECT_EQ(r.answerMarks[dateSlot].view(), c.date);
  EXPECT_EQ(r.answerMarks[fileCodeSlot].view(), c.fileCode);
  EXPECT_EQ(r.answerMarks[fullNameSlot - 1].view(), "0");  // item marks are left alone
}

const std::string a29(29, 'a');
const std::string b30(30, 'b');

constexpr auto byTitle = [](const auto& info) { return std::string(info.param.title); };

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RegistrationRecordTest, testing::Values(
    //         title, files there before, typed lines,
    //         fileCode, answerFileName, genderText, gender, age, biologist,
    //         slot 206, slot 208, slot 209
    RecordCase{"ShortNames", {}, "Ab\nXy\n1\n30\n2\n1. 2. 2024\n",
               "AbXy", "AbXy.s%1", "1", 1, 30, 2,
               "Ab Xy", "30", "1. 2. 2024"},
    RecordCase{"TwentyNineCharacterSurname", {}, a29 + "\nJan\n2\n40\n1\n\n",
               "aaaJan", "aaaJan.s%2", "2", 2, 40, 1,
               a29 + " ", "40", ""},
    RecordCase{"ThirtyCharacterSurname", {}, b30 + "\nJan\n2\n40\n1\nx\n",
               "bbbJan", "bbbJan.s%2", "2", 2, 40, 1,
               b30, "40", "x"},
    RecordCase{"FirstNameCutToThirty", {}, "Novak\n" + a29 + "\n1\n40\n1\nx\n",
               "Novaaa", "Novaaa.s%1", "1", 1, 40, 1,
               "Novak " + a29.substr(0, 24), "40", "x"},
    RecordCase{"TypedFormsKept", {}, " Abcd\nefgh\n01\n -5\n-7\n  dnes  \n",
               " Abefg", " Abefg.s%01", "01", 1, -5, -7,
               " Abcd efgh", " -5", "  dnes  "},
    RecordCase{"NumbersWrapToSixteenBits", {}, "Ab\nXy\n+2\n70000\n$1F\nx\n",
               "AbXy", "AbXy.s%+2", "+2", 2, 4464, 31,
               "Ab Xy", "70000", "x"},
    RecordCase{"RefusedRepliesLeaveNoTrace", {},
               "Ab\nXy\n1 \n0\n3\n\n 2\n\n  \nx\n50\n\nano\n2\nx\n",
               "AbXy", "AbXy.s% 2", " 2", 2, 50, 2,
               "Ab Xy", "50", "x"},
    RecordCase{"DisambiguatedCode", {"AbcFgh.s%1", "AbcFgh1.s%1"},
               "Abcde\nFghij\n1\n\n1\n1\n30\n2\nx\n",
               "AbcFgh11", "AbcFgh11.s%1", "1", 1, 30, 2,
               "Abcde Fghij", "30", "x"},
    RecordCase{"SlashKeptInsideReplacedInName", {}, "a/b\nc/d\n1\n30\n2\nx\n",
               "a/bc/d", "a_bc_d.s%1", "1", 1, 30, 2,
               "a/b c/d", "30", "x"}),
    byTitle);
// clang-format on

// Typed UTF-8 becomes Kamenický: the names count characters, slot 206 holds Kamenický bytes
// and the file on disk is named in UTF-8.
TEST(RegistrationRecordAtTerminal, TypedCzechIsKeptInKamenicky) {
  const kvztest::Workspace workspace;
  const Registered run = registerInChild(workspace, "Říha\rJan\r1\r30\r2\rúterý\r", true);
  ASSERT_EQ(run.outcome.status, exitedWith(0)) << run.outcome.output;
  const RunRecord& r = run.record;
  EXPECT_EQ(r.answerMarks[fullNameSlot].view(), kamenicky(u8"Říha Jan").view());
  EXPECT_EQ(r.answerMarks[dateSlot].view(), kamenicky(u8"úterý").view());
  EXPECT_EQ(r.fileCode.view(), kamenicky(u8"ŘíhJan").view());
  EXPECT_EQ(r.answerFileName.view(), kamenicky(u8"ŘíhJan.s%1").view());
  EXPECT_EQ(diskName(r.answerFileName).view(), "ŘíhJan.s%1");
  EXPECT_TRUE(workspace.exists("ŘíhJan.s%1"));
}

}  // namespace
