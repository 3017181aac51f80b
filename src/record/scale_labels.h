// The names of the 28 scale slots, as the profile, the checker and the exported tables show
// them: the sixteen primary scales A to Q4, the total X and the eleven scales T1 to T11.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "record/run_record.h"

inline constexpr std::array<std::string_view, maxScale + 1> scaleLabels = {
    "none", "A",  "B", "C",  "E",  "F",  "G",  "H",  "I",  "L",  "M",  "N",  "O",   "Q1", "Q2",
    "Q3",   "Q4", "X", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11"};

// The label of a scale slot 1 to 28; "none" for slot 0 and any number outside.
constexpr std::string_view scaleLabel(int scale) {
  return scale >= 0 && scale <= maxScale ? scaleLabels[static_cast<std::size_t>(scale)] : "none";
}
