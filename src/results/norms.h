// Conversion of the primary scales' raw scores into norm scores.
#pragma once

#include "control/test_record.h"

void convertToNorms(TestRecord& record);
