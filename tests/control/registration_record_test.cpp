// The fields that registration leaves in the record for the norms and the result files.
//
// registerRespondent runs in a child process with its standard input read from a file and
// no controlling terminal, as in a scripted run; the child hands its record back through a
// pipe.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "control/registration.h"
#include "control/test_record.h"
#include "platform/console.h"

namespace {

namespace fs = std::filesystem;

// The record crosses the pipe as raw bytes and is rebuilt with memcpy, which the language defines
// only for trivially copyable types. A std::string member added to it would stop the build here
// instead of handing the parent a pointer into the child's memory.
static_assert(std::is_trivially_copyable_v<TestRecord>);

// What the parent learns about one child. Look at exitStatus first: the record is filled only when
// all its bytes arrived.
struct Registered {
  int exitStatus = -1;
  TestRecord record;
};

// Runs the registration in `folder` on the typed `input`.
Registered registerInChild(const fs::path& folder, const std::string& input) {
  // Works by fork, so the redirected descriptors, the changed folder and the console's state end
  // with the child and the test process keeps its own.
  const fs::path inputFile = folder / "typed-input";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the child opens it.
  std::ofstream(inputFile, std::ios::binary) << input;
  int channel[2];
  if (pipe(channel) != 0) ADD_FAILURE() << "pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    setsid();  // no controlling terminal: clearing the screen goes nowhere
    const int in = open(inputFile.c_str(), O_RDONLY);
    const int out = open((folder / "console-output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Setup failures leave with 120 and a failed pipe write with 121, so the asserted status tells
    // them apart. _exit skips the exit handlers and stdio buffers inherited from the test process,
    // which would otherwise run or be written twice.
    if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(120);
    // Descriptors 0 and 1 are replaced before the console starts, so from its first call it meets
    // the files and not the streams of the test run.
    dup2(in, 0);
    dup2(out, 1);
    startConsole();
    bindConsole();
    // Static storage starts zeroed, so bytes that neither call below sets are not stack leftovers.
    static TestRecord record;
    setStartupValues(record);
    registerRespondent(record);
    const char* bytes = reinterpret_cast<const char*>(&record);
    // A pipe may accept fewer bytes than offered, so the loop goes on from the count already
    // written.
    for (std::size_t done = 0; done < sizeof record;) {
      const ssize_t n = write(channel[1], bytes + done, sizeof record - done);
      if (n <= 0) _exit(121);
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  // read reports the end only once every write end is closed. If the parent kept its own copy
  // open, the loop below would never finish.
  close(channel[1]);
  std::vector<char> bytes;
  char chunk[4096];
  // Drained before waitpid: a record larger than the pipe's buffer would block the child in write
  // while the parent waited for it to exit.
  for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  close(channel[0]);
  Registered result;
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal is reported as a shell does it, for example 128 + 11 = 139 for
  // SIGSEGV, so it cannot pass for a normal exit with 0.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // A short transfer is dropped whole, never copied in part. The cast to void* marks the
  // overwriting of a class object with raw bytes as intended.
  if (bytes.size() == sizeof result.record) {
    std::memcpy(static_cast<void*>(&result.record), bytes.data(), sizeof result.record);
  }
  return result;
}

// One scripted registration and the record it must leave. The texts are expected as typed and the
// ints as parsed: in TypedFormsKept the reply "01" stays "01" in genderText while gender is 1.
struct RecordCase {
  const char* title;
  std::vector<std::string> existingFiles;
  // Replies, one per line: surname, first name, gender, age, biologist, date. Lines beyond these
  // six are replies that get refused or that settle a file code already taken.
  std::string input;
  // Expected fields.
  std::string fileCode, resultFileName, genderText;
  int gender, age, biologist;
  // The full name holds at most 30 characters: "Novak " takes 6, so 24 of the 29 letters of the
  // first name remain.
  std::string fullName, ageText, date;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// RecordCase; without it, a failing case would be printed as a dump of bytes.
void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.title;
}

// Gives each case a new folder, so a result file from one case cannot make a file code look taken
// in another.
class RegistrationRecordTest : public testing::TestWithParam<RecordCase> {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, hence a modifiable string and not
    // a literal.
    std::string pattern = (fs::temp_directory_path() / "kvz-registration-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_P(RegistrationRecordTest, LeavesTheRespondentFields) {
  const RecordCase& c = GetParam();
  // These must exist before registration runs. With AbcFgh.s%1 and AbcFgh1.s%1 present, the
  // expected code is AbcFgh11.
  for (const std::string& name : c.existingFiles) std::ofstream(folder / name) << "taken";
  const Registered run = registerInChild(folder, c.input);
  // Fatal, because after any other status the record may never have been filled and the
  // comparisons below would mean nothing.
  ASSERT_EQ(run.exitStatus, 0);
  const TestRecord& r = run.record;
  // The code joins up to three characters of the surname and three of the first name: "Novak" and
  // "aaa..." give "Novaaa", while "Ab" and "Xy" give just "AbXy".
  EXPECT_EQ(r.fileCode.view(), c.fileCode);
  // The name is the code, ".s%" and the gender as typed, so " 2" keeps its blank. A slash would
  // split the path, so "a/bc/d" becomes "a_bc_d" here, though fileCode keeps it.
  EXPECT_EQ(r.resultFileName.view(), c.resultFileName);
  EXPECT_EQ(r.genderText.view(), c.genderText);
  EXPECT_EQ(r.gender, c.gender);
  // Numbers wrap to 16 bits: 70000 - 65536 = 4464, while the age slot still holds "70000".
  EXPECT_EQ(r.age, c.age);
  EXPECT_EQ(r.biologist, c.biologist);
  // The respondent's texts share the array with the item marks, in slots of their own, so each
  // field is checked a second time there.
  EXPECT_EQ(r.answerMarks[fullNameSlot].view(), c.fullName);
  EXPECT_EQ(r.answerMarks[genderSlot].view(), c.genderText);
  EXPECT_EQ(r.answerMarks[ageSlot].view(), c.ageText);
  EXPECT_EQ(r.answerMarks[dateSlot].view(), c.date);
  EXPECT_EQ(r.answerMarks[fileCodeSlot].view(), c.fileCode);
  EXPECT_EQ(r.answerMarks[fullNameSlot - 1].view(), "0");  // item marks are left alone
}

// Two lengths around the limit of 30: 29 letters leave room for the separating blank and nothing
// of "Jan", while 30 letters leave no room even for the blank.
const std::string a29(29, 'a');
const std::string b30(30, 'b');

// In RefusedRepliesLeaveNoTrace, gender refuses "1 ", "0", "3" and an empty line before taking "
// 2": a leading blank passes, a trailing one does not. Age then refuses an empty line, blanks and
// "x", and the biologist question an empty line and "ano". The date may be empty, as
// TwentyNineCharacterSurname shows.
INSTANTIATE_TEST_SUITE_P(Cases, RegistrationRecordTest,
                         testing::Values(RecordCase{"ShortNames",
                                                    {},
                                                    "Ab\nXy\n1\n30\n2\n1. 2. 2024\n",
                                                    "AbXy",
                                                    "AbXy.s%1",
                                                    "1",
                                                    1,
                                                    30,
                                                    2,
                                                    "Ab Xy",
                                                    "30",
                                                    "1. 2. 2024"},
                                         RecordCase{"TwentyNineCharacterSurname",
                                                    {},
                                                    a29 + "\nJan\n2\n40\n1\n\n",
                                                    "aaaJan",
                                                    "aaaJan.s%2",
                                                    "2",
                                                    2,
                                                    40,
                                                    1,
                                                    a29 + " ",
                                                    "40",
                                                    ""},
                                         RecordCase{"ThirtyCharacterSurname",
                                                    {},
                                                    b30 + "\nJan\n2\n40\n1\nx\n",
                                                    "bbbJan",
                                                    "bbbJan.s%2",
                                                    "2",
                                                    2,
                                                    40,
                                                    1,
                                                    b30,
                                                    "40",
                                                    "x"},
                                         RecordCase{"FirstNameCutToThirty",
                                                    {},
                                                    "Novak\n" + a29 + "\n1\n40\n1\nx\n",
                                                    "Novaaa",
                                                    "Novaaa.s%1",
                                                    "1",
                                                    1,
                                                    40,
                                                    1,
                                                    "Novak " + a29.substr(0, 24),
                                                    "40",
                                                    "x"},
                                         RecordCase{"TypedFormsKept",
                                                    {},
                                                    " Abcd\nefgh\n01\n -5\n-7\n  dnes  \n",
                                                    " Abefg",
                                                    " Abefg.s%01",
                                                    "01",
                                                    1,
                                                    -5,
                                                    -7,
                                                    " Abcd efgh",
                                                    " -5",
                                                    "  dnes  "},
                                         RecordCase{"NumbersWrapToSixteenBits",
                                                    {},
                                                    "Ab\nXy\n+2\n70000\n$1F\nx\n",
                                                    "AbXy",
                                                    "AbXy.s%+2",
                                                    "+2",
                                                    2,
                                                    4464,
                                                    31,
                                                    "Ab Xy",
                                                    "70000",
                                                    "x"},
                                         RecordCase{
                                             "RefusedRepliesLeaveNoTrace",
                                             {},
                                             "Ab\nXy\n1 \n0\n3\n\n 2\n\n  \nx\n50\n\nano\n2\nx\n",
                                             "AbXy",
                                             "AbXy.s% 2",
                                             " 2",
                                             2,
                                             50,
                                             2,
                                             "Ab Xy",
                                             "50",
                                             "x"},
                                         RecordCase{"DisambiguatedCode",
                                                    {"AbcFgh.s%1", "AbcFgh1.s%1"},
                                                    "Abcde\nFghij\n1\n\n1\n1\n30\n2\nx\n",
                                                    "AbcFgh11",
                                                    "AbcFgh11.s%1",
                                                    "1",
                                                    1,
                                                    30,
                                                    2,
                                                    "Abcde Fghij",
                                                    "30",
                                                    "x"},
                                         RecordCase{"SlashKeptInsideReplacedInName",
                                                    {},
                                                    "a/b\nc/d\n1\n30\n2\nx\n",
                                                    "a/bc/d",
                                                    "a_bc_d.s%1",
                                                    "1",
                                                    1,
                                                    30,
                                                    2,
                                                    "a/b c/d",
                                                    "30",
                                                    "x"}));

}  // namespace
