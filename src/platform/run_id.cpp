/*
 * Gathers 16 bytes from getrandom, over several calls if need be, and returns them as hex.
 */
#include "platform/run_id.h"

#include <errno.h>
#include <sys/random.h>

#include <cstddef>
#include <cstdint>

#include "platform/failure.h"

RunId newRunId() {
  std::uint8_t bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0) {
      // A signal interrupted the call before it gave any byte: ask again, `filled` unchanged.
      if (errno == EINTR) continue;
      failRun(FailureCode::generalFailure, {"the kernel's random source"});
    }
    filled += static_cast<std::size_t>(got);
  }
  return hexOf<RunId::capacity()>(bytes, sizeof bytes);
}
