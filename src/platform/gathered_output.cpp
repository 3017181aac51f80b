#include "platform/gathered_output.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/failure.h"
#include "platform/run_end.h"

namespace {

// Enough for every screen of a run (the result screen is under 6 KiB in UTF-8); the console
// hands over at most 1 KiB at a time.
constexpr int capacity = 8192;
char gathered[capacity];
// Read by the shutdown step, which may run in a signal handler: the bytes up to
// `gatheredLength` are complete, those below `deliveredLength` are written already.
volatile sig_atomic_t gatheredLength = 0;
volatile sig_atomic_t deliveredLength = 0;

// The held text: never seen by the shutdown step, so plain variables serve.
char held[heldCapacity];
int heldLength = 0;
bool holding = false;

// Writes the gathered bytes not delivered yet. The delivered mark moves with every write, so
// that a handler delivering the rest at the end of the run writes nothing twice. False when a
// write fails, with errno set (0 for a write of nothing).
bool writeUndelivered() {
  while (deliveredLength < gatheredLength) {
    const ssize_t written = ::write(STDOUT_FILENO, gathered + deliveredLength,
                                    static_cast<std::size_t>(gatheredLength - deliveredLength));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = 0;
      return false;
    }
    deliveredLength = deliveredLength + static_cast<int>(written);
  }
  return true;
}

// At the end of the run nothing is left to report a failure to: what can be written is.
void deliverOnRunEnd(const RunEnd&) {
  writeUndelivered();
}

}  // namespace

void startGatheredOutput() {
  onRunEnd(deliverOnRunEnd);
}

void gatherOutput(std::string_view bytes, Where where) {
  if (bytes.empty()) return;  // an empty text may have no bytes at all to copy from
  if (holding) {
    // A screen is far below the hold's capacity; what would not fit is cut, never spilled
    // out ahead of its time.
    const std::size_t room = static_cast<std::size_t>(heldCapacity - heldLength);
    const std::size_t taken = bytes.size() < room ? bytes.size() : room;
    std::memcpy(held + heldLength, bytes.data(), taken);
    heldLength += static_cast<int>(taken);
    return;
  }
  if (gatheredLength + static_cast<int>(bytes.size()) > capacity) deliverOutput(where);
  std::memcpy(gathered + gatheredLength, bytes.data(), bytes.size());
  // The bytes are in place before the length says so, for a handler that delivers them.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gatheredLength = gatheredLength + static_cast<int>(bytes.size());
}

void deliverOutput(Where where) {
  if (!writeUndelivered()) {
    failRun(errno == 0 ? FailureCode::diskWriteError : failureCodeFor(errno, false),
            {"standard output"}, where);
  }
  gatheredLength = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  deliveredLength = 0;
}

void holdOutput() {
  holding = true;
}

void stopHolding() {
  holding = false;
}

void gatherHeld(Where where) {
  const int length = heldLength;
  heldLength = 0;
  gatherOutput(std::string_view(held, static_cast<std::size_t>(length)), where);
}
