// open(2) for the tools' own services: O_CLOEXEC added, retried when a signal interrupts it
// (the run's platform has its own).
#pragma once

#include <sys/types.h>

// The descriptor, or -1 with errno set.
int openUninterrupted(const char* path, int flags, mode_t mode = 0);
