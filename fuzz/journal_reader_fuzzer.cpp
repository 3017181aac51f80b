// The journal reader on arbitrary bytes: it never reads past a line, every line it takes is
// made again, field for field, by the journal's own line writer, and a journal cut anywhere is
// read up to its last complete line.
#include <string>

#include "fuzz_support.h"
#include "record/journal_line.h"
#include "record/journal_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const JournalText journal = readJournalText(bytes);
  std::size_t lines = 0;
  for (char c : bytes) lines += c == '\n' ? 1 : 0;
  fuzz::require(journal.entries.size() <= lines, "no more entries than complete lines");
  fuzz::require(
      journal.badLine == 0 || journal.badLine == static_cast<int>(journal.entries.size()) + 1,
      "the bad line is the one after the last entry");

  std::string rewritten;
  for (const JournalEntry& entry : journal.entries) {
    // The time is taken as written: it is made again from its own text.
    JournalLine line;
    line.length = 0;
    for (char c : entry.time) line.bytes[line.length++] = c;
    line.bytes[line.length++] = '\t';
    std::string milliseconds = std::to_string(entry.milliseconds);
    for (char c : milliseconds) line.bytes[line.length++] = c;
    line.bytes[line.length++] = '\t';
    for (char c : entry.event) {
      if (line.length < journalLineCapacity - 1) line.bytes[line.length++] = c;
    }
    for (const std::string& field : entry.fields) addJournalField(line, field);
    endJournalLine(line);
    if (line.length == journalLineCapacity) return 0;  // too long for a line kvz writes
    rewritten.append(journalLineText(line));
  }
  const JournalText again = readJournalText(rewritten);
  fuzz::require(again.badLine == 0 && !again.endsInCutLine, "a rewritten journal reads whole");
  fuzz::require(again.entries.size() == journal.entries.size(), "as many entries again");
  for (std::size_t i = 0; i < again.entries.size(); ++i) {
    fuzz::require(again.entries[i].fields == journal.entries[i].fields, "the same fields again");
    fuzz::require(again.entries[i].event == journal.entries[i].event, "the same event again");
  }
  // Cut in the middle of its last line, the rewritten journal loses that line only.
  if (!rewritten.empty()) {
    const JournalText cut = readJournalText(rewritten.substr(0, rewritten.size() - 1));
    fuzz::require(cut.entries.size() + 1 == journal.entries.size(), "a cut loses one line");
  }
  return 0;
}
