// Tables as CSV text: UTF-8, comma-separated, quoted as RFC 4180 says, CR LF line ends, one
// header line with the column names.
#pragma once

#include <string>
#include <string_view>

#include "export_tables.h"

// The value as one CSV field: in double quotes (doubled inside) when it holds a comma, a
// quote, a line end, or a blank at either end.
std::string csvField(std::string_view value);

std::string csvText(const Table& table);
