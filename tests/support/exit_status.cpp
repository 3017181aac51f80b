/*
 * Turns the raw status word of a wait call into a pair of exit code and signal, of which one part
 * is in use, and prints that pair in words.
 */
#include "support/exit_status.h"

#include <sys/wait.h>

#include <cstring>
#include <ostream>

namespace kvztest {

ExitStatus exitedWith(int code) {
  return {code, 0};
}

ExitStatus killedBy(int signal) {
  return {-1, signal};
}

ExitStatus exitStatusOf(int waitStatus) {
  // The signal is tested first because WEXITSTATUS has a meaning for a normal exit alone.
  return WIFSIGNALED(waitStatus) ? killedBy(WTERMSIG(waitStatus))
                                 : exitedWith(WEXITSTATUS(waitStatus));
}

void PrintTo(const ExitStatus& status, std::ostream* out) {
  if (status.signal != 0) {
    *out << "killed by signal " << status.signal << " (" << strsignal(status.signal) << ")";
  } else {
    *out << "exit status " << status.code;
  }
}

}  // namespace kvztest
