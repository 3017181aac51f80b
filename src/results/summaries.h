// Summary figures over all answers: the "X" total, corrected times, total and speed class.
#pragma once

#include "record/run_record.h"

void computeSummaries(RunRecord& record);
