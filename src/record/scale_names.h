// The scales file read from its bytes (the layout is record/scales_layout.h): the name and
// end words of each scale, and every fault with its line and column. Nothing here opens a
// file or ends anything; kvz-report shows the names, kvz-check reports the faults.
//
//   const ScaleNamesReading reading = readScaleNames(bytes);
//   reading.names.of[1].name   // scale A's name, "" where the file gives none
//   for (const ScaleNamesFault& fault : reading.faults) { ... fault.line, fault.message ... }
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "record/run_record.h"

// One scale's words; empty where the file has none.
struct ScaleName {
  std::string name, lowEnd, highEnd;
};

// The words of the scale slots 1 to 28 (slot 0 unused).
struct ScaleNames {
  std::array<ScaleName, maxScale + 1> of;
};

// A fault of the file: line and byte column 1-based (line 0 for the file as a whole).
struct ScaleNamesFault {
  int line = 0;
  int column = 0;
  bool error = true;  // else a warning
  std::string kind;   // a short fixed word ("unknown-label"), for tests and --json
  std::string message;
};

struct ScaleNamesReading {
  ScaleNames names;  // every line that could be read; a line with a fault in its label, or
                     // that is not UTF-8, gives nothing
  std::vector<ScaleNamesFault> faults;  // in the order of the file, then the missing scales
};

ScaleNamesReading readScaleNames(std::string_view bytes);
