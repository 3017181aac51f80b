// The three tables of an export (runs, answers, unfinished runs): their columns, described
// once for the CSV header, the codebook and the R and SPSS loaders, and their rows.
#pragma once

#include <string>
#include <vector>

#include "study/study.h"

enum class ColumnType {
  text,     // UTF-8 text
  integer,  // a whole number
  flag,     // 0 no, 1 yes
  time,     // ISO 8601 date and time with zone, as text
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
};

struct Table {
  std::string name;   // runs, answers, unfinished
  std::string title;  // Czech, for the codebook
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;  // one value per column, "" for none
};

// The runs table, the answers table and the unfinished table of a study.
std::vector<Table> exportTables(const Study& study, const std::string& station);

// The type's name in the codebook.
std::string typeName(ColumnType type);
