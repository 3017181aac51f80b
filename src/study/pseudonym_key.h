// The pseudonyms of runs and folders: HMAC-SHA-256 (libsodium) under a secret key kept in a key
// file, so that one run has one pseudonym in every export and report made with the key and
// nobody without the key can derive it from a name. The key file is made with 32 random bytes
// on first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class PseudonymKey {
 public:
  // The key of the key file, created (mode 0600) when there is no such file; nothing and a
  // message in `fault` naming the file when it cannot be read, made, or holds no key.
  static std::optional<PseudonymKey> fromKeyFile(const std::string& path, std::string& fault);

  // "r-" and 32 hex digits for a run (station, folder, answer file name), "f-" for a folder.
  std::string ofRun(const std::string& station, const std::string& folder,
                    const std::string& run) const;
  std::string ofFolder(const std::string& station, const std::string& folder) const;
  // The full keyed digest (64 hex digits) of some bytes, for the content digests.
  std::string digestOf(std::string_view bytes) const;

 protected:
  explicit PseudonymKey(std::string key) : key_(std::move(key)) {}

 private:
  std::string key_;
};
