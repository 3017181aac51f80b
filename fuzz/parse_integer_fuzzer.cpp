// parseInteger on arbitrary texts, against a plain reading of its rule: leading blanks, an
// optional sign, decimal digits or "$" and hexadecimal digits, nothing after; the value cut
// to 16 bits, 0 and the 1-based position of the fault on failure.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/numbers.h"

namespace {

int digitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

ParsedInteger expectedParse(std::string_view text) {
  const auto fail = [](std::size_t position) {
    return ParsedInteger{0, static_cast<int>(position)};
  };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return fail(text.size() + 1);
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    if (++i == text.size()) return fail(text.size() + 1);
  }
  int base = 10;
  if (text[i] == '$') {
    base = 16;
    if (++i == text.size()) return fail(text.size() + 1);
  }
  std::uint64_t value = 0;
  for (; i < text.size() && digitValue(text[i], base) >= 0; ++i) {
    value = value * static_cast<std::uint64_t>(base) +
            static_cast<std::uint64_t>(digitValue(text[i], base));
    if ((base == 10 && value > 2147483647u) || (base == 16 && value >= (std::uint64_t{1} << 32))) {
      return fail(i + 1);
    }
  }
  if (i < text.size()) return fail(i + 1);
  const std::uint64_t signedValue = negative ? ~value + 1 : value;
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(signedValue & 0xFFFF)), 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytesOf(data, size);
  const ParsedInteger parsed = parseInteger(text);
  const ParsedInteger expected = expectedParse(text);
  fuzz::require(parsed.value == expected.value, "parseInteger value");
  fuzz::require(parsed.errorPosition == expected.errorPosition, "parseInteger error position");
  return 0;
}
