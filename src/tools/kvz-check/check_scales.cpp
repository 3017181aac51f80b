/*
 * Finds the optional scales file and turns the faults in it into diagnostics. findScalesFile fills
 * in the name, path and role, checkFolder then has the bytes read, and checkScales hands them to
 * readScaleNames and copies each fault with its place and severity into the shared report.
 */
#include <filesystem>
#include <system_error>

#include "check_steps.h"
#include "record/scale_names.h"
#include "record/scales_layout.h"

namespace {

constexpr std::string_view scalesRole = translatable("scales file");

}  // namespace

bool findScalesFile(CheckContext& context, const std::optional<std::string>& given,
                    CheckedFile& file) {
  if (given) {
    // As given (relative to the working folder, like any option's file).
    file.name = *given;
    file.path = *given;
    file.displayName = *given;
    file.role = std::string(scalesRole);
    return checkedFileOpens(context, file, nullptr, 0);
  }
  // Beside kvz.cfg, where there is one: a folder without it is checked without.
  std::error_code error;
  const std::filesystem::path path = context.folder / scalesDefaultFileName;
  // symlink_status looks at a link itself, so a dangling link passes here and findCheckedFile
  // reports it, while a name that is absent stays silent.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return false;
  return findCheckedFile(context, scalesDefaultFileName, file, nullptr, 0, scalesRole);
}

void checkScales(CheckContext& context, const CheckedFile& file) {
  const ScaleNamesReading reading = readScaleNames(file.raw.bytes);
  for (const ScaleNamesFault& fault : reading.faults) {
    context.report.diagnostics.push_back({file.displayName, fault.line, fault.column,
                                          fault.error ? Severity::error : Severity::warning,
                                          fault.kind, fault.message});
  }
}
