// kvz-export --items on generated studies of a known answer structure: the items answered at
// random fall below a corrected correlation of 0.2, an item of T1 is analysed on T1 and on X,
// runs of different item files are reported apart, runs without journals give the same
// figures from their marks, and the codebook describes every column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/exit_status.h"
#include "support/items_study.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

using Row = std::map<std::string, std::string>;

struct ItemsExport {
  CsvTable items, scales, codebook;
  std::string standardError;
};

ItemsExport exportItems(const Workspace& output, const std::vector<std::string>& folders) {
  std::vector<std::string> arguments = {"--items", output.pathOf("items")};
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  const ToolRun run = runTool(output.path(), KVZ_EXPORT_BINARY, arguments);
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  return {readCsv(output.read("items/item_stats.csv")),
          readCsv(output.read("items/scale_stats.csv")),
          readCsv(output.read("items/item_codebook.csv")), run.standardError};
}

double number(const Row& row, const std::string& column) {
  return std::strtod(row.at(column).c_str(), nullptr);
}

TEST(KvzExportItems, ItemsAnsweredAtRandomFallBelowTheCorrelationLimit) {
  Workspace folder, output;
  writeItemsStudy(folder, 300, 1);
  const ItemsExport result = exportItems(output, {folder.path()});
  for (const Row& row : result.items.rows) {
    const int item = std::stoi(row.at("item"));
    const bool random =
        std::count(itemsStudyRandomItems.begin(), itemsStudyRandomItems.end(), item) > 0;
    EXPECT_EQ(number(row, "corrected_r") < 0.2, random)
        << "item " << item << " scale " << row.at("scale");
    EXPECT_EQ(row.at("runs"), "300");
    EXPECT_EQ(std::stoi(row.at("answer_1")) + std::stoi(row.at("answer_2")) +
                  std::stoi(row.at("answer_3")),
              300);
  }
  // Without the random items scale A holds together better.
  for (const int item : itemsStudyRandomItems) {
    const Row row = rowsWhere(result.items, "item", std::to_string(item)).at(0);
    const Row scale = rowsWhere(result.scales, "scale", "1").at(0);
    EXPECT_GT(number(row, "alpha_if_deleted"), number(scale, "alpha"));
  }
}

TEST(KvzExportItems, AnItemOfT1IsAnalysedOnT1AndOnX) {
  Workspace folder, output;
  writeItemsStudy(folder, 40, 1);
  const ItemsExport result = exportItems(output, {folder.path()});
  // Item: the scales of its rows (18 = T1, 17 = X).
  const std::vector<std::pair<std::string, std::set<std::string>>> cases = {
      {"1", {"1"}}, {"11", {"3"}}, {"17", {"18", "17"}}, {"20", {"18", "17"}}, {"21", {"17"}}};
  for (const auto& [item, scales] : cases) {
    std::set<std::string> found;
    for (const Row& row : rowsWhere(result.items, "item", item)) found.insert(row.at("scale"));
    EXPECT_EQ(found, scales) << "item " << item;
  }
  const Row x = rowsWhere(result.scales, "scale", "17").at(0);
  EXPECT_EQ(x.at("scale_items"), "6");
  EXPECT_EQ(x.at("gender"), "");
}

TEST(KvzExportItems, RunsOfDifferentItemFilesAreNeverPooled) {
  Workspace first, second, same, output;
  writeItemsStudy(first, 40, 1);
  writeItemsStudy(second, 30, 2);
  writeItemsStudy(same, 20, 1);
  struct Case {
    std::vector<std::string> folders;
    std::multiset<std::string> runs;  // of each item file's rows of scale A
  };
  const std::vector<Case> cases = {
      {{first.path(), second.path()}, {"40", "30"}},
      // The same item file in two folders is one item file.
      {{first.path(), same.path()}, {"60"}},
      {{first.path(), second.path(), same.path()}, {"60", "30"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(output.pathOf("items"));
    const ItemsExport result = exportItems(output, c.folders);
    std::multiset<std::string> runs;
    std::set<std::string> digests;
    for (const Row& row : rowsWhere(result.scales, "scale", "1")) {
      if (!row.at("gender").empty()) continue;
      runs.insert(row.at("runs"));
      digests.insert(row.at("item_file_digest"));
    }
    EXPECT_EQ(runs, c.runs) << testing::PrintToString(c.folders);
    EXPECT_EQ(digests.size(), c.runs.size());
    for (const Row& row : rowsWhere(result.items, "item", "1")) {
      EXPECT_TRUE(c.runs.count(row.at("runs")) > 0) << row.at("runs");
    }
  }
}

TEST(KvzExportItems, RunsWithoutJournalsGiveTheSameFiguresFromTheirMarks) {
  Workspace folder, output;
  writeItemsStudy(folder, 60, 1);
  const ItemsExport journalled = exportItems(output, {folder.path()});
  int removed = 0;
  for (const std::string& file : folder.files()) {
    if (file.find(".j%") != std::string::npos && ++removed % 2 == 0) folder.remove(file);
  }
  std::filesystem::remove_all(output.pathOf("items"));
  const ItemsExport marked = exportItems(output, {folder.path()});
  ASSERT_EQ(journalled.items.rows.size(), marked.items.rows.size());
  for (std::size_t i = 0; i < marked.items.rows.size(); ++i) {
    Row a = journalled.items.rows[i];
    Row b = marked.items.rows[i];
    // Only the journals tell the times.
    EXPECT_EQ(b.at("timed_runs"), "30");
    for (Row* row : {&a, &b}) {
      row->erase("timed_runs");
      row->erase("median_seconds");
    }
    EXPECT_EQ(a, b);
  }
  EXPECT_EQ(journalled.scales.rows, marked.scales.rows);
  EXPECT_NE(marked.standardError.find("items: 60 runs analysed, 0 left out"), std::string::npos)
      << marked.standardError;
  // Without the item file a run without a journal has items of no known scale: it is left
  // out, and said so.
  folder.remove("items.dat");
  std::filesystem::remove_all(output.pathOf("items"));
  const ItemsExport unscored = exportItems(output, {folder.path()});
  EXPECT_NE(unscored.standardError.find(": 30 runs analysed, 30 left out"), std::string::npos)
      << unscored.standardError;
  EXPECT_EQ(rowsWhere(unscored.scales, "scale", "1").at(0).at("runs"), "30");
}

TEST(KvzExportItems, TheCodebookDescribesEveryColumn) {
  Workspace folder, output;
  writeItemsStudy(folder, 10, 1);
  const ItemsExport result = exportItems(output, {folder.path()});
  for (const auto& [table, columns] : {std::pair{"item_stats.csv", result.items.columns},
                                       std::pair{"scale_stats.csv", result.scales.columns}}) {
    std::vector<std::string> described;
    for (const Row& row : rowsWhere(result.codebook, "table", table)) {
      described.push_back(row.at("column"));
      EXPECT_FALSE(row.at("label").empty()) << row.at("column");
    }
    EXPECT_EQ(described, columns) << table;
  }
  const std::string markdown = output.read("items/item_codebook.md");
  EXPECT_NE(markdown.find("## scale_stats.csv"), std::string::npos);
  EXPECT_NE(markdown.find("psych::alpha"), std::string::npos);
}

// With the CSV tables in the same folder: one reading, and each output's own files. An odd
// count of times has a middle one, an even count the mean of two.
TEST(KvzExportItems, MedianTimesComeFromTheJournalsHistogram) {
  for (const int runs : {25, 24}) {
    Workspace folder, output;
    writeItemsStudy(folder, runs, 1);
    const std::vector<std::string> arguments = {"--items", output.pathOf("out"), "--csv",
                                                output.pathOf("out"), folder.path()};
    ASSERT_EQ(runTool(output.path(), KVZ_EXPORT_BINARY, arguments).status, exitedWith(0));
    for (const std::string file : {"codebook.csv", "item_codebook.csv", "runs.csv"}) {
      EXPECT_TRUE(output.exists("out/" + file)) << file;
    }
    const CsvTable answers = readCsv(output.read("out/answers.csv"));
    const CsvTable items = readCsv(output.read("out/item_stats.csv"));
    for (const std::string item : {"1", "9", "22"}) {
      std::vector<double> seconds;
      for (const Row& row : rowsWhere(answers, "item", item))
        seconds.push_back(std::stod(row.at("seconds")));
      std::sort(seconds.begin(), seconds.end());
      ASSERT_EQ(seconds.size(), static_cast<std::size_t>(runs));
      const std::size_t middle = seconds.size() / 2;
      const double median =
          runs % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
      EXPECT_EQ(number(rowsWhere(items, "item", item).at(0), "median_seconds"), median)
          << runs << " runs, item " << item;
    }
  }
}

}  // namespace
}  // namespace kvztest
