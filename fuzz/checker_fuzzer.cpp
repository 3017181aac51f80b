// kvz-check on an arbitrary questionnaire folder. The input holds up to four files, split at
// two NUL bytes: kvz.cfg, then items.txt, instr.txt and norms.txt (the names the seeds' kvz.cfg
// uses). A file without its part is missing. Both report forms are written; the checker's
// view of every file must agree with the test's readers.
#include <array>
#include <cstdint>
#include <sstream>

#include "checker.h"
#include "fuzz_support.h"
#include "report_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<const char*, 4> names = {"kvz.cfg", "items.txt", "instr.txt",
                                                       "norms.txt"};
  static constexpr std::string_view separator("\0\0", 2);
  const std::filesystem::path& folder = fuzz::scratchFolder();
  std::string_view rest = fuzz::bytesOf(data, size);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::filesystem::path path = folder / names[i];
    if (rest.data() == nullptr) {
      std::error_code error;
      std::filesystem::remove(path, error);
      continue;
    }
    const std::size_t end = rest.find(separator);
    fuzz::writeFile(path, rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + separator.size());
  }

  const CheckReport report = checkFolder(folder);
  for (const Diagnostic& diagnostic : report.diagnostics) {
    fuzz::require(diagnostic.kind != "internal", diagnostic.message.c_str());
  }
  std::ostringstream text;
  writeTextReport(text, report);
  std::ostringstream json;
  writeJsonReport(json, report);
  return 0;
}
