// kvz-export --sqlite, run as the real program on folders of runs that the real kvz made, the
// database read back with SQLite's C library: the tables hold what the CSV tables hold, and a
// file that is no database is named. (How a database grows, and is left by an export killed
// in the middle, is the table of cases of kvz_export_database_test.)
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "record/journal_reading.h"
#include "support/exit_status.h"
#include "support/questionnaire.h"
#include "support/sqlite_file.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const Respondent jan{"Novák", "Jan", "1", "30", "2", "1.1.2000"};
const Respondent eva{"Dvořáková", "Eva", "2", "19", "1", "2.2.2002"};

ToolRun exportInto(const Workspace& output, const std::vector<std::string>& folders,
                   std::vector<std::string> options = {}) {
  std::vector<std::string> arguments = {"--sqlite", output.pathOf("study.sqlite"), "--station",
                                        "lab-1"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  return runTool(output.path(), KVZ_EXPORT_BINARY, arguments);
}

std::string canonical(const Workspace& workspace) {
  return std::filesystem::canonical(workspace.path()).string();
}

// The number of key lines in a run's journal.
std::size_t keyLinesOf(const Workspace& folder, const std::string& journal) {
  std::size_t count = 0;
  for (const JournalEntry& entry : readJournalText(folder.read(journal)).entries) {
    count += entry.event == "key" ? 1 : 0;
  }
  return count;
}

// The rows of one run in a table.
std::size_t rowsOfRun(const SqliteFile& database, const std::string& table,
                      const std::string& run) {
  return database.query("SELECT * FROM " + table + " WHERE run = ?", {run}).size();
}

// The database holds every column of every CSV table with the same values (an empty CSV field
// is NULL in a number column), the scores, each key line of the journals, its codebook and
// meta.
TEST(KvzExportSqlite, HoldsWhatTheCsvTablesHold) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  makeRun(folder, eva, std::string(36, '2'));
  folder.remove("DvoEva.j%2");  // a run without its journal
  folder.write("MalIda.s%2", placeholder());

  Workspace output;
  const ToolRun run = exportInto(output, {folder.path()}, {"--csv", output.pathOf("csv")});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const SqliteFile database(output.pathOf("study.sqlite"));
  for (const auto& [table, order] :
       std::map<std::string, std::string>{{"runs", "folder, run"},
                                          {"answers", "folder, run, item"},
                                          {"unfinished", "folder, run"}}) {
    const CsvTable csv = readCsv(output.read("csv/" + table + ".csv"));
    const auto rows = database.rowsByName(table, order);
    ASSERT_EQ(rows.size(), csv.rows.size()) << table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (const std::string& column : csv.columns) {
        const std::string value = rows[i].at(column);
        EXPECT_EQ(value == nullValue ? "" : value, csv.rows[i].at(column))
            << table << " " << column;
      }
    }
  }
  const auto runs = database.rowsByName("runs", "folder, run");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].at("folder"), canonical(folder));
  EXPECT_EQ(runs[0].at("station"), "lab-1");
  EXPECT_EQ(runs[0].at("digest").size(), 64u);
  EXPECT_NE(runs[0].at("digest"), runs[1].at("digest"));
  EXPECT_EQ(runs[0].at("missing"), "0");
  EXPECT_EQ(runs[0].at("date"), eva.date);
  EXPECT_EQ(runs[0].at("age"), "19");  // a number, not a text
  EXPECT_EQ(database.query("SELECT typeof(age) FROM runs LIMIT 1", {})[0][0], "integer");

  // scores: one row per run and scale, as the runs table's columns have them.
  EXPECT_EQ(database.query("SELECT * FROM scores", {}).size(), 2u * 28);
  const auto scaleA = database.query(
      "SELECT raw, norm, seconds FROM scores WHERE run = ? AND scale = 1 AND norms = 1",
      {"NovJan.s%1"});
  ASSERT_EQ(scaleA.size(), 1u);
  const auto jansRun = database.rowsByName("runs", "folder, run")[1];
  EXPECT_EQ(scaleA[0], (std::vector<std::string>{jansRun.at("raw_A"), jansRun.at("norm_A"),
                                                 jansRun.at("sec_A")}));
  EXPECT_EQ(
      database.query("SELECT norm FROM scores WHERE scale = 17 AND run = ?", {"NovJan.s%1"})[0][0],
      nullValue);

  // key_events: every key line of the journal, none for the run without one.
  EXPECT_EQ(rowsOfRun(database, "key_events", "NovJan.s%1"), keyLinesOf(folder, "NovJan.j%1"));
  EXPECT_EQ(rowsOfRun(database, "key_events", "DvoEva.s%2"), 0u);
  const auto firstKey = database.query(
      "SELECT item, code, verdict FROM key_events WHERE run = ? ORDER BY line LIMIT 1",
      {"NovJan.s%1"});
  EXPECT_EQ(firstKey[0], (std::vector<std::string>{
                             "1", std::to_string('0' + studyAnswers(1)[0] - '0'), "accepted"}));

  // The codebook describes every column of every table; meta says what made the database.
  for (const std::string table : {"runs", "scores", "answers", "key_events", "unfinished"}) {
    const auto described =
        database.query("SELECT \"column\" FROM codebook WHERE \"table\" = ?", {table});
    EXPECT_EQ(described.size(), database.columnsOf(table).size()) << table;
  }
  EXPECT_EQ(database.query("SELECT value FROM meta WHERE key = 'schema_version'", {})[0][0], "3");
  EXPECT_EQ(database.query("SELECT value FROM meta WHERE key = 'kvz_version'", {})[0][0],
            KVZ_VERSION);
}

// A file that is no SQLite database is named.
TEST(KvzExportSqlite, NamesTheFileItCannotWrite) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  Workspace output;
  output.write("study.sqlite", "not a database at all, but long enough to be read as one....");
  const ToolRun run = exportInto(output, {folder.path()});
  EXPECT_EQ(run.status, exitedWith(2));
  EXPECT_NE(run.standardError.find(output.pathOf("study.sqlite") + ": "), std::string::npos)
      << run.standardError;
}

}  // namespace
}  // namespace kvztest
