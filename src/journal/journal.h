// The run journal (record/journal_layout.h): the events of a run, written as they happen.
//
//   startJournalClocks(record);          // first thing: the run's start time
//   noteRunStart(record);                // once kvz.cfg is read: the start line
//   noteReply(record, JournalQuestion::surname, reply);
//   if (!createJournal(record)) { /* STEM.j%G is taken */ }
//   noteShown(record, start);            // the item is on the screen; made durable
//   noteKey(record, key, ...);           // written at once
//
// Until createJournal, lines are kept in the record; from then on each is written at once
// with write(2), and the last line (complete, failed, broken-off) is written when the run
// ends, however it ends, unless it crashes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "record/run_record.h"

// Reads the clocks that every line's time is counted from.
void startJournalClocks(RunRecord& record);

// The start line: the configuration, the working folder, the digest of kvz.cfg, and the
// run's new run id (into the record).
void noteRunStart(RunRecord& record);

// A registration reply as stored, with the bytes it was typed as.
void noteReply(RunRecord& record, std::string_view question, std::string_view reply);

// Creates the journal beside the reserved answer file (record.answerFileName) with the lines
// kept so far; false, with nothing created, when its name is taken. The last line of the run
// is registered with the end of the run from here on.
bool createJournal(RunRecord& record);

// Goes on with the journal that openJournalToGoOn opened for the run restored in `record`:
// the last line of the run is registered with its end, and a resume line says where the run
// takes up again, made durable at once.
void resumeJournal(RunRecord& record);

// The journal holds the start and the whole registration: a run that ends early from here on
// tells how to go on with it.
void offerRunForResume();

// Makes every line written so far durable.
void makeJournalDurable();

// The four result files are in place: their names and digests, made durable at once, so that
// the run counts as complete however the final screen is left.
void noteResultFiles(const RunRecord& record);

// A file of the test, with the digest of its content, when it is first opened.
void noteFileOpened(const RunRecord& record, std::string_view role, std::string_view name);

// The current item is on the screen; `start` is the reading its time starts from. The lines
// written so far, the key of the item before included, are made durable.
void noteShown(RunRecord& record, const WallTime& start);

// A key read for the current item, at once.
// `itemSeconds` is the item time that the result files count.
void noteKey(const RunRecord& record, int key, bool accepted, const WallTime& start,
             const WallTime& keyTime, std::int32_t itemSeconds);
