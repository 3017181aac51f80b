// The run from start-up to close-down: every phase once, in a fixed order.
#pragma once

#include <string_view>

#include "record/run_record.h"

// Runs the whole test and ends the process with exit status 0.
[[noreturn]] void runQuestionnaire(RunRecord& record);

// Goes on with the run `name` of the working folder (kvz --resume NAME) from where it stopped,
// and ends the process as runQuestionnaire does; refuses a run that cannot go on (exit 1).
[[noreturn]] void resumeQuestionnaire(RunRecord& record, std::string_view name);
