// The scales file each run's page takes its scale names from: the one given with --scales for
// every run, else skaly.txt beside kvz.cfg in the run's own folder, read once per folder.
// Without one, a page shows the scales' letters alone.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "record/scale_names.h"
#include "study/study_runs.h"

struct ScalesFiles {
  std::optional<ScaleNames> given;             // --scales FILE
  std::map<std::string, ScaleNames> byFolder;  // each folder's own file, once read
};

// Reads the file that --scales names; its faults are warnings in `issues`. False, with the
// reason in `fault` ("FILE: cannot be read: ..."), when it cannot be read at all.
bool readGivenScalesFile(const std::string& file, ScalesFiles& files,
                         std::vector<StudyIssue>& issues, std::string& fault);

// The names for a run of `folder` (absolute): the given file's, else the folder's own file's
// (its faults, and a file there that cannot be read, are warnings in `issues` the first time).
const ScaleNames& scaleNamesFor(const std::string& folder, ScalesFiles& files,
                                std::vector<StudyIssue>& issues);
