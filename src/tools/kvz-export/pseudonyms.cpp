#include "pseudonyms.h"

#include <sodium.h>

#include <array>
#include <utility>

#include "platform/secret_file.h"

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

std::optional<Pseudonyms> Pseudonyms::fromKeyFile(const std::string& path, std::string& fault) {
  if (sodium_init() < 0) {
    fault = "libsodium cannot be started";
    return std::nullopt;
  }
  std::string key;
  switch (readSecretFile(path, key)) {
    case SecretFile::read:
      if (key.size() != keyBytes) {
        fault =
            path + ": not a key file (it must hold exactly " + std::to_string(keyBytes) + " bytes)";
        return std::nullopt;
      }
      return Pseudonyms(std::move(key));
    case SecretFile::unreadable:
      fault = path + ": the key file cannot be read";
      return std::nullopt;
    case SecretFile::missing:
      break;
  }
  key.resize(keyBytes);
  randombytes_buf(key.data(), key.size());
  if (const std::string reason = createSecretFile(path, key); !reason.empty()) {
    fault = path + ": the key file cannot be created: " + reason;
    return std::nullopt;
  }
  return Pseudonyms(std::move(key));
}

std::string Pseudonyms::digestOf(std::string_view bytes) const {
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.data()),
                              key_.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()),
                                bytes.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  return hexOf(mac.data(), mac.size());
}

std::string Pseudonyms::ofRun(const std::string& station, const std::string& folder,
                              const std::string& run) const {
  return "r-" + digestOf(messageOf("run", {station, folder, run})).substr(0, 2 * pseudonymBytes);
}

std::string Pseudonyms::ofFolder(const std::string& station, const std::string& folder) const {
  return "f-" + digestOf(messageOf("folder", {station, folder})).substr(0, 2 * pseudonymBytes);
}

void Pseudonyms::applyToColumns(Table& table) const {
  for (Column& column : table.columns) {
    // The codebook says what the columns hold now.
    if (isIdentifyingColumn(column.name)) {
      column.source = "prázdné: export s pseudonymy (--pseudonymize)";
    } else if (column.name == "folder") {
      column.label = "pseudonym složky běhu";
      column.source =
          "f- a 32 šestnáctkových číslic HMAC-SHA-256 stanice a cesty ke složce "
          "klíčem souboru klíče";
    } else if (column.name == "run") {
      column.label = "pseudonym běhu";
      column.source =
          "r- a 32 šestnáctkových číslic HMAC-SHA-256 stanice, cesty ke složce a "
          "názvu souboru .s% klíčem souboru klíče; týž běh má s týmž klíčem vždy "
          "týž pseudonym";
    }
  }
}

void Pseudonyms::applyToRows(Table& table) const {
  std::vector<bool> identifying;
  for (const Column& column : table.columns) {
    identifying.push_back(isIdentifyingColumn(column.name));
  }
  // station, folder, run: the run's pseudonym is made from the real folder and name. The rows
  // of one run follow each other, so its pseudonyms are made once.
  TableRows named;
  std::swap(named, table.rows);
  bool made = false;
  std::string station, folder, run, folderPseudonym, runPseudonym;
  for (const TableRows::Row row : named) {
    if (!made || row[0] != station || row[1] != folder || row[2] != run) {
      station = row[0];
      folder = row[1];
      run = row[2];
      runPseudonym = ofRun(station, folder, run);
      folderPseudonym = ofFolder(station, folder);
      made = true;
    }
    table.rows.addValues({station, folderPseudonym, runPseudonym});
    for (std::size_t i = identityColumnCount; i < row.size(); ++i) {
      table.rows.add(identifying[i] ? std::string_view() : row[i]);
    }
    table.rows.endRow();
  }
}

void Pseudonyms::apply(Table& table) const {
  applyToColumns(table);
  applyToRows(table);
}

void Pseudonyms::apply(std::vector<Table>& tables) const {
  for (Table& table : tables) apply(table);
}
