#include "tools/common/child_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace {

long long nowMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool isExecutableFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The most of a piped program's messages that is kept: the last lines tell why it failed.
constexpr std::size_t messagesKept = 64 * 1024;

// Moves the descriptor to one above the standard ones and the two a piped program is handed,
// close-on-exec; -1 when it cannot.
int movedAbove(int descriptor) {
  const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
  ::close(descriptor);
  return moved;
}

// Takes what the program has written to its standard output and standard error; false when
// that pipe is closed.
bool takeMessages(PipedProgram& program) {
  char buffer[4096];
  const ssize_t count = ::read(program.messages, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (count <= 0) {
    ::close(program.messages);
    program.messages = -1;
    return false;
  }
  program.output.append(buffer, static_cast<std::size_t>(count));
  if (program.output.size() > 2 * messagesKept) {
    program.output.erase(0, program.output.size() - messagesKept);
  }
  return true;
}

// Starts the program with the descriptors `actions` sets up (and destroys them), in a process
// group of its own, so that a time limit or the end of the call ends the program's helpers
// with it, with no signal blocked and SIGPIPE, SIGINT and SIGTERM at their defaults;
// posix_spawn's result.
int spawnedInGroup(const std::vector<std::string>& arguments, posix_spawn_file_actions_t& actions,
                   pid_t& child) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int spawned =
      ::posix_spawn(&child, arguments[0].c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned;
}

// Closes the tool's end of the socket (if it has one), waits at most `limitMilliseconds` for the
// program to end, taking its messages meanwhile, then ends it and every process it started;
// how it ended, with its messages.
ChildProgramEnd endedProgram(PipedProgram& program, long long limitMilliseconds) {
  ChildProgramEnd end;
  if (program.process < 0) return end;
  end.started = true;
  if (program.socket >= 0) {
    ::close(program.socket);
    program.socket = -1;
  }
  const long long deadline = nowMilliseconds() + limitMilliseconds;
  int status = 0;
  bool ended = false;
  while (!ended && nowMilliseconds() < deadline) {
    if (program.messages >= 0) {
      pollfd watched{program.messages, POLLIN, 0};
      if (::poll(&watched, 1, 20) > 0) takeMessages(program);
    } else {
      timespec pause{0, 20 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
    // Looked at but not yet reaped, so that its group id stays its own until the end.
    siginfo_t information{};
    ended = ::waitid(P_PID, static_cast<id_t>(program.process), &information,
                     WEXITED | WNOHANG | WNOWAIT) == 0 &&
            information.si_pid == program.process;
  }
  end.timedOut = !ended;
  // The program's helpers (and the program, if it has not ended) are not left behind.
  ::kill(-program.process, SIGKILL);
  while (::waitpid(program.process, &status, 0) < 0 && errno == EINTR) {
  }
  while (program.messages >= 0) {
    pollfd watched{program.messages, POLLIN, 0};
    if (::poll(&watched, 1, 0) <= 0 || !takeMessages(program)) break;
  }
  if (program.messages >= 0) ::close(program.messages);
  program.messages = -1;
  program.process = -1;
  if (ended && WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  end.output = program.output;
  return end;
}

}  // namespace

std::string programInPath(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    return isExecutableFile(std::string(name)) ? std::string(name) : std::string();
  }
  const char* path = ::getenv("PATH");
  const std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t begin = 0;
  while (begin <= folders.size()) {
    std::size_t end = folders.find(':', begin);
    if (end == std::string_view::npos) end = folders.size();
    // An empty entry stands for the working folder.
    const std::string_view folder = end > begin ? folders.substr(begin, end - begin) : ".";
    std::string candidate(folder);
    candidate.append(1, '/').append(name);
    if (isExecutableFile(candidate)) return candidate;
    begin = end + 1;
  }
  return {};
}

ChildProgramEnd runChildProgram(const std::vector<std::string>& arguments, int timeoutSeconds) {
  if (arguments.empty()) return {};
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  pid_t child = 0;
  const int spawned = spawnedInGroup(arguments, actions, child);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return {};
  }
  ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  // A piped program without the socket: it is ended as one, at the time limit.
  PipedProgram program;
  program.process = child;
  program.messages = pipeEnds[0];
  return endedProgram(program, static_cast<long long>(timeoutSeconds) * 1000);
}

bool processIsRoot() {
  return ::geteuid() == 0;
}

bool startPipedProgram(const std::vector<std::string>& arguments, PipedProgram& program) {
  if (arguments.empty()) return false;
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    ::close(sockets[0]);
    ::close(sockets[1]);
    return false;
  }
  // Out of the way of the descriptors the program is handed, so that every dup2 makes a new one.
  const int own = movedAbove(sockets[0]);
  const int theirs = movedAbove(sockets[1]);
  const int messagesRead = movedAbove(pipeEnds[0]);
  const int messagesWrite = movedAbove(pipeEnds[1]);
  if (own < 0 || theirs < 0 || messagesRead < 0 || messagesWrite < 0) {
    for (const int descriptor : {own, theirs, messagesRead, messagesWrite}) {
      if (descriptor >= 0) ::close(descriptor);
    }
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, messagesWrite, 1);
  posix_spawn_file_actions_adddup2(&actions, messagesWrite, 2);
  posix_spawn_file_actions_adddup2(&actions, theirs, 3);
  posix_spawn_file_actions_adddup2(&actions, theirs, 4);
  pid_t child = 0;
  const int spawned = spawnedInGroup(arguments, actions, child);
  ::close(theirs);
  ::close(messagesWrite);
  if (spawned != 0) {
    ::close(own);
    ::close(messagesRead);
    return false;
  }
  ::fcntl(messagesRead, F_SETFL, O_NONBLOCK);
  program.process = child;
  program.socket = own;
  program.messages = messagesRead;
  program.output.clear();
  return true;
}

bool sendToProgram(PipedProgram& program, std::string_view bytes) {
  while (!bytes.empty()) {
    if (program.socket < 0) return false;
    // MSG_NOSIGNAL: a program that has ended is a fault to report, not a signal that ends the
    // tool.
    const ssize_t count = ::send(program.socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) {
      // The program reads more slowly than it is written to: its messages are taken meanwhile.
      pollfd watched[2] = {{program.socket, POLLOUT, 0}, {program.messages, POLLIN, 0}};
      if (::poll(watched, program.messages >= 0 ? 2 : 1, 1000) > 0 &&
          (watched[1].revents & (POLLIN | POLLHUP)) != 0) {
        takeMessages(program);
      }
      continue;
    }
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

ProgramRead readFromProgram(PipedProgram& program, std::string& into, int timeoutMilliseconds) {
  const long long deadline = nowMilliseconds() + timeoutMilliseconds;
  while (program.socket >= 0) {
    const long long left = deadline - nowMilliseconds();
    if (left <= 0) return ProgramRead::timedOut;
    pollfd watched[2] = {{program.socket, POLLIN, 0}, {program.messages, POLLIN, 0}};
    const int ready =
        ::poll(watched, program.messages >= 0 ? 2 : 1, static_cast<int>(std::min(left, 1000LL)));
    if (ready < 0 && errno != EINTR) return ProgramRead::closed;
    if (ready <= 0) continue;
    if (program.messages >= 0 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      takeMessages(program);
    }
    if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[65536];
      const ssize_t count = ::read(program.socket, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return ProgramRead::closed;
      into.append(buffer, static_cast<std::size_t>(count));
      return ProgramRead::received;
    }
  }
  return ProgramRead::closed;
}

ChildProgramEnd endPipedProgram(PipedProgram& program, int graceMilliseconds) {
  return endedProgram(program, graceMilliseconds);
}
