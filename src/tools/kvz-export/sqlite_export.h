// A study exported into an SQLite database that grows run by run (database_export): one file,
// written by one export at a time, which holds it from the start of the export to its commit.
//
//   SqliteExport database("study.sqlite", options, nullptr);  // begins the transaction
//   ... as DatabaseExport ...
//   database.commit();
#pragma once

#include <string>

#include "database_export.h"
#include "sqlite_database.h"  // SqliteError

class SqliteExport : public DatabaseExport {
 public:
  // Opens or creates the database, makes its tables and begins the transaction; throws
  // SqliteError naming the file.
  SqliteExport(const std::string& file, const ExportOptions& options, const Pseudonyms* pseudonyms);
};
