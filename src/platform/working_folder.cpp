#include "platform/working_folder.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>

std::string_view workingFolder() {
  static char path[PATH_MAX];
  if (::getcwd(path, sizeof path) == nullptr) return {};
  return path;
}

std::vector<std::string> namesInWorkingFolder(std::string_view part) {
  std::vector<std::string> names;
  DIR* folder = ::opendir(".");
  if (folder == nullptr) return names;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.find(part) != std::string_view::npos) names.emplace_back(name);
  }
  ::closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}
