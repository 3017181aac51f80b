// The runs table's item columns (item_1 ... item_205, one per slot of the answer file) cut to
// the largest item count among the runs exported: a study of 36 items gets 36 columns in
// runs.csv, the statistics files and the workbook. The databases keep every column, since a
// later export may bring runs of more items.
//
//   int items = 0;
//   items = std::max(items, itemColumnsOf(batch));  // batch by batch, as the runs are read
//   keepItemColumns(runsTable, items);              // before the table is written
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "export_tables.h"
#include "study/study_runs.h"

// The item columns a run's row fills: its item count (journal, else kvz.cfg), without one its
// last slot that holds a mark; at most the answer file's item slots.
int itemColumnsOf(const StudyRun& run);
// The largest of them among the study's runs, 0 for none.
int itemColumnsOf(const Study& study);

// Where the item columns begin among the runs table's columns, and how many it has before
// they are cut.
std::size_t firstItemColumn(const Table& runs);
inline constexpr int itemColumnSlots = fullNameSlot - 1;

// Leaves the runs table (columns and rows) with item_1 ... item_`items` of its item columns.
void keepItemColumns(Table& runs, int items);

// The CSV text `text` (RFC 4180, CR LF line ends) with the fields from `first` (at least 1) to
// before `last` of every line left out, appended to `kept`; `state` carries a line cut at the
// end of `text` on to the next piece.
struct CsvCutState {
  std::size_t field = 0;  // the field being read in the current line
  bool quoted = false;    // inside a quoted field
  bool afterCr = false;   // the last character was a CR outside quotes
};
void cutCsvFields(std::string_view text, std::size_t first, std::size_t last, CsvCutState& state,
                  std::string& kept);
