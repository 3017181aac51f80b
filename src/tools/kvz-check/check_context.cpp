/*
 * Turns faults found by the checks into report entries and builds the wording they share. A fault
 * given by line and column becomes a byte offset, and the offset becomes an editor position, so
 * those entries pass through addDiagnostic; faults of a whole file skip that path. The text
 * helpers work on the file's raw bytes and treat only the space character as a blank. parseFault
 * explains a refusal that parseInteger has already given, so it must not be asked about a number
 * that parsed.
 */
#include "check_context.h"

#include <array>

#include "platform/codepage.h"
#include "platform/messages.h"

void addDiagnostic(CheckContext& context, const CheckedFile& file, std::size_t offset,
                   Severity severity, std::string_view kind, std::string message) {
  const EditorPosition position = file.raw.positionOf(offset);
  context.report.diagnostics.push_back({file.displayName, position.line, position.column, severity,
                                        std::string(kind), std::move(message)});
}

void addLineDiagnostic(CheckContext& context, const CheckedFile& file, std::size_t line,
                       std::size_t column, Severity severity, std::string_view kind,
                       std::string message) {
  // Both numbers count from 1 and the column counts bytes: a line starting at offset 200 with
  // column 9 gives offset 208. positionOf then finds the place an editor shows, which need not be
  // the test's line.
  addDiagnostic(context, file, file.raw.lineStart(line) + column - 1, severity, kind,
                std::move(message));
}

void addFileDiagnostic(CheckContext& context, std::string_view displayName, Severity severity,
                       std::string_view kind, std::string message) {
  context.report.diagnostics.push_back(
      {std::string(displayName), 0, 0, severity, std::string(kind), std::move(message)});
}

void addReaderDisagreement(CheckContext& context, const CheckedFile& file, std::size_t line,
                           std::string_view what) {
  addLineDiagnostic(
      context, file, line, 1, Severity::error, "internal",
      filled(
          translated("kvz-check reads {1} differently from the test; this is a fault of kvz-check"),
          {translated(what)}));
}

std::string quotedText(std::string_view text) {
  std::string result = "\"";
  for (const char c : text) {
    // Without the unsigned cast, bytes from 0x80 up could be negative, pass the test for control
    // characters and index the digits wrongly.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      result += '\\';
      result += c;
    } else if (c == '\t') {
      result += "\\t";
    } else if (c == lineFeed) {
      result += "\\n";
    } else if (c == carriageReturn) {
      result += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      // High half first: byte 0x1B becomes \x1B.
      constexpr std::string_view digits = "0123456789ABCDEF";
      result += "\\x";
      result += digits[byte >> 4];
      result += digits[byte & 0xF];
    } else {
      char encoded[4] = {};
      const int length = encodeUtf8(kamenickyToUnicode(byte), encoded);
      result.append(encoded, static_cast<std::size_t>(length));
    }
  }
  result += '"';
  return result;
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view trimBlanks(std::string_view text) {
  // For " 12 " first is 1 and the last non-blank is 2, so two characters are kept; the result is a
  // view into the caller's text.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::size_t parseFaultColumn(std::string_view text, const ParsedInteger& parsed) {
  const auto position = static_cast<std::size_t>(parsed.errorPosition);
  return position > text.size() + 1 ? text.size() + 1 : position;
}

std::string shellWord(std::string_view name) {
  constexpr std::string_view plain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/+%:,@";
  // An empty name must be quoted too, or the word would vanish from the command.
  if (!name.empty() && name.find_first_not_of(plain) == std::string_view::npos) {
    return std::string(name);
  }
  std::string word = "'";
  for (const char c : name) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string numberRange(std::string_view one, std::string_view range, std::size_t first,
                        std::size_t last) {
  if (first == last) return filled(translated(one), {std::to_string(first)});
  return filled(translated(range), {std::to_string(first), std::to_string(last)});
}

std::string parseFault(std::string_view text, const ParsedInteger& parsed,
                       std::size_t firstColumn) {
  const std::size_t column = parseFaultColumn(text, parsed);
  // The cases where no character was refused come first, because the code below indexes
  // text[column - 1].
  if (text.empty()) return translated("the line is empty");
  if (column > text.size()) {
    if (isBlank(text)) return translated("there is nothing but blanks");
    return filled(translated("no digit follows {1}"), {quotedText(trimBlanks(text))});
  }
  const char c = text[column - 1];
  const std::string at = std::to_string(firstColumn + column - 1);
  if (c == ' ') {
    if (isBlank(text.substr(column - 1))) {
      return filled(translated("a blank after the number at column {1}"), {at});
    }
    return filled(translated("a blank inside the number at column {1}"), {at});
  }
  if (c == '\t') {
    return filled(translated("a tab at column {1}; only blanks may stand before the number"), {at});
  }
  // Without a '$' find gives npos, which is never below column - 1, so letters count as digits
  // only after a '$'. A refused character that is a valid digit can then only mean overflow.
  const bool hexadecimal = text.find('$') < column - 1;
  const bool digit =
      (c >= '0' && c <= '9') || (hexadecimal && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
  if (digit) return filled(translated("the number is too large at column {1}"), {at});
  return filled(translated("{1} at column {2} is not a digit"),
                {quotedText(std::string_view(&text[column - 1], 1)), at});
}
