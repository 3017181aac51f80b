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

void failRun(int code, Where where) {
  // Console output is never held back, so everything written so far has been delivered.
  const int shown = code < 0 ? 0 : code % 1000;
  Text80 message("Runtime error ");
  message.append(static_cast<char>('0' + shown / 100));
  message.append(static_cast<char>('0' + shown / 10 % 10));
  message.append(static_cast<char>('0' + shown % 10));
  message.append(" at ");
  message.append(failureLocation(where));
  message.append(".\r\n");
  endRunWithMessage(RunEnd::failedWith(code), STDOUT_FILENO, message);
}

void failStartup(std::string_view message, int exitStatus) {
  Text255 line(message);
  line.append('\n');
  endRunWithMessage(RunEnd::failedWith(exitStatus), STDERR_FILENO, line);
}
