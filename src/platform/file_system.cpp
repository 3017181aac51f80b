/*
 * Turns names into paths for the system calls, opens files in spite of interrupting signals and
 * makes a folder's entries durable. Names come as views without a terminator, so they go through
 * pathOf, and its `valid` is checked before the path is used. The check for a directory and
 * syncFolderOf both start from the prefix that directoryPrefix cuts off.
 */
#include "platform/file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure.h"

Path pathOf(std::string_view name) {
  Path path;
  // The `>=` leaves a byte for the terminator. A NUL inside would make the system calls see a
  // shorter name.
  if (name.size() >= Path::capacity || name.find('\0') != std::string_view::npos) return path;
  name.copy(path.bytes, name.size());
  path.bytes[name.size()] = '\0';
  path.valid = true;
  return path;
}

int openRetrying(const char* path, int flags, unsigned mode) {
  int descriptor;
  do {
    descriptor = ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

std::string_view directoryPrefix(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  // The slash stays, so that "/x" gives "/" and not the empty text that means the working folder.
  return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash + 1);
}

bool directoryPartExists(std::string_view name) {
  const std::string_view prefix = directoryPrefix(name);
  if (prefix.empty()) return true;
  const Path directory = pathOf(prefix);
  struct stat status {};
  return directory.valid && ::stat(directory.bytes, &status) == 0 && S_ISDIR(status.st_mode);
}

bool syncUnsupported(int error) {
  return error == EINVAL || error == ENOTSUP;
}

void syncFolderOf(std::string_view name, Where where) {
  const std::string_view prefix = directoryPrefix(name);
  const Path folder = pathOf(prefix.empty() ? std::string_view(".") : prefix);
  const FailedOn subject{prefix.empty() ? std::string_view("the working folder") : prefix};
  if (!folder.valid) failRun(FailureCode::pathNotFound, subject, where);
  const int descriptor = openRetrying(folder.bytes, O_RDONLY | O_DIRECTORY);
  // A folder that may be written but not read cannot be opened to be synced: its names stay
  // as durable as the file system makes them on its own, as they were before.
  if (descriptor < 0 && errno == EACCES) return;
  if (descriptor < 0) failRun(failureCodeFor(errno, false), subject, where);
  const bool synced = ::fsync(descriptor) == 0;
  // Kept before close, which may change errno.
  const int error = errno;
  ::close(descriptor);
  if (!synced && !syncUnsupported(error)) failRun(failureCodeFor(error, false), subject, where);
}
