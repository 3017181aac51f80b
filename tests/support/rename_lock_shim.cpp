// A library that the tests preload into kvz (RunOptions::preload) to see from outside whether
// kvz still holds the lock on a temporary file of its own when it renames the file into place:
// at each rename of a ".kvz-*.tmp" file it opens the file anew (an open file of its own, whose
// flock meets kvz's as another process's would) and tries flock(LOCK_EX | LOCK_NB).
//
//   KVZ_TEST_RENAME_LOG=/tmp/x/renames   each such rename appends a line: "held NAME" when the
//                                        lock was held, "free NAME" when it could be taken,
//                                        NAME the file's new name without its folder
//
// Then the rename goes to the real one.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using Rename = int (*)(const char*, const char*);

std::string_view baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether another open file holds the lock of `path`.
bool lockHeld(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) std::abort();  // a file kvz renames must be there
  int result;
  do {
    result = flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  const bool held = result < 0 && errno == EWOULDBLOCK;
  close(descriptor);  // a lock taken goes with it
  return held;
}

void log(const std::string& line) {
  const char* path = std::getenv("KVZ_TEST_RENAME_LOG");
  if (path == nullptr) return;
  const int descriptor = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const std::string text = line + "\n";
  const bool written = descriptor >= 0 && write(descriptor, text.data(), text.size()) ==
                                              static_cast<ssize_t>(text.size());
  if (descriptor >= 0) close(descriptor);
  if (!written) std::abort();  // a log with a line missing would mislead the test
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  const std::string_view name = baseName(from);
  if (name.starts_with(".kvz-") && name.ends_with(".tmp")) {
    const int saved = errno;
    log(std::string(lockHeld(from) ? "held " : "free ") + std::string(baseName(to)));
    errno = saved;
  }
  return real(from, to);
}
