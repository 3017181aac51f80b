/*
 * Fits the item columns to the number of items the runs really have. itemColumnsOf finds that
 * number per run or per study, and keepItemColumns cuts a runs table in memory down to it.
 * cutCsvFields makes the same kind of cut in CSV text that arrives in pieces, with CsvCutState
 * carrying the position from one piece to the next.
 */
#include "item_columns.h"

#include <algorithm>
#include <stdexcept>

int itemColumnsOf(const StudyRun& run) {
  if (run.items) return std::clamp(*run.items, 0, itemColumnSlots);
  int last = 0;
  // Runs to the end, because gaps are allowed: marks in slots 1 and 7 alone give 7.
  for (int slot = 1; slot <= itemColumnSlots; ++slot) {
    if (!run.marks[static_cast<std::size_t>(slot)].empty()) last = slot;
  }
  return last;
}

int itemColumnsOf(const Study& study) {
  int largest = 0;
  for (const StudyRun& run : study.runs) largest = std::max(largest, itemColumnsOf(run));
  return largest;
}

std::size_t firstItemColumn(const Table& runs) {
  for (std::size_t column = 0; column < runs.columns.size(); ++column) {
    if (runs.columns[column].name == "item_1") return column;
  }
  throw std::logic_error("the runs table has no item columns");
}

void keepItemColumns(Table& runs, int items) {
  // Expects an uncut table: the end of the item columns is reckoned from all the slots, not from
  // the columns present.
  const std::size_t first = firstItemColumn(runs);
  const std::size_t last = first + static_cast<std::size_t>(itemColumnSlots);
  const std::size_t keptEnd =
      first + static_cast<std::size_t>(std::clamp(items, 0, itemColumnSlots));
  if (keptEnd == last) return;
  runs.columns.erase(runs.columns.begin() + static_cast<std::ptrdiff_t>(keptEnd),
                     runs.columns.begin() + static_cast<std::ptrdiff_t>(last));
  // The rows still have the old width, so they are rebuilt cell by cell; with 36 items, the cells
  // of item_37 onwards are dropped.
  TableRows kept(runs.columns.size());
  for (const TableRows::Row row : runs.rows) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (column < keptEnd || column >= last) kept.add(row[column]);
    }
    kept.endRow();
  }
  runs.rows = std::move(kept);
}

void cutCsvFields(std::string_view text, std::size_t first, std::size_t last, CsvCutState& state,
                  std::string& kept) {
  for (const char c : text) {
    if (state.quoted) {
      // A doubled quote ends the quoting and begins it again: the field goes on either way.
      if (c == '"') state.quoted = false;
    } else if (c == '"') {
      state.quoted = true;
    } else if (c == ',') {
      // Cutting fields 2 to before 4 turns a,b,c,d,e into a,b,e.
      ++state.field;
      // The comma before a field is kept with the field; no line begins with a cut field.
      if (state.field < first || state.field >= last) kept += c;
      state.afterCr = false;
      continue;
    } else if (c == '\r') {
      kept += c;
      state.afterCr = true;
      continue;
    } else if (c == '\n' && state.afterCr) {
      kept += c;
      state.field = 0;
      state.afterCr = false;
      continue;
    }
    state.afterCr = false;
    if (state.field < first || state.field >= last) kept += c;
  }
}
