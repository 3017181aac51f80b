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
      if (errno == EINTR) continue;
      failRun(FailureCode::generalFailure, {"the kernel's random source"});
    }
    filled += static_cast<std::size_t>(got);
  }
  constexpr char digits[] = "0123456789abcdef";
  RunId id;
  for (const std::uint8_t byte : bytes) {
    id.append(digits[byte >> 4]);
    id.append(digits[byte & 0x0F]);
  }
  return id;
}
