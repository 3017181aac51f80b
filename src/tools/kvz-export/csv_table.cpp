#include "csv_table.h"

namespace {

constexpr std::string_view csvLineEnd = "\r\n";

void appendRow(std::string& text, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    text += csvField(values[i]);
  }
  text += csvLineEnd;
}

}  // namespace

std::string csvField(std::string_view value) {
  const bool quoted = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!value.empty() && (value.front() == ' ' || value.back() == ' ' ||
                                          value.front() == '\t' || value.back() == '\t'));
  if (!quoted) return std::string(value);
  std::string field = "\"";
  for (char c : value) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

std::string csvText(const Table& table) {
  std::string text;
  std::vector<std::string> names;
  for (const Column& column : table.columns) names.push_back(column.name);
  appendRow(text, names);
  for (const std::vector<std::string>& row : table.rows) appendRow(text, row);
  return text;
}
