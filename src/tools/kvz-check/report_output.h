// The two forms of kvz-check's report: compiler-style lines for people, JSON for programs.
#pragma once

#include <ostream>

#include "check_report.h"

// At most this many faults of one kind are listed per file; the rest are counted in a note.
inline constexpr int listedFaultsPerKind = 10;

// "file:line:column: error|warning: message" lines, then a short summary.
void writeTextReport(std::ostream& out, const CheckReport& report);

// One JSON object with every fault and the values the test reads.
void writeJsonReport(std::ostream& out, const CheckReport& report);
