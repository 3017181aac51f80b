// The pseudonyms of runs and folders: HMAC-SHA-256 (libsodium) under a secret key kept in a key
// file, so that one run has one pseudonym in every export and report made with the key and
// nobody without the key can derive it from a name. The key file is made with 32 random bytes
// on first use.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/run_folders.h"
#include "study/study_runs.h"

class PseudonymKey {
 public:
  // The key of the key file, created (mode 0600) when there is no such file; nothing and a
  // message in `fault` naming the file when it cannot be read or made, or is no regular file
  // of exactly the key's size (nothing is read from a FIFO or a device). A key that group or
  // others may read is taken with a message in `warning`.
  static std::optional<PseudonymKey> fromKeyFile(const std::string& path, std::string& fault,
                                                 std::string& warning);
  // A key of 32 bytes given as they are (the tests' known answers).
  static PseudonymKey ofBytes(std::string key) { return PseudonymKey(std::move(key)); }

  // 32 hex digits of the keyed digest of a kind and its fields, each field after its length,
  // so that no two lists of fields give the same pseudonym ("a" + "bc" is not "ab" + "c").
  std::string pseudonymOf(std::string_view kind, const std::vector<std::string>& fields) const;

  // "r-" and 32 hex digits for a run, made from its identity (identityOf): the same run has
  // the same pseudonym wherever it is found, in every export and report made with the key.
  std::string ofRun(const StudyRun& run) const;
  std::string ofIdentity(const std::string& identity) const;
  // "r-" for a run by its place (station, folder, answer file name): an unfinished run, which
  // has no result files, and the places of a run.
  std::string ofPlace(const std::string& station, const std::string& folder,
                      const std::string& run) const;
  // "f-" for a folder, "s-" for a station.
  std::string ofFolder(const std::string& station, const std::string& folder) const;
  std::string ofStation(const std::string& station) const;
  // The full keyed digest (64 hex digits) of some bytes, for the content digests.
  std::string digestOf(std::string_view bytes) const;

 protected:
  explicit PseudonymKey(std::string key) : key_(std::move(key)) {}

 private:
  std::string key_;
};

// The one rule of a pseudonymous export or report, by the names of the export's columns:
//   - replaced by pseudonyms: the station, the folder path, the answer file name (run), and the
//     run's identity and files' digest (keyed digests: a plain one would let anyone with the
//     files find the run);
//   - emptied: the facts that could name the respondent (code, name, typed date), the resume
//     command (made of the folder and the answer file name), and every absolute wall-clock time
//     (started, ended, each key's time, the last line of an unfinished run's journal, when a
//     place was first seen);
//   - kept: relative times (milliseconds since the item was shown, since the start, item
//     seconds), age, gender and the answers.
struct IdentifyingFact {
  std::string_view column;
  std::string StudyRun::*field;
};
inline const std::array<IdentifyingFact, 5> identifyingFacts = {{{"code", &StudyRun::code},
                                                                 {"name", &StudyRun::name},
                                                                 {"date", &StudyRun::date},
                                                                 {"started", &StudyRun::started},
                                                                 {"ended", &StudyRun::ended}}};

// Whether a column of the export is emptied under pseudonyms (of a run, an unfinished one, a
// key event or a place).
bool isIdentifyingColumn(std::string_view column);
// Whether a column holds a digest that pseudonyms replace by its keyed digest.
bool isKeyedDigestColumn(std::string_view column);

// The run under pseudonyms (for a report): its folder and answer file name replaced by their
// pseudonyms under the key, its identifying facts and wall-clock times empty.
StudyRun pseudonymousRun(const StudyRun& run, const PseudonymKey& key, const std::string& station);
// An unfinished run the same way: its folder and place by their pseudonyms, its name, the time
// of its journal's last line and the reason typed for its void empty.
UnfinishedRun pseudonymousUnfinished(const UnfinishedRun& run, const PseudonymKey& key,
                                     const std::string& station);

// The issue as a pseudonymous export or report names it on standard error: its file by the
// pseudonyms of its folder and (a run's file) of its run by its place, keeping the extension
// ("f-.../r-....j%"); its message without the paths of the folder and the names of the run's
// files, or in the words that name no place where it has them (StudyIssue::withoutPlaces).
StudyIssue pseudonymousIssue(const StudyIssue& issue, const PseudonymKey& key,
                             const std::string& station);

// How a tool under pseudonyms names a path of its command line on standard error: a folder by
// its pseudonym, a file by those of its folder and its place; a path that is not there, which
// has no pseudonym, by its place among `arguments` ("folder 2 of the command line" when every
// argument is a folder, else "argument 2 ..."). `key` and `arguments` must outlive the naming.
PathNaming pseudonymousPathNaming(const PseudonymKey& key, const std::string& station,
                                  const std::vector<std::string>& arguments, bool folders);
