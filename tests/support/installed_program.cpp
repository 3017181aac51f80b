/*
 * Walks PATH from left to right and returns the first existing file of that name, as a shell's
 * search would prefer it.
 */
#include "support/installed_program.h"

#include <cstdlib>
#include <filesystem>

namespace kvztest {

std::string installedProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    // After the last colon the rest becomes empty, which ends the loop; empty entries are passed
    // over.
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (!folder.empty() && std::filesystem::exists(candidate)) return candidate.string();
  }
  return {};
}

}  // namespace kvztest
