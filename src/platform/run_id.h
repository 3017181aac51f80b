// A run's own identity: 128 random bits from the kernel's random source, written as 32
// lower-case hex digits. Two runs never share one; a copy of a run's files keeps it.
//
//   record.journal.runId = newRunId();  // ends the run when the kernel gives no random bytes
#pragma once

#include "platform/text.h"

using RunId = FixedText<32>;

// A new run id. The kernel's random source (getrandom) waits until it is seeded; a source that
// fails for good ends the run (code 162).
RunId newRunId();
