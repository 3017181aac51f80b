// Summary figures over all answers: the "X" total, corrected times, total and speed class.
#pragma once

#include "control/test_record.h"

void computeSummaries(TestRecord& record);
