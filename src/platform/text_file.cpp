#include "platform/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>     // rename
#include <sys/file.h>  // flock
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/numbers.h"
#include "platform/run_end.h"
#include "platform/standard_input.h"
#include "platform/working_folder.h"

namespace {

// Temporary files of writes in progress, kept where a signal handler can find them. The names
// are copies, so a registered name stays valid whatever happens to the TextFile.
struct PendingWrite {
  volatile sig_atomic_t inUse = 0;
  char path[Path::capacity] = {};
};
constexpr int maxPendingWrites = 4;
PendingWrite pendingWrites[maxPendingWrites];

PendingWrite* freePendingWrite() {
  for (PendingWrite& pending : pendingWrites) {
    if (!pending.inUse) return &pending;
  }
  return nullptr;
}

// The name is complete before the slot is marked, so a handler never unlinks half a name.
void registerPendingWrite(PendingWrite& pending, const Path& temporary) {
  for (std::size_t i = 0; i < Path::capacity; ++i) pending.path[i] = temporary.bytes[i];
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pending.inUse = 1;
}

void forgetPendingWrite(std::string_view temporaryName) {
  const Path temporary = pathOf(temporaryName);
  for (PendingWrite& pending : pendingWrites) {
    if (pending.inUse && std::string_view(pending.path) == std::string_view(temporary.bytes)) {
      pending.inUse = 0;
    }
  }
}

void discardOnRunEnd(const RunEnd&) {
  discardUnfinishedWrites();
}

constexpr std::string_view temporaryPrefix = ".kvz-";
constexpr std::string_view temporarySuffix = ".tmp";

// A hidden name beside `name` that no other run and no earlier write of this run uses.
Text255 temporaryNameFor(std::string_view name) {
  static int writesStarted = 0;
  Text255 temporary(directoryPrefix(name));
  temporary.append(temporaryPrefix);
  temporary.append(formatInteger(static_cast<std::int32_t>(::getpid()), 0));
  temporary.append('-');
  temporary.append(formatInteger(writesStarted++, 0));
  temporary.append(temporarySuffix);
  return temporary;
}

bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// .kvz-PID-N.tmp, as temporaryNameFor makes them.
bool isTemporaryName(std::string_view name) {
  if (!name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix)) return false;
  name.remove_prefix(temporaryPrefix.size());
  name.remove_suffix(temporarySuffix.size());
  const std::size_t dash = name.find('-');
  return dash != std::string_view::npos && isDigits(name.substr(0, dash)) &&
         isDigits(name.substr(dash + 1));
}

// A writer creates its temporary file and locks it a moment later, and writes only then: an
// empty file that is not locked may be one in that moment, unless it is older than this.
constexpr time_t lockMomentSeconds = 60;

void resetFile(TextFile& file) {
  file.state = TextFile::State::closed;
  file.descriptor = -1;
  file.standardInput = false;
  file.atomic = false;
  file.bufferLength = 0;
  file.reader = TextReader{};
  file.temporaryName.clear();
}

void openFile(TextFile& file, TextFile::State state, int descriptor, std::string_view name) {
  resetFile(file);
  file.state = state;
  file.descriptor = descriptor;
  file.name = name;
}

// What a failure on the file names: the file as on disk. A file open for reading is one of the
// questionnaire's, about which kvz-check tells more.
FailedOn subjectOf(const TextFile& file) {
  if (file.standardInput) return {"standard input"};
  return {file.name, file.state == TextFile::State::reading};
}

// Ends the run for a failed write: the temporary file goes first, so the name keeps its
// earlier content and nothing half-written stays behind.
[[noreturn]] void failWrite(TextFile& file, int code, Where where) {
  if (file.atomic) {
    const Path temporary = pathOf(file.temporaryName);
    if (temporary.valid) ::unlink(temporary.bytes);
    forgetPendingWrite(file.temporaryName);
  }
  failRun(code, subjectOf(file), where);
}

void requireState(const TextFile& file, TextFile::State state, Where where) {
  if (file.state != state) failRun(FailureCode::invalidHandle, subjectOf(file), where);
}

// Writes out the buffer of a file open for writing.
void flushBuffer(TextFile& file, Where where) {
  int done = 0;
  while (done < file.bufferLength) {
    const ssize_t written = ::write(file.descriptor, file.buffer.data() + done,
                                    static_cast<std::size_t>(file.bufferLength - done));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) failWrite(file, failureCodeFor(errno, false), where);
    if (written == 0) failWrite(file, FailureCode::diskWriteError, where);
    done += static_cast<int>(written);
  }
  file.bufferLength = 0;
}

// Refills the buffer of a file open for reading: the reader's next bytes, none at the end.
void fillBuffer(TextReader& reader) {
  TextFile& file = *static_cast<TextFile*>(reader.source);
  ssize_t received;
  do {
    received = ::read(file.descriptor, file.buffer.data(), file.buffer.size());
  } while (received < 0 && errno == EINTR);
  if (received < 0) failRun(failureCodeFor(errno, false), subjectOf(file), file.where);
  reader.bytes = {file.buffer.data(), static_cast<std::size_t>(received)};
  reader.at = 0;
}

// The standard input stream, shared with typed replies, one character at a time: shown to the
// reader, and taken from the stream only when the reader takes it. Every line end comes as
// one CR.
void peekStandardInput(TextReader& reader) {
  TextFile& file = *static_cast<TextFile*>(reader.source);
  const int c = peekInputCharacter(file.where);
  reader.at = 0;
  if (c == endOfInput) {
    reader.bytes = {};
    return;
  }
  file.buffer[0] = static_cast<char>(c);
  reader.bytes = {file.buffer.data(), 1};
}

void takeStandardInput(TextReader& reader) {
  takeInputCharacter(static_cast<TextFile*>(reader.source)->where);
  reader.bytes = {};
  reader.at = 0;
}

}  // namespace

void openForReading(TextFile& file, std::string_view name, Where where) {
  closeFile(file, where);
  if (name.empty()) {
    if (::fcntl(STDIN_FILENO, F_GETFD) < 0) {
      failRun(FailureCode::invalidHandle, {"standard input", true}, where);
    }
    openFile(file, TextFile::State::reading, STDIN_FILENO, name);
    file.standardInput = true;
    file.reader.refill = peekStandardInput;
    file.reader.taken = takeStandardInput;
    file.reader.wholeLineEnds = true;
    return;
  }
  const Path path = pathOf(name);
  const FailedOn subject{name, true};
  if (!path.valid) failRun(FailureCode::pathNotFound, subject, where);
  const int descriptor = openRetrying(path.bytes, O_RDONLY);
  if (descriptor < 0) {
    const int error = errno;
    failRun(failureCodeFor(error, error == ENOENT && directoryPartExists(name)), subject, where);
  }
  openFile(file, TextFile::State::reading, descriptor, name);
  file.reader.refill = fillBuffer;
}

void createForWriting(TextFile& file, std::string_view name, Where where) {
  closeFile(file, where);
  const Path path = pathOf(name);
  if (!path.valid) failRun(FailureCode::pathNotFound, {name}, where);

  // The rename at closeFile would replace even a file that may not be written, so an existing
  // file is first opened for writing (without emptying it) to honour its mode. A link at the
  // name is not followed (ELOOP): the rename replaces the link, whatever it points to; and
  // nothing waits for a FIFO's reader.
  const int probe = openRetrying(path.bytes, O_WRONLY | O_NONBLOCK | O_NOFOLLOW);
  if (probe >= 0) {
    ::close(probe);
  } else if (errno != ENOENT && errno != ELOOP) {
    failRun(failureCodeFor(errno, false), {name}, where);
  }

  // However the run ends from here on, a temporary file it leaves is removed.
  onRunEnd(discardOnRunEnd);
  PendingWrite* pending = freePendingWrite();
  if (pending == nullptr) failRun(FailureCode::tooManyOpenFiles, {name}, where);
  constexpr int attempts = 100;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const Text255 temporaryName = temporaryNameFor(name);
    const Path temporary = pathOf(temporaryName);
    if (!temporary.valid || temporaryName.full())
      failRun(FailureCode::generalFailure, {name}, where);
    const int descriptor =
        openRetrying(temporary.bytes, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (descriptor < 0 && errno == EEXIST) continue;
    if (descriptor < 0) failRun(failureCodeFor(errno, false), {name}, where);
    registerPendingWrite(*pending, temporary);
    // Held until the file has its name: a later run removes only a temporary file whose lock
    // it can take, one whose writer is gone. A file system without locks writes all the same.
    while (::flock(descriptor, LOCK_EX | LOCK_NB) < 0 && errno == EINTR) {
    }
    openFile(file, TextFile::State::writing, descriptor, name);
    file.atomic = true;
    file.temporaryName = temporaryName;
    return;
  }
  failRun(FailureCode::generalFailure, {name}, where);
}

bool createNewForWriting(TextFile& file, std::string_view name, Where where) {
  closeFile(file, where);
  const Path path = pathOf(name);
  if (!path.valid) failRun(FailureCode::pathNotFound, {name}, where);
  const int descriptor = openRetrying(path.bytes, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (descriptor < 0 && errno == EEXIST) return false;
  if (descriptor < 0) failRun(failureCodeFor(errno, false), {name}, where);
  syncFolderOf(name, where);
  openFile(file, TextFile::State::writing, descriptor, name);
  return true;
}

namespace {

bool canOpenWith(std::string_view name, int flags) {
  const Path path = pathOf(name);
  if (!path.valid) return false;
  // O_NONBLOCK: nothing waits for the writer of a FIFO.
  const int descriptor = openRetrying(path.bytes, O_RDONLY | O_NONBLOCK | flags);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

}  // namespace

void removeFile(std::string_view name, Where where) {
  const Path path = pathOf(name);
  if (!path.valid) failRun(FailureCode::pathNotFound, {name}, where);
  if (::unlink(path.bytes) < 0) failRun(failureCodeFor(errno, false), {name}, where);
}

bool canOpenForReading(std::string_view name) {
  return canOpenWith(name, 0);
}

bool canOpenFileAtName(std::string_view name) {
  return canOpenWith(name, O_NOFOLLOW);
}

TextReader& readerOf(TextFile& file, Where where) {
  requireState(file, TextFile::State::reading, where);
  file.where = where;
  file.reader.source = &file;
  return file.reader;
}

Text255 readField(TextFile& file, int maximum, Where where) {
  return readField(readerOf(file, where), maximum);
}

void skipLine(TextFile& file, Where where) {
  skipLine(readerOf(file, where));
}

Text255 readTextLine(TextFile& file, int maximum, Where where) {
  return readTextLine(readerOf(file, where), maximum);
}

void writeText(TextFile& file, std::string_view text, Where where) {
  requireState(file, TextFile::State::writing, where);
  for (char c : text) {
    file.buffer[static_cast<std::size_t>(file.bufferLength++)] = c;
    if (file.bufferLength == fileBufferSize) flushBuffer(file, where);
  }
}

void writeLine(TextFile& file, std::string_view text, Where where) {
  writeText(file, text, where);
  writeText(file, "\r\n", where);
}

void closeFile(TextFile& file, Where where) {
  switch (file.state) {
    case TextFile::State::closed:
      return;
    case TextFile::State::reading:
      // The standard input stream stays open for the console.
      if (!file.standardInput && ::close(file.descriptor) < 0 && errno != EINTR) {
        failRun(failureCodeFor(errno, false), subjectOf(file), where);
      }
      break;
    case TextFile::State::writing:
      flushBuffer(file, where);
      if (file.atomic && ::fsync(file.descriptor) < 0 && !syncUnsupported(errno)) {
        failWrite(file, failureCodeFor(errno, false), where);
      }
      // Renamed while it is open and locked, so that no run that starts meanwhile takes it
      // for one left behind.
      if (file.atomic) {
        const Path temporary = pathOf(file.temporaryName);
        const Path path = pathOf(file.name);
        if (::rename(temporary.bytes, path.bytes) < 0) {
          const int error = errno;
          ::close(file.descriptor);
          failWrite(file, failureCodeFor(error, false), where);
        }
        forgetPendingWrite(file.temporaryName);
      }
      if (::close(file.descriptor) < 0 && errno != EINTR) {
        failWrite(file, failureCodeFor(errno, false), where);
      }
      if (file.atomic) syncFolderOf(file.name, where);
      break;
  }
  resetFile(file);
}

void discardUnfinishedWrites() {
  for (PendingWrite& pending : pendingWrites) {
    if (pending.inUse) ::unlink(pending.path);
  }
}

void removeStaleTemporaryFiles() {
  for (const std::string& name : namesInWorkingFolder(temporaryPrefix)) {
    if (!isTemporaryName(name)) continue;
    const int descriptor =
        openRetrying(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat status {};
    bool stale = false;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
      stale = status.st_size > 0 || status.st_mtime + lockMomentSeconds < ::time(nullptr);
    }
    if (stale) ::unlink(name.c_str());
    ::close(descriptor);
  }
}
