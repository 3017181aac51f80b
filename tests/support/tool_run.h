// Runs a command-line tool as a child process and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
  int exitStatus = -1;         // the exit status, or -1 when the tool did not exit normally
  std::string standardOutput;  // everything written to file descriptor 1
  std::string standardError;   // everything written to file descriptor 2
};

// Runs `program` with `arguments` (without the program name), standard input from
// /dev/null, in the current working directory, and waits for it to end.
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments);
