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

std::string expectedMessage(const char* code, Where where) {
  return std::string("Runtime error ") + code + " at " +
         std::string(failureLocation(where).view()) + ".\r\n";
}

struct MessageCase {
  int code;
  const char* digits;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
  *out << c.code;
}

class FailRunTest : public testing::TestWithParam<MessageCase> {};

TEST_P(FailRunTest, WritesTheMessageAndEndsWithTheCode) {
  const MessageCase& c = GetParam();
  const Where where = Where::current();
  const ChildOutcome outcome = runInChild([&] { failRun(c.code, where); });
  EXPECT_EQ(outcome.status, exitedWith(c.code));
  EXPECT_EQ(outcome.output, expectedMessage(c.digits, where));
  EXPECT_EQ(outcome.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Codes, FailRunTest,
                         testing::Values(MessageCase{2, "002"}, MessageCase{4, "004"},
                                         MessageCase{100, "100"}, MessageCase{101, "101"},
                                         MessageCase{162, "162"}, MessageCase{255, "255"}));

TEST(FailureLocationTest, IsTheSourceFileHashAndTheLineInHex) {
  const Where first = Where::current();
  const Where second = Where::current();
  const std::string a(failureLocation(first).view());
  const std::string b(failureLocation(second).view());
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"))) << a;
  EXPECT_EQ(a.substr(0, 4), b.substr(0, 4));  // same file, same first group
  char line[5];
  std::snprintf(line, sizeof line, "%04X", static_cast<unsigned>(first.line()));
  EXPECT_EQ(a.substr(5), line);
  EXPECT_NE(a, b);
}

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

TEST(FailStartupTest, WritesOneLineToTheErrorStream) {
  const ChildOutcome outcome = runInChild([] { failStartup("kvz: too many items", 1); });
  EXPECT_EQ(outcome.status, exitedWith(1));
  EXPECT_EQ(outcome.errors, "kvz: too many items\n");
  EXPECT_EQ(outcome.output, "");
}

}  // namespace
