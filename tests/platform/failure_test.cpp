/*
 * Checks how a failure is reported and how the run ends. Calls that end the process run in a
 * child, whose status and two output streams are then compared; the functions that only build text
 * or choose a code are called directly. A system error number becomes a failure code, and the code
 * selects the words, the exit status and the hint on the error line. The location in the message
 * is tested apart from the message around it.
 */
#include "platform/failure.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <regex>
#include <string>

#include "support/child_process.h"

namespace {

using kvztest::ChildOutcome;
using kvztest::exitedWith;
using kvztest::runInChild;

// The location comes from failureLocation itself, so this fixes only the text around it;
// FailureLocationTest checks the form of the location.
std::string expectedMessage(const char* code, Where where) {
  return std::string("Runtime error ") + code + " at " +
         std::string(failureLocation(where).view()) + ".\r\n";
}

// The code is held as a number and as text because the message pads it to three digits, 2 as
// "002", while the error line shows it plain, as "(code 2)".
struct MessageCase {
  int code;
  const char* digits;
  const char* words;  // the failure as the line on standard error names it
};

// GoogleTest finds this overload by argument type and uses it to show the parameter when a case
// fails.
void PrintTo(const MessageCase& c, std::ostream* out) {
  *out << c.code;
}

class FailRunTest : public testing::TestWithParam<MessageCase> {};

TEST_P(FailRunTest, WritesTheMessageAndEndsWithTheCode) {
  const MessageCase& c = GetParam();
  // Taken once, outside the child, so that the child's message and the expected one name the same
  // source line.
  const Where where = Where::current();
  // The subject is given without its second member and no journal appears in the expected line, so
  // the error line must end after the code, with no hint.
  const ChildOutcome outcome = runInChild([&] { failRun(c.code, {"AbcFgh.v%1"}, where); });
  EXPECT_EQ(outcome.status, exitedWith(c.code));
  EXPECT_EQ(outcome.output, expectedMessage(c.digits, where));
  EXPECT_EQ(outcome.errors, std::string("kvz: AbcFgh.v%1: ") + c.words + " (code " +
                                std::to_string(c.code) + ")\n");
}

// Codes 162 and 255 share their words, so only the number tells them apart on the error line. 255
// is also the highest status an exit can hand to the parent, which sees just the low eight bits.
INSTANTIATE_TEST_SUITE_P(Codes, FailRunTest,
                         testing::Values(MessageCase{2, "002", "file not found"},
                                         MessageCase{3, "003", "path not found"},
                                         MessageCase{4, "004", "too many open files"},
                                         MessageCase{5, "005", "access denied"},
                                         MessageCase{6, "006", "not open"},
                                         MessageCase{100, "100", "ended before a valid reply"},
                                         MessageCase{101, "101", "disk full or write cut short"},
                                         MessageCase{162, "162", "input/output error"},
                                         MessageCase{255, "255", "input/output error"}));

TEST(FailureLocationTest, IsTheSourceFileHashAndTheLineInHex) {
  // The two locations must stay on separate lines: the test needs the same file group but
  // different line groups.
  const Where first = Where::current();
  const Where second = Where::current();
  const std::string a(failureLocation(first).view());
  const std::string b(failureLocation(second).view());
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"))) << a;
  EXPECT_EQ(a.substr(0, 4), b.substr(0, 4));  // same file, same first group
  char line[5];
  std::snprintf(line, sizeof line, "%04X", static_cast<unsigned>(first.line()));
  // Position 5 is just past the four digits of the file group and the colon.
  EXPECT_EQ(a.substr(5), line);
  EXPECT_NE(a, b);
}

// The flag decides between codes 2 and 3 for ENOENT: true gives 2, false gives 3. ENOTDIR gives 3
// even with the flag set.
struct ErrorCase {
  int errorNumber;
  bool fileItselfMissing;
  int code;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << "errno " << c.errorNumber;
}

class FailureCodeForTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(FailureCodeForTest, MapsTheSystemError) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(failureCodeFor(c.errorNumber, c.fileItselfMissing), c.code) << c.errorNumber;
}

// Several system errors fall together: EACCES, EPERM, EISDIR and EROFS all give 5, while a full
// disk, an exceeded quota and a file grown too large all give 101.
INSTANTIATE_TEST_SUITE_P(Errors, FailureCodeForTest,
                         testing::Values(ErrorCase{ENOENT, true, 2}, ErrorCase{ENOENT, false, 3},
                                         ErrorCase{ENOTDIR, true, 3}, ErrorCase{EMFILE, false, 4},
                                         ErrorCase{ENFILE, false, 4}, ErrorCase{EACCES, false, 5},
                                         ErrorCase{EPERM, false, 5}, ErrorCase{EISDIR, false, 5},
                                         ErrorCase{EROFS, false, 5}, ErrorCase{EBADF, false, 6},
                                         ErrorCase{ENOSPC, false, 101},
                                         ErrorCase{EDQUOT, false, 101},
                                         ErrorCase{EFBIG, false, 101}, ErrorCase{EIO, false, 162},
                                         ErrorCase{ENXIO, false, 162},
                                         ErrorCase{ELOOP, false, 162}));

// The hint follows what can help: kvz-check for a questionnaire file that is missing or may not
// be read, the resume command whenever a journal is open.
TEST(FailureLineTest, GivesTheHintThatHelps) {
  // An empty journal name stands for no open journal and leaves out the resume command. The true
  // in a subject brings the kvz-check hint for codes 2, 3 and 5, but not for 162.
  const struct {
    int code;
    FailedOn subject;
    const char* journal;
    const char* line;
  } cases[] = {
      {2, {"normy.kam", true}, "", "kvz: normy.kam: file not found (code 2); run kvz-check\n"},
      {3, {"a/b.kam", true}, "", "kvz: a/b.kam: path not found (code 3); run kvz-check\n"},
      {5, {"kvz.cfg", true}, "", "kvz: kvz.cfg: access denied (code 5); run kvz-check\n"},
      {162, {"kvz.cfg", true}, "", "kvz: kvz.cfg: input/output error (code 162)\n"},
      {5, {"AbcFgh.v%1"}, "", "kvz: AbcFgh.v%1: access denied (code 5)\n"},
      {5,
       {"AbcFgh.v%1"},
       "AbcFgh.j%1",
       "kvz: AbcFgh.v%1: access denied (code 5); go on with: kvz --resume AbcFgh.j%1\n"},
      {2,
       {"normy.kam", true},
       "AbcFgh.j%1",
       "kvz: normy.kam: file not found (code 2); run kvz-check, then go on with: kvz --resume "
       "AbcFgh.j%1\n"},
      {100, {"standard input"}, "", "kvz: standard input: ended before a valid reply (code 100)\n"},
      // A journal name that a shell would split or expand is quoted.
      {5,
       {"O'Bje.v%1"},
       "O'Bje.j%1",
       "kvz: O'Bje.v%1: access denied (code 5); go on with: kvz --resume 'O'\\''Bje.j%1'\n"},
  };
  // With no folder or program passed, the command has no cd part and calls plain kvz.
  for (const auto& c : cases) {
    EXPECT_EQ(failureLine(c.code, c.subject, c.journal).view(), c.line);
  }
}

// The command goes on in the run's folder, with the program as it was started; a folder or a
// program path that a shell would split is quoted.
TEST(FailureLineTest, TheCommandToGoOnNamesTheFolderAndTheProgram) {
  // Each part is quoted on its own, so a folder with a space is quoted while kvz stays bare.
  // Inside single quotes a quote is written as '\'': close, escaped quote, open again. The &&
  // keeps the program from starting in the wrong folder when cd fails.
  const struct {
    const char* folder;
    const char* program;
    const char* command;
  } cases[] = {
      {"/srv/lab", "kvz", "cd /srv/lab && kvz --resume AbcFgh.j%1"},
      {"/home/eva/Můj test", "kvz", "cd '/home/eva/Můj test' && kvz --resume AbcFgh.j%1"},
      {"/srv/it's", "/opt/kvz 2/kvz", "cd '/srv/it'\\''s' && '/opt/kvz 2/kvz' --resume AbcFgh.j%1"},
  };
  // Both lines must carry the same command, so one expected text serves the failure line and the
  // line for a run that was broken off.
  for (const auto& c : cases) {
    EXPECT_EQ(
        failureLine(5, {"AbcFgh.v%1"}, "AbcFgh.j%1", c.folder, c.program).view(),
        std::string("kvz: AbcFgh.v%1: access denied (code 5); go on with: ") + c.command + "\n");
    EXPECT_EQ(brokenOffLine("AbcFgh.j%1", c.folder, c.program).view(),
              std::string("kvz: the run was broken off; go on with: ") + c.command + "\n");
  }
}

// A name too long for the line gives way; what failed and what to do show whole, with a
// folder of the longest path there is.
TEST(FailureLineTest, ALongNameIsCutAndTheRestShowsWhole) {
  const std::string name(5000, 'x');
  // The slash and 4094 letters make 4095 characters, which with the terminating zero reach the
  // Linux path limit of 4096.
  const std::string folder = "/" + std::string(4094, 'f');
  const std::string line(failureLine(2, {name, true}, "AbcFgh.j%1", folder).view());
  const std::string tail = ": file not found (code 2); run kvz-check, then go on with: cd " +
                           folder + " && kvz --resume AbcFgh.j%1\n";
  EXPECT_TRUE(line.starts_with("kvz: xxx")) << line;
  EXPECT_TRUE(line.ends_with(tail)) << line;
  // At most 1024 characters of the name may show. The folder is made of another letter, so it
  // cannot add to a run of x.
  EXPECT_EQ(line.find(std::string(1025, 'x')), std::string::npos) << "the name gives way";
}

// Unlike failRun, this leaves standard output empty and prints the given text without a code or
// location, adding the line end itself.
TEST(FailStartupTest, WritesOneLineToTheErrorStream) {
  const ChildOutcome outcome = runInChild([] { failStartup("kvz: too many items", 1); });
  EXPECT_EQ(outcome.status, exitedWith(1));
  EXPECT_EQ(outcome.errors, "kvz: too many items\n");
  EXPECT_EQ(outcome.output, "");
}

}  // namespace
