// The working folder of the run, where kvz.cfg and the result files are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The absolute path of the working folder, or an empty text when it cannot be found.
std::string_view workingFolder();

// The names in the working folder that contain `part`, sorted; empty when it cannot be read.
std::vector<std::string> namesInWorkingFolder(std::string_view part);

// Makes `folder` the working folder for the lifetime of the object, so that file names mean
// what they mean to a run in that folder; the earlier one is the working folder again after.
struct WorkingFolder {
  std::filesystem::path previous;  // the working folder before
  bool entered = false;            // the folder could be entered

  explicit WorkingFolder(const std::filesystem::path& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
};
