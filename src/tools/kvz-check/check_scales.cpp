#include <cerrno>
#include <system_error>

#include "check_steps.h"
#include "record/scale_names.h"
#include "record/scales_layout.h"
#include "tools/common/whole_file.h"

namespace {

constexpr std::string_view scalesRole = translatable("scales file");

// The file that --scales names, as given (relative to the working folder, like any option's
// file): whether it can be opened, else its fault.
bool findGivenScalesFile(CheckContext& context, const std::string& name, CheckedFile& file) {
  file.name = name;
  file.path = name;
  file.displayName = name;
  file.role = std::string(scalesRole);
  WholeFileFault fault;
  if (inputFileOpens(name, noBound, fault)) return true;
  const std::string quoted = quotedText(name);
  const std::string_view role = translated(scalesRole);
  if (fault.refusal != InputRefusal::none) {
    addFileDiagnostic(context, name, Severity::error, "missing-file",
                      filled(translated("the {1} {2} is not a regular file"), {role, quoted}));
  } else if (fault.error == ENOENT || fault.error == ENOTDIR) {
    addFileDiagnostic(context, name, Severity::error, "missing-file",
                      filled(translated("there is no {1} {2}"), {role, quoted}));
  } else {
    addFileDiagnostic(
        context, name, Severity::error, "missing-file",
        filled(translated("the {1} {2} cannot be opened for reading"), {role, quoted}));
  }
  return false;
}

}  // namespace

bool findScalesFile(CheckContext& context, const std::optional<std::string>& given,
                    CheckedFile& file) {
  if (given) return findGivenScalesFile(context, *given, file);
  // Beside kvz.cfg, where there is one: a folder without it is checked without.
  std::error_code error;
  const std::filesystem::path path = context.folder / scalesDefaultFileName;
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
