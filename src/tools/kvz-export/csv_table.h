// Tables as CSV text: UTF-8, comma-separated, quoted as RFC 4180 says, CR LF line ends, one
// header line with the column names.
#pragma once

#include <string>
#include <string_view>

#include "export_tables.h"

// Appends the value as one CSV field: in double quotes (doubled inside) when it holds a comma,
// a quote, a line end, or a blank at either end.
void appendCsvField(std::string& text, std::string_view value);

// Whether a cell of a text column is written with a leading apostrophe: it begins with =, +,
// -, @, ', TAB or CR, which would make a spreadsheet importing the file take it for a formula
// (or lose its apostrophe). read_kvz.R and kvz.sps take the apostrophe off again, so that every
// text comes back exact; a spreadsheet shows the text.
bool takesApostrophe(std::string_view value);
// Whether a column's cells may take the apostrophe: its values are texts.
bool mayTakeApostrophe(const Column& column);

// The header line: the names of the table's columns.
std::string csvHeader(const Table& table);
// Appends a line for every row of a table of these columns.
void appendCsvRows(std::string& text, const TableRows& rows, const std::vector<Column>& columns);

// The header line and every row.
std::string csvText(const Table& table);
