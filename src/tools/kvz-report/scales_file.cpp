/*
 * Reads files of scale names into the caller's ScalesFiles, which has to be the same object from
 * call to call to serve as the cache. The names of readGivenScalesFile come before those of a
 * folder's own file in scaleNamesFor. Faults inside a file go to the issues, and the names read
 * beside them are still used.
 */
#include "scales_file.h"

#include <filesystem>
#include <system_error>

#include "platform/messages.h"
#include "record/scales_layout.h"
#include "tools/common/whole_file.h"

namespace {

void addFaults(const std::string& file, const ScaleNamesReading& reading,
               std::vector<StudyIssue>& issues) {
  for (const ScaleNamesFault& fault : reading.faults) {
    StudyIssue issue;
    issue.file = file;
    issue.line = fault.line;
    issue.column = fault.column;
    issue.message = fault.message;
    issue.withoutPlaces = fault.message;
    issues.push_back(std::move(issue));
  }
}

}  // namespace

bool readGivenScalesFile(const std::string& file, ScalesFiles& files,
                         std::vector<StudyIssue>& issues, std::string& fault) {
  std::string bytes;
  WholeFileFault readFault;
  if (!readWholeFile(file, bytes, readFault, scalesFileBound)) {
    fault = file + ": " + wholeFileFaultText(readFault);
    return false;
  }
  ScaleNamesReading reading = readScaleNames(bytes);
  addFaults(std::filesystem::absolute(file).string(), reading, issues);
  files.given = std::move(reading.names);
  return true;
}

const ScaleNames& scaleNamesFor(const std::string& folder, ScalesFiles& files,
                                std::vector<StudyIssue>& issues) {
  if (files.given) return *files.given;
  if (const auto known = files.byFolder.find(folder); known != files.byFolder.end()) {
    return known->second;
  }
  // The entry is made before the file is looked for, so a folder whose file is missing or
  // unreadable keeps empty names and is not tried or reported again. Insertions leave references
  // into a std::map valid, so the names returned outlast calls for other folders.
  ScaleNames& names = files.byFolder[folder];
  const std::string file = (std::filesystem::path(folder) / scalesDefaultFileName).string();
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return names;
  std::string bytes;
  WholeFileFault readFault;
  if (!readWholeFile(file, bytes, readFault, scalesFileBound)) {
    StudyIssue issue;
    issue.file = file;
    issue.message = wholeFileFaultText(readFault);
    issue.withoutPlaces = issue.message;
    issues.push_back(std::move(issue));
    return names;
  }
  ScaleNamesReading reading = readScaleNames(bytes);
  addFaults(file, reading, issues);
  names = std::move(reading.names);
  return names;
}
