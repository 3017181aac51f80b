// The four result files of a run read back by their layout (record/result_layout.h).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/run_record.h"
#include "study/result_line.h"

// A fault at a column of a result file's line.
struct ResultFault {
  int column = 0;
  std::string message;
};

// The closing values that every result file ends with.
struct ClosingValues {
  int biologist = 0;
  int speedClass = 0;
  int totalSeconds = 0;

  friend bool operator==(const ClosingValues&, const ClosingValues&) = default;
};

// A raw score, norm score or time file.
struct ScaleFile {
  std::array<int, maxScale + 1> values{};   // scales 1 to 28
  std::array<int, maxScale + 1> columns{};  // where each value starts
  std::string code, genderText, ageText;    // Kamenický
  ClosingValues closing;
};

// The answer file, its values split by the fixed counts from both ends. A name, date or code
// holding ", " gives more values than the layout has: then `extraValues` counts them, and the
// texts come from splitting the middle at the gender and age texts of the score files.
struct AnswerFile {
  std::array<std::string, maxItems + 1> slots;  // slots 1 to 210 (Kamenický)
  std::array<int, maxItems + 1> columns{};      // where each slot starts
  std::string name, genderText, ageText, date, code;
  ClosingValues closing;
  int extraValues = 0;
  bool splitAmbiguous = false;  // the middle could be split in more than one way
};

std::optional<ScaleFile> readScaleFile(std::string_view bytes, ResultFault& fault);

// `code`, `genderText` and `ageText` come from the raw score file: they tell where the texts
// of a line with extra values lie.
std::optional<AnswerFile> readAnswerFile(std::string_view bytes, const ScaleFile& scores,
                                         ResultFault& fault);
