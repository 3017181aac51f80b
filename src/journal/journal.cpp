/*
 * Writes the run's journal, one line for each event. Lines made before the journal file exists are
 * kept in the record and become the file's first content in createJournal. startJournalClocks has
 * to run first, because elapsed times count from its reading. createJournal and resumeJournal also
 * register the hook that writes the last line, which works from names and a start time copied at
 * that moment. The functions that append directly, without emit, need the journal to be open
 * already.
 */
#include "journal/journal.h"

#include "platform/digest.h"
#include "platform/journal_file.h"
#include "platform/numbers.h"
#include "platform/run_end.h"
#include "platform/run_id.h"
#include "platform/standard_input.h"
#include "platform/working_folder.h"
#include "record/journal_layout.h"
#include "record/journal_line.h"
#include "record/result_file_name.h"

namespace {

// What the last line needs, copied when the journal is created: the record may be in the
// middle of a change when a signal ends the run.
struct LastLineData {
  std::int64_t startMilliseconds = 0;
  Text255 resultFiles[4];  // the four result-file names as on disk
};
// Held outside the record because the hook is handed nothing but the RunEnd.
LastLineData lastLine;

// Elapsed time comes from the monotonic clock, so setting the wall clock during a run does not
// bend it: a start at 5000 and a reading of 12500 give 7500.
void begin(JournalLine& line, const RunRecord& record, const WallTime& time,
           std::string_view event) {
  beginJournalLine(line, time, monotonicMillisecondsNow() - record.journal.startMilliseconds,
                   event);
}

// Writes the line, or keeps it in the record until the journal file exists. A line that does
// not fit in what is kept is lost; registration makes far fewer.
void emit(RunRecord& record, const JournalLine& line) {
  if (journalIsOpen()) {
    appendToJournal(journalLineText(line));
    return;
  }
  JournalState& journal = record.journal;
  const std::string_view text = journalLineText(line);
  // A line is kept whole or not at all, so the kept text never ends in half a line.
  if (journal.pendingLength + static_cast<int>(text.size()) > journalPendingCapacity) return;
  text.copy(journal.pending.data() + journal.pendingLength, text.size());
  journal.pendingLength += static_cast<int>(text.size());
}

void writeLastLine(const RunEnd& end) {
  if (end.kind == RunEnd::Kind::crashed) return;  // a crash leaves the journal without one
  JournalLine line;
  const WallTime now = wallTimeNowInLastZone();
  const std::int64_t milliseconds = monotonicMillisecondsNow() - lastLine.startMilliseconds;
  // `complete` lists the result files and `failed` gives the exit status. Any other kind is
  // written as broken off, with the break key for signal 0 and the signal's name otherwise.
  switch (end.kind) {
    case RunEnd::Kind::complete:
      beginJournalLine(line, now, milliseconds, JournalEvent::complete);
      for (const Text255& name : lastLine.resultFiles) addJournalField(line, name);
      break;
    case RunEnd::Kind::failed:
      beginJournalLine(line, now, milliseconds, JournalEvent::failed);
      addJournalNumber(line, end.exitStatus);
      break;
    default: {
      beginJournalLine(line, now, milliseconds, JournalEvent::brokenOff);
      char room[16];
      addJournalField(line,
                      end.signal == 0 ? JournalValue::breakKey : signalNameOf(end.signal, room));
      break;
    }
  }
  endJournalLine(line);
  appendToJournalAtEnd(journalLineText(line));
}

// STEM.j%G for the answer file STEM.s%G.
Text30 journalNameFor(const RunRecord& record) {
  return resultFileNameFor(record, journalFileExtension);
}

}  // namespace

// Both clocks are read together, so that the wall time on the start line and elapsed time 0 mean
// the same moment.
void startJournalClocks(RunRecord& record) {
  record.journal.startTime = wallTimeNow();
  record.journal.startMilliseconds = monotonicMillisecondsNow();
}

void noteRunStart(RunRecord& record) {
  const Configuration& config = record.config;
  JournalLine line;
  // Uses the stored start time and not the current one, which is why the elapsed time is 0.
  beginJournalLine(line, record.journal.startTime, 0, JournalEvent::start);
  addJournalNumber(line, journalRunFormat);
  addJournalField(line, KVZ_VERSION);
  addJournalField(line, workingFolder());
  addJournalNumber(line, config.itemCount);
  addJournalNumber(line, config.pauseCount);
  addJournalCodePageField(line, config.itemFileName);
  addJournalCodePageField(line, config.instructionFileName);
  addJournalCodePageField(line, config.normsFileName);
  addJournalField(line, record.journal.configurationDigest);
  // The id is kept in the record as well as in this line. The resume line carries none.
  record.journal.runId = newRunId();
  addJournalField(line, record.journal.runId);
  endJournalLine(line);
  emit(record, line);
}

void noteReply(RunRecord& record, std::string_view question, std::string_view reply) {
  JournalLine line;
  begin(line, record, wallTimeNow(), JournalEvent::reply);
  addJournalField(line, question);
  addJournalCodePageField(line, reply);
  // These are the bytes of the latest reply, so the call has to come before another reply is read.
  addJournalHexField(line, latestReplyBytes());
  endJournalLine(line);
  emit(record, line);
}

namespace {

// From here on, however the run ends, the journal gets its last line.
void endJournalWithTheRun(const RunRecord& record) {
  lastLine.startMilliseconds = record.journal.startMilliseconds;
  // This order is also the order of the names in the `results` and `complete` lines.
  const std::string_view extensions[] = {answerFileExtension, rawScoreFileExtension,
                                         normScoreFileExtension, timeFileExtension};
  for (int i = 0; i < 4; ++i)
    lastLine.resultFiles[i] = diskName(resultFileNameFor(record, extensions[i]));
  // Registered last, when `lastLine` is filled, because the run may end at any moment after this.
  onRunEnd(writeLastLine);
}

}  // namespace

bool createJournal(RunRecord& record) {
  const Text255 name = diskName(journalNameFor(record));
  JournalState& journal = record.journal;
  // A view into the pending buffer, not a copy, so the length may be reset only after the file has
  // been made. On failure the kept lines stay and no hook is registered, so a caller can try
  // again.
  const std::string_view kept(journal.pending.data(),
                              static_cast<std::size_t>(journal.pendingLength));
  if (!createJournalFile(name, kept)) return false;
  journal.pendingLength = 0;
  endJournalWithTheRun(record);
  return true;
}

void resumeJournal(RunRecord& record) {
  // The hook comes before the resume line, so that a run ending during that write still gets its
  // last line.
  endJournalWithTheRun(record);
  JournalLine line;
  beginJournalLine(line, record.journal.startTime, 0, JournalEvent::resume);
  addJournalField(line, KVZ_VERSION);
  // The number of the item to be shown next: 13 when 12 were answered before.
  addJournalNumber(line, record.resume.answeredItems + 1);
  addJournalCodePageField(line, record.config.normsFileName);
  endJournalLine(line);
  appendToJournal(journalLineText(line));
  syncJournal();
}

void offerRunForResume() {
  offerJournalForResume();
}

void makeJournalDurable() {
  syncJournal();
}

// Takes its names from `lastLine`, so the journal must have been created or resumed before. The
// digests are taken here, so the result files must be fully written by then.
void noteResultFiles(const RunRecord& record) {
  JournalLine line;
  begin(line, record, wallTimeNow(), JournalEvent::results);
  for (const Text255& name : lastLine.resultFiles) {
    addJournalField(line, name);
    addJournalField(line, digestOfFile(name));
  }
  endJournalLine(line);
  appendToJournal(journalLineText(line));
  syncJournal();
}

void noteFileOpened(const RunRecord& record, std::string_view role, std::string_view name) {
  JournalLine line;
  begin(line, record, wallTimeNow(), JournalEvent::file);
  addJournalField(line, role);
  addJournalCodePageField(line, name);
  // An empty name leaves no file to digest, so an empty digest holds the field's place.
  addJournalField(line, name.empty() ? Digest{} : digestOfFile(name));
  endJournalLine(line);
  appendToJournal(journalLineText(line));
}

void noteShown(RunRecord& record, const WallTime& start) {
  const std::int64_t now = monotonicMillisecondsNow();
  // noteKey measures from this reading, so this call must come before the keys of its item.
  record.journal.shownMilliseconds = now;
  const ItemRecord& item = record.itemLines;
  JournalLine line;
  // The wall time is the caller's `start`, the reading the item time is also counted from; only
  // the elapsed time is read here.
  beginJournalLine(line, start, now - record.journal.startMilliseconds, JournalEvent::shown);
  addJournalNumber(line, record.currentItem);
  addJournalNumber(line, parseInteger(item.lines[itemScaleLine]).value);
  addJournalNumber(line, parseInteger(item.lines[itemKeyLine]).value);
  addJournalNumber(line, start.daySeconds);
  endJournalLine(line);
  appendToJournal(journalLineText(line));
  syncJournal();
}

void noteKey(const RunRecord& record, int key, bool accepted, const WallTime& start,
             const WallTime& keyTime, std::int32_t itemSeconds) {
  const std::int64_t now = monotonicMillisecondsNow();
  JournalLine line;
  beginJournalLine(line, keyTime, now - record.journal.startMilliseconds, JournalEvent::key);
  addJournalNumber(line, record.currentItem);
  // Where char is signed, a key of byte 138 arrives as -118; the mask turns it back into 138.
  addJournalNumber(line, key & 0xFF);
  addJournalField(line, accepted ? JournalValue::accepted : JournalValue::refused);
  addJournalNumber(line, start.daySeconds);
  addJournalNumber(line, keyTime.daySeconds);
  addJournalNumber(line, itemSeconds);
  // The same wait in milliseconds of the monotonic clock, beside the whole seconds of
  // `itemSeconds`, which come from the wall clock.
  addJournalNumber(line, now - record.journal.shownMilliseconds);
  endJournalLine(line);
  appendToJournal(journalLineText(line));
}
