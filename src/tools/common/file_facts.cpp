/*
 * Condenses one stat call into a comparable string, and judges from the clock whether the file has
 * rested long enough.
 */
#include "tools/common/file_facts.h"

#include <sys/stat.h>
#include <time.h>

namespace {

long long nanosecondsOf(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

}  // namespace

FileFacts fileFactsOf(const std::string& path) {
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) return {"-", true};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // With settledSeconds at 2, an inode changed at 10.0 s is unsettled at 11.5 s and settled from
  // 12.0 s.
  const long long changed = nanosecondsOf(facts.st_ctim);
  return {std::to_string(static_cast<long long>(facts.st_size)) + ' ' +
              std::to_string(nanosecondsOf(facts.st_mtim)) + ' ' +
              std::to_string(static_cast<unsigned long long>(facts.st_ino)) + ' ' +
              std::to_string(changed),
          changed <= nanosecondsOf(now) - settledSeconds * 1000000000LL};
}
