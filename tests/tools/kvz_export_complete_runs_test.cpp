// A complete run is one whose four result files are written: the real kvz hung up at its final
// screen, a journal with a line that cannot be read, and a registration that never got its
// journal, each seen by kvz --list and exported by the real kvz-export (CSV and SQLite).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/digest.h"
#include "record/journal_reading.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/sqlite_file.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

constexpr int items = 3;

struct Exported {
  ToolRun run;
  CsvTable runs, unfinished;
};

Exported exportCsv(const Workspace& output, const Workspace& folder) {
  Exported exported;
  exported.run =
      runTool(output.path(), KVZ_EXPORT_BINARY, {"--csv", output.pathOf("out"), folder.path()});
  if (!std::filesystem::exists(output.pathOf("out/runs.csv"))) return exported;
  exported.runs = readCsv(output.read("out/runs.csv"));
  exported.unfinished = readCsv(output.read("out/unfinished.csv"));
  return exported;
}

// The row of kvz --list --tsv for the answer file `run`, by its columns.
std::map<std::string, std::string> listed(const Workspace& folder, const std::string& run) {
  const ToolRun list = runTool(folder.path(), KVZ_BINARY, {"--list", "--tsv"},
                               std::chrono::seconds(30), {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(list.status, exitedWith(0)) << list.standardError;
  const std::vector<std::string> lines = splitLines(list.standardOutput, "\n");
  if (lines.empty()) return {};
  const std::vector<std::string> header = splitLines(lines[0], "\t");
  for (const std::string& line : lines) {
    if (!line.starts_with(run + "\t")) continue;
    const std::vector<std::string> fields = splitLines(line, "\t");
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
    return row;
  }
  ADD_FAILURE() << run << " is not listed:\n" << list.standardOutput;
  return {};
}

// A run at a pseudo-terminal up to its final screen; then ENTER, or the terminal hung up.
void runAtTerminal(const Workspace& folder, bool hangUp) {
  RunOptions options = inPlainTerminal();
  options.fakeClock = "2026-01-05 10:00:00";
  ProgramRun run(folder, options);
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
  for (int item = 1; item <= items; ++item) {
    ASSERT_TRUE(run.waitFor("otázka " + std::to_string(item)));
    ASSERT_TRUE(run.waitUntilBlocked());
    run.type(std::to_string(item % 3 + 1));
  }
  ASSERT_TRUE(run.waitFor("Test skončen"));
  ASSERT_TRUE(run.waitUntilBlocked());
  if (hangUp) {
    run.hangUp();
    EXPECT_EQ(run.wait(), exitedWith(255));
  } else {
    run.type("\r");
    EXPECT_EQ(run.wait(), exitedWith(0));
  }
}

TEST(CompleteRuns, HungUpAtTheFinalScreenIsExportedAsCompleteWithItsScores) {
  Workspace ended, hungUp;
  for (const Workspace* folder : {&ended, &hungUp}) writeStudyQuestionnaire(*folder, items);
  ASSERT_NO_FATAL_FAILURE(runAtTerminal(ended, false));
  ASSERT_NO_FATAL_FAILURE(runAtTerminal(hungUp, true));

  // The results line stands before the hang-up's broken-off line.
  const JournalText journal = readJournalText(hungUp.read("NovJan.j%1"));
  ASSERT_GE(journal.entries.size(), 2u);
  const JournalEntry& results = journal.entries[journal.entries.size() - 2];
  EXPECT_EQ(results.event, "results");
  ASSERT_EQ(results.fields.size(), 8u);
  const char* names[] = {"NovJan.s%1", "NovJan.v%1", "NovJan.h%1", "NovJan.c%1"};
  for (std::size_t file = 0; file < 4; ++file) {
    EXPECT_EQ(results.fields[2 * file], names[file]);
    EXPECT_EQ(results.fields[2 * file + 1], std::string(digestOf(hungUp.read(names[file]))))
        << names[file];
  }
  EXPECT_EQ(journal.entries.back().event, "broken-off");
  EXPECT_EQ(journal.entries.back().fields, (std::vector<std::string>{"SIGHUP"}));
  EXPECT_EQ(listed(hungUp, "NovJan.s%1").at("standing"), "complete");

  Workspace endedOutput, hungUpOutput;
  const Exported whole = exportCsv(endedOutput, ended);
  const Exported exported = exportCsv(hungUpOutput, hungUp);
  ASSERT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  ASSERT_EQ(exported.runs.rows.size(), 1u) << exported.run.standardError;
  EXPECT_TRUE(exported.unfinished.rows.empty());
  ASSERT_EQ(whole.runs.rows.size(), 1u) << whole.run.standardError;
  const auto scores = scoresOf(exported.runs.rows[0]);
  EXPECT_GE(scores.size(), 28u * 2);
  EXPECT_EQ(scores, scoresOf(whole.runs.rows[0]));
  EXPECT_NE(exported.runs.rows[0].at("raw_a"), "");
  EXPECT_EQ(exported.runs.rows[0].at("journal_damaged"), "0");
}

TEST(CompleteRuns, WithOneJunkLineInTheJournalAreExportedFromTheirResultFilesFlagged) {
  Workspace folder;
  writeStudyQuestionnaire(folder, items);
  makeRun(folder, {}, studyAnswers(items));
  Workspace before;
  const Exported whole = exportCsv(before, folder);
  ASSERT_EQ(whole.runs.rows.size(), 1u) << whole.run.standardError;

  // Line 6 is junk; the lines around it are as the run wrote them.
  const std::vector<std::string> lines = splitLines(folder.read("NovJan.j%1"), "\n");
  std::string damaged;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    if (i == 5) damaged += "this is no journal line\n";
    damaged += lines[i] + "\n";
  }
  folder.write("NovJan.j%1", damaged);

  Workspace output;
  const Exported exported = exportCsv(output, folder);
  EXPECT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  const std::string journalPath =
      (std::filesystem::canonical(folder.path()) / "NovJan.j%1").string();
  EXPECT_NE(exported.run.standardError.find(journalPath + ":6:"), std::string::npos)
      << exported.run.standardError;
  ASSERT_EQ(exported.runs.rows.size(), 1u) << exported.run.standardError;
  EXPECT_TRUE(exported.unfinished.rows.empty());
  const auto& row = exported.runs.rows[0];
  EXPECT_EQ(row.at("journal_damaged"), "1");
  EXPECT_EQ(row.at("name"), "Novák Jan");
  EXPECT_EQ(scoresOf(row), scoresOf(whole.runs.rows[0]));
  // What only the journal tells is empty.
  for (const char* column : {"started", "ended", "fast_items", "refused_keys_total", "resumed"}) {
    EXPECT_EQ(row.at(column), "") << column;
  }
  EXPECT_EQ(whole.runs.rows[0].at("journal_damaged"), "0");
  EXPECT_NE(whole.runs.rows[0].at("started"), "");
  EXPECT_EQ(listed(folder, "NovJan.s%1").at("standing"), "complete");
  const ToolRun unfinished = runTool(folder.path(), KVZ_BINARY, {"--resume"},
                                     std::chrono::seconds(30), {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(unfinished.status, exitedWith(0)) << unfinished.standardError;
  EXPECT_EQ(unfinished.standardOutput.find("NovJan"), std::string::npos)
      << "not an unfinished run: " << unfinished.standardOutput;

  // The databases have the flag too.
  const ToolRun sqlite = runTool(output.path(), KVZ_EXPORT_BINARY,
                                 {"--sqlite", output.pathOf("study.sqlite"), folder.path()});
  ASSERT_EQ(sqlite.status, exitedWith(0)) << sqlite.standardError;
  const SqliteFile database(output.pathOf("study.sqlite"));
  EXPECT_EQ(database.query("SELECT run, journal_damaged FROM runs", {}),
            (std::vector<std::vector<std::string>>{{"NovJan.s%1", "1"}}));
}

// A complete run whose journal is damaged is refused by kvz --resume NAME as complete, in the
// words a whole complete run gets, whether a results or complete line after the damage or only
// its four result files tell it; bare kvz --resume leaves it out and kvz --list shows it
// complete. A damaged run that did not end so is refused as unreadable.
TEST(CompleteRuns, WithADamagedJournalAreRefusedByResumeAsComplete) {
  struct Case {
    const char* title;
    const char* junk;      // put before line 6, or nullptr
    bool keepResultLines;  // the results and complete lines stay in the journal
    const char* removed;   // a result file removed, or nullptr
    const char* standing;  // of kvz --list
    const char* refusal;   // of kvz --resume NovJan.s%1
  };
  const Case cases[] = {
      {"Whole", nullptr, true, nullptr, "complete", "the run is complete"},
      {"JunkBeforeTheResultsLine", "this is no journal line", true, nullptr, "complete",
       "the run is complete"},
      {"AnUnknownEscapeBeforeTheResultsLine",
       "2026-01-05T10:00:00.000+01:00\t1\treply\tsurname\t\\q", true, nullptr, "complete",
       "the run is complete"},
      {"JunkAndOnlyTheResultFiles", "this is no journal line", false, nullptr, "complete",
       "the run is complete"},
      {"JunkWithoutAResultFile", "this is no journal line", false, "NovJan.v%1", "unreadable",
       "its journal cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Workspace folder;
    writeStudyQuestionnaire(folder, items);
    makeRun(folder, {}, studyAnswers(items));
    const std::vector<std::string> lines = splitLines(folder.read("NovJan.j%1"), "\n");
    std::string damaged;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      if (!c.keepResultLines && (lines[i].find("\tresults\t") != std::string::npos ||
                                 lines[i].find("\tcomplete\t") != std::string::npos)) {
        continue;
      }
      if (i == 5 && c.junk != nullptr) damaged += std::string(c.junk) + "\n";
      damaged += lines[i] + "\n";
    }
    folder.write("NovJan.j%1", damaged);
    if (c.removed != nullptr) std::filesystem::remove(folder.pathOf(c.removed));

    EXPECT_EQ(listed(folder, "NovJan.s%1").at("standing"), c.standing);
    const ToolRun resumed = runTool(folder.path(), KVZ_BINARY, {"--resume", "NovJan.s%1"},
                                    std::chrono::seconds(30), {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(resumed.status, exitedWith(1)) << resumed.standardError;
    EXPECT_EQ(resumed.standardError, std::string("kvz: NovJan.s%1: ") + c.refusal + "\n");
    EXPECT_EQ(folder.read("NovJan.j%1"), damaged) << "refused, the journal is as it was";
    const ToolRun unfinished = runTool(folder.path(), KVZ_BINARY, {"--resume"},
                                       std::chrono::seconds(30), {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(unfinished.status, exitedWith(0)) << unfinished.standardError;
    EXPECT_EQ(unfinished.standardOutput.find("NovJan"),
              std::string(c.standing) == "complete" ? std::string::npos : 0u)
        << unfinished.standardOutput;
  }
}

// A registration that never got its journal leaves an empty answer file: listed, in
// unfinished.csv without a command to go on with it, and set aside by kvz --void.
TEST(CompleteRuns, AnEmptyAnswerFileWithoutAJournalIsARegistrationIncomplete) {
  Workspace folder;
  writeStudyQuestionnaire(folder, items);
  folder.write("PraEva.s%1", "");
  EXPECT_EQ(listed(folder, "PraEva.s%1").at("standing"), "registration-incomplete");

  Workspace output;
  const Exported exported = exportCsv(output, folder);
  EXPECT_TRUE(exported.runs.rows.empty());
  ASSERT_EQ(exported.unfinished.rows.size(), 1u) << exported.run.standardError;
  EXPECT_EQ(exported.unfinished.rows[0].at("ended"), "registration-incomplete");
  EXPECT_EQ(exported.unfinished.rows[0].at("resume"), "registration incomplete");

  const ToolRun voided = runTool(folder.path(), KVZ_BINARY, {"--void", "PraEva.s%1"},
                                 std::chrono::seconds(30), {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(voided.status, exitedWith(0)) << voided.standardError;
  EXPECT_EQ(listed(folder, "PraEva.s%1").at("standing"), "void");
}

// A run killed at a pseudo-terminal between the gender and the date has its answer file and
// journal, but nothing kvz --resume could go on with: no command is offered for it.
TEST(CompleteRuns, KilledBeforeItsRegistrationEndedIsARegistrationIncomplete) {
  Workspace folder;
  writeStudyQuestionnaire(folder, items);
  {
    RunOptions options = inPlainTerminal();
    options.fakeClock = "2026-01-05 10:00:00";
    ProgramRun run(folder, options);
    const std::pair<std::string_view, std::string> dialogue[] = {
        {"Příjmeni ?", "Novák"}, {"Jmeno ?", "Jan"}, {"pohlaví", "1"}};
    for (const auto& [question, reply] : dialogue) {
      ASSERT_TRUE(run.waitFor(question));
      run.type(reply + "\r");
    }
    ASSERT_TRUE(run.waitFor("věk"));
    ASSERT_TRUE(run.waitUntilBlocked());
    run.sendSignal(SIGKILL);
    EXPECT_EQ(run.wait(), killedBy(SIGKILL));
  }
  ASSERT_TRUE(folder.exists("NovJan.j%1"));
  EXPECT_EQ(listed(folder, "NovJan.s%1").at("standing"), "registration-incomplete");

  Workspace output;
  const Exported exported = exportCsv(output, folder);
  ASSERT_EQ(exported.unfinished.rows.size(), 1u) << exported.run.standardError;
  EXPECT_EQ(exported.unfinished.rows[0].at("ended"), "registration-incomplete");
  EXPECT_EQ(exported.unfinished.rows[0].at("resume"), "registration incomplete");

  const ToolRun report = runTool(output.path(), KVZ_REPORT_BINARY,
                                 {"-o", output.pathOf("pages"), folder.pathOf("NovJan.s%1")});
  EXPECT_NE(report.standardError.find("NovJan.s%1: the run is not complete "
                                      "(registration-incomplete); kvz --resume cannot go on"),
            std::string::npos)
      << report.standardError;
  EXPECT_EQ(report.standardError.find("goes on with it"), std::string::npos);
}

}  // namespace
}  // namespace kvztest
