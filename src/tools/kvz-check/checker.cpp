#include "checker.h"

#include <algorithm>
#include <system_error>

#include "check_steps.h"

namespace {

// Runs one file's check and puts its faults in the order of their place in the file.
template <typename Check>
void inFileOrder(CheckReport& report, Check check) {
  const std::size_t first = report.diagnostics.size();
  check();
  std::stable_sort(report.diagnostics.begin() + static_cast<std::ptrdiff_t>(first),
                   report.diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
}

std::string displayPrefix(const std::filesystem::path& folder) {
  const std::string text = folder.string();
  if (text.empty() || text == ".") return {};
  return text.back() == '/' ? text : text + "/";
}

}  // namespace

CheckReport checkFolder(const std::filesystem::path& folder,
                        const std::optional<std::string>& scalesFile) {
  CheckReport report;
  report.folder = folder.string();
  CheckContext context{report, displayPrefix(folder), folder};
  // "FOLDER/." is found only in a folder that can be entered, as the files in it are.
  std::error_code error;
  if (!std::filesystem::is_directory(folder / ".", error)) {
    addFileDiagnostic(context, report.folder, Severity::error, "missing-folder",
                      translated("there is no folder of this name, or it cannot be entered"));
    return report;
  }

  // The scales file stands beside kvz.cfg, and is checked with or without one.
  const auto checkScalesFile = [&] {
    if (CheckedFile scales;
        findScalesFile(context, scalesFile, scales) && readCheckedFile(context, scales)) {
      inFileOrder(report, [&] { checkScales(context, scales); });
    }
  };
  CheckedFile configuration;
  DataFiles files;
  inFileOrder(report, [&] { report.config = checkConfiguration(context, configuration, files); });
  if (!report.config) {
    checkScalesFile();
    return report;
  }
  // Each file is read in its turn, so that a file that cannot be read is reported in the place
  // of its faults.
  if (files.itemsFound && readCheckedFile(context, files.items)) {
    inFileOrder(report, [&] { checkItems(context, files.items, *report.config); });
  }
  if (files.instructionsFound && readCheckedFile(context, files.instructions)) {
    inFileOrder(report, [&] { checkInstructions(context, files.instructions); });
  }
  if (files.normsFound && readCheckedFile(context, files.norms)) {
    inFileOrder(report, [&] { checkNorms(context, files.norms); });
  }
  checkScalesFile();
  return report;
}
