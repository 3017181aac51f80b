#include "sqlite_export.h"

#include <charconv>
#include <set>
#include <system_error>

#include "codebook.h"
#include "database_tables.h"
#include "platform/digest.h"
#include "record/journal_layout.h"
#include "record/result_file_name.h"
#include "study/study_folder.h"

namespace {

// Raised when the tables change in a way an older database cannot hold.
constexpr int schemaVersion = 1;

// The key of every table's rows: the run. Unfinished runs are replaced folder by folder.
constexpr std::string_view identityCondition = "station = ? AND folder = ? AND run = ?";

std::string quoted(const std::string& identifier) {
  return "\"" + identifier + "\"";
}

std::string sqlTypeOf(ColumnType type) {
  return type == ColumnType::integer || type == ColumnType::flag ? "INTEGER" : "TEXT";
}

std::vector<std::string> columnsOf(SqliteDatabase& database, const std::string& table) {
  std::vector<std::string> names;
  SqliteStatement info(database, "SELECT name FROM pragma_table_info(?)");
  info.bindText(1, table);
  while (info.step()) names.push_back(info.textColumn(0));
  return names;
}

void bindValue(SqliteStatement& statement, int parameter, const Column& column,
               const std::string& value) {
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
  statement.bindText(parameter, value);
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
  createTables();
  // A new database is filled first and indexed at the end, which is quicker than keeping the
  // index up to date row by row; one that holds runs has its indexes for the look-ups.
  bool holdsRuns = false;
  {
    SqliteStatement any(database_, "SELECT 1 FROM runs LIMIT 1");
    holdsRuns = any.step();
  }
  if (holdsRuns) createIndexes();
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

void SqliteExport::createTables() {
  for (const Table& table : emptyTables(options_)) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(table.name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      sql += (i > 0 ? ", " : "") + quoted(table.columns[i].name) + " " +
             sqlTypeOf(table.columns[i].type);
    }
    sql += table.name == "runs" ? ", PRIMARY KEY (station, folder, run))" : ")";
    database_.execute(sql);
    // A table made by an export without --norms gains the columns of one with it.
    const std::vector<std::string> present = columnsOf(database_, table.name);
    const std::set<std::string> known(present.begin(), present.end());
    for (const Column& column : table.columns) {
      if (known.count(column.name) == 0) {
        database_.execute("ALTER TABLE " + quoted(table.name) + " ADD COLUMN " +
                          quoted(column.name) + " " + sqlTypeOf(column.type));
      }
    }
  }
  database_.execute(
      "CREATE TABLE IF NOT EXISTS codebook (\"table\" TEXT, \"column\" TEXT, label TEXT, "
      "type TEXT, unit TEXT, \"values\" TEXT, source TEXT)");
  database_.execute("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)");
}

void SqliteExport::deleteRun(const std::vector<std::string>& identity) {
  for (const std::string_view table : {"runs", "scores", "answers", "key_events"}) {
    SqliteStatement remove(database_, "DELETE FROM " + quoted(std::string(table)) + " WHERE " +
                                          std::string(identityCondition));
    for (int i = 0; i < 3; ++i) remove.bindText(i + 1, identity[static_cast<std::size_t>(i)]);
    remove.run();
  }
}

void SqliteExport::insertRows(const Table& table, bool withRunColumns,
                              const std::vector<std::string>& digests) {
  std::string names;
  std::string parameters;
  for (const Column& column : table.columns) {
    names += (names.empty() ? "" : ", ") + quoted(column.name);
    parameters += parameters.empty() ? "?" : ", ?";
  }
  if (withRunColumns) {
    names += ", digest, missing";
    parameters += ", ?, 0";
  }
  SqliteStatement insert(database_, "INSERT INTO " + quoted(table.name) + " (" + names +
                                        ") VALUES (" + parameters + ")");
  for (std::size_t row = 0; row < table.rows.size(); ++row) {
    const std::vector<std::string>& values = table.rows[row];
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      bindValue(insert, static_cast<int>(i + 1), table.columns[i], values[i]);
    }
    if (withRunColumns) insert.bindText(static_cast<int>(table.columns.size() + 1), digests[row]);
    insert.run();
  }
}

void SqliteExport::addFolders(const Study& study, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) beginFolder(folder);
  addRuns(study);
  for (const std::string& folder : folders) endFolder(folder);
}

std::string SqliteExport::folderKey(const std::string& folder) const {
  return pseudonyms_ != nullptr ? pseudonyms_->ofFolder(options_.station, folder) : folder;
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
  Study changed;
  changed.unfinished = study.unfinished;
  std::vector<std::string> digests;
  for (const StudyRun& run : study.runs) {
    const std::string content = runContent(run.folder, run.run);
    std::string digest = pseudonyms_ != nullptr ? pseudonyms_->digestOf(content)
                                                : std::string(digestOf(content).view());
    const std::vector<std::string> identity = {
        options_.station, folderKey(run.folder),
        pseudonyms_ != nullptr ? pseudonyms_->ofRun(options_.station, run.folder, run.run)
                               : run.run};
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
    changed.runs.push_back(run);
  }

  std::vector<Table> tables = exportTables(changed, options_);
  Table scores = scoresTable(changed, options_);
  Table keys = keyEventsTable(changed, options_);
  if (pseudonyms_ != nullptr) {
    pseudonyms_->apply(tables);
    pseudonyms_->apply(scores);
    pseudonyms_->apply(keys);
  }
  insertRows(tables[0], true, digests);  // runs
  insertRows(scores, false, {});
  insertRows(tables[1], false, {});  // answers
  insertRows(keys, false, {});
  insertRows(tables[2], false, {});  // unfinished
}

void SqliteExport::endFolder(const std::string& folder) {
  // Runs of the folder whose answer file is gone keep their rows, marked missing.
  std::set<std::string> there;
  for (const std::string& name : answerFilesIn(folder)) {
    there.insert(pseudonyms_ != nullptr ? pseudonyms_->ofRun(options_.station, folder, name)
                                        : name);
  }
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

void SqliteExport::createIndexes() {
  for (const std::string table : {"scores", "answers", "key_events"}) {
    database_.execute("CREATE INDEX IF NOT EXISTS " + quoted(table + "_run") + " ON " +
                      quoted(table) + " (station, folder, run)");
  }
}

void SqliteExport::commit() {
  createIndexes();
  database_.execute("DELETE FROM codebook");
  SqliteStatement entry(database_,
                        "INSERT INTO codebook (\"table\", \"column\", label, type, unit, "
                        "\"values\", source) VALUES (?, ?, ?, ?, ?, ?, ?)");
  std::vector<Table> described = emptyTables(options_);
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
