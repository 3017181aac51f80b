// A small file that only its owner may read: a key that must never be readable by others.
//
//   std::string bytes;
//   if (readSecretFile(path, bytes) == SecretFile::missing) createSecretFile(path, fresh);
#pragma once

#include <string>
#include <string_view>

enum class SecretFile { read, missing, unreadable };

// Reads the whole file into `bytes`.
SecretFile readSecretFile(const std::string& path, std::string& bytes);

// Creates the file with mode 0600 (never over an existing one), writes `bytes` and syncs it;
// "" on success, else the reason.
std::string createSecretFile(const std::string& path, std::string_view bytes);
