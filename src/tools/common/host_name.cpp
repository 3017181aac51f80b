/*
 * Asks the system for the host name and whether standard error is a terminal.
 */
#include "tools/common/host_name.h"

#include <limits.h>
#include <unistd.h>

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool standardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}
