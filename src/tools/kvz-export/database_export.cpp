#include "database_export.h"

#include <array>
#include <charconv>
#include <system_error>

#include "codebook.h"

namespace {

// The tables with many rows a run. Their rows are stored in NAME_data by the run's number and
// their own key, in that order (a run's rows lie together and need no index beside them), and
// shown by the view NAME with the run's station, folder and name, so that every table of the
// CSV export has its columns in the database as they are there.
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

std::string dataTableOf(std::string_view name) {
  return std::string(name) + "_data";
}

// The key of every table's rows: the run.
constexpr std::string_view identityCondition = "station = ? AND folder = ? AND run = ?";

std::string sqlName(std::string_view identifier) {
  return "\"" + std::string(identifier) + "\"";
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

// The codebook's own columns, and the meta table's, as tables without rows.
Table codebookColumns() {
  return codebookTable({}, "");
}
Table metaColumns() {
  std::vector<Column> columns;
  for (const char* name : {"key", "value"}) {
    columns.push_back({name, "", ColumnType::text, "", {}, "", ""});
  }
  return tableWith("meta", "", std::move(columns));
}

std::string lowerCase(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// A column's label as the database keeps it: the label with its unit.
std::string labelOf(const Column& column) {
  return column.unit.empty() ? column.label : column.label + " [" + column.unit + "]";
}

std::vector<DatabaseValue> identityValues(const std::vector<std::string>& identity) {
  return {identity[0], identity[1], identity[2]};
}

}  // namespace

std::string runKeyOf(std::string_view folder, std::string_view run) {
  std::string key(folder);
  key += '\0';
  key += run;
  return key;
}

std::vector<Table> databaseTables(const ExportOptions& options) {
  std::vector<Table> tables = emptyTables(options);
  std::vector<Column> runs = tables[0].columns;
  runs.insert(runs.begin(), runIdColumn());
  tables[0] = tableWith(tables[0].name, tables[0].title, std::move(runs));
  return tables;
}

DatabaseExport::DatabaseExport(std::unique_ptr<DatabaseDialect> dialect,
                               const ExportOptions& options, const Pseudonyms* pseudonyms)
    : dialect_(std::move(dialect)), options_(options), pseudonyms_(pseudonyms) {
  // Most exports find the tables as they should be and share them with other exports; one
  // that must change them holds them alone, and looks again, as another export may have
  // changed them meanwhile.
  dialect_->begin(false);
  int version = storedSchemaVersion();
  refuseNewer(version);
  if (schemaNeedsChange(version)) {
    if (!dialect_->holdsSchemaAlone()) {
      dialect_->rollback();
      dialect_->begin(true);
      version = storedSchemaVersion();
      refuseNewer(version);
    }
    if (schemaNeedsChange(version)) makeSchema(version);
  }
  // Pseudonymous rows and named ones never meet in one database.
  const auto pseudonymous = dialect_->run("SELECT value FROM meta WHERE key = 'pseudonyms'");
  if (!pseudonymous.empty() && (pseudonymous[0][0] == "1") != (pseudonyms != nullptr)) {
    dialect_->fail(name() + (pseudonyms != nullptr
                                 ? ": the database holds runs by name; pseudonyms go into "
                                   "a database of their own"
                                 : ": the database holds pseudonyms; export into it with "
                                   "--pseudonymize and its key"));
  }
  const auto norms = dialect_->run("SELECT value FROM meta WHERE key = 'norms2_digest'");
  const std::string stored = norms.empty() ? "" : norms[0][0];
  const std::string now = options_.norms != nullptr ? options_.norms->digest : "";
  replaceAll_ = stored != now;
}

DatabaseExport::~DatabaseExport() {
  if (committed_) return;
  try {
    dialect_->rollback();
  } catch (const std::exception&) {
    // Nothing to roll back: the transaction never began, or the connection is gone with it.
  }
}

int DatabaseExport::storedSchemaVersion() {
  if (!dialect_->hasTable("meta")) return 0;
  const auto rows = dialect_->run("SELECT value FROM meta WHERE key = 'schema_version'");
  if (rows.empty()) return 0;
  const std::string& text = rows[0][0];
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 1) {
    dialect_->fail(name() + ": the schema version \"" + text +
                   "\" in meta is no version of kvz-export");
  }
  return number;
}

void DatabaseExport::refuseNewer(int version) {
  if (version <= databaseSchemaVersion) return;
  dialect_->fail(name() + ": the database is of schema version " + std::to_string(version) +
                 ", made by a newer kvz-export; this one knows versions up to " +
                 std::to_string(databaseSchemaVersion));
}

bool DatabaseExport::schemaNeedsChange(int version) {
  if (version != databaseSchemaVersion) return true;
  // One look at the stored columns: most exports find them all, and a database that many
  // share answers each question with a round trip.
  const std::set<std::string> present = dialect_->storedColumns();
  const auto lacks = [&](const std::string& stored, const std::vector<Column>& columns,
                         std::size_t from) {
    for (std::size_t i = from; i < columns.size(); ++i) {
      if (present.count(stored + "." + columns[i].name) == 0) return true;
    }
    return false;
  };
  for (const Table& table : databaseTables(options_)) {
    const RunRowTable* rowTable = runRowTableNamed(table.name);
    if (rowTable != nullptr ? lacks(dataTableOf(table.name), table.columns, identityColumnCount)
                            : lacks(table.name, table.columns, 0)) {
      return true;
    }
  }
  return lacks("codebook", codebookColumns().columns, 0) || lacks("meta", metaColumns().columns, 0);
}

void DatabaseExport::makeSchema(int version) {
  if (version == 1) {
    takeOverNamesAndTypes(false);
    migrateFromVersion1();
  } else if (version == 2) {
    takeOverNamesAndTypes(true);
    createTables();
  } else {
    createTables();
  }
  dialect_->upsert(
      [] {
        Table meta = metaColumns();
        meta.rows.addRow({"schema_version", std::to_string(databaseSchemaVersion)});
        return meta;
      }(),
      1);
}

void DatabaseExport::createTables() {
  for (const Table& table : databaseTables(options_)) {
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
      sql += i > 0 ? ", " : "";
      if (columns[i].name == "run_id") {
        sql += rowTable != nullptr ? "run_id " + dialect_->typeOf(ColumnType::integer) + " NOT NULL"
                                   : dialect_->runNumberColumn();
      } else {
        sql += sqlName(columns[i].name) + " " + dialect_->typeOf(columns[i].type);
      }
    }
    if (rowTable != nullptr) {
      sql +=
          ", PRIMARY KEY (run_id, " + std::string(rowTable->key) + "))" + dialect_->keyedTableEnd();
    } else {
      // A run, and an unfinished run, is there once.
      sql += ", UNIQUE (station, folder, run))";
    }
    dialect_->run(sql);
    // A table made by an export without --norms gains the columns of one with it.
    std::set<std::string> present;
    for (const auto& [column, type] : dialect_->columnsOf(stored)) present.insert(column);
    for (const Column& column : columns) {
      if (present.count(column.name) == 0) {
        dialect_->run("ALTER TABLE " + sqlName(stored) + " ADD COLUMN " + sqlName(column.name) +
                      " " + dialect_->typeOf(column.type));
      }
    }
    if (rowTable == nullptr) continue;
    std::string view = "CREATE VIEW " + sqlName(table.name) +
                       " AS SELECT r.station AS station, r.folder AS folder, r.run AS run";
    for (std::size_t i = identityColumnCount; i < table.columns.size(); ++i) {
      view += ", d." + sqlName(table.columns[i].name) + " AS " + sqlName(table.columns[i].name);
    }
    view += " FROM " + sqlName(stored) + " AS d JOIN runs AS r ON r.run_id = d.run_id";
    dialect_->run("DROP VIEW IF EXISTS " + sqlName(table.name));
    dialect_->run(view);
  }
  // Each column with its label, where the database keeps one (the views' columns too).
  for (const Table& table : describedTables()) {
    const RunRowTable* rowTable = runRowTableNamed(table.name);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const Column& column = table.columns[i];
      dialect_->describeColumn(table.name, column.name, labelOf(column));
      if (rowTable != nullptr && i >= identityColumnCount) {
        dialect_->describeColumn(dataTableOf(table.name), column.name, labelOf(column));
      }
    }
    if (rowTable != nullptr) {
      dialect_->describeColumn(dataTableOf(table.name), "run_id", labelOf(runIdColumn()));
    }
  }
  for (const Table& table : {codebookColumns(), metaColumns()}) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + sqlName(table.name) + " (";
    for (const Column& column : table.columns) {
      sql += sqlName(column.name) + " " + dialect_->typeOf(column.type) + ", ";
    }
    sql += table.name == "meta" ? "PRIMARY KEY (key))" : "PRIMARY KEY (\"table\", \"column\"))";
    dialect_->run(sql);
  }
}

void DatabaseExport::migrateFromVersion1() {
  // The old tables under other names, the new ones made, the rows copied over, all in the
  // export's transaction.
  for (const std::string table : {"runs", "scores", "answers", "key_events"}) {
    dialect_->setAside(table, table + "_v1");
  }
  createTables();
  const auto copy = [&](const std::string& from, const std::string& to, bool byRun) {
    std::set<std::string> known;
    for (const auto& [column, type] : dialect_->columnsOf(to)) known.insert(column);
    std::string names, values;
    for (const auto& [column, type] : dialect_->columnsOf(from)) {
      if (byRun && (column == "station" || column == "folder" || column == "run")) continue;
      if (known.count(column) == 0) {
        dialect_->run("ALTER TABLE " + sqlName(to) + " ADD COLUMN " + sqlName(column) + " " + type);
      }
      names += ", " + sqlName(column);
      values += ", o." + sqlName(column);
    }
    if (byRun) {
      dialect_->run("INSERT INTO " + sqlName(to) + " (run_id" + names + ") SELECT r.run_id" +
                    values + " FROM " + sqlName(from) +
                    " AS o JOIN runs AS r ON r.station = o.station AND r.folder = o.folder "
                    "AND r.run = o.run");
    } else {
      dialect_->run("INSERT INTO " + sqlName(to) + " (" + names.substr(2) + ") SELECT " +
                    values.substr(2) + " FROM " + sqlName(from) + " AS o");
    }
    dialect_->run("DROP TABLE " + sqlName(from));
  };
  copy("runs_v1", "runs", false);
  for (const RunRowTable& table : runRowTables) {
    copy(std::string(table.name) + "_v1", dataTableOf(table.name), true);
  }
}

void DatabaseExport::takeOverNamesAndTypes(bool keyedByRun) {
  // The views show the old columns; they are made again with the tables.
  if (keyedByRun) {
    for (const RunRowTable& table : runRowTables) {
      dialect_->run("DROP VIEW IF EXISTS " + sqlName(table.name));
    }
  }
  for (const Table& table : databaseTables(options_)) {
    const std::string stored = keyedByRun && runRowTableNamed(table.name) != nullptr
                                   ? dataTableOf(table.name)
                                   : table.name;
    if (!dialect_->hasTable(stored)) continue;
    std::set<std::string> present;
    for (const auto& [column, type] : dialect_->columnsOf(stored)) {
      const std::string lower = lowerCase(column);
      if (lower != column) {
        dialect_->run("ALTER TABLE " + sqlName(stored) + " RENAME COLUMN " + sqlName(column) +
                      " TO " + sqlName(lower));
      }
      present.insert(lower);
    }
    for (const Column& column : table.columns) {
      if (column.type == ColumnType::time && present.count(column.name) > 0) {
        dialect_->retypeAsTime(stored, column.name);
      }
    }
  }
  // The codebook describes each column once, by its name now.
  if (dialect_->hasTable("codebook")) {
    dialect_->run(
        "UPDATE codebook SET \"column\" = lower(\"column\") WHERE \"column\" <> lower(\"column\")");
  }
}

std::vector<Table> DatabaseExport::describedTables() const {
  std::vector<Table> described = databaseTables(options_);
  if (pseudonyms_ != nullptr) {
    for (Table& table : described) pseudonyms_->applyToColumns(table);
  }
  return described;
}

void DatabaseExport::deleteRun(const std::vector<std::string>& identity) {
  const auto number = dialect_->run(
      "SELECT run_id FROM runs WHERE " + std::string(identityCondition), identityValues(identity));
  if (number.empty()) return;
  for (const RunRowTable& table : runRowTables) {
    dialect_->run("DELETE FROM " + sqlName(dataTableOf(table.name)) + " WHERE run_id = ?",
                  {number[0][0]});
  }
  dialect_->run("DELETE FROM runs WHERE run_id = ?", {number[0][0]});
}

std::string DatabaseExport::folderKey(const std::string& folder) const {
  return storedFolderOf(folder, options_.station, pseudonyms_);
}

void DatabaseExport::beginFolder(const std::string& folder) {
  unfinishedOf_[folderKey(folder)].clear();
}

void DatabaseExport::addRuns(const Study& study) {
  // Which runs are new or changed: only they are made into rows. The digests and pseudonyms
  // come from the real names. A stored run is locked until the commit where many share the
  // database, so that an export of the same folder at the same time waits for this one's
  // verdict on it.
  const std::string lookup = "SELECT digest, missing FROM runs WHERE " +
                             std::string(identityCondition) + dialect_->lockingRead();
  const std::string unmark = "UPDATE runs SET missing = 0 WHERE " + std::string(identityCondition);
  std::vector<std::size_t> changedRuns;  // in study.runs
  std::vector<std::string> digests;
  std::vector<bool> replacing;
  for (std::size_t index = 0; index < study.runs.size(); ++index) {
    auto [identity, digest] = storedRunOf(study.runs[index], options_.station, pseudonyms_);
    const auto stored = dialect_->run(lookup, identityValues(identity));
    if (!stored.empty() && stored[0][0] == digest && !replaceAll_) {
      if (stored[0][1] != "0") dialect_->run(unmark, identityValues(identity));
      ++counts_.unchanged;
      continue;
    }
    if (!stored.empty()) deleteRun(identity);
    replacing.push_back(!stored.empty());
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
  Table& runs = batchTables_[0];
  Table& answers = batchTables_[1];
  Table& unfinished = batchTables_[2];
  Table& scores = batchTables_[3];
  Table& keys = batchTables_[4];
  addScoresRows(scores.rows, changed, options_);
  addKeyEventsRows(keys.rows, changed, options_);
  if (pseudonyms_ != nullptr) {
    for (Table& table : batchTables_) pseudonyms_->applyToRows(table);
  }

  // A new run that another export stored meanwhile (its transaction committed while this one
  // waited on the key) is that export's: its rows here are left out.
  const RunNumbers numbers = dialect_->insertRuns(runs, digests);
  for (std::size_t i = 0; i < runs.rows.size(); ++i) {
    if (numbers.count(runKeyOf(runs.rows[i][1], runs.rows[i][2])) == 0) {
      ++counts_.unchanged;
    } else if (replacing[i]) {
      ++counts_.replaced;
    } else {
      ++counts_.added;
    }
  }
  dialect_->insertRunRows(scores, dataTableOf(scores.name), numbers);
  dialect_->insertRunRows(answers, dataTableOf(answers.name), numbers);
  dialect_->insertRunRows(keys, dataTableOf(keys.name), numbers);

  // The unfinished runs as they stand now replace those of the last export.
  for (const TableRows::Row row : unfinished.rows) {
    unfinishedOf_[std::string(row[1])].emplace(row[2]);
  }
  if (!unfinished.rows.empty()) dialect_->upsert(unfinished, identityColumnCount);
}

void DatabaseExport::endFolder(const std::string& folder) {
  // Runs of the folder whose answer file is gone keep their rows, marked missing.
  const std::set<std::string> there = answerFilesIn(folder, options_.station, pseudonyms_);
  const std::string key = folderKey(folder);
  const std::string unmarked =
      "SELECT run FROM runs WHERE station = ? AND folder = ? AND missing = 0";
  const std::string mark = "UPDATE runs SET missing = 1 WHERE " + std::string(identityCondition);
  for (const DatabaseRow& row : dialect_->run(unmarked, {options_.station, key})) {
    if (there.count(row[0]) > 0) continue;
    dialect_->run(mark, {options_.station, key, row[0]});
    ++counts_.missing;
  }
  // Unfinished runs of the last export that are no more (completed, or gone) go.
  const std::set<std::string>& seen = unfinishedOf_[key];
  for (const DatabaseRow& row :
       dialect_->run("SELECT run FROM unfinished WHERE station = ? AND folder = ?",
                     {options_.station, key})) {
    if (seen.count(row[0]) > 0) continue;
    dialect_->run("DELETE FROM unfinished WHERE " + std::string(identityCondition),
                  {options_.station, key, row[0]});
  }
}

void DatabaseExport::commit() {
  // Every column's entry is written again; an entry of a column that this export does not
  // write (a norm2_ column of an export with --norms before) stays, as the column stays.
  dialect_->upsert(codebookTable(describedTables(), ""), 2);
  Table meta = metaColumns();
  meta.rows.addRow({"schema_version", std::to_string(databaseSchemaVersion)});
  meta.rows.addRow({"kvz_version", KVZ_VERSION});
  meta.rows.addRow({"pseudonyms", pseudonyms_ != nullptr ? "1" : "0"});
  meta.rows.addRow({"norms2_file", options_.norms != nullptr ? options_.norms->name : ""});
  meta.rows.addRow({"norms2_digest", options_.norms != nullptr ? options_.norms->digest : ""});
  dialect_->upsert(meta, 1);
  dialect_->commit();
  committed_ = true;
}
