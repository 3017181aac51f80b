// Building one line of the run journal (journal_layout.h) in a fixed buffer. Every function
// here is async-signal-safe: the last line of a run may be made in a signal handler.
//
//   JournalLine line;
//   beginJournalLine(line, wallTimeNow(), millisecondsSinceStart, JournalEvent::key);
//   addJournalNumber(line, 12);
//   addJournalField(line, JournalValue::accepted);
//   endJournalLine(line);
//   appendToJournal(journalLineText(line));
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "platform/text.h"

// Room for the longest line a run writes: a reply of 255 characters as UTF-8 and its typed
// bytes in hex.
inline constexpr int journalLineCapacity = 4096;

struct JournalLine {
  char bytes[journalLineCapacity];  // the line so far
  int length = 0;                   // bytes used
};

// The time as the journal writes it: 2026-12-23T09:15:02.431+01:00.
using JournalTime = FixedText<29>;
JournalTime journalTimeOf(const WallTime& time);

// Starts a line with the time, the milliseconds since the run started and the event.
void beginJournalLine(JournalLine& line, const WallTime& time, std::int64_t milliseconds,
                      std::string_view event);
// Adds a field of UTF-8 text, escaped.
void addJournalField(JournalLine& line, std::string_view utf8);
// Adds a field of code-page text, as UTF-8, escaped.
void addJournalCodePageField(JournalLine& line, std::string_view codePageText);
void addJournalNumber(JournalLine& line, std::int64_t value);
// Adds a field of the bytes in lower-case hex, two digits each.
void addJournalHexField(JournalLine& line, std::string_view bytes);
// Ends the line with LF. A line that grew past the capacity has lost its last bytes, but it
// always ends.
void endJournalLine(JournalLine& line);

inline std::string_view journalLineText(const JournalLine& line) {
  return {line.bytes, static_cast<std::size_t>(line.length)};
}
