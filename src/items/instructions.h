// The instruction screen.
#pragma once

#include "record/run_record.h"

// The first 18 lines of the instruction file, then the ready prompt; any typed line goes on.
void showInstructions(const RunRecord& record);
