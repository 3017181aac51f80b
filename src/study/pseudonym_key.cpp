/*
 * Replaces what identifies a run, a folder or a station by keyed digests that stay the same as
 * long as the key does. The key is read from its file or made there, and every pseudonym then
 * passes through messageOf, digestOf and a cut to a fixed length, with a kind that keeps the sorts
 * of pseudonym apart. On top of this, whole runs, unfinished runs, issues and command line paths
 * are turned into copies or texts that carry pseudonyms in place of names. The originals are not
 * changed, and each pseudonym is computed from them.
 */
#include "study/pseudonym_key.h"
#include "platform/messages.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "record/journal_layout.h"
#include "record/result_file_name.h"
#include "tools/common/secret_file.h"

namespace {

constexpr std::size_t keyBytes = 32;
// A pseudonym keeps 16 of the 32 bytes: unique among any number of runs a study has.
constexpr std::size_t pseudonymBytes = 16;

// Two lowercase digits for each byte, the high half first: the byte 0x3f gives "3f".
std::string hexOf(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0xf];
  }
  return text;
}

// The identity's fields, each preceded by its length, so that no two identities give the same
// message.
std::string messageOf(std::string_view kind, const std::vector<std::string>& fields) {
  // For the kind "folder" and the fields "a" and "bc" the message is folder, NUL, 1, NUL, a, NUL,
  // 2, NUL, bc. Changing this layout changes every pseudonym made with an existing key.
  std::string message(kind);
  for (const std::string& field : fields) {
    message += '\0' + std::to_string(field.size()) + '\0' + field;
  }
  return message;
}

// Every occurrence of `text` in `message` replaced by `by`.
void replaceAll(std::string& message, const std::string& text, const std::string& by) {
  if (text.empty()) return;
  // The search goes on behind the inserted text, so a replacement that contains `text` is not
  // replaced again: "a" by "aa" turns "aba" into "aabaa" and the loop ends.
  for (std::size_t at = message.find(text); at != std::string::npos;
       at = message.find(text, at + by.size())) {
    message.replace(at, text.size(), by);
  }
}

constexpr std::array<std::string_view, 5> runFileExtensions = {
    answerFileExtension, rawScoreFileExtension, normScoreFileExtension, timeFileExtension,
    journalFileExtension};

}  // namespace

std::optional<PseudonymKey> PseudonymKey::fromKeyFile(const std::string& path, std::string& fault,
                                                      std::string& warning) {
  // libsodium must be started before its random bytes are used below. A repeated call is harmless:
  // it returns 1, and only a negative result is a failure.
  if (sodium_init() < 0) {
    fault = translated("libsodium cannot be started");
    return std::nullopt;
  }
  std::string key;
  SecretFileFacts facts;
  switch (readSecretFile(path, keyBytes, key, facts)) {
    case SecretFile::read:
      // Wide permissions do not stop the run: the key is still returned, and the caller learns of
      // them through `warning` alone. The mode is shown as four octal digits, such as 0644.
      if (facts.exposed) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", facts.mode);
        warning = path + ": " +
                  filled(translated("the key file can be read by others than its owner (mode "
                                    "{1}): whoever reads it can tell the runs from their "
                                    "pseudonyms; chmod 600 {2}"),
                         {mode, path});
      }
      return PseudonymKey(std::move(key));
    case SecretFile::wrongSize:
      fault = path + ": " +
              filled(translated("not a key file (it must hold exactly {1} bytes, it holds {2})"),
                     {std::to_string(keyBytes), std::to_string(facts.size)});
      return std::nullopt;
    case SecretFile::notRegular:
      fault = path + ": " +
              filled(translated("not a key file (it must be a regular file of exactly {1} bytes)"),
                     {std::to_string(keyBytes)});
      return std::nullopt;
    case SecretFile::unreadable:
      fault = path + ": " +
              filled(translated("the key file cannot be read: {1}"),
                     {std::system_category().message(facts.error)});
      return std::nullopt;
    case SecretFile::missing:
      // Only a missing file leads on to the making of a new key. The other outcomes return above,
      // so a file that is there but unusable is not replaced; a new key would change every
      // pseudonym.
      break;
  }
  key.resize(keyBytes);
  randombytes_buf(key.data(), key.size());
  // The key is handed out only once it is stored. A key that could not be written would give
  // pseudonyms that no later run could make again.
  if (const std::string reason = createSecretFile(path, key); !reason.empty()) {
    fault = path + ": " + filled(translated("the key file cannot be created: {1}"), {reason});
    return std::nullopt;
  }
  return PseudonymKey(std::move(key));
}

std::string PseudonymKey::digestOf(std::string_view bytes) const {
  // The init, update and final calls are used because they take the key's length, whereas
  // libsodium's one-call form expects a key of fixed size. The 32 bytes of the result become 64
  // hex digits.
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.data()),
                              key_.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()),
                                bytes.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  return hexOf(mac.data(), mac.size());
}

std::string PseudonymKey::pseudonymOf(std::string_view kind,
                                      const std::vector<std::string>& fields) const {
  // Two digits stand for a byte, so 16 bytes are the first 32 of the 64 digits.
  return digestOf(messageOf(kind, fields)).substr(0, 2 * pseudonymBytes);
}

std::string PseudonymKey::ofRun(const StudyRun& run) const {
  return ofIdentity(identityOf(run));
}

std::string PseudonymKey::ofIdentity(const std::string& identity) const {
  // The kind "run" differs from the "place" of ofPlace, so the two give unrelated pseudonyms for
  // one run although both begin with "r-".
  return "r-" + pseudonymOf("run", {identity});
}

std::string PseudonymKey::ofPlace(const std::string& station, const std::string& folder,
                                  const std::string& run) const {
  return "r-" + pseudonymOf("place", {station, folder, run});
}

std::string PseudonymKey::ofFolder(const std::string& station, const std::string& folder) const {
  return "f-" + pseudonymOf("folder", {station, folder});
}

std::string PseudonymKey::ofStation(const std::string& station) const {
  return "s-" + pseudonymOf("station", {station});
}

// The columns of identifyingFacts are those pseudonymousRun empties through the same table, so a
// fact added there takes effect in both. The four names compared below are not in that table and
// have to be listed here.
bool isIdentifyingColumn(std::string_view column) {
  for (const IdentifyingFact& fact : identifyingFacts) {
    if (fact.column == column) return true;
  }
  return column == "resume" || column == "time" || column == "last_event" || column == "first_seen";
}

bool isKeyedDigestColumn(std::string_view column) {
  return column == "identity" || column == "files_digest";
}

// Starts from a full copy, so a field not named here passes through unchanged: a new identifying
// field of StudyRun needs its own line here or an entry in identifyingFacts. Pseudonyms and
// digests are taken from `run`, not from `shown`, whose fields are being emptied.
StudyRun pseudonymousRun(const StudyRun& run, const PseudonymKey& key, const std::string& station) {
  StudyRun shown = run;
  shown.run = key.ofRun(run);
  shown.folder = key.ofFolder(station, run.folder);
  for (const IdentifyingFact& fact : identifyingFacts) (shown.*fact.field).clear();
  // The times of the key lines lie in a list of their own, which the table of StudyRun fields
  // cannot reach.
  for (KeyLineOfRun& line : shown.keyLines) line.time.clear();
  shown.runId = key.digestOf(run.runId);
  shown.filesDigest = key.digestOf(run.filesDigest);
  shown.contentDigest = key.digestOf(run.contentDigest);
  return shown;
}

UnfinishedRun pseudonymousUnfinished(const UnfinishedRun& run, const PseudonymKey& key,
                                     const std::string& station) {
  UnfinishedRun shown = run;
  // Uses the folder and run name of the original, since those of the copy are overwritten here and
  // in the next line.
  shown.run = key.ofPlace(station, run.folder, run.run);
  shown.folder = key.ofFolder(station, run.folder);
  shown.name.clear();
  shown.lastEvent.clear();
  shown.voidReason.clear();
  return shown;
}

StudyIssue pseudonymousIssue(const StudyIssue& issue, const PseudonymKey& key,
                             const std::string& station) {
  StudyIssue shown = issue;
  // The wording without places, where there is one, becomes the message before the replacements
  // below, which then work on that text.
  if (!shown.withoutPlaces.empty()) shown.message = shown.withoutPlaces;
  shown.withoutPlaces.clear();
  // An issue of a whole folder names the folder alone.
  if (issue.folder.empty()) {
    // Here `file` holds the folder's path, so it gets a folder pseudonym and there are no run
    // names to look for.
    shown.file = key.ofFolder(station, issue.file);
    replaceAll(shown.message, issue.file, shown.file);
    return shown;
  }
  const std::filesystem::path file(issue.file);
  const std::string parent = file.parent_path().string();
  const std::string name = file.filename().string();
  std::string shownName = name;
  // The names of the run's files (the message may name the other files of the run), longest
  // first so that no name is replaced inside another.
  std::vector<std::pair<std::string, std::string>> runNames;
  // The first extension that fits decides. Each of a run's five files leads to the same answer
  // file name, and so to the same pseudonym; only the extension shown differs. A name with none of
  // these extensions is kept as it is.
  for (const std::string_view extension : runFileExtensions) {
    const std::optional<std::size_t> at = extensionAt(name, extension);
    if (!at) continue;
    const std::string run =
        key.ofPlace(station, parent, siblingName(name, *at, answerFileExtension));
    shownName = run + std::string(extension);
    for (const std::string_view sibling : runFileExtensions) {
      runNames.emplace_back(siblingName(name, *at, sibling), run + std::string(sibling));
    }
    break;
  }
  std::sort(runNames.begin(), runNames.end(),
            [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  // Paths first (they hold the names), the longer folder first.
  std::vector<std::string> folders = {issue.folder, parent};
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  // With /data and /data/a, replacing /data first would leave "/a" behind its pseudonym and the
  // longer path would no longer be found. When both folders are the same, the second pass finds
  // nothing.
  for (const std::string& folder : folders) {
    replaceAll(shown.message, folder, key.ofFolder(station, folder));
  }
  for (const auto& [real, pseudonym] : runNames) replaceAll(shown.message, real, pseudonym);
  shown.file = key.ofFolder(station, parent) + "/" + shownName;
  return shown;
}

PathNaming pseudonymousPathNaming(const PseudonymKey& key, const std::string& station,
                                  const std::vector<std::string>& arguments, bool folders) {
  // `station` and `folders` are copied into the naming, while `key` and `arguments` are held by
  // reference.
  return [&key, station, &arguments, folders](const std::filesystem::path& path,
                                              const std::string& given) {
    std::error_code error;
    // Resolves links and relative parts, so that different spellings of one folder give one
    // pseudonym. It fails for a path that does not exist, which leads to the numbering below.
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    if (!error && std::filesystem::is_directory(real, error)) {
      return key.ofFolder(station, real.string());
    }
    if (!error) {
      const std::string folder = real.parent_path().string();
      return key.ofFolder(station, folder) + "/" +
             key.ofPlace(station, folder, real.filename().string());
    }
    const auto at = std::find(arguments.begin(), arguments.end(), given);
    // Numbers count from 1, and an argument given twice gets the number of its first place. A text
    // that is not among the arguments shows "?" instead of its real path.
    const std::string number =
        at == arguments.end() ? std::string("?") : std::to_string(at - arguments.begin() + 1);
    return filled(folders ? translated("folder {1} of the command line")
                          : translated("argument {1} of the command line"),
                  {number});
  };
}
