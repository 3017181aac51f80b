/*
 * Replaces what identifies a run in export tables by values made with the key of a key file. Runs
 * of a batch first get their pseudonyms from their identity, in a map keyed by folder and run. The
 * rows of a table then look theirs up by that same key, while the remaining columns are kept,
 * emptied or digested according to their names. Column descriptions are changed separately from
 * the rows, so either half can be used alone.
 */
#include "pseudonyms.h"

#include <utility>

// The zero byte keeps the two parts apart: folder "ab" with run "c" and folder "a" with run "bc"
// would otherwise give one key.
std::string placeKeyOf(std::string_view folder, std::string_view run) {
  std::string key(folder);
  key += '\0';
  key += run;
  return key;
}

std::optional<Pseudonyms> Pseudonyms::fromKeyFile(const std::string& path, std::string& fault,
                                                  std::string& warning) {
  std::optional<PseudonymKey> key = PseudonymKey::fromKeyFile(path, fault, warning);
  if (!key) return std::nullopt;
  return Pseudonyms(std::move(*key));
}

RunPseudonyms Pseudonyms::runsOf(const Study& batch) const {
  RunPseudonyms pseudonyms;
  for (const StudyRun& run : batch.runs) pseudonyms[placeKeyOf(run.folder, run.run)] = ofRun(run);
  return pseudonyms;
}

// Changes only labels and sources, never names: applyToRows picks its rules by name, so the two
// may run in either order.
void Pseudonyms::applyToColumns(Table& table) const {
  for (Column& column : table.columns) {
    // The codebook says what the columns hold now.
    if (isIdentifyingColumn(column.name)) {
      column.source = "prázdné: export s pseudonymy (--pseudonymize)";
    } else if (isKeyedDigestColumn(column.name)) {
      // Appended to the source already there, so a second call on the same table would add the
      // note twice.
      column.source += "; export s pseudonymy: HMAC-SHA-256 klíčem souboru klíče";
    } else if (column.name == "station") {
      column.label = "pseudonym stanice";
      column.source =
          "s- a 32 šestnáctkových číslic HMAC-SHA-256 názvu stanice klíčem souboru klíče";
    } else if (column.name == "folder") {
      column.label = "pseudonym složky běhu";
      column.source =
          "f- a 32 šestnáctkových číslic HMAC-SHA-256 stanice a cesty ke složce "
          "klíčem souboru klíče";
    } else if (column.name == "run") {
      column.label = "pseudonym běhu";
      column.source =
          "r- a 32 šestnáctkových číslic HMAC-SHA-256 identity běhu (identity) klíčem "
          "souboru klíče: týž běh má s týmž klíčem v každém exportu týž pseudonym, i jeho "
          "kopie; nedokončený běh podle stanice, složky a názvu souboru .s%";
    }
  }
}

void Pseudonyms::applyToRows(Table& table, const RunPseudonyms& runs) const {
  enum class Rule { keep, empty, keyed };
  std::vector<Rule> rules;
  for (const Column& column : table.columns) {
    rules.push_back(isIdentifyingColumn(column.name)   ? Rule::empty
                    : isKeyedDigestColumn(column.name) ? Rule::keyed
                                                       : Rule::keep);
  }
  // station, folder, run: the pseudonyms are made from the real names. The rows of one run
  // follow each other, so its pseudonyms are made once.
  TableRows named(table.rows.width());
  // The real rows move to `named` and the table gets an empty set of the same width, filled again
  // below in the same order.
  std::swap(named, table.rows);
  // Needed for the first row: if its station, folder and run were all empty, they would equal the
  // fresh strings and no pseudonyms would be made.
  bool made = false;
  std::string station, folder, run, stationPseudonym, folderPseudonym, runPseudonym;
  for (const TableRows::Row row : named) {
    if (!made || row[0] != station || row[1] != folder || row[2] != run) {
      station = row[0];
      folder = row[1];
      run = row[2];
      const auto known = runs.find(placeKeyOf(folder, run));
      runPseudonym = known != runs.end() ? known->second : ofPlace(station, folder, run);
      folderPseudonym = ofFolder(station, folder);
      stationPseudonym = ofStation(station);
      made = true;
    }
    table.rows.addValues({stationPseudonym, folderPseudonym, runPseudonym});
    // The leading identity columns are already written, so their entries in `rules` are not used.
    for (std::size_t i = identityColumnCount; i < row.size(); ++i) {
      switch (rules[i]) {
        case Rule::keep:
          table.rows.add(row[i]);
          break;
        case Rule::empty:
          table.rows.add(std::string_view());
          break;
        case Rule::keyed:
          // An empty digest stays empty; a keyed digest of nothing would look like a real value.
          table.rows.add(row[i].empty() ? std::string() : digestOf(row[i]));
          break;
      }
    }
    table.rows.endRow();
  }
}

void Pseudonyms::apply(Table& table, const RunPseudonyms& runs) const {
  applyToColumns(table);
  applyToRows(table, runs);
}

void Pseudonyms::apply(std::vector<Table>& tables, const RunPseudonyms& runs) const {
  for (Table& table : tables) apply(table, runs);
}
