// The files an analyst opens at once, without running a loader first: the runs table as an
// SPSS system file (--sav) and as a Stata file (--dta), and every table with the codebook as an
// Excel workbook (--xlsx). They hold the same columns and values as the CSV tables.
#pragma once

#include <string>
#include <vector>

#include "export_tables.h"

struct DataFiles {
  std::string sav;   // --sav FILE, "" for none
  std::string dta;   // --dta FILE, "" for none
  std::string xlsx;  // --xlsx FILE, "" for none
};

// Whether any of the files is asked for.
bool anyDataFile(const DataFiles& files);

// "" when every file asked for can be made, else why not (naming the file).
std::string checkDataFiles(const DataFiles& files);

// Writes every file asked for from the tables (runs, answers, unfinished: as exportTables gives
// them, with the pseudonyms already in place); "" on success, else why not.
std::string writeDataFiles(const std::vector<Table>& tables, const DataFiles& files);
