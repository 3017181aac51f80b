// The tables of an export as one Excel workbook (.xlsx), its parts' XML written here and zipped
// by workbook_zip: a sheet per table with a frozen header row of the column names and a filter
// on it, whole numbers of integer and flag columns stored as numbers, texts as texts, and no
// cell where the CSV field is empty.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "export_tables.h"
#include "spooled_table.h"

// The most data rows a sheet holds (Excel's 1,048,576 rows less the header).
inline constexpr std::size_t sheetRowLimit = 1048575;

// Writes a sheet for each table, named as the table, in the order given (a table of more than
// `rowsPerSheet` rows goes on over sheets NAME_2, NAME_3 ..., each with the header), as `file`
// (under a temporary name first, then renamed); "" on success, else why not, naming the file.
std::string writeWorkbook(const std::vector<const Table*>& tables,
                          const std::filesystem::path& file,
                          std::size_t rowsPerSheet = sheetRowLimit);
// The same from rows spooled as a study was read, a sheet for each part of the table's rows
// (SpooledTable's rowsPerPart, at most sheetRowLimit); the workbook's own temporary files go
// beside `file`.
std::string writeWorkbook(const std::vector<SpooledTable*>& tables,
                          const std::filesystem::path& file);
