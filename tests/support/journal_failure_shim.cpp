// A library that the tests preload into kvz (RunOptions::preload) to make the creation of the
// run journal fail as a full disk or a read-only folder would:
//
//   KVZ_TEST_JOURNAL_OPEN_ERRNO=30    opening a file whose name holds ".j%" fails (EROFS)
//   KVZ_TEST_JOURNAL_WRITE_ERRNO=28   writing to such a file fails (ENOSPC)
//
// Every other call goes to the real open or write.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* journalMark = ".j%";

int numberIn(const char* variable) {
  const char* text = std::getenv(variable);
  return text == nullptr ? 0 : std::atoi(text);
}

bool isJournal(const char* path) {
  return path != nullptr && std::strstr(path, journalMark) != nullptr;
}

bool isJournalDescriptor(int descriptor) {
  char link[64];
  char target[PATH_MAX + 1];
  snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t length = readlink(link, target, PATH_MAX);
  if (length <= 0) return false;
  target[length] = '\0';
  return isJournal(target);
}

using Open = int (*)(const char*, int, ...);
using Write = ssize_t (*)(int, const void*, size_t);

int openChecked(const char* symbol, const char* path, int flags, mode_t mode) {
  static const Open realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  static const Open realOpen64 = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
  const int error = numberIn("KVZ_TEST_JOURNAL_OPEN_ERRNO");
  if (error != 0 && isJournal(path)) {
    errno = error;
    return -1;
  }
  const Open real = std::strcmp(symbol, "open64") == 0 ? realOpen64 : realOpen;
  return real(path, flags, mode);
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openChecked("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openChecked("open64", path, flags, mode);
}

extern "C" ssize_t write(int descriptor, const void* bytes, size_t length) {
  static const Write realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  const int error = numberIn("KVZ_TEST_JOURNAL_WRITE_ERRNO");
  if (error != 0 && descriptor > 2 && isJournalDescriptor(descriptor)) {
    errno = error;
    return -1;
  }
  return realWrite(descriptor, bytes, length);
}
