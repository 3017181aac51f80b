// A table of an export as every output sees it: its columns, each described with its type,
// its labelled values and where its value comes from, and its rows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "table_rows.h"

enum class ColumnType {
  text,     // UTF-8 text
  integer,  // a whole number
  flag,     // 0 no, 1 yes
  time,     // ISO 8601 date and time with zone, as text
  number,   // a decimal number, with a point (the item analysis's statistics)
};

struct ValueLabel {
  std::string value;
  std::string label;  // Czech
};

struct Column {
  std::string name;
  std::string label;  // Czech
  ColumnType type = ColumnType::text;
  std::string unit;                // "s", "ms", "" for none
  std::vector<ValueLabel> values;  // the allowed values with their labels, if a closed set
  std::string allowed;             // the allowed values in words, where not a closed set
  std::string source;              // where the value comes from
  bool ordered = false;            // the closed set's values are in order (ordinal, not nominal)
};

struct Table {
  std::string name;   // runs, answers, unfinished
  std::string title;  // Czech, for the codebook
  std::vector<Column> columns;
  TableRows rows;  // one value per column, "" for none
};

// A table of these columns with no rows yet; its rows have the width of its columns.
inline Table tableWith(std::string name, std::string title, std::vector<Column> columns) {
  TableRows rows(columns.size());
  return {std::move(name), std::move(title), std::move(columns), std::move(rows)};
}
