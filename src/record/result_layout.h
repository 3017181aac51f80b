// The four result files: each one line of values, every value followed by ", ", the line
// ended with CR LF. Texts are stored as the record holds them (Kamenický).
//
//   answer file (.s%)  marks of items 1-205; name, gender text, age text, date and code in
//                      slots 206-210 (items 206-208 write their marks over them); then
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

inline constexpr std::string_view placeholderWord = "nazdar";
inline constexpr int placeholderRepeats = maxItems;
