// Reading a run journal (journal_layout.h) back: for kvz --resume, the tools that report on
// runs, and the tests. A journal is read up to its last complete line; a line cut by a crash is
// no line at all.
//
//   const JournalRecords journal = readJournalRecords(bytes);
//   for (const JournalRecord& record : journal.records) {
//     if (const auto* key = std::get_if<JournalKey>(&record.event)) { ... key->item ... }
//   }
//
// Each line is read once into the record of its event, every field under its name; a number
// field holds nothing when its text is no number as the journal writes them. A line of an event
// that no reader knows, or with fewer fields than its event has, is kept as JournalOther.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// ----- The lines, split into their fields

struct JournalEntry {
  std::string time;                 // ISO 8601 wall-clock time, as written
  std::int64_t milliseconds = 0;    // since the run started
  std::string event;                // start, reply, key, ...
  std::vector<std::string> fields;  // the fields after the event, unescaped
};

struct JournalText {
  std::vector<JournalEntry> entries;  // every complete line, in order
  bool endsInCutLine = false;         // bytes after the last LF: a line being written
  int badLine = 0;  // the 1-based number of the first line that is no journal line, or 0
};

// One line without its LF; nothing when it is no journal line (fewer than three fields,
// a time, milliseconds or event name of the wrong form, an unknown escape).
std::optional<JournalEntry> parseJournalLine(std::string_view line);

// Every complete line of a journal's bytes; reading stops at the first bad line.
JournalText readJournalText(std::string_view text);

// The field unescaped; nothing for an escape that the journal never writes.
std::optional<std::string> unescapeJournalField(std::string_view field);

// ----- The lines as records of their events

// A number as the journal writes it: an optional "-" and 1 to 18 digits; nothing for any other
// text.
using JournalNumber = std::optional<long long>;
JournalNumber journalNumberOf(std::string_view text);

struct JournalStart {
  JournalNumber format;
  std::string kvzVersion, folder;
  JournalNumber items, pauses;
  std::string itemFile, instructionFile, normsFile;  // UTF-8, as kvz.cfg names them
  std::string configDigest;
  std::string runId;  // 32 hex digits; "" in a journal of format 1
  bool operator==(const JournalStart&) const = default;
};

struct JournalReply {
  std::string question;  // JournalQuestion
  std::string reply;     // UTF-8, as stored
  std::string replyHex;  // the typed bytes in hex
  bool operator==(const JournalReply&) const = default;
};

struct JournalFile {
  std::string role;  // JournalValue::itemsRole or instructionsRole
  std::string name;
  std::string digest;  // "" for the standard input stream
  bool operator==(const JournalFile&) const = default;
};

struct JournalShown {
  JournalNumber item, scale, key, startSeconds;
  bool operator==(const JournalShown&) const = default;
};

struct JournalKey {
  JournalNumber item, code;
  bool accepted = false;  // the verdict is "accepted"; anything else is a refusal
  JournalNumber startSeconds, keySeconds, itemSeconds, milliseconds;
  bool operator==(const JournalKey&) const = default;
};

struct JournalResume {
  std::string kvzVersion;
  JournalNumber item;  // the first item shown again
  std::string normsFile;
  bool operator==(const JournalResume&) const = default;
};

// The result files in place: their names as on disk and their digests, in the order answer,
// raw-score, norm-score, time file.
struct JournalResults {
  std::array<std::string, 4> names, digests;
  bool operator==(const JournalResults&) const = default;
};

// The last line of a run: complete, failed or broken-off.
struct JournalEnd {
  std::string event;  // JournalEvent::complete, failed or brokenOff
  // Its first field: the answer file (complete), the failure code (failed), the cause
  // (broken-off); "" when the line has none.
  std::string detail;
  bool operator==(const JournalEnd&) const = default;
};

// A void or unvoid line: the run set aside, or taken back.
struct JournalVoid {
  bool voids = false;  // void; false for unvoid
  std::string reason;  // "" when none was given
  bool operator==(const JournalVoid&) const = default;
};

// A line of another event, or of a known event with fewer fields than it has.
struct JournalOther {
  std::string event;
  bool operator==(const JournalOther&) const = default;
};

using JournalEvents =
    std::variant<JournalOther, JournalStart, JournalReply, JournalFile, JournalShown, JournalKey,
                 JournalResume, JournalResults, JournalEnd, JournalVoid>;

struct JournalRecord {
  std::string time;               // ISO 8601 wall-clock time, as written
  std::int64_t milliseconds = 0;  // since the run started, or its latest resume line
  JournalEvents event;
  bool operator==(const JournalRecord&) const = default;
};

struct JournalRecords {
  std::vector<JournalRecord> records;  // every complete line, in order
  bool endsInCutLine = false;          // bytes after the last LF: a line being written
  int badLine = 0;  // the 1-based number of the first line that is no journal line, or 0
  // A results or complete line after the bad line: the result files were in place all the same.
  bool resultsAfterBadLine = false;
};

// The record of a line.
JournalRecord journalRecordOf(JournalEntry entry);
// Every complete line of a journal's bytes as its record; reading stops at the first bad line.
JournalRecords readJournalRecords(std::string_view text);
JournalRecords journalRecordsOf(JournalText text);

// ----- A journal read a piece at a time

// The bytes of a journal as they come, in pieces cut anywhere: each complete line is parsed into
// its record and handed to `take` at once, so that no more than the line not yet ended is held.
// The records are those readJournalRecords gives for the same bytes.
//
//   JournalPieces pieces;
//   pieces.take = [&](const JournalRecord& record) { ... };
//   while (read(piece)) addJournalBytes(pieces, piece);
struct JournalPieces {
  std::function<void(const JournalRecord&)> take;
  std::string partial;               // the bytes of the line not yet ended
  int lines = 0;                     // the complete lines read
  int badLine = 0;                   // as JournalRecords::badLine: no record is taken from it on
  bool resultsAfterBadLine = false;  // as JournalRecords::resultsAfterBadLine
};

void addJournalBytes(JournalPieces& pieces, std::string_view bytes);
// Bytes after the last LF, before any bad line: a line being written.
inline bool journalEndsInCutLine(const JournalPieces& pieces) {
  return pieces.badLine == 0 && !pieces.partial.empty();
}

// The records of a journal read in pieces, collected into `journal` as readJournalRecords gives
// them: each record taken is appended, and endJournalRecords adds what the pieces hold once the
// last is read (a line being written, the bad line, a results line after it).
//
//   JournalRecords journal;
//   pieces.take = appendingJournalRecords(journal);
//   while (read(piece)) addJournalBytes(pieces, piece);
//   endJournalRecords(journal, pieces);
std::function<void(const JournalRecord&)> appendingJournalRecords(JournalRecords& journal);
void endJournalRecords(JournalRecords& journal, const JournalPieces& pieces);

// ----- What a journal says about its run

struct JournalSummary {
  bool started = false;     // the first line is a start line with all its fields
  JournalStart start;       // its fields
  bool registered = false;  // registration went as far as the date
  // The replies taken (UTF-8): the last reply to each question, every disambiguation reply.
  std::string surname, firstName, gender, age, biologist, date;
  std::vector<std::string> disambiguation;
  std::string itemsDigest, instructionsDigest;  // from the first file line of each, if any
  int answeredItems = 0;                        // items 1 to this have an accepted key, in order
  bool answersInOrder = true;                   // no accepted key outside that order
  std::vector<int> answers;      // [item] the accepted key's code, from item 1 (answerOfKeyCode)
  std::vector<int> itemSeconds;  // [item] its item time, from item 1
  // (answers and itemSeconds hold at most maxItems: no questionnaire has more items)
  // A results or complete line: the four result files were in place, whatever came after.
  bool resultsWritten = false;
  std::string ending;        // the last line's event (complete, failed, broken-off), or "" for none
  std::string endingDetail;  // its first field: the failure code, the cause
  std::string lastTime;      // the time of the last line
  int resumes = 0;           // resume lines
  // The latest void or unvoid line: whether the run is set aside, when and why.
  bool voided = false;
  int voidLines = 0;  // void and unvoid lines
  std::string voidTime, voidReason;
  int lines = 0;          // the records summed: the complete lines up to any bad line
  std::string startTime;  // the time of the first line
  int badLine = 0;        // as JournalRecords::badLine
};

JournalSummary summarizeJournal(const JournalRecords& journal);
JournalSummary summarizeJournal(const JournalText& journal);

// The summary built a record at a time, in the journal's order, as the pieces come; ended by
// endJournalSummary once the last piece is read (the pieces hold the bad line).
void addToJournalSummary(JournalSummary& summary, const JournalRecord& record);
void endJournalSummary(JournalSummary& summary, const JournalPieces& pieces);

// The run is complete: its journal holds a results or a complete line, even after a line that
// is no journal line.
inline bool journalSaysComplete(const JournalSummary& summary) {
  return summary.resultsWritten;
}
