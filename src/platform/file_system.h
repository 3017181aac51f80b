// Helpers that the platform's file services share: names as system-call paths, opening with
// EINTR retried, and syncing the folder that holds a name. Used inside src/platform only.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text.h"
#include "platform/where.h"

// A file name as the NUL-terminated path that the system calls take.
struct Path {
  static constexpr std::size_t capacity = Text255::capacity() + 1;
  char bytes[capacity] = {};
  bool valid = false;  // false for a name with a NUL byte in it or one longer than a text
};

Path pathOf(std::string_view name);

// open(2) with O_CLOEXEC added, retried when a signal interrupts it.
int openRetrying(const char* path, int flags, unsigned mode = 0);

// The directory part of a name with its final "/", or empty for a name in the working directory.
std::string_view directoryPrefix(std::string_view name);

// Whether the directory that a name lies in exists, to tell a missing file from a missing path.
bool directoryPartExists(std::string_view name);

// A sync that the file system does not support (some network mounts) is skipped.
bool syncUnsupported(int error);

// Syncs the folder that holds `name`, so that a name just created or renamed into place
// survives a power loss. A failed sync ends the run with its code.
void syncFolderOf(std::string_view name, Where where);
