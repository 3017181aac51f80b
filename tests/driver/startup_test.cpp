// Start-up of the real program: the cleared screen, the banner, and the runs that end before
// the banner.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

// Starts kvz with a configuration or without one and checks the first bytes it writes, on a
// terminal and on redirected streams. The configuration names three text files that these
// workspaces do not contain, so a run gets as far as the banner without a questionnaire to ask.
// Where the banner is expected, the tests do not check how the run ends; the failing starts are
// checked by their exit code and by the files left in the folder.
const std::string validConfiguration =
    crlfLines({"40", "0", "items.txt", "instr.txt", "norms.txt"});

// The two hexadecimal numbers may vary, the code 002 may not. Used with regex_match, it also rules
// out any banner around the message.
const std::regex failureMessage2("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
const std::string missingKvzCfgLine = "kvz: kvz.cfg: file not found (code 2); run kvz-check\n";

TEST(Startup, BannerComesFirstOnARedirectedStdoutAndNoScreenCodeFollowsIt) {
  Workspace workspace;
  workspace.write("kvz.cfg", validConfiguration);
  ProgramRun run(workspace, withoutTerminal("", Input::devNull));
  run.wait();
  EXPECT_TRUE(run.output().starts_with(bannerBytes())) << printable(run.output());
  // The whole output up to the end of the run is searched, so a later screen code would be found
  // too.
  EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << printable(run.output());
}

TEST(Startup, OnATerminalTheScreenIsClearedAndTheBannerShownInUtf8) {
  Workspace workspace;
  workspace.write("kvz.cfg", validConfiguration);
  ProgramRun run(workspace, inPlainTerminal());
  // A terminal gets the banner converted to UTF-8, while redirected output gets its original
  // bytes.
  const std::string expected = std::string(clearScreenCodes) + toUtf8(bannerBytes());
  ASSERT_TRUE(run.waitFor(expected));
  EXPECT_TRUE(run.output().starts_with(expected)) << printable(run.output());
  // These two check the expected text itself, so that a faulty conversion in the helpers cannot
  // agree with an equally faulty program.
  EXPECT_NE(expected.find("▄▀▄▀▄"), std::string::npos);
  EXPECT_NE(expected.find("▄▄▄▄ \r\n\r\n"), std::string::npos);
}

TEST(Startup, WithStdoutRedirectedTheScreenCodesStillReachTheTerminal) {
  Workspace workspace;
  workspace.write("kvz.cfg", validConfiguration);
  ProgramRun run(workspace, withRedirectedOutput());
  ASSERT_TRUE(run.waitFor(bannerBytes()));
  EXPECT_TRUE(run.output().starts_with(bannerBytes())) << printable(run.output());
  EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << printable(run.output());
  EXPECT_TRUE(run.terminalOutput().starts_with(clearScreenCodes))
      << printable(run.terminalOutput());
  // The bytes DC DF DC are "▄▀▄", a piece of the banner, which must go to the redirected output
  // alone.
  EXPECT_EQ(run.terminalOutput().find(toUtf8("\xDC\xDF\xDC")), std::string::npos);
}

TEST(Startup, WithoutKvzCfgTheRunEndsWithFailureCode2BeforeTheBanner) {
  Workspace workspace;
  ProgramRun redirected(workspace, withoutTerminal("", Input::devNull));
  EXPECT_EQ(redirected.wait(), exitedWith(2));
  EXPECT_TRUE(std::regex_match(redirected.output(), failureMessage2))
      << printable(redirected.output());
  // The explanation goes to the error stream, which keeps the failure message on standard output
  // exact.
  EXPECT_EQ(redirected.errorOutput(), missingKvzCfgLine);

  ProgramRun terminal(workspace, inPlainTerminal());
  EXPECT_EQ(terminal.wait(), exitedWith(2));
  // On the terminal both streams arrive in one text: the clearing codes, the failure message, then
  // the explanation. Cutting off the known beginning and end leaves the message for the pattern.
  const std::string& screen = terminal.output();
  ASSERT_TRUE(screen.starts_with(clearScreenCodes)) << printable(screen);
  ASSERT_TRUE(screen.ends_with(missingKvzCfgLine)) << printable(screen);
  EXPECT_TRUE(std::regex_match(
      screen.substr(clearScreenCodes.size(),
                    screen.size() - clearScreenCodes.size() - missingKvzCfgLine.size()),
      failureMessage2))
      << printable(screen);

  EXPECT_TRUE(workspace.files().empty());
}

TEST(Startup, AStdoutThatCannotBeWrittenEndsTheRunWithItsCode) {
  struct Case {
    Output output;
    // The exit code depends on how the output fails: a full device, a pipe without a reader, or a
    // closed descriptor.
    int code;
  } const cases[] = {{Output::devFull, 101}, {Output::brokenPipe, 162}, {Output::closed, 6}};
  for (const Case& c : cases) {
    Workspace workspace;
    workspace.write("kvz.cfg", validConfiguration);
    RunOptions options = withoutTerminal("", Input::devNull);
    options.output = c.output;
    ProgramRun run(workspace, options);
    EXPECT_EQ(run.wait(), exitedWith(c.code));
    EXPECT_EQ(workspace.files(), std::vector<std::string>{"kvz.cfg"});
  }
}

}  // namespace
}  // namespace kvztest
