// One table of an export as a file that SPSS, PSPP, Stata and R's haven open directly: an SPSS
// system file (.sav) or a Stata file of format 118 (.dta, UTF-8), written through ReadStat.
// Every column becomes a variable of the column's name with its Czech label (and unit); a
// closed set of values becomes value labels; integer and flag columns are numbers, the others
// strings as wide as their widest value.
#pragma once

#include <filesystem>
#include <string>

#include "export_tables.h"
#include "spooled_table.h"

enum class StatisticsFormat {
  spss,   // SPSS system file, bytecode-compressed
  stata,  // Stata 14 and later (format 118)
};

// Writes the table as `file` (under a temporary name first, then renamed); "" on success,
// else why not, naming the file.
std::string writeStatisticsFile(const Table& table, const std::filesystem::path& file,
                                StatisticsFormat format);
// The same from rows spooled as a study was read (read back twice where Stata needs its long
// texts first).
std::string writeStatisticsFile(SpooledTable& table, const std::filesystem::path& file,
                                StatisticsFormat format);
