// The run from start-up to close-down: every phase once, in a fixed order.
#pragma once

#include "control/test_record.h"

// Runs the whole test and ends the process with exit status 0.
[[noreturn]] void runTest(TestRecord& record);

