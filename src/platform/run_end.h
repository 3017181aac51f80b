// The end of a run: every way a run ends (complete, failed, broken off by the break key or a
// signal) goes through endRun, which runs the shutdown steps that modules registered and then
// ends the process with the run's exit status. A crash runs the steps too, then dies of its
// own signal.
//
//   void restoreOnEnd(const RunEnd&) { ... }
//   onRunEnd(restoreOnEnd);          // before the module changes anything it must undo
//   ...
//   endRun(RunEnd::failedWith(2));   // or completed(), brokenOff(signal)
//
// endRun and the steps it runs are async-signal-safe, so a signal handler may end the run.
#pragma once

#include <string_view>

// Exit status of a run broken off from the keyboard or by a signal.
inline constexpr int breakExitStatus = 255;

// How a run ends.
struct RunEnd {
  enum class Kind { complete, failed, brokenOff, crashed };
  Kind kind = Kind::complete;  // how the run ended
  int exitStatus = 0;          // the status the process ends with (not for a crash)
  int signal = 0;              // brokenOff and crashed: the signal, 0 for the break key

  static constexpr RunEnd completed() { return {Kind::complete, 0, 0}; }
  static constexpr RunEnd failedWith(int exitStatus) { return {Kind::failed, exitStatus, 0}; }
  // Broken off from the keyboard (signal 0) or by a signal: exit status 255.
  static constexpr RunEnd brokenOff(int signal = 0) {
    return {Kind::brokenOff, breakExitStatus, signal};
  }
  // A fault signal (SIGSEGV and its kind): the process then dies of it.
  static constexpr RunEnd crashed(int signal) { return {Kind::crashed, 128 + signal, signal}; }
};

// A shutdown step: undoes what its module changed, knowing how the run ends. It must be
// async-signal-safe.
using ShutdownStep = void (*)(const RunEnd& end);

// Registers `step`, unless it is registered already. Steps run in the reverse order of their
// registration: what was set up last is undone first.
void onRunEnd(ShutdownStep step);

// Runs every registered step, once in the life of the process: a later call (a second
// signal during the steps) does nothing.
void runShutdownSteps(const RunEnd& end);

// The journal a failed run can go on from, named in the failure line ("kvz --resume NAME"):
// the journal registers the function that gives its name as on disk (empty while none is
// open), so that the failure path needs to know nothing of the journal. It must be
// async-signal-safe.
using ResumeHint = std::string_view (*)();

// Registers `hint`, in place of any registered before.
void onRunEndResumeWith(ResumeHint hint);

// The registered hint's journal name, or empty when none is registered or open.
// Async-signal-safe.
std::string_view resumeJournalName();

// runShutdownSteps, then ends the process with the run's exit status.
[[noreturn]] void endRun(const RunEnd& end);

// runShutdownSteps, then writes `message` to `descriptor` (its failure is ignored: there is
// nowhere left to report it) and ends the process: the message comes after all the text the
// run gathered, with the terminal in its own mode again.
[[noreturn]] void endRunWithMessage(const RunEnd& end, int descriptor, std::string_view message);

// endRunWithMessage for a failure: `output` to standard output, then `errors` to standard
// error, each written whatever became of the other.
[[noreturn]] void endRunWithMessages(const RunEnd& end, std::string_view output,
                                     std::string_view errors);

// Writes what it can of `message` to `descriptor`; a failure is ignored, as on the way out
// nothing is left to report it to. Async-signal-safe.
void writeWhatCan(int descriptor, std::string_view message);

// The name of a signal as the journal writes it ("SIGTERM"), or "SIG" and its number.
// Async-signal-safe.
std::string_view signalNameOf(int signal, char (&room)[16]);
