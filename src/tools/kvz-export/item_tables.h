// The item analysis as tables: item_stats (a row per item and scale it scores on) and
// scale_stats (a row per scale with items, and one per gender and age group), each item file
// apart; every column described once for the header, the rows and the codebook.
#pragma once

#include <string>
#include <vector>

#include "study/item_analysis.h"
#include "table.h"

// item_stats and scale_stats with the rows of every item file.
std::vector<Table> itemAnalysisTables(const std::vector<ItemFileStatistics>& files);

// The codebook of the two tables in Markdown, with what the figures mean.
std::string itemCodebookMarkdown(const std::vector<Table>& tables);

// A statistic as the tables write it: the shortest decimal that reads back as the same double.
std::string decimalOf(double value);
