#include "driver/resume.h"

#include <optional>
#include <string>

#include "driver/run_listing.h"
#include "journal/journal.h"
#include "platform/codepage.h"
#include "platform/digest.h"
#include "platform/failure.h"
#include "platform/journal_file.h"
#include "platform/messages.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
#include "platform/working_folder.h"
#include "platform/write_all.h"
#include "record/journal_layout.h"
#include "record/journal_reading.h"
#include "record/result_file_name.h"
#include "record/resume_rule.h"
#include "record/run_standing.h"
#include "start/registration.h"

namespace {

std::string answerFileNameFor(const std::string& journalName) {
  return siblingName(journalName, *extensionAt(journalName, journalFileExtension),
                     answerFileExtension);
}

// The code-page text of the UTF-8 that the journal holds, or nothing when a character has no
// place in the code page (no journal kvz wrote holds one).
template <int Capacity>
std::optional<FixedText<Capacity>> codePageText(std::string_view utf8) {
  FixedText<Capacity> text;
  while (!utf8.empty()) {
    const Utf8Character decoded = decodeUtf8(utf8);
    const int byte = decoded.valid ? unicodeToKamenicky(decoded.character) : -1;
    if (byte < 0 || text.full()) return std::nullopt;
    text.append(static_cast<char>(byte));
    utf8.remove_prefix(static_cast<std::size_t>(decoded.length));
  }
  return text;
}

// `why` is in the user's language.
[[noreturn]] void refuse(std::string_view name, std::string_view why) {
  std::string message = "kvz: ";
  message.append(name).append(": ").append(why);
  failStartup(message, resumeRefusedStatus);
}

// Whether the run of a journal that cannot be read whole is complete all the same, as kvz --list
// shows it: its four result files are there.
bool completeByItsFiles(const std::string& journalName) {
  FolderRun run;
  run.answerFile = answerFileNameFor(journalName);
  run.journalFile = journalName;
  run.journalPresent = true;
  run.answerFilePresent = canOpenFileAtName(run.answerFile);
  readFolderRun(run);
  return run.standing == RunStanding::complete;
}

// A journal that cannot be read, or holds a line that is no journal line: a run whose four result
// files are there is refused as complete; any other as unreadable.
[[noreturn]] void refuseUnreadable(std::string_view name, const std::string& journalName) {
  if (completeByItsFiles(journalName)) refuse(name, translated("the run is complete"));
  refuse(name, translated("its journal cannot be read"));
}

// When the run stopped, as a person reads it: "5.1.2026 10:00:10" for the journal's
// "2026-01-05T10:00:10.000+01:00" (the time of the run's own clock), or the time as written.
Text30 stoppedAtText(std::string_view time) {
  const auto digitsAt = [&](std::size_t at, std::size_t count) {
    if (time.size() < at + count) return false;
    for (std::size_t i = at; i < at + count; ++i) {
      if (time[i] < '0' || time[i] > '9') return false;
    }
    return true;
  };
  const bool wellFormed = digitsAt(0, 4) && digitsAt(5, 2) && digitsAt(8, 2) && digitsAt(11, 2) &&
                          digitsAt(14, 2) && digitsAt(17, 2) && time[10] == 'T';
  if (!wellFormed) return Text30(time);
  const auto withoutLeadingZero = [&](std::size_t at) {
    return time.substr(time[at] == '0' ? at + 1 : at, time[at] == '0' ? 1 : 2);
  };
  Text30 text(withoutLeadingZero(8));
  text.append('.');
  text.append(withoutLeadingZero(5));
  text.append('.');
  text.append(time.substr(0, 4));
  text.append(' ');
  text.append(time.substr(11, 8));
  return text;
}

void restoreRegistrationFrom(RunRecord& record, const JournalSummary& summary,
                             std::string_view name) {
  RegistrationReplies replies;
  const auto surname = codePageText<30>(summary.surname);
  const auto firstName = codePageText<30>(summary.firstName);
  const auto gender = codePageText<15>(summary.gender);
  const auto age = codePageText<15>(summary.age);
  const auto biologist = codePageText<15>(summary.biologist);
  const auto date = codePageText<30>(summary.date);
  if (!surname || !firstName || !gender || !age || !biologist || !date) {
    refuse(name, translated("the journal's replies cannot be read"));
  }
  replies.surname = *surname;
  replies.firstName = *firstName;
  replies.gender = *gender;
  replies.age = *age;
  replies.biologist = *biologist;
  replies.date = *date;
  for (const std::string& reply : summary.disambiguation) {
    const auto text = codePageText<30>(reply);
    if (!text) refuse(name, translated("the journal's replies cannot be read"));
    replies.disambiguation.push_back(*text);
  }
  if (!restoreRegistration(record, replies))
    refuse(name, translated("the journal's replies were never taken"));
}

}  // namespace

void listUnfinishedRuns() {
  std::string list;
  const std::string_view journalMark = journalFileExtension.substr(0, 2);
  for (const std::string& journalName : namesInWorkingFolder(journalMark)) {
    if (!extensionAt(journalName, journalFileExtension)) continue;
    JournalSummary summary;
    bool locked = false;
    if (!summarizeJournalFile(journalName, summary, locked)) continue;
    if (!summary.started || journalSaysComplete(summary)) continue;
    // A damaged journal beside the four result files: the run is complete all the same.
    if (summary.badLine != 0 && completeByItsFiles(journalName)) continue;
    list.append(answerFileNameFor(journalName)).append("\t");
    list.append(summary.surname).append(" ").append(summary.firstName).append("\t");
    list.append(std::to_string(summary.answeredItems)).append("/");
    if (summary.start.items) list.append(std::to_string(*summary.start.items));
    list.append("\t").append(summary.lastTime).append("\t");
    const RunStanding standing = runStandingOf(&summary, locked, false);
    list.append(runStandingText(standing, &summary));
    // A run that --resume NAME would refuse says why (a void run by its standing).
    if (const std::string_view refused = resumeRefusalWords(resumeRefusalOf(summary));
        !refused.empty() && standing != RunStanding::voided &&
        standing != RunStanding::registrationIncomplete) {
      list.append(" (").append(refused).append(")");
    }
    list.append("\n");
  }
  if (list.empty()) {
    list.append("kvz: ").append(translated("no unfinished run in this folder")).append("\n");
  }
  writeAll(standardOutputDescriptor, "standard output", list, Where::current());
  endRun(RunEnd::completed());
}

void takeUpRun(RunRecord& record, std::string_view name) {
  const std::string journalName = journalNameOfRun(name);
  if (journalName.empty()) {
    refuse(name, translated("not the name of a run's answer file or journal here"));
  }
  JournalSummary summary;
  JournalPieces pieces;
  pieces.take = [&](const JournalRecord& line) { addToJournalSummary(summary, line); };
  std::size_t length = 0;
  const auto take = [&](std::string_view piece) {
    length += piece.size();
    addJournalBytes(pieces, piece);
  };
  switch (openJournalToGoOn(journalName, take)) {
    case JournalOpening::opened:
      break;
    case JournalOpening::missing:
      refuse(name, translated("no such run in this folder"));
    case JournalOpening::locked:
      refuse(name, translated("the run is still going (its journal is locked)"));
    case JournalOpening::unreadable:
      refuseUnreadable(name, journalName);
  }
  endJournalSummary(summary, pieces);
  switch (resumeRefusalOf(summary)) {
    case ResumeRefusal::none:
      break;
    case ResumeRefusal::unreadable:
      refuseUnreadable(name, journalName);
    case ResumeRefusal::registrationIncomplete:
      refuse(name, translated("its journal holds no complete start and registration"));
    case ResumeRefusal::complete:
      refuse(name, translated("the run is complete"));
    case ResumeRefusal::voided:
      refuse(name, filled(translated("the run is void (kvz --unvoid {1} takes it back)"), {name}));
  }
  if (summary.start.configDigest != std::string_view(record.journal.configurationDigest)) {
    refuse(name, translated("kvz.cfg (lines 1 to 4) is not the run's"));
  }
  const Configuration& config = record.config;
  if (!summary.itemsDigest.empty() &&
      std::string_view(digestOfFile(config.itemFileName)) != summary.itemsDigest) {
    refuse(name, translated("the item file is not the run's"));
  }
  if (!summary.instructionsDigest.empty() &&
      std::string_view(digestOfFile(config.instructionFileName)) != summary.instructionsDigest) {
    refuse(name, translated("the instruction file is not the run's"));
  }

  restoreRegistrationFrom(record, summary, name);
  record.journal.runId = std::string_view(summary.start.runId);  // the run keeps its identity
  if (std::string_view(diskName(record.answerFileName)) != answerFileNameFor(journalName)) {
    refuse(name, translated("its journal's replies give another answer file"));
  }
  const int answered =
      summary.answeredItems < config.itemCount ? summary.answeredItems : config.itemCount;
  for (int item = 1; item <= answered; ++item) {
    const std::optional<int> answer =
        answerOfKeyCode(summary.answers[static_cast<std::size_t>(item - 1)]);
    if (!answer) refuse(name, translated("its journal cannot be read"));
    record.resume.answers[item] = static_cast<std::int16_t>(*answer);
    record.itemSeconds[item] = summary.itemSeconds[static_cast<std::size_t>(item - 1)];
  }
  record.resume.resumed = true;
  record.resume.answeredItems = static_cast<std::int16_t>(answered);
  record.resume.stoppedAt = stoppedAtText(summary.lastTime);
  if (journalEndsInCutLine(pieces)) {
    record.resume.journalKept = static_cast<std::int64_t>(length - pieces.partial.size());
  }
  offerRunForResume();  // an end before the run goes on leaves it as it was, to go on with
}

void goOnWithRun(RunRecord& record) {
  // A line cut by a crash goes before the run writes on.
  if (record.resume.journalKept >= 0) {
    cutJournalTo(static_cast<std::size_t>(record.resume.journalKept));
  }
  resumeJournal(record);
}
