/*
 * Collects the tables' rows in spools while the study is read and makes the SPSS, Stata and Excel
 * files from them at the end. The order is checkDataFiles, beginDataFileRows, addDataFileRows for
 * each batch, then writeDataFiles, which ends the spooling and drops the unused item columns
 * before any file is written. The tables, batch and described lists of DataFileRows run in
 * parallel, so an index means the same table in each, with runs first. Faults come back as text,
 * empty on success.
 */
#include "data_files.h"
#include "platform/messages.h"

#include <algorithm>
#include <cstdlib>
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
    // Compared as absolute, normalized paths, so that out.sav and ./out.sav count as the same
    // file.
    const std::filesystem::path absolute = std::filesystem::absolute(file).lexically_normal();
    if (std::find(seen.begin(), seen.end(), absolute) != seen.end()) {
      return file + ": " + translated("given for two outputs");
    }
    seen.push_back(absolute);
  }
  return {};
}

namespace {

// Whether the workbook holds the sheet of the table `name`: every table's, or with
// KVZ_EXPORT_SHEETS only those it names (separated by commas), to measure what a sheet costs.
bool sheetWanted(std::string_view name) {
  const char* given = std::getenv("KVZ_EXPORT_SHEETS");
  if (given == nullptr) return true;
  std::string_view rest(given);
  // With "runs,answers" the first turn compares "runs" and removes five characters, the comma
  // included; the second finds no comma, compares the rest and stops. A variable that is set but
  // empty names no sheet.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

DataFileRows beginDataFileRows(const std::vector<Table>& described, const DataFiles& files,
                               std::string& fault) {
  DataFileRows rows;
  rows.described = described;
  rows.batch = described;
  // At least one file must be asked for; the spools go into the folder of the first in the order
  // sav, dta, xlsx.
  const std::string& first = !files.sav.empty()   ? files.sav
                             : !files.dta.empty() ? files.dta
                                                  : files.xlsx;
  const std::filesystem::path folder = std::filesystem::path(first).parent_path();
  for (const Table& table : described) {
    // runs is spooled whatever the sheets wanted, as writeDataFiles uses it without a null check.
    // A table not needed still gets a null entry, which keeps the indexes in step.
    const bool needed = (!files.xlsx.empty() && sheetWanted(table.name)) || table.name == "runs";
    rows.tables.push_back(needed ? std::make_unique<SpoolingThread>(
                                       std::make_unique<SpooledTable>(table, folder, sheetRowLimit))
                                 : nullptr);
    // Only the first fault is kept; the loop goes on, so tables still gets an entry for each
    // table.
    if (needed && fault.empty()) fault = rows.tables.back()->fault();
  }
  return rows;
}

std::string addDataFileRows(DataFileRows& rows, int items) {
  rows.items = std::max(rows.items, items);
  for (std::size_t i = 0; i < rows.batch.size() && i < rows.tables.size(); ++i) {
    if (!rows.tables[i]) continue;
    rows.tables[i]->add(rows.batch[i].rows);
    if (std::string fault = rows.tables[i]->fault(); !fault.empty()) return fault;
  }
  return {};
}

std::string writeDataFiles(DataFileRows& rows, const DataFiles& files) {
  std::vector<SpooledTable*> spooled;
  for (const std::unique_ptr<SpoolingThread>& table : rows.tables) {
    // finish() comes before the look at the fault, so that one from the last rows added is not
    // missed.
    spooled.push_back(table ? &table->finish() : nullptr);
    if (spooled.back() != nullptr && !spooled.back()->fault().empty()) {
      return spooled.back()->fault();
    }
  }
  // The runs table's item columns beyond the largest item count are left out, as in runs.csv.
  SpooledTable& runs = *spooled[0];
  // The clamp keeps the range valid: with a count at or above itemColumnSlots both ends are equal
  // and nothing is dropped, and with 0 every item column goes.
  const std::size_t first = firstItemColumn(runs.described());
  runs.dropColumns(first + static_cast<std::size_t>(std::clamp(rows.items, 0, itemColumnSlots)),
                   first + static_cast<std::size_t>(itemColumnSlots));
  // The codebook sheet is made from rows.described, so its runs columns are cut like those of the
  // spool.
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
    // The codebook names tables without .csv, like the sheets. It is declared outside the list
    // because sheets holds plain pointers, and it must live until writeWorkbook returns.
    SpooledTable codebook(codebookTable(rows.described, ""),
                          std::filesystem::path(files.xlsx).parent_path());
    std::vector<SpooledTable*> sheets;
    for (std::size_t t = 0; t < spooled.size(); ++t) {
      if (spooled[t] != nullptr && sheetWanted(rows.described[t].name))
        sheets.push_back(spooled[t]);
    }
    if (sheetWanted("codebook")) sheets.push_back(&codebook);
    return writeWorkbook(sheets, files.xlsx);
  }
  return {};
}
