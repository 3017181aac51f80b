// Going on with a run that stopped before its end (broken off, killed, failed after the last
// item), from its journal in the working folder.
//
//   kvz --resume               listUnfinishedRuns()
//   kvz --resume AbcFgh.s%1    takeUpRun(record, "AbcFgh.s%1"), the resume screen,
//                              goOnWithRun(record), then the run goes on
#pragma once

#include <string_view>

#include "record/run_record.h"

// Exit status when a run cannot be taken up again.
inline constexpr int resumeRefusedStatus = 1;

// Lists the unfinished runs of the working folder on the standard output stream, one line
// each (answer file, name, items answered of the item count, time of the last line, how it
// ended), and ends the process with status 0.
[[noreturn]] void listUnfinishedRuns();

// Restores into `record` (its configuration read) the run whose answer file or journal is
// `name`: the registration, the answers and their times, when it stopped, and opens and locks
// its journal, writing nothing into it yet. Refuses with one line on the standard error stream
// and resumeRefusedStatus when the run is unknown, complete, still going, unreadable, or made
// with other files.
void takeUpRun(RunRecord& record, std::string_view name);

// The run taken up goes on: a line that a crash cut off leaves its journal, and the resume
// line is written (journal.h's resumeJournal).
void goOnWithRun(RunRecord& record);
