#include "platform/numbers.h"

#include <cstddef>

namespace {

constexpr std::int64_t largestDecimal = 2147483647;
constexpr std::int64_t hexadecimalLimit = std::int64_t{1} << 32;

ParsedInteger failedAt(std::size_t position) {
  return {0, static_cast<int>(position)};
}

// The value of `c` as a digit of `base` (10 or 16), or -1.
int digitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16) {
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  }
  return -1;
}

}  // namespace

ParsedInteger parseInteger(std::string_view text) {
  const std::size_t length = text.size();
  std::size_t i = 0;  // index of the next character; its 1-based position is i + 1
  while (i < length && text[i] == ' ') ++i;
  if (i == length) return failedAt(length + 1);

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
    if (i == length) return failedAt(length + 1);
  }

  int base = 10;
  if (text[i] == '$') {
    base = 16;
    ++i;
    if (i == length) return failedAt(length + 1);
  }

  std::int64_t value = 0;
  const std::size_t firstDigit = i;
  for (; i < length; ++i) {
    const int digit = digitValue(text[i], base);
    if (digit < 0) break;
    value = value * base + digit;
    if (base == 10 ? value > largestDecimal : value >= hexadecimalLimit) return failedAt(i + 1);
  }
  // A character after the digits, or no digit at all: the fault is at the first non-digit.
  if (i < length || i == firstDigit) return failedAt(i + 1);

  if (negative) value = -value;
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF)), 0};
}

Text15 formatInteger(std::int32_t value, int width) {
  char digits[12];  // "-2147483648" is the longest form
  int count = 0;
  // Work on the magnitude as a 64-bit number so that the smallest value negates safely.
  std::int64_t magnitude = value < 0 ? -std::int64_t{value} : std::int64_t{value};
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[count++] = '-';

  // Blanks only as far as the digits still fit: the number itself is never cut.
  const int paddedWidth = width < Text15::capacity() ? width : Text15::capacity();
  Text15 result;
  for (int pad = paddedWidth - count; pad > 0; --pad) result.append(' ');
  while (count > 0) result.append(digits[--count]);
  return result;
}
