// The pseudonyms of runs and folders: HMAC-SHA-256 (libsodium) under a secret key kept in a key
// file, so that one run has one pseudonym in every export and report made with the key and
// nobody without the key can derive it from a name. The key file is made with 32 random bytes
// on first use.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "study/study_runs.h"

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

// What a pseudonymous export or report leaves out of a run: the facts that could name the
// respondent, by the names of the export's columns. (An unfinished run's resume command, made
// of its folder and answer file name, goes too.)
struct IdentifyingFact {
  std::string_view column;
  std::string StudyRun::*field;
};
inline const std::array<IdentifyingFact, 3> identifyingFacts = {
    {{"code", &StudyRun::code}, {"name", &StudyRun::name}, {"date", &StudyRun::date}}};

// Whether a column of the export holds an identifying fact (of a run, or of an unfinished one).
bool isIdentifyingColumn(std::string_view column);

// The run under pseudonyms: its folder and answer file name replaced by their pseudonyms under
// the key, its identifying facts empty.
StudyRun pseudonymousRun(const StudyRun& run, const PseudonymKey& key, const std::string& station);
