#include "data_files.h"
#include "platform/messages.h"

#include <algorithm>
#include <filesystem>

#include "codebook.h"
#include "item_columns.h"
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

DataFileRows beginDataFileRows(const std::vector<Table>& described, const DataFiles& files,
                               std::string& fault) {
  DataFileRows rows;
  rows.described = described;
  const std::string& first = !files.sav.empty()   ? files.sav
                             : !files.dta.empty() ? files.dta
                                                  : files.xlsx;
  const std::filesystem::path folder = std::filesystem::path(first).parent_path();
  for (const Table& table : described) {
    const bool needed = !files.xlsx.empty() || table.name == "runs";
    rows.tables.push_back(needed ? std::make_unique<SpooledTable>(table, folder, sheetRowLimit)
                                 : nullptr);
    if (needed && fault.empty()) fault = rows.tables.back()->fault();
  }
  return rows;
}

std::string addDataFileRows(DataFileRows& rows, const std::vector<Table>& batch, int items) {
  rows.items = std::max(rows.items, items);
  for (std::size_t i = 0; i < batch.size() && i < rows.tables.size(); ++i) {
    if (!rows.tables[i]) continue;
    rows.tables[i]->add(batch[i].rows);
    if (!rows.tables[i]->fault().empty()) return rows.tables[i]->fault();
  }
  return {};
}

std::string writeDataFiles(DataFileRows& rows, const DataFiles& files) {
  // The runs table's item columns beyond the largest item count are left out, as in runs.csv.
  SpooledTable& runs = *rows.tables[0];
  const std::size_t first = firstItemColumn(runs.described());
  runs.dropColumns(first + static_cast<std::size_t>(std::clamp(rows.items, 0, itemColumnSlots)),
                   first + static_cast<std::size_t>(itemColumnSlots));
  keepItemColumns(rows.described[0], rows.items);
  if (!files.sav.empty()) {
    if (std::string fault = writeStatisticsFile(runs, files.sav, StatisticsFormat::spss);
        !fault.empty()) {
      return fault;
    }
  }
  if (!files.dta.empty()) {
    if (std::string fault = writeStatisticsFile(runs, files.dta, StatisticsFormat::stata);
        !fault.empty()) {
      return fault;
    }
  }
  if (!files.xlsx.empty()) {
    SpooledTable codebook(codebookTable(rows.described, ""),
                          std::filesystem::path(files.xlsx).parent_path());
    std::vector<SpooledTable*> sheets;
    for (const std::unique_ptr<SpooledTable>& table : rows.tables) sheets.push_back(table.get());
    sheets.push_back(&codebook);
    return writeWorkbook(sheets, files.xlsx);
  }
  return {};
}
