// kvz-export --postgresql, run as the real program against a throw-away PostgreSQL server
// that the tests start: the database holds what the SQLite export holds, stations exporting at
// once store every run once, an interrupted export leaves nothing behind, names arrive as
// they are, passwords are never shown, and --watch keeps a station's database up to date.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/exit_status.h"
#include "support/postgresql_server.h"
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

// The tables of an export.
const std::vector<std::string> exportedTables = {"runs",       "scores",   "answers", "key_events",
                                                 "unfinished", "codebook", "meta"};

using Rows = std::vector<std::vector<std::string>>;

class KvzExportPostgresql : public testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<PostgresqlServer>();
    if (!server->installed()) GTEST_SKIP() << "PostgreSQL (initdb, pg_ctl) is not installed";
    ASSERT_TRUE(server->running());
  }

  // kvz-export --postgresql into the test server as a station, with more options.
  ToolRun exportAs(const std::string& station, const std::vector<std::string>& folders,
                   std::vector<std::string> options = {}) {
    std::vector<std::string> arguments = {"--postgresql", server->connection(), "--station",
                                          station};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), folders.begin(), folders.end());
    return runTool(output.path(), KVZ_EXPORT_BINARY, arguments);
  }

  // The same folders exported into an SQLite database, station by station.
  void exportIntoSqlite(const std::string& station, const std::vector<std::string>& folders) {
    std::vector<std::string> arguments = {"--sqlite", output.pathOf("study.sqlite"), "--station",
                                          station};
    arguments.insert(arguments.end(), folders.begin(), folders.end());
    const ToolRun run = runTool(output.path(), KVZ_EXPORT_BINARY, arguments);
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  }

  // Every table and view of the PostgreSQL database equals the SQLite database's: the same
  // columns in the same order, the same rows, the times the same instants (timestamptz there,
  // ISO 8601 text with its offset here, both read as UTC). (The run numbers, run_id, are left
  // out of the rows: each database numbers the runs as they come, and a run another export
  // stored first takes a number in PostgreSQL.)
  void expectSameAsSqlite() {
    const SqliteFile sqlite(output.pathOf("study.sqlite"));
    for (const std::string& table : exportedTables) {
      std::set<std::string> times;
      for (const auto& row :
           sqlite.query("SELECT \"column\" FROM codebook WHERE \"table\" = ? AND type = 'datetime'",
                        {table})) {
        times.insert(row[0]);
      }
      std::string selected, selectedInSqlite;
      for (const std::string& column : sqlite.columnsOf(table)) {
        if (column == "run_id") continue;
        const std::string separator = selected.empty() ? "" : ", ";
        if (times.count(column) > 0) {
          selected += separator + "to_char(" + column +
                      " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";
          selectedInSqlite += separator + "strftime('%Y-%m-%dT%H:%M:%fZ', " + column + ")";
        } else {
          selected += separator + "\"" + column + "\"";
          selectedInSqlite += separator + "\"" + column + "\"";
        }
      }
      const Rows columns = server->query(
          "SELECT column_name FROM information_schema.columns WHERE table_name = $1 ORDER BY "
          "ordinal_position",
          {table});
      std::vector<std::string> names;
      for (const auto& row : columns) names.push_back(row[0]);
      EXPECT_EQ(names, sqlite.columnsOf(table)) << table;
      Rows expected = sqlite.query("SELECT " + selectedInSqlite + " FROM \"" + table + "\"", {});
      std::sort(expected.begin(), expected.end());
      Rows actual = server->query("SELECT " + selected + " FROM \"" + table + "\"");
      std::sort(actual.begin(), actual.end());
      ASSERT_EQ(actual.size(), expected.size()) << table;
      for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << table << " row " << i;
      }
    }
  }

  // The queries an analyst writes (the README's, a norm score's mean by gender) give the same
  // answers in both databases, with the names unquoted; numbers the same numbers (each
  // database writes a mean its own way).
  void expectSameAnswersAsSqlite() {
    const SqliteFile sqlite(output.pathOf("study.sqlite"));
    const std::vector<std::string> queries = {
        "SELECT gender, avg(norm) FROM runs JOIN scores_data USING (run_id) WHERE scale = 1 AND "
        "norms = 1 AND missing = 0 GROUP BY gender ORDER BY gender",
        "SELECT station, count(*) FROM runs WHERE missing = 0 GROUP BY station ORDER BY station",
        "SELECT gender, avg(norm_a), avg(norm_q4), max(raw_t11), sum(sec_x) FROM runs GROUP BY "
        "gender ORDER BY gender",
        "SELECT scale, sum(mark), count(*) FROM answers GROUP BY scale ORDER BY scale",
        "SELECT run, count(*) FROM key_events WHERE verdict = 'accepted' GROUP BY run ORDER BY run",
    };
    const auto number = [](const std::string& text) -> std::optional<double> {
      char* end = nullptr;
      const double value = std::strtod(text.c_str(), &end);
      if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
      return value;
    };
    for (const std::string& query : queries) {
      const Rows expected = sqlite.query(query, {});
      const Rows actual = server->query(query);
      ASSERT_EQ(actual.size(), expected.size()) << query;
      ASSERT_FALSE(expected.empty()) << query;
      for (std::size_t row = 0; row < expected.size(); ++row) {
        ASSERT_EQ(actual[row].size(), expected[row].size()) << query;
        for (std::size_t i = 0; i < expected[row].size(); ++i) {
          const auto a = number(actual[row][i]), e = number(expected[row][i]);
          if (a && e) {
            EXPECT_NEAR(*a, *e, 1e-9) << query << " row " << row;
          } else {
            EXPECT_EQ(actual[row][i], expected[row][i]) << query << " row " << row;
          }
        }
      }
    }
  }

  // The database emptied of every table and view an export makes.
  void dropTables() {
    server->query("DROP VIEW IF EXISTS scores, answers, key_events");
    server->query(
        "DROP TABLE IF EXISTS runs, scores_data, answers_data, key_events_data, unfinished, "
        "codebook, meta");
  }

  std::string count(const std::string& table) {
    return server->query("SELECT count(*) FROM \"" + table + "\"")[0][0];
  }

  std::unique_ptr<PostgresqlServer> server;
  Workspace output;
};

// Copies a run's files under `copies` new stems (A0001 ...), each with a run id of its own in
// its journal's start line (its last field: the copied run's with its last 8 digits the copy's
// number), so that a folder holds many runs.
void copyRun(const Workspace& folder, const std::string& stem, const std::string& gender,
             int copies) {
  for (int i = 1; i <= copies; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "A%04d", i);
    for (const std::string extension : {".s%", ".v%", ".h%", ".c%"}) {
      folder.write(name + extension + gender, folder.read(stem + extension + gender));
    }
    std::string journal = folder.read(stem + ".j%" + gender);
    const std::size_t startEnd = journal.find('\n');
    char number[16];
    std::snprintf(number, sizeof number, "%08x", i);
    journal.replace(startEnd - 8, 8, number);  // the copied run's id, its last digits the copy's
    folder.write(std::string(name) + ".j%" + gender, journal);
  }
}

// The database holds what the SQLite database of the same folders holds, table by table and
// value by value, also after it has grown: a new run, a changed one, one whose files are gone.
// (How each database grows is the table of cases of kvz_export_database_test.)
TEST_F(KvzExportPostgresql, HoldsWhatTheSqliteDatabaseHolds) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  makeRun(folder, eva, std::string(36, '2'));
  folder.remove("DvoEva.j%2");  // a run without its journal
  folder.write("MalIda.s%2", placeholder());

  const ToolRun first = exportAs("lab-1", {folder.path()});
  ASSERT_EQ(first.status, exitedWith(0)) << first.standardError;
  EXPECT_NE(first.standardError.find(": 2 runs added, 0 replaced, 0 unchanged, 0 newly missing"),
            std::string::npos)
      << first.standardError;
  exportIntoSqlite("lab-1", {folder.path()});
  expectSameAsSqlite();
  expectSameAnswersAsSqlite();
  EXPECT_EQ(server->query("SELECT pg_typeof(age)::text FROM runs LIMIT 1")[0][0], "bigint");
  // The times are times, and every column carries its label from the codebook.
  EXPECT_EQ(server->query("SELECT count(*) FROM information_schema.columns WHERE table_schema = "
                          "current_schema() AND data_type = 'timestamp with time zone'")[0][0],
            "6");  // runs.started, runs.ended, unfinished.last_event, key_events(_data).time,
                   // run_places.first_seen
  EXPECT_EQ(server->query("SELECT col_description('runs'::regclass, ordinal_position) FROM "
                          "information_schema.columns WHERE table_name = 'runs' AND column_name "
                          "= 'norm_q4'")[0][0],
            "normovaný skór Q4");
  EXPECT_EQ(server->query(
                "SELECT count(*) FROM information_schema.columns AS c JOIN codebook "
                "AS b ON b.\"table\" = c.table_name AND b.\"column\" = c.column_name "
                "WHERE c.table_schema = current_schema() AND "
                "col_description(c.table_name::regclass, c.ordinal_position) = "
                "b.label || CASE WHEN b.unit = '' THEN '' ELSE ' [' || b.unit || ']' END")[0][0],
            server->query("SELECT count(*) FROM codebook")[0][0]);

  // Grown: Ida's run completed, Eva's time file changed by hand, Jan's run deleted.
  folder.remove("MalIda.s%2");
  makeRun(folder, ida, studyAnswers(36));
  std::string times = folder.read("DvoEva.c%2");
  times.replace(0, 1, times[0] == '9' ? "8" : "9");
  folder.write("DvoEva.c%2", times);
  for (const std::string extension : {".s%", ".v%", ".h%", ".c%", ".j%"}) {
    folder.remove("NovJan" + extension + "1");
  }
  const ToolRun grown = exportAs("lab-1", {folder.path()});
  ASSERT_EQ(grown.status, exitedWith(0)) << grown.standardError;
  EXPECT_NE(grown.standardError.find(": 1 runs added, 1 replaced, 0 unchanged, 1 newly missing"),
            std::string::npos)
      << grown.standardError;
  exportIntoSqlite("lab-1", {folder.path()});
  expectSameAsSqlite();
  EXPECT_EQ(server->query("SELECT missing FROM runs WHERE run = 'NovJan.s%1'")[0][0], "1");
  EXPECT_EQ(count("unfinished"), "0");
}

// With pseudonyms, and with the norm scores of a second norms file added to a database made
// without them, the database holds what the SQLite database holds.
// A run set aside with kvz --void leaves the runs and their rows, stands among the unfinished
// runs as void, and, taken back with kvz --unvoid, is stored once again: as in SQLite.
// A junk line in the journal of a run the database holds: the run stays one run, read from its
// result files now, flagged, without what only the journal told.
TEST_F(KvzExportPostgresql, AJournalDamagedLaterLeavesTheRunFlagged) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  ASSERT_EQ(exportAs("lab-1", {folder.path()}).status, exitedWith(0));
  const Rows whole = server->query("SELECT identity, raw_a, journal_damaged FROM runs");
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0][2], "0");

  const std::string journal = folder.read("NovJan.j%1");
  const std::size_t third = journal.find('\n', journal.find('\n') + 1) + 1;
  folder.write("NovJan.j%1", journal.substr(0, third) + "junk\n" + journal.substr(third));
  const ToolRun damaged = exportAs("lab-1", {folder.path()});
  ASSERT_EQ(damaged.status, exitedWith(0)) << damaged.standardError;
  EXPECT_NE(damaged.standardError.find("NovJan.j%1:3:"), std::string::npos)
      << damaged.standardError;
  EXPECT_EQ(server->query("SELECT identity, raw_a, journal_damaged FROM runs"),
            (Rows{{whole[0][0], whole[0][1], "1"}}));
  EXPECT_EQ(server->query("SELECT count(*) FROM unfinished")[0][0], "0");
  EXPECT_EQ(server->query("SELECT started IS NULL FROM runs")[0][0], "t");
}

TEST_F(KvzExportPostgresql, AVoidRunLeavesTheRunsUntilItIsTakenBack) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  makeRun(folder, eva, std::string(36, '2'));
  const auto kvz = [&](const std::vector<std::string>& arguments) {
    const ToolRun run = runTool(folder.path(), KVZ_BINARY, arguments);
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  };
  ASSERT_EQ(exportAs("lab-1", {folder.path()}).status, exitedWith(0));
  EXPECT_EQ(count("runs"), "2");

  kvz({"--void", "NovJan.s%1", "--reason", "omyl"});
  const ToolRun voided = exportAs("lab-1", {folder.path()});
  ASSERT_EQ(voided.status, exitedWith(0)) << voided.standardError;
  EXPECT_EQ(server->query("SELECT run FROM runs"), (Rows{{"DvoEva.s%2"}}));
  EXPECT_EQ(server->query("SELECT count(*) FROM answers WHERE run = 'NovJan.s%1'")[0][0], "0");
  EXPECT_EQ(server->query("SELECT count(*) FROM run_places WHERE run = 'NovJan.s%1'")[0][0], "0");
  EXPECT_EQ(server->query("SELECT run, ended, resume FROM unfinished"),
            (Rows{{"NovJan.s%1", "void", "void"}}));
  exportIntoSqlite("lab-1", {folder.path()});
  exportIntoSqlite("lab-1", {folder.path()});  // once voided, then as it stands
  expectSameAsSqlite();

  kvz({"--unvoid", "NovJan.s%1"});
  for (int again = 0; again < 2; ++again) {
    ASSERT_EQ(exportAs("lab-1", {folder.path()}).status, exitedWith(0));
    EXPECT_EQ(count("runs"), "2") << "stored once";
    EXPECT_EQ(count("unfinished"), "0");
  }
  EXPECT_EQ(server->query("SELECT count(*) FROM answers WHERE run = 'NovJan.s%1'")[0][0], "36");
}

TEST_F(KvzExportPostgresql, PseudonymsAndSecondNormsAsInSqlite) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  makeRun(folder, eva, std::string(36, '3'));
  output.write("norms-2027.txt", normsFile());
  const std::string key = output.pathOf("pseudonyms.key");
  const std::string norms = output.pathOf("norms-2027.txt");
  struct Step {
    std::vector<std::string> options;
    std::string counts;
  };
  const std::vector<std::vector<Step>> variants = {
      {{{"--pseudonymize", key}, ": 2 runs added, 0 replaced, 0 unchanged"}},
      {{{}, ": 2 runs added, 0 replaced, 0 unchanged"},
       {{"--norms", norms}, ": 0 runs added, 2 replaced, 0 unchanged"}},
  };
  for (const std::vector<Step>& steps : variants) {
    SCOPED_TRACE(steps.back().options[0]);
    dropTables();
    if (output.exists("study.sqlite")) output.remove("study.sqlite");
    for (const Step& step : steps) {
      const ToolRun run = exportAs("lab-1", {folder.path()}, step.options);
      ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
      EXPECT_NE(run.standardError.find(step.counts), std::string::npos) << run.standardError;
      std::vector<std::string> arguments = {"--sqlite", output.pathOf("study.sqlite"), "--station",
                                            "lab-1"};
      arguments.insert(arguments.end(), step.options.begin(), step.options.end());
      arguments.push_back(folder.path());
      ASSERT_EQ(runTool(output.path(), KVZ_EXPORT_BINARY, arguments).status, exitedWith(0));
    }
    expectSameAsSqlite();
  }
  // A named export into the pseudonymous database is refused, and the other way round.
  const ToolRun named = exportAs("lab-1", {folder.path()}, {"--pseudonymize", key});
  EXPECT_EQ(named.status, exitedWith(2));
  EXPECT_NE(named.standardError.find("the database holds runs by name"), std::string::npos)
      << named.standardError;
}

// Eight exporters at once, each of four stations' folders exported twice at the same time,
// into a database that does not exist yet: each succeeds, the schema is made once, every run
// is there once, and the database holds what the SQLite export of the same folders holds.
TEST_F(KvzExportPostgresql, EightExportersAtOnceStoreEveryRunOnce) {
  std::vector<std::unique_ptr<Workspace>> stations;
  for (int i = 0; i < 4; ++i) {
    auto& folder = *stations.emplace_back(std::make_unique<Workspace>());
    writeStudyQuestionnaire(folder, 36);
    makeRun(folder, jan, studyAnswers(36));
    makeRun(folder, eva, std::string(36, static_cast<char>('1' + i % 3)));
    copyRun(folder, "NovJan", "1", 20);
  }
  std::vector<std::unique_ptr<ProgramRun>> exporters;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; ++i) {
      RunOptions options = withoutTerminal("", Input::devNull);
      options.program = KVZ_EXPORT_BINARY;
      options.arguments = {"--postgresql", server->connection(), "--station",
                           "lab-" + std::to_string(i + 1), stations[i]->path()};
      options.timeout = std::chrono::seconds(60);
      exporters.push_back(std::make_unique<ProgramRun>(output, options));
    }
  }
  for (auto& exporter : exporters) {
    EXPECT_EQ(exporter->wait(), exitedWith(0)) << exporter->errorOutput();
    EXPECT_EQ(exporter->errorOutput().find("password"), std::string::npos);
  }
  EXPECT_EQ(count("runs"), std::to_string(4 * 22));
  EXPECT_EQ(server->query("SELECT station, folder, run FROM runs GROUP BY station, folder, run "
                          "HAVING count(*) > 1"),
            Rows{});
  EXPECT_EQ(server->query("SELECT count(*) FROM meta WHERE key = 'schema_version'")[0][0], "1");
  for (int i = 0; i < 4; ++i) {
    exportIntoSqlite("lab-" + std::to_string(i + 1), {stations[i]->path()});
  }
  expectSameAsSqlite();
}

// The number of exports that wait for a lock now.
int exportsWaitingForALock(PostgresqlServer& server) {
  server.query("SELECT pg_stat_clear_snapshot()");
  return std::stoi(server.query(
      "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'kvz-export' AND "
      "wait_event_type = 'Lock'")[0][0]);
}

// Two exports of the same two folders in opposite order deadlock for certain: the test holds
// the lock of each folder's last run until both exports wait for it, and each export then
// goes on to the folder the other holds. The server ends one of them, which is tried again;
// both succeed and every run is there once.
TEST_F(KvzExportPostgresql, ADeadlockIsTriedAgain) {
  Workspace first, second;
  for (const Workspace* folder : {&first, &second}) {
    writeStudyQuestionnaire(*folder, 36);
    makeRun(*folder, jan, studyAnswers(36));
    copyRun(*folder, "NovJan", "1", 3);
  }
  ASSERT_EQ(exportAs("lab-1", {first.path(), second.path()}).status, exitedWith(0));
  server->query("BEGIN");
  server->query("SELECT 1 FROM runs WHERE run = 'NovJan.s%1' FOR UPDATE");
  std::vector<std::unique_ptr<ProgramRun>> exporters;
  for (const auto& folders : {std::vector<std::string>{first.path(), second.path()},
                              std::vector<std::string>{second.path(), first.path()}}) {
    RunOptions options = withoutTerminal("", Input::devNull);
    options.program = KVZ_EXPORT_BINARY;
    // --verify: every run is read and locked, its files unchanged or not.
    options.arguments = {"--postgresql", server->connection(), "--station", "lab-1", "--verify"};
    options.arguments.insert(options.arguments.end(), folders.begin(), folders.end());
    options.timeout = std::chrono::seconds(60);
    exporters.push_back(std::make_unique<ProgramRun>(output, options));
  }
  for (int wait = 0; wait < 3000 && exportsWaitingForALock(*server) < 2; ++wait) usleep(10000);
  ASSERT_EQ(exportsWaitingForALock(*server), 2);
  server->query("ROLLBACK");
  std::string errors;
  for (auto& exporter : exporters) {
    EXPECT_EQ(exporter->wait(), exitedWith(0)) << exporter->errorOutput();
    errors += exporter->errorOutput();
  }
  EXPECT_NE(errors.find("deadlock detected"), std::string::npos) << errors;
  EXPECT_NE(errors.find("; the export is tried again"), std::string::npos) << errors;
  EXPECT_EQ(count("runs"), "8");
  EXPECT_EQ(count("answers"), std::to_string(8 * 36));
}

// An export whose connection goes in the middle (its server process ended, or the whole
// server stopped) stores nothing of itself and says so; the next export stores everything.
// The export is caught in the middle for certain: the test holds the lock of the folder's last
// run, so the export (with --verify, which reads and locks the unchanged runs too) waits there
// with the runs before it written in its transaction.
TEST_F(KvzExportPostgresql, InterruptedExportLeavesNothingAndTheNextCompletesIt) {
  for (const bool stopServer : {false, true}) {
    SCOPED_TRACE(stopServer ? "the server stopped" : "the connection ended");
    dropTables();
    Workspace folder;
    writeStudyQuestionnaire(folder, 36);
    makeRun(folder, jan, studyAnswers(36));
    ASSERT_EQ(exportAs("lab-1", {folder.path()}).status, exitedWith(0));
    const Rows stored = server->sortedRows("answers");
    copyRun(folder, "NovJan", "1", 300);  // A0001 ... A0300, all before NovJan

    server->query("BEGIN");
    server->query("SELECT 1 FROM runs WHERE run = 'NovJan.s%1' FOR UPDATE");
    RunOptions options = withoutTerminal("", Input::devNull);
    options.program = KVZ_EXPORT_BINARY;
    options.arguments = {"--postgresql", server->connection(), "--station",
                         "lab-1",        "--verify",           folder.path()};
    options.timeout = std::chrono::seconds(60);
    ProgramRun exporting(output, options);
    std::string waiting;
    for (int wait = 0; wait < 3000 && waiting.empty() && !exporting.ended(); ++wait) {
      server->query("SELECT pg_stat_clear_snapshot()");
      const Rows pids = server->query(
          "SELECT pid FROM pg_stat_activity WHERE application_name = 'kvz-export' AND "
          "wait_event_type = 'Lock'");
      if (!pids.empty()) waiting = pids[0][0];
      usleep(10000);
    }
    ASSERT_FALSE(waiting.empty()) << "the export never waited for the lock; "
                                  << exporting.errorOutput();
    if (stopServer) {
      server->stop();
    } else {
      server->query("SELECT pg_terminate_backend($1)", {waiting});
    }
    EXPECT_EQ(exporting.wait(), exitedWith(2));
    EXPECT_NE(exporting.errorOutput().find("the connection to the server was lost"),
              std::string::npos)
        << exporting.errorOutput();
    EXPECT_NE(exporting.errorOutput().find("nothing of this export was stored"), std::string::npos);
    if (stopServer) {
      server->start();
    } else {
      server->query("ROLLBACK");
    }
    EXPECT_EQ(count("runs"), "1");
    EXPECT_EQ(server->sortedRows("answers"), stored);

    const ToolRun next = exportAs("lab-1", {folder.path()});
    ASSERT_EQ(next.status, exitedWith(0)) << next.standardError;
    EXPECT_NE(next.standardError.find(": 300 runs added, 0 replaced, 1 unchanged"),
              std::string::npos)
        << next.standardError;
    EXPECT_EQ(count("runs"), "301");
    EXPECT_EQ(count("answers"), std::to_string(301 * 36));
  }
}

// A station's name and a folder's name with quotes, a semicolon, Czech letters, a tab, a line
// break, a carriage return and backslashes (the escapes of COPY's text), and a respondent's
// Czech name, arrive as they are.
TEST_F(KvzExportPostgresql, NamesArriveUnchanged) {
  Workspace made;
  writeStudyQuestionnaire(made, 36);
  makeRun(made, eva, studyAnswers(36));
  Workspace parent;
  const std::string folderName = "složka 'Jih'; \"B\" -- ěščřžýáíé\tA\nB\rC\\N\\t\\";
  parent.makeDirectory(folderName);
  for (const std::string& name : made.files()) {
    std::filesystem::copy_file(made.pathOf(name), parent.pathOf(folderName + "/" + name));
  }
  const std::string station = "Lab 'U Lípy'; DROP TABLE runs; -- Žluťoučký kůň \"2\"\t\\\n\\N";
  const std::string folder = std::filesystem::canonical(parent.pathOf(folderName)).string();
  const ToolRun run = exportAs(station, {folder});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_EQ(server->query("SELECT station, folder, name FROM runs"),
            (Rows{{station, folder, "Dvořáková Eva"}}));
  EXPECT_EQ(server->query("SELECT DISTINCT station, folder FROM answers"),
            (Rows{{station, folder}}));
}

// An export killed while the server takes in one of its COPYs stores nothing of itself; the
// next export stores every run.
TEST_F(KvzExportPostgresql, AnExportKilledInTheMiddleOfACopyLeavesNothing) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  ASSERT_EQ(exportAs("lab-1", {folder.path()}).status, exitedWith(0));
  const Rows stored = server->sortedRows("answers");
  copyRun(folder, "NovJan", "1", 3000);  // many batches, each with its COPYs

  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = KVZ_EXPORT_BINARY;
  options.arguments = {"--postgresql", server->connection(), "--station", "lab-1", folder.path()};
  options.timeout = std::chrono::seconds(120);
  ProgramRun exporting(output, options);
  bool copying = false;
  for (int look = 0; look < 100000 && !copying && !exporting.ended(); ++look) {
    server->query("SELECT pg_stat_clear_snapshot()");
    copying = !server
                   ->query(
                       "SELECT 1 FROM pg_stat_activity WHERE application_name = 'kvz-export' "
                       "AND state = 'active' AND query LIKE 'COPY %'")
                   .empty();
  }
  ASSERT_TRUE(copying) << "the export was never seen in a COPY; " << exporting.errorOutput();
  exporting.sendSignal(SIGKILL);
  EXPECT_EQ(exporting.wait(), killedBy(SIGKILL));
  for (int wait = 0; wait < 1000; ++wait) {
    server->query("SELECT pg_stat_clear_snapshot()");
    if (server->query("SELECT 1 FROM pg_stat_activity WHERE application_name = 'kvz-export'")
            .empty()) {
      break;
    }
    usleep(10000);
  }
  EXPECT_EQ(count("runs"), "1");
  EXPECT_EQ(server->sortedRows("answers"), stored);

  const ToolRun again = exportAs("lab-1", {folder.path()});
  EXPECT_EQ(again.status, exitedWith(0)) << again.standardError;
  EXPECT_EQ(count("runs"), "3001");
  EXPECT_EQ(count("answers"), std::to_string(3001 * 36));
}

// A value in a key=value connection string: in single quotes, quote and backslash escaped.
std::string quotedValue(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// Percent-encoding for a URI's user information.
std::string percentEncoded(const std::string& text) {
  std::string encoded;
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_') {
      encoded += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      encoded += hex;
    }
  }
  return encoded;
}

// The password, in the connection string or in PGPASSWORD, works and never appears in what
// the program writes, neither on success nor when the connection fails; the messages show
// where the program tried to connect.
TEST_F(KvzExportPostgresql, NeverShowsThePassword) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  const std::string password = server->password();
  const std::string port = std::to_string(server->port());
  struct Case {
    std::string name;
    std::string connection;
    std::string environment;  // NAME=value, or ""
    int status;
    std::string shown;  // a piece of the message
  };
  const std::vector<Case> cases = {
      {"key=value", server->connection(), "", 0, "port=" + port},
      {"URI", "postgresql://kvz:" + percentEncoded(password) + "@127.0.0.1:" + port + "/postgres",
       "", 0, "port=" + port},
      {"PGPASSWORD", server->connectionWithoutPassword(), "PGPASSWORD=" + password, 0,
       "port=" + port},
      {"wrong password",
       server->connectionWithoutPassword() + " password=" + quotedValue("x" + password), "", 2,
       "cannot connect"},
      {"wrong PGPASSWORD", server->connectionWithoutPassword(), "PGPASSWORD=x" + password, 2,
       "cannot connect"},
      {"no server", "host=127.0.0.1 port=1 user=kvz password=" + quotedValue(password), "", 2,
       "port=1"},
      {"unreadable string", "host=127.0.0.1 password=" + password + " = x", "", 2,
       "cannot be read"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    RunOptions options = withoutTerminal("", Input::devNull);
    options.program = KVZ_EXPORT_BINARY;
    options.arguments = {"--postgresql", test.connection, "--station", "lab-1", folder.path()};
    if (!test.environment.empty()) options.environment = {test.environment};
    ProgramRun run(output, options);
    EXPECT_EQ(run.wait(), exitedWith(test.status)) << run.errorOutput();
    const std::string written = run.output() + run.errorOutput();
    EXPECT_NE(written.find(test.shown), std::string::npos) << written;
    // The password and any long piece of it.
    for (const std::string& secret :
         {password, percentEncoded(password), password.substr(0, 10), password.substr(10)}) {
      EXPECT_EQ(written.find(secret), std::string::npos) << written;
    }
  }
}

// Waits until the query gives `value`, for at most 30 s.
bool becomes(PostgresqlServer& server, const std::string& sql, const std::string& value) {
  for (int wait = 0; wait < 300; ++wait) {
    if (server.running()) {
      const Rows rows = server.query(sql);
      if (!rows.empty() && rows[0][0] == value) return true;
    }
    usleep(100000);
  }
  return false;
}

// --watch exports each new run, waits while the server is away and goes on when it is back,
// and ends with status 0 on SIGTERM.
TEST_F(KvzExportPostgresql, WatchFeedsTheDatabaseUntilTerminated) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = KVZ_EXPORT_BINARY;
  options.arguments = {
      "--postgresql", server->connection(), "--station", "lab-1", "--verify", "--watch", "1",
      folder.path()};
  options.timeout = std::chrono::seconds(90);
  ProgramRun watching(output, options);
  const std::string runs = "SELECT count(*) FROM runs WHERE missing = 0";
  EXPECT_TRUE(becomes(*server, "SELECT count(*) FROM pg_tables WHERE tablename = 'runs'", "1"));
  EXPECT_TRUE(becomes(*server, runs, "1")) << watching.errorOutput();
  makeRun(folder, eva, studyAnswers(36));
  EXPECT_TRUE(becomes(*server, runs, "2")) << watching.errorOutput();

  server->stop();
  for (int wait = 0;
       wait < 300 && watching.errorOutput().find("trying again in 2 s") == std::string::npos;
       ++wait) {
    usleep(100000);
  }
  EXPECT_NE(watching.errorOutput().find("trying again in 2 s"), std::string::npos)
      << watching.errorOutput();
  makeRun(folder, ida, studyAnswers(36));
  server->start();
  EXPECT_TRUE(becomes(*server, runs, "3")) << watching.errorOutput();
  EXPECT_FALSE(watching.ended());

  watching.sendSignal(SIGTERM);
  EXPECT_EQ(watching.wait(), exitedWith(0)) << watching.errorOutput();
  EXPECT_EQ(watching.errorOutput().find(server->password()), std::string::npos);
}

// SIGTERM while a --watch export waits in the middle of its transaction: the export goes no
// further than its batch, rolls back and ends with status 0, leaving the database as it was.
TEST_F(KvzExportPostgresql, WatchRollsBackTheExportInProgressOnSigterm) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  ASSERT_EQ(exportAs("lab-1", {folder.path()}).status, exitedWith(0));
  copyRun(folder, "NovJan", "1", 300);
  server->query("BEGIN");
  server->query("SELECT 1 FROM runs WHERE run = 'NovJan.s%1' FOR UPDATE");
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = KVZ_EXPORT_BINARY;
  options.arguments = {
      "--postgresql", server->connection(), "--station", "lab-1", "--verify", "--watch", "1",
      folder.path()};
  options.timeout = std::chrono::seconds(60);
  ProgramRun watching(output, options);
  for (int wait = 0; wait < 3000 && exportsWaitingForALock(*server) < 1; ++wait) usleep(10000);
  ASSERT_EQ(exportsWaitingForALock(*server), 1) << watching.errorOutput();
  watching.sendSignal(SIGTERM);
  server->query("ROLLBACK");
  EXPECT_EQ(watching.wait(), exitedWith(0)) << watching.errorOutput();
  EXPECT_EQ(count("runs"), "1");
}

}  // namespace
}  // namespace kvztest
