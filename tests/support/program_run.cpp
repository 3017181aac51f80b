/*
 * Runs a program as a child process on a pseudo-terminal, or on pipes and files, and lets a test
 * type, wait, send signals and inspect what came out. start() prepares descriptors, arguments and
 * environment, forks, and learns through a pipe whether the exec worked. After that pump() reads
 * the output, feeds the input pipe and collects the child's end; no thread does this in the
 * background, so the waiting and output methods call it. Once ended_ is set, the process has been
 * reaped and its number must not be signalled or waited for again.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <thread>

#include "support/texts.h"

extern char** environ;

namespace kvztest {

namespace {

constexpr unsigned short terminalColumns = 80;
constexpr unsigned short terminalRows = 25;

// The capabilities that let root ignore file modes; the program runs without them, so that a
// read-only file is read-only to it as to any user.
constexpr int permissionOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// Reports errno, so it must follow the system call directly. The failure is not fatal and the
// caller goes on.
void check(bool ok, const char* what) {
  if (!ok) ADD_FAILURE() << what << ": " << std::strerror(errno);
}

// A descriptor that the harness opens must never land on 0, 1 or 2 of the test process,
// which would confuse the set-up of the child's standard streams.
void keepStandardStreamsOpen() {
  // open() returns the lowest free number, so going upwards fills exactly the gap found. These
  // descriptors stay open on purpose.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDWR);
  }
}

int openOrFail(const std::string& path, int flags) {
  // Closing on exec keeps the harness's descriptors out of other programs; the mode 0600 matters
  // where O_CREAT is among the flags.
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  check(fd >= 0, ("open " + path).c_str());
  return fd;
}

// The -1 marks a stream as absent for the rest of the class and makes a second call harmless.
void closeIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// write() may take a part of the bytes, so the rest is offered again. Meant for blocking
// descriptors: EAGAIN would count as a failure here.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      check(false, "write");
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Appends whatever can be read from `fd` now, without blocking.
void readAvailable(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    // In a capture file 0 means the end for now: the offset stays, and a later call reads what the
    // program has added since.
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
      into.append(buffer, static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // end of file, nothing more for now, or the terminal has no other side
    }
  }
}

std::string_view nameOf(std::string_view variable) {
  // Without an equals sign find() gives npos and the whole text is the name.
  return variable.substr(0, variable.find('='));
}

// The program's environment: the test's own with the run's variables in place of any of their
// names, and the preloaded libraries. A clock file adds the fake clock, which reads its time
// from that file at every call, and the variables that drive it.
std::vector<std::string> environmentFor(const RunOptions& options, const std::string& clockFile) {
  std::vector<std::string> libraries;
  std::vector<std::string> added;
  if (!clockFile.empty()) {
    if (access(KVZ_FAKE_CLOCK_LIBRARY, R_OK) != 0) {
      ADD_FAILURE() << "the fake clock needs " << KVZ_FAKE_CLOCK_LIBRARY
                    << " (Debian's package faketime)";
    }
    libraries.push_back(KVZ_FAKE_CLOCK_LIBRARY);
    // With TZ=UTC the local time that the program shows is the time in the file, whatever the
    // machine's zone.
    added = {"FAKETIME_TIMESTAMP_FILE=" + clockFile, "FAKETIME_NO_CACHE=1", "TZ=UTC"};
  }
  for (const std::string& library : options.preload) {
    // The dynamic loader would only warn and run the program without it.
    if (access(library.c_str(), R_OK) != 0) ADD_FAILURE() << "cannot preload " << library;
    libraries.push_back(library);
  }
  added.insert(added.end(), options.environment.begin(), options.environment.end());

  const auto named = [](std::string_view name) {
    return [name](std::string_view variable) { return nameOf(variable) == name; };
  };
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view name = nameOf(*variable);
    // The test's own LD_PRELOAD gives way when the run has libraries, and leftover FAKETIME
    // variables when it has a clock, so that they cannot mix with the new ones.
    const bool replaced = std::any_of(added.begin(), added.end(), named(name)) ||
                          (!libraries.empty() && name == "LD_PRELOAD") ||
                          (!clockFile.empty() && name.starts_with("FAKETIME"));
    if (!replaced) variables.emplace_back(*variable);
  }
  variables.insert(variables.end(), added.begin(), added.end());
  if (libraries.empty()) return variables;

  // The loader takes one list separated by colons, with the fake clock first when there is one.
  std::string preload = "LD_PRELOAD=" + libraries.front();
  for (std::size_t i = 1; i < libraries.size(); ++i) preload += ":" + libraries[i];
  variables.push_back(preload);
  // The sanitizer runtime wants to come first in the library list; preloaded libraries do.
  constexpr std::string_view anyLinkOrder = "verify_asan_link_order=0";
  const auto sanitizer = std::find_if(variables.begin(), variables.end(), named("ASAN_OPTIONS"));
  if (sanitizer == variables.end()) {
    variables.push_back("ASAN_OPTIONS=" + std::string(anyLinkOrder));
  } else {
    *sanitizer += ":" + std::string(anyLinkOrder);
  }
  return variables;
}

}  // namespace

RunOptions inTerminal() {
  return RunOptions{};
}

RunOptions inPlainTerminal() {
  RunOptions options;
  // ONLCR turns a line feed into carriage return and line feed on output; without it the test sees
  // the bytes as the program wrote them.
  options.terminalSetup = [](termios& modes) { modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR); };
  return options;
}

RunOptions withRedirectedOutput(Output output) {
  RunOptions options;
  options.mode = Mode::terminalWithRedirectedOutput;
  options.output = output;
  return options;
}

// The text reaches the program through a pipe or a file; the kinds devNull and closed do not use
// it.
RunOptions withoutTerminal(std::string input, Input kind) {
  RunOptions options;
  options.mode = Mode::noTerminal;
  options.input = std::move(input);
  options.inputKind = kind;
  return options;
}

ProgramRun::ProgramRun(const std::string& folder, RunOptions options)
    : options_(std::move(options)) {
  start(folder);
}

// Everything that allocates memory or can fail with a message happens before the fork. The
// parent's last steps close its copies of the child's streams and start the time limit.
void ProgramRun::start(const std::string& folder) {
  keepStandardStreamsOpen();
  // This holds for the whole test process; the child sets the signal back to its default before
  // the exec.
  std::signal(SIGPIPE, SIG_IGN);  // a run that stops reading must not kill the test

  std::string pattern = std::filesystem::temp_directory_path().string() + "/kvz-run-XXXXXX";
  // mkdtemp replaces the X characters in place, so the name is taken over after the call.
  check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  captureDirectory_ = pattern;

  // A terminal run with redirected output is both: its input is the terminal, its output and
  // errors go elsewhere.
  const bool terminal = options_.mode != Mode::noTerminal;
  const bool redirected = options_.mode != Mode::terminal;

  // The child's standard streams, prepared here: after fork only plain system calls are safe.
  int childInput = -1;
  int childOutput = -1;
  int childError = -1;
  int pipeRead = -1;

  if (terminal) {
    // O_NOCTTY keeps the test process from taking the terminal as its own. The other side can be
    // opened only after grantpt and unlockpt.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    check(master_ >= 0, "posix_openpt");
    check(grantpt(master_) == 0 && unlockpt(master_) == 0, "grantpt/unlockpt");
    const char* slaveName = ptsname(master_);
    check(slaveName != nullptr, "ptsname");
    // The parent keeps this side open for the whole run, so the modes can still be read after the
    // program has ended.
    slave_ = openOrFail(slaveName != nullptr ? slaveName : "", O_RDWR | O_NOCTTY);
    // Non-blocking, so that the read loop in pump() comes back when the terminal has nothing more
    // to give.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Set before the fork, so that the program finds 25 rows of 80 columns at its first query.
    const winsize size{terminalRows, terminalColumns, 0, 0};
    check(ioctl(master_, TIOCSWINSZ, &size) == 0, "TIOCSWINSZ");
    // Applied before modesBefore_ is taken, so that the recorded modes include the test's own
    // changes.
    if (options_.terminalSetup) {
      termios modes{};
      tcgetattr(slave_, &modes);
      options_.terminalSetup(modes);
      check(tcsetattr(slave_, TCSANOW, &modes) == 0, "tcsetattr");
    }
    check(tcgetattr(slave_, &modesBefore_) == 0, "tcgetattr");
    childInput = childOutput = childError = slave_;
  } else {
    switch (options_.inputKind) {
      case Input::pipe: {
        int ends[2];
        check(pipe2(ends, O_CLOEXEC) == 0, "pipe2");
        // The parent has to close this end after the fork; while it held a reader itself, it would
        // not notice that the program stopped reading.
        pipeRead = childInput = ends[0];
        inputWrite_ = ends[1];
        // A pipe holds a limited amount. A blocking write of a long input would stop the test from
        // reading output meanwhile, so pump() feeds it in portions.
        fcntl(inputWrite_, F_SETFL, fcntl(inputWrite_, F_GETFL) | O_NONBLOCK);
        pendingInput_ = options_.input;
        break;
      }
      case Input::file: {
        const std::string path = captureDirectory_ + "/stdin";
        const int fd = openOrFail(path, O_WRONLY | O_CREAT | O_TRUNC);
        writeAll(fd, options_.input);
        close(fd);
        // Opened anew after writing, so that the program reads from the beginning of the file.
        childInput = openOrFail(path, O_RDONLY);
        break;
      }
      case Input::devNull:
        childInput = openOrFail("/dev/null", O_RDONLY);
        break;
      // childInput stays -1, which makes the child close descriptor 0.
      case Input::closed:
        break;
    }
  }

  if (redirected) {
    const std::string outputPath = captureDirectory_ + "/stdout";
    const std::string errorPath = captureDirectory_ + "/stderr";
    switch (options_.output) {
      case Output::captured:
        childOutput = openOrFail(outputPath, O_WRONLY | O_CREAT | O_TRUNC);
        // A second open of the same file has an offset of its own, so reading here does not move
        // the program's write position.
        outputRead_ = openOrFail(outputPath, O_RDONLY);
        break;
      case Output::devFull:
        childOutput = openOrFail("/dev/full", O_WRONLY);
        break;
      case Output::brokenPipe: {
        int ends[2];
        check(pipe2(ends, O_CLOEXEC) == 0, "pipe2");
        // With no reader left, the program's first write meets a broken pipe.
        close(ends[0]);
        childOutput = ends[1];
        break;
      }
      case Output::closed:
        // This also replaces the terminal that was set as the output above.
        childOutput = -1;
        break;
    }
    // Errors are captured whatever the kind of output, so that a failure message can show them.
    childError = openOrFail(errorPath, O_WRONLY | O_CREAT | O_TRUNC);
    errorRead_ = openOrFail(errorPath, O_RDONLY);
  }

  std::vector<std::string> argumentTexts{options_.program};
  argumentTexts.insert(argumentTexts.end(), options_.arguments.begin(), options_.arguments.end());
  std::vector<char*> argv;
  // The pointers lead into argumentTexts, which must not change or go away before the exec. The
  // first text is also the path that execve uses, without a search on PATH.
  for (std::string& argument : argumentTexts) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentTexts =
      environmentFor(options_, options_.fakeClock.empty() ? std::string() : clockFile());
  // The clock file has to exist before the program asks for the time for the first time.
  if (!options_.fakeClock.empty()) setClock(options_.fakeClock);
  std::vector<char*> environment;
  for (std::string& variable : environmentTexts) environment.push_back(variable.data());
  environment.push_back(nullptr);

  // Both ends close on exec: a successful start gives the reader an end of file, a failed one
  // sends errno as an int.
  int execReport[2];  // tells the test why the program could not be started
  check(pipe2(execReport, O_CLOEXEC) == 0, "pipe2");

  pid_ = fork();
  check(pid_ >= 0, "fork");
  if (pid_ == 0) {
    // The child: a session of its own, so that it has no controlling terminal unless it
    // is given the pseudo-terminal.
    setsid();
    // _exit leaves out the exit handlers and buffered output that the child copied from the test.
    // A failure here shows as exit status 126, not through the report pipe.
    if (terminal && ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(126);
    // Move the sources above 2 first, so that dup2 onto 0-2 cannot clobber one another.
    const auto lift = [](int fd) { return fd >= 0 ? fcntl(fd, F_DUPFD, 10) : -1; };
    // The copies get numbers from 10 upwards, and an absent stream stays -1.
    const int input = lift(childInput);
    const int output = lift(childOutput);
    const int error = lift(childError);
    const auto place = [](int fd, int target) {
      if (fd >= 0) {
        // dup2 clears the close-on-exec flag on the target, so the three standard streams survive
        // the exec.
        dup2(fd, target);
      } else {
        close(target);
      }
    };
    place(input, 0);
    place(output, 1);
    place(error, 2);
    // Keep only the report channel, as descriptor 3, closed again by the exec.
    dup2(execReport[1], 3);
    // dup2 cleared the flag here too. Without it the started program would hold the pipe open and
    // the parent would wait for the whole run.
    fcntl(3, F_SETFD, FD_CLOEXEC);
    // Closes the lifted copies and whatever else was inherited, from 4 to the highest number.
    close_range(4, ~0U, 0);

    // An ignored signal stays ignored across an exec, so the parent's SIGPIPE setting would
    // otherwise reach the program.
    for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signalNumber : options_.blockedSignals) sigaddset(&blocked, signalNumber);
    // The mask is inherited as well; it is set to exactly the requested signals, whatever the test
    // process blocks.
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    // A capability dropped from the bounding set cannot be regained by root at the exec, so this
    // must come before it.
    for (int capability : permissionOverrides) prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);

    // Done in the child, so that the test's own folder stays as it is. A relative program path is
    // therefore looked up from this folder.
    if (chdir(folder.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), environment.data());
    // Saved at once, because the write below may change errno.
    const int startError = errno;
    if (write(3, &startError, sizeof startError) < 0) _exit(127);
    _exit(127);
  }

  // With its own copy of the write end open, the parent would not see the end of file below.
  close(execReport[1]);
  int execError = 0;
  // Blocks until the exec or the child's exit. An end of file leaves execError at 0, which counts
  // as started.
  while (read(execReport[0], &execError, sizeof execError) < 0 && errno == EINTR) {
  }
  close(execReport[0]);
  if (execError != 0) {
    ADD_FAILURE() << "cannot start " << options_.program << ": " << std::strerror(execError);
  }

  // The parent keeps the terminal (for its modes) but not the child's other streams.
  if (pipeRead >= 0) close(pipeRead);
  // On a terminal childInput is slave_ itself, which the parent keeps.
  if (!terminal) {
    if (childInput >= 0 && childInput != pipeRead) close(childInput);
  }
  if (redirected) {
    if (childOutput >= 0) close(childOutput);
    if (childError >= 0) close(childError);
  }
  // The time limit that wait() applies counts from here, not from the call of wait().
  deadline_ = std::chrono::steady_clock::now() + options_.timeout;
  pump(0);
}

ProgramRun::~ProgramRun() {
  // A run that is still going is killed and then waited for, so that no zombie remains and nothing
  // writes to the folder while it is removed.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    int raw = 0;
    waitpid(pid_, &raw, 0);
  }
  closeIfOpen(master_);
  closeIfOpen(slave_);
  closeIfOpen(inputWrite_);
  closeIfOpen(outputRead_);
  closeIfOpen(errorRead_);
  if (!captureDirectory_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(captureDirectory_, error);
  }
}

void ProgramRun::type(std::string_view bytes) {
  if (master_ >= 0) {
    // The terminal takes a limited amount at a time; keep draining its output meanwhile.
    while (!bytes.empty()) {
      const ssize_t written = write(master_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
        check(false, "typing on the terminal");
        return;
      } else {
        // Waits up to 5 ms for output and collects it, which lets a program that is blocked on a
        // full terminal go on and read its input.
        pump(5);
      }
    }
  } else if (inputWrite_ >= 0) {
    // Added behind bytes that are still waiting, so the order of typing is kept.
    pendingInput_ += bytes;
  } else {
    ADD_FAILURE() << "type(): this run has no terminal and no open input pipe";
  }
  pump(0);
}

void ProgramRun::closeInput() {
  // Only the permission to close: pump() closes the pipe once the pending bytes have gone through.
  options_.keepInputOpen = false;
  pump(0);
}

// One round of work: wait up to the given time for something to happen, move data both ways, then
// look whether the program has ended. With 0 it does what is possible now.
void ProgramRun::pump(int waitMilliseconds) {
  pollfd watched[2];
  nfds_t count = 0;
  if (master_ >= 0) watched[count++] = {master_, POLLIN, 0};
  // Watched only with bytes to send: a pipe with room is ready at once, and poll would return
  // without waiting.
  if (inputWrite_ >= 0 && !pendingInput_.empty()) watched[count++] = {inputWrite_, POLLOUT, 0};
  if (count > 0) {
    poll(watched, count, waitMilliseconds);
  } else if (waitMilliseconds > 0) {
    // With nothing to watch, the sleep keeps the loops that call this from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMilliseconds));
  }

  if (master_ >= 0) readAvailable(master_, terminalOutput_);
  if (inputWrite_ >= 0) {
    while (!pendingInput_.empty()) {
      const ssize_t written = write(inputWrite_, pendingInput_.data(), pendingInput_.size());
      if (written <= 0) break;  // full for now, or the run no longer reads (EPIPE)
      pendingInput_.erase(0, static_cast<std::size_t>(written));
    }
    // After EPIPE the pending bytes cannot leave, so the end of the run closes the pipe too.
    if ((pendingInput_.empty() && !options_.keepInputOpen) || ended_) closeIfOpen(inputWrite_);
  }
  readCaptured();

  if (!ended_) {
    int raw = 0;
    struct rusage usage {};
    // WNOHANG gives 0 while the program runs. wait4 is used because it also reports the resources
    // of this one child, with ru_maxrss in kilobytes on Linux.
    if (wait4(pid_, &raw, WNOHANG, &usage) == pid_) {
      maxResidentKilobytes_ = usage.ru_maxrss;
      ended_ = true;
      status_ = exitStatusOf(raw);
      // What the run wrote before it ended is all there now.
      if (master_ >= 0) readAvailable(master_, terminalOutput_);
      readCaptured();
      closeIfOpen(inputWrite_);
    }
  }
}

void ProgramRun::readCaptured() {
  if (outputRead_ >= 0) readAvailable(outputRead_, output_);
  if (errorRead_ >= 0) readAvailable(errorRead_, errorOutput_);
}

bool ProgramRun::ended() {
  pump(0);
  return ended_;
}

ExitStatus ProgramRun::wait() {
  while (!ended_) {
    if (std::chrono::steady_clock::now() >= deadline_) {
      // The loop below goes on until the killed process is reaped, so the returned status shows
      // how it really ended.
      kill(pid_, SIGKILL);
      ADD_FAILURE() << options_.program << " did not end within " << options_.timeout.count()
                    << " ms and was killed; " << describe();
      while (!ended_) pump(10);
      break;
    }
    pump(10);
  }
  return status_;
}

const std::string& ProgramRun::output() {
  pump(0);
  // On a full terminal run output and errors share the terminal. The reference stays bound to the
  // growing text, so later calls change what it shows.
  return options_.mode == Mode::terminal ? terminalOutput_ : output_;
}

const std::string& ProgramRun::terminalOutput() {
  pump(0);
  return terminalOutput_;
}

const std::string& ProgramRun::errorOutput() {
  pump(0);
  return errorOutput_;
}

testing::AssertionResult ProgramRun::waitFor(std::string_view text,
                                             std::chrono::milliseconds timeout) {
  if (options_.mode == Mode::terminal) return waitForTerminal(text, timeout);
  // The two streams have cursors of their own, so waiting on one does not skip text on the other.
  return waitIn(&ProgramRun::output, outputCursor_, text, timeout);
}

testing::AssertionResult ProgramRun::waitForTerminal(std::string_view text,
                                                     std::chrono::milliseconds timeout) {
  if (master_ < 0) return testing::AssertionFailure() << "this run has no terminal";
  return waitIn(&ProgramRun::terminalOutput, terminalCursor_, text, timeout);
}

testing::AssertionResult ProgramRun::waitIn(const std::string& (ProgramRun::*stream)(),
                                            std::size_t& cursor, std::string_view text,
                                            std::chrono::milliseconds timeout) {
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const bool endedBefore = ended_;  // everything is read once the end has been seen
    const std::string& seen = (this->*stream)();
    const std::size_t found = seen.find(text, cursor);
    if (found != std::string::npos) {
      // The next search starts behind this match: in "ab ab" the first wait for "ab" moves the
      // cursor to 2, the second finds the one at 3 and moves it to 5. A failed wait leaves it
      // alone.
      cursor = found + text.size();
      return testing::AssertionSuccess();
    }
    if (endedBefore) {
      return testing::AssertionFailure()
             << "\"" << printable(text) << "\" did not appear before the run ended; " << describe();
    }
    if (std::chrono::steady_clock::now() >= giveUp) {
      return testing::AssertionFailure() << "\"" << printable(text) << "\" did not appear within "
                                         << timeout.count() << " ms; " << describe();
    }
    pump(10);
  }
}

testing::AssertionResult ProgramRun::waitForTerminalModes(
    std::function<bool(const termios&)> condition, std::chrono::milliseconds timeout) {
  if (slave_ < 0) return testing::AssertionFailure() << "this run has no terminal";
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the end of the run and the time limit, so modes that the program left behind
    // when it ended still count.
    if (condition(terminalModes())) return testing::AssertionSuccess();
    if (ended_ || std::chrono::steady_clock::now() >= giveUp) {
      return testing::AssertionFailure()
             << "the terminal's modes did not change as awaited "
             << (ended_ ? "before the end" : "in time") << "; " << describe();
    }
    pump(10);
  }
}

// Uses what has been collected so far and does not pump, so it shows the state at the moment of
// the failure.
std::string ProgramRun::describe() {
  std::string text;
  if (ended_) {
    std::ostringstream status;
    PrintTo(status_, &status);
    text += "it ended with " + status.str() + "; ";
  }
  if (master_ >= 0) text += "terminal: \"" + printable(terminalOutput_) + "\" ";
  if (options_.mode != Mode::terminal) {
    text += "stdout: \"" + printable(output_) + "\" stderr: \"" + printable(errorOutput_) + "\"";
  }
  return text;
}

testing::AssertionResult ProgramRun::waitUntilBlocked(std::chrono::milliseconds timeout) {
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  const std::string statPath = "/proc/" + std::to_string(pid_) + "/stat";
  for (;;) {
    pump(0);
    if (ended_) return testing::AssertionFailure() << "the run ended; " << describe();
    // "PID (NAME) STATE ...": the state follows the last parenthesis.
    std::ifstream stat(statPath);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t name = text.rfind(')');
    // S is the state of an interruptible sleep, as in a read that waits for input. In "42 (kvz) S"
    // the parenthesis is at 7 and the state at 9; searching from the back allows for parentheses
    // in the name.
    if (name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S') {
      return testing::AssertionSuccess();
    }
    if (std::chrono::steady_clock::now() >= giveUp) {
      return testing::AssertionFailure() << "the run did not block in time; " << describe();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string ProgramRun::clockFile() const {
  return captureDirectory_ + "/clock";
}

void ProgramRun::setClock(std::string_view localTime) {
  // The clock library is preloaded at the start, so a run begun without it cannot get a clock
  // later.
  if (options_.fakeClock.empty()) {
    ADD_FAILURE() << "setClock(): this run has no fake clock";
    return;
  }
  // Written aside and renamed, so that the program never reads half a time.
  const std::string next = clockFile() + ".next";
  const int fd = openOrFail(next, O_WRONLY | O_CREAT | O_TRUNC);
  writeAll(fd, std::string(localTime) + "\n");
  close(fd);
  check(rename(next.c_str(), clockFile().c_str()) == 0, "rename");
}

void ProgramRun::sendSignal(int signal) {
  pump(0);
  // Until pump() has reaped the process its number cannot be given to another, so the signal
  // reaches this run or its zombie.
  if (!ended_) check(kill(pid_, signal) == 0, "kill");
}

void ProgramRun::hangUp() {
  pump(0);  // what the terminal showed up to now
  if (master_ < 0) {
    ADD_FAILURE() << "hangUp(): this run has no terminal";
    return;
  }
  // Closing this side hangs the terminal up, as a lost connection does. Text collected so far
  // stays readable, and pump() passes the terminal over from now on.
  closeIfOpen(master_);
}

int ProgramRun::unreadTerminalInput() const {
  int count = 0;
  if (slave_ < 0) {
    ADD_FAILURE() << "this run has no terminal";
  } else {
    // Asked on the program's side, where typed bytes wait until the program reads them.
    check(ioctl(slave_, TIOCINQ, &count) == 0, "TIOCINQ");
  }
  return count;
}

termios ProgramRun::terminalModes() const {
  termios modes{};
  if (slave_ < 0) {
    ADD_FAILURE() << "this run has no terminal";
  } else {
    check(tcgetattr(slave_, &modes) == 0, "tcgetattr");
  }
  return modes;
}

bool inKeyMode(const termios& modes) {
  // Without ICANON a read gets the keys as they come instead of waiting for the end of a line.
  return (modes.c_lflag & ICANON) == 0;
}

// Collects the differences instead of stopping at the first, so that one failure message shows the
// whole change.
testing::AssertionResult sameTerminalModes(const termios& expected, const termios& actual) {
  std::ostringstream differences;
  const auto flags = [&](const char* name, tcflag_t a, tcflag_t b) {
    if (a != b) differences << name << " " << std::hex << a << " became " << b << std::dec << "; ";
  };
  flags("c_iflag", expected.c_iflag, actual.c_iflag);
  flags("c_oflag", expected.c_oflag, actual.c_oflag);
  flags("c_cflag", expected.c_cflag, actual.c_cflag);
  flags("c_lflag", expected.c_lflag, actual.c_lflag);
  for (int i = 0; i < NCCS; ++i) {
    if (expected.c_cc[i] != actual.c_cc[i]) {
      // Converted to int because the stream would print the control characters themselves.
      differences << "c_cc[" << i << "] " << int{expected.c_cc[i]} << " became "
                  << int{actual.c_cc[i]} << "; ";
    }
  }
  if (cfgetispeed(&expected) != cfgetispeed(&actual) ||
      cfgetospeed(&expected) != cfgetospeed(&actual)) {
    differences << "speed changed; ";
  }
  if (differences.str().empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "terminal modes differ: " << differences.str();
}

}  // namespace kvztest
