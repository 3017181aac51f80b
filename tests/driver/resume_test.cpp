// kvz --resume with the real program: a run stopped in every way there is goes on from its
// journal and leaves the result files that the unbroken run leaves; what cannot go on is
// refused; the list of a folder's unfinished runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

constexpr int itemCount = 6;
const char* const resultFiles[] = {"NovJan.s%1", "NovJan.v%1", "NovJan.h%1", "NovJan.c%1"};
const char* const answerKeys = "123312";

std::vector<Item> sixItems() {
  std::vector<Item> items;
  for (int number = 1; number <= itemCount; ++number) {
    items.push_back(
        numberedItem(number, "Otázka", std::to_string(number * 3), std::to_string(number % 3 + 1)));
  }
  return items;
}

Files sixItemQuestionnaire() {
  return questionnaire(std::to_string(itemCount), itemFile(sixItems()), instructions({"Pokyny"}),
                       normsFile());
}

// The clock when the key of item `number` is typed, and so when the next item is shown (the
// fake clock stands still in between): each item has its own time.
std::string keyTime(int number) {
  const int seconds = number * (number + 3);
  char text[32];
  std::snprintf(text, sizeof text, "2026-01-05 10:%02d:%02d", seconds / 60, seconds % 60);
  return text;
}

// How the test reaches a run: at a terminal, or through a pipe without one.
enum class Where { terminal, pipe };

RunOptions optionsFor(Where where, int shownFirst) {
  RunOptions options = where == Where::terminal ? inPlainTerminal() : withoutTerminal("");
  options.keepInputOpen = where == Where::pipe;
  options.fakeClock = keyTime(shownFirst - 1);
  return options;
}

std::string screenText(Where where, const std::string& kamenicky) {
  return where == Where::terminal ? toUtf8(kamenicky) : kamenicky;
}

void typeLine(ProgramRun& run, Where where, const std::string& reply) {
  run.type(reply + (where == Where::terminal ? "\r" : "\r\n"));
}

// ENTER at the resume screen: the run goes on.
void passResumeScreen(ProgramRun& run, Where where) {
  ASSERT_TRUE(run.waitFor(screenText(where, toKamenicky("pokračujte stiskem klávesy ENTER"))));
  typeLine(run, where, "");
}

// ENTER at the ready prompt, then the keys of items `from` to `to`, each at its own time.
void answerItems(ProgramRun& run, Where where, int from, int to) {
  const std::vector<Item> items = sixItems();
  ASSERT_TRUE(run.waitFor(screenText(where, toKamenicky("jestli chcete začít"))));
  typeLine(run, where, "");
  for (int number = from; number <= to; ++number) {
    ASSERT_TRUE(run.waitFor(screenText(where, itemScreen(number, items[number - 1]))));
    ASSERT_TRUE(run.waitUntilBlocked());
    run.setClock(keyTime(number));
    run.type(std::string(1, answerKeys[number - 1]));
  }
}

void registerRespondent(ProgramRun& run, Where where) {
  if (where == Where::terminal) {
    ASSERT_NO_FATAL_FAILURE(registerAtTerminal(run));
  } else {
    run.type(registrationInput());
  }
}

// ENTER at the result screen ends the run.
void finish(ProgramRun& run, Where where) {
  ASSERT_TRUE(run.waitFor(screenText(where, toKamenicky("Test skončen"))));
  typeLine(run, where, "");
  ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());
}

Files resultsIn(const Workspace& workspace) {
  Files files;
  for (const char* name : resultFiles) files[name] = workspace.read(name);
  return files;
}

// The result files of the unbroken run.
const Files& unbrokenResults() {
  static const Files results = [] {
    Workspace workspace;
    workspace.write(sixItemQuestionnaire());
    ProgramRun run(workspace, optionsFor(Where::terminal, 1));
    registerRespondent(run, Where::terminal);
    answerItems(run, Where::terminal, 1, itemCount);
    finish(run, Where::terminal);
    return resultsIn(workspace);
  }();
  return results;
}

// One way to stop a run while item `stoppedAt` waits for its key (itemCount + 1: at the
// result screen, or at the norms that are missing after the last item).
struct StopCase {
  const char* name;
  Where where;
  int stoppedAt;
  std::function<void(ProgramRun&)> stop;
  ExitStatus status;
  bool normsMissing = false;
};

const std::vector<StopCase> stopCases = {
    {"BreakKeyAtTheFirstItem", Where::terminal, 1, [](ProgramRun& run) { run.type("\x1C"); },
     exitedWith(255)},
    {"TerminateInTheMiddle", Where::terminal, 3, [](ProgramRun& run) { run.sendSignal(SIGTERM); },
     exitedWith(255)},
    {"HangUpAtTheLastItem", Where::terminal, itemCount, [](ProgramRun& run) { run.hangUp(); },
     exitedWith(255)},
    {"KillInTheMiddle", Where::terminal, 4, [](ProgramRun& run) { run.sendSignal(SIGKILL); },
     killedBy(SIGKILL)},
    {"EndOfInputInTheMiddle", Where::pipe, 3, [](ProgramRun& run) { run.closeInput(); },
     exitedWith(100)},
    {"MissingNormsAfterTheLastItem", Where::pipe, itemCount + 1, [](ProgramRun&) {}, exitedWith(2),
     true},
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs until item `stoppedAt` waits (or the closing sequence), then stops as the case says.
void runAndStop(const Workspace& workspace, const StopCase& c, int shownFirst) {
  RunOptions options = optionsFor(c.where, shownFirst);
  if (shownFirst > 1) options.arguments = {"--resume", "NovJan.s%1"};
  ProgramRun run(workspace, options);
  if (shownFirst == 1) {
    ASSERT_NO_FATAL_FAILURE(registerRespondent(run, c.where));
  } else {
    ASSERT_NO_FATAL_FAILURE(passResumeScreen(run, c.where));
  }
  ASSERT_NO_FATAL_FAILURE(answerItems(run, c.where, shownFirst, c.stoppedAt - 1));
  if (c.stoppedAt <= itemCount) {
    ASSERT_TRUE(
        run.waitFor(screenText(c.where, itemScreen(c.stoppedAt, sixItems()[c.stoppedAt - 1]))));
  } else if (!c.normsMissing) {
    ASSERT_TRUE(run.waitFor(screenText(c.where, toKamenicky("Test skončen"))));
  }
  if (!c.normsMissing) {
    ASSERT_TRUE(run.waitUntilBlocked());
  }
  c.stop(run);
  EXPECT_EQ(run.wait(), c.status) << printable(run.output());
}

// Goes on with the run from item `shownFirst` to the end.
void resumeToTheEnd(const Workspace& workspace, int shownFirst) {
  RunOptions options = optionsFor(Where::terminal, shownFirst);
  options.arguments = {"--resume", "NovJan.s%1"};
  ProgramRun run(workspace, options);
  ASSERT_NO_FATAL_FAILURE(passResumeScreen(run, Where::terminal));
  if (shownFirst <= itemCount) {
    ASSERT_NO_FATAL_FAILURE(answerItems(run, Where::terminal, shownFirst, itemCount));
  }
  ASSERT_NO_FATAL_FAILURE(finish(run, Where::terminal));
  if (shownFirst > itemCount) {
    EXPECT_EQ(run.output().find("jestli chcete"), std::string::npos) << "nothing is asked";
  }
}

class ResumeTest : public testing::TestWithParam<StopCase> {};

TEST_P(ResumeTest, GivesTheResultFilesOfTheUnbrokenRun) {
  const StopCase& c = GetParam();
  Workspace workspace;
  workspace.write(sixItemQuestionnaire());
  if (c.normsMissing) workspace.remove("norms.txt");
  ASSERT_NO_FATAL_FAILURE(runAndStop(workspace, c, 1));
  if (c.normsMissing) workspace.write("norms.txt", normsFile());
  ASSERT_NO_FATAL_FAILURE(resumeToTheEnd(workspace, c.stoppedAt));
  EXPECT_EQ(resultsIn(workspace), unbrokenResults());
  EXPECT_EQ(workspace.files(), withJournals({"NovJan.c%1", "NovJan.h%1", "NovJan.s%1", "NovJan.v%1",
                                             "instr.txt", "items.txt", "kvz.cfg", "norms.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Stops, ResumeTest, testing::ValuesIn(stopCases),
                         [](const testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.name);
                         });

// The result files are in place before the final screen waits: a run killed or hung up there
// is complete, and kvz --resume refuses it as complete.
TEST(Resume, RefusesARunStoppedAtItsFinalScreenAsComplete) {
  const StopCase stops[] = {
      {"KillAtTheResultScreen", Where::terminal, itemCount + 1,
       [](ProgramRun& run) { run.sendSignal(SIGKILL); }, killedBy(SIGKILL)},
      {"HangUpAtTheResultScreen", Where::terminal, itemCount + 1,
       [](ProgramRun& run) { run.hangUp(); }, exitedWith(255)},
  };
  for (const StopCase& stop : stops) {
    SCOPED_TRACE(stop.name);
    Workspace workspace;
    workspace.write(sixItemQuestionnaire());
    ASSERT_NO_FATAL_FAILURE(runAndStop(workspace, stop, 1));
    EXPECT_EQ(resultsIn(workspace), unbrokenResults());
    RunOptions options = optionsFor(Where::pipe, itemCount + 1);
    options.arguments = {"--resume", "NovJan.s%1"};
    ProgramRun again(workspace, options);
    EXPECT_EQ(again.wait(), exitedWith(1));
    EXPECT_NE(again.errorOutput().find("the run is complete"), std::string::npos)
        << again.errorOutput();
    EXPECT_EQ(resultsIn(workspace), unbrokenResults()) << "refused, the files are as they were";
  }
}

TEST(Resume, TwiceGivesTheResultFilesOfTheUnbrokenRun) {
  Workspace workspace;
  workspace.write(sixItemQuestionnaire());
  const StopCase killAt2 = {"", Where::terminal, 2,
                            [](ProgramRun& run) { run.sendSignal(SIGKILL); }, killedBy(SIGKILL)};
  ASSERT_NO_FATAL_FAILURE(runAndStop(workspace, killAt2, 1));
  const std::string started = workspace.read("NovJan.j%1");
  const std::string startLine = started.substr(0, started.find('\n') + 1);
  const StopCase breakAt5 = {"", Where::terminal, 5, [](ProgramRun& run) { run.type("\x1C"); },
                             exitedWith(255)};
  ASSERT_NO_FATAL_FAILURE(runAndStop(workspace, breakAt5, 2));
  ASSERT_NO_FATAL_FAILURE(resumeToTheEnd(workspace, 5));
  EXPECT_EQ(resultsIn(workspace), unbrokenResults());
  const std::string journal = workspace.read("NovJan.j%1");
  std::size_t resumes = 0;
  for (std::size_t at = journal.find("\tresume\t"); at != std::string::npos;
       at = journal.find("\tresume\t", at + 1)) {
    ++resumes;
  }
  EXPECT_EQ(resumes, 2u);
  // The run keeps its start line, and with it its run id: it is one run still.
  EXPECT_TRUE(journal.starts_with(startLine)) << journal;
  EXPECT_EQ(journal.find("\tstart\t", startLine.size()), std::string::npos) << journal;
  EXPECT_TRUE(std::regex_search(startLine, std::regex("\t[0-9a-f]{32}\n$"))) << startLine;
}

// A run killed at item 3, for the tests that take it up again.
void killAtItem3(const Workspace& workspace) {
  const StopCase kill = {"", Where::terminal, 3, [](ProgramRun& run) { run.sendSignal(SIGKILL); },
                         killedBy(SIGKILL)};
  ASSERT_NO_FATAL_FAILURE(runAndStop(workspace, kill, 1));
}

// The resume screen without a terminal, after the banner: the respondent, the answer file, the
// items answered of all and when the run stopped (the key of item 2), in the run's code page.
std::string resumeScreenOfItem3() {
  return bannerBytes() + toKamenicky(
                             " Pokračování přerušeného testu\r\n"
                             "\r\n"
                             " Jméno              :  Novák Jan\r\n"
                             " Soubor odpovědí    :  NovJan.s%1\r\n"
                             " Zodpovězené otázky :  2 z 6\r\n"
                             " Test se zastavil   :  5.1.2026 10:00:10\r\n"
                             "\r\n"
                             " ▀▄  pokračujte stiskem klávesy ENTER (Esc a ENTER test "
                             "přeruší)   ");
}

// Esc or the break key in the line typed at the screen, or the end of the input, leave the run
// as it was: the journal unchanged, to go on with later, as the line on standard error says.
// ENTER goes on, and the run ends with the files of the unbroken run.
TEST(ResumeScreen, WithoutATerminalALineGoesOnOrLeavesTheRunAsItWas) {
  Workspace workspace;
  workspace.write(sixItemQuestionnaire());
  ASSERT_NO_FATAL_FAILURE(killAtItem3(workspace));
  const std::string killed = workspace.read("NovJan.j%1");
  const std::string goOn =
      "go on with: cd " + workspace.path() + " && " KVZ_BINARY " --resume NovJan.j%1\n";
  const struct {
    const char* name;
    std::string typed;
    ExitStatus status;
    std::string errors;
  } leaving[] = {
      {"Esc", "\x1B\r\n", exitedWith(255), "kvz: the run was broken off; " + goOn},
      {"EscAfterText", "ano\x1B\r\n", exitedWith(255), "kvz: the run was broken off; " + goOn},
      {"BreakKey", "\x1C\r\n", exitedWith(255), "kvz: the run was broken off; " + goOn},
      {"EndOfInput", "", exitedWith(100),
       "kvz: standard input: ended before a valid reply (code 100); " + goOn},
  };
  for (const auto& c : leaving) {
    SCOPED_TRACE(c.name);
    RunOptions options = withoutTerminal(c.typed);
    options.arguments = {"--resume", "NovJan.s%1"};
    ProgramRun run(workspace, options);
    EXPECT_EQ(run.wait(), c.status);
    // The end of the input is a failure, and its message follows the screen.
    const std::string message = c.status == exitedWith(100) ? "Runtime error 100 at " : "";
    EXPECT_EQ(run.output().substr(0, resumeScreenOfItem3().size() + message.size()),
              resumeScreenOfItem3() + message)
        << printable(run.output());
    if (message.empty()) EXPECT_EQ(run.output(), resumeScreenOfItem3());
    EXPECT_EQ(run.errorOutput(), c.errors);
    EXPECT_EQ(workspace.read("NovJan.j%1"), killed) << "the journal is as it was";
  }

  RunOptions options = optionsFor(Where::pipe, 3);
  options.arguments = {"--resume", "NovJan.s%1"};
  {
    ProgramRun run(workspace, options);
    ASSERT_TRUE(run.waitFor(resumeScreenOfItem3()));
    EXPECT_EQ(run.output(), resumeScreenOfItem3()) << "the screen waits for its line";
    typeLine(run, Where::pipe, "");
    ASSERT_NO_FATAL_FAILURE(answerItems(run, Where::pipe, 3, itemCount));
    ASSERT_NO_FATAL_FAILURE(finish(run, Where::pipe));
    EXPECT_EQ(run.errorOutput(), "");
  }
  EXPECT_EQ(resultsIn(workspace), unbrokenResults());
  const std::string journal = workspace.read("NovJan.j%1");
  EXPECT_TRUE(journal.starts_with(killed));
  const std::string after = journal.substr(killed.size());
  EXPECT_LT(after.find("\tresume\t"), after.find('\n')) << "the resume line comes next";
}

// Codes of 28 to 30 characters give names cut in their extension ("NovJan" and 22 more, then
// ".s"): such a run, killed at item 3, goes on by its answer file's name and by its journal's,
// and ends with the files of the unbroken run.
TEST(Resume, GoesOnWithARunWhoseNamesAreCut) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWX";
  for (const std::size_t codeLength : {28u, 29u, 30u}) {
    // The name without a suffix is taken: the disambiguation reply makes the code.
    const std::string typed = toKamenicky("Novák\r\nJan\r\n1\r\n") +
                              letters.substr(0, codeLength - 6) + "\r\n30\r\n2\r\n1.1.2000\r\n";
    const std::string stem = "NovJan" + letters.substr(0, 22);
    const auto results = [&](const Workspace& workspace) {
      Files files;
      for (const char* letter : {".s", ".v", ".h", ".c"}) {
        files[stem + letter] = workspace.read(stem + letter);
      }
      return files;
    };
    Workspace unbroken;
    unbroken.write(sixItemQuestionnaire());
    unbroken.write("NovJan.s%1", "taken");
    {
      ProgramRun run(unbroken, optionsFor(Where::pipe, 1));
      run.type(typed);
      ASSERT_NO_FATAL_FAILURE(answerItems(run, Where::pipe, 1, itemCount));
      ASSERT_NO_FATAL_FAILURE(finish(run, Where::pipe));
    }
    for (const std::string& name : {stem + ".s", stem + ".j"}) {
      SCOPED_TRACE(name);
      Workspace workspace;
      workspace.write(sixItemQuestionnaire());
      workspace.write("NovJan.s%1", "taken");
      {
        ProgramRun run(workspace, optionsFor(Where::pipe, 1));
        run.type(typed);
        ASSERT_NO_FATAL_FAILURE(answerItems(run, Where::pipe, 1, 2));
        ASSERT_TRUE(run.waitFor(itemScreen(3, sixItems()[2])));
        ASSERT_TRUE(run.waitUntilBlocked());
        run.sendSignal(SIGKILL);
        EXPECT_EQ(run.wait(), killedBy(SIGKILL));
      }
      ASSERT_TRUE(workspace.exists(stem + ".j"));
      RunOptions options = optionsFor(Where::pipe, 3);
      options.arguments = {"--resume", name};
      ProgramRun run(workspace, options);
      ASSERT_TRUE(run.waitFor(toKamenicky(" Soubor odpovědí    :  ") + stem + ".s\r\n"));
      ASSERT_NO_FATAL_FAILURE(passResumeScreen(run, Where::pipe));
      ASSERT_NO_FATAL_FAILURE(answerItems(run, Where::pipe, 3, itemCount));
      ASSERT_NO_FATAL_FAILURE(finish(run, Where::pipe));
      EXPECT_EQ(results(workspace), results(unbroken));
    }
  }
}

// kvz --resume NAME without a terminal: its exit status and standard error stream.
std::pair<ExitStatus, std::string> resumeAttempt(const Workspace& workspace,
                                                 const std::string& name) {
  RunOptions options = withoutTerminal("");
  options.arguments = {"--resume", name};
  ProgramRun run(workspace, options);
  const ExitStatus status = run.wait();
  EXPECT_EQ(run.output(), "") << "a refusal leaves the screen alone";
  return {status, run.errorOutput()};
}

TEST(Resume, RefusesWhatCannotGoOnWithOneLineAndStatus1) {
  struct Case {
    const char* name;
    std::function<void(const Workspace&)> change;  // after the run was killed at item 3
    std::string argument;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"UnknownName", nullptr, "NovJan.s%2", "kvz: NovJan.s%2: no such run in this folder\n"},
      {"NoRunName", nullptr, "kvz.cfg",
       "kvz: kvz.cfg: not the name of a run's answer file or journal here\n"},
      {"APath", nullptr, "./NovJan.s%1",
       "kvz: ./NovJan.s%1: not the name of a run's answer file or journal here\n"},
      {"ChangedItemFile",
       [](const Workspace& w) { w.write("items.txt", w.read("items.txt") + "\r\n"); }, "NovJan.s%1",
       "kvz: NovJan.s%1: the item file is not the run's\n"},
      {"ChangedInstructionFile", [](const Workspace& w) { w.write("instr.txt", "Jinak\r\n"); },
       "NovJan.j%1", "kvz: NovJan.j%1: the instruction file is not the run's\n"},
      {"ChangedConfiguration",
       [](const Workspace& w) {
         w.write("kvz.cfg", crlfLines({"5", "0", "items.txt", "instr.txt", "norms.txt"}));
       },
       "NovJan.s%1", "kvz: NovJan.s%1: kvz.cfg (lines 1 to 4) is not the run's\n"},
      {"JournalWithoutRegistration",
       [](const Workspace& w) {
         const std::string journal = w.read("NovJan.j%1");
         w.write("NovJan.j%1", journal.substr(0, journal.find("\treply\tage\t")));
       },
       "NovJan.s%1", "kvz: NovJan.s%1: its journal holds no complete start and registration\n"},
      // A link is not followed: the journal must be the run's own file, as kvz made it.
      {"JournalIsASymbolicLink",
       [](const Workspace& w) {
         std::filesystem::rename(w.pathOf("NovJan.j%1"), w.pathOf("kept"));
         std::filesystem::create_symlink("kept", w.pathOf("NovJan.j%1"));
       },
       "NovJan.s%1", "kvz: NovJan.s%1: its journal cannot be read\n"},
      {"JournalWithABadLine",
       [](const Workspace& w) { w.write("NovJan.j%1", "nonsense\n" + w.read("NovJan.j%1")); },
       "NovJan.s%1", "kvz: NovJan.s%1: its journal cannot be read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace workspace;
    workspace.write(sixItemQuestionnaire());
    ASSERT_NO_FATAL_FAILURE(killAtItem3(workspace));
    if (c.change) c.change(workspace);
    const std::string journal = workspace.read("NovJan.j%1");
    const auto [status, errors] = resumeAttempt(workspace, c.argument);
    EXPECT_EQ(status, exitedWith(1));
    EXPECT_EQ(errors, c.message);
    EXPECT_EQ(workspace.read("NovJan.j%1"), journal) << "a refusal leaves the journal as it was";
  }
}

TEST(Resume, RefusesARunThatIsCompleteOrStillGoing) {
  Workspace workspace;
  workspace.write(sixItemQuestionnaire());
  ASSERT_NO_FATAL_FAILURE(killAtItem3(workspace));
  {
    RunOptions options = optionsFor(Where::terminal, 3);
    options.arguments = {"--resume", "NovJan.s%1"};
    ProgramRun first(workspace, options);
    // From its screen on, the resumed run holds its journal: no other process can lock it,
    // neither exclusively nor shared.
    ASSERT_TRUE(first.waitFor("pokračujte stiskem klávesy ENTER"));
    const int journal = ::open(workspace.pathOf("NovJan.j%1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(journal, 0);
    for (const int lock : {LOCK_EX, LOCK_SH}) {
      EXPECT_EQ(::flock(journal, lock | LOCK_NB), -1) << lock;
      EXPECT_EQ(errno, EWOULDBLOCK);
    }
    ::close(journal);
    typeLine(first, Where::terminal, "");
    ASSERT_TRUE(first.waitFor("Pokyny"));
    const auto [status, errors] = resumeAttempt(workspace, "NovJan.s%1");
    EXPECT_EQ(status, exitedWith(1));
    EXPECT_EQ(errors, "kvz: NovJan.s%1: the run is still going (its journal is locked)\n");
    ASSERT_NO_FATAL_FAILURE(answerItems(first, Where::terminal, 3, itemCount));
    ASSERT_NO_FATAL_FAILURE(finish(first, Where::terminal));
  }
  const auto [status, errors] = resumeAttempt(workspace, "NovJan.s%1");
  EXPECT_EQ(status, exitedWith(1));
  EXPECT_EQ(errors, "kvz: NovJan.s%1: the run is complete\n");
}

// A journal cut in the middle of its last line, as a crash in the middle of a write leaves it.
TEST(Resume, GoesOnFromTheLastCompleteLineOfACutJournal) {
  Workspace workspace;
  workspace.write(sixItemQuestionnaire());
  const StopCase kill = {"", Where::terminal, 4, [](ProgramRun& run) { run.sendSignal(SIGKILL); },
                         killedBy(SIGKILL)};
  ASSERT_NO_FATAL_FAILURE(runAndStop(workspace, kill, 1));
  // The shown line of item 4 loses its end: item 4 is shown again all the same.
  const std::string journal = workspace.read("NovJan.j%1");
  ASSERT_TRUE(journal.ends_with("\n"));
  const std::string cut = journal.substr(0, journal.size() - 5);
  workspace.write("NovJan.j%1", cut);
  ASSERT_NO_FATAL_FAILURE(resumeToTheEnd(workspace, 4));
  EXPECT_EQ(resultsIn(workspace), unbrokenResults());
  const std::string resumed = workspace.read("NovJan.j%1");
  const std::string complete = cut.substr(0, cut.rfind('\n') + 1);
  ASSERT_TRUE(resumed.starts_with(complete));
  EXPECT_NE(resumed.find("\tresume\t"), std::string::npos);
  EXPECT_EQ(resumed.substr(complete.size()).find(cut.substr(complete.size())), std::string::npos)
      << "the cut line is gone";
}

TEST(Resume, ListsTheUnfinishedRunsOfTheFolder) {
  Workspace workspace;
  workspace.write(sixItemQuestionnaire());
  {
    ProgramRun complete(workspace, optionsFor(Where::terminal, 1));
    Respondent other;
    other.surname = "Adam";
    registerAtTerminal(complete, other);
    answerItems(complete, Where::terminal, 1, itemCount);
    finish(complete, Where::terminal);
  }
  ASSERT_NO_FATAL_FAILURE(killAtItem3(workspace));
  RunOptions options = withoutTerminal("");
  options.arguments = {"--resume"};
  ProgramRun list(workspace, options);
  EXPECT_EQ(list.wait(), exitedWith(0));
  const std::vector<std::string> lines = splitLines(list.output(), "\n");
  ASSERT_EQ(lines.size(), 1u) << list.output();
  const std::vector<std::string> fields = splitLines(lines[0], "\t");
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0], "NovJan.s%1");
  EXPECT_EQ(fields[1], "Novák Jan");
  EXPECT_EQ(fields[2], "2/6");
  EXPECT_EQ(fields[3], "2026-01-05T10:00:10.000+00:00");  // the key of item 2
  EXPECT_EQ(fields[4], "crashed");

  Workspace empty;
  ProgramRun none(empty, options);
  EXPECT_EQ(none.wait(), exitedWith(0));
  EXPECT_EQ(none.output(), "kvz: no unfinished run in this folder\n");
}

// The listing finds a run's journal by every name kvz gives it: that of a code left empty
// (".j%1") and that of a code of 28 characters, cut in its extension.
TEST(Resume, ListsTheRunsOfEveryNameKvzGives) {
  Workspace workspace;
  workspace.write(sixItemQuestionnaire());
  ASSERT_NO_FATAL_FAILURE(killAtItem3(workspace));
  const std::string journal = workspace.read("NovJan.j%1");
  const std::string stem = "NovJan" + std::string(22, 'x');
  workspace.write(".j%1", journal);
  workspace.write(stem + ".j", journal);
  workspace.remove("NovJan.j%1");
  RunOptions options = withoutTerminal("");
  options.arguments = {"--resume"};
  ProgramRun list(workspace, options);
  EXPECT_EQ(list.wait(), exitedWith(0));
  const std::vector<std::string> lines = splitLines(list.output(), "\n");
  ASSERT_EQ(lines.size(), 2u) << list.output();
  EXPECT_EQ(splitLines(lines[0], "\t")[0], ".s%1");
  EXPECT_EQ(splitLines(lines[1], "\t")[0], stem + ".s");
}

}  // namespace
}  // namespace kvztest
