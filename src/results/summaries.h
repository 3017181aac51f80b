// Summary figures over all answers: the "X" total, corrected times, total and speed class.
#pragma once

#include <array>

#include "record/run_record.h"

// "X" (slot 17) holds the points booked on it and, summed into it, those of "T1" to "T11"
// except "T4" (slot 21).
inline constexpr int xScale = 17;
inline constexpr std::array<int, 10> xTotalScales = {18, 19, 20, 22, 23, 24, 25, 26, 27, 28};

// The figures of a tally whose answers are all booked: "X", the corrected scale times, the total
// time, the average and the speed class.
void computeSummaries(ScoreTally& tally);
