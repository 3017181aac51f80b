// One complete run's files as kvz writes them, made from its answers without running kvz: the
// four result files by the result files' layout, with the scores kvz's own booking and norms
// conversion give, and its journal by the journal's layout. For the benchmark's study generator
// and the tests' generated studies, which need more runs than running kvz for each would allow.
//
//   GeneratedRespondent who{.surname = "R00001", .firstName = "Jan", .code = "R00Jan00001",
//                           .genderText = "1", .ageText = "30", .date = "1.1.2026"};
//   for (const GeneratedFile& file : generatedRunFiles(who, replayed, block, "/abs/lab1"))
//     write(folder / file.name, file.bytes);
#pragma once

#include <string>
#include <vector>

#include "record/norms_layout.h"
#include "study/recomputation.h"

struct GeneratedRespondent {
  std::string surname, firstName;
  std::string code;        // the files' stem
  std::string genderText;  // "1" or "2": the files' suffix
  std::string ageText;
  std::string date;  // as typed
  int biologist = 2;
};

struct GeneratedFile {
  std::string name;  // in the run's folder
  std::string bytes;
};

// The answer file, the raw score, norm score and time files of the run whose items (with their
// scale and key lines) were answered as `replayed` says, scored with the norms `block`; with a
// `journalFolder` (the folder's absolute path, as the journal names it), also its journal.
std::vector<GeneratedFile> generatedRunFiles(const GeneratedRespondent& who,
                                             const std::vector<ReplayedItem>& replayed,
                                             const NormsTable& block,
                                             const std::string& journalFolder = "");
