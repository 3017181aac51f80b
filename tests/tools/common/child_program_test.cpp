// The child-program helper on real programs: exit status and output, a program that cannot be
// started, one that outlives its time limit, one that leaves a helper behind, and PATH look-up.
#include "tools/common/child_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One run and its expected end. An exitStatus of -1 stands for a program without an exit code of
// its own: not started, killed at the limit or ended by a signal; started and timedOut tell these
// apart.
struct ChildCase {
  std::string what;
  std::vector<std::string> arguments;
  int timeoutSeconds;
  bool started, timedOut;
  int exitStatus;
  std::string output;
};

TEST(ChildProgram, EndsAsTheProgramDoesWithItsOutput) {
  const std::string shell = programInPath("sh");
  ASSERT_FALSE(shell.empty());
  // Standard output and standard error arrive in one text. `cat` ends at once because its input is
  // empty. The helper left behind sleeps for 60 seconds and inherits the shell's output, yet the
  // run must end before its limit of 30, so waiting for the output to close would fail here. The
  // run with a limit of 1 second keeps what was written before the kill.
  const ChildCase cases[] = {
      {"output and status",
       {shell, "-c", "echo out; echo err >&2; exit 3"},
       10,
       true,
       false,
       3,
       "out\nerr\n"},
      {"no input", {shell, "-c", "cat; echo end"}, 10, true, false, 0, "end\n"},
      {"a helper left behind",
       {shell, "-c", "sleep 60 & echo started"},
       30,
       true,
       false,
       0,
       "started\n"},
      {"killed at the time limit",
       {shell, "-c", "echo begun; sleep 60"},
       1,
       true,
       true,
       -1,
       "begun\n"},
      {"ended by a signal", {shell, "-c", "kill -TERM $$"}, 10, true, false, -1, ""},
      {"no such program", {"/nonexistent/kvz-program"}, 10, false, false, -1, ""},
  };
  for (const ChildCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildProgramEnd end = runChildProgram(c.arguments, c.timeoutSeconds);
    EXPECT_EQ(end.started, c.started);
    EXPECT_EQ(end.timedOut, c.timedOut);
    EXPECT_EQ(end.exitStatus, c.exitStatus);
    EXPECT_EQ(end.output, c.output);
  }
}

TEST(ChildProgram, FindsProgramsInPath) {
  const std::string shell = programInPath("sh");
  ASSERT_FALSE(shell.empty());
  EXPECT_EQ(shell.substr(shell.size() - 3), "/sh");
  // A name with a slash is not looked up: it comes back unchanged if it exists, and as "" if not,
  // as the last line shows.
  EXPECT_EQ(programInPath(shell), shell);
  EXPECT_EQ(programInPath("kvz-no-such-program"), "");
  EXPECT_EQ(programInPath("/nonexistent/sh"), "");
}

}  // namespace
