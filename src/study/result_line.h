// A one-line result file taken apart into its values (record/result_layout.h), and the
// Kamenický text of the files turned into UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One value and the 1-based column where it starts.
struct ResultValue {
  std::string text;  // Kamenický bytes as stored
  int column = 1;
};

struct ResultLine {
  std::vector<ResultValue> values;
  std::string fault;  // why the bytes are no result line ("" when they are one)
  int faultColumn = 0;
};

// Splits the bytes at every ", "; the line must end with ", " and CR LF.
ResultLine splitResultLine(std::string_view bytes);

// The values from `first` to `last` (inclusive), joined again with ", ".
std::string joinedValues(const ResultLine& line, std::size_t first, std::size_t last);

// Whether the bytes are the placeholder that reserves an answer file's name, or the start of
// one cut short.
bool isPlaceholder(std::string_view bytes);

// The UTF-8 form of Kamenický text.
std::string utf8Of(std::string_view kamenickyText);
