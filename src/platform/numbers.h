// Turning text into numbers and back: the one rule for every number typed or read from a file.
//
//   const ParsedInteger parsed = parseInteger(" 12");  // {12, 0}; "12 " gives {0, 3}
//   const Text15 shown = formatInteger(-5, 4);          // "  -5"
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

struct ParsedInteger {
  std::int16_t value;  // the number, cut to 16 bits; 0 on failure
  int errorPosition;   // 0 on success, else the 1-based position of the fault
};

// Leading blanks, an optional sign, decimal digits or "$" and hexadecimal digits, nothing after.
ParsedInteger parseInteger(std::string_view text);

// The decimal form of `value`, with blanks in front up to `width`; never cut.
Text15 formatInteger(std::int32_t value, int width);
