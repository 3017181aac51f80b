// The values of integer and flag columns as numbers, for the files that store numbers as such
// (SPSS, Stata, Excel).
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

// Whole numbers of this size or less are exact in a double (as SPSS and Excel store them).
inline constexpr long long largestExactWholeNumber = 9007199254740992LL;  // 2^53

// The text as a whole number ("-12", "0"); nothing when it is empty, holds anything else, or is
// too large to be stored exactly.
inline std::optional<long long> wholeNumber(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  if (value > largestExactWholeNumber || value < -largestExactWholeNumber) return std::nullopt;
  return value;
}
