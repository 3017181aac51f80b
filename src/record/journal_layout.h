// The run journal STEM.j%G: a UTF-8 text beside the answer file, one event per line, written as
// the run goes, so that a run broken off or killed keeps every answer given.
//
// Every line is tab-separated and ends with LF:
//
//   TIME <TAB> MS <TAB> EVENT <TAB> field ...
//
// TIME is the wall-clock time in ISO 8601 with milliseconds and zone
// (2026-12-23T09:15:02.431+01:00), MS the milliseconds of a monotonic clock since the run
// started, or since its latest resume line, EVENT one of the names below. A TAB, CR, LF or
// backslash inside a field is written as \t, \r, \n or \\; nothing else is escaped. Texts that the
// run holds in the code page (replies, file names from kvz.cfg) are written as UTF-8.
//
// The fields of each event, in order:
//
//   start       format, kvz version, working folder, item count, pause count, item file,
//               instruction file, norms file, digest of kvz.cfg lines 1-4, run id (32 hex
//               digits of random bits: the run's own identity, from format 2 on)
//   reply       question, reply as stored, the reply's typed bytes in hex
//   file        role (items, instructions), name, digest of its content ("" from the
//               standard input stream)
//   shown       item, scale, keyed answer, start seconds (of the day: the item time's start)
//   key         item, key code (0-255), accepted or refused, start seconds, key seconds,
//               item time (whole seconds, as the result files count it), milliseconds since
//               the item's shown line
//   resume      kvz version, the first item shown again, norms file (a run taken up again)
//   results     answer file, its digest, raw-score file, its digest, norm-score file, its
//               digest, time file, its digest (names as on disk): the four result files are
//               in place, written as soon as the last of them is, before the final screen's wait
//   complete    answer file, raw-score file, norm-score file, time file (names as on disk)
//   failed      failure code
//   broken-off  break-key, or the signal's name (SIGTERM)
//   void        reason ("" when none was given): kvz --void set the run aside
//   unvoid      reason: kvz --unvoid took that back
//
// Readers take every format up to their own: a start line of format 1 has no run id. A line of
// an event that a reader does not know, and fields after those it knows, are skipped, so that a
// later format may add both.
//
// Format 3 adds the void and unvoid lines. kvz --void and --unvoid append them, at any time
// after the run (MS is 0: they belong to no run's clock), to a journal of any format, and give
// a run without a journal one that holds only that line; the latest of them says whether the
// run is set aside. They are not the run's last line: a run keeps the ending it had. A run
// writes none of them, and its start line names the format of the lines it writes.
//
// Format 4 adds the results line. A run whose journal holds it (or complete) is complete,
// however its last wait ended: a broken-off line after it says only how the final screen was
// left. A run's start line still names format 2: the lines that a reader of format 2 knows are
// all as they were, and the one line it does not know, it skips.
//
// A journal without one of the last three lines of a run belongs to a run that is still going
// or was killed. Digests are SHA-256 in lower-case hex; the digest of kvz.cfg covers its first four
// lines as the run read them, each followed by LF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "record/item_layout.h"

// The format this kvz reads; its runs' start lines name journalRunFormat.
inline constexpr int journalFormatVersion = 4;
inline constexpr int journalRunFormat = 2;
// Marks the journal among a run's files: STEM.j%G beside STEM.s%G.
inline constexpr std::string_view journalFileExtension = ".j%";

inline constexpr char journalSeparator = '\t';
inline constexpr char journalLineEnd = '\n';

namespace JournalEvent {
inline constexpr std::string_view start = "start";
inline constexpr std::string_view reply = "reply";
inline constexpr std::string_view file = "file";
inline constexpr std::string_view shown = "shown";
inline constexpr std::string_view key = "key";
inline constexpr std::string_view resume = "resume";
inline constexpr std::string_view results = "results";
inline constexpr std::string_view complete = "complete";
inline constexpr std::string_view failed = "failed";
inline constexpr std::string_view brokenOff = "broken-off";
inline constexpr std::string_view voided = "void";
inline constexpr std::string_view unvoided = "unvoid";
}  // namespace JournalEvent

// The questions of registration, as `reply` names them.
namespace JournalQuestion {
inline constexpr std::string_view surname = "surname";
inline constexpr std::string_view firstName = "first-name";
inline constexpr std::string_view gender = "gender";
inline constexpr std::string_view disambiguation = "disambiguation";
inline constexpr std::string_view age = "age";
inline constexpr std::string_view biologist = "biologist";
inline constexpr std::string_view date = "date";
}  // namespace JournalQuestion

// Field values with a fixed wording.
namespace JournalValue {
inline constexpr std::string_view itemsRole = "items";
inline constexpr std::string_view instructionsRole = "instructions";
inline constexpr std::string_view accepted = "accepted";
inline constexpr std::string_view refused = "refused";
inline constexpr std::string_view breakKey = "break-key";
}  // namespace JournalValue

// The names of the fields after TIME, MS and EVENT, for readers and their column headers.
inline constexpr std::array<std::string_view, 3> journalLeadingFields = {"time", "ms", "event"};
inline constexpr std::array<std::string_view, 10> journalStartFields = {
    "format",    "kvz_version",      "folder",     "items",         "pauses",
    "item_file", "instruction_file", "norms_file", "config_digest", "run_id"};
inline constexpr std::array<std::string_view, 3> journalReplyFields = {"question", "reply",
                                                                       "reply_hex"};
inline constexpr std::array<std::string_view, 3> journalFileFields = {"role", "name", "digest"};
inline constexpr std::array<std::string_view, 4> journalShownFields = {"item", "scale", "key",
                                                                       "start_seconds"};
inline constexpr std::array<std::string_view, 7> journalKeyFields = {
    "item", "code", "verdict", "start_seconds", "key_seconds", "item_seconds", "milliseconds"};
inline constexpr std::array<std::string_view, 3> journalResumeFields = {"kvz_version", "item",
                                                                        "norms_file"};
inline constexpr std::array<std::string_view, 8> journalResultsFields = {
    "answer_file",     "answer_digest",     "raw_score_file", "raw_score_digest",
    "norm_score_file", "norm_score_digest", "time_file",      "time_digest"};
inline constexpr std::array<std::string_view, 4> journalCompleteFields = {
    "answer_file", "raw_score_file", "norm_score_file", "time_file"};
inline constexpr std::array<std::string_view, 1> journalFailedFields = {"code"};
inline constexpr std::array<std::string_view, 1> journalBrokenOffFields = {"cause"};
inline constexpr std::array<std::string_view, 1> journalVoidFields = {"reason"};

// Where each event's fields stand after TIME, MS and EVENT (0-based), for the readers.
namespace JournalStartField {
inline constexpr int format = 0;
inline constexpr int kvzVersion = 1;
inline constexpr int folder = 2;
inline constexpr int items = 3;
inline constexpr int pauses = 4;
inline constexpr int itemFile = 5;
inline constexpr int instructionFile = 6;
inline constexpr int normsFile = 7;
inline constexpr int configDigest = 8;
inline constexpr int runId = 9;
// Format 1 ended with the digest: a start line needs the fields up to it.
inline constexpr int needed = 9;
inline constexpr int count = 10;
}  // namespace JournalStartField

namespace JournalReplyField {
inline constexpr int question = 0;
inline constexpr int reply = 1;
inline constexpr int replyHex = 2;
// The typed bytes came later than the reply: a reply line needs only the first two.
inline constexpr int needed = 2;
}  // namespace JournalReplyField

namespace JournalFileField {
inline constexpr int role = 0;
inline constexpr int name = 1;
inline constexpr int digest = 2;
inline constexpr int count = 3;
}  // namespace JournalFileField

namespace JournalShownField {
inline constexpr int item = 0;
inline constexpr int scale = 1;
inline constexpr int key = 2;
inline constexpr int startSeconds = 3;
inline constexpr int count = 4;
}  // namespace JournalShownField

namespace JournalKeyField {
inline constexpr int item = 0;
inline constexpr int code = 1;
inline constexpr int verdict = 2;
inline constexpr int startSeconds = 3;
inline constexpr int keySeconds = 4;
inline constexpr int itemSeconds = 5;
inline constexpr int milliseconds = 6;
inline constexpr int count = 7;
}  // namespace JournalKeyField

namespace JournalResumeField {
inline constexpr int kvzVersion = 0;
inline constexpr int item = 1;
inline constexpr int normsFile = 2;
inline constexpr int count = 3;
}  // namespace JournalResumeField

// results: each result file's name, then its digest, in the order of the complete line.
namespace JournalResultsField {
inline constexpr int files = 4;
constexpr int nameOf(int file) {
  return 2 * file;
}
constexpr int digestOf(int file) {
  return 2 * file + 1;
}
inline constexpr int count = 2 * files;
}  // namespace JournalResultsField

// complete: the four file names; failed: the code; broken-off: the cause.
namespace JournalEndField {
inline constexpr int detail = 0;
inline constexpr int count = 4;
}  // namespace JournalEndField

// void and unvoid: the reason.
namespace JournalVoidField {
inline constexpr int reason = 0;
inline constexpr int count = 1;
}  // namespace JournalVoidField

static_assert(journalVoidFields.size() == JournalVoidField::count);
static_assert(journalStartFields.size() == JournalStartField::count &&
              journalStartFields[JournalStartField::items] == "items" &&
              journalStartFields[JournalStartField::configDigest] == "config_digest" &&
              journalStartFields[JournalStartField::runId] == "run_id");
static_assert(journalReplyFields[JournalReplyField::replyHex] == "reply_hex");
static_assert(journalFileFields.size() == JournalFileField::count &&
              journalFileFields[JournalFileField::digest] == "digest");
static_assert(journalShownFields.size() == JournalShownField::count &&
              journalShownFields[JournalShownField::startSeconds] == "start_seconds");
static_assert(journalKeyFields.size() == JournalKeyField::count &&
              journalKeyFields[JournalKeyField::verdict] == "verdict" &&
              journalKeyFields[JournalKeyField::itemSeconds] == "item_seconds" &&
              journalKeyFields[JournalKeyField::milliseconds] == "milliseconds");
static_assert(journalResumeFields.size() == JournalResumeField::count &&
              journalResumeFields[JournalResumeField::item] == "item");
static_assert(journalCompleteFields.size() == JournalEndField::count);
static_assert(journalResultsFields.size() == JournalResultsField::count &&
              journalResultsFields[JournalResultsField::nameOf(1)] == "raw_score_file" &&
              journalResultsFields[JournalResultsField::digestOf(3)] == "time_digest");

// The answer that an accepted key stands for: the key codes of "1" to "3" give answers 1 to 3;
// any other code is none (kvz accepts no other key).
constexpr std::optional<int> answerOfKeyCode(std::int64_t code) {
  const std::int64_t answer = code - '0';
  if (answer < lowestAnswer || answer > highestAnswer) return std::nullopt;
  return static_cast<int>(answer);
}

// The escaped form of a field byte, or 0 when it stands for itself.
constexpr char journalEscapeOf(char byte) {
  switch (byte) {
    case '\t':
      return 't';
    case '\r':
      return 'r';
    case '\n':
      return 'n';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

// The byte that an escape letter stands for, or 0 for a letter that is no escape.
constexpr char journalUnescapeOf(char letter) {
  switch (letter) {
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case 'n':
      return '\n';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}
