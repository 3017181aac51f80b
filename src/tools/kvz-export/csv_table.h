// Tables as CSV text: UTF-8, comma-separated, quoted as RFC 4180 says, CR LF line ends, one
// header line with the column names.
#pragma once

#include <string>
#include <string_view>

#include "export_tables.h"

// Appends the value as one CSV field: in double quotes (doubled inside) when it holds a comma,
// a quote, a line end, or a blank at either end.
void appendCsvField(std::string& text, std::string_view value);

// The header line: the names of the table's columns.
std::string csvHeader(const Table& table);
// Appends a line for every row.
void appendCsvRows(std::string& text, const TableRows& rows);

// The header line and every row.
std::string csvText(const Table& table);
