#include "tools/common/stop_request.h"

#include <signal.h>
#include <time.h>

#include <cerrno>

namespace {

// Set by the handler, read by the program.
volatile sig_atomic_t stopAsked = 0;

constexpr int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onStopSignal(int) {
  stopAsked = 1;
}

// The longest sleep between two looks at the flag: a signal that arrives just before a sleep
// begins is seen this late at most.
constexpr std::chrono::milliseconds lookInterval(100);

}  // namespace

void catchStopRequests() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  ::sigemptyset(&action.sa_mask);
  // Reads and writes in progress go on (SA_RESTART); a sleep ends early all the same.
  action.sa_flags = SA_RESTART;
  for (int signalNumber : stopSignals) ::sigaction(signalNumber, &action, nullptr);
}

bool stopRequested() {
  return stopAsked != 0;
}

void waitUnlessStopped(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (!stopRequested()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    const auto slice = left < lookInterval ? left : lookInterval;
    timespec pause{};
    pause.tv_sec = static_cast<time_t>(slice.count() / 1000);
    pause.tv_nsec = static_cast<long>(slice.count() % 1000) * 1000000L;
    ::nanosleep(&pause, nullptr);  // EINTR: look at the flag at once
  }
}
