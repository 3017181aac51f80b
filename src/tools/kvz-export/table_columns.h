// What a table of an export is built from: a list of columns, each with how it gets its value
// from what a row is made of (a run, an item of a run, an item file's statistics, ...), so
// that the header, the codebook, the loaders, the database's columns and the rows all come
// from this one list and cannot disagree; with the column builders and the labelled values
// that more than one table has.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "record/norms_layout.h"
#include "record/run_record.h"
#include "record/scale_labels.h"
#include "table.h"
#include "table_rows.h"

template <typename Source>
struct ColumnOf {
  Column column;
  std::function<void(TableRows&, const Source&)> value;
};

template <typename Source>
struct TableOf {
  std::string name, title;
  std::vector<ColumnOf<Source>> columns;
};

// The table's columns, with no rows yet.
template <typename Source>
Table columnsOf(const TableOf<Source>& table) {
  std::vector<Column> columns;
  for (const ColumnOf<Source>& column : table.columns) columns.push_back(column.column);
  return tableWith(table.name, table.title, std::move(columns));
}

// One row: a value from each column.
template <typename Source>
void addRow(TableRows& rows, const TableOf<Source>& table, const Source& source) {
  for (const ColumnOf<Source>& column : table.columns) column.value(rows, source);
  rows.endRow();
}

inline Column text(std::string name, std::string label, std::string source) {
  return {std::move(name), std::move(label), ColumnType::text, "", {}, "", std::move(source)};
}
inline Column integer(std::string name, std::string label, std::string unit, std::string source,
                      std::vector<ValueLabel> values = {}, std::string allowed = "") {
  return {std::move(name),   std::move(label),   ColumnType::integer, std::move(unit),
          std::move(values), std::move(allowed), std::move(source)};
}

inline const std::vector<ValueLabel> genderValues = {{"1", "muž"}, {"2", "žena"}};

inline std::vector<ValueLabel> ageGroupValues() {
  std::vector<ValueLabel> values;
  int lower = 0;
  for (int group = 1; group <= ageGroupsPerGender; ++group) {
    std::string label;
    if (group == 1) {
      label = "do " + std::to_string(ageGroupLimits[0]) + " let";
    } else if (group == ageGroupsPerGender) {
      label = std::to_string(lower) + " let a více";
    } else {
      label = std::to_string(lower) + "–" + std::to_string(ageGroupLimits[group - 1]) + " let";
    }
    if (group < ageGroupsPerGender) lower = ageGroupLimits[group - 1] + 1;
    values.push_back({std::to_string(group), label});
  }
  return values;
}

inline std::vector<ValueLabel> scaleValues() {
  std::vector<ValueLabel> values = {{"0", "žádná škála (číslo mimo 0–28)"}};
  for (int scale = 1; scale <= maxScale; ++scale) {
    values.push_back({std::to_string(scale), std::string(scaleLabel(scale))});
  }
  return values;
}
