// The four result files: each one line of values, every value followed by ", ", the line
// ended with CR LF. Texts are stored as the record holds them (Kamenický).
//
//   answer file (.s%)  marks of items 1-205; name, gender text, age text, date and code in
//                      slots 206-210 (items 206-210 write their marks over them); then
//                      " ", 2, biologist, speed class, "", total seconds
//   score files (.v%, .h%), time file (.c%)
//                      28 values of scales 1-28; then code, "", gender text, age text, 2,
//                      biologist, speed class, "", total seconds
//
// Until the run writes its answers, the answer file holds the placeholder that reserved its
// name: the word "nazdar" 210 times, without a line end.
#pragma once

#include <string_view>

#include "record/run_record.h"

inline constexpr std::string_view resultSeparator = ", ";
// The values that every run writes alike: the blank after the answer file's slots, and the 2
// before the biologist reply.
inline constexpr std::string_view blankValue = " ";
inline constexpr std::string_view constantValue = "2";

// The values of each file, counted from the start of its line (0-based), for the readers.
namespace AnswerFileValue {
inline constexpr int firstMark = 0;            // slot 1
inline constexpr int name = fullNameSlot - 1;  // slots 206-210
inline constexpr int genderText = genderSlot - 1;
inline constexpr int ageText = ageSlot - 1;
inline constexpr int date = dateSlot - 1;
inline constexpr int code = fileCodeSlot - 1;
inline constexpr int blank = maxItems;  // then the closing values
inline constexpr int constant = maxItems + 1;
inline constexpr int biologist = maxItems + 2;
inline constexpr int speedClass = maxItems + 3;
inline constexpr int empty = maxItems + 4;
inline constexpr int totalSeconds = maxItems + 5;
inline constexpr int count = maxItems + 6;
// Values after the code: they hold no free text.
inline constexpr int afterCode = count - code - 1;
}  // namespace AnswerFileValue

namespace ScaleFileValue {
inline constexpr int firstScale = 0;  // scale 1
inline constexpr int code = maxScale;
inline constexpr int empty = maxScale + 1;
inline constexpr int genderText = maxScale + 2;
inline constexpr int ageText = maxScale + 3;
inline constexpr int constant = maxScale + 4;
inline constexpr int biologist = maxScale + 5;
inline constexpr int speedClass = maxScale + 6;
inline constexpr int secondEmpty = maxScale + 7;
inline constexpr int totalSeconds = maxScale + 8;
inline constexpr int count = maxScale + 9;
// Values after the code, the one free text of these files.
inline constexpr int afterCode = count - code - 1;
}  // namespace ScaleFileValue

// The line end of every result file.
inline constexpr std::string_view resultLineEnd = "\r\n";

inline constexpr std::string_view placeholderWord = "nazdar";
inline constexpr int placeholderRepeats = maxItems;

// Whether the bytes are the placeholder that reserves an answer file's name, or the start of
// one cut short.
constexpr bool isAnswerFilePlaceholder(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > placeholderWord.size() * placeholderRepeats) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != placeholderWord[i % placeholderWord.size()]) return false;
  }
  return true;
}
