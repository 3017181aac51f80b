// What kvz-check found in a questionnaire folder: the faults, and the values the test will read.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "record/norms_layout.h"
#include "record/run_record.h"

enum class Severity { warning, error };

// One fault, at a place of a file. Line and column are 1-based and count lines the way an
// editor shows them (a line ends at LF, CR LF or a lone CR); 0 when the fault concerns the
// file as a whole.
struct Diagnostic {
  std::string file;  // the file's name as the user sees it (with the folder in front)
  int line = 0;      // 1-based editor line, or 0
  int column = 0;    // 1-based byte column, or 0
  Severity severity = Severity::error;
  std::string kind;     // short name of the kind of fault, for the JSON report and the tests
  std::string message;  // UTF-8
};

// Scale and key of one item, as the test parses them from lines 13 and 14.
struct ItemValues {
  int scale = 0;  // parseInteger of line 13 (0 when it does not parse)
  int key = 0;    // parseInteger of line 14
};

// Per scale slot 0-28: items booked there and the highest raw score they can give.
struct ScaleTally {
  std::array<int, maxScale + 1> items{};
  std::array<int, maxScale + 1> highestRawScore{};
};

struct CheckReport {
  std::string folder;                            // the folder as given
  std::vector<Diagnostic> diagnostics;           // in the order found: file by file, line by line
  std::optional<Configuration> config;           // what kvz reads from kvz.cfg, when it exists
  std::optional<std::vector<ItemValues>> items;  // items 1 to itemCount, when the file is read
  std::optional<ScaleTally> scales;              // over those items
  std::optional<std::array<NormsTable, normsBlocks>> norms;  // every block, when read

  int count(Severity severity) const {
    int n = 0;
    for (const Diagnostic& d : diagnostics) n += d.severity == severity;
    return n;
  }
};
