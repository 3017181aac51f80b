#include "start/registration.h"

#include "platform/console.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "record/result_file_name.h"
#include "start/registration_questions.h"

namespace {

// The placeholder that reserves the answer file's name: this word 210 times, no line end.
constexpr std::string_view placeholderWord = "nazdar";
constexpr int placeholderRepeats = 210;

// How many characters of each name go into the respondent code.
constexpr int codeCharactersPerName = 3;

// Gender: asked until parseInteger reads the reply as 1 or 2. Anything else clears the
// screen and rings the bell.
void askGender(RunRecord& record) {
  for (;;) {
    record.genderText = askReply(genderQuestion, replyMarker, shortReplyLength);
    const ParsedInteger parsed = parseInteger(record.genderText);
    if (parsed.errorPosition == 0 && (parsed.value == 1 || parsed.value == 2)) {
      record.gender = parsed.value;
      record.answerMarks[genderSlot] = record.genderText;
      return;
    }
    clearScreen();
    ringBell();
    failIfInputEnded();
  }
}

// Creates the placeholder under `name` unless a file of that name exists by now; the
// exclusive creation is what keeps two runs in one folder from sharing a name.
bool reservePlaceholder(std::string_view name) {
  TextFile file;
  if (!createNewForWriting(file, name)) return false;
  for (int i = 0; i < placeholderRepeats; ++i) writeText(file, placeholderWord);
  closeFile(file);
  return true;
}

// The name probe: extends fileCode with typed texts until the answer file's name is free,
// then reserves that name with the placeholder.
void reserveAnswerFile(RunRecord& record) {
  bool asked = false;
  for (;;) {
    record.resultFileName = resultFileNameFor(record, answerFileExtension);
    const Text255 name = diskName(record.resultFileName);
    if (!canOpenForReading(name) && reservePlaceholder(name)) {
      record.answerMarks[fileCodeSlot] = record.fileCode;
      return;
    }
    if (asked) failIfInputEnded();
    record.scratchText = askReply(disambiguationQuestion, replyMarker, nameReplyLength);
    record.fileCode.append(record.scratchText);
    asked = true;
  }
}

// Age and biologist: an empty reply asks again quietly, a reply that does not parse clears
// the screen and rings the bell; any number is taken. The reply stays in replyText.
std::int16_t askNumber(RunRecord& record, std::string_view question, std::string_view marker) {
  for (;;) {
    record.replyText = askReply(question, marker, shortReplyLength);
    if (!record.replyText.empty()) {
      const ParsedInteger parsed = parseInteger(record.replyText);
      if (parsed.errorPosition == 0) return parsed.value;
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
  record.scratchText = askReply(firstNameQuestion, replyMarker, nameReplyLength);

  Text30 fullName = surname;
  fullName.append(' ');
  fullName.append(record.scratchText);
  record.answerMarks[fullNameSlot] = fullName;
  record.fileCode.assign(firstCharacters(surname, codeCharactersPerName));
  record.fileCode.append(firstCharacters(record.scratchText, codeCharactersPerName));

  askGender(record);
  reserveAnswerFile(record);

  record.age = askNumber(record, ageQuestion, replyMarker);
  record.answerMarks[ageSlot] = record.replyText;
  record.biologist = askNumber(record, biologistQuestion, biologistReplyMarker);

  record.answerMarks[dateSlot] = askReply(dateQuestion, replyMarker, nameReplyLength);
  clearScreen();
  discardLineInput();
}
