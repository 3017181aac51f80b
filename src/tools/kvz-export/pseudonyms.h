// The pseudonyms of an export: the study's keyed pseudonyms of runs and folders, put into the
// rows of its tables.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export_tables.h"
#include "study/pseudonym_key.h"

class Pseudonyms : public PseudonymKey {
 public:
  // The key of the key file, created (mode 0600) when there is no such file; nothing and a
  // message in `fault` naming the file when it cannot be read, made, or holds no key.
  static std::optional<Pseudonyms> fromKeyFile(const std::string& path, std::string& fault);

  // Every row of the tables with the folder and run replaced by their pseudonyms and every
  // identifying column left empty.
  void apply(std::vector<Table>& tables) const;
  void apply(Table& table) const;
  // The two halves of apply: what the codebook says of the columns, and the rows.
  void applyToColumns(Table& table) const;
  void applyToRows(Table& table) const;

 private:
  explicit Pseudonyms(PseudonymKey key) : PseudonymKey(std::move(key)) {}
};
