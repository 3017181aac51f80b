// Reading a run journal (journal_layout.h) back: for the tools that report on runs and for
// the tests. A journal is read up to its last complete line; a line cut by a crash is no
// line at all.
//
//   const JournalText journal = readJournalText(bytes);
//   for (const JournalEntry& entry : journal.entries) {
//     if (entry.event == JournalEvent::key) { ... entry.fields[0] is the item ... }
//   }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What a journal says about its run.
struct JournalSummary {
  bool started = false;            // the first line is a start line with all its fields
  std::vector<std::string> start;  // its fields
  bool registered = false;         // registration went as far as the date
  // The replies taken (UTF-8): the last reply to each question, every disambiguation reply.
  std::string surname, firstName, gender, age, biologist, date;
  std::vector<std::string> disambiguation;
  std::string itemsDigest, instructionsDigest;  // from the first file line of each, if any
  int answeredItems = 0;                        // items 1 to this have an accepted key, in order
  bool answersInOrder = true;                   // no accepted key outside that order
  std::vector<int> answers;                     // [item] the accepted key's code, from item 1
  std::vector<int> itemSeconds;                 // [item] its item time, from item 1
  std::string ending;        // the last line's event (complete, failed, broken-off), or "" for none
  std::string endingDetail;  // its first field: the failure code, the cause
  std::string lastTime;      // the time of the last line
  int resumes = 0;           // resume lines
};

JournalSummary summarizeJournal(const JournalText& journal);

// How an unfinished run stands, in the words that kvz --resume and the tools show: running
// (a running kvz holds the lock), unreadable, failed CODE, broken-off, or crashed (no last line).
std::string standingOf(const JournalText& journal, const JournalSummary& summary, bool locked);

// The field unescaped; nothing for an escape that the journal never writes.
std::optional<std::string> unescapeJournalField(std::string_view field);
