#include "platform/run_end.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <string.h>

#include <cstdlib>

namespace {

// Few modules have something to undo; the table is fixed, so registering never allocates.
constexpr int maxSteps = 8;
ShutdownStep steps[maxSteps];
volatile sig_atomic_t stepCount = 0;
// Set once the steps have started, so that an end during the steps only exits.
volatile sig_atomic_t ending = 0;
// The journal's name for the failure line; set once, before anything can fail with a journal
// open, so a signal handler reads it whole.
ResumeHint resumeHint = nullptr;

}  // namespace

void onRunEnd(ShutdownStep step) {
  for (int i = 0; i < stepCount; ++i) {
    if (steps[i] == step) return;
  }
  if (stepCount == maxSteps) std::abort();  // a module registers one step: a fault of ours
  steps[stepCount] = step;
  stepCount = stepCount + 1;
}

void onRunEndResumeWith(ResumeHint hint) {
  resumeHint = hint;
}

std::string_view resumeJournalName() {
  return resumeHint == nullptr ? std::string_view{} : resumeHint();
}

void runShutdownSteps(const RunEnd& end) {
  // A signal that would end the run again (SIGHUP right after a failed read of the hung-up
  // terminal) waits until the steps are done: its handler would find the steps begun and
  // exit, cutting a step short, the journal's last line among them. The signals are blocked
  // before the steps are marked begun, so that such a signal either comes first and runs the
  // steps itself or waits. A fault in a step still ends the process.
  sigset_t all;
  ::sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU}) {
    ::sigdelset(&all, fault);
  }
  ::sigprocmask(SIG_BLOCK, &all, nullptr);
  if (ending) return;
  ending = 1;
  for (int i = stepCount - 1; i >= 0; --i) steps[i](end);
}

void endRun(const RunEnd& end) {
  runShutdownSteps(end);
  _exit(end.exitStatus);
}

void writeWhatCan(int descriptor, std::string_view message) {
  while (!message.empty()) {
    const ssize_t written = ::write(descriptor, message.data(), message.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    message.remove_prefix(static_cast<std::size_t>(written));
  }
}

void endRunWithMessage(const RunEnd& end, int descriptor, std::string_view message) {
  runShutdownSteps(end);
  writeWhatCan(descriptor, message);
  _exit(end.exitStatus);
}

void endRunWithMessages(const RunEnd& end, std::string_view output, std::string_view errors) {
  runShutdownSteps(end);
  writeWhatCan(STDOUT_FILENO, output);
  writeWhatCan(STDERR_FILENO, errors);
  _exit(end.exitStatus);
}

std::string_view signalNameOf(int signal, char (&room)[16]) {
  std::size_t length = 0;
  for (char c : std::string_view("SIG")) room[length++] = c;
  const char* abbreviation = ::sigabbrev_np(signal);
  if (abbreviation != nullptr) {
    for (; *abbreviation != '\0' && length < sizeof room; ++abbreviation) {
      room[length++] = *abbreviation;
    }
    return {room, length};
  }
  char digits[8];
  int count = 0;
  for (int rest = signal < 0 ? 0 : signal; count == 0 || rest > 0; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  while (count > 0 && length < sizeof room) room[length++] = digits[--count];
  return {room, length};
}
