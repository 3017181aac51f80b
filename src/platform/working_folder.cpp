/*
 * Looks up the current directory, lists it and reads files from it through POSIX calls, reporting
 * failure as an empty result or false.
 */
#include "platform/working_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_system.h"

std::string_view workingFolder() {
  // The returned view points into this static buffer, which the next call overwrites.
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
    // An empty `part` matches every entry, "." and ".." included.
    if (name.find(part) != std::string_view::npos) names.emplace_back(name);
  }
  ::closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

bool readWorkingFolderFile(std::string_view name, std::string& content) {
  content.clear();
  const Path path = pathOf(name);
  if (!path.valid) return false;
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
  const int descriptor = openRetrying(path.bytes, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) return false;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(descriptor);
      // Zero is the end of the file; after an error `content` keeps what was read before it.
      return got == 0;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}
