// A study exported into a PostgreSQL database that the stations of a lab share: the tables,
// columns and codebook of the SQLite export (database_tables), and meta with the schema's
// version. A run is stored once by its key (station, folder, run), which a unique constraint
// holds: a new one adds its rows, one whose digest changed has its rows replaced, one whose
// answer file is gone keeps its rows, marked missing. Stations exporting at the same time,
// also the same folder, meet in the database: a run that another export stores first is left
// to it (INSERT ... ON CONFLICT), its row locked while one export looks at it. One export is
// one transaction: it is there whole or not at all.
//
// The schema is made on first use, and brought up to date, in a transaction of its own under
// an exclusive advisory lock; an export holds the same lock shared, so that the schema never
// changes under it. A database of a newer schema than this program knows is refused.
//
//   PostgresqlExport database("host=db.lab dbname=study", options, nullptr);  // begins
//   database.beginFolder("/data/lab1");
//   database.addRuns(batch);  // each batch of the folder's runs
//   database.endFolder("/data/lab1");
//   database.commit();
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "database_tables.h"
#include "export_tables.h"
#include "postgresql_connection.h"
#include "pseudonyms.h"

// The version of the tables this program writes, kept in meta as schema_version.
inline constexpr int postgresqlSchemaVersion = 1;

class PostgresqlExport {
 public:
  // Connects, makes or updates the schema, and begins the export's transaction; throws
  // PostgresqlError naming the connection without its password.
  PostgresqlExport(const std::string& connection, const ExportOptions& options,
                   const Pseudonyms* pseudonyms);
  PostgresqlExport(const PostgresqlExport&) = delete;
  PostgresqlExport& operator=(const PostgresqlExport&) = delete;
  // What was not committed is rolled back by the server when the connection closes.

  // A folder (absolute, links resolved) in batches: beginFolder, then addRuns with each batch
  // of the folder's runs (read with databaseReading), then endFolder, which marks the runs
  // whose answer file is gone.
  void beginFolder(const std::string& folder);
  void addRuns(const Study& batch);
  void endFolder(const std::string& folder);
  // Writes the codebook and meta and commits.
  void commit();

  const DatabaseExportCounts& counts() const { return counts_; }
  const std::string& name() const { return connection_.name(); }

 private:
  // Creates the tables or migrates them, under the exclusive schema lock, when they are not
  // as this program writes them.
  void prepareSchema();
  // The schema version meta holds; 0 when there is no meta table or no version in it.
  int storedVersion();
  // The columns of `tables` that the database lacks, as "table.column".
  std::vector<std::string> absentColumns(const std::vector<Table>& tables);
  void createTables(const std::vector<Table>& tables);
  // Rows of a table, many to a statement; the runs table's with their digests, not missing,
  // giving back the keys it stored (a key another export stored first is left out).
  std::set<std::vector<std::string>> insertRows(const Table& table, bool withRunColumns,
                                                const std::vector<std::string>& digests,
                                                const std::string& conflict);
  // The same for a table of few columns, all rows in one statement of one array per column.
  void insertColumns(const Table& table, const std::string& names, const std::string& conflict,
                     std::set<std::vector<std::string>>& stored);
  void deleteRun(const std::vector<std::string>& identity);
  std::string folderKey(const std::string& folder) const;

  PostgresqlConnection connection_;
  ExportOptions options_;
  const Pseudonyms* pseudonyms_;
  bool replaceAll_ = false;  // the second norms changed: every run is written again
  std::map<std::string, std::vector<std::string>> unfinishedOf_;  // folder key -> runs seen
  DatabaseExportCounts counts_;
};
