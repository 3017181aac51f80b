/*
 * Builds CSV text by appending to a string: csvHeader gives the first line and appendCsvRows the
 * lines after it, both passing values through appendCsvField, which decides on the quotes.
 * CsvExport calls the two apart, so that rows can come in batches; csvText joins them for a table
 * held whole.
 */
#include "csv_table.h"

namespace {

constexpr std::string_view csvLineEnd = "\r\n";

bool needsQuotes(std::string_view value) {
  // front() and back() below need at least one character; an empty value is written as an empty
  // field without quotes.
  if (value.empty()) return false;
  if (value.front() == ' ' || value.back() == ' ' || value.front() == '\t' ||
      value.back() == '\t') {
    return true;
  }
  for (const char c : value) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

}  // namespace

bool takesApostrophe(std::string_view value) {
  if (value.empty()) return false;
  const char first = value.front();
  return first == '=' || first == '+' || first == '-' || first == '@' || first == '\'' ||
         first == '\t' || first == '\r';
}

bool mayTakeApostrophe(const Column& column) {
  return column.type == ColumnType::text;
}

void appendCsvField(std::string& text, std::string_view value) {
  if (!needsQuotes(value)) {
    text.append(value);
    return;
  }
  text += '"';
  for (const char c : value) {
    if (c == '"') text += '"';
    text += c;
  }
  text += '"';
}

std::string csvHeader(const Table& table) {
  std::string text;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) text += ',';
    appendCsvField(text, table.columns[i].name);
  }
  text.append(csvLineEnd);
  return text;
}

void appendCsvRows(std::string& text, const TableRows& rows, const std::vector<Column>& columns) {
  std::string guarded;
  for (const TableRows::Row row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += ',';
      if (i < columns.size() && mayTakeApostrophe(columns[i]) && takesApostrophe(row[i])) {
        // The apostrophe goes in before the quoting and so stands inside the quotes: the text =1,5
        // is written as "'=1,5". The column's type decides too, so -5 in an integer column stays
        // -5.
        guarded.assign(1, '\'');
        guarded.append(row[i]);
        appendCsvField(text, guarded);
      } else {
        appendCsvField(text, row[i]);
      }
    }
    text.append(csvLineEnd);
  }
}

std::string csvText(const Table& table) {
  std::string text = csvHeader(table);
  appendCsvRows(text, table.rows, table.columns);
  return text;
}
