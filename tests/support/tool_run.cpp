#include "support/tool_run.h"

#include "support/program_run.h"

namespace kvztest {

ToolRun runTool(const std::string& folder, const std::string& program,
                const std::vector<std::string>& arguments, std::chrono::milliseconds timeout) {
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = program;
  options.arguments = arguments;
  options.timeout = timeout;
  ProgramRun run(folder, options);
  ToolRun result;
  result.status = run.wait();
  result.standardOutput = run.output();
  result.standardError = run.errorOutput();
  return result;
}

}  // namespace kvztest
