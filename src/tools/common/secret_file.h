// A small file that only its owner may read: a key that must never be readable by others.
//
//   std::string bytes;
//   SecretFileFacts facts;
//   if (readSecretFile(path, 32, bytes, facts) == SecretFile::missing) createSecretFile(path,
//   fresh);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class SecretFile { read, missing, unreadable, notRegular, wrongSize };

// What was found beside the outcome.
struct SecretFileFacts {
  int error = 0;         // unreadable: the system's error number
  bool exposed = false;  // read: group or others may read it (mode & 044)
  unsigned mode = 0;     // the file's permission bits
  long long size = 0;    // wrongSize: the size the file has
};

// Reads the file into `bytes` when it is a regular file of exactly `size` bytes. It is opened
// without blocking and looked at before a byte is read: a FIFO, a device (/dev/zero) or a
// folder is notRegular, a file of another size wrongSize, and nothing is read from either.
SecretFile readSecretFile(const std::string& path, std::size_t size, std::string& bytes,
                          SecretFileFacts& facts);

// Creates the file with mode 0600 (never over an existing one), writes `bytes` and syncs it;
// "" on success, else the reason.
std::string createSecretFile(const std::string& path, std::string_view bytes);
