// The run from start-up to close-down: every phase once, in a fixed order.
#pragma once

#include "record/run_record.h"

// Runs the whole test and ends the process with exit status 0.
[[noreturn]] void runQuestionnaire(RunRecord& record);
