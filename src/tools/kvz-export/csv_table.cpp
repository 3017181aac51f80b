#include "csv_table.h"

namespace {

constexpr std::string_view csvLineEnd = "\r\n";

bool needsQuotes(std::string_view value) {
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

void appendCsvRows(std::string& text, const TableRows& rows) {
  for (const TableRows::Row row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += ',';
      appendCsvField(text, row[i]);
    }
    text.append(csvLineEnd);
  }
}

std::string csvText(const Table& table) {
  std::string text = csvHeader(table);
  appendCsvRows(text, table.rows);
  return text;
}
