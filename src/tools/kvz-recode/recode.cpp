#include "recode.h"

#include <cstdio>

#include "platform/codepage.h"
#include "platform/messages.h"

namespace {

constexpr char32_t lineFeed = 0x0A;
constexpr char32_t carriageReturn = 0x0D;
constexpr char32_t endOfText = 0x1A;  // Ctrl-Z: kvz reads nothing at or after it

std::string utf8Of(char32_t character) {
  char encoded[4] = {};
  return std::string(encoded, static_cast<std::size_t>(encodeUtf8(character, encoded)));
}

// The byte-order mark that some editors put at the start of a UTF-8 file.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Characters that show as nothing, or as a mere space, in a terminal or an editor: controls,
// spaces of other widths, zero-width and direction marks, joiners, variation selectors, the
// byte-order mark and the tags.
bool invisible(char32_t character) {
  struct Range {
    char32_t first, last;
  };
  constexpr Range ranges[] = {
      {0x0000, 0x001F}, {0x007F, 0x00A0}, {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},
      {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
      {0x205F, 0x206F}, {0x3000, 0x3000}, {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
  };
  for (const Range& range : ranges) {
    if (character >= range.first && character <= range.last) return true;
  }
  return false;
}

std::string notInCodePage(char32_t character) {
  char codePoint[16] = {};
  std::snprintf(codePoint, sizeof codePoint, "(U+%04X)", static_cast<unsigned>(character));
  // Invisible characters are named by their code point alone.
  if (invisible(character)) {
    return filled(translated("{1} is not in the Kamenický code page"), {codePoint});
  }
  return filled(translated("'{1}' {2} is not in the Kamenický code page"),
                {utf8Of(character), codePoint});
}

std::string malformed(unsigned char byte) {
  char text[8] = {};
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return filled(translated("malformed UTF-8 (byte {1})"), {text});
}

constexpr std::string_view ctrlZ = translatable("Ctrl-Z (0x1A) would end the file's text here");

}  // namespace

RecodeResult recodeToKamenicky(std::string_view utf8Text, bool acceptCrLf) {
  RecodeResult result;
  int line = 1;
  int column = 1;
  const auto problem = [&](std::string message) {
    result.problems.push_back({line, column, std::move(message)});
  };
  // A byte-order mark at the start says only that the text is UTF-8: kvz would read its bytes
  // as three characters of the first line.
  if (utf8Text.starts_with(byteOrderMark)) utf8Text.remove_prefix(byteOrderMark.size());
  for (std::string_view rest = utf8Text; !rest.empty();) {
    const Utf8Character step = decodeUtf8(rest);
    const auto firstByte = static_cast<unsigned char>(rest[0]);
    rest.remove_prefix(static_cast<std::size_t>(step.length));
    if (!step.valid) {
      problem(malformed(firstByte));
    } else if (step.character == lineFeed) {
      result.output += "\r\n";
      ++line;
      column = 1;
      continue;
    } else if (step.character == carriageReturn && acceptCrLf && rest.starts_with('\n')) {
      continue;  // the LF that follows makes the line end
    } else if (step.character == carriageReturn) {
      problem(
          acceptCrLf
              ? translated("carriage return (0x0D) without line feed; the lines end in LF or CR LF")
              : translated("carriage return (0x0D); the lines of a UTF-8 text end in LF alone"));
    } else if (step.character == endOfText) {
      problem(std::string(translated(ctrlZ)));
    } else if (const int byte = unicodeToKamenicky(step.character); byte < 0) {
      problem(notInCodePage(step.character));
    } else {
      result.output += static_cast<char>(byte);
    }
    ++column;
  }
  return result;
}

namespace {

// The line and column (in UTF-8 characters) of the first character of the code page's upper
// half in a text that is wholly valid UTF-8; line 0 when the text is not UTF-8 or holds no such
// character. kvz-check calls such a file saved in UTF-8 by the same rule.
RecodeProblem firstUtf8Character(std::string_view text) {
  RecodeProblem found{0, 0, {}};
  int line = 1;
  int column = 1;
  for (std::string_view rest = text; !rest.empty();) {
    const Utf8Character step = decodeUtf8(rest);
    if (!step.valid) return {0, 0, {}};
    if (step.length > 1 && found.line == 0 && unicodeToKamenicky(step.character) >= 0x80) {
      found = {line, column, utf8Of(step.character)};
    }
    rest.remove_prefix(static_cast<std::size_t>(step.length));
    if (step.character == lineFeed) {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return found;
}

}  // namespace

RecodeResult recodeToUtf8(std::string_view kamenickyText) {
  RecodeResult result;
  if (const RecodeProblem utf8 = firstUtf8Character(kamenickyText); utf8.line > 0) {
    result.problems.push_back(
        {utf8.line, utf8.column,
         filled(translated("'{1}': the text is UTF-8 already"), {utf8.message})});
    return result;
  }
  int line = 1;
  int column = 1;
  const auto problem = [&](std::string message) {
    result.problems.push_back({line, column, std::move(message)});
  };
  for (std::size_t i = 0; i < kamenickyText.size(); ++i) {
    const auto byte = static_cast<unsigned char>(kamenickyText[i]);
    if (byte == carriageReturn && i + 1 < kamenickyText.size() && kamenickyText[i + 1] == '\n') {
      result.output += '\n';
      ++i;
      ++line;
      column = 1;
      continue;
    }
    if (byte == carriageReturn) {
      problem(translated(
          "carriage return without line feed; the lines of a Kamenický text end in CR LF"));
    } else if (byte == lineFeed) {
      problem(translated(
          "line feed without carriage return; the lines of a Kamenický text end in CR LF"));
    } else if (byte == endOfText) {
      problem(std::string(translated(ctrlZ)));
    } else {
      result.output += utf8Of(kamenickyToUnicode(byte));
    }
    ++column;
  }
  return result;
}

InputLooks lookOfRefusedInput(std::string_view input, bool toKamenicky) {
  if (!toKamenicky) {
    return recodeToKamenicky(input, true).problems.empty() ? InputLooks::utf8 : InputLooks::unclear;
  }
  if (recodeToKamenicky(input, true).problems.empty()) return InputLooks::utf8WithCrLf;
  // A UTF-8 text with a stray byte holds more good sequences than bad bytes; Czech Kamenický
  // text is nearly all bad bytes, as its letters stand alone between ASCII characters.
  int good = 0;
  int bad = 0;
  for (std::string_view rest = input; !rest.empty();) {
    const Utf8Character step = decodeUtf8(rest);
    if (!step.valid) ++bad;
    if (step.valid && step.length > 1) ++good;
    rest.remove_prefix(static_cast<std::size_t>(step.length));
  }
  const bool readsAsKamenicky = recodeToUtf8(input).problems.empty();
  return readsAsKamenicky && bad > good ? InputLooks::kamenicky : InputLooks::unclear;
}
