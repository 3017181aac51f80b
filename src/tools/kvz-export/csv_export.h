// A study exported into a folder of CSV files as it is read, a batch of runs at a time, so that
// a study of any size needs the memory of one batch: runs.csv, answers.csv and unfinished.csv
// grow under temporary names; at the end runs.csv loses the item columns beyond the largest
// item count of its runs, the codebook and the R and SPSS loaders are written and every file
// is renamed into place, so that a reader never finds a file half written.
//
//   CsvExport csv("/data/export", options, nullptr);  // throws ExportFileError
//   readStudy(folders, nullptr, [&](Study& batch) { csv.addRuns(batch); });
//   csv.finish();
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "export_tables.h"
#include "loaders.h"
#include "pseudonyms.h"

// A file of the export that cannot be written, named in the message.
class ExportFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CsvExport {
 public:
  // Begins the table files in `folder` (created if needed).
  CsvExport(const std::filesystem::path& folder, const ExportOptions& options,
            const Pseudonyms* pseudonyms);
  ~CsvExport();  // removes the temporary files of an export not finished
  CsvExport(const CsvExport&) = delete;
  CsvExport& operator=(const CsvExport&) = delete;

  void addRuns(const Study& batch);
  // Writes the codebook and loaders and puts every file in place.
  void finish();

 private:
  static constexpr std::size_t tableCount = 3;  // runs, answers, unfinished

  struct TableFile {
    std::string name;  // runs.csv, ...
    std::filesystem::path temporary;
    std::ofstream stream;
    std::string pending;  // text not yet written
  };

  void write(TableFile& file, bool all);
  void cutItemColumns();

  std::filesystem::path folder_;
  ExportOptions options_;
  const Pseudonyms* pseudonyms_;
  std::vector<Table> described_;    // the tables' columns, with no rows
  std::vector<Table> batchTables_;  // the rows of the batch being written
  std::array<TableFile, tableCount> files_;
  std::vector<ColumnWidths> widths_;  // of every table's columns, for the SPSS loader
  int items_ = 0;                     // the largest item count among the runs written
  bool finished_ = false;
};
