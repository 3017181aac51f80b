// kvz-export --items DIR: the item analysis of the study read, written into DIR as
// item_stats.csv, scale_stats.csv and their codebook (item_codebook.csv, item_codebook.md),
// each file put in place whole.
#pragma once

#include <filesystem>
#include <string>

#include "study/item_analysis.h"

// Writes the four files; "" on success, else why not, naming the file.
std::string writeItemAnalysis(const std::filesystem::path& folder, const ItemAnalysis& analysis);
