// Reading a whole file at once, for the tools that read many small files (a study's runs):
// one open, one read for a file of the size it had when opened, and the caller's buffer kept
// from file to file. Names are paths: relative ones to the process's working folder, which
// the tools never change.
#pragma once

#include <cstddef>
#include <string>

// Why a file could not be read whole.
struct WholeFileFault {
  int error = 0;               // the system's error number (ENOENT, EISDIR, EIO ...)
  bool opened = false;         // the file opened, and a read failed
  std::size_t readBefore = 0;  // the bytes read before the failing read
};

// The whole content of the file `name` into `content`, whose capacity is reused; false when
// the file cannot be opened or read.
bool readWholeFile(const std::string& name, std::string& content);

// The same, telling why it failed. On a failed read `content` holds the bytes read before
// it, so that the place where the reading stopped can be named.
bool readWholeFile(const std::string& name, std::string& content, WholeFileFault& fault);

// A file that its writer holds locked while it writes (a run's journal), read whole: nothing
// waits for a FIFO's writer, and `locked` tells whether another process holds its lock.
bool readWholeLockedFile(const std::string& name, std::string& content, bool& locked,
                         WholeFileFault& fault);

// The fault in words, after the file's name: "cannot be read: Input/output error", "is a
// folder, not a file".
std::string wholeFileFaultText(const WholeFileFault& fault);
