// The codebook of an export: every column of its tables with its label, type, unit, allowed
// values and their labels, and where each value comes from; as CSV and as Markdown.
#pragma once

#include <string>
#include <vector>

#include "export_tables.h"

// "1 = muž; 2 = žena", or the allowed values in words.
std::string allowedValues(const Column& column);

// The codebook as a table of its own (table, column, label, type, unit, values, source), the
// tables named by their names and `suffix` (".csv" for the CSV files).
Table codebookTable(const std::vector<Table>& tables, const std::string& suffix);

std::string codebookCsv(const std::vector<Table>& tables);
std::string codebookMarkdown(const std::vector<Table>& tables);
// The Markdown sections of the tables alone, one a table, without the export's introduction.
std::string codebookSections(const std::vector<Table>& tables);
