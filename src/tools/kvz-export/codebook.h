// The codebook of an export: every column of its tables with its label, type, unit, allowed
// values and their labels, and where each value comes from; as CSV and as Markdown.
#pragma once

#include <string>
#include <vector>

#include "export_tables.h"

// "1 = muž; 2 = žena", or the allowed values in words.
std::string allowedValues(const Column& column);

std::string codebookCsv(const std::vector<Table>& tables);
std::string codebookMarkdown(const std::vector<Table>& tables);
