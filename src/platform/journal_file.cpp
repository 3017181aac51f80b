/*
 * Keeps one journal for the run in file-level state: its descriptor, -1 while there is none, and
 * its name. createJournalFile and openJournalToGoOn fill that state once the file is ready, and
 * appending, cutting and syncing then work on it, doing nothing while no journal is open. The
 * noted descriptor is not closed here again, so its lock stays with the run. readJournalFile and
 * addToJournalOfAnotherRun use descriptors of their own and leave the state alone.
 */
#include "platform/journal_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/run_end.h"

namespace {

int journal = -1;                   // the open journal, or -1
char journalName[Path::capacity];   // its name as on disk, while it is open
std::size_t journalNameLength = 0;  // bytes of `journalName`

// Copies the name, because `path` is a local of the caller. The path must be valid: its terminator
// then lies within Path::capacity, so the name fits `journalName`, which is kept without a
// terminator.
void noteJournal(int descriptor, const Path& path) {
  journalNameLength = 0;
  while (path.bytes[journalNameLength] != '\0') {
    journalName[journalNameLength] = path.bytes[journalNameLength];
    ++journalNameLength;
  }
  journal = descriptor;
}

// Writes all of `bytes`; false with errno set (0 for a short write) when that fails.
bool writeWhole(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = 0;
      return false;
    }
    // write may take only a part: when 60 of 100 bytes went out, the next pass sends the other 40.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool syncData(int descriptor) {
  return ::fdatasync(descriptor) == 0 || syncUnsupported(errno);
}

// An error of 0 comes from writeWhole, when write took nothing and gave no reason; it is reported
// as a disk write error.
int codeFor(int error) {
  return error == 0 ? FailureCode::diskWriteError : failureCodeFor(error, false);
}

}  // namespace

bool createJournalFile(std::string_view name, std::string_view firstLines, Where where) {
  const Path path = pathOf(name);
  if (!path.valid) failRun(FailureCode::pathNotFound, {name}, where);
  // O_EXCL makes finding the name free and taking it one step, so two runs that start together
  // cannot both get it.
  const int descriptor =
      openRetrying(path.bytes, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW, 0666);
  if (descriptor < 0 && errno == EEXIST) return false;
  if (descriptor < 0) failRun(failureCodeFor(errno, false), {name}, where);
  // Held until the process ends; a file system without locks leaves the journal unlocked.
  while (::flock(descriptor, LOCK_EX) < 0 && errno == EINTR) {
  }
  if (!writeWhole(descriptor, firstLines) || !syncData(descriptor)) {
    // Kept first, since close and unlink may change errno.
    const int error = errno;
    ::close(descriptor);
    ::unlink(path.bytes);  // no journal is left that holds less than its first lines
    failRun(codeFor(error), {name}, where);
  }
  noteJournal(descriptor, path);
  // Syncing the file does not cover its directory entry; a new name needs its folder synced as
  // well.
  syncFolderOf(name, where);
  return true;
}

namespace {

// Hands the rest of `descriptor` to `take` a piece at a time; false on a read error.
bool readInPieces(int descriptor, const JournalPieceTaker& take) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    take(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

// Reads the rest of `descriptor` into `content`; false on a read error.
bool readAll(int descriptor, std::string& content) {
  content.clear();
  return readInPieces(descriptor, [&](std::string_view piece) { content.append(piece); });
}

// Tries for the lock without waiting. Only a conflicting lock gives true; on any other flock
// error, as on a file system without locks, the caller goes on unlocked.
bool lockedByAnother(int descriptor, int operation) {
  int result;
  do {
    result = ::flock(descriptor, operation | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  return result < 0 && errno == EWOULDBLOCK;
}

}  // namespace

JournalOpening openJournalToGoOn(std::string_view name, const JournalPieceTaker& take) {
  const Path path = pathOf(name);
  if (!path.valid) return JournalOpening::missing;
  const int descriptor = openRetrying(path.bytes, O_RDWR | O_APPEND | O_NOFOLLOW);
  if (descriptor < 0) {
    return errno == ENOENT ? JournalOpening::missing : JournalOpening::unreadable;
  }
  if (lockedByAnother(descriptor, LOCK_EX)) {
    ::close(descriptor);
    return JournalOpening::locked;
  }
  // Read under the lock, so that no other process that respects it appends behind what `take` has
  // seen. On a read error `take` may already have been given some pieces.
  if (!readInPieces(descriptor, take)) {
    ::close(descriptor);
    return JournalOpening::unreadable;
  }
  noteJournal(descriptor, path);
  return JournalOpening::opened;
}

void cutJournalTo(std::size_t length, Where where) {
  if (journal < 0) return;
  // No seek has to follow: both ways of opening the journal use O_APPEND, so the next write lands
  // at the new end.
  if (::ftruncate(journal, static_cast<off_t>(length)) < 0)
    failRun(codeFor(errno), {journalFileName()}, where);
  syncJournal(where);
}

bool readJournalFile(std::string_view name, bool& locked, const JournalPieceTaker& take) {
  const Path path = pathOf(name);
  if (!path.valid) return false;
  // O_NONBLOCK keeps the open from waiting for a writer should the name belong to a FIFO.
  const int descriptor = openRetrying(path.bytes, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) return false;
  // A shared lock lets several readers in at once without taking each other for a running journal
  // owner. The reading goes on when it is refused, so the last line may then still be incomplete.
  locked = lockedByAnother(descriptor, LOCK_SH);
  const bool read = readInPieces(descriptor, take);
  ::close(descriptor);  // a shared lock taken goes with it
  return read;
}

bool journalIsOpen() {
  return journal >= 0;
}

void offerJournalForResume() {
  onRunEndResumeWith(journalFileName);
}

std::string_view journalFileName() {
  return journal >= 0 ? std::string_view(journalName, journalNameLength) : std::string_view{};
}

void appendToJournal(std::string_view lines, Where where) {
  if (journal < 0) return;
  if (!writeWhole(journal, lines)) failRun(codeFor(errno), {journalFileName()}, where);
}

void syncJournal(Where where) {
  if (journal < 0) return;
  if (!syncData(journal)) failRun(failureCodeFor(errno, false), {journalFileName()}, where);
}

void appendToJournalAtEnd(std::string_view line) {
  if (journal < 0) return;
  if (writeWhole(journal, line)) ::fdatasync(journal);
}

JournalAddition addToJournalOfAnotherRun(std::string_view name, std::string_view line,
                                         const std::function<bool(const std::string&)>& decide,
                                         Where where) {
  const Path path = pathOf(name);
  if (!path.valid) failRun(FailureCode::pathNotFound, {name}, where);
  std::string content;
  bool created = false;
  int descriptor = openRetrying(path.bytes, O_RDWR | O_APPEND | O_NOFOLLOW);
  if (descriptor < 0 && errno == ENOENT) {
    descriptor = openRetrying(path.bytes, O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW, 0666);
    // Tells a file made here from one found: only a file made here is unlinked when `decide`
    // declines or the writing fails, and only its name needs the folder synced.
    created = descriptor >= 0;
    // Made meanwhile by a run that starts: that run's journal it is.
    if (descriptor < 0 && errno == EEXIST) return JournalAddition::locked;
  }
  if (descriptor < 0) return JournalAddition::unreadable;
  if (lockedByAnother(descriptor, LOCK_EX)) {
    ::close(descriptor);
    return JournalAddition::locked;
  }
  if (!readAll(descriptor, content)) {
    ::close(descriptor);
    return JournalAddition::unreadable;
  }
  if (!decide(content)) {
    if (created) ::unlink(path.bytes);
    ::close(descriptor);
    return JournalAddition::declined;
  }
  const std::size_t cut = content.rfind('\n');  // the journal's line end
  // In "ab\ncd" the last line end is at 2, so `whole` is 3 and "cd" goes; without a line end
  // `whole` is 0 and everything goes. The cut comes before the write, or the new line would be
  // joined to the fragment.
  const std::size_t whole = cut == std::string::npos ? 0 : cut + 1;
  if ((whole < content.size() && ::ftruncate(descriptor, static_cast<off_t>(whole)) < 0) ||
      !writeWhole(descriptor, line) || !syncData(descriptor)) {
    const int error = errno;
    if (created) ::unlink(path.bytes);
    ::close(descriptor);
    failRun(codeFor(error), {name}, where);
  }
  ::close(descriptor);
  if (created) syncFolderOf(name, where);
  return created ? JournalAddition::created : JournalAddition::added;
}
