// writeStatisticsFile of a kvz-export built without ReadStat: kvz-export refuses --sav and
// --dta before any work (built_outputs.h), so this only keeps the program whole.
#include "built_outputs.h"
#include "statistics_file.h"

std::string writeStatisticsFile(const Table&, const std::filesystem::path& file, StatisticsFormat) {
  return file.string() + ": " + std::string(withoutReadStat);
}

std::string writeStatisticsFile(SpooledTable&, const std::filesystem::path& file,
                                StatisticsFormat) {
  return file.string() + ": " + std::string(withoutReadStat);
}
