// A study exported into a PostgreSQL database that the stations of a lab share: the tables,
// views, columns and codebook of every database kvz-export writes (database_export). Stations
// exporting at the same time, also the same folder, meet in the database: a run that another
// export stores first is left to it (INSERT ... ON CONFLICT), its row locked while one export
// looks at it. One export is one transaction: it is there whole or not at all.
//
// Every export holds an advisory lock of the schema shared, so that the tables never change
// under it; one that finds them to make, to bring up to date or to take over from an earlier
// version holds it exclusive and does so in its own transaction. A database of a newer schema
// than this program knows is refused.
//
//   PostgresqlExport database("host=db.lab dbname=study", options, nullptr);  // begins
//   ... as DatabaseExport ...
//   database.commit();
#pragma once

#include <string>

#include "database_export.h"
#include "postgresql_connection.h"  // PostgresqlError

class PostgresqlExport : public DatabaseExport {
 public:
  // Connects, makes or updates the schema, and begins the export's transaction; throws
  // PostgresqlError naming the connection without its password. What was not committed is
  // rolled back.
  PostgresqlExport(const std::string& connection, const ExportOptions& options,
                   const Pseudonyms* pseudonyms);
};
