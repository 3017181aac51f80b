#include "tools/common/whole_file.h"
#include "platform/messages.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "tools/common/open_uninterrupted.h"

namespace {

// Reads the open file to its end into `content`.
bool readOpened(int descriptor, std::string& content, WholeFileFault& fault) {
  struct stat status {};
  // One byte more than the size, so that a file of the size read ends at the first read.
  const std::size_t expected = ::fstat(descriptor, &status) == 0 && status.st_size > 0
                                   ? static_cast<std::size_t>(status.st_size) + 1
                                   : 4096;
  std::size_t length = 0;
  bool read = true;
  for (;;) {
    if (content.size() < length + expected) content.resize(length + expected);
    const ssize_t got = ::read(descriptor, content.data() + length, content.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      fault = {errno, true, length};
      read = false;
      break;
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  content.resize(length);
  return read;
}

}  // namespace

bool readWholeFile(const std::string& name, std::string& content, WholeFileFault& fault) {
  content.clear();
  const int descriptor = openUninterrupted(name.c_str(), O_RDONLY);
  if (descriptor < 0) {
    fault = {errno, false, 0};
    return false;
  }
  return readOpened(descriptor, content, fault);
}

bool readWholeFile(const std::string& name, std::string& content) {
  WholeFileFault fault;
  const bool read = readWholeFile(name, content, fault);
  if (!read) content.clear();
  return read;
}

bool readWholeLockedFile(const std::string& name, std::string& content, bool& locked,
                         WholeFileFault& fault) {
  content.clear();
  locked = false;
  const int descriptor = openUninterrupted(name.c_str(), O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) {
    fault = {errno, false, 0};
    return false;
  }
  int result;
  do {
    result = ::flock(descriptor, LOCK_SH | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  locked = result < 0 && errno == EWOULDBLOCK;
  return readOpened(descriptor, content, fault);  // a shared lock taken goes with the close
}

std::string wholeFileFaultText(const WholeFileFault& fault) {
  if (fault.error == EISDIR) return translated("is a folder, not a file");
  const std::string reason = std::system_category().message(fault.error);
  return filled(
      fault.opened ? translated("cannot be read: {1}") : translated("cannot be opened: {1}"),
      {reason});
}
