// Runs a command-line tool in a working folder, with standard input from /dev/null and no
// terminal, and collects what it wrote and how it ended: a thin wrapper over ProgramRun.
//
//   const ToolRun run = runTool(workspace.path(), KVZ_CHECK_BINARY, {"--json"});
//   EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/exit_status.h"

namespace kvztest {

struct ToolRun {
  ExitStatus status;              // how the tool ended
  std::string standardOutput;     // everything written to file descriptor 1
  std::string standardError;      // everything written to file descriptor 2
  long maxResidentKilobytes = 0;  // its peak resident memory (rusage), children not counted
};

// A tool that has not ended after `timeout` is killed and fails the test. `environment`
// ("NAME=value") is added to the test's, each in place of one of its name.
ToolRun runTool(const std::string& folder, const std::string& program,
                const std::vector<std::string>& arguments,
                std::chrono::milliseconds timeout = std::chrono::seconds(30),
                const std::vector<std::string>& environment = {});

// The path of a program on PATH, or "" when it is not there (a test then skips).
std::string programOnPath(const std::string& program);

}  // namespace kvztest
