// The command line of the real program: --help and --version, and the arguments it refuses,
// all answered before the console starts, in a folder that holds a questionnaire.
#include <gtest/gtest.h>

#include <termios.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/tool_run.h"

namespace kvztest {
namespace {

// A folder in which a run without arguments would start the test.
void prepareTest(const Workspace& workspace) {
  workspace.write(questionnaire("1", itemFile({item("Otázka první")})));
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  Workspace workspace;
  prepareTest(workspace);
  const std::vector<std::string> folder = workspace.files();

  const ToolRun help = runTool(workspace.path(), KVZ_BINARY, {"--help"});
  EXPECT_EQ(help.status, exitedWith(0));
  EXPECT_TRUE(help.standardOutput.starts_with("Usage: kvz [OPTION]\n")) << help.standardOutput;
  for (const char* mentioned : {"kvz.cfg", "\n  --help ", "\n  --version ", "Exit status"}) {
    EXPECT_NE(help.standardOutput.find(mentioned), std::string::npos) << mentioned;
  }
  EXPECT_EQ(help.standardError, "");

  // The first argument decides: what follows it does not count.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, {"--version", "--bogus"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const ToolRun version = runTool(workspace.path(), KVZ_BINARY, arguments);
    EXPECT_EQ(version.status, exitedWith(0));
    EXPECT_EQ(version.standardOutput, "kvz " KVZ_VERSION "\n");
    EXPECT_EQ(version.standardError, "");
  }

  EXPECT_EQ(workspace.files(), folder);
}

// Only --help and --version are options (no -h, no abbreviations), and a run takes no
// operand. The first argument decides.
TEST(CommandLine, AnyOtherArgumentIsAUsageErrorWithStatus2) {
  struct Case {
    std::vector<std::string> arguments;
    const char* complaint;  // the first line on standard error
  } const cases[] = {
      {{"--bogus"}, "kvz: unrecognized option '--bogus'"},
      {{"--help=all"}, "kvz: unrecognized option '--help=all'"},
      {{"--hel"}, "kvz: unrecognized option '--hel'"},
      {{"--"}, "kvz: unrecognized option '--'"},
      {{"-h"}, "kvz: invalid option '-h'"},
      {{"x"}, "kvz: extra operand 'x'"},
      {{"-"}, "kvz: extra operand '-'"},
      {{""}, "kvz: extra operand ''"},
      {{"x", "--help"}, "kvz: extra operand 'x'"},
      {{"--bogus", "--version"}, "kvz: unrecognized option '--bogus'"},
  };
  Workspace workspace;
  prepareTest(workspace);
  const std::vector<std::string> folder = workspace.files();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ToolRun run = runTool(workspace.path(), KVZ_BINARY, c.arguments);
    EXPECT_EQ(run.status, exitedWith(2));
    EXPECT_EQ(run.standardError,
              std::string(c.complaint) + "\nTry 'kvz --help' for more information.\n");
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(workspace.files(), folder);
  }
}

// At a terminal, the answers leave it alone: nothing is written to it, and its modes stay as
// they are even when a run would have changed them at once (a mode without line editing or
// echo is mended at the start of a run).
TEST(CommandLine, OptionsAndUsageErrorsLeaveTheTerminalAlone) {
  struct Case {
    const char* argument;
    int status;
  } const cases[] = {{"--help", 0}, {"--version", 0}, {"--bogus", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    Workspace workspace;
    prepareTest(workspace);
    RunOptions options = withRedirectedOutput();
    options.arguments = {c.argument};
    options.terminalSetup = [](termios& modes) {
      modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    };
    ProgramRun run(workspace, options);
    EXPECT_EQ(run.wait(), exitedWith(c.status));
    EXPECT_EQ(run.output().empty(), c.status != 0);
    EXPECT_EQ(run.errorOutput().empty(), c.status == 0);
    EXPECT_EQ(run.terminalOutput(), "");
    EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
  }
}

}  // namespace
}  // namespace kvztest
