/*
 * Repeats open while signals interrupt it; any other failure returns at once, errno intact.
 */
#include "tools/common/open_uninterrupted.h"

#include <errno.h>
#include <fcntl.h>

int openUninterrupted(const char* path, int flags, mode_t mode) {
  int descriptor;
  do {
    descriptor = ::open(path, flags | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}
