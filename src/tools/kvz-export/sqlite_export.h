// A study exported into an SQLite database that grows run by run: the tables of
// export_tables (runs with each run's content digest, scores, answers, key_events,
// unfinished), the codebook of their columns, and meta. A run is known by (station, folder,
// run): one whose digest is unchanged is left as it is, a new one adds its rows, a changed one
// has its rows replaced, and one whose answer file is gone from its folder keeps its rows,
// marked missing. All of one export is one transaction: it is there whole or not at all.
//
//   SqliteExport database("study.sqlite", options, nullptr);  // begins the transaction
//   database.beginFolder("/data/lab1");
//   readStudy({"/data/lab1"}, nullptr, [&](Study& batch) { database.addRuns(batch); },
//             databaseReading);
//   database.endFolder("/data/lab1");                          // as often as needed
//   database.commit();
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database_tables.h"
#include "export_tables.h"
#include "pseudonyms.h"
#include "sqlite_database.h"

class SqliteExport {
 public:
  // Opens or creates the database, makes its tables and begins the transaction; throws
  // SqliteError naming the file.
  SqliteExport(const std::string& file, const ExportOptions& options, const Pseudonyms* pseudonyms);
  ~SqliteExport();  // rolls back what was not committed
  SqliteExport(const SqliteExport&) = delete;
  SqliteExport& operator=(const SqliteExport&) = delete;

  // A folder (absolute, links resolved) in batches: beginFolder, then addRuns with each batch
  // of the folder's runs (read with databaseReading), then endFolder, which marks the runs
  // whose answer file is gone.
  void beginFolder(const std::string& folder);
  void addRuns(const Study& batch);
  void endFolder(const std::string& folder);
  // Writes the codebook and meta and commits.
  void commit();

  const DatabaseExportCounts& counts() const { return counts_; }

 private:
  // The numbers of the runs by their folder and name as the rows hold them (runKeyOf).
  using RunNumbers = std::map<std::string, std::int64_t>;

  // The schema version in meta; 0 for a new database.
  int storedSchemaVersion();
  void createTables();
  // The tables of schema version 1 made into those of this version, rows and all.
  void migrateFromVersion1();
  // The runs table's rows, with their digests, not missing; gives the runs' numbers.
  RunNumbers insertRuns(const Table& runs, const std::vector<std::string>& digests);
  // Every row of a table: with run numbers, of a table whose rows belong to runs.
  void insertRows(const Table& table, const RunNumbers* runNumbers);
  void deleteRun(const std::vector<std::string>& identity);
  // The folder as the rows name it: its path, or its pseudonym.
  std::string folderKey(const std::string& folder) const;

  SqliteDatabase database_;
  ExportOptions options_;
  const Pseudonyms* pseudonyms_;
  std::vector<Table> batchTables_;  // runs, answers, unfinished, scores, key_events of a batch
  bool replaceAll_ = false;         // the second norms changed: every run is written again
  bool committed_ = false;
  DatabaseExportCounts counts_;
};
