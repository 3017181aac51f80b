/*
 * Sets a run aside or takes it back by adding one line to its journal. The name, the presence of
 * the run and the reason are checked first, then the line is built. The check against the
 * journal's own content is a callback handed to the call that adds the line, and it can decline
 * the addition. Every path ends the process, through refuse or through endRun.
 */
#include "driver/run_void.h"

#include <string>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/failure.h"
#include "platform/journal_file.h"
#include "platform/messages.h"
#include "platform/run_end.h"
#include "platform/working_folder.h"
#include "platform/write_all.h"
#include "record/journal_layout.h"
#include "record/journal_line.h"
#include "record/journal_reading.h"
#include "record/result_file_name.h"

namespace {

// The longest reason taken: the line keeps room to spare.
constexpr std::size_t longestReason = 1000;

// Callers rely on this not returning: the checks and the refusing cases of the switch in voidRun
// have no return or break after it.
[[noreturn]] void refuse(std::string_view name, std::string_view why) {
  std::string message = "kvz: ";
  message.append(name).append(": ").append(why);
  failStartup(message, voidRefusedStatus);
}

bool isText(std::string_view utf8) {
  while (!utf8.empty()) {
    const Utf8Character decoded = decodeUtf8(utf8);
    // Tabs and line ends lie below 0x20 and are refused, so the reason stays on one line. An empty
    // text passes.
    if (!decoded.valid || decoded.character < 0x20 || decoded.character == 0x7F) return false;
    utf8.remove_prefix(static_cast<std::size_t>(decoded.length));
  }
  return true;
}

bool present(std::string_view name) {
  for (const std::string& found : namesInWorkingFolder(name)) {
    if (found == name) return true;
  }
  return false;
}

}  // namespace

void voidRun(std::string_view name, std::string_view reason, bool voids) {
  const std::string journalName = journalNameOfRun(name);
  if (journalName.empty()) {
    refuse(name, translated("not the name of a run's answer file or journal here"));
  }
  const std::string answerFile = siblingName(
      journalName, *extensionAt(journalName, journalFileExtension), answerFileExtension);
  // Either file is enough. A run known by its answer file alone goes on, and a journal reported as
  // `created` below counts as success.
  if (!present(answerFile) && !present(journalName)) {
    refuse(name, translated("no such run in this folder"));
  }
  // The limit is in bytes: a letter such as "ž" takes two, so 500 of them fill it.
  if (!isText(reason) || reason.size() > longestReason) {
    refuse(name, filled(translated("the reason must be one line of UTF-8 text of at most {1} "
                                   "bytes"),
                        {std::to_string(longestReason)}));
  }

  JournalLine line;
  // The 0 is the time since the run's start in milliseconds, which this process has not measured.
  beginJournalLine(line, wallTimeNow(), 0, voids ? JournalEvent::voided : JournalEvent::unvoided);
  addJournalField(line, reason);
  endJournalLine(line);

  std::string why;  // what the journal says against the line
  // True lets the line be added. `why` is captured by reference, so that the cause is still there
  // for the `declined` case.
  const auto decide = [&](const std::string& content) {
    const JournalRecords journal = readJournalRecords(content);
    if (journal.badLine != 0) {
      why = filled(translated("its journal cannot be read (line {1})"),
                   {std::to_string(journal.badLine)});
      return false;
    }
    const bool voided = summarizeJournal(journal).voided;
    if (voids && voided) why = translated("the run is void already");
    if (!voids && !voided) why = translated("the run is not void");
    return why.empty();
  };
  switch (addToJournalOfAnotherRun(journalName, journalLineText(line), decide)) {
    case JournalAddition::added:
    case JournalAddition::created:
      break;
    case JournalAddition::declined:
      refuse(name, why);
    case JournalAddition::locked:
      refuse(name, translated("the run is still going (its journal is locked)"));
    case JournalAddition::unreadable:
      refuse(name, translated("its journal cannot be read"));
  }
  const std::string said =
      voids ? filled(translated("kvz: {1}: set aside (kvz --unvoid {1} takes it back)"), {name})
            : filled(translated("kvz: {1}: taken back"), {name});
  writeAll(standardOutputDescriptor, "standard output", said + "\n", Where::current());
  endRun(RunEnd::completed());
}
