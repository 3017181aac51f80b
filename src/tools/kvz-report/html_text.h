// Text from the data put into an HTML page: escaped so that it always shows as text, never as
// markup, and numbers written as the page's language writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text with &, <, >, " and ' written as character references.
std::string escapedHtml(std::string_view text);

// A whole number, or "" for none.
std::string numberText(const std::optional<int>& value);

// A number with `decimals` decimals, with the decimal comma of Czech or the point of English.
std::string decimalText(double value, bool decimalComma, int decimals = 1);

// A number for an SVG attribute: at most two decimals, a point, no trailing zeros.
std::string svgNumber(double value);
