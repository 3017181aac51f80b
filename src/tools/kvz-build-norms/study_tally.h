// A study tallied for its norms: the folders' complete runs read a batch at a time, each run's
// raw scores of the primary scales counted in its norms block (its gender and age group, as
// kvz picks the block), and the item files the runs were given, told apart by their digest.
#pragma once

#include <array>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "norms_building.h"
#include "record/norms_layout.h"

// An item file the runs were given: its digest (SHA-256 of its bytes, "" when it cannot be
// read or no run names it), where it was first met, and how many runs it was given to.
struct ItemFileOfRuns {
  std::string digest;
  std::string file;    // its path as the first run's folder names it ("" when none does)
  std::string folder;  // the folder of the first run given it
  long long runs = 0;
};

struct StudyTally {
  std::array<BlockTally, normsBlocks> blocks{};
  std::vector<ItemFileOfRuns> itemFiles;  // in the order they were met
  long long runs = 0;                     // the complete runs counted in a block
  long long withoutBlock = 0;             // complete runs left out: gender or age group not known
  long long withoutScores = 0;            // complete runs left out: a raw score outside 0 to 26
  int unreadableRuns = 0;                 // runs the reading left out for an error
  bool unreadableFiles = false;           // a questionnaire file that could not be read
};

// Reads the folders' runs, writing each fault found on `issues` as the tools write them.
StudyTally tallyStudy(const std::vector<std::filesystem::path>& folders, std::ostream& issues);
