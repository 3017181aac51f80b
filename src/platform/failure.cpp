#include "platform/failure.h"

#include <errno.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

#include "platform/messages.h"
#include "platform/run_end.h"

namespace {

void appendHex4(Text15& text, std::uint16_t value) {
  constexpr char hexDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) text.append(hexDigits[(value >> shift) & 0xF]);
}

// A 16-bit hash of the source file's base name (FNV-1a, folded), so that the location does not
// depend on the directory the program was built in.
std::uint16_t fileNameHash(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view baseName = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : baseName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

// Every text of the plain lines, English as written here; prepareFailureMessages puts the
// user's language's in their place.
enum Phrase {
  fileNotFoundWords,
  pathNotFoundWords,
  tooManyOpenFilesWords,
  accessDeniedWords,
  notOpenWords,
  inputEndedWords,
  diskWriteErrorWords,
  generalFailureWords,
  failurePattern,
  checkHint,
  checkThenGoOnHint,
  goOnHint,
  brokenOffPattern,
  // What failed, where it is no file: the names the platform gives in FailedOn.
  standardInputName,
  standardOutputName,
  terminalName,
  workingFolderName,
  randomSourceName,
  runName,
  phraseCount
};

constexpr std::string_view english[phraseCount] = {
    translatable("file not found"),
    translatable("path not found"),
    translatable("too many open files"),
    translatable("access denied"),
    translatable("not open"),
    translatable("ended before a valid reply"),
    translatable("disk full or write cut short"),
    translatable("input/output error"),
    // {1} what failed, {2} the failure in words, {3} its code
    translatable("{1}: {2} (code {3})"),
    translatable("; run kvz-check"),
    // {1} the command that goes on with the run
    translatable("; run kvz-check, then go on with: {1}"),
    translatable("; go on with: {1}"),
    translatable("the run was broken off; go on with: {1}"),
    translatable("standard input"),
    translatable("standard output"),
    translatable("the terminal"),
    translatable("the working folder"),
    translatable("the kernel's random source"),
    translatable("run"),
};

std::string_view phrases[phraseCount];  // the texts shown; empty until prepared

std::string_view phrase(Phrase which) {
  return phrases[which].empty() ? english[which] : phrases[which];
}

// What failed as the line names it: a file as on disk, or one of the names above in the
// user's language.
std::string_view subjectInWords(std::string_view name) {
  for (const Phrase which : {standardInputName, standardOutputName, terminalName, workingFolderName,
                             randomSourceName, runName}) {
    if (name == english[which]) return phrase(which);
  }
  return name;
}

// The working folder and the program's name for the command that goes on, noted at start-up.
char folderRoom[plainLineCapacity / 2];
std::string_view notedFolder;
char programRoom[plainLineCapacity / 4];
std::string_view notedProgram = "kvz";

// The failure in words, as the README's table of codes gives it.
std::string_view failureInWords(int code) {
  switch (code) {
    case FailureCode::fileNotFound:
      return phrase(fileNotFoundWords);
    case FailureCode::pathNotFound:
      return phrase(pathNotFoundWords);
    case FailureCode::tooManyOpenFiles:
      return phrase(tooManyOpenFilesWords);
    case FailureCode::accessDenied:
      return phrase(accessDeniedWords);
    case FailureCode::invalidHandle:
      return phrase(notOpenWords);
    case FailureCode::inputEnded:
      return phrase(inputEndedWords);
    case FailureCode::diskWriteError:
      return phrase(diskWriteErrorWords);
    default:
      return phrase(generalFailureWords);
  }
}

// The decimal digits of `value`, in `room`.
std::string_view numberText(int value, char (&room)[12]) {
  char digits[12];
  int count = 0;
  unsigned rest = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  std::size_t length = 0;
  if (value < 0) room[length++] = '-';
  while (count > 0) room[length++] = digits[--count];
  return {room, length};
}

// Appends `pattern` with {1}, {2} ... replaced by the values, without allocating.
void appendFilled(PlainLine& line, std::string_view pattern,
                  std::initializer_list<std::string_view> values) {
  fillInto(line, pattern, values);
}

// Appends `word` as one word of a shell command: in single quotes when a shell would read any
// of its bytes otherwise (a respondent code may hold an apostrophe or a blank).
void appendShellWord(PlainLine& text, std::string_view word) {
  constexpr std::string_view special = " \t\n'\"\\$`*?[](){}&;|<>!#~=";
  if (!word.empty() && word.find_first_of(special) == std::string_view::npos) {
    text.append(word);
    return;
  }
  text.append('\'');
  for (const char c : word) {
    if (c == '\'') {
      text.append("'\\''");
    } else {
      text.append(c);
    }
  }
  text.append('\'');
}

// The command that goes on with the run: "cd FOLDER && kvz --resume NAME".
PlainLine resumeCommand(std::string_view journalName, std::string_view folder,
                        std::string_view program) {
  PlainLine command;
  if (!folder.empty()) {
    command.append("cd ");
    appendShellWord(command, folder);
    command.append(" && ");
  }
  appendShellWord(command, program);
  command.append(" --resume ");
  appendShellWord(command, journalName);
  return command;
}

// The room for what failed, so that the rest of the line shows whole.
constexpr std::size_t subjectRoom = 1024;

// The break's line, on standard error once the terminal is itself again.
void sayHowToGoOn(const RunEnd& end) {
  if (end.kind != RunEnd::Kind::brokenOff) return;
  const std::string_view journal = resumeJournalName();
  if (journal.empty()) return;
  writeWhatCan(STDERR_FILENO, brokenOffLine(journal, notedFolder, notedProgram).view());
}

}  // namespace

int failureCodeFor(int errorNumber, bool fileItselfMissing) {
  switch (errorNumber) {
    case ENOENT:
      return fileItselfMissing ? FailureCode::fileNotFound : FailureCode::pathNotFound;
    case ENOTDIR:
      return FailureCode::pathNotFound;
    case EMFILE:
    case ENFILE:
      return FailureCode::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return FailureCode::accessDenied;
    case EBADF:
      return FailureCode::invalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureCode::diskWriteError;
    default:
      return FailureCode::generalFailure;
  }
}

Text15 failureLocation(Where where) {
  Text15 location;
  appendHex4(location, fileNameHash(where.file_name()));
  location.append(':');
  appendHex4(location, static_cast<std::uint16_t>(where.line() & 0xFFFF));
  return location;
}

void PlainLine::append(std::string_view text) {
  for (const char c : text) append(c);
}

void PlainLine::append(char c) {
  if (length < plainLineCapacity) bytes[length++] = c;
}

void prepareFailureMessages(std::string_view invokedAs) {
  for (int which = 0; which < phraseCount; ++which) {
    phrases[which] = translated(english[which].data());  // each a literal, NUL-terminated
  }
  if (::getcwd(folderRoom, sizeof folderRoom) != nullptr) notedFolder = folderRoom;
  if (invokedAs.find('/') != std::string_view::npos) {
    const ssize_t length = ::readlink("/proc/self/exe", programRoom, sizeof programRoom);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof programRoom) {
      notedProgram = {programRoom, static_cast<std::size_t>(length)};
    }
  }
  onRunEnd(sayHowToGoOn);
}

PlainLine failureLine(int code, FailedOn subject, std::string_view journalName,
                      std::string_view folder, std::string_view program) {
  char digits[12];
  PlainLine line;
  line.append("kvz: ");
  appendFilled(line, phrase(failurePattern),
               {subjectInWords(subject.name).substr(0, subjectRoom), failureInWords(code),
                numberText(code, digits)});
  const bool checkFiles = subject.questionnaireFile &&
                          (code == FailureCode::fileNotFound || code == FailureCode::pathNotFound ||
                           code == FailureCode::accessDenied);
  if (journalName.empty()) {
    if (checkFiles) line.append(phrase(checkHint));
  } else {
    const PlainLine command = resumeCommand(journalName, folder, program);
    appendFilled(line, phrase(checkFiles ? checkThenGoOnHint : goOnHint), {command.view()});
  }
  line.append('\n');
  return line;
}

PlainLine brokenOffLine(std::string_view journalName, std::string_view folder,
                        std::string_view program) {
  PlainLine line;
  line.append("kvz: ");
  const PlainLine command = resumeCommand(journalName, folder, program);
  appendFilled(line, phrase(brokenOffPattern), {command.view()});
  line.append('\n');
  return line;
}

void failRun(int code, Where where) {
  failRun(code, FailedOn{"run"}, where);
}

void failRun(int code, FailedOn subject, Where where) {
  // Console output is never held back, so everything written so far has been delivered.
  const int shown = code < 0 ? 0 : code % 1000;
  Text80 message("Runtime error ");
  message.append(static_cast<char>('0' + shown / 100));
  message.append(static_cast<char>('0' + shown / 10 % 10));
  message.append(static_cast<char>('0' + shown % 10));
  message.append(" at ");
  message.append(failureLocation(where));
  message.append(".\r\n");
  const PlainLine line = failureLine(code, subject, resumeJournalName(), notedFolder, notedProgram);
  endRunWithMessages(RunEnd::failedWith(code), message, line.view());
}

void failStartup(std::string_view message, int exitStatus) {
  PlainLine line;
  line.append(message);
  line.append('\n');
  endRunWithMessage(RunEnd::failedWith(exitStatus), STDERR_FILENO, line.view());
}
