#include "postgresql_export.h"

#include <algorithm>

#include "codebook.h"
#include "database_tables.h"
#include "platform/digest.h"

namespace {

// The advisory lock of the schema: held exclusive while tables are made or migrated, shared
// by every export. The number spells "kvz-tabl".
constexpr long long schemaLock = 0x6b767a2d7461626cLL;

// Statements carry at most this many parameters (the protocol's limit is 65535).
constexpr std::size_t parametersPerStatement = 30000;
// A table of at most this many columns goes in as one array per column (unnest takes at most
// 100 arguments); a wider one row by row.
constexpr std::size_t arraysPerStatement = 100;

// The tables whose rows belong to a run, with the run's identity in their first columns.
constexpr const char* runTables[] = {"runs", "scores", "answers", "key_events"};

std::string sqlName(const std::string& identifier) {
  return "\"" + identifier + "\"";
}

std::string sqlTypeOf(ColumnType type) {
  return type == ColumnType::integer || type == ColumnType::flag ? "bigint" : "text";
}

// A value as an element of an array that PostgreSQL reads from a parameter: in double quotes,
// with quote and backslash escaped.
void appendArrayElement(std::string& array, std::string_view value) {
  array += '"';
  for (const char c : value) {
    if (c == '"' || c == '\\') array += '\\';
    array += c;
  }
  array += '"';
}

// An array of texts: {"a","b"}.
std::string textArray(const std::vector<std::string>& values) {
  std::string text = "{";
  for (const std::string& value : values) {
    if (text.size() > 1) text += ',';
    appendArrayElement(text, value);
  }
  return text + "}";
}

bool isNumber(const Column& column) {
  return column.type == ColumnType::integer || column.type == ColumnType::flag;
}

// What each version adds to the one before; version 1 is the first, so it has nothing.
std::vector<std::string> migrationTo(int) {
  return {};
}

}  // namespace

PostgresqlExport::PostgresqlExport(const std::string& connection, const ExportOptions& options,
                                   const Pseudonyms* pseudonyms)
    : connection_(connection), options_(options), pseudonyms_(pseudonyms) {
  prepareSchema();
  connection_.run("BEGIN");
  connection_.run("SELECT pg_advisory_xact_lock_shared($1)", {std::to_string(schemaLock)});
  if (const int version = storedVersion(); version != postgresqlSchemaVersion) {
    throw PostgresqlError(name() + ": the schema changed to version " + std::to_string(version) +
                              " while the export began; export again",
                          "", false);
  }
  // Pseudonymous rows and named ones never meet in one database.
  const auto pseudonymous = connection_.run("SELECT value FROM meta WHERE key = 'pseudonyms'");
  if (!pseudonymous.empty() && (pseudonymous[0][0] == "1") != (pseudonyms != nullptr)) {
    throw PostgresqlError(
        name() + (pseudonyms != nullptr ? ": the database holds runs by name; pseudonyms go into "
                                          "a database of their own"
                                        : ": the database holds pseudonyms; export into it with "
                                          "--pseudonymize and its key"),
        "", false);
  }
  const auto norms = connection_.run("SELECT value FROM meta WHERE key = 'norms2_digest'");
  const std::string stored = norms.empty() ? "" : norms[0][0];
  const std::string now = options_.norms != nullptr ? options_.norms->digest : "";
  // A database with no runs yet has nothing to write again.
  replaceAll_ = stored != now && !connection_.run("SELECT 1 FROM runs LIMIT 1").empty();
}

int PostgresqlExport::storedVersion() {
  if (connection_.run("SELECT to_regclass('meta') IS NOT NULL")[0][0] != "t") return 0;
  const auto rows = connection_.run("SELECT value FROM meta WHERE key = 'schema_version'");
  if (rows.empty()) return 0;
  try {
    return std::stoi(rows[0][0]);
  } catch (const std::exception&) {
    throw PostgresqlError(
        name() + ": meta holds the schema version '" + rows[0][0] + "', which is no version at all",
        "", false);
  }
}

std::vector<std::string> PostgresqlExport::absentColumns(const std::vector<Table>& tables) {
  std::set<std::string> present;
  for (const PostgresqlRow& row :
       connection_.run("SELECT table_name || '.' || column_name FROM information_schema.columns "
                       "WHERE table_schema = current_schema()")) {
    present.insert(row[0]);
  }
  std::vector<std::string> absent;
  for (const Table& table : tables) {
    for (const Column& column : table.columns) {
      if (present.count(table.name + "." + column.name) == 0) {
        absent.push_back(table.name + "." + column.name);
      }
    }
  }
  return absent;
}

void PostgresqlExport::prepareSchema() {
  const std::vector<Table> tables = emptyTables(options_);
  const auto refuseNewer = [&](int version) {
    if (version <= postgresqlSchemaVersion) return;
    throw PostgresqlError(name() + ": the database has schema version " + std::to_string(version) +
                              ", newer than version " + std::to_string(postgresqlSchemaVersion) +
                              " that this kvz-export writes; export with a newer kvz-export",
                          "", false);
  };
  // Most exports find the schema as it should be, and need no lock for it.
  const int found = storedVersion();
  refuseNewer(found);
  if (found == postgresqlSchemaVersion && absentColumns(tables).empty()) return;

  connection_.run("BEGIN");
  connection_.run("SELECT pg_advisory_xact_lock($1)", {std::to_string(schemaLock)});
  // Another station may have made or migrated it meanwhile.
  const int version = storedVersion();
  refuseNewer(version);
  if (version > 0) {
    for (int next = version + 1; next <= postgresqlSchemaVersion; ++next) {
      for (const std::string& statement : migrationTo(next)) connection_.run(statement);
    }
  }
  createTables(tables);
  connection_.run(
      "INSERT INTO meta (key, value) VALUES ('schema_version', $1) "
      "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value",
      {std::to_string(postgresqlSchemaVersion)});
  connection_.run("COMMIT");
}

void PostgresqlExport::createTables(const std::vector<Table>& tables) {
  for (const Table& table : tables) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + sqlName(table.name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      sql += (i > 0 ? ", " : "") + sqlName(table.columns[i].name) + " " +
             sqlTypeOf(table.columns[i].type);
    }
    // A run, and an unfinished run, is there once.
    if (table.name == "runs") sql += ", PRIMARY KEY (station, folder, run)";
    if (table.name == "unfinished") sql += ", UNIQUE (station, folder, run)";
    connection_.run(sql + ")");
    // A table made by an export without --norms gains the columns of one with it.
    for (const Column& column : table.columns) {
      connection_.run("ALTER TABLE " + sqlName(table.name) + " ADD COLUMN IF NOT EXISTS " +
                      sqlName(column.name) + " " + sqlTypeOf(column.type));
    }
  }
  for (const std::string table : {"scores", "answers", "key_events"}) {
    connection_.run("CREATE INDEX IF NOT EXISTS " + sqlName(table + "_run") + " ON " +
                    sqlName(table) + " (station, folder, run)");
  }
  connection_.run(
      "CREATE TABLE IF NOT EXISTS codebook (\"table\" text, \"column\" text, label text, "
      "type text, unit text, \"values\" text, source text, PRIMARY KEY (\"table\", \"column\"))");
  connection_.run("CREATE TABLE IF NOT EXISTS meta (key text PRIMARY KEY, value text)");
}

std::string PostgresqlExport::folderKey(const std::string& folder) const {
  return storedFolderOf(folder, options_.station, pseudonyms_);
}

void PostgresqlExport::beginFolder(const std::string& folder) {
  unfinishedOf_[folderKey(folder)].clear();
}

void PostgresqlExport::deleteRun(const std::vector<std::string>& identity) {
  for (const char* table : runTables) {
    connection_.run(
        "DELETE FROM " + sqlName(table) + " WHERE station = $1 AND folder = $2 AND run = $3",
        {identity[0], identity[1], identity[2]});
  }
}

std::set<std::vector<std::string>> PostgresqlExport::insertRows(
    const Table& table, bool withRunColumns, const std::vector<std::string>& digests,
    const std::string& conflict) {
  std::set<std::vector<std::string>> stored;
  const std::size_t width = table.columns.size() + (withRunColumns ? 1 : 0);
  std::string names;
  for (const Column& column : table.columns) {
    names += (names.empty() ? "" : ", ") + sqlName(column.name);
  }
  if (withRunColumns) names += ", digest, missing";
  if (!withRunColumns && width <= arraysPerStatement) {
    insertColumns(table, names, conflict, stored);
    return stored;
  }
  const std::size_t rowsPerStatement = std::max<std::size_t>(1, parametersPerStatement / width);
  for (std::size_t first = 0; first < table.rows.size(); first += rowsPerStatement) {
    const std::size_t last = std::min(table.rows.size(), first + rowsPerStatement);
    std::string sql = "INSERT INTO " + sqlName(table.name) + " (" + names + ") VALUES ";
    std::vector<const char*> parameters;
    parameters.reserve((last - first) * width);
    // libpq takes each value as a text of its own, ended by NUL.
    std::vector<std::string> texts;
    texts.reserve((last - first) * table.columns.size());
    for (std::size_t row = first; row < last; ++row) {
      sql += row > first ? ", (" : "(";
      const TableRows::Row values = table.rows[row];
      for (std::size_t i = 0; i < table.columns.size(); ++i) {
        texts.emplace_back(values[i]);
        parameters.push_back(
            isNumber(table.columns[i]) && values[i].empty() ? nullptr : texts.back().c_str());
        sql += (i > 0 ? ", $" : "$") + std::to_string(parameters.size());
      }
      if (withRunColumns) {
        parameters.push_back(digests[row].c_str());
        sql += ", $" + std::to_string(parameters.size()) + ", 0";
      }
      sql += ")";
    }
    sql += conflict;
    for (const PostgresqlRow& key : connection_.run(sql, parameters)) stored.insert(key);
  }
  return stored;
}

void PostgresqlExport::insertColumns(const Table& table, const std::string& names,
                                     const std::string& conflict,
                                     std::set<std::vector<std::string>>& stored) {
  if (table.rows.empty()) return;
  // One array of values per column: the statement stays short whatever the number of rows,
  // so the server parses and plans it once for thousands of rows.
  std::vector<std::string> arrays(table.columns.size(), "{");
  for (const TableRows::Row row : table.rows) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      std::string& array = arrays[i];
      if (array.size() > 1) array += ',';
      if (isNumber(table.columns[i]) && row[i].empty()) {
        array += "NULL";
      } else {
        appendArrayElement(array, row[i]);
      }
    }
  }
  std::string sql = "INSERT INTO " + sqlName(table.name) + " (" + names + ") SELECT * FROM unnest(";
  std::vector<const char*> parameters;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    arrays[i] += '}';
    parameters.push_back(arrays[i].c_str());
    sql += (i > 0 ? ", $" : "$") + std::to_string(i + 1) + "::" + sqlTypeOf(table.columns[i].type) +
           "[]";
  }
  sql += ")" + conflict;
  for (const PostgresqlRow& key : connection_.run(sql, parameters)) stored.insert(key);
}

void PostgresqlExport::addRuns(const Study& study) {
  // Which runs are new or changed: only they are made into rows. The digests and pseudonyms
  // come from the real names. A stored run is locked until the commit, so that an export of
  // the same folder at the same time waits for this one's verdict on it.
  Study changed;
  changed.unfinished = study.unfinished;
  std::vector<std::string> digests;
  std::vector<bool> replacing;
  for (const StudyRun& run : study.runs) {
    auto [identity, digest] = storedRunOf(run, options_.station, pseudonyms_);
    const auto stored = connection_.run(
        "SELECT digest, missing FROM runs WHERE station = $1 AND folder = $2 AND run = $3 "
        "FOR UPDATE",
        {identity[0], identity[1], identity[2]});
    if (!stored.empty() && stored[0][0] == digest && !replaceAll_) {
      if (stored[0][1] != "0") {
        connection_.run(
            "UPDATE runs SET missing = 0 WHERE station = $1 AND folder = $2 AND run = $3",
            {identity[0], identity[1], identity[2]});
      }
      ++counts_.unchanged;
      continue;
    }
    if (!stored.empty()) deleteRun(identity);
    replacing.push_back(!stored.empty());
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
  // A new run that another export stored meanwhile (its transaction committed while this one
  // waited on the key) is that export's: its rows here are left out.
  const std::set<std::vector<std::string>> stored =
      insertRows(tables[0], true, digests,
                 " ON CONFLICT (station, folder, run) DO NOTHING RETURNING station, folder, run");
  const auto storedHere = [&](const TableRows::Row row) {
    return stored.count({std::string(row[0]), std::string(row[1]), std::string(row[2])}) > 0;
  };
  for (std::size_t i = 0; i < tables[0].rows.size(); ++i) {
    if (!storedHere(tables[0].rows[i])) {
      ++counts_.unchanged;
    } else if (replacing[i]) {
      ++counts_.replaced;
    } else {
      ++counts_.added;
    }
  }
  for (Table* table : {&scores, &tables[1], &keys}) {
    TableRows kept;
    for (const TableRows::Row row : table->rows) {
      if (!storedHere(row)) continue;
      for (std::size_t i = 0; i < row.size(); ++i) kept.add(row[i]);
      kept.endRow();
    }
    table->rows = std::move(kept);
    insertRows(*table, false, {}, "");
  }

  // The unfinished runs as they stand now replace those of the last export.
  Table& unfinished = tables[2];
  std::string update;
  for (std::size_t i = identityColumnCount; i < unfinished.columns.size(); ++i) {
    const std::string name = sqlName(unfinished.columns[i].name);
    update += (update.empty() ? "" : ", ") + name + " = EXCLUDED." + name;
  }
  for (const TableRows::Row row : unfinished.rows) {
    unfinishedOf_[std::string(row[1])].emplace_back(row[2]);
  }
  if (!unfinished.rows.empty()) {
    insertRows(unfinished, false, {},
               " ON CONFLICT (station, folder, run) DO UPDATE SET " + update);
  }
}

void PostgresqlExport::endFolder(const std::string& folder) {
  // Runs of the folder whose answer file is gone keep their rows, marked missing.
  const std::set<std::string> named = answerFilesIn(folder, options_.station, pseudonyms_);
  const std::vector<std::string> there(named.begin(), named.end());
  const std::string key = folderKey(folder);
  const auto marked = connection_.run(
      "UPDATE runs SET missing = 1 WHERE station = $1 AND folder = $2 AND missing = 0 AND "
      "NOT (run = ANY ($3::text[])) RETURNING run",
      {options_.station, key, textArray(there)});
  counts_.missing += static_cast<int>(marked.size());
  connection_.run(
      "DELETE FROM unfinished WHERE station = $1 AND folder = $2 AND NOT (run = ANY "
      "($3::text[]))",
      {options_.station, key, textArray(unfinishedOf_[key])});
}

void PostgresqlExport::commit() {
  std::vector<Table> described = emptyTables(options_);
  if (pseudonyms_ != nullptr) pseudonyms_->apply(described);
  Table codebook{"codebook", "", {}, {}};
  for (const char* column : {"table", "column", "label", "type", "unit", "values", "source"}) {
    codebook.columns.push_back({column, "", ColumnType::text, "", {}, "", ""});
  }
  for (const Table& table : described) {
    for (const Column& column : table.columns) {
      codebook.rows.addRow({table.name, column.name, column.label, typeName(column.type),
                            column.unit, allowedValues(column), column.source});
    }
  }
  insertRows(codebook, false, {},
             " ON CONFLICT (\"table\", \"column\") DO UPDATE SET label = EXCLUDED.label, type = "
             "EXCLUDED.type, unit = EXCLUDED.unit, \"values\" = EXCLUDED.\"values\", source = "
             "EXCLUDED.source");
  Table meta{"meta", "", {}, {}};
  for (const char* column : {"key", "value"}) {
    meta.columns.push_back({column, "", ColumnType::text, "", {}, "", ""});
  }
  meta.rows.addRow({"schema_version", std::to_string(postgresqlSchemaVersion)});
  meta.rows.addRow({"kvz_version", KVZ_VERSION});
  meta.rows.addRow({"pseudonyms", pseudonyms_ != nullptr ? "1" : "0"});
  meta.rows.addRow({"norms2_file", options_.norms != nullptr ? options_.norms->name : ""});
  meta.rows.addRow({"norms2_digest", options_.norms != nullptr ? options_.norms->digest : ""});
  insertRows(meta, false, {}, " ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value");
  try {
    connection_.run("COMMIT");
  } catch (PostgresqlError& error) {
    error.duringCommit = error.connectionLost;
    throw;
  }
}
