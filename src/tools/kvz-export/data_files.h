// The files an analyst opens at once, without running a loader first: the runs table as an
// SPSS system file (--sav) and as a Stata file (--dta), and every table with the codebook as an
// Excel workbook (--xlsx). They hold the same columns and values as the CSV tables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "export_tables.h"
#include "spooled_table.h"
#include "spooling_thread.h"

struct DataFiles {
  std::string sav;   // --sav FILE, "" for none
  std::string dta;   // --dta FILE, "" for none
  std::string xlsx;  // --xlsx FILE, "" for none
};

// Whether any of the files is asked for.
bool anyDataFile(const DataFiles& files);

// "" when every file asked for can be made, else why not (naming the file).
std::string checkDataFiles(const DataFiles& files);

// The rows of the tables the files are made of (runs for --sav and --dta, with --xlsx also
// answers and unfinished), spooled beside the first file asked for as the study is read (each
// table on a thread of its own), so that the export holds none of them in memory.
struct DataFileRows {
  std::vector<std::unique_ptr<SpoolingThread>> tables;  // as exportTables gives them; null if
                                                        // unused
  std::vector<Table> described;                         // every table's columns, for the codebook
  std::vector<Table> batch;  // the latest batch's tables, kept for the room their rows grew
  int items = 0;             // the largest item count among the runs added
};

// Tables of the described columns (runs, answers, unfinished, the pseudonyms' columns in
// place) with no rows; "" in `fault`, else why the spool cannot be made.
DataFileRows beginDataFileRows(const std::vector<Table>& described, const DataFiles& files,
                               std::string& fault);
// The rows of rows.batch (as addExportRows gives them, pseudonyms in place) of runs of up to
// `items` items, taken out of it; "" on success, else why not.
std::string addDataFileRows(DataFileRows& rows, int items);

// Writes every file asked for from the spooled rows; "" on success, else why not.
std::string writeDataFiles(DataFileRows& rows, const DataFiles& files);
