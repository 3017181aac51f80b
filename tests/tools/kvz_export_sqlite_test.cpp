// kvz-export --sqlite, run as the real program on folders of runs that the real kvz made, the
// database read back with SQLite's C library: the tables hold what the CSV tables hold, a
// database grows run by run, and an export is there whole or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "record/journal_reading.h"
#include "support/exit_status.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/sqlite_file.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const Respondent jan{"Novák", "Jan", "1", "30", "2", "1.1.2000"};
const Respondent eva{"Dvořáková", "Eva", "2", "19", "1", "2.2.2002"};
const Respondent ida{"Malá", "Ida", "2", "50", "2", "3.3.1975"};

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

// Deletes the four result files and the journal of a run.
void removeRun(const Workspace& folder, const std::string& stem, const std::string& gender) {
  for (const std::string extension : {".s%", ".v%", ".h%", ".c%", ".j%"}) {
    folder.remove(stem + extension + gender);
  }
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
  EXPECT_EQ(database.query("SELECT value FROM meta WHERE key = 'schema_version'", {})[0][0], "2");
  EXPECT_EQ(database.query("SELECT value FROM meta WHERE key = 'kvz_version'", {})[0][0],
            KVZ_VERSION);
}

// Exported again: nothing changes. A new run adds its rows, a changed run has its rows
// replaced, a run whose files were deleted keeps its rows and is marked missing; the other
// runs stay exactly as they were.
TEST(KvzExportSqlite, GrowsRunByRun) {
  Workspace first, second;
  for (const Workspace* folder : {&first, &second}) writeStudyQuestionnaire(*folder, 36);
  makeRun(first, jan, studyAnswers(36));
  makeRun(first, eva, std::string(36, '1'));
  makeRun(second, ida, std::string(36, '3'));
  Workspace output;
  ASSERT_EQ(exportInto(output, {first.path(), second.path()}).status, exitedWith(0));
  const std::string exported = SqliteFile(output.pathOf("study.sqlite")).content();

  const ToolRun again = exportInto(output, {first.path(), second.path()});
  ASSERT_EQ(again.status, exitedWith(0)) << again.standardError;
  EXPECT_EQ(SqliteFile(output.pathOf("study.sqlite")).content(), exported);

  // A new run, Eva's time file changed by hand, Ida's run deleted.
  makeRun(first, ida, studyAnswers(36));
  std::string times = first.read("DvoEva.c%2");
  times.replace(0, 1, times[0] == '9' ? "8" : "9");
  first.write("DvoEva.c%2", times);
  removeRun(second, "MalIda", "2");
  const SqliteFile before(output.pathOf("study.sqlite"));
  const auto jansRows = before.content("run = 'NovJan.s%1'");
  const auto evasDigest =
      before.query("SELECT digest FROM runs WHERE run = ?", {"DvoEva.s%2"})[0][0];
  const ToolRun grown = exportInto(output, {first.path(), second.path()});
  ASSERT_EQ(grown.status, exitedWith(0)) << grown.standardError;
  EXPECT_NE(grown.standardError.find("study.sqlite: 1 runs added, 1 replaced, 1 unchanged, 1 "
                                     "newly missing"),
            std::string::npos)
      << grown.standardError;

  const SqliteFile after(output.pathOf("study.sqlite"));
  EXPECT_EQ(after.content("run = 'NovJan.s%1'"), jansRows);
  const auto runs = after.query("SELECT folder, run, missing FROM runs ORDER BY folder, run", {});
  ASSERT_EQ(runs.size(), 4u);
  for (const auto& [run, missing] : std::map<std::string, std::string>{
           {"DvoEva.s%2", "0"}, {"MalIda.s%2", "0"}, {"NovJan.s%1", "0"}}) {
    EXPECT_EQ(after.query("SELECT missing FROM runs WHERE folder = ? AND run = ?",
                          {canonical(first), run})[0][0],
              missing)
        << run;
  }
  EXPECT_EQ(after.query("SELECT missing FROM runs WHERE folder = ?", {canonical(second)})[0][0],
            "1");
  // The missing run keeps all its rows.
  EXPECT_EQ(after.query("SELECT * FROM answers WHERE folder = ?", {canonical(second)}).size(), 36u);
  EXPECT_EQ(after.query("SELECT * FROM scores WHERE folder = ?", {canonical(second)}).size(), 28u);
  // The changed run: a new digest, its rows once, its new time in them.
  EXPECT_NE(after.query("SELECT digest FROM runs WHERE run = ?", {"DvoEva.s%2"})[0][0], evasDigest);
  EXPECT_EQ(rowsOfRun(after, "answers", "DvoEva.s%2"), 36u);
  EXPECT_EQ(rowsOfRun(after, "scores", "DvoEva.s%2"), 28u);
  EXPECT_EQ(after.query("SELECT recomputed_mismatch FROM runs WHERE run = ?", {"DvoEva.s%2"})[0][0],
            "1");
  // The new run in the first folder.
  EXPECT_EQ(after
                .query("SELECT * FROM answers WHERE folder = ? AND run = ?",
                       {canonical(first), "MalIda.s%2"})
                .size(),
            36u);

  // Exported once more, the grown database stays as it is.
  const std::string grownContent = after.content();
  ASSERT_EQ(exportInto(output, {first.path(), second.path()}).status, exitedWith(0));
  EXPECT_EQ(SqliteFile(output.pathOf("study.sqlite")).content(), grownContent);
}

// An export killed before its end leaves the database as it was: a reader holds the database
// so that the export cannot finish, the export is killed once it has begun writing, and the
// next reader finds the old content and an intact file; the next export then does it all.
TEST(KvzExportSqlite, KilledExportLeavesTheDatabaseAsBefore) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  Workspace output;
  ASSERT_EQ(exportInto(output, {folder.path()}).status, exitedWith(0));
  const std::string before = SqliteFile(output.pathOf("study.sqlite")).content();
  makeRun(folder, eva, studyAnswers(36));
  removeRun(folder, "NovJan", "1");

  {
    SqliteFile reader(output.pathOf("study.sqlite"));
    reader.holdReadLock();
    RunOptions options = withoutTerminal("");
    options.program = KVZ_EXPORT_BINARY;
    options.arguments = {"--sqlite", output.pathOf("study.sqlite"), "--station", "lab-1",
                         folder.path()};
    ProgramRun exporting(output, options);
    const std::string journal = output.pathOf("study.sqlite-journal");
    for (int wait = 0; wait < 1000 && !std::filesystem::exists(journal); ++wait) {
      usleep(10000);
    }
    ASSERT_TRUE(std::filesystem::exists(journal)) << "the export never began writing";
    exporting.sendSignal(SIGKILL);
    EXPECT_EQ(exporting.wait(), killedBy(SIGKILL));
  }
  const SqliteFile after(output.pathOf("study.sqlite"));
  EXPECT_EQ(after.query("PRAGMA integrity_check", {})[0][0], "ok");
  EXPECT_EQ(after.content(), before);

  ASSERT_EQ(exportInto(output, {folder.path()}).status, exitedWith(0));
  const SqliteFile done(output.pathOf("study.sqlite"));
  EXPECT_EQ(done.query("SELECT run, missing FROM runs ORDER BY run", {}),
            (std::vector<std::vector<std::string>>{{"DvoEva.s%2", "0"}, {"NovJan.s%1", "1"}}));
}

// Every row of the tables that the CSV export has, as an analyst reads them, sorted.
std::vector<std::vector<std::string>> analystsView(const SqliteFile& database) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string table : {"runs", "scores", "answers", "key_events", "unfinished"}) {
    std::string columns;
    for (const std::string& column : database.columnsOf(table)) {
      if (column != "run_id") columns += (columns.empty() ? "\"" : ", \"") + column + "\"";
    }
    for (auto& row : database.query("SELECT " + columns + " FROM " + table, {})) {
      row.insert(row.begin(), table);
      rows.push_back(std::move(row));
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A database of the first schema, which kept the station, folder and run in every row of
// scores, answers and key_events, is made over into the present one in the export's
// transaction, every row kept: the runs are then unchanged.
TEST(KvzExportSqlite, TakesOverADatabaseOfTheFirstSchema) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  makeRun(folder, eva, std::string(36, '2'));
  Workspace output;
  ASSERT_EQ(exportInto(output, {folder.path()}).status, exitedWith(0));
  std::vector<std::vector<std::string>> before;
  {
    // The same rows in the tables of the first schema, as that version wrote them.
    SqliteFile database(output.pathOf("study.sqlite"));
    before = analystsView(database);
    std::string runsColumns;
    for (const std::string& column : database.columnsOf("runs")) {
      if (column != "run_id") runsColumns += (runsColumns.empty() ? "\"" : ", \"") + column + "\"";
    }
    for (const std::string& sql :
         {"CREATE TABLE runs_old AS SELECT " + runsColumns + " FROM runs",
          std::string("CREATE TABLE scores_old AS SELECT * FROM scores"),
          std::string("CREATE TABLE answers_old AS SELECT * FROM answers"),
          std::string("CREATE TABLE key_events_old AS SELECT * FROM key_events")}) {
      database.query(sql, {});
    }
    for (const std::string table : {"scores", "answers", "key_events"}) {
      database.query("DROP VIEW " + table, {});
      database.query("DROP TABLE " + table + "_data", {});
      database.query("ALTER TABLE " + table + "_old RENAME TO " + table, {});
      database.query("CREATE INDEX " + table + "_run ON " + table + " (station, folder, run)", {});
    }
    database.query("DROP TABLE runs", {});
    database.query("ALTER TABLE runs_old RENAME TO runs", {});
    database.query("UPDATE meta SET value = '1' WHERE key = 'schema_version'", {});
  }

  const ToolRun again = exportInto(output, {folder.path()});
  ASSERT_EQ(again.status, exitedWith(0)) << again.standardError;
  EXPECT_NE(again.standardError.find("0 runs added, 0 replaced, 2 unchanged"), std::string::npos)
      << again.standardError;
  const SqliteFile after(output.pathOf("study.sqlite"));
  EXPECT_EQ(analystsView(after), before);
  EXPECT_EQ(after.query("SELECT value FROM meta WHERE key = 'schema_version'", {})[0][0], "2");
  EXPECT_EQ(after.query("SELECT count(*) FROM answers_data", {})[0][0], "72");
  EXPECT_TRUE(after.query("SELECT name FROM sqlite_master WHERE name LIKE '%_v1'", {}).empty());
}

// A database of a schema newer than this export knows is left as it is.
TEST(KvzExportSqlite, RefusesADatabaseOfANewerSchema) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  Workspace output;
  ASSERT_EQ(exportInto(output, {folder.path()}).status, exitedWith(0));
  SqliteFile(output.pathOf("study.sqlite"))
      .query("UPDATE meta SET value = '3' WHERE key = 'schema_version'", {});
  const std::string before = SqliteFile(output.pathOf("study.sqlite")).content();
  makeRun(folder, eva, studyAnswers(36));
  const ToolRun run = exportInto(output, {folder.path()});
  EXPECT_EQ(run.status, exitedWith(2));
  EXPECT_NE(run.standardError.find("study.sqlite: the database is of schema version 3, made by "
                                   "a newer kvz-export"),
            std::string::npos)
      << run.standardError;
  EXPECT_EQ(SqliteFile(output.pathOf("study.sqlite")).content(), before);
}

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
