// A library that the tests preload into kvz (RunOptions::preload) to make fsync fail the way
// a file system may, and to watch every sync:
//
//   KVZ_TEST_FOLDER_SYNC_ERRNO=22   the sync of a folder fails with this error number
//   KVZ_TEST_FILE_SYNC_ERRNO=5      the sync of anything else fails with this error number
//   KVZ_TEST_DATA_SYNC_ERRNO=5      an fdatasync (the journal's) fails with this error number
//   KVZ_TEST_SYNC_FAILS_AT=2        only the second sync of that kind fails (every one if unset)
//   KVZ_TEST_SYNC_LOG=/tmp/x/syncs  each sync appends a line: "file", or "folder:" and the
//                                   names in the folder at that moment, sorted
//
// A sync that is not made to fail goes to the real fsync or fdatasync. An fdatasync is not
// logged: the journal makes one for each item.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Fsync = int (*)(int);

int numberIn(const char* variable) {
  const char* text = std::getenv(variable);
  return text == nullptr ? 0 : std::atoi(text);
}

// "folder:" and the names in the folder, sorted.
std::string folderLine(int descriptor) {
  std::vector<std::string> names;
  const int own = openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* folder = own >= 0 ? fdopendir(own) : nullptr; folder != nullptr) {
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  std::string line = "folder:";
  for (const std::string& name : names) line += " " + name;
  return line;
}

void log(const std::string& line) {
  const char* path = std::getenv("KVZ_TEST_SYNC_LOG");
  if (path == nullptr) return;
  const int descriptor = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const std::string text = line + "\n";
  const bool written =
      descriptor >= 0 && write(descriptor, text.data(), text.size()) == std::ssize(text);
  if (descriptor >= 0) close(descriptor);
  if (!written) std::abort();  // a log with a line missing would mislead the test
}

}  // namespace

extern "C" int fsync(int descriptor) {
  static const Fsync realFsync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  static int folderSyncs = 0;
  static int fileSyncs = 0;

  struct stat status {};
  const bool folder = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
  const int number = folder ? ++folderSyncs : ++fileSyncs;
  log(folder ? folderLine(descriptor) : "file");

  const int error = numberIn(folder ? "KVZ_TEST_FOLDER_SYNC_ERRNO" : "KVZ_TEST_FILE_SYNC_ERRNO");
  const int failingSync = numberIn("KVZ_TEST_SYNC_FAILS_AT");
  if (error != 0 && (failingSync == 0 || failingSync == number)) {
    errno = error;
    return -1;
  }
  return realFsync(descriptor);
}

extern "C" int fdatasync(int descriptor) {
  static const Fsync realFdatasync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fdatasync"));
  static int dataSyncs = 0;
  const int number = ++dataSyncs;
  const int error = numberIn("KVZ_TEST_DATA_SYNC_ERRNO");
  const int failingSync = numberIn("KVZ_TEST_SYNC_FAILS_AT");
  if (error != 0 && (failingSync == 0 || failingSync == number)) {
    errno = error;
    return -1;
  }
  return realFdatasync(descriptor);
}
