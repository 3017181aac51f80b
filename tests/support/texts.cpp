/*
 * Turns readable test texts into the bytes the program works with and back, and escapes bytes for
 * failure messages. Both conversions go character by character through Unicode, using the
 * platform's code page functions. toKamenicky reports a character it cannot convert through
 * printable, puts '?' in its place and goes on, so the test fails but the caller still gets a
 * whole text.
 */
#include "support/texts.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/codepage.h"

namespace kvztest {

std::string toKamenicky(std::string_view utf8) {
  std::string bytes;
  while (!utf8.empty()) {
    const Utf8Character step = decodeUtf8(utf8);
    const int byte = step.valid ? unicodeToKamenicky(step.character) : -1;
    if (byte < 0) {
      ADD_FAILURE() << "no Kamenický byte for the text at \"" << printable(utf8) << "\"";
      bytes += '?';
    } else {
      bytes += static_cast<char>(byte);
    }
    // The loop ends only if this drops at least one byte, so the decoder must give a positive
    // length for an invalid sequence too.
    utf8.remove_prefix(static_cast<std::size_t>(step.length));
  }
  return bytes;
}

std::string toKamenicky(std::u8string_view utf8) {
  return toKamenicky(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

std::string toUtf8(std::string_view kamenickyBytes) {
  std::string utf8;
  for (char c : kamenickyBytes) {
    char encoded[4];
    const int length = encodeUtf8(kamenickyToUnicode(static_cast<unsigned char>(c)), encoded);
    utf8.append(encoded, static_cast<std::size_t>(length));
  }
  return utf8;
}

std::string crlfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += crlf;
  }
  return text;
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(crlf);
  return text;
}

std::string printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else if (byte == '\\') {
      // Doubled, so that a backslash in the text cannot be taken for the start of an escape.
      text += "\\\\";
    } else {
      // Room for \xNN and the closing zero: byte 0x0D gives the four characters \x0D.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text;
}

}  // namespace kvztest
