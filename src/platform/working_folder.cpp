#include "platform/working_folder.h"

#include <limits.h>
#include <unistd.h>

std::string_view workingFolder() {
  static char path[PATH_MAX];
  if (::getcwd(path, sizeof path) == nullptr) return {};
  return path;
}
