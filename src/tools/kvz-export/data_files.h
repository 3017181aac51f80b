// The files an analyst opens at once, without running a loader first: the runs table as an
// SPSS system file (--sav) and as a Stata file (--dta), and every table with the codebook as an
// Excel workbook (--xlsx). They hold the same columns and values as the CSV tables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "export_tables.h"
#include "spooled_table.h"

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
// answers and unfinished), spooled beside the first file asked for as the study is read, so
// that the export holds none of them in memory.
struct DataFileRows {
  std::vector<std::unique_ptr<SpooledTable>> tables;  // as exportTables gives them; null if unused
  std::vector<Table> described;                       // every table's columns, for the codebook
  int items = 0;                                      // the largest item count among the runs added
};

// Tables of the described columns (runs, answers, unfinished, the pseudonyms' columns in
// place) with no rows; "" in `fault`, else why the spool cannot be made.
DataFileRows beginDataFileRows(const std::vector<Table>& described, const DataFiles& files,
                               std::string& fault);
// A batch's tables (as exportTables gives them, pseudonyms in place) of runs of up to `items`
// items; "" on success, else why not.
std::string addDataFileRows(DataFileRows& rows, const std::vector<Table>& batch, int items);

// Writes every file asked for from the spooled rows; "" on success, else why not.
std::string writeDataFiles(DataFileRows& rows, const DataFiles& files);
