// The study page's reliability section: each scale's Cronbach's alpha with Feldt's 95 %
// interval, and the items whose corrected item-scale correlation is below 0.2, each with its
// scale; an item file's runs apart from another's.
#pragma once

#include <string>

#include "run_page.h"
#include "study/item_analysis.h"

// Items whose corrected correlation lies below this are listed.
inline constexpr double weakItemCorrelation = 0.2;

// The section's HTML: a heading, and per item file its tables.
std::string reliabilitySection(const ItemAnalysis& analysis, const PageOptions& options);
