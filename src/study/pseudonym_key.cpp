#include "study/pseudonym_key.h"
#include "platform/messages.h"

#include <sodium.h>

#include <array>
#include <vector>

#include "tools/common/secret_file.h"

namespace {

constexpr std::size_t keyBytes = 32;
// A pseudonym keeps 16 of the 32 bytes: unique among any number of runs a study has.
constexpr std::size_t pseudonymBytes = 16;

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
  std::string message(kind);
  for (const std::string& field : fields) {
    message += '\0' + std::to_string(field.size()) + '\0' + field;
  }
  return message;
}

}  // namespace

std::optional<PseudonymKey> PseudonymKey::fromKeyFile(const std::string& path, std::string& fault) {
  if (sodium_init() < 0) {
    fault = translated("libsodium cannot be started");
    return std::nullopt;
  }
  std::string key;
  switch (readSecretFile(path, key)) {
    case SecretFile::read:
      if (key.size() != keyBytes) {
        fault = path + ": " +
                filled(translated("not a key file (it must hold exactly {1} bytes)"),
                       {std::to_string(keyBytes)});
        return std::nullopt;
      }
      return PseudonymKey(std::move(key));
    case SecretFile::unreadable:
      fault = path + ": " + translated("the key file cannot be read");
      return std::nullopt;
    case SecretFile::missing:
      break;
  }
  key.resize(keyBytes);
  randombytes_buf(key.data(), key.size());
  if (const std::string reason = createSecretFile(path, key); !reason.empty()) {
    fault = path + ": " + filled(translated("the key file cannot be created: {1}"), {reason});
    return std::nullopt;
  }
  return PseudonymKey(std::move(key));
}

std::string PseudonymKey::digestOf(std::string_view bytes) const {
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
  return digestOf(messageOf(kind, fields)).substr(0, 2 * pseudonymBytes);
}

std::string PseudonymKey::ofRun(const StudyRun& run) const {
  return ofIdentity(identityOf(run));
}

std::string PseudonymKey::ofIdentity(const std::string& identity) const {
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

bool isIdentifyingColumn(std::string_view column) {
  for (const IdentifyingFact& fact : identifyingFacts) {
    if (fact.column == column) return true;
  }
  return column == "resume" || column == "time" || column == "last_event" || column == "first_seen";
}

bool isKeyedDigestColumn(std::string_view column) {
  return column == "identity" || column == "files_digest";
}

StudyRun pseudonymousRun(const StudyRun& run, const PseudonymKey& key, const std::string& station) {
  StudyRun shown = run;
  shown.run = key.ofRun(run);
  shown.folder = key.ofFolder(station, run.folder);
  for (const IdentifyingFact& fact : identifyingFacts) (shown.*fact.field).clear();
  for (KeyLineOfRun& line : shown.keyLines) line.time.clear();
  shown.runId = key.digestOf(run.runId);
  shown.filesDigest = key.digestOf(run.filesDigest);
  shown.contentDigest = key.digestOf(run.contentDigest);
  return shown;
}
