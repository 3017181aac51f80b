// The end of a run: every way a run ends (complete, failed, broken off by the break key or a
// signal) goes through endRun, which runs the shutdown steps that modules registered and then
// ends the process with the run's exit status.
//
//   void restoreOnEnd(const RunEnd&) { ... }
//   onRunEnd(restoreOnEnd);          // before the module changes anything it must undo
//   ...
//   endRun(RunEnd::failedWith(2));   // or completed(), brokenOff(signal)
//
// endRun and the steps it runs are async-signal-safe, so a signal handler may end the run.
#pragma once

// Exit status of a run broken off from the keyboard or by a signal.
inline constexpr int breakExitStatus = 255;

// How a run ends.
struct RunEnd {
  enum class Kind { complete, failed, brokenOff };
  Kind kind = Kind::complete;  // how the run ended
  int exitStatus = 0;          // the status the process ends with
  int signal = 0;              // brokenOff: the signal that ended it, 0 for the break key

  static constexpr RunEnd completed() { return {Kind::complete, 0, 0}; }
  static constexpr RunEnd failedWith(int exitStatus) { return {Kind::failed, exitStatus, 0}; }
  // Broken off from the keyboard (signal 0) or by a signal: exit status 255.
  static constexpr RunEnd brokenOff(int signal = 0) {
    return {Kind::brokenOff, breakExitStatus, signal};
  }
};

// A shutdown step: undoes what its module changed, knowing how the run ends. It must be
// async-signal-safe.
using ShutdownStep = void (*)(const RunEnd& end);

// Registers `step`, unless it is registered already. Steps run in the reverse order of their
// registration: what was set up last is undone first.
void onRunEnd(ShutdownStep step);

// Runs every registered step once and ends the process with the run's exit status. A step
// that ends the run itself (a second signal) does not make the others run twice.
[[noreturn]] void endRun(const RunEnd& end);
