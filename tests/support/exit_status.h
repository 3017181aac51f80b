// How a child process ended: an exit status, or the signal that killed it.
#pragma once

#include <iosfwd>

namespace kvztest {

struct ExitStatus {
  int code = -1;   // the exit status, or -1 when a signal ended the process
  int signal = 0;  // the signal that ended the process, or 0
  bool operator==(const ExitStatus&) const = default;
};

ExitStatus exitedWith(int code);
ExitStatus killedBy(int signal);
// The status of a waitpid call.
ExitStatus exitStatusOf(int waitStatus);
void PrintTo(const ExitStatus& status, std::ostream* out);

}  // namespace kvztest
