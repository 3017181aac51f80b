#include "tools/common/file_facts.h"

#include <sys/stat.h>

namespace {

std::string nanoseconds(const timespec& time) {
  return std::to_string(static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec);
}

}  // namespace

std::string fileFactsOf(const std::string& path) {
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) return "-";
  return std::to_string(static_cast<long long>(facts.st_size)) + ' ' + nanoseconds(facts.st_mtim) +
         ' ' + std::to_string(static_cast<unsigned long long>(facts.st_ino)) + ' ' +
         nanoseconds(facts.st_ctim);
}
