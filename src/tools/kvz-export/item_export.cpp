/*
 * Turns an item analysis into two CSV tables and their two codebooks, all built in memory before
 * the first is written, and stops at the first fault.
 */
#include "item_export.h"

#include <utility>
#include <vector>

#include "codebook.h"
#include "csv_table.h"
#include "item_tables.h"
#include "tools/common/output_files.h"

std::string writeItemAnalysis(const std::filesystem::path& folder, const ItemAnalysis& analysis) {
  if (std::string fault = prepareExportFolder(folder); !fault.empty()) return fault;
  // The order matters below: itemAnalysisTables returns the item table first, then the scale
  // table.
  const std::vector<Table> tables = itemAnalysisTables(itemStatisticsOf(analysis));
  const std::vector<std::pair<std::string, std::string>> files = {
      {"item_stats.csv", csvText(tables[0])},
      {"scale_stats.csv", csvText(tables[1])},
      {"item_codebook.csv", codebookCsv(tables)},
      {"item_codebook.md", itemCodebookMarkdown(tables)}};
  for (const auto& [name, bytes] : files) {
    if (std::string fault = writeExportFile(folder, name, bytes); !fault.empty()) return fault;
  }
  return {};
}
