// Waiting for the answer key of an item and timing it.
#pragma once

#include <cstdint>

#include "record/run_record.h"

// Reads keys until one of "1", "2" or "3" comes; every other key gets the retry line and the
// bell. On return `answer` is 1 to 3 and `itemSeconds[currentItem]` holds the time from the
// start of the wait to the valid key.
void captureAnswer(RunRecord& record);

// Counts from 1 up to `count` and does nothing else; no pause for 0 or less. The counter is
// volatile, so an optimised build performs every iteration.
void busyPause(std::int16_t count);
