// kvz-export into a database, the same cases for SQLite and PostgreSQL (a throw-away server
// that the test starts; skipped where PostgreSQL is not installed): the real program on
// folders of runs that the real kvz made, the database read back with each one's own client
// library. Both databases grow run by run alike, keep what an export without --norms no longer
// writes, hold pseudonyms apart, refuse a newer schema, take over the first one, and are left
// as they were by an export killed in the middle.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "record/scale_labels.h"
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

using Rows = std::vector<std::vector<std::string>>;

const Respondent jan{"Novák", "Jan", "1", "30", "2", "1.1.2000"};
const Respondent eva{"Dvořáková", "Eva", "2", "19", "1", "2.2.2002"};
const Respondent ida{"Malá", "Ida", "2", "50", "2", "3.3.1975"};

// A database as the cases see it: the options that export into it, SQL run on it (with `?`
// for each parameter), and a way to hold it so that an export into it waits.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::vector<std::string> target() const = 0;
  virtual Rows query(const std::string& sql, const std::vector<std::string>& parameters) = 0;
  Rows query(const std::string& sql) { return query(sql, {}); }
  virtual std::vector<std::string> columnsOf(const std::string& table) = 0;
  // Every table and view.
  virtual std::vector<std::string> tableNames() = 0;
  // Holds the database (or the run's row) until release(); whether an export has begun
  // writing and waits for it.
  virtual void hold() = 0;
  virtual bool exportWaits() = 0;
  virtual void release() = 0;
  // What the first schema had beyond what the cases make of it with SQL both databases speak.
  virtual std::vector<std::string> firstSchemaKeys() const = 0;
  // A time column made the text that the second schema kept ("" for none).
  virtual void makeTimeText(const std::string& table, const std::string& column) = 0;
  // What the database's own check of its file says: "ok" when whole.
  virtual std::string integrity() { return "ok"; }

  // Every row of every table and view, sorted, each after its table's name.
  Rows content() {
    Rows rows;
    for (const std::string& table : tableNames()) {
      for (auto& row : query("SELECT * FROM \"" + table + "\"")) {
        row.insert(row.begin(), table);
        rows.push_back(std::move(row));
      }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::string value(const std::string& sql, const std::vector<std::string>& parameters = {}) {
    const Rows rows = query(sql, parameters);
    return rows.empty() || rows[0].empty() ? "<no row>" : rows[0][0];
  }
};

class SqliteBackend : public Backend {
 public:
  using Backend::query;
  explicit SqliteBackend(const Workspace& output, const std::string& name = "study.sqlite")
      : file_(output.pathOf(name)) {}
  std::vector<std::string> target() const override { return {"--sqlite", file_}; }
  Rows query(const std::string& sql, const std::vector<std::string>& parameters) override {
    return SqliteFile(file_).query(sql, parameters);
  }
  std::vector<std::string> columnsOf(const std::string& table) override {
    return SqliteFile(file_).columnsOf(table);
  }
  std::vector<std::string> tableNames() override {
    std::vector<std::string> names;
    for (const auto& row : query("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                 "ORDER BY name")) {
      names.push_back(row[0]);
    }
    return names;
  }
  // A reader: the export writes its transaction and then waits to commit it.
  void hold() override {
    reader_ = std::make_unique<SqliteFile>(file_);
    reader_->holdReadLock();
  }
  bool exportWaits() override { return std::filesystem::exists(file_ + "-journal"); }
  void release() override { reader_.reset(); }
  std::vector<std::string> firstSchemaKeys() const override { return {}; }
  void makeTimeText(const std::string& table, const std::string& column) override {
    query("UPDATE " + table + " SET \"" + column + "\" = '' WHERE \"" + column + "\" IS NULL");
  }
  std::string integrity() override { return value("PRAGMA integrity_check"); }

 private:
  std::string file_;
  std::unique_ptr<SqliteFile> reader_;
};

class PostgresqlBackend : public Backend {
 public:
  using Backend::query;
  PostgresqlBackend() = default;
  bool installed() const { return server_.installed(); }
  std::vector<std::string> target() const override {
    return {"--postgresql", server_.connection()};
  }
  Rows query(const std::string& sql, const std::vector<std::string>& parameters) override {
    std::string numbered;
    int parameter = 0;
    for (const char c : sql)
      numbered += c == '?' ? "$" + std::to_string(++parameter) : std::string(1, c);
    return server_.query(numbered, parameters);
  }
  std::vector<std::string> columnsOf(const std::string& table) override {
    std::vector<std::string> names;
    for (const auto& row : query("SELECT column_name FROM information_schema.columns WHERE "
                                 "table_schema = 'public' AND table_name = ? ORDER BY "
                                 "ordinal_position",
                                 {table})) {
      names.push_back(row[0]);
    }
    return names;
  }
  std::vector<std::string> tableNames() override {
    std::vector<std::string> names;
    for (const auto& row : query("SELECT table_name FROM information_schema.tables WHERE "
                                 "table_schema = 'public' ORDER BY table_name")) {
      names.push_back(row[0]);
    }
    return names;
  }
  // The row of the run the export marks missing: the export waits for it with the rows of
  // the runs before it written in its transaction.
  void hold() override {
    server_.query("BEGIN");
    server_.query("SELECT 1 FROM runs WHERE run = 'NovJan.s%1' FOR UPDATE");
  }
  bool exportWaits() override {
    server_.query("SELECT pg_stat_clear_snapshot()");
    return server_
               .query(
                   "SELECT 1 FROM pg_stat_activity WHERE application_name = 'kvz-export' "
                   "AND wait_event_type = 'Lock'")
               .size() > 0;
  }
  // The killed export's server process sees its client gone once the lock lets it go on, and
  // rolls back; released when it is gone.
  void release() override {
    server_.query("ROLLBACK");
    for (int wait = 0; wait < 1000 && exportConnected(); ++wait) usleep(10000);
    EXPECT_FALSE(exportConnected()) << "the killed export's server process is still there";
  }
  std::vector<std::string> firstSchemaKeys() const override {
    return {"ALTER TABLE runs ADD PRIMARY KEY (station, folder, run)"};
  }
  // The journal's own text of the time: the tests' runs are made in UTC.
  void makeTimeText(const std::string& table, const std::string& column) override {
    query("ALTER TABLE " + table + " ALTER COLUMN \"" + column +
          "\" TYPE text USING coalesce(to_char(\"" + column +
          "\" AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"+00:00\"'), '')");
  }

 private:
  bool exportConnected() {
    server_.query("SELECT pg_stat_clear_snapshot()");
    return !server_.query("SELECT 1 FROM pg_stat_activity WHERE application_name = 'kvz-export'")
                .empty();
  }

  PostgresqlServer server_;
};

// One case: two runs (Jan's, Eva's) and the placeholder of a third in a folder, an output
// folder, and the database.
struct Fixture {
  Workspace folder;
  Workspace output;
  std::unique_ptr<Backend> database;
  // Another database of the same kind, its file (if any) in `output`.
  std::function<std::unique_ptr<Backend>(const Workspace& output)> another;

  // An export into `into` (the fixture's database by default) on a clock an hour ahead, so
  // that every file has stood still long enough for its facts to count.
  ToolRun exportLater(const std::vector<std::string>& options, Backend* into = nullptr) {
    RunOptions run = withoutTerminal("", Input::devNull);
    run.program = KVZ_EXPORT_BINARY;
    run.arguments = (into != nullptr ? into : database.get())->target();
    run.arguments.insert(run.arguments.end(), {"--station", "lab-1"});
    run.arguments.insert(run.arguments.end(), options.begin(), options.end());
    run.arguments.push_back(folder.path());
    run.timeout = std::chrono::seconds(60);
    const std::time_t later = std::time(nullptr) + 3600;
    std::tm utc{};
    gmtime_r(&later, &utc);
    char clock[32];
    std::strftime(clock, sizeof clock, "%Y-%m-%d %H:%M:%S", &utc);
    run.fakeClock = clock;
    run.environment = {"NO_FAKE_STAT=1"};  // the files' own times, not moved with the clock
    ProgramRun exporting(output, run);
    const ExitStatus status = exporting.wait();
    return {status, "", exporting.errorOutput()};
  }

  ToolRun exportStudy(const std::vector<std::string>& folders,
                      const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = database->target();
    arguments.insert(arguments.end(), {"--station", "lab-1"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), folders.begin(), folders.end());
    return runTool(output.path(), KVZ_EXPORT_BINARY, arguments);
  }
  ToolRun exportStudy() { return exportStudy({folder.path()}); }
};

std::string canonical(const Workspace& workspace) {
  return std::filesystem::canonical(workspace.path()).string();
}

// Deletes the four result files and the journal of a run.
void removeRun(const Workspace& folder, const std::string& stem, const std::string& gender) {
  for (const std::string extension : {".s%", ".v%", ".h%", ".c%", ".j%"}) {
    folder.remove(stem + extension + gender);
  }
}

// An export that succeeded with these counts in its summary line.
testing::AssertionResult exported(const ToolRun& run, const std::string& counts) {
  if (run.status != exitedWith(0) || run.standardError.find(counts) == std::string::npos) {
    return testing::AssertionFailure() << "not \"" << counts << "\": " << run.standardError;
  }
  return testing::AssertionSuccess();
}

// Every row of the tables that the CSV export has, as an analyst reads them (without the
// run's number), sorted.
Rows analystsView(Backend& database) {
  Rows rows;
  for (const std::string table : {"runs", "scores", "answers", "key_events", "unfinished"}) {
    std::string columns;
    for (const std::string& column : database.columnsOf(table)) {
      if (column != "run_id") columns += (columns.empty() ? "\"" : ", \"") + column + "\"";
    }
    for (auto& row : database.query("SELECT " + columns + " FROM " + table)) {
      row.insert(row.begin(), table);
      rows.push_back(std::move(row));
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The codebook describes every column of every table, and nothing else.
void expectCodebookOfEveryColumn(Backend& database) {
  for (const std::string table :
       {"runs", "scores", "answers", "key_events", "unfinished", "run_places"}) {
    std::vector<std::string> described;
    for (const auto& row :
         database.query("SELECT \"column\" FROM codebook WHERE \"table\" = ?", {table})) {
      described.push_back(row[0]);
    }
    std::vector<std::string> columns = database.columnsOf(table);
    std::sort(described.begin(), described.end());
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(described, columns) << table;
  }
}

void sameContentTwice(Fixture& f) {
  EXPECT_TRUE(
      exported(f.exportStudy(), ": 2 runs added, 0 replaced, 0 unchanged, 0 newly missing"));
  const Rows before = f.database->content();
  EXPECT_EQ(f.database->value("SELECT count(*) FROM unfinished"), "1");
  expectCodebookOfEveryColumn(*f.database);
  EXPECT_EQ(f.database->value("SELECT value FROM meta WHERE key = 'schema_version'"), "3");
  EXPECT_EQ(f.database->value("SELECT value FROM meta WHERE key = 'kvz_version'"), KVZ_VERSION);
  EXPECT_TRUE(
      exported(f.exportStudy(), ": 0 runs added, 0 replaced, 2 unchanged, 0 newly missing"));
  EXPECT_EQ(f.database->content(), before);
  EXPECT_EQ(f.database->value("SELECT count(*) FROM unfinished"), "1")
      << "a second export keeps the unfinished run";
}

// A new run (one that was a placeholder, and one in a folder of its own), a changed run and a
// deleted one: the other runs stay exactly as they were.
void newChangedAndDeletedRuns(Fixture& f) {
  Workspace second;
  writeStudyQuestionnaire(second, 36);
  makeRun(second, ida, std::string(36, '3'));
  EXPECT_TRUE(exported(f.exportStudy({f.folder.path(), second.path()}), ": 3 runs added"));
  const auto rowsOfJan = [&] {
    Rows rows;
    for (const std::string table : {"runs", "scores", "answers", "key_events"}) {
      for (const auto& row : f.database->query(
               "SELECT * FROM " + table + " WHERE run = 'NovJan.s%1' ORDER BY 1, 2, 3, 4, 5")) {
        rows.push_back(row);
      }
    }
    return rows;
  };
  const Rows jansRows = rowsOfJan();
  const std::string evasDigest =
      f.database->value("SELECT digest FROM runs WHERE run = 'DvoEva.s%2'");

  f.folder.remove("MalIda.s%2");
  makeRun(f.folder, ida, studyAnswers(36));
  std::string times = f.folder.read("DvoEva.c%2");
  times.replace(0, 1, times[0] == '9' ? "8" : "9");
  f.folder.write("DvoEva.c%2", times);
  removeRun(second, "MalIda", "2");
  EXPECT_TRUE(exported(f.exportStudy({f.folder.path(), second.path()}),
                       ": 1 runs added, 1 replaced, 1 unchanged, 1 newly missing"));

  EXPECT_EQ(rowsOfJan(), jansRows);
  Rows runs = {{canonical(second), "MalIda.s%2", "1"},
               {canonical(f.folder), "DvoEva.s%2", "0"},
               {canonical(f.folder), "MalIda.s%2", "0"},
               {canonical(f.folder), "NovJan.s%1", "0"}};
  std::sort(runs.begin(), runs.end());
  EXPECT_EQ(f.database->query("SELECT folder, run, missing FROM runs ORDER BY folder, run"), runs);
  // The missing run keeps all its rows.
  const std::vector<std::string> inSecond = {canonical(second)};
  EXPECT_EQ(f.database->value("SELECT count(*) FROM answers WHERE folder = ?", inSecond), "36");
  EXPECT_EQ(f.database->value("SELECT count(*) FROM scores WHERE folder = ?", inSecond), "28");
  // The changed run: a new digest, its rows once, its new time in them.
  EXPECT_NE(f.database->value("SELECT digest FROM runs WHERE run = 'DvoEva.s%2'"), evasDigest);
  EXPECT_EQ(f.database->value("SELECT count(*) FROM answers WHERE run = 'DvoEva.s%2'"), "36");
  EXPECT_EQ(f.database->value("SELECT count(*) FROM scores WHERE run = 'DvoEva.s%2'"), "28");
  EXPECT_EQ(f.database->value("SELECT recomputed_mismatch FROM runs WHERE run = 'DvoEva.s%2'"),
            "1");
  // The placeholder completed: a run now, no longer unfinished.
  EXPECT_EQ(
      f.database->value("SELECT count(*) FROM answers WHERE folder = ? AND run = 'MalIda.s%2'",
                        {canonical(f.folder)}),
      "36");
  EXPECT_EQ(f.database->value("SELECT count(*) FROM unfinished"), "0");

  const Rows grown = f.database->content();
  EXPECT_TRUE(exported(f.exportStudy({f.folder.path(), second.path()}),
                       ": 0 runs added, 0 replaced, 3 unchanged, 0 newly missing"));
  EXPECT_EQ(f.database->content(), grown);
}

// The norm scores of a second norms file, then an export without it: every run is written
// again without them, and the columns and their codebook entries stay (the runs whose files
// are gone keep their values in them).
void secondNormsThenWithout(Fixture& f) {
  f.output.write("norms-2027.txt", normsFile());
  EXPECT_TRUE(exported(f.exportStudy(), ": 2 runs added"));
  EXPECT_TRUE(
      exported(f.exportStudy({f.folder.path()}, {"--norms", f.output.pathOf("norms-2027.txt")}),
               ": 0 runs added, 2 replaced, 0 unchanged"));
  EXPECT_EQ(f.database->value("SELECT count(*) FROM runs WHERE norm2_a IS NOT NULL"), "2");
  EXPECT_EQ(f.database->value("SELECT count(*) FROM scores WHERE norms = 2"), "56");
  EXPECT_EQ(f.database->value("SELECT count(*) FROM codebook WHERE \"column\" LIKE 'norm2%'"),
            "16");
  const std::string norm2Source =
      f.database->value("SELECT source FROM codebook WHERE \"column\" = 'norm2_a'");
  EXPECT_NE(norm2Source.find("norms-2027.txt"), std::string::npos) << norm2Source;
  expectCodebookOfEveryColumn(*f.database);

  EXPECT_TRUE(exported(f.exportStudy(), ": 0 runs added, 2 replaced, 0 unchanged"));
  EXPECT_EQ(f.database->value("SELECT count(*) FROM runs WHERE norm2_a IS NOT NULL"), "0");
  EXPECT_EQ(f.database->value("SELECT count(*) FROM scores WHERE norms = 2"), "0");
  EXPECT_EQ(f.database->value("SELECT count(*) FROM codebook WHERE \"column\" LIKE 'norm2%'"),
            "16");
  EXPECT_EQ(f.database->value("SELECT source FROM codebook WHERE \"column\" = 'norm2_a'"),
            norm2Source);
  expectCodebookOfEveryColumn(*f.database);
  EXPECT_EQ(f.database->value("SELECT value FROM meta WHERE key = 'norms2_digest'"), "");
}

// Pseudonyms: no name, code, date or path; the same pseudonyms and digests again; a named
// export into the database refused, and the database left as it is.
void pseudonyms(Fixture& f) {
  const std::vector<std::string> keyed = {"--pseudonymize", f.output.pathOf("pseudonyms.key")};
  EXPECT_TRUE(exported(f.exportStudy({f.folder.path()}, keyed), ": 2 runs added"));
  const Rows runs =
      f.database->query("SELECT folder, run, code, name, date FROM runs ORDER BY run");
  ASSERT_EQ(runs.size(), 2u);
  for (const auto& row : runs) {
    EXPECT_EQ(row[0].substr(0, 2), "f-");
    EXPECT_EQ(row[1].substr(0, 2), "r-");
    EXPECT_EQ((std::vector<std::string>(row.begin() + 2, row.end())),
              (std::vector<std::string>{"", "", ""}));
  }
  const Rows before = f.database->content();
  // No name, code, typed date, folder, station or wall-clock time of a run (to the minute, as
  // its journal has it) in any table.
  std::vector<std::string> secrets = {
      canonical(f.folder), "Novák", "Jan", "NovJan", "DvoEva", jan.date, eva.date, "lab-1"};
  for (const std::string journal : {"NovJan.j%1", "DvoEva.j%2"}) {
    std::string minute = f.folder.read(journal).substr(0, 16);
    secrets.push_back(minute);
    minute[10] = ' ';
    secrets.push_back(minute);
  }
  for (const auto& row : before) {
    for (const std::string& value : row) {
      for (const std::string& secret : secrets) {
        EXPECT_EQ(value.find(secret), std::string::npos) << row[0] << " holds " << secret;
      }
    }
  }
  EXPECT_EQ(f.database->value("SELECT value FROM meta WHERE key = 'pseudonyms'"), "1");
  EXPECT_TRUE(
      exported(f.exportStudy({f.folder.path()}, keyed), ": 0 runs added, 0 replaced, 2 unchanged"));
  EXPECT_EQ(f.database->content(), before);

  const ToolRun named = f.exportStudy();
  EXPECT_EQ(named.status, exitedWith(2));
  EXPECT_NE(named.standardError.find("the database holds pseudonyms"), std::string::npos)
      << named.standardError;
  EXPECT_EQ(f.database->content(), before);
}

void newerSchemaRefused(Fixture& f) {
  EXPECT_TRUE(exported(f.exportStudy(), ": 2 runs added"));
  f.database->query("UPDATE meta SET value = '4' WHERE key = 'schema_version'");
  const Rows before = f.database->content();
  const ToolRun refused = f.exportStudy();
  EXPECT_EQ(refused.status, exitedWith(2));
  EXPECT_NE(refused.standardError.find(": the database is of schema version 4, made by a newer "
                                       "kvz-export; this one knows versions up to 3"),
            std::string::npos)
      << refused.standardError;
  EXPECT_EQ(f.database->content(), before);
}

// An export killed in the middle, its transaction begun: the database is as it was, and the
// next export does it all.
void interruptedExport(Fixture& f) {
  EXPECT_TRUE(exported(f.exportStudy(), ": 2 runs added"));
  const Rows before = f.database->content();
  f.folder.remove("MalIda.s%2");
  makeRun(f.folder, ida, studyAnswers(36));
  removeRun(f.folder, "NovJan", "1");

  f.database->hold();
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = KVZ_EXPORT_BINARY;
  options.arguments = f.database->target();
  options.arguments.insert(options.arguments.end(), {"--station", "lab-1", f.folder.path()});
  options.timeout = std::chrono::seconds(60);
  ProgramRun exporting(f.output, options);
  for (int wait = 0; wait < 1000 && !f.database->exportWaits() && !exporting.ended(); ++wait) {
    usleep(10000);
  }
  ASSERT_TRUE(f.database->exportWaits())
      << "the export never began writing; " << exporting.errorOutput();
  exporting.sendSignal(SIGKILL);
  EXPECT_EQ(exporting.wait(), killedBy(SIGKILL));
  f.database->release();
  EXPECT_EQ(f.database->integrity(), "ok");
  EXPECT_EQ(f.database->content(), before);

  EXPECT_TRUE(
      exported(f.exportStudy(), ": 1 runs added, 0 replaced, 1 unchanged, 1 newly missing"));
  EXPECT_EQ(f.database->query("SELECT run, missing FROM runs ORDER BY run"),
            (Rows{{"DvoEva.s%2", "0"}, {"MalIda.s%2", "0"}, {"NovJan.s%1", "1"}}));
}

// The tables that keep their rows by the run's number, shown by a view of the same name.
const std::vector<std::string> runRowTables = {"scores", "answers", "key_events"};

// The database made into what the second schema wrote: the scales' columns with the scale's
// label as it is written (raw_A, norm_Q4), the times as text, the views over them.
void asSecondSchema(Backend& database) {
  for (const std::string& table : runRowTables) database.query("DROP VIEW " + table);
  for (int scale = 1; scale <= maxScale; ++scale) {
    const std::string label(scaleLabel(scale));
    std::string lower = label;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string prefix : {"raw_", "norm_", "norm2_", "sec_"}) {
      const std::vector<std::string> columns = database.columnsOf("runs");
      if (std::find(columns.begin(), columns.end(), prefix + lower) == columns.end()) continue;
      database.query("ALTER TABLE runs RENAME COLUMN " + prefix + lower + " TO \"" + prefix +
                     label + "\"");
      database.query("UPDATE codebook SET \"column\" = ? WHERE \"column\" = ?",
                     {prefix + label, prefix + lower});
    }
  }
  for (const auto& [table, column] :
       std::vector<std::pair<std::string, std::string>>{{"runs", "started"},
                                                        {"runs", "ended"},
                                                        {"unfinished", "last_event"},
                                                        {"key_events_data", "time"}}) {
    database.makeTimeText(table, column);
  }
  for (const std::string& table : runRowTables) {
    std::string view = "CREATE VIEW " + table +
                       " AS SELECT r.station AS station, r.folder AS folder, r.run AS run";
    for (const std::string& column : database.columnsOf(table + "_data")) {
      if (column != "run_id") view += ", d.\"" + column + "\" AS \"" + column + "\"";
    }
    database.query(view + " FROM " + table + "_data AS d JOIN runs AS r ON r.run_id = d.run_id");
  }
  database.query("UPDATE meta SET value = '2' WHERE key = 'schema_version'");
}

// A database of the second schema, a run marked missing in it, is made over into the present
// one in the export's transaction: every row kept, each column under its lower-case name once
// (in the codebook too), the times typed as times; the runs are then unchanged, and the
// queries of the README work with unquoted names.
void secondSchemaTakenOver(Fixture& f) {
  EXPECT_TRUE(exported(f.exportStudy(), ": 2 runs added"));
  removeRun(f.folder, "NovJan", "1");
  EXPECT_TRUE(
      exported(f.exportStudy(), ": 0 runs added, 0 replaced, 1 unchanged, 1 newly missing"));
  Backend& database = *f.database;
  const Rows before = analystsView(database);
  const std::string meanOfA = database.value("SELECT avg(norm_a) FROM runs");
  asSecondSchema(database);
  const std::vector<std::string> secondColumns = database.columnsOf("runs");
  ASSERT_NE(std::find(secondColumns.begin(), secondColumns.end(), "norm_Q4"), secondColumns.end());

  EXPECT_TRUE(
      exported(f.exportStudy(), ": 0 runs added, 0 replaced, 1 unchanged, 0 newly missing"));
  EXPECT_EQ(analystsView(database), before);
  EXPECT_EQ(database.value("SELECT value FROM meta WHERE key = 'schema_version'"), "3");
  EXPECT_EQ(database.query("SELECT run, missing FROM runs ORDER BY run"),
            (Rows{{"DvoEva.s%2", "0"}, {"NovJan.s%1", "1"}}));
  EXPECT_EQ(database.value("SELECT count(*) FROM answers WHERE run = 'NovJan.s%1'"), "36");
  EXPECT_EQ(database.value("SELECT count(*) FROM key_events WHERE time IS NOT NULL"),
            database.value("SELECT count(*) FROM key_events"));
  EXPECT_EQ(database.value("SELECT avg(norm_a) FROM runs"), meanOfA);
  expectCodebookOfEveryColumn(database);
  // And the database grows on as one of this schema: the run made again at its place (a new
  // run id in its journal) replaces the one marked missing.
  makeRun(f.folder, jan, studyAnswers(36));
  EXPECT_TRUE(exported(f.exportStudy(), ": 0 runs added, 1 replaced, 1 unchanged"));
}

// A database of the first schema, which kept the station, folder and run in every row of
// scores, answers and key_events, is made over into the present one in the export's
// transaction, every row kept: the runs are then unchanged.
void firstSchemaTakenOver(Fixture& f) {
  EXPECT_TRUE(exported(f.exportStudy(), ": 2 runs added"));
  Backend& database = *f.database;
  const Rows before = analystsView(database);
  asSecondSchema(database);
  // The same rows in the tables of the first schema, as that version wrote them.
  std::string runsColumns;
  for (const std::string& column : database.columnsOf("runs")) {
    if (column != "run_id") runsColumns += (runsColumns.empty() ? "\"" : ", \"") + column + "\"";
  }
  database.query("CREATE TABLE runs_old AS SELECT " + runsColumns + " FROM runs");
  for (const std::string table : {"scores", "answers", "key_events"}) {
    database.query("CREATE TABLE " + table + "_old AS SELECT * FROM " + table);
    database.query("DROP VIEW " + table);
    database.query("DROP TABLE " + table + "_data");
    database.query("ALTER TABLE " + table + "_old RENAME TO " + table);
    database.query("CREATE INDEX " + table + "_run ON " + table + " (station, folder, run)");
  }
  database.query("DROP TABLE runs");
  database.query("ALTER TABLE runs_old RENAME TO runs");
  for (const std::string& statement : database.firstSchemaKeys()) database.query(statement);
  database.query("DELETE FROM codebook WHERE \"column\" = 'run_id'");
  database.query("UPDATE meta SET value = '1' WHERE key = 'schema_version'");
  ASSERT_TRUE(database.columnsOf("scores_data").empty());

  EXPECT_TRUE(exported(f.exportStudy(), ": 0 runs added, 0 replaced, 2 unchanged"));
  EXPECT_EQ(analystsView(database), before);
  EXPECT_EQ(database.value("SELECT value FROM meta WHERE key = 'schema_version'"), "3");
  EXPECT_EQ(database.value("SELECT count(*) FROM answers_data"), "72");
  EXPECT_EQ(database.columnsOf("runs")[0], "run_id");
  expectCodebookOfEveryColumn(database);
  for (const std::string& table : database.tableNames()) {
    EXPECT_EQ(table.find("_v1"), std::string::npos) << table;
  }
  // And the database grows on as one of this schema.
  removeRun(f.folder, "NovJan", "1");
  EXPECT_TRUE(
      exported(f.exportStudy(), ": 0 runs added, 0 replaced, 1 unchanged, 1 newly missing"));
}

// The rows of the complete runs as an analyst reads them (a copy's placeholder is an unfinished
// run of its own place).
Rows runRowsOf(Backend& database) {
  Rows rows = analystsView(database);
  std::erase_if(rows, [](const auto& row) { return row[0] == "unfinished"; });
  return rows;
}

// A copy of the folder's files in a folder of its own (a USB stick, another station's disk).
void copyFolder(const Workspace& from, const Workspace& to) {
  for (const std::string& name : from.files()) to.write(name, from.read(name));
}

// The places of the runs: folder, answer file name, station, the run's answer file name in
// runs.
Rows placesOf(Backend& database) {
  return database.query(
      "SELECT p.folder, p.run, p.station, r.run FROM run_places AS p JOIN runs AS r ON r.run_id "
      "= p.run_id ORDER BY p.folder, p.run, p.station");
}

// The folder exported, a copy of it under another name (and one of Jan's run without its
// journal) exported beside it, then the folder from a second station: every run once, with
// every place it was found in, and the rows as they were.
void copiesStoredOnce(Fixture& f) {
  EXPECT_TRUE(exported(f.exportStudy(), ": 2 runs added"));
  const Rows before = runRowsOf(*f.database);
  Workspace stick, journalless;
  copyFolder(f.folder, stick);
  copyFolder(f.folder, journalless);
  journalless.remove("NovJan.j%1");
  removeRun(journalless, "DvoEva", "2");
  EXPECT_TRUE(exported(f.exportStudy({f.folder.path(), stick.path(), journalless.path()}),
                       ": 0 runs added, 0 replaced, 5 unchanged, 0 newly missing"));
  std::vector<std::string> secondStation = f.database->target();
  secondStation.insert(secondStation.end(), {"--station", "lab-2", f.folder.path()});
  const ToolRun second = runTool(f.output.path(), KVZ_EXPORT_BINARY, secondStation);
  EXPECT_TRUE(exported(second, ": 0 runs added, 0 replaced, 2 unchanged, 0 newly missing"));

  EXPECT_EQ(f.database->value("SELECT count(*) FROM runs"), "2");
  EXPECT_EQ(f.database->value("SELECT sum(copy_conflict) FROM runs"), "0");
  EXPECT_EQ(runRowsOf(*f.database), before) << "the rows of the first place stay";
  Rows places = {{canonical(f.folder), "DvoEva.s%2", "lab-1", "DvoEva.s%2"},
                 {canonical(f.folder), "DvoEva.s%2", "lab-2", "DvoEva.s%2"},
                 {canonical(f.folder), "NovJan.s%1", "lab-1", "NovJan.s%1"},
                 {canonical(f.folder), "NovJan.s%1", "lab-2", "NovJan.s%1"},
                 {canonical(stick), "DvoEva.s%2", "lab-1", "DvoEva.s%2"},
                 {canonical(stick), "NovJan.s%1", "lab-1", "NovJan.s%1"},
                 {canonical(journalless), "NovJan.s%1", "lab-1", "NovJan.s%1"}};
  std::sort(places.begin(), places.end());
  EXPECT_EQ(placesOf(*f.database), places);
  EXPECT_EQ(f.database->value("SELECT count(*) FROM run_places WHERE first_seen IS NULL"), "0");
}

// A copy whose answer file differs in one mark from the run stored: a warning naming both
// places, copy_conflict set, the stored rows kept.
void copyWithAnEditedAnswerFile(Fixture& f) {
  EXPECT_TRUE(exported(f.exportStudy(), ": 2 runs added"));
  const Rows before = runRowsOf(*f.database);
  Workspace stick;
  copyFolder(f.folder, stick);
  std::string answers = stick.read("NovJan.s%1");
  answers[0] = answers[0] == '2' ? '0' : '2';
  stick.write("NovJan.s%1", answers);
  const ToolRun copied = f.exportStudy({stick.path()});
  EXPECT_TRUE(exported(copied, ": 0 runs added, 0 replaced, 2 unchanged"));
  EXPECT_NE(copied.standardError.find("warning: " + canonical(stick) +
                                      "/NovJan.s%1 is the run "
                                      "stored from " +
                                      canonical(f.folder) + "/NovJan.s%1 (lab-1)"),
            std::string::npos)
      << copied.standardError;
  EXPECT_EQ(f.database->query("SELECT run, copy_conflict FROM runs ORDER BY run"),
            (Rows{{"DvoEva.s%2", "0"}, {"NovJan.s%1", "1"}}));
  Rows after = runRowsOf(*f.database);
  for (auto& row : after) {
    if (row[0] == "runs" && row[3] == "NovJan.s%1") row.back() = "0";  // copy_conflict, last
  }
  EXPECT_EQ(after, before);
}

// A database of the second schema, which knew a run by its place alone: taken over in the
// export's transaction, its runs given their identity from their files, and a copy of the
// folder then adds no run.
void secondSchemaRunsGivenTheirIdentity(Fixture& f) {
  EXPECT_TRUE(exported(f.exportStudy(), ": 2 runs added"));
  Backend& database = *f.database;
  const std::string identities = "SELECT run, identity, files_digest FROM runs ORDER BY run";
  const Rows identified = database.query(identities);
  database.query("DROP INDEX runs_identity");
  database.query("DROP INDEX runs_files_digest");
  for (const std::string column : {"identity", "files_digest", "copy_conflict"}) {
    database.query("ALTER TABLE runs DROP COLUMN " + column);
    database.query("DELETE FROM codebook WHERE \"column\" = ?", {column});
  }
  database.query("DROP TABLE run_places");
  database.query("DELETE FROM codebook WHERE \"table\" = 'run_places'");
  database.query("UPDATE meta SET value = '2' WHERE key = 'schema_version'");

  const ToolRun taken = f.exportStudy();
  EXPECT_TRUE(exported(taken, ": 0 runs added, 0 replaced, 2 unchanged, 0 newly missing"));
  EXPECT_NE(taken.standardError.find(": the database of the earlier schema is taken over: 2 of "
                                     "2 runs given their identity from their files"),
            std::string::npos)
      << taken.standardError;
  EXPECT_EQ(database.value("SELECT value FROM meta WHERE key = 'schema_version'"), "3");
  EXPECT_EQ(database.query(identities), identified);
  expectCodebookOfEveryColumn(database);
  Workspace stick;
  copyFolder(f.folder, stick);
  EXPECT_TRUE(exported(f.exportStudy({stick.path()}), ": 0 runs added, 0 replaced, 2 unchanged"));
  EXPECT_EQ(database.value("SELECT count(*) FROM runs"), "2");
  EXPECT_EQ(database.value("SELECT count(*) FROM run_places"), "4");
}

// A pseudonymous database of the second schema, whose pseudonyms came from the runs' places:
// made anew from the folders given, and the export says so.
void pseudonymousSecondSchemaRebuilt(Fixture& f) {
  const std::vector<std::string> keyed = {"--pseudonymize", f.output.pathOf("pseudonyms.key")};
  EXPECT_TRUE(exported(f.exportStudy({f.folder.path()}, keyed), ": 2 runs added"));
  const Rows runs = f.database->query("SELECT run FROM runs ORDER BY run");
  f.database->query("UPDATE runs SET run = 'r-' || run_id");  // pseudonyms of another rule
  f.database->query("UPDATE meta SET value = '2' WHERE key = 'schema_version'");
  const ToolRun rebuilt = f.exportStudy({f.folder.path()}, keyed);
  EXPECT_TRUE(exported(rebuilt, ": 2 runs added, 0 replaced, 0 unchanged"));
  EXPECT_NE(rebuilt.standardError.find(": the pseudonymous database of schema version 2 is "
                                       "rebuilt from the folders given"),
            std::string::npos)
      << rebuilt.standardError;
  EXPECT_EQ(f.database->query("SELECT run FROM runs ORDER BY run"), runs);
  EXPECT_EQ(f.database->value("SELECT value FROM meta WHERE key = 'pseudonyms'"), "1");
  EXPECT_EQ(f.database->value("SELECT value FROM meta WHERE key = 'schema_version'"), "3");
  EXPECT_EQ(f.database->value("SELECT count(*) FROM answers"), "72");
}

// A database alone reads only the runs whose files are not those it knows: a changed, an
// added and a removed run are each seen, and the tables end as those of an export that read
// and compared every run (--verify).
void readsOnlyWhatChanged(Fixture& f) {
  const std::unique_ptr<Backend> full = f.another(f.output);
  for (Backend* database : {f.database.get(), full.get()}) {
    EXPECT_TRUE(exported(f.exportLater({"--verify"}, database), ": 2 runs added"));
  }
  EXPECT_TRUE(
      exported(f.exportLater({}), ": 0 runs added, 0 replaced, 2 unchanged, 0 newly missing"));

  f.folder.remove("MalIda.s%2");
  makeRun(f.folder, ida, studyAnswers(36));
  std::string times = f.folder.read("DvoEva.c%2");
  times.replace(0, 1, times[0] == '9' ? "8" : "9");
  f.folder.write("DvoEva.c%2", times);
  removeRun(f.folder, "NovJan", "1");
  EXPECT_TRUE(
      exported(f.exportLater({}), ": 1 runs added, 1 replaced, 0 unchanged, 1 newly missing"));
  EXPECT_TRUE(exported(f.exportLater({"--verify"}, full.get()),
                       ": 1 runs added, 1 replaced, 0 unchanged, 1 newly missing"));
  EXPECT_EQ(analystsView(*f.database), analystsView(*full));
  EXPECT_TRUE(
      exported(f.exportLater({}), ": 0 runs added, 0 replaced, 2 unchanged, 0 newly missing"));
}

// The facts kept of a run's files are what lets an export pass it by: made to match files
// whose content changed, they hide the change, which --verify finds.
void verifyFindsWhatTheFactsHide(Fixture& f) {
  EXPECT_TRUE(exported(f.exportLater({}), ": 2 runs added"));
  std::string times = f.folder.read("DvoEva.c%2");
  times.replace(0, 1, times[0] == '9' ? "8" : "9");
  f.folder.write("DvoEva.c%2", times);
  // The facts of the changed files, as an export into a database of its own keeps them.
  const std::unique_ptr<Backend> fresh = f.another(f.output);
  EXPECT_TRUE(exported(f.exportLater({}, fresh.get()), ": 2 runs added"));
  const std::string facts =
      fresh->value("SELECT file_facts FROM run_places WHERE run = 'DvoEva.s%2'");
  ASSERT_NE(facts, f.database->value("SELECT file_facts FROM run_places WHERE run = 'DvoEva.s%2'"));
  f.database->query("UPDATE run_places SET file_facts = ? WHERE run = 'DvoEva.s%2'", {facts});

  EXPECT_TRUE(
      exported(f.exportLater({}), ": 0 runs added, 0 replaced, 2 unchanged, 0 newly missing"));
  EXPECT_NE(analystsView(*f.database), analystsView(*fresh));
  EXPECT_TRUE(exported(f.exportLater({"--verify"}),
                       ": 0 runs added, 1 replaced, 1 unchanged, 0 newly missing"));
  EXPECT_EQ(analystsView(*f.database), analystsView(*fresh));
}

struct DatabaseCase {
  const char* name;
  std::function<void(Fixture&)> run;
};

const DatabaseCase databaseCases[] = {
    {"SameContentTwice", sameContentTwice},
    {"NewChangedAndDeletedRuns", newChangedAndDeletedRuns},
    {"SecondNormsThenWithout", secondNormsThenWithout},
    {"Pseudonyms", pseudonyms},
    {"NewerSchemaRefused", newerSchemaRefused},
    {"InterruptedExport", interruptedExport},
    {"SecondSchemaTakenOver", secondSchemaTakenOver},
    {"FirstSchemaTakenOver", firstSchemaTakenOver},
    {"CopiesStoredOnce", copiesStoredOnce},
    {"CopyWithAnEditedAnswerFile", copyWithAnEditedAnswerFile},
    {"SecondSchemaRunsGivenTheirIdentity", secondSchemaRunsGivenTheirIdentity},
    {"PseudonymousSecondSchemaRebuilt", pseudonymousSecondSchemaRebuilt},
    {"ReadsOnlyWhatChanged", readsOnlyWhatChanged},
    {"VerifyFindsWhatTheFactsHide", verifyFindsWhatTheFactsHide},
};

enum class Kind { sqlite, postgresql };

// The parameters by name in the tests' messages.
void PrintTo(const DatabaseCase& databaseCase, std::ostream* out) {
  *out << databaseCase.name;
}
void PrintTo(Kind kind, std::ostream* out) {
  *out << (kind == Kind::sqlite ? "SQLite" : "PostgreSQL");
}

class KvzExportDatabase : public testing::TestWithParam<std::tuple<Kind, DatabaseCase>> {};

TEST_P(KvzExportDatabase, Case) {
  const auto& [kind, databaseCase] = GetParam();
  Fixture fixture;
  fixture.another = [kind = kind](const Workspace& output) -> std::unique_ptr<Backend> {
    if (kind == Kind::sqlite) return std::make_unique<SqliteBackend>(output, "another.sqlite");
    return std::make_unique<PostgresqlBackend>();
  };
  if (kind == Kind::sqlite) {
    fixture.database = std::make_unique<SqliteBackend>(fixture.output);
  } else {
    auto server = std::make_unique<PostgresqlBackend>();
    if (!server->installed()) GTEST_SKIP() << "PostgreSQL (initdb, pg_ctl) is not installed";
    fixture.database = std::move(server);
  }
  writeStudyQuestionnaire(fixture.folder, 36);
  makeRun(fixture.folder, jan, studyAnswers(36));
  makeRun(fixture.folder, eva, std::string(36, '2'));
  fixture.folder.write("MalIda.s%2", placeholder());
  databaseCase.run(fixture);
}

INSTANTIATE_TEST_SUITE_P(, KvzExportDatabase,
                         testing::Combine(testing::Values(Kind::sqlite, Kind::postgresql),
                                          testing::ValuesIn(databaseCases)),
                         [](const testing::TestParamInfo<KvzExportDatabase::ParamType>& info) {
                           return std::string(std::get<0>(info.param) == Kind::sqlite
                                                  ? "Sqlite"
                                                  : "Postgresql") +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace kvztest
