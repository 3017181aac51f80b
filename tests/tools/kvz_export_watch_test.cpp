// kvz-export --watch with the outputs that need no server: the real program keeps an SQLite
// database and a CSV folder up to date as runs complete, and ends with status 0 on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/exit_status.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/sqlite_file.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// Jan's run is in the folder before the program starts and Eva's is added while it is watching, so
// a count of 2 can only come from a later pass.
const Respondent jan{"Novák", "Jan", "1", "30", "2", "1.1.2000"};
const Respondent eva{"Dvořáková", "Eva", "2", "19", "1", "2.2.2002"};

// The runs table of the output holds `count` runs, within 30 s.
bool holdsRuns(const Workspace& output, bool csv, std::size_t count) {
  // 300 tries with a sleep of 100 ms after each make the 30 s; the time spent reading the output
  // comes on top.
  for (int wait = 0; wait < 300; ++wait) {
    if (csv && output.exists("csv/runs.csv")) {
      const std::string text = output.read("csv/runs.csv");
      // The count must match exactly: a run exported twice gives 3 rows instead of 2, and the wait
      // ends in false.
      if (!text.empty() && readCsv(text).rows.size() == count) return true;
    }
    if (!csv && output.exists("study.sqlite")) {
      const SqliteFile database(output.pathOf("study.sqlite"));
      // The database file can exist before its tables do, so the schema is asked first; counting
      // the rows of a missing table would be an SQL error.
      const auto rows =
          database.query("SELECT count(*) FROM sqlite_master WHERE name = 'runs'", {});
      if (!rows.empty() && rows[0][0] == "1" &&
          database.query("SELECT count(*) FROM runs", {})[0][0] == std::to_string(count)) {
        return true;
      }
    }
    usleep(100000);
  }
  return false;
}

TEST(KvzExportWatch, KeepsTheOutputUpToDateUntilTerminated) {
  for (const bool csv : {false, true}) {
    SCOPED_TRACE(csv ? "--csv" : "--sqlite");
    Workspace folder, output;
    writeStudyQuestionnaire(folder, 36);
    makeRun(folder, jan, studyAnswers(36));
    RunOptions options = withoutTerminal("", Input::devNull);
    options.program = KVZ_EXPORT_BINARY;
    options.arguments = {csv ? "--csv" : "--sqlite",
                         csv ? output.pathOf("csv") : output.pathOf("study.sqlite"),
                         "--station",
                         "lab-1",
                         "--watch",
                         "1",
                         folder.path()};
    options.timeout = std::chrono::seconds(60);
    ProgramRun watching(output, options);
    EXPECT_TRUE(holdsRuns(output, csv, 1)) << watching.errorOutput();
    // Added only after the first run was waited for; otherwise the first export could take both
    // runs and the watching would go untested.
    makeRun(folder, eva, studyAnswers(36));
    EXPECT_TRUE(holdsRuns(output, csv, 2)) << watching.errorOutput();
    // Checked before the signal, since a program that exported and then exited by itself with 0
    // would also pass the status check below.
    EXPECT_FALSE(watching.ended()) << watching.errorOutput();
    watching.sendSignal(SIGTERM);
    EXPECT_EQ(watching.wait(), exitedWith(0)) << watching.errorOutput();
  }
}

TEST(KvzExportWatch, RefusesAnIntervalThatIsNoWholeNumberOfSeconds) {
  Workspace folder, output;
  // 0 and -5 are whole numbers but are refused with the same message, so the interval must be at
  // least 1.
  for (const std::string interval : {"0", "-5", "1.5", "soon", ""}) {
    const ToolRun run =
        runTool(output.path(), KVZ_EXPORT_BINARY,
                {"--sqlite", output.pathOf("study.sqlite"), "--watch", interval, folder.path()});
    EXPECT_EQ(run.status, exitedWith(2)) << interval;
    EXPECT_NE(run.standardError.find("--watch needs a whole number of seconds"), std::string::npos)
        << run.standardError;
    // The output folder is shared by all the intervals, so a database left by one fails the later
    // ones too.
    EXPECT_FALSE(output.exists("study.sqlite"));
  }
}

}  // namespace
}  // namespace kvztest
