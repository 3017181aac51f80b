// The screen that a resumed run opens with, after the banner: whose run goes on, its answer
// file, how many of the items were answered and when it stopped.
//
//   takeUpRun(record, name);
//   showResumeScreen(record);  // waits for ENTER; Esc or the break key leave the run as it was
//   goOnWithRun(record);
#pragma once

#include "record/run_record.h"

// Shows the screen and waits for a typed line (at a terminal in its own mode, otherwise from
// the standard input stream). An empty line, or any line without Esc or the break key, goes
// on; a line holding either, or the break key's signal, breaks the run off (exit status 255)
// before anything of it changes.
void showResumeScreen(const RunRecord& record);
