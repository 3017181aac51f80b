// A study exported into a database that grows run by run, the same for SQLite and PostgreSQL:
// the tables of export_tables (runs with each run's number and content digest, scores, answers,
// key_events, unfinished), the codebook of their columns, and meta. A run is known by its identity
// (the run id of its journal, else the digest of its result files; a copy without its journal
// is found by the latter too), wherever it is found: it is stored once, and every place where
// it was found (station, folder, answer file name) is a row of run_places. At the place its
// rows came from, one whose digest is unchanged is left as it is, a changed one has its rows
// replaced, and one whose answer file is gone keeps its rows, marked missing; a copy found
// elsewhere adds its place, and one with other result files sets copy_conflict and says so. All of
// one export is one transaction: it is there whole or not at all. The rows of scores, answers and
// key_events are stored in NAME_data by the run's number and shown by the view NAME with the run's
// station, folder and name.
//
// What differs between the databases is a dialect: how a statement names its parameters, how
// a run's number is made, how many rows go into one statement, how a row is put in place of
// another, and how the export holds the database against other writers.
//
//   SqliteExport database("study.sqlite", options, nullptr);  // begins the transaction
//   database.beginFolder("/data/lab1");
//   readStudy({"/data/lab1"}, nullptr, [&](Study& batch) { database.addRuns(batch); },
//             databaseReading);
//   database.endFolder("/data/lab1");                          // as often as needed
//   database.commit();
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database_tables.h"
#include "export_tables.h"
#include "pseudonyms.h"

// The version of the tables, kept in meta as schema_version. Version 1 kept the rows of
// scores, answers and key_events in tables of their own with the run's station, folder and
// name in each row; version 2 keeps them by the run's number (run_id); version 3 names every
// column in lower case (raw_a, not raw_A), types the times as times, knows a run by its
// identity (identity, files_digest), stores it once and lists its places in run_places.
inline constexpr int databaseSchemaVersion = 3;

// The numbers of the runs by their folder and name as the rows hold them (runKeyOf).
using RunNumbers = std::map<std::string, std::int64_t>;
// A run's folder and name as one key of RunNumbers.
std::string runKeyOf(std::string_view folder, std::string_view run);

// A value of a statement's parameter: text, or NULL.
using DatabaseValue = std::optional<std::string>;
using DatabaseRow = std::vector<std::string>;  // a result's values as text, "" for NULL

// What one database does its own way. Every fault is thrown as that database's own error,
// with its name in the message.
class DatabaseDialect {
 public:
  virtual ~DatabaseDialect() = default;

  // The database as messages name it: the file, or the connection without its password.
  virtual const std::string& name() const = 0;
  // Throws the database's own error with `message` (which starts with the name).
  [[noreturn]] virtual void fail(const std::string& message) const = 0;

  // Begins the export's transaction. Writers of a database that many share hold its schema
  // shared (`changingSchema` false) or alone (true); `holdsSchemaAlone` says whether the lock
  // of an export is already the lock a change of the tables needs.
  virtual void begin(bool changingSchema) = 0;
  virtual bool holdsSchemaAlone() const = 0;
  virtual void rollback() = 0;
  virtual void commit() = 0;

  // One statement with `?` for each parameter; its rows.
  virtual std::vector<DatabaseRow> run(std::string_view sql,
                                       const std::vector<DatabaseValue>& values = {}) = 0;
  virtual bool hasTable(const std::string& table) = 0;
  // The columns of a stored table with their declared types, in order.
  virtual std::vector<std::pair<std::string, std::string>> columnsOf(const std::string& table) = 0;
  // Every column of every stored table, as "table.column".
  virtual std::set<std::string> storedColumns() = 0;

  // The type of a column of this type, the run_id column of the runs table, what ends the
  // definition of a table keyed by run and rows (NAME_data), what locks the rows a SELECT
  // reads until the commit, and what a table set aside needs beside its new name.
  virtual std::string typeOf(ColumnType type) const = 0;
  virtual std::string runNumberColumn() const = 0;
  virtual std::string keyedTableEnd() const = 0;
  virtual std::string lockingRead() const = 0;
  virtual void setAside(const std::string& table, const std::string& newName) = 0;
  // A stored column's label, where the database keeps one beside the codebook table.
  virtual void describeColumn(const std::string& table, const std::string& column,
                              const std::string& label) = 0;
  // A stored time column of an earlier schema, kept as text, made the type of a time now
  // (an empty text none).
  virtual void retypeAsTime(const std::string& table, const std::string& column) = 0;

  // The runs table's rows, with their digests, not missing; the numbers of the runs it stored
  // (a run that another export stored first is left out).
  virtual RunNumbers insertRuns(const Table& runs, const std::vector<std::string>& digests) = 0;
  // The rows of a table whose rows belong to runs, into `target` with the run's number in
  // place of station, folder and run; rows of runs not in `numbers` are left out.
  virtual void insertRunRows(const Table& table, const std::string& target,
                             const RunNumbers& numbers) = 0;
  // Rows put in place of those with the same values in the first `keyColumns` columns.
  virtual void upsert(const Table& table, std::size_t keyColumns) = 0;
};

class DatabaseExport {
 public:
  // Begins the export's transaction in the database, its tables made or brought up to date
  // in it; throws the dialect's error.
  DatabaseExport(std::unique_ptr<DatabaseDialect> dialect, const ExportOptions& options,
                 const Pseudonyms* pseudonyms);
  ~DatabaseExport();  // rolls back what was not committed
  DatabaseExport(const DatabaseExport&) = delete;
  DatabaseExport& operator=(const DatabaseExport&) = delete;

  // A folder (absolute, links resolved) in batches: beginFolder, then addRuns with each batch
  // of the folder's runs (read with databaseReading), then endFolder, which marks the runs
  // whose answer file is gone and removes the unfinished runs that are no more.
  void beginFolder(const std::string& folder);
  // Whether the run `run` of the folder is stored from there with files of these facts
  // (StudyReading::known; read by many threads at once, between beginFolder and endFolder).
  bool knows(const std::string& folder, const std::string& run, const std::string& facts) const;
  // Every run is read again and compared by its content (--verify), whatever its files' facts.
  void readEveryRun() { readEveryRun_ = true; }
  void addRuns(const Study& batch);
  void endFolder(const std::string& folder);
  // Writes the codebook and meta and commits.
  void commit();

  const DatabaseExportCounts& counts() const { return counts_; }
  // What the export has to say beside its counts (a database taken over, a copy that differs
  // from the run stored), each message once, taken from the export.
  std::vector<std::string> takeMessages() { return std::exchange(messages_, {}); }
  const std::string& name() const { return dialect_->name(); }

 private:
  // The schema version in meta; 0 for a database without one.
  int storedSchemaVersion();
  void refuseNewer(int version);
  // Whether the tables are not yet as this export writes them.
  bool schemaNeedsChange(int version);
  void makeSchema(int version);
  void createTables();
  // The columns that the stored table `stored` lacks, added to it (with their defaults).
  void addMissingColumns(const std::string& stored, const std::vector<Column>& columns);
  // The tables of schema version 1 made into those of this version, rows and all.
  void migrateFromVersion1();
  // The stored tables of an earlier schema (those of version 1, or the NAME_data tables of
  // version 2 with `keyedByRun`) given this version's names and types, rows and all: every
  // column named in lower case, every time typed as a time, the codebook's entries renamed.
  void takeOverNamesAndTypes(bool keyedByRun);
  // The tables as the codebook and the columns' labels describe them.
  std::vector<Table> describedTables() const;
  // The runs of schema version 2 given their identity from their files, their places listed.
  void takeOverIdentity();
  // Every table made anew, empty (a pseudonymous database of an earlier schema).
  void rebuildTables();
  void deleteRunNumbered(const std::string& number);
  // The stored run that each run of a batch is (its row: run_id, digest, missing,
  // files_digest, station, folder, run, identity), if any; none when they must be looked up
  // one by one, each as a batch of one.
  std::vector<std::optional<DatabaseRow>> storedRunsLike(const std::vector<StoredRun>& runs);
  // The run numbered `number` found at the run's place (written by writePlaces).
  void notePlace(const std::string& number, const StoredRun& run);
  void writePlaces();
  // What is stored of the places of the batch's runs, into places_.
  void readPlaces(const std::vector<StoredRun>& runs);
  std::string folderKey(const std::string& folder) const;
  std::string stationKey() const;

  std::unique_ptr<DatabaseDialect> dialect_;
  ExportOptions options_;
  const Pseudonyms* pseudonyms_;
  std::vector<Table> batchTables_;  // runs, answers, unfinished, scores, key_events of a batch
  // What run_places holds of a place: the number of the run found there, and the facts of
  // its files.
  struct StoredPlace {
    std::string number;
    std::string facts;
  };
  std::map<std::string, StoredPlace> places_;      // a batch's places
  std::map<std::string, std::string> knownFacts_;  // the folder's stored runs -> facts
  bool readEveryRun_ = false;
  Table pendingPlaces_;                                        // places noted, not yet written
  std::map<std::string, std::set<std::string>> unfinishedOf_;  // folder key -> runs seen
  bool replaceAll_ = false;  // the second norms changed: every run is written again
  bool committed_ = false;
  DatabaseExportCounts counts_;
  std::vector<std::string> messages_;
};

// The tables of the database, with no rows: those of every database (emptyTables), the runs
// table with its number first.
std::vector<Table> databaseTables(const ExportOptions& options);
