// The scripts that load an export's tables with their types, variable labels and value
// labels: read_kvz.R (base R only) and kvz.sps (SPSS syntax that PSPP runs too). Both name the
// tables by the absolute path of the export folder; read_kvz.R also finds them beside itself.
#pragma once

#include <string>
#include <vector>

#include "export_tables.h"

// The widest value of each column in bytes, over every row exported.
using ColumnWidths = std::vector<std::size_t>;
void widenColumns(ColumnWidths& widths, const TableRows& rows);

std::string rLoader(const std::vector<Table>& tables, const std::string& folder);
// `widths` holds the column widths of each table, in the order of `tables`.
std::string spssSyntax(const std::vector<Table>& tables, const std::vector<ColumnWidths>& widths,
                       const std::string& folder);
