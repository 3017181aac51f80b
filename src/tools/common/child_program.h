// Another program started and waited for: how a tool hands work to an outside program (a
// headless browser printing a page), with its output collected and a time limit.
//
//   const std::string browser = programInPath("chromium");
//   const ChildProgramEnd end = runChildProgram({browser, "--headless", ...}, 60);
//   if (end.exitStatus != 0) ... end.output says why ...
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ChildProgramEnd {
  bool started = false;   // false when the program could not be started at all
  int exitStatus = -1;    // its exit status; -1 when a signal ended it
  bool timedOut = false;  // killed, with every process it started, at the time limit
  std::string output;     // what it wrote to standard output and standard error
};

// The program's path in one of the folders of PATH; "" when it is in none.
std::string programInPath(std::string_view name);

// Runs the program `arguments[0]` (a path) with the arguments, standard input from /dev/null,
// in a process group of its own, and waits for it for at most `timeoutSeconds`.
ChildProgramEnd runChildProgram(const std::vector<std::string>& arguments, int timeoutSeconds);

// Whether this process runs as root (a browser then needs its sandbox turned off).
bool processIsRoot();
