#include "tools/common/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/common/open_uninterrupted.h"

bool readWholeFile(const std::string& name, std::string& content) {
  content.clear();
  const int descriptor = openUninterrupted(name.c_str(), O_RDONLY);
  if (descriptor < 0) return false;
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
    if (got <= 0) {
      read = got == 0;
      break;
    }
    length += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  content.resize(read ? length : 0);
  return read;
}
