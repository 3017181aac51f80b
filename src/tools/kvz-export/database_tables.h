// What every database kvz-export writes shares: the set of its tables (the tables of
// export_tables with the runs table's database columns) and the answer files a folder holds
// now (the runs that are not missing). A run's content digest comes with it from the study
// reader (databaseReading).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "export_tables.h"
#include "pseudonyms.h"

// What an export into a database did, for the summary line.
struct DatabaseExportCounts {
  int added = 0, replaced = 0, unchanged = 0, missing = 0;
};

// What a database needs of a study's reading: the runs' content digests, key lines and the
// facts of their files.
inline const StudyReading databaseReading{true, true, true, nullptr};

// The tables of the database, with no rows, in the order they are written: runs (with digest
// and missing), scores, answers, key_events, unfinished.
std::vector<Table> emptyTables(const ExportOptions& options);

// A folder as the rows name it: its path, or its pseudonym under the station's name.
std::string storedFolderOf(const std::string& folder, const std::string& station,
                           const Pseudonyms* pseudonyms);

// A run as a database stores it: its place (station, folder and answer file name as the rows
// of run_places name them), its identity and files' digest, and its content digest; under
// pseudonyms the place is made of pseudonyms and the digests are keyed (a plain digest of files
// that hold a name would let anyone confirm a guessed name).
struct StoredRun {
  std::vector<std::string> place;  // station, folder, run
  std::string identity, filesDigest, digest;
  std::string fileFacts;  // of the files at the place, as read
  bool hasRunId = false;  // the identity is the journal's run id
};
StoredRun storedRunOf(const StudyRun& run, const std::string& station,
                      const Pseudonyms* pseudonyms);

// The answer files (complete or not) that are in the folder now, as the rows name them: by
// name, or by their pseudonyms under the station's name.
std::set<std::string> answerFilesIn(const std::string& folder, const std::string& station,
                                    const Pseudonyms* pseudonyms);
