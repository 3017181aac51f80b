// The journal reader on arbitrary bytes: it never reads past a line, every record it makes is
// made again, field for field, by writing it with the journal's own line writer and reading
// that, and a journal cut anywhere is read up to its last complete line.
#include <algorithm>
#include <string>
#include <variant>

#include "fuzz_support.h"
#include "record/journal_layout.h"
#include "record/journal_line.h"
#include "record/journal_reading.h"
#include "record/run_record.h"

namespace {

void addNumber(JournalLine& line, const JournalNumber& number) {
  if (number) {
    addJournalNumber(line, *number);
  } else {
    addJournalField(line, "");
  }
}

// The fields of each record, written as kvz writes its lines.
struct Writing {
  JournalLine& line;

  std::string_view operator()(const JournalOther& other) const { return other.event; }
  std::string_view operator()(const JournalStart& start) const {
    addNumber(line, start.format);
    addJournalField(line, start.kvzVersion);
    addJournalField(line, start.folder);
    addNumber(line, start.items);
    addNumber(line, start.pauses);
    addJournalField(line, start.itemFile);
    addJournalField(line, start.instructionFile);
    addJournalField(line, start.normsFile);
    addJournalField(line, start.configDigest);
    addJournalField(line, start.runId);
    return JournalEvent::start;
  }
  std::string_view operator()(const JournalReply& reply) const {
    addJournalField(line, reply.question);
    addJournalField(line, reply.reply);
    addJournalField(line, reply.replyHex);
    return JournalEvent::reply;
  }
  std::string_view operator()(const JournalFile& file) const {
    addJournalField(line, file.role);
    addJournalField(line, file.name);
    addJournalField(line, file.digest);
    return JournalEvent::file;
  }
  std::string_view operator()(const JournalShown& shown) const {
    addNumber(line, shown.item);
    addNumber(line, shown.scale);
    addNumber(line, shown.key);
    addNumber(line, shown.startSeconds);
    return JournalEvent::shown;
  }
  std::string_view operator()(const JournalKey& key) const {
    addNumber(line, key.item);
    addNumber(line, key.code);
    addJournalField(line, key.accepted ? JournalValue::accepted : JournalValue::refused);
    addNumber(line, key.startSeconds);
    addNumber(line, key.keySeconds);
    addNumber(line, key.itemSeconds);
    addNumber(line, key.milliseconds);
    return JournalEvent::key;
  }
  std::string_view operator()(const JournalResume& resume) const {
    addJournalField(line, resume.kvzVersion);
    addNumber(line, resume.item);
    addJournalField(line, resume.normsFile);
    return JournalEvent::resume;
  }
  std::string_view operator()(const JournalResults& results) const {
    for (std::size_t file = 0; file < results.names.size(); ++file) {
      addJournalField(line, results.names[file]);
      addJournalField(line, results.digests[file]);
    }
    return JournalEvent::results;
  }
  std::string_view operator()(const JournalEnd& end) const {
    addJournalField(line, end.detail);
    return end.event;
  }
  std::string_view operator()(const JournalVoid& line_) const {
    addJournalField(line, line_.reason);
    return line_.voids ? JournalEvent::voided : JournalEvent::unvoided;
  }
};

// The line of a record; false when it is too long for a line kvz writes.
bool lineOf(const JournalRecord& record, std::string& out) {
  JournalLine fields;
  fields.length = 0;
  const std::string_view event = std::visit(Writing{fields}, record.event);
  // The time is taken as written: it is made again from its own text.
  std::string line = record.time + '\t' + std::to_string(record.milliseconds) + '\t';
  line.append(event);
  line.append(journalLineText(fields));
  if (line.size() >= static_cast<std::size_t>(journalLineCapacity)) return false;
  out.append(line).append(1, journalLineEnd);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const JournalRecords journal = readJournalRecords(bytes);
  std::size_t lines = 0;
  for (char c : bytes) lines += c == '\n' ? 1 : 0;
  fuzz::require(journal.records.size() <= lines, "no more records than complete lines");
  fuzz::require(
      journal.badLine == 0 || journal.badLine == static_cast<int>(journal.records.size()) + 1,
      "the bad line is the one after the last record");
  const JournalSummary summary = summarizeJournal(journal);
  fuzz::require(summary.answers.size() ==
                        static_cast<std::size_t>(std::min(summary.answeredItems, maxItems)) &&
                    summary.itemSeconds.size() == summary.answers.size(),
                "one answer and one item time for each item answered, up to the most items");

  // Read in two pieces cut anywhere, a line at a time, the journal gives the same.
  JournalRecords pieced;
  JournalPieces pieces;
  pieces.take = [&](const JournalRecord& record) { pieced.records.push_back(record); };
  const std::size_t cutAt = size == 0 ? 0 : data[0] % (size + 1);
  addJournalBytes(pieces, bytes.substr(0, cutAt));
  addJournalBytes(pieces, bytes.substr(cutAt));
  fuzz::require(pieced.records == journal.records && pieces.badLine == journal.badLine &&
                    journalEndsInCutLine(pieces) == journal.endsInCutLine &&
                    pieces.resultsAfterBadLine == journal.resultsAfterBadLine,
                "read in pieces, the same records");

  std::string rewritten;
  for (const JournalRecord& record : journal.records) {
    if (!lineOf(record, rewritten)) return 0;
  }
  const JournalRecords again = readJournalRecords(rewritten);
  fuzz::require(again.badLine == 0 && !again.endsInCutLine, "a rewritten journal reads whole");
  fuzz::require(again.records == journal.records, "the same records again");
  // Cut in the middle of its last line, the rewritten journal loses that line only.
  if (!rewritten.empty()) {
    const JournalRecords cut = readJournalRecords(rewritten.substr(0, rewritten.size() - 1));
    fuzz::require(cut.records.size() + 1 == journal.records.size(), "a cut loses one line");
  }
  return 0;
}
