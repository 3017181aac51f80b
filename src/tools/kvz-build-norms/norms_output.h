// What kvz-build-norms writes: the norms file in kvz's layout (record/norms_layout.h), and the
// report beside it, a CSV table of each block's count, mean and standard deviation per scale
// and a short text for people.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "norms_building.h"
#include "record/norms_layout.h"
#include "study_tally.h"

// The norms file: ten blocks of 27 rows, each row sixteen right-aligned fields, CR LF after
// each row as in the files kvz is given.
std::string normsFileText(const std::array<NormsTable, normsBlocks>& blocks);

// Where each block's norms came from, for the report.
struct NormsBuilt {
  NormsMethod method = NormsMethod::sten;
  long long minimumGroup = 0;
  std::string from;                         // the old norms file as given, "" without --from
  std::array<bool, normsBlocks> fromOld{};  // the block was taken from it
  std::vector<std::string> folders;         // as given
  std::string version;
};

// The method's word in the report and on the command line.
std::string_view methodWord(NormsMethod method);

// The report's table: one row per block and scale, with the columns block, gender, age_group,
// runs, source (study or from), method, scale, mean and sd (empty below one and two runs).
std::string normsReportCsv(const StudyTally& tally, const NormsBuilt& built);

// The report's text: how the file was built, and each block's runs and source.
std::string normsReportText(const StudyTally& tally, const NormsBuilt& built);
