#include "tools/common/child_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
  ChildProgramEnd end;
  if (arguments.empty()) return end;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return end;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that the time limit ends the program's helpers with it.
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
  pid_t child = 0;
  const int spawned =
      ::posix_spawn(&child, arguments[0].c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return end;
  }
  end.started = true;

  // The output until the program ends (a helper it leaves behind may hold the pipe open), or
  // until the time is up.
  const long long deadline = nowMilliseconds() + static_cast<long long>(timeoutSeconds) * 1000;
  char buffer[4096];
  int status = 0;
  bool ended = false;
  bool outputOpen = true;
  while (!ended) {
    if (nowMilliseconds() >= deadline) {
      end.timedOut = true;
      ::kill(-child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    if (outputOpen) {
      pollfd watched{pipeEnds[0], POLLIN, 0};
      const int ready = ::poll(&watched, 1, 50);
      if (ready > 0) {
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count > 0) {
          end.output.append(buffer, static_cast<std::size_t>(count));
          continue;
        }
        if (count == 0 || errno != EINTR) outputOpen = false;
      }
    } else {
      timespec pause{0, 20 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
    // Looked at but not yet reaped, so that its group id stays its own until the end.
    siginfo_t information{};
    ended =
        ::waitid(P_PID, static_cast<id_t>(child), &information, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        information.si_pid == child;
  }
  // What is left in the pipe once the program has ended.
  while (outputOpen) {
    pollfd watched{pipeEnds[0], POLLIN, 0};
    if (::poll(&watched, 1, 0) <= 0) break;
    const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (count <= 0) break;
    end.output.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipeEnds[0]);
  if (!end.timedOut) {
    // Helpers that outlive the program are not left behind.
    ::kill(-child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (!end.timedOut && WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  return end;
}

bool processIsRoot() {
  return ::geteuid() == 0;
}
