// Runs a piece of code in a child process, so that a run that ends (failRun) can be watched
// from outside: its exit status and the bytes it wrote to the standard output and error streams.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

struct ChildOutcome {
  bool exited = false;  // ended through exit or _exit (not by a signal)
  int status = -1;      // the exit status when exited
  std::string output;   // what it wrote to the standard output stream
  std::string errors;   // what it wrote to the standard error stream
};

// A child that returns from `body` ends with this status, so that "did not end the run" shows.
inline constexpr int childReturnedStatus = 199;

inline std::string drain(int descriptor) {
  std::string bytes;
  char chunk[512];
  for (;;) {
    const ssize_t received = ::read(descriptor, chunk, sizeof chunk);
    if (received <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(received));
  }
  ::close(descriptor);
  return bytes;
}

inline ChildOutcome runInChild(const std::function<void()>& body) {
  int output[2];
  int errors[2];
  if (::pipe(output) != 0 || ::pipe(errors) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    ::close(output[0]);
    ::close(output[1]);
    ::close(errors[0]);
    ::close(errors[1]);
    body();
    ::_exit(childReturnedStatus);
  }
  ::close(output[1]);
  ::close(errors[1]);
  ChildOutcome outcome;
  // The messages are short, far below a pipe's capacity, so reading after the wait is safe.
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.output = drain(output[0]);
  outcome.errors = drain(errors[0]);
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
  return outcome;
}
