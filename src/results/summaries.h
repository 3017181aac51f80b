// Summary figures over all answers: the "X" total, corrected times, total and speed class.
#pragma once

#include "record/run_record.h"

// The figures of a tally whose answers are all booked: "X", the corrected scale times, the total
// time, the average and the speed class.
void computeSummaries(ScoreTally& tally);
