/*
 * Runs a program to its end through ProgramRun and gathers the results in one value, and looks
 * programs up on PATH. runTool waits for the exit status before it takes the output and the peak
 * memory, so these describe the finished run.
 */
#include "support/tool_run.h"

#include <cstdlib>
#include <filesystem>

#include "support/program_run.h"

namespace kvztest {

ToolRun runTool(const std::string& folder, const std::string& program,
                const std::vector<std::string>& arguments, std::chrono::milliseconds timeout,
                const std::vector<std::string>& environment) {
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = program;
  options.arguments = arguments;
  options.timeout = timeout;
  options.environment = environment;
  ProgramRun run(folder, options);
  ToolRun result;
  result.status = run.wait();
  result.standardOutput = run.output();
  result.standardError = run.errorOutput();
  result.maxResidentKilobytes = run.maxResidentKilobytes();
  return result;
}

std::string programOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    // In the last entry find gives npos, so substr takes all that is left and the next line
    // empties `rest`, which ends the loop. Empty entries, as in "/bin::/usr/bin", are skipped
    // below.
    const std::string folder = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (!folder.empty() && std::filesystem::exists(candidate)) return candidate.string();
  }
  return {};
}

}  // namespace kvztest
