#include "pseudonyms.h"

#include <utility>

std::optional<Pseudonyms> Pseudonyms::fromKeyFile(const std::string& path, std::string& fault) {
  std::optional<PseudonymKey> key = PseudonymKey::fromKeyFile(path, fault);
  if (!key) return std::nullopt;
  return Pseudonyms(std::move(*key));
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
  TableRows named(table.rows.width());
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
