#include "start/registration.h"

#include <string>

#include "journal/journal.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/messages.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "record/journal_layout.h"
#include "record/result_file_name.h"
#include "record/result_layout.h"
#include "start/registration_questions.h"

namespace {

// How many characters of each name go into the respondent code.
constexpr int codeCharactersPerName = 3;

// The full name and the respondent code that the two names give.
void takeNames(RunRecord& record, const Text30& surname, const Text30& firstName) {
  Text30 fullName = surname;
  fullName.append(' ');
  fullName.append(firstName);
  record.answerMarks[fullNameSlot] = fullName;
  record.fileCode.assign(firstCharacters(surname, codeCharactersPerName));
  record.fileCode.append(firstCharacters(firstName, codeCharactersPerName));
}

// A gender reply; true when parseInteger reads it as 1 or 2, which makes it the gender.
bool takeGender(RunRecord& record, std::string_view reply) {
  record.genderText = reply;
  const ParsedInteger parsed = parseInteger(record.genderText);
  if (parsed.errorPosition != 0 || (parsed.value != 1 && parsed.value != 2)) return false;
  record.gender = parsed.value;
  record.answerMarks[genderSlot] = record.genderText;
  return true;
}

// The answer file's name once it is reserved.
void takeAnswerFileName(RunRecord& record) {
  record.answerFileName = resultFileNameFor(record, answerFileExtension);
  record.answerMarks[fileCodeSlot] = record.fileCode;
}

// Gender: asked until parseInteger reads the reply as 1 or 2. Anything else clears the
// screen and rings the bell.
void askGender(RunRecord& record) {
  for (;;) {
    const Text15 reply = askReply(genderQuestion, replyMarker, shortReplyLength);
    noteReply(record, JournalQuestion::gender, reply);
    if (takeGender(record, reply)) return;
    clearScreen();
    ringBell();
    failIfInputEnded();
  }
}

// Creates the placeholder under `name` unless a file of that name exists by now; the
// exclusive creation is what keeps two runs in one folder from sharing a name. The journal
// beside it is created the same way: when its name is taken (a journal left by an earlier
// run), the placeholder goes again and the name counts as taken.
bool reservePlaceholder(RunRecord& record, std::string_view name) {
  TextFile file;
  if (!createNewForWriting(file, name)) return false;
  for (int i = 0; i < placeholderRepeats; ++i) writeText(file, placeholderWord);
  closeFile(file);
  if (createJournal(record)) return true;
  removeFile(name);
  return false;
}

// The name probe: extends fileCode with typed texts until the answer file's name is free,
// then reserves that name with the placeholder.
void reserveAnswerFile(RunRecord& record) {
  bool asked = false;
  for (;;) {
    record.answerFileName = resultFileNameFor(record, answerFileExtension);
    const Text255 name = diskName(record.answerFileName);
    // A link or a file that cannot be read passes the probe, but the exclusive creation of
    // the placeholder still finds the name taken.
    if (!canOpenFileAtName(name) && reservePlaceholder(record, name)) {
      takeAnswerFileName(record);
      return;
    }
    // A name cut from the first characters of the code that the code already fills can change
    // no more, whatever is typed.
    if (record.fileCode.size() >= resultFileCodeCharacters) {
      std::string message = "kvz: ";
      message += filled(translated("{1}: taken and the respondent code cannot grow"), {name});
      failStartup(message, 1);
    }
    if (asked) failIfInputEnded();
    const Text30 reply = askReply(disambiguationQuestion, replyMarker, nameReplyLength);
    noteReply(record, JournalQuestion::disambiguation, reply);
    record.fileCode.append(reply);
    asked = true;
  }
}

// A number and the reply it was typed as.
struct NumberReply {
  std::int16_t value;
  Text15 text;
};

// Age and biologist: a reply that parses is taken, whatever its number.
bool takesNumber(std::string_view reply) {
  return !reply.empty() && parseInteger(reply).errorPosition == 0;
}

// Age and biologist: an empty reply asks again quietly, a reply that does not parse clears
// the screen and rings the bell; any number is taken.
NumberReply askNumber(RunRecord& record, std::string_view question, std::string_view marker,
                      std::string_view journalQuestion) {
  for (;;) {
    const Text15 reply = askReply(question, marker, shortReplyLength);
    noteReply(record, journalQuestion, reply);
    if (takesNumber(reply)) return {parseInteger(reply).value, reply};
    if (!reply.empty()) {
      clearScreen();
      ringBell();
    }
    failIfInputEnded();
  }
}

}  // namespace

Text255 askReply(std::string_view question, std::string_view marker, int maximum) {
  writeText(question);
  writeLine();
  writeText(marker);
  return readReply(maximum);
}

void registerRespondent(RunRecord& record) {
  const Text30 surname = askReply(surnameQuestion, replyMarker, nameReplyLength);
  noteReply(record, JournalQuestion::surname, surname);
  const Text30 firstName = askReply(firstNameQuestion, replyMarker, nameReplyLength);
  noteReply(record, JournalQuestion::firstName, firstName);
  takeNames(record, surname, firstName);

  askGender(record);
  reserveAnswerFile(record);

  const NumberReply age = askNumber(record, ageQuestion, replyMarker, JournalQuestion::age);
  record.age = age.value;
  record.answerMarks[ageSlot] = age.text;
  record.biologist =
      askNumber(record, biologistQuestion, biologistReplyMarker, JournalQuestion::biologist).value;

  record.answerMarks[dateSlot] = askReply(dateQuestion, replyMarker, nameReplyLength);
  noteReply(record, JournalQuestion::date, record.answerMarks[dateSlot]);
  makeJournalDurable();  // the replies are on disk before the instructions appear
  offerRunForResume();
  clearScreen();
  // The rest of a long date line is no instruction text when the instructions come from the
  // standard input stream.
  discardLineInput();
}

bool restoreRegistration(RunRecord& record, const RegistrationReplies& replies) {
  takeNames(record, replies.surname, replies.firstName);
  if (!takeGender(record, replies.gender)) return false;
  for (const Text30& reply : replies.disambiguation) record.fileCode.append(reply);
  takeAnswerFileName(record);
  if (!takesNumber(replies.age) || !takesNumber(replies.biologist)) return false;
  record.age = parseInteger(replies.age).value;
  record.answerMarks[ageSlot] = replies.age;
  record.biologist = parseInteger(replies.biologist).value;
  record.answerMarks[dateSlot] = replies.date;
  return true;
}
