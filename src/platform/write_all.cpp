/*
 * Passes the bytes to write(2) in a loop, dropping from the front what each call took; empty text
 * makes no system call.
 */
#include "platform/write_all.h"

#include <errno.h>
#include <unistd.h>

#include "platform/failure.h"

static_assert(standardOutputDescriptor == STDOUT_FILENO);
static_assert(standardErrorDescriptor == STDERR_FILENO);

void writeAll(int descriptor, std::string_view name, std::string_view bytes, Where where) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      failRun(failureCodeFor(errno, false), {name}, where);
    }
    // A zero return sets no errno, so it gets a fixed code.
    if (written == 0) failRun(FailureCode::diskWriteError, {name}, where);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}
