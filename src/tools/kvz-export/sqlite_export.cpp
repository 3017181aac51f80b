#include "sqlite_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <set>
#include <system_error>

#include "codebook.h"
#include "database_tables.h"
#include "platform/digest.h"
#include "record/journal_layout.h"
#include "record/result_file_name.h"
#include "study/study_folder.h"

namespace {

// Raised when the tables change in a way an older database cannot hold. Version 1 kept the
// rows of scores, answers and key_events in tables of their own with the run's station,
// folder and name in each row; version 2 keeps them by the run's number (run_id).
constexpr int schemaVersion = 2;

// The tables with many rows a run. Their rows are stored in NAME_data by the run's number and
// their own key, in that order (WITHOUT ROWID: a run's rows lie together and need no index
// beside them), and shown by the view NAME with the run's station, folder and name, so that
// every table of the CSV export has its columns in the database as they are there.
struct RunRowTable {
  std::string_view name;
  std::string_view key;  // the columns that tell a run's rows apart
};
constexpr std::array<RunRowTable, 3> runRowTables = {
    {{"scores", "scale, norms"}, {"answers", "item"}, {"key_events", "line"}}};

const RunRowTable* runRowTableNamed(const std::string& name) {
  for (const RunRowTable& table : runRowTables) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

// A run's folder and name as one key of RunNumbers.
std::string runKeyOf(std::string_view folder, std::string_view run) {
  std::string key(folder);
  key += '\0';
  key += run;
  return key;
}

std::string dataTableOf(std::string_view name) {
  return std::string(name) + "_data";
}

// The parameters and rows of one multi-row insert: few enough to keep the statement short
// (within SQLite's oldest limit of 999 parameters), enough to spread its cost over many rows.
constexpr std::size_t maxParameters = 999;
constexpr std::size_t maxRowsAtOnce = 64;

// The key of every table's rows: the run. Unfinished runs are replaced folder by folder.
constexpr std::string_view identityCondition = "station = ? AND folder = ? AND run = ?";

std::string sqlName(const std::string& identifier) {
  return "\"" + identifier + "\"";
}

std::string sqlTypeOf(ColumnType type) {
  return type == ColumnType::integer || type == ColumnType::flag ? "INTEGER" : "TEXT";
}

// The run's number in the database, the first column of its runs row.
Column runIdColumn() {
  return {"run_id",
          "číslo běhu v databázi",
          ColumnType::integer,
          "",
          {},
          "",
          "přiděleno exportem; klíč řádků běhu v tabulkách scores_data, answers_data a "
          "key_events_data (pohledy scores, answers a key_events k nim přidávají stanici, "
          "složku a název běhu); změněný běh dostane nové číslo"};
}

// The tables of the database, with no rows: those of every database, the runs table with its
// number first.
std::vector<Table> sqliteTables(const ExportOptions& options) {
  std::vector<Table> tables = emptyTables(options);
  tables[0].columns.insert(tables[0].columns.begin(), runIdColumn());
  return tables;
}

std::vector<std::string> columnsOf(SqliteDatabase& database, const std::string& table) {
  std::vector<std::string> names;
  SqliteStatement info(database, "SELECT name FROM pragma_table_info(?)");
  info.bindText(1, table);
  while (info.step()) names.push_back(info.textColumn(0));
  return names;
}

// The value as its column's type: a number, NULL for none, else the text (lent: it is run
// before the rows change).
void bindValue(SqliteStatement& statement, int parameter, const Column& column,
               std::string_view value) {
  if (column.type == ColumnType::integer || column.type == ColumnType::flag) {
    if (value.empty()) {
      statement.bindNull(parameter);
      return;
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error == std::errc() && end == value.data() + value.size()) {
      statement.bindInteger(parameter, number);
      return;
    }
  }
  statement.bindLentText(parameter, value);
}

}  // namespace

SqliteExport::SqliteExport(const std::string& file, const ExportOptions& options,
                           const Pseudonyms* pseudonyms)
    : database_(file), options_(options), pseudonyms_(pseudonyms) {
  // The rollback journal (not WAL): a killed export leaves a journal that the next opening of
  // the database rolls back, and the file stays one file for the analyst to copy.
  // Pages of 16 KiB (for a new database; an existing one keeps its own): the tables get many
  // short rows per run, which larger pages take in at about half the cost.
  database_.execute("PRAGMA page_size = 16384");
  database_.execute("PRAGMA journal_mode = DELETE");
  // One connection in one thread, writing much: a larger page cache spares rereading pages.
  database_.execute("PRAGMA cache_size = -65536");
  database_.execute("BEGIN IMMEDIATE");
  const int version = storedSchemaVersion();
  if (version > schemaVersion) {
    throw SqliteError(file + ": the database is of schema version " + std::to_string(version) +
                      ", made by a newer kvz-export; this one knows versions up to " +
                      std::to_string(schemaVersion));
  }
  if (version == 1) {
    migrateFromVersion1();
  } else {
    createTables();
  }
  // Pseudonymous rows and named ones never meet in one database.
  SqliteStatement pseudonymous(database_, "SELECT value FROM meta WHERE key = 'pseudonyms'");
  if (pseudonymous.step() && (pseudonymous.textColumn(0) == "1") != (pseudonyms != nullptr)) {
    throw SqliteError(file + (pseudonyms != nullptr
                                  ? ": the database holds runs by name; pseudonyms go into "
                                    "a database of their own"
                                  : ": the database holds pseudonyms; export into it with "
                                    "--pseudonymize and its key"));
  }
  SqliteStatement norms(database_, "SELECT value FROM meta WHERE key = 'norms2_digest'");
  const std::string stored = norms.step() ? norms.textColumn(0) : "";
  const std::string now = options_.norms != nullptr ? options_.norms->digest : "";
  replaceAll_ = stored != now;
}

SqliteExport::~SqliteExport() {
  if (committed_) return;
  try {
    database_.execute("ROLLBACK");
  } catch (const SqliteError&) {
    // Nothing to roll back: the transaction never began.
  }
}

int SqliteExport::storedSchemaVersion() {
  SqliteStatement meta(database_,
                       "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'meta'");
  if (!meta.step()) return 0;
  SqliteStatement version(database_, "SELECT value FROM meta WHERE key = 'schema_version'");
  if (!version.step()) return 0;
  const std::string text = version.textColumn(0);
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 1) {
    throw SqliteError(database_.file() + ": the schema version \"" + text +
                      "\" in meta is no version of kvz-export");
  }
  return number;
}

void SqliteExport::createTables() {
  for (const Table& table : sqliteTables(options_)) {
    const RunRowTable* rowTable = runRowTableNamed(table.name);
    const std::string stored = rowTable != nullptr ? dataTableOf(table.name) : table.name;
    // The runs table's own columns; NAME_data's are run_id and those after the identity.
    std::vector<Column> columns = table.columns;
    if (rowTable != nullptr) {
      columns.erase(columns.begin(), columns.begin() + identityColumnCount);
      columns.insert(columns.begin(), runIdColumn());
    }
    std::string sql = "CREATE TABLE IF NOT EXISTS " + sqlName(stored) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      sql += (i > 0 ? ", " : "") + sqlName(columns[i].name) + " " + sqlTypeOf(columns[i].type);
      if (columns[i].name == "run_id") sql += rowTable != nullptr ? " NOT NULL" : " PRIMARY KEY";
    }
    if (table.name == "runs") {
      sql += ", UNIQUE (station, folder, run))";
    } else if (rowTable != nullptr) {
      sql += ", PRIMARY KEY (run_id, " + std::string(rowTable->key) + ")) WITHOUT ROWID";
    } else {
      sql += ")";
    }
    database_.execute(sql);
    // A table made by an export without --norms gains the columns of one with it.
    const std::vector<std::string> present = columnsOf(database_, stored);
    const std::set<std::string> known(present.begin(), present.end());
    for (const Column& column : columns) {
      if (known.count(column.name) == 0) {
        database_.execute("ALTER TABLE " + sqlName(stored) + " ADD COLUMN " + sqlName(column.name) +
                          " " + sqlTypeOf(column.type));
      }
    }
    if (rowTable == nullptr) continue;
    std::string view = "CREATE VIEW " + sqlName(table.name) +
                       " AS SELECT r.station AS station, r.folder AS folder, r.run AS run";
    for (std::size_t i = identityColumnCount; i < table.columns.size(); ++i) {
      view += ", d." + sqlName(table.columns[i].name) + " AS " + sqlName(table.columns[i].name);
    }
    view += " FROM " + sqlName(stored) + " AS d JOIN runs AS r ON r.run_id = d.run_id";
    database_.execute("DROP VIEW IF EXISTS " + sqlName(table.name));
    database_.execute(view);
  }
  database_.execute(
      "CREATE TABLE IF NOT EXISTS codebook (\"table\" TEXT, \"column\" TEXT, label TEXT, "
      "type TEXT, unit TEXT, \"values\" TEXT, source TEXT)");
  database_.execute("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)");
}

void SqliteExport::migrateFromVersion1() {
  // The old tables under other names, the new ones made, the rows copied over, all in the
  // export's transaction.
  for (const std::string table : {"runs", "scores", "answers", "key_events"}) {
    database_.execute("DROP INDEX IF EXISTS " + sqlName(table + "_run"));
    database_.execute("ALTER TABLE " + sqlName(table) + " RENAME TO " + sqlName(table + "_v1"));
  }
  createTables();
  const auto copy = [&](const std::string& from, const std::string& to, bool byRun) {
    std::vector<std::string> present = columnsOf(database_, to);
    const std::set<std::string> known(present.begin(), present.end());
    std::string names, values;
    for (const std::string& column : columnsOf(database_, from)) {
      if (byRun && (column == "station" || column == "folder" || column == "run")) continue;
      if (known.count(column) == 0) {
        database_.execute("ALTER TABLE " + sqlName(to) + " ADD COLUMN " + sqlName(column));
      }
      names += ", " + sqlName(column);
      values += ", o." + sqlName(column);
    }
    if (byRun) {
      database_.execute("INSERT INTO " + sqlName(to) + " (run_id" + names + ") SELECT r.run_id" +
                        values + " FROM " + sqlName(from) +
                        " AS o JOIN runs AS r ON r.station = o.station AND r.folder = o.folder "
                        "AND r.run = o.run");
    } else {
      database_.execute("INSERT INTO " + sqlName(to) + " (" + names.substr(2) + ") SELECT " +
                        values.substr(2) + " FROM " + sqlName(from) + " AS o");
    }
    database_.execute("DROP TABLE " + sqlName(from));
  };
  copy("runs_v1", "runs", false);
  for (const RunRowTable& table : runRowTables) {
    copy(std::string(table.name) + "_v1", dataTableOf(table.name), true);
  }
}

void SqliteExport::deleteRun(const std::vector<std::string>& identity) {
  SqliteStatement number(database_,
                         "SELECT run_id FROM runs WHERE " + std::string(identityCondition));
  for (int i = 0; i < 3; ++i) number.bindText(i + 1, identity[static_cast<std::size_t>(i)]);
  if (!number.step()) return;
  const std::int64_t runId = *number.integerColumn(0);
  number.reset();
  for (const RunRowTable& table : runRowTables) {
    SqliteStatement remove(database_,
                           "DELETE FROM " + sqlName(dataTableOf(table.name)) + " WHERE run_id = ?");
    remove.bindInteger(1, runId);
    remove.run();
  }
  SqliteStatement remove(database_, "DELETE FROM runs WHERE run_id = ?");
  remove.bindInteger(1, runId);
  remove.run();
}

void SqliteExport::insertRows(const Table& table, const RunNumbers* runNumbers) {
  // A run's rows go into NAME_data with its number in place of station, folder and run.
  const std::size_t firstValue = runNumbers != nullptr ? identityColumnCount : 0;
  std::string names = runNumbers != nullptr ? "run_id" : "";
  std::string parameters = runNumbers != nullptr ? "(?" : "";
  for (std::size_t i = firstValue; i < table.columns.size(); ++i) {
    names += (names.empty() ? "" : ", ") + sqlName(table.columns[i].name);
    parameters += parameters.empty() ? "(?" : ", ?";
  }
  parameters += ")";
  const std::string target = runNumbers != nullptr ? dataTableOf(table.name) : table.name;
  // Several rows a statement, as many as keep within the limit of parameters: each statement
  // run costs about as much as the rows it inserts.
  const std::size_t width = table.columns.size() - firstValue + (runNumbers != nullptr ? 1 : 0);
  const std::size_t perStatement = std::clamp<std::size_t>(maxParameters / width, 1, maxRowsAtOnce);
  const auto statementFor = [&](std::size_t rows) {
    std::string sql = "INSERT INTO " + sqlName(target) + " (" + names + ") VALUES ";
    for (std::size_t i = 0; i < rows; ++i) sql += (i > 0 ? ", " : "") + parameters;
    return sql;
  };
  std::optional<SqliteStatement> full;
  std::int64_t runNumber = 0;
  std::size_t row = 0;
  while (row < table.rows.size()) {
    const std::size_t rows = std::min(perStatement, table.rows.size() - row);
    std::optional<SqliteStatement> rest;
    SqliteStatement* insert = nullptr;
    if (rows == perStatement) {
      if (!full) full.emplace(database_, statementFor(rows));
      insert = &*full;
    } else {
      insert = &rest.emplace(database_, statementFor(rows));
    }
    int parameter = 1;
    for (std::size_t end = row + rows; row < end; ++row) {
      const TableRows::Row values = table.rows[row];
      // A run's rows follow each other: its number is looked up once.
      if (runNumbers != nullptr && (row == 0 || values[1] != table.rows[row - 1][1] ||
                                    values[2] != table.rows[row - 1][2])) {
        runNumber = runNumbers->at(runKeyOf(values[1], values[2]));
      }
      if (runNumbers != nullptr) insert->bindInteger(parameter++, runNumber);
      for (std::size_t i = firstValue; i < table.columns.size(); ++i) {
        bindValue(*insert, parameter++, table.columns[i], values[i]);
      }
    }
    insert->run();
  }
}

SqliteExport::RunNumbers SqliteExport::insertRuns(const Table& runs,
                                                  const std::vector<std::string>& digests) {
  // One statement a run, for the number SQLite gives each.
  std::string names, parameters;
  for (const Column& column : runs.columns) {
    names += (names.empty() ? "" : ", ") + sqlName(column.name);
    parameters += parameters.empty() ? "?" : ", ?";
  }
  SqliteStatement insert(database_, "INSERT INTO runs (" + names + ", digest, missing) VALUES (" +
                                        parameters + ", ?, 0)");
  RunNumbers numbers;
  for (std::size_t row = 0; row < runs.rows.size(); ++row) {
    const TableRows::Row values = runs.rows[row];
    for (std::size_t i = 0; i < runs.columns.size(); ++i) {
      bindValue(insert, static_cast<int>(i + 1), runs.columns[i], values[i]);
    }
    insert.bindLentText(static_cast<int>(runs.columns.size() + 1), digests[row]);
    insert.run();
    numbers[runKeyOf(values[1], values[2])] = database_.lastInsertedRow();
  }
  return numbers;
}

std::string SqliteExport::folderKey(const std::string& folder) const {
  return storedFolderOf(folder, options_.station, pseudonyms_);
}

void SqliteExport::beginFolder(const std::string& folder) {
  // The unfinished runs of the folder as they stand now replace those of the last export.
  SqliteStatement remove(database_, "DELETE FROM unfinished WHERE station = ? AND folder = ?");
  remove.bindText(1, options_.station);
  remove.bindText(2, folderKey(folder));
  remove.run();
}

void SqliteExport::addRuns(const Study& study) {
  // Which runs are new or changed: only they are made into rows. The digests and pseudonyms
  // come from the real names.
  SqliteStatement stored(database_,
                         "SELECT digest FROM runs WHERE " + std::string(identityCondition));
  SqliteStatement unmark(database_,
                         "UPDATE runs SET missing = 0 WHERE " + std::string(identityCondition));
  std::vector<std::size_t> changedRuns;  // in study.runs
  std::vector<std::string> digests;
  for (std::size_t index = 0; index < study.runs.size(); ++index) {
    const StudyRun& run = study.runs[index];
    auto [identity, digest] = storedRunOf(run, options_.station, pseudonyms_);
    for (int i = 0; i < 3; ++i) stored.bindText(i + 1, identity[static_cast<std::size_t>(i)]);
    const bool known = stored.step();
    const std::string storedDigest = known ? stored.textColumn(0) : "";
    stored.reset();
    if (known && storedDigest == digest && !replaceAll_) {
      for (int i = 0; i < 3; ++i) unmark.bindText(i + 1, identity[static_cast<std::size_t>(i)]);
      unmark.run();
      ++counts_.unchanged;
      continue;
    }
    if (known) {
      deleteRun(identity);
      ++counts_.replaced;
    } else {
      ++counts_.added;
    }
    digests.push_back(std::move(digest));
    changedRuns.push_back(index);
  }
  // The runs to make rows of: the batch itself when every run in it is new or changed, as in a
  // new database, else a copy of those that are.
  Study copy;
  if (changedRuns.size() != study.runs.size()) {
    copy.unfinished = study.unfinished;
    for (const std::size_t index : changedRuns) copy.runs.push_back(study.runs[index]);
  }
  const Study& changed = changedRuns.size() == study.runs.size() ? study : copy;

  // The rows, in tables kept from batch to batch for the room they have grown.
  if (batchTables_.empty()) {
    batchTables_ = exportTables(Study{}, options_);
    batchTables_.push_back(scoresTable(Study{}, options_));
    batchTables_.push_back(keyEventsTable(Study{}, options_));
  }
  for (Table& table : batchTables_) table.rows.clear();
  addExportRows(batchTables_, changed, options_);  // runs, answers, unfinished
  Table& scores = batchTables_[3];
  Table& keys = batchTables_[4];
  addScoresRows(scores.rows, changed, options_);
  addKeyEventsRows(keys.rows, changed, options_);
  if (pseudonyms_ != nullptr) {
    for (Table& table : batchTables_) pseudonyms_->applyToRows(table);
  }
  const RunNumbers numbers = insertRuns(batchTables_[0], digests);
  insertRows(scores, &numbers);
  insertRows(batchTables_[1], &numbers);  // answers
  insertRows(keys, &numbers);
  insertRows(batchTables_[2], nullptr);  // unfinished
}

void SqliteExport::endFolder(const std::string& folder) {
  // Runs of the folder whose answer file is gone keep their rows, marked missing.
  const std::set<std::string> there = answerFilesIn(folder, options_.station, pseudonyms_);
  const std::string key = folderKey(folder);
  SqliteStatement inFolder(database_,
                           "SELECT run FROM runs WHERE station = ? AND folder = ? AND missing = 0");
  inFolder.bindText(1, options_.station);
  inFolder.bindText(2, key);
  std::vector<std::string> gone;
  while (inFolder.step()) {
    std::string run = inFolder.textColumn(0);
    if (there.count(run) == 0) gone.push_back(std::move(run));
  }
  SqliteStatement mark(database_,
                       "UPDATE runs SET missing = 1 WHERE " + std::string(identityCondition));
  for (const std::string& run : gone) {
    mark.bindText(1, options_.station);
    mark.bindText(2, key);
    mark.bindText(3, run);
    mark.run();
    ++counts_.missing;
  }
}

void SqliteExport::commit() {
  database_.execute("DELETE FROM codebook");
  SqliteStatement entry(database_,
                        "INSERT INTO codebook (\"table\", \"column\", label, type, unit, "
                        "\"values\", source) VALUES (?, ?, ?, ?, ?, ?, ?)");
  std::vector<Table> described = sqliteTables(options_);
  if (pseudonyms_ != nullptr) pseudonyms_->apply(described);
  for (const Table& table : described) {
    for (const Column& column : table.columns) {
      entry.bindText(1, table.name);
      entry.bindText(2, column.name);
      entry.bindText(3, column.label);
      entry.bindText(4, typeName(column.type));
      entry.bindText(5, column.unit);
      entry.bindText(6, allowedValues(column));
      entry.bindText(7, column.source);
      entry.run();
    }
  }
  SqliteStatement meta(database_, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
  const std::vector<std::pair<std::string, std::string>> facts = {
      {"schema_version", std::to_string(schemaVersion)},
      {"kvz_version", KVZ_VERSION},
      {"pseudonyms", pseudonyms_ != nullptr ? "1" : "0"},
      {"norms2_file", options_.norms != nullptr ? options_.norms->name : ""},
      {"norms2_digest", options_.norms != nullptr ? options_.norms->digest : ""}};
  for (const auto& [key, value] : facts) {
    meta.bindText(1, key);
    meta.bindText(2, value);
    meta.run();
  }
  database_.execute("COMMIT");
  committed_ = true;
}
