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

// A program that talks with the tool while it runs, over one socket that it holds as both its
// descriptors 3 (what it reads) and 4 (what it writes), as a browser's DevTools pipe wants;
// its standard output and standard error are collected apart.
//
//   PipedProgram browser;
//   if (startPipedProgram({path, "--remote-debugging-pipe", ...}, browser)) {
//     sendToProgram(browser, message);
//     readFromProgram(browser, received, 5000);   // what it says, as it comes
//     const ChildProgramEnd end = endPipedProgram(browser, 5000);
//   }
struct PipedProgram {
  int process = -1;    // its process id (also that of its own process group)
  int socket = -1;     // the tool's end of the socket
  int messages = -1;   // the read end of its standard output and standard error
  std::string output;  // what it has written there so far (the last 64 KiB)
};

// Starts the program `arguments[0]` (a path) with standard input from /dev/null, in a process
// group of its own; false when it cannot be started.
bool startPipedProgram(const std::vector<std::string>& arguments, PipedProgram& program);

// Writes all of `bytes` to the program; false when it no longer reads.
bool sendToProgram(PipedProgram& program, std::string_view bytes);

enum class ProgramRead { received, closed, timedOut };

// Waits at most `timeoutMilliseconds` for what the program writes to the socket and appends
// it to `into`, collecting its messages meanwhile: `received` when some came, `closed` when
// the program has closed its end (it has ended or is ending).
ProgramRead readFromProgram(PipedProgram& program, std::string& into, int timeoutMilliseconds);

// Closes the tool's end, waits at most `graceMilliseconds` for the program to end, then ends
// it and every process it started; its exit status (-1 when it was ended) and its messages.
ChildProgramEnd endPipedProgram(PipedProgram& program, int graceMilliseconds);
