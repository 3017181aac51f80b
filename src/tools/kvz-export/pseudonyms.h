// The pseudonyms of an export: the study's keyed pseudonyms of runs, folders and stations put
// into the rows of its tables, by the one rule of study/pseudonym_key.h.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export_tables.h"
#include "study/pseudonym_key.h"

// The pseudonyms of a batch's runs by their place as the rows name it (placeKeyOf): a run's
// pseudonym comes from its identity, which the rows of scores, answers and key_events lack.
using RunPseudonyms = std::map<std::string, std::string>;
std::string placeKeyOf(std::string_view folder, std::string_view run);

class Pseudonyms : public PseudonymKey {
 public:
  // The key of the key file, created (mode 0600) when there is no such file; nothing and a
  // message in `fault` naming the file when it cannot be read, made, or holds no key; a
  // warning when others may read it (PseudonymKey::fromKeyFile).
  static std::optional<Pseudonyms> fromKeyFile(const std::string& path, std::string& fault,
                                               std::string& warning);

  // The pseudonyms of the runs of a batch, for applyToRows.
  RunPseudonyms runsOf(const Study& batch) const;

  // Every row of the tables with the station, folder and run replaced by their pseudonyms
  // (a run not in `runs`, an unfinished one, by its place), the digests of identity by keyed
  // ones, and every identifying column left empty.
  void apply(std::vector<Table>& tables, const RunPseudonyms& runs) const;
  void apply(Table& table, const RunPseudonyms& runs) const;
  // The two halves of apply: what the codebook says of the columns, and the rows.
  void applyToColumns(Table& table) const;
  void applyToRows(Table& table, const RunPseudonyms& runs) const;

 private:
  explicit Pseudonyms(PseudonymKey key) : PseudonymKey(std::move(key)) {}
};
