/*
 * Counts the bits set in this process's affinity mask, else takes the library's count, and 1 when
 * that is unknown.
 */
#include "tools/common/processors.h"

#include <sched.h>

#include <thread>

unsigned processorsAvailable() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}
