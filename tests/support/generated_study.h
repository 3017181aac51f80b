// A study folder of many complete runs, their files made as kvz makes them (generatedRunFiles
// of bench/generated_run.h, with the scores kvz's own booking gives their answers) and a
// journal each: for the tests that need a few hundred runs of a known answer structure, more
// than running kvz for each would allow.
//
//   GeneratedQuestionnaire questionnaire{{1, 1, 3}, {1, 3, 1}};  // scales and keys by item
//   writeGeneratedQuestionnaire(folder, questionnaire);
//   writeGeneratedRun(folder, questionnaire, {.number = 1, .gender = 2, .age = 30,
//                                              .answers = {1, 2, 3}, .seconds = {4, 5, 6}});
#pragma once

#include <string>
#include <vector>

#include "support/workspace.h"

namespace kvztest {

struct GeneratedQuestionnaire {
  std::vector<int> scales, keys;     // by item from 0: line 13 and line 14 of its record
  std::string itemLine = "polozka";  // the first shown line's text before the item's number
};

struct GeneratedRun {
  int number = 0;  // makes the respondent's code and the files' names
  int gender = 1;
  int age = 30;
  std::vector<int> answers, seconds;  // by item from 0
};

// kvz.cfg, the item file (items.dat), instructions and norms (norms.dat, every entry 5).
void writeGeneratedQuestionnaire(const Workspace& folder, const GeneratedQuestionnaire& items);
// A complete run's four result files and its journal.
void writeGeneratedRun(const Workspace& folder, const GeneratedQuestionnaire& items,
                       const GeneratedRun& run);

}  // namespace kvztest
