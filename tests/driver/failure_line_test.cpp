// The plain line on standard error that the real program writes beside "Runtime error NNN at
// XXXX:XXXX." for every failure it can come to: what failed, the failure and its code, and what
// to do. It is there also when standard output is full, broken or closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/texts.h"

namespace kvztest {
namespace {

constexpr int itemCount = 3;

// Registration, ENTER at the ready prompt, the keys of all items and ENTER at the profile.
std::string wholeRun() {
  return registrationInput() + "\r\n" + "123" + "\r\n";
}

struct FailureCase {
  const char* name;
  std::function<void(const Workspace&)> setUp;  // changes the questionnaire of three items
  std::string input;                            // standard input, in Kamenický
  Output output;                                // standard output
  int code;                                     // exit status and code of the message
  std::string line;                             // the whole of standard error
};

// The line with "{go on}" in place of the command that goes on with the run in `workspace`.
std::string withCommandToGoOn(std::string line, const Workspace& workspace) {
  const std::string command = "cd " + workspace.path() + " && " KVZ_BINARY " --resume NovJan.j%1";
  if (const std::size_t at = line.find("{go on}"); at != std::string::npos) {
    line.replace(at, 7, command);
  }
  return line;
}

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

void nothing(const Workspace&) {}

const std::string missingKvzCfg = "kvz: kvz.cfg: file not found (code 2); run kvz-check\n";

const std::vector<FailureCase> failureCases = {
    {"NoKvzCfg", [](const Workspace& w) { w.remove("kvz.cfg"); }, "", Output::captured, 2,
     missingKvzCfg},
    {"NoKvzCfgAndStdoutFull", [](const Workspace& w) { w.remove("kvz.cfg"); }, "", Output::devFull,
     2, missingKvzCfg},
    {"NoKvzCfgAndStdoutClosed", [](const Workspace& w) { w.remove("kvz.cfg"); }, "", Output::closed,
     2, missingKvzCfg},
    {"NoKvzCfgAndStdoutBroken", [](const Workspace& w) { w.remove("kvz.cfg"); }, "",
     Output::brokenPipe, 2, missingKvzCfg},
    {"KvzCfgIsAFolder",
     [](const Workspace& w) {
       w.remove("kvz.cfg");
       w.makeDirectory("kvz.cfg");
     },
     "", Output::captured, 5, "kvz: kvz.cfg: access denied (code 5); run kvz-check\n"},
    {"InstructionsInAMissingFolder",
     [](const Workspace& w) {
       w.write("kvz.cfg", crlfLines({"3", "0", "items.txt", "gone/instr.txt", "norms.txt"}));
     },
     wholeRun(), Output::captured, 3,
     "kvz: gone/instr.txt: path not found (code 3); run kvz-check, then go on with: "
     "{go on}\n"},
    {"NoItemFile", [](const Workspace& w) { w.remove("items.txt"); }, wholeRun(), Output::captured,
     2, "kvz: items.txt: file not found (code 2); run kvz-check, then go on with: {go on}\n"},
    {"NoNormsFileAfterTheLastItem", [](const Workspace& w) { w.remove("norms.txt"); }, wholeRun(),
     Output::captured, 2,
     "kvz: norms.txt: file not found (code 2); run kvz-check, then go on with: {go on}\n"},
    {"NoNormsFileAndStdoutFull", [](const Workspace& w) { w.remove("norms.txt"); }, wholeRun(),
     Output::devFull, 101, "kvz: standard output: disk full or write cut short (code 101)\n"},
    {"InputEndsAtRegistration", nothing, toKamenicky("Novák\r\n"), Output::captured, 100,
     "kvz: standard input: ended before a valid reply (code 100)\n"},
    {"InputEndsAtAnItem", nothing, registrationInput() + "\r\n" + "1", Output::captured, 100,
     "kvz: standard input: ended before a valid reply (code 100); go on with: {go on}\n"},
    {"InputEndsAtAnItemAndStdoutClosed", nothing, registrationInput() + "\r\n" + "1",
     Output::closed, 6, "kvz: standard output: not open (code 6)\n"},
    {"ReadOnlyResultFile",
     [](const Workspace& w) {
       w.write("NovJan.v%1", "an earlier run\r\n");
       w.makeReadOnly("NovJan.v%1");
     },
     wholeRun(), Output::captured, 5,
     "kvz: NovJan.v%1: access denied (code 5); go on with: {go on}\n"},
    {"StdoutFull", nothing, wholeRun(), Output::devFull, 101,
     "kvz: standard output: disk full or write cut short (code 101)\n"},
    {"StdoutBroken", nothing, wholeRun(), Output::brokenPipe, 162,
     "kvz: standard output: input/output error (code 162)\n"},
    {"StdoutClosed", nothing, wholeRun(), Output::closed, 6,
     "kvz: standard output: not open (code 6)\n"},
};

class FailureLine : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureLine, NamesWhatFailedOnStandardErrorBesideTheMessage) {
  const FailureCase& c = GetParam();
  Workspace workspace;
  workspace.write(questionnaire(std::to_string(itemCount), itemFile(numberedItems(itemCount)),
                                instructions({"Pokyny"}), normsFile()));
  c.setUp(workspace);
  RunOptions options = withoutTerminal(c.input);
  options.output = c.output;
  ProgramRun run(workspace, options);
  EXPECT_EQ(run.wait(), exitedWith(c.code)) << printable(run.errorOutput());
  EXPECT_EQ(run.errorOutput(), withCommandToGoOn(c.line, workspace));
  if (c.output == Output::captured) {
    // Standard output ends with the message it always had.
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", c.code);
    const std::regex message(std::string("(.|\r|\n)*Runtime error ") + digits +
                             " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
    EXPECT_TRUE(std::regex_match(run.output(), message)) << printable(run.output());
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureLine, testing::ValuesIn(failureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// With room for one open file besides the standard streams, the placeholder takes it and the
// sync of the folder after it cannot open the folder: code 4.
TEST(FailureLineLimit, TooManyOpenFilesNamesWhatCouldNotBeOpened) {
  Workspace workspace;
  workspace.write(questionnaire(std::to_string(itemCount), itemFile(numberedItems(itemCount)),
                                instructions({"Pokyny"}), normsFile()));
  RunOptions options = withoutTerminal(wholeRun());
  options.program = "/bin/sh";
  options.arguments = {"-c", std::string("ulimit -n 4 && exec ") + KVZ_BINARY};
  ProgramRun run(workspace, options);
  EXPECT_EQ(run.wait(), exitedWith(4)) << printable(run.errorOutput());
  EXPECT_EQ(run.errorOutput(), "kvz: the working folder: too many open files (code 4)\n");
  EXPECT_TRUE(std::regex_search(run.output(),
                                std::regex("Runtime error 004 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$")))
      << printable(run.output());
}

// At a terminal the line comes after the message (whose CR LF the terminal shows as CR CR LF),
// with the terminal in its own mode again: its LF shown as CR LF.
TEST(FailureLineAtATerminal, FollowsTheMessageOnTheScreen) {
  Workspace workspace;
  workspace.write(questionnaire(std::to_string(itemCount), itemFile(numberedItems(itemCount)),
                                instructions({"Pokyny"}), normsFile()));
  workspace.remove("items.txt");
  ProgramRun run(workspace, inTerminal());
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
  EXPECT_EQ(run.wait(), exitedWith(2));
  EXPECT_TRUE(std::regex_search(
      run.output(), std::regex("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\r\n"
                               "kvz: items\\.txt: file not found \\(code 2\\); run kvz-check, "
                               "then go on with: cd \\S+ && \\S+/kvz --resume NovJan\\.j%1\r\n$")))
      << printable(run.output());
  EXPECT_NE(workspace.read("NovJan.j%1").find("failed"), std::string::npos);
}

// The command the line names goes on with the run once the file is back, typed as it is to a
// shell in another folder; a run cut short in its registration (between the gender and the date)
// is one that --resume refuses, and the line offers no command for it.
TEST(FailureLineHint, TheResumeCommandItNamesGoesOn) {
  Workspace workspace;
  workspace.write(questionnaire(std::to_string(itemCount), itemFile(numberedItems(itemCount)),
                                instructions({"Pokyny"}), normsFile()));
  workspace.remove("norms.txt");
  ProgramRun failed(workspace, withoutTerminal(wholeRun()));
  EXPECT_EQ(failed.wait(), exitedWith(2));
  std::smatch command;
  const std::string line = failed.errorOutput();
  ASSERT_TRUE(std::regex_search(line, command, std::regex("go on with: (.*)\n$"))) << line;

  workspace.write("norms.txt", normsFile());
  Workspace elsewhere;
  RunOptions options = withoutTerminal("\r\n\r\n");
  options.program = "/bin/sh";
  options.arguments = {"-c", command[1].str()};
  ProgramRun resumed(elsewhere, options);
  EXPECT_EQ(resumed.wait(), exitedWith(0)) << printable(resumed.errorOutput());
  EXPECT_EQ(resumed.errorOutput(), "");
  EXPECT_TRUE(workspace.exists("NovJan.c%1"));
}

TEST(FailureLineHint, NoCommandForARunCutInItsRegistration) {
  Workspace workspace;
  workspace.write(questionnaire(std::to_string(itemCount), itemFile(numberedItems(itemCount)),
                                instructions({"Pokyny"}), normsFile()));
  for (const char* typed : {"Novák\r\nJan\r\n1\r\n", "Novák\r\nJan\r\n1\r\n30\r\n"}) {
    SCOPED_TRACE(typed);
    ProgramRun cut(workspace, withoutTerminal(toKamenicky(typed)));
    EXPECT_EQ(cut.wait(), exitedWith(100));
    EXPECT_EQ(cut.errorOutput(), "kvz: standard input: ended before a valid reply (code 100)\n");
    RunOptions options = withoutTerminal("");
    options.arguments = {"--resume", "NovJan.j%1"};
    ProgramRun refused(workspace, options);
    EXPECT_EQ(refused.wait(), exitedWith(1)) << "the journal is there, and refused";
    workspace.remove("NovJan.j%1");
    workspace.remove("NovJan.s%1");
  }
}

}  // namespace
}  // namespace kvztest
