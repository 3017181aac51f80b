// Runs a piece of the program's own code in a child process, so that a service that ends the
// run (failRun, a break) can be watched from outside: how the child ended and the bytes it
// wrote to its standard output and error streams.
//
//   const ChildOutcome outcome = runInChild([] { failRun(2); });
//   EXPECT_EQ(outcome.status, exitedWith(2));
//
//   ChildOptions options;
//   options.input = "Novak\r\n";           // standard input reads these bytes from a file
//   runInChild([] { registerRespondent(record); }, options);
//
// The child has no controlling terminal unless `typedAtTerminal` gives it one, and its
// standard input is /dev/null unless chosen. Its output is read while it runs, so there is
// no limit to how much it may write.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "support/exit_status.h"

namespace kvztest {

struct ChildOptions {
  // Standard input reads these bytes from a regular file (so that it ends where they end).
  std::optional<std::string> input;
  // A new pseudo-terminal is the controlling terminal and standard input; these bytes are
  // typed on it before the child starts.
  std::optional<std::string> typedAtTerminal;
  // The working folder of the child ("" keeps the test's own).
  std::string folder;
  // A child still running then is killed and fails the test.
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
};

struct ChildOutcome {
  ExitStatus status;   // how the child ended
  std::string output;  // what it wrote to the standard output stream
  std::string errors;  // what it wrote to the standard error stream
};

// A child whose body returns ends with this status, so that "did not end the run" shows.
inline constexpr int childReturnedStatus = 199;

ChildOutcome runInChild(const std::function<void()>& body, const ChildOptions& options = {});

}  // namespace kvztest
