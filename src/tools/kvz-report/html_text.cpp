/*
 * Turns data into page text: escaping reads each source character once, so an ampersand it writes
 * is not escaped again, and decimals are formatted by snprintf, then edited as strings.
 */
#include "html_text.h"

#include <cmath>
#include <cstdio>

std::string escapedHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string numberText(const std::optional<int>& value) {
  return value ? std::to_string(*value) : std::string();
}

std::string decimalText(double value, bool decimalComma, int decimals) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (decimalComma) {
    for (char& c : text) {
      if (c == '.') c = ',';
    }
  }
  return text;
}

std::string svgNumber(double value) {
  const double rounded = std::round(value * 100) / 100;
  char buffer[32];
  // A value such as -0.001 rounds to negative zero, which would print as "-0.00"; it equals 0, so
  // plain 0.0 replaces it.
  std::snprintf(buffer, sizeof buffer, "%.2f", rounded == 0 ? 0.0 : rounded);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  // The point stops the zero stripping: 100 goes from "100.00" to "100." and ends as "100".
  if (text.back() == '.') text.pop_back();
  return text;
}
