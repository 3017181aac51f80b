// A table's rows held in a spool file beside an output instead of in memory, for the writers
// that need to know every row before they write the first (the SPSS and Stata files need the
// row count, the value ranges and the widths; the workbook's sheets their column widths): the
// rows go to the file batch by batch as the study is read, what the writers need is counted
// as they go, and the rows are read back in order, one at a time, or in stretches of about a
// mebibyte from several threads at once.
//
//   SpooledTable runs(describedRuns, "/data/out");   // runs.fault() says why not
//   runs.add(batchTables[0].rows);                   // batch by batch
//   runs.rewind();
//   TableRows row(runs.described().columns.size());
//   while (runs.next(row)) write(row[0]);
//   for (const SpooledTable::Stretch& stretch : runs.stretches()) {
//     runs.valuesOf(stretch, values, ends);     // on any thread
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export_tables.h"
#include "tools/common/spool_file.h"

// Whether a text fits into an Excel cell: at most 32,767 characters, which Excel counts as
// UTF-8's lead bytes.
bool fitsInACell(std::string_view text);

// What the rows of one column hold, counted as they are added.
struct ColumnRange {
  std::size_t bytes = 0;       // of the longest value
  std::size_t characters = 0;  // of the longest value, in UTF-8 characters
  bool times = true;           // every value that is not empty is a time (a time column's)
  bool wholeNumbers = true;    // every value that is not empty is a whole number (integer, flag)
  bool fitsACell = true;       // no value is over the 32,767 characters an Excel cell holds
  std::optional<long long> lowest, highest;  // of the whole numbers
};

class SpooledTable {
 public:
  // Rows that follow one another in the spool, all of one part: about a mebibyte of values,
  // reckoning 30 bytes more for each value that is not empty (as much as a sheet's cell adds).
  struct Stretch {
    std::uint64_t offset = 0;  // of its first row in the spool
    std::uint64_t bytes = 0;   // in the spool
    std::size_t firstRow = 0;  // the table's row number of its first row, from 0
    std::size_t rows = 0;
  };

  // The rows of the table `described` (its columns; rows it has are added), spooled in
  // `folder`; the ranges are counted over every row and over each part of `rowsPerPart` rows.
  SpooledTable(Table described, const std::filesystem::path& folder,
               std::size_t rowsPerPart = std::numeric_limits<std::size_t>::max());

  // The columns, with no rows.
  const Table& described() const { return described_; }
  // "" while the spool file can be made, written and read, else why not.
  const std::string& fault() const { return spool_->fault(); }

  // Rows of the described table's width before any column was left out.
  void add(const TableRows& rows);
  std::size_t size() const { return rows_; }
  // The bytes of every value added, and the count of values.
  std::size_t valueBytes() const { return valueBytes_; }
  std::size_t valueCount() const { return valueCount_; }
  const std::vector<ColumnRange>& ranges() const { return ranges_; }
  std::size_t rowsPerPart() const { return rowsPerPart_; }
  // The ranges of rows [part * rowsPerPart, (part + 1) * rowsPerPart).
  const std::vector<ColumnRange>& partRanges(std::size_t part) const { return parts_[part]; }

  // Leaves the columns [first, last) out of the description, the ranges and every row read
  // back; once, after the last row is added.
  void dropColumns(std::size_t first, std::size_t last);

  // Back to the first row.
  void rewind();
  // The next row into `row` (emptied first, of the described width); false after the last.
  bool next(TableRows& row);

  // Every row in stretches, in order; a part's rows begin a stretch.
  const std::vector<Stretch>& stretches() const { return stretches_; }
  // The values of a stretch's rows (of the described width), after rewind and from any thread:
  // one after another into `values`, and where each ends into `ends` (both emptied first).
  // 0, or the error number of why they could not be read (for faultOf).
  int valuesOf(const Stretch& stretch, std::string& values, std::vector<std::uint32_t>& ends) const;
  // Why a stretch could not be read, naming the spool's folder.
  std::string faultOf(int error) const { return spool_->faultOf(error); }

 private:
  bool fill();

  Table described_;
  std::vector<ColumnType> types_;  // of the columns as added
  std::unique_ptr<SpoolFile> spool_;
  std::size_t rowsPerPart_;
  std::size_t rows_ = 0;
  std::size_t valueBytes_ = 0, valueCount_ = 0;
  std::vector<ColumnRange> ranges_;
  std::vector<std::vector<ColumnRange>> parts_;
  std::size_t dropFirst_ = 0, dropLast_ = 0;  // the columns left out, as added
  std::vector<Stretch> stretches_;
  std::uint64_t spooled_ = 0;      // the bytes handed to the spool
  std::size_t stretchWeight_ = 0;  // of the latest stretch, as its size is reckoned
  std::string encoded_;            // a batch's rows on their way to the spool
  std::string read_;               // bytes read back, not yet taken
  std::size_t readAt_ = 0;
  std::size_t rowsRead_ = 0;
};
