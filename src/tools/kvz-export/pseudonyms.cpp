#include "pseudonyms.h"

std::optional<Pseudonyms> Pseudonyms::fromKeyFile(const std::string& path, std::string& fault) {
  std::optional<PseudonymKey> key = PseudonymKey::fromKeyFile(path, fault);
  if (!key) return std::nullopt;
  return Pseudonyms(std::move(*key));
}

void Pseudonyms::apply(Table& table) const {
  std::vector<bool> identifying;
  for (Column& column : table.columns) {
    identifying.push_back(isIdentifyingColumn(column.name));
    // The codebook says what the columns hold now.
    if (identifying.back()) {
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
  for (std::vector<std::string>& row : table.rows) {
    // station, folder, run: the run's pseudonym is made from the real folder and name.
    row[2] = ofRun(row[0], row[1], row[2]);
    row[1] = ofFolder(row[0], row[1]);
    for (std::size_t i = identityColumnCount; i < row.size(); ++i) {
      if (identifying[i]) row[i].clear();
    }
  }
}

void Pseudonyms::apply(std::vector<Table>& tables) const {
  for (Table& table : tables) apply(table);
}
