#include "database_export.h"
#include "platform/messages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "codebook.h"
#include "study/study.h"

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

// The key of every table's rows: the run's place.
constexpr std::string_view identityCondition = "station = ? AND folder = ? AND run = ?";
// What a stored run is looked up by (run_id first).
constexpr std::string_view storedRunColumns =
    "SELECT run_id, digest, missing, files_digest, station, folder, run, identity FROM runs WHERE ";

std::string sqlName(std::string_view identifier) {
  return "\"" + std::string(identifier) + "\"";
}

// What a column of the runs table holds until an export says otherwise.
std::string columnDefault(const std::string& column) {
  return column == "copy_conflict" ? " NOT NULL DEFAULT 0" : "";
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

// The places where a run was found: every folder (of every station) that held a copy of it.
Table runPlacesColumns() {
  std::vector<Column> columns = {
      runIdColumn(),
      {"station",
       "stanice (počítač)",
       ColumnType::text,
       "",
       {},
       "",
       "název počítače, na kterém běžel export, nebo volba --station"},
      {"folder",
       "složka s kopií běhu",
       ColumnType::text,
       "",
       {},
       "",
       "absolutní cesta ke složce (odkazy rozřešené)"},
      {"run",
       "název souboru odpovědí v té složce",
       ColumnType::text,
       "",
       {},
       "",
       "název souboru .s% kopie"},
      {"digest",
       "otisk obsahu kopie",
       ColumnType::text,
       "",
       {},
       "",
       "SHA-256 souborů výsledků a deníku kopie (s pseudonymy HMAC-SHA-256 klíčem)"},
      {"file_facts",
       "co o souborech kopie řekl souborový systém, když je export četl",
       ColumnType::text,
       "",
       {},
       "",
       "pro soubor odpovědí, hrubých skórů, norem, časů a deník (oddělené \";\") velikost, čas "
       "změny obsahu, i-uzel a čas změny i-uzlu (ns od 1970), \"-\" pro soubor, který chybí; "
       "běh se stejnými údaji export znovu nečte (kromě --verify)"},
      {"first_seen",
       "kdy export místo poprvé našel",
       ColumnType::time,
       "",
       {},
       "ISO 8601",
       "čas exportu, který kopii na tom místě našel poprvé"}};
  columns[0].label = "číslo běhu v databázi (runs.run_id)";
  return tableWith("run_places", "Místa, kde byl běh nalezen (jeden řádek na kopii)",
                   std::move(columns));
}

// Now, as the places' first_seen holds it.
std::string timeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
  return text;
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

// "?, ?, ?" for `count` values.
std::string parameterList(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) list += i > 0 ? ", ?" : "?";
  return list;
}

std::string placeKeyOf(const std::vector<std::string>& place) {
  return place[0] + '\0' + place[1] + '\0' + place[2];
}

// The run_places rows that an export writes: its columns with the key first (run_id after
// station, folder and run).
Table placeRowsTable() {
  std::vector<Column> columns = runPlacesColumns().columns;
  std::rotate(columns.begin(), columns.begin() + 1, columns.begin() + 1 + identityColumnCount);
  return tableWith("run_places", "", std::move(columns));
}

// Whether the stored run's row (as storedRunsLike finds it) is of the run's own station and
// folder.
bool isOwnPlace(const DatabaseRow& row, const StoredRun& run) {
  return row[4] == run.place[0] && row[5] == run.place[1];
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
    : dialect_(std::move(dialect)),
      options_(options),
      pseudonyms_(pseudonyms),
      pendingPlaces_(placeRowsTable()) {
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
    dialect_->fail(name() + ": " +
                   (pseudonyms != nullptr
                        ? translated("the database holds runs by name; pseudonyms go into a "
                                     "database of their own")
                        : translated("the database holds pseudonyms; export into it with "
                                     "--pseudonymize and its key")));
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
    dialect_->fail(name() + ": " +
                   filled(translated("the schema version \"{1}\" in meta is no version of "
                                     "kvz-export"),
                          {text}));
  }
  return number;
}

void DatabaseExport::refuseNewer(int version) {
  if (version <= databaseSchemaVersion) return;
  dialect_->fail(name() + ": " +
                 filled(translated("the database is of schema version {1}, made by a newer "
                                   "kvz-export; this one knows versions up to {2}"),
                        {std::to_string(version), std::to_string(databaseSchemaVersion)}));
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
  return lacks("codebook", codebookColumns().columns, 0) ||
         lacks("meta", metaColumns().columns, 0) ||
         lacks("run_places", runPlacesColumns().columns, 0);
}

void DatabaseExport::makeSchema(int version) {
  const auto pseudonymous = version > 0 && version < 3
                                ? dialect_->run("SELECT value FROM meta WHERE key = 'pseudonyms'")
                                : std::vector<DatabaseRow>();
  if (!pseudonymous.empty() && pseudonymous[0][0] == "1") {
    // Its pseudonyms were made from the runs' places: they cannot be made again from the
    // runs' identity without the files, so the tables are made anew from the folders given.
    rebuildTables();
    messages_.push_back(name() + ": " +
                        filled(translated("the pseudonymous database of schema version {1} is "
                                          "rebuilt from the folders given (its pseudonyms come "
                                          "from the runs' identity now)"),
                               {std::to_string(version)}));
  } else if (version == 1) {
    takeOverNamesAndTypes(false);
    migrateFromVersion1();
    takeOverIdentity();
  } else if (version == 2) {
    takeOverNamesAndTypes(true);
    createTables();
    takeOverIdentity();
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

void DatabaseExport::addMissingColumns(const std::string& stored,
                                       const std::vector<Column>& columns) {
  std::set<std::string> present;
  for (const auto& [column, type] : dialect_->columnsOf(stored)) present.insert(column);
  for (const Column& column : columns) {
    if (present.count(column.name) == 0) {
      dialect_->run("ALTER TABLE " + sqlName(stored) + " ADD COLUMN " + sqlName(column.name) + " " +
                    dialect_->typeOf(column.type) + columnDefault(column.name));
    }
  }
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
        sql += sqlName(columns[i].name) + " " + dialect_->typeOf(columns[i].type) +
               columnDefault(columns[i].name);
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
    addMissingColumns(stored, columns);
    if (table.name == "runs") {
      // A run is found by its identity, and a copy without its journal by its files.
      dialect_->run("CREATE INDEX IF NOT EXISTS runs_identity ON runs (identity)");
      dialect_->run("CREATE INDEX IF NOT EXISTS runs_files_digest ON runs (files_digest)");
      // The runs marked missing, and a folder's runs not marked, without reading their rows.
      dialect_->run("CREATE INDEX IF NOT EXISTS runs_missing ON runs (missing, station, folder)");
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
  {
    const Table places = runPlacesColumns();
    std::string sql = "CREATE TABLE IF NOT EXISTS run_places (";
    for (const Column& column : places.columns) {
      sql += sqlName(column.name) + " " + dialect_->typeOf(column.type) +
             (column.name == "run_id" ? " NOT NULL" : "") + ", ";
    }
    sql += "PRIMARY KEY (station, folder, run))";
    dialect_->run(sql);
    // A table made by an earlier export gains the columns of this one.
    addMissingColumns(places.name, places.columns);
    dialect_->run("CREATE INDEX IF NOT EXISTS run_places_run ON run_places (run_id)");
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
  described.push_back(runPlacesColumns());
  if (pseudonyms_ != nullptr) {
    for (Table& table : described) pseudonyms_->applyToColumns(table);
  }
  return described;
}

void DatabaseExport::rebuildTables() {
  for (const RunRowTable& table : runRowTables) {
    dialect_->run("DROP VIEW IF EXISTS " + sqlName(table.name));
    dialect_->run("DROP TABLE IF EXISTS " + sqlName(table.name));
    dialect_->run("DROP TABLE IF EXISTS " + sqlName(dataTableOf(table.name)));
  }
  for (const std::string table : {"runs", "unfinished", "run_places", "codebook"}) {
    dialect_->run("DROP TABLE IF EXISTS " + sqlName(table));
  }
  dialect_->run("DELETE FROM meta");
  createTables();
}

void DatabaseExport::takeOverIdentity() {
  // The runs of the earlier schema were known by their place: each gets its identity from its
  // files where its folder is here to read and its content is the one stored, and its place
  // goes to run_places. A run whose files are not here keeps its place as its key until an
  // export finds it there (addRuns looks a run up by its place too).
  const std::vector<DatabaseRow> stored =
      dialect_->run("SELECT run_id, station, folder, run, digest FROM runs");
  std::map<std::string, std::vector<const DatabaseRow*>> byFolder;
  for (const DatabaseRow& row : stored) {
    if (row[1] == options_.station) byFolder[row[2]].push_back(&row);
  }
  const std::string places =
      "INSERT INTO run_places (run_id, station, folder, run, digest, first_seen) "
      "VALUES (?, ?, ?, ?, ?, NULL)";
  dialect_->run("DELETE FROM run_places");
  for (const DatabaseRow& row : stored) {
    dialect_->run(places, {row[0], row[1], row[2], row[3], row[4]});
  }
  int identified = 0;
  for (const auto& [folder, rows] : byFolder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) continue;
    std::map<std::string, const StudyRun*> runs;
    const Study study = readStudy({folder}, nullptr, nullptr, databaseReading);
    for (const StudyRun& run : study.runs) runs[run.run] = &run;
    for (const DatabaseRow* row : rows) {
      const auto found = runs.find((*row)[3]);
      if (found == runs.end() || found->second->contentDigest != (*row)[4]) continue;
      dialect_->run("UPDATE runs SET identity = ?, files_digest = ? WHERE run_id = ?",
                    {identityOf(*found->second), found->second->filesDigest, (*row)[0]});
      ++identified;
    }
  }
  messages_.push_back(name() + ": " +
                      filled(translated("the database of the earlier schema is taken over: {1} "
                                        "of {2} runs given their identity from their files, "
                                        "their places listed in run_places"),
                             {std::to_string(identified), std::to_string(stored.size())}));
}

void DatabaseExport::deleteRunNumbered(const std::string& number) {
  for (const RunRowTable& table : runRowTables) {
    dialect_->run("DELETE FROM " + sqlName(dataTableOf(table.name)) + " WHERE run_id = ?",
                  {number});
  }
  dialect_->run("DELETE FROM runs WHERE run_id = ?", {number});
}

std::string DatabaseExport::folderKey(const std::string& folder) const {
  return storedFolderOf(folder, options_.station, pseudonyms_);
}

void DatabaseExport::beginFolder(const std::string& folder) {
  const std::string key = folderKey(folder);
  unfinishedOf_[key].clear();
  // What is known of the files of each copy stored from the folder, but of runs marked missing
  // (their answer file was gone: what is there now is read); none when every run is to be
  // read and compared.
  knownFacts_.clear();
  if (readEveryRun_ || replaceAll_) return;
  const std::string station = stationKey();
  std::set<std::string> missing;
  for (DatabaseRow& row : dialect_->run("SELECT run_id FROM runs WHERE missing = 1")) {
    missing.insert(std::move(row[0]));
  }
  for (DatabaseRow& row : dialect_->run(
           "SELECT run, run_id, file_facts FROM run_places WHERE station = ? AND folder = ?",
           {station, key})) {
    if (row[2].empty() || missing.count(row[1]) > 0) continue;
    knownFacts_.emplace(std::move(row[0]), std::move(row[2]));
  }
}

bool DatabaseExport::knows(const std::string& folder, const std::string& run,
                           const std::string& facts) const {
  const auto known = knownFacts_.find(
      pseudonyms_ != nullptr ? pseudonyms_->ofPlace(options_.station, folder, run) : run);
  return known != knownFacts_.end() && known->second == facts;
}

std::string DatabaseExport::stationKey() const {
  return pseudonyms_ != nullptr ? pseudonyms_->ofStation(options_.station) : options_.station;
}

void DatabaseExport::notePlace(const std::string& number, const StoredRun& run) {
  StoredPlace& place = places_[placeKeyOf(run.place)];
  if (place.number == number && (place.facts == run.fileFacts || run.fileFacts.empty())) return;
  const std::string seen = pseudonyms_ != nullptr ? std::string() : timeNow();
  if (place.number == number) {
    // The same copy, its files touched: only what is known of them changes.
    dialect_->run("UPDATE run_places SET file_facts = ? WHERE " + std::string(identityCondition),
                  {run.fileFacts, run.place[0], run.place[1], run.place[2]});
  } else {
    pendingPlaces_.rows.addRow(
        {run.place[0], run.place[1], run.place[2], number, run.digest, run.fileFacts, seen});
  }
  place = {number, run.fileFacts};
}

void DatabaseExport::writePlaces() {
  dialect_->upsert(pendingPlaces_, identityColumnCount);
  pendingPlaces_.rows.clear();
}

void DatabaseExport::readPlaces(const std::vector<StoredRun>& runs) {
  // The numbers that the batch's places hold, in one statement for each station and folder.
  places_.clear();
  std::map<std::pair<std::string, std::string>, std::vector<const StoredRun*>> byFolder;
  for (const StoredRun& run : runs) byFolder[{run.place[0], run.place[1]}].push_back(&run);
  for (const auto& [folder, inFolder] : byFolder) {
    std::vector<DatabaseValue> values = {folder.first, folder.second};
    for (const StoredRun* run : inFolder) values.emplace_back(run->place[2]);
    for (const DatabaseRow& row :
         dialect_->run("SELECT run, run_id, file_facts FROM run_places WHERE station = ? AND "
                       "folder = ? AND run IN (" +
                           parameterList(inFolder.size()) + ")",
                       values)) {
      places_[placeKeyOf({folder.first, folder.second, row[0]})] = {row[1], row[2]};
    }
  }
}

std::vector<std::optional<DatabaseRow>> DatabaseExport::storedRunsLike(
    const std::vector<StoredRun>& runs) {
  // By its identity; a run with a run id also as the copy without its journal that an export
  // stored first (known by its files alone), a run without one by its files whatever the
  // stored run's identity; last by the place its rows came from: a run changed there (a
  // result file edited by hand, a new run under the name of one deleted), and a run of an
  // earlier schema whose files were not there to give it its identity. Each lookup is one
  // statement for the whole batch: the same as one run after another when no two runs of the
  // batch share an identity, their files or the stored run they find; else each run is looked
  // up once the one before it is written, as a batch of its own.
  std::vector<std::optional<DatabaseRow>> found(runs.size());
  std::set<std::string> identities, files;
  for (const StoredRun& run : runs) {
    if (!identities.insert(run.identity).second || !files.insert(run.filesDigest).second) {
      return {};
    }
  }
  const std::string lock = dialect_->lockingRead();
  const std::string select(storedRunColumns);
  // The rows of `column` IN the values of the runs not found yet (those `which` takes), by
  // that column's value.
  const auto lookUp = [&](const std::string& condition, std::size_t column, const auto& valueOf,
                          const auto& which, bool ownPlace = false) {
    std::vector<DatabaseValue> values;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (!found[i] && which(runs[i])) values.emplace_back(valueOf(runs[i]));
    }
    if (values.empty()) return;
    std::map<std::string, DatabaseRow> rows;
    for (DatabaseRow& row : dialect_->run(
             select + condition + " IN (" + parameterList(values.size()) + ")" + lock, values)) {
      const std::string key = row[column];
      rows.emplace(key, std::move(row));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (found[i] || !which(runs[i])) continue;
      const auto row = rows.find(valueOf(runs[i]));
      if (row == rows.end()) continue;
      // Found by its place's number: only a run whose own place it is.
      if (ownPlace && !isOwnPlace(row->second, runs[i])) continue;
      found[i] = row->second;
    }
  };
  const auto every = [](const StoredRun&) { return true; };
  lookUp(
      "identity", 7, [](const StoredRun& run) { return run.identity; }, every);
  lookUp(
      "identity = files_digest AND files_digest", 3,
      [](const StoredRun& run) { return run.filesDigest; },
      [](const StoredRun& run) { return run.hasRunId; });
  lookUp(
      "files_digest", 3, [](const StoredRun& run) { return run.filesDigest; },
      [](const StoredRun& run) { return !run.hasRunId; });
  // By the number its place holds, then the run by its number: a join would have the server
  // walk every run of the folder for each run.
  lookUp(
      "run_id", 0,
      [&](const StoredRun& run) {
        const auto known = places_.find(placeKeyOf(run.place));
        return known != places_.end() ? known->second.number : std::string();
      },
      [&](const StoredRun& run) { return places_.count(placeKeyOf(run.place)) > 0; }, true);
  std::set<std::string> numbers;
  for (const std::optional<DatabaseRow>& row : found) {
    if (row && !numbers.insert((*row)[0]).second) return {};
  }
  return found;
}

void DatabaseExport::addRuns(const Study& study) {
  // Which runs are new or changed: only they are made into rows. The digests and pseudonyms
  // come from the real names. A stored run is locked until the commit where many share the
  // database, so that an export of the same folder at the same time waits for this one's
  // verdict on it.
  std::vector<std::size_t> changedRuns;  // in study.runs
  std::vector<std::string> digests;
  std::vector<bool> replacing;
  std::vector<StoredRun> changedStored;
  std::vector<std::string> formerNumbers;  // of a run replaced, "" for a new one
  counts_.unchanged += study.knownRuns;
  std::vector<StoredRun> batch;
  batch.reserve(study.runs.size());
  for (const StudyRun& run : study.runs) {
    batch.push_back(storedRunOf(run, options_.station, pseudonyms_));
  }
  readPlaces(batch);
  std::vector<std::optional<DatabaseRow>> prefound = storedRunsLike(batch);
  const bool oneByOne = prefound.empty() && !batch.empty();
  for (std::size_t index = 0; index < study.runs.size(); ++index) {
    const StudyRun& run = study.runs[index];
    StoredRun stored = std::move(batch[index]);
    if (oneByOne) writePlaces();
    const std::optional<DatabaseRow> found =
        oneByOne ? storedRunsLike({stored})[0] : std::move(prefound[index]);
    if (found) {
      const DatabaseRow& row = *found;
      const std::string& number = row[0];
      // A run of the earlier schema found at its place, or a journalled run found as the copy
      // stored without its journal, takes its identity.
      if (row[7] != stored.identity) {
        dialect_->run("UPDATE runs SET identity = ?, files_digest = ? WHERE run_id = ?",
                      {stored.identity, stored.filesDigest, number});
      }
      if (!isOwnPlace(row, stored)) {
        // A copy found in another place: one run still, with one more place.
        notePlace(number, stored);
        if (!row[3].empty() && row[3] != stored.filesDigest) {
          dialect_->run("UPDATE runs SET copy_conflict = 1 WHERE run_id = ?", {number});
          messages_.push_back(
              name() + ": warning: " +
              filled(translated("{1} is the run stored from {2} ({3}) with other result files; "
                                "the stored ones are kept, copy_conflict is set"),
                     {pseudonyms_ != nullptr ? stored.place[1] + "/" + stored.place[2]
                                             : run.folder + "/" + run.run,
                      row[5] + (pseudonyms_ != nullptr ? "" : "/" + row[6]), row[4]}));
        }
        ++counts_.unchanged;
        continue;
      }
      notePlace(number, stored);
      if (row[1] == stored.digest && !replaceAll_) {
        if (row[2] != "0") dialect_->run("UPDATE runs SET missing = 0 WHERE run_id = ?", {number});
        ++counts_.unchanged;
        continue;
      }
      deleteRunNumbered(number);
      formerNumbers.push_back(number);
    } else {
      formerNumbers.emplace_back();
    }
    replacing.push_back(found.has_value());
    digests.push_back(stored.digest);
    changedStored.push_back(std::move(stored));
    changedRuns.push_back(index);
  }
  writePlaces();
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
    const RunPseudonyms named = pseudonyms_->runsOf(changed);
    for (Table& table : batchTables_) pseudonyms_->applyToRows(table, named);
  }

  // A new run that another export stored meanwhile (its transaction committed while this one
  // waited on the key) is that export's: its rows here are left out.
  const RunNumbers numbers = dialect_->insertRuns(runs, digests);
  for (std::size_t i = 0; i < runs.rows.size(); ++i) {
    const auto number = numbers.find(runKeyOf(runs.rows[i][1], runs.rows[i][2]));
    if (number == numbers.end()) {
      ++counts_.unchanged;
      continue;
    }
    const std::string made = std::to_string(number->second);
    if (!formerNumbers[i].empty()) {
      dialect_->run("UPDATE run_places SET run_id = ? WHERE run_id = ?", {made, formerNumbers[i]});
      for (auto& [key, place] : places_) {
        if (place.number == formerNumbers[i]) place.number = made;
      }
    }
    notePlace(made, changedStored[i]);
    ++(replacing[i] ? counts_.replaced : counts_.added);
  }
  writePlaces();
  dialect_->insertRunRows(scores, dataTableOf(scores.name), numbers);
  dialect_->insertRunRows(answers, dataTableOf(answers.name), numbers);
  dialect_->insertRunRows(keys, dataTableOf(keys.name), numbers);

  // The unfinished runs as they stand now replace those of the last export.
  for (const TableRows::Row row : unfinished.rows) {
    unfinishedOf_[std::string(row[1])].emplace(row[2]);
  }
  if (!unfinished.rows.empty()) dialect_->upsert(unfinished, identityColumnCount);

  // A run set aside (kvz --void) leaves the tables of complete runs: the rows stored of it
  // from this place go, its files stay, and it stands among the unfinished runs as void.
  // Taken back, it is a new run to the next export, and stored once again.
  for (std::size_t i = 0; i < unfinished.rows.size() && i < changed.unfinished.size(); ++i) {
    if (changed.unfinished[i].standing != RunStanding::voided) continue;
    const TableRows::Row row = unfinished.rows[i];
    const std::vector<DatabaseValue> place = {std::string(row[0]), std::string(row[1]),
                                              std::string(row[2])};
    for (const DatabaseRow& stored : dialect_->run(
             "SELECT run_id FROM run_places WHERE " + std::string(identityCondition), place)) {
      deleteRunNumbered(stored[0]);
      dialect_->run("DELETE FROM run_places WHERE run_id = ?", {stored[0]});
    }
  }
}

void DatabaseExport::endFolder(const std::string& folder) {
  // Runs of the folder whose answer file is gone keep their rows, marked missing: those whose
  // own place (where their rows came from) it is.
  const std::set<std::string> there = answerFilesIn(folder, options_.station, pseudonyms_);
  const std::string key = folderKey(folder);
  const std::string station = stationKey();
  // The folder's places and its runs not marked, each read along its key and joined here:
  // a join in the database would have the server walk the folder's runs for every place.
  std::set<std::string> unmarked;
  for (DatabaseRow& row :
       dialect_->run("SELECT run_id FROM runs WHERE station = ? AND folder = ? AND missing = 0",
                     {station, key})) {
    unmarked.insert(std::move(row[0]));
  }
  for (const DatabaseRow& row : dialect_->run(
           "SELECT run_id, run FROM run_places WHERE station = ? AND folder = ?", {station, key})) {
    if (unmarked.count(row[0]) == 0 || there.count(row[1]) > 0) continue;
    unmarked.erase(row[0]);
    dialect_->run("UPDATE runs SET missing = 1 WHERE run_id = ?", {row[0]});
    ++counts_.missing;
  }
  // Unfinished runs of the last export that are no more (completed, or gone) go.
  const std::set<std::string>& seen = unfinishedOf_[key];
  for (const DatabaseRow& row : dialect_->run(
           "SELECT run FROM unfinished WHERE station = ? AND folder = ?", {station, key})) {
    if (seen.count(row[0]) > 0) continue;
    dialect_->run("DELETE FROM unfinished WHERE " + std::string(identityCondition),
                  {station, key, row[0]});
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
