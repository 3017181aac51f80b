/*
 * Forks the test process, runs a given function in the child and collects its two output streams
 * and its exit status. Everything the child reads is prepared before the fork: a file, /dev/null
 * or a pseudo-terminal with the typed bytes already in it. The parent then closes its copies of
 * the child's ends, reads both pipes until they close or the time runs out, and only then waits
 * for the child, so a child that writes much cannot block on a full pipe.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kvztest {

namespace {

// Reads errno, so it must come directly after the call it judges.
void check(bool ok, const char* what) {
  if (!ok) ADD_FAILURE() << what << ": " << std::strerror(errno);
}

// A read-only descriptor of an unlinked file that holds `bytes`.
int fileHolding(const std::string& bytes) {
  std::string name = std::filesystem::temp_directory_path().string() + "/kvz-child-input-XXXXXX";
  const int fd = mkstemp(name.data());
  check(fd >= 0, "mkstemp");
  if (fd < 0) return -1;
  // The file lives on without a name until its last descriptor is closed, so nothing is left to
  // clean up.
  unlink(name.c_str());
  check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        "writing the child's input");
  // Writing left the offset at the end, where the child would read nothing.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// Reads both streams until the child has closed them, or until `deadline`.
bool readUntilClosed(int output, int errors, ChildOutcome& outcome,
                     std::chrono::steady_clock::time_point deadline) {
  pollfd streams[] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
  std::string* targets[] = {&outcome.output, &outcome.errors};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than a whole millisecond counts as run out. A negative time must not reach poll, which
    // would then wait without limit.
    if (left.count() <= 0) return false;
    if (poll(streams, 2, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      check(false, "poll");
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, since a closed pipe may report only POLLHUP; the read then
      // returns 0 and ends the stream.
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = read(streams[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        targets[i]->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        streams[i].fd = -1;  // poll ignores it from now on
        --open;
      }
    }
  }
  return true;
}

}  // namespace

ChildOutcome runInChild(const std::function<void()>& body, const ChildOptions& options) {
  ChildOutcome outcome;
  int output[2];
  int errors[2];
  // Close-on-exec keeps these descriptors out of programs that the body starts; the copies dup2
  // makes on the standard streams stay open there.
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
    check(false, "pipe2");
    return outcome;
  }
  const int input = options.input ? fileHolding(*options.input) : open("/dev/null", O_RDONLY);
  int master = -1;
  int terminal = -1;
  if (options.typedAtTerminal) {
    check(openpty(&master, &terminal, nullptr, nullptr, nullptr) == 0, "openpty");
    // The terminal holds the typed bytes until they are read.
    const std::string& typed = *options.typedAtTerminal;
    check(write(master, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size()),
          "typing on the terminal");
  }

  const pid_t child = fork();
  check(child >= 0, "fork");
  if (child == 0) {
    // The new session also lets the ioctl below make the pseudo-terminal the controlling one,
    // which only a session leader may do.
    setsid();  // no controlling terminal: the test's own terminal is never touched
    if (terminal >= 0) {
      // The terminal wins over options.input when both are given. Status 120 marks a failed setup,
      // apart from childReturnedStatus.
      if (ioctl(terminal, TIOCSCTTY, 0) != 0 || dup2(terminal, STDIN_FILENO) < 0) _exit(120);
    } else if (input < 0 || dup2(input, STDIN_FILENO) < 0) {
      _exit(120);
    }
    if (dup2(output[1], STDOUT_FILENO) < 0 || dup2(errors[1], STDERR_FILENO) < 0) _exit(120);
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(120);
    body();
    // _exit skips the exit handlers inherited from the test process, and does not flush stdio
    // buffers either.
    _exit(childReturnedStatus);
  }

  // While the parent held these write ends open, its reads would never see the end of the streams.
  close(output[1]);
  close(errors[1]);
  if (input >= 0) close(input);
  if (terminal >= 0) close(terminal);
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  if (!readUntilClosed(output[0], errors[0], outcome, deadline)) {
    ADD_FAILURE() << "the child did not end within " << options.timeout.count()
                  << " ms and was killed";
    kill(child, SIGKILL);
  }
  close(output[0]);
  close(errors[0]);
  int status = 0;
  // Also collects a child that was killed above, whose status then shows SIGKILL; an interrupted
  // wait is repeated.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (master >= 0) close(master);
  outcome.status = exitStatusOf(status);
  return outcome;
}

}  // namespace kvztest
