/*
 * Turns the bytes of a journal into typed records and folds those records into a summary of the
 * run. A line is split and unescaped by parseJournalLine, given its variant by eventOf, and then
 * collected or summed. Bytes come in as one text or in pieces; in the second case JournalPieces
 * carries the unfinished line, the line count and the first bad line from call to call. There
 * `take` must be set before the first addJournalBytes, and endJournalRecords or endJournalSummary
 * must follow the last, when the bad line is settled.
 */
#include "record/journal_reading.h"

#include <iterator>
#include <utility>

#include "record/journal_layout.h"
#include "record/run_record.h"

namespace {

// Compares with the ASCII digits directly, so the bytes of UTF-8 text, negative where char is
// signed, are simply no digits.
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// 2026-12-23T09:15:02.431+01:00: digits where the form has them, the rest as written.
bool isJournalTime(std::string_view time) {
  constexpr std::string_view form = "0000-00-00T00:00:00.000+00:00";
  // Equal sizes are what makes time[i] valid for each i of the loop below.
  if (time.size() != form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const bool ok = form[i] == '0'   ? isDigit(time[i])
                    : form[i] == '+' ? time[i] == '+' || time[i] == '-'
                                     : time[i] == form[i];
    if (!ok) return false;
  }
  return true;
}

// Event names are lower-case words joined by "-".
bool isEventName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if ((c < 'a' || c > 'z') && c != '-') return false;
  }
  return true;
}

}  // namespace

JournalNumber journalNumberOf(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // Tested after the sign is gone, so "-" alone is no number. Eighteen digits stay below 10^18,
  // which a long long holds, so neither the sum below nor its negation can overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    // "-42" gives 4, then 4 * 10 + 2 = 42, and is returned as -42.
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::optional<std::string> unescapeJournalField(std::string_view field) {
  if (field.find('\\') == std::string_view::npos) return std::string(field);
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    // A backslash at the end has no character after it; without this test the next line would read
    // past the field.
    if (i + 1 == field.size()) return std::nullopt;
    // Steps over the escaped character too, so that an escaped backslash does not begin another
    // escape.
    const char byte = journalUnescapeOf(field[++i]);
    if (byte == 0) return std::nullopt;
    text += byte;
  }
  return text;
}

std::optional<JournalEntry> parseJournalLine(std::string_view line) {
  std::vector<std::string> parts;
  parts.reserve(12);
  for (;;) {
    const std::size_t tab = line.find(journalSeparator);
    // The line is split before its fields are unescaped, so a separator that an escape stands for
    // stays inside its field. On the last field `tab` is npos and substr takes all that is left.
    std::optional<std::string> part = unescapeJournalField(line.substr(0, tab));
    if (!part) return std::nullopt;
    parts.push_back(std::move(*part));
    // The test follows the push, so a line ending in a separator gets an empty last field, and an
    // empty line gives one empty part, which is no time.
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  if (parts.size() < journalLeadingFields.size() || !isJournalTime(parts[0]) ||
      !isEventName(parts[2])) {
    return std::nullopt;
  }
  const JournalNumber milliseconds = journalNumberOf(parts[1]);
  // The sign is looked for in the text because "-0" would pass as the number 0. The text is not
  // empty here, since a number was read from it.
  if (!milliseconds || parts[1].front() == '-') return std::nullopt;
  JournalEntry entry;
  entry.time = std::move(parts[0]);
  entry.milliseconds = *milliseconds;
  entry.event = std::move(parts[2]);
  // The fields start after time, milliseconds and event; a line of just those three leaves
  // `fields` empty.
  entry.fields.assign(std::make_move_iterator(parts.begin() + 3),
                      std::make_move_iterator(parts.end()));
  return entry;
}

JournalText readJournalText(std::string_view text) {
  JournalText journal;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find(journalLineEnd);
    if (end == std::string_view::npos) {
      journal.endsInCutLine = true;
      break;
    }
    // Counted before parsing, so the first line is 1 and badLine can use 0 for none. Two good
    // lines followed by bytes without a line end give two entries, endsInCutLine true and badLine
    // 0.
    ++number;
    std::optional<JournalEntry> entry = parseJournalLine(text.substr(0, end));
    if (!entry) {
      journal.badLine = number;
      break;
    }
    journal.entries.push_back(std::move(*entry));
    text.remove_prefix(end + 1);
  }
  return journal;
}

namespace {

// The record of the event named `event` with `fields` (moved from): a known event with at
// least the fields it needs, else JournalOther.
JournalEvents eventOf(const std::string& event, std::vector<std::string>& fields) {
  const auto has = [&](int count) { return fields.size() >= static_cast<std::size_t>(count); };
  // A field, "" or no number where the line ends before it.
  const auto text = [&](int field) {
    // Field numbers count from 0, so field 2 needs three fields. The string is moved out, so each
    // field can be taken as text just once.
    return has(field + 1) ? std::move(fields[static_cast<std::size_t>(field)]) : std::string();
  };
  const auto number = [&](int field) {
    return has(field + 1) ? journalNumberOf(fields[static_cast<std::size_t>(field)])
                          : JournalNumber();
  };
  // `needed` is the least a start line must have; fields past the end of a shorter line come out
  // as "" or no number instead of making it JournalOther.
  if (event == JournalEvent::start && has(JournalStartField::needed)) {
    namespace F = JournalStartField;
    return JournalStart{.format = number(F::format),
                        .kvzVersion = text(F::kvzVersion),
                        .folder = text(F::folder),
                        .items = number(F::items),
                        .pauses = number(F::pauses),
                        .itemFile = text(F::itemFile),
                        .instructionFile = text(F::instructionFile),
                        .normsFile = text(F::normsFile),
                        .configDigest = text(F::configDigest),
                        .runId = text(F::runId)};
  }
  if (event == JournalEvent::reply && has(JournalReplyField::needed)) {
    namespace F = JournalReplyField;
    return JournalReply{
        .question = text(F::question), .reply = text(F::reply), .replyHex = text(F::replyHex)};
  }
  if (event == JournalEvent::file && has(JournalFileField::count)) {
    namespace F = JournalFileField;
    return JournalFile{.role = text(F::role), .name = text(F::name), .digest = text(F::digest)};
  }
  if (event == JournalEvent::shown && has(JournalShownField::count)) {
    namespace F = JournalShownField;
    return JournalShown{.item = number(F::item),
                        .scale = number(F::scale),
                        .key = number(F::key),
                        .startSeconds = number(F::startSeconds)};
  }
  if (event == JournalEvent::key && has(JournalKeyField::count)) {
    namespace F = JournalKeyField;
    return JournalKey{.item = number(F::item),
                      .code = number(F::code),
                      .accepted = text(F::verdict) == JournalValue::accepted,
                      .startSeconds = number(F::startSeconds),
                      .keySeconds = number(F::keySeconds),
                      .itemSeconds = number(F::itemSeconds),
                      .milliseconds = number(F::milliseconds)};
  }
  // No count is asked for: a resume line without fields is still a JournalResume and is counted as
  // one in the summary.
  if (event == JournalEvent::resume) {
    namespace F = JournalResumeField;
    return JournalResume{.kvzVersion = text(F::kvzVersion),
                         .item = number(F::item),
                         .normsFile = text(F::normsFile)};
  }
  if (event == JournalEvent::results && has(JournalResultsField::count)) {
    namespace F = JournalResultsField;
    JournalResults results;
    // F::files must not exceed the four places in names and digests.
    for (int file = 0; file < F::files; ++file) {
      results.names[static_cast<std::size_t>(file)] = text(F::nameOf(file));
      results.digests[static_cast<std::size_t>(file)] = text(F::digestOf(file));
    }
    return results;
  }
  if (event == JournalEvent::complete || event == JournalEvent::failed ||
      event == JournalEvent::brokenOff) {
    return JournalEnd{.event = event, .detail = text(JournalEndField::detail)};
  }
  if ((event == JournalEvent::voided || event == JournalEvent::unvoided) &&
      has(JournalVoidField::count)) {
    return JournalVoid{.voids = event == JournalEvent::voided,
                       .reason = text(JournalVoidField::reason)};
  }
  return JournalOther{.event = event};
}

}  // namespace

// Takes the entry by value because eventOf moves the strings out of its fields; a caller that
// still needs the entry passes a copy.
JournalRecord journalRecordOf(JournalEntry entry) {
  JournalRecord record;
  record.time = std::move(entry.time);
  record.milliseconds = entry.milliseconds;
  record.event = eventOf(entry.event, entry.fields);
  return record;
}

JournalRecords journalRecordsOf(JournalText text) {
  JournalRecords journal;
  journal.records.reserve(text.entries.size());
  for (JournalEntry& entry : text.entries)
    journal.records.push_back(journalRecordOf(std::move(entry)));
  // resultsAfterBadLine keeps its false here: readJournalText stops at the bad line, so a
  // JournalText knows nothing of the lines after it.
  journal.endsInCutLine = text.endsInCutLine;
  journal.badLine = text.badLine;
  return journal;
}

// The function returned holds a reference to `journal`, which must outlive it and stay in place.
// Each record is copied, as `take` is handed a const one.
std::function<void(const JournalRecord&)> appendingJournalRecords(JournalRecords& journal) {
  return [&journal](const JournalRecord& record) { journal.records.push_back(record); };
}

void endJournalRecords(JournalRecords& journal, const JournalPieces& pieces) {
  journal.endsInCutLine = journalEndsInCutLine(pieces);
  journal.badLine = pieces.badLine;
  journal.resultsAfterBadLine = pieces.resultsAfterBadLine;
}

JournalRecords readJournalRecords(std::string_view text) {
  JournalRecords journal;
  JournalPieces pieces;
  pieces.take = appendingJournalRecords(journal);
  addJournalBytes(pieces, text);
  endJournalRecords(journal, pieces);
  return journal;
}

namespace {

// The line `line` of the journal, without its LF.
void takeJournalLine(JournalPieces& pieces, std::string_view line) {
  ++pieces.lines;
  std::optional<JournalEntry> entry = parseJournalLine(line);
  if (pieces.badLine != 0) {
    // The lines after a bad one are no part of what is read, but a results or complete line
    // among them still says that the result files were in place.
    if (!entry || pieces.resultsAfterBadLine) return;
    if (entry->event != JournalEvent::results && entry->event != JournalEvent::complete) return;
    const JournalRecord record = journalRecordOf(std::move(*entry));
    // Failed and broken-off lines have returned above, so a JournalEnd here is a complete line. A
    // results line with too few fields has become JournalOther and does not count.
    pieces.resultsAfterBadLine = std::holds_alternative<JournalResults>(record.event) ||
                                 std::holds_alternative<JournalEnd>(record.event);
    return;
  }
  if (!entry) {
    pieces.badLine = pieces.lines;
    return;
  }
  pieces.take(journalRecordOf(std::move(*entry)));
}

}  // namespace

// Pieces "ab" and "c\nd" leave "ab" in `partial`, hand on "abc" as a line, and end with "d" in
// `partial`. A line that lies whole within one piece is parsed where it stands, without a copy.
void addJournalBytes(JournalPieces& pieces, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find(journalLineEnd);
    if (end == std::string_view::npos) {
      pieces.partial.append(bytes);
      return;
    }
    if (pieces.partial.empty()) {
      takeJournalLine(pieces, bytes.substr(0, end));
    } else {
      pieces.partial.append(bytes.substr(0, end));
      takeJournalLine(pieces, pieces.partial);
      // Cleared after the call, since the line handed on is a view into this string.
      pieces.partial.clear();
    }
    bytes.remove_prefix(end + 1);
  }
}

namespace {

// What a summary takes from each kind of line.
struct Summing {
  JournalSummary& summary;

  // std::visit needs an overload for each alternative of JournalEvents, so kinds that add nothing
  // still have an empty one.
  void operator()(const JournalOther&) const {}
  void operator()(const JournalStart&) const {}
  void operator()(const JournalShown&) const {}

  void operator()(const JournalReply& reply) const {
    const std::string& question = reply.question;
    if (question == JournalQuestion::surname) summary.surname = reply.reply;
    if (question == JournalQuestion::firstName) summary.firstName = reply.reply;
    if (question == JournalQuestion::gender) summary.gender = reply.reply;
    if (question == JournalQuestion::disambiguation) summary.disambiguation.push_back(reply.reply);
    if (question == JournalQuestion::age) summary.age = reply.reply;
    if (question == JournalQuestion::biologist) summary.biologist = reply.reply;
    if (question == JournalQuestion::date) {
      summary.date = reply.reply;
      summary.registered = true;
    }
  }

  void operator()(const JournalFile& file) const {
    std::string& digest =
        file.role == JournalValue::itemsRole ? summary.itemsDigest : summary.instructionsDigest;
    // The first digest that is not empty stays; an empty one leaves the place open for a later
    // file line of that role.
    if (digest.empty()) digest = file.digest;
  }

  void operator()(const JournalKey& key) const {
    if (!key.accepted) return;
    // With 4 items answered, an accepted key for item 5 counts, while one for item 4 or 7 only
    // clears answersInOrder. A key without an item number compares unequal to any number and is
    // treated the same way.
    if (key.item != summary.answeredItems + 1) {
      summary.answersInOrder = false;
      return;
    }
    ++summary.answeredItems;
    // No questionnaire has more items: a journal that names more holds nothing to keep of them.
    if (summary.answeredItems > maxItems) return;
    // A missing code or time is stored as 0, so that both vectors keep one place per item and
    // their indexes stay in step.
    summary.answers.push_back(static_cast<int>(key.code.value_or(0)));
    summary.itemSeconds.push_back(static_cast<int>(key.itemSeconds.value_or(0)));
  }

  void operator()(const JournalResume&) const { ++summary.resumes; }

  void operator()(const JournalVoid&) const {}

  void operator()(const JournalResults&) const { summary.resultsWritten = true; }

  void operator()(const JournalEnd& end) const {
    if (end.event == JournalEvent::complete) summary.resultsWritten = true;
    summary.ending = end.event;
    summary.endingDetail = end.detail;
  }
};

}  // namespace

void addToJournalSummary(JournalSummary& summary, const JournalRecord& record) {
  // Void lines are counted too. Only the very first record can supply the start fields; a start
  // line further on does not replace them.
  if (summary.lines++ == 0) {
    summary.startTime = record.time;
    if (const auto* start = std::get_if<JournalStart>(&record.event)) {
      summary.started = true;
      summary.start = *start;
    }
  }
  // A void or unvoid line stands beside the run's lines: the run keeps its ending and the
  // time of its own last line.
  if (const auto* line = std::get_if<JournalVoid>(&record.event)) {
    summary.voided = line->voids;
    ++summary.voidLines;
    summary.voidTime = record.time;
    summary.voidReason = line->reason;
    return;
  }
  // Cleared before the visit, so an ending lasts only while no other run line follows: complete
  // and then resume leaves "", though resultsWritten stays true.
  summary.ending.clear();
  summary.endingDetail.clear();
  summary.lastTime = record.time;
  std::visit(Summing{summary}, record.event);
}

namespace {

// What the lines after the records add: the bad line, and a results or complete line after it.
void endSummary(JournalSummary& summary, int badLine, bool resultsAfterBadLine) {
  summary.badLine = badLine;
  // Only ever sets the flag, so that false here does not undo a results line found before the bad
  // one.
  if (resultsAfterBadLine) summary.resultsWritten = true;
}

}  // namespace

void endJournalSummary(JournalSummary& summary, const JournalPieces& pieces) {
  endSummary(summary, pieces.badLine, pieces.resultsAfterBadLine);
}

JournalSummary summarizeJournal(const JournalRecords& journal) {
  JournalSummary summary;
  for (const JournalRecord& record : journal.records) addToJournalSummary(summary, record);
  endSummary(summary, journal.badLine, journal.resultsAfterBadLine);
  return summary;
}

// The journal is copied for the conversion, which moves strings out of its own copy, so the
// caller's stays whole.
JournalSummary summarizeJournal(const JournalText& journal) {
  return summarizeJournal(journalRecordsOf(journal));
}
