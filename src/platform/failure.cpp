#include "platform/failure.h"

#include <errno.h>
#include <unistd.h>

#include <cstdint>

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

// The failure in words, as the README's table of codes gives it.
std::string_view failureInWords(int code) {
  switch (code) {
    case FailureCode::fileNotFound:
      return "file not found";
    case FailureCode::pathNotFound:
      return "path not found";
    case FailureCode::tooManyOpenFiles:
      return "too many open files";
    case FailureCode::accessDenied:
      return "access denied";
    case FailureCode::invalidHandle:
      return "not open";
    case FailureCode::inputEnded:
      return "ended before a valid reply";
    case FailureCode::diskWriteError:
      return "disk full or write cut short";
    default:
      return "input/output error";
  }
}

void appendNumber(Text255& text, int value) {
  char digits[12];
  int count = 0;
  unsigned rest = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  if (value < 0) text.append('-');
  while (count > 0) text.append(digits[--count]);
}

// Appends `word` as one word of a shell command: in single quotes when a shell would read any
// of its bytes otherwise (a respondent code may hold an apostrophe or a blank).
void appendShellWord(Text255& text, std::string_view word) {
  constexpr std::string_view special = " \t\n'\"\\$`*?[](){}&;|<>!#~=";
  if (word.find_first_of(special) == std::string_view::npos) {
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

Text255 failureLine(int code, FailedOn subject, std::string_view journalName) {
  // Built to fit: the name gives way to the rest, which must show whole.
  Text255 tail(": ");
  tail.append(failureInWords(code));
  tail.append(" (code ");
  appendNumber(tail, code);
  tail.append(')');
  const bool checkFiles = subject.questionnaireFile &&
                          (code == FailureCode::fileNotFound || code == FailureCode::pathNotFound ||
                           code == FailureCode::accessDenied);
  if (checkFiles) tail.append("; run kvz-check");
  if (!journalName.empty()) {
    tail.append(checkFiles ? ", then " : "; go on with ");
    tail.append("kvz --resume ");
    appendShellWord(tail, journalName);
  }
  Text255 line("kvz: ");
  const int room = Text255::capacity() - line.size() - tail.size() - 1;
  line.append(subject.name.substr(0, room < 0 ? 0 : static_cast<std::size_t>(room)));
  line.append(tail);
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
  const Text255 line = failureLine(code, subject, resumeJournalName());
  endRunWithMessages(RunEnd::failedWith(code), message, line);
}

void failStartup(std::string_view message, int exitStatus) {
  Text255 line(message);
  line.append('\n');
  endRunWithMessage(RunEnd::failedWith(exitStatus), STDERR_FILENO, line);
}
