#include "data_files.h"
#include "platform/messages.h"

#include <algorithm>
#include <filesystem>

#include "codebook.h"
#include "statistics_file.h"
#include "tools/common/output_files.h"
#include "workbook.h"

bool anyDataFile(const DataFiles& files) {
  return !files.sav.empty() || !files.dta.empty() || !files.xlsx.empty();
}

std::string checkDataFiles(const DataFiles& files) {
  std::vector<std::filesystem::path> seen;
  for (const std::string& file : {files.sav, files.dta, files.xlsx}) {
    if (file.empty()) continue;
    if (std::string fault = checkOutputFile(file); !fault.empty()) return fault;
    const std::filesystem::path absolute = std::filesystem::absolute(file).lexically_normal();
    if (std::find(seen.begin(), seen.end(), absolute) != seen.end()) {
      return file + ": " + translated("given for two outputs");
    }
    seen.push_back(absolute);
  }
  return {};
}

std::string writeDataFiles(const std::vector<Table>& tables, const DataFiles& files) {
  const auto runs = std::find_if(tables.begin(), tables.end(),
                                 [](const Table& table) { return table.name == "runs"; });
  if (runs != tables.end()) {
    if (!files.sav.empty()) {
      if (std::string fault = writeStatisticsFile(*runs, files.sav, StatisticsFormat::spss);
          !fault.empty()) {
        return fault;
      }
    }
    if (!files.dta.empty()) {
      if (std::string fault = writeStatisticsFile(*runs, files.dta, StatisticsFormat::stata);
          !fault.empty()) {
        return fault;
      }
    }
  }
  if (!files.xlsx.empty()) {
    const Table codebook = codebookTable(tables, "");
    std::vector<const Table*> sheets;
    for (const Table& table : tables) sheets.push_back(&table);
    sheets.push_back(&codebook);
    return writeWorkbook(sheets, files.xlsx);
  }
  return {};
}
