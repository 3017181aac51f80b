// What every database kvz-export writes shares: the set of its tables (the tables of
// export_tables with the runs table's database columns), the content a run's digest is taken
// of, and the answer files a folder holds now (the runs that are not missing).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "export_tables.h"

// The tables of the database, with no rows, in the order they are written: runs (with digest
// and missing), scores, answers, key_events, unfinished.
std::vector<Table> emptyTables(const ExportOptions& options);

// The content of a run's four result files and its journal, each after its extension and
// length, so that moving bytes from one file to another changes the digest too.
std::string runContent(const std::string& folder, const std::string& run);

// The answer files (complete or not) that are in the folder now.
std::set<std::string> answerFilesIn(const std::string& folder);
