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

namespace {

void addProblem(RecodeStream& stream, std::string message) {
  if (stream.problems.size() < stream.keptProblems) {
    stream.problems.push_back({stream.line, stream.column, std::move(message)});
  }
  ++stream.problemCount;
}

// How many bytes at the end of `text` must wait for the next piece: a CR, whose meaning the
// next byte decides, or the first bytes of a UTF-8 sequence cut short.
std::size_t bytesToHold(std::string_view text) {
  if (text.empty()) return 0;
  if (text.back() == '\r') return 1;
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t length = (byte & 0xE0) == 0xC0   ? 2
                               : (byte & 0xF0) == 0xE0 ? 3
                               : (byte & 0xF8) == 0xF0 ? 4
                                                       : 1;
    return length > back ? back : 0;
  }
  return 0;
}

void toKamenicky(RecodeStream& stream, std::string_view text, std::string& output) {
  for (std::string_view rest = text; !rest.empty();) {
    const Utf8Character step = decodeUtf8(rest);
    const auto firstByte = static_cast<unsigned char>(rest[0]);
    rest.remove_prefix(static_cast<std::size_t>(step.length));
    if (!step.valid) ++stream.badBytes;
    if (step.valid && step.length > 1) ++stream.goodSequences;
    if (!step.valid) {
      addProblem(stream, malformed(firstByte));
    } else if (step.character == lineFeed) {
      output += "\r\n";
      ++stream.line;
      stream.column = 1;
      continue;
    } else if (step.character == carriageReturn && stream.acceptCrLf && rest.starts_with('\n')) {
      continue;  // the LF that follows makes the line end
    } else if (step.character == carriageReturn) {
      addProblem(
          stream,
          stream.acceptCrLf
              ? translated("carriage return (0x0D) without line feed; the lines end in LF or CR LF")
              : translated("carriage return (0x0D); the lines of a UTF-8 text end in LF alone"));
    } else if (step.character == endOfText) {
      addProblem(stream, std::string(translated(ctrlZ)));
    } else if (const int byte = unicodeToKamenicky(step.character); byte < 0) {
      addProblem(stream, notInCodePage(step.character));
    } else {
      output += static_cast<char>(byte);
    }
    ++stream.column;
  }
}

// Follows whether the text reads as UTF-8 and where its first character of the code page's
// upper half is (kvz-check calls such a file saved in UTF-8 by the same rule).
void followUtf8(RecodeStream& stream, std::string_view text) {
  for (std::string_view rest = text; stream.readsAsUtf8 && !rest.empty();) {
    const Utf8Character step = decodeUtf8(rest);
    if (!step.valid) {
      stream.readsAsUtf8 = false;
      return;
    }
    if (step.length > 1 && stream.firstUtf8Letter.line == 0 &&
        unicodeToKamenicky(step.character) >= 0x80) {
      stream.firstUtf8Letter = {stream.utf8Line, stream.utf8Column, utf8Of(step.character)};
    }
    rest.remove_prefix(static_cast<std::size_t>(step.length));
    if (step.character == lineFeed) {
      ++stream.utf8Line;
      stream.utf8Column = 1;
    } else {
      ++stream.utf8Column;
    }
  }
}

void toUtf8(RecodeStream& stream, std::string_view text, std::string& output) {
  followUtf8(stream, text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == carriageReturn && i + 1 < text.size() && text[i + 1] == '\n') {
      output += '\n';
      ++i;
      ++stream.line;
      stream.column = 1;
      continue;
    }
    if (byte == carriageReturn) {
      addProblem(stream, translated("carriage return without line feed; the lines of a "
                                    "Kamenický text end in CR LF"));
    } else if (byte == lineFeed) {
      addProblem(stream, translated("line feed without carriage return; the lines of a "
                                    "Kamenický text end in CR LF"));
    } else if (byte == endOfText) {
      addProblem(stream, std::string(translated(ctrlZ)));
    } else {
      output += utf8Of(kamenickyToUnicode(byte));
    }
    ++stream.column;
  }
}

// Converts what is held and `piece`, but for what must wait for more (unless `last`).
void convert(RecodeStream& stream, std::string_view piece, bool last, std::string& output) {
  std::string joined;
  std::string_view text = piece;
  if (!stream.held.empty()) {
    joined.reserve(stream.held.size() + piece.size());
    joined.append(stream.held).append(piece);
    text = joined;
  }
  if (!stream.started) {
    // A byte-order mark at the start says only that the text is UTF-8: kvz would read its
    // bytes as three characters of the first line.
    if (!last && text.size() < byteOrderMark.size() && byteOrderMark.starts_with(text)) {
      stream.held = std::string(text);
      return;
    }
    stream.started = true;
    if (stream.toKamenicky && text.starts_with(byteOrderMark)) {
      text.remove_prefix(byteOrderMark.size());
      ++stream.goodSequences;
    }
  }
  const std::size_t held = last ? 0 : bytesToHold(text);
  const std::string_view now = text.substr(0, text.size() - held);
  if (stream.toKamenicky) {
    toKamenicky(stream, now, output);
  } else {
    toUtf8(stream, now, output);
  }
  stream.held = std::string(text.substr(text.size() - held));
}

}  // namespace

RecodeStream recodeStream(bool toKamenicky, bool acceptCrLf, std::size_t keptProblems) {
  RecodeStream stream;
  stream.toKamenicky = toKamenicky;
  stream.acceptCrLf = acceptCrLf;
  stream.keptProblems = keptProblems;
  return stream;
}

void recodePiece(RecodeStream& stream, std::string_view piece, std::string& output) {
  convert(stream, piece, false, output);
}

void recodeEnd(RecodeStream& stream, std::string& output) {
  convert(stream, {}, true, output);
  if (!stream.toKamenicky && stream.readsAsUtf8 && stream.firstUtf8Letter.line > 0) {
    const RecodeProblem& letter = stream.firstUtf8Letter;
    stream.problems = {{letter.line, letter.column,
                        filled(translated("'{1}': the text is UTF-8 already"), {letter.message})}};
    stream.problemCount = 1;
  }
}

HintedRecode hintedRecode(bool toKamenicky, bool acceptCrLf, std::size_t keptProblems) {
  HintedRecode recode;
  recode.conversion = recodeStream(toKamenicky, acceptCrLf, keptProblems);
  recode.asUtf8WithCrLf = recodeStream(true, true, 0);
  recode.asKamenicky = recodeStream(false, false, 0);
  return recode;
}

void hintedPiece(HintedRecode& recode, std::string_view piece, std::string& output) {
  recodePiece(recode.conversion, piece, output);
  recodePiece(recode.asUtf8WithCrLf, piece, recode.unused);
  recode.unused.clear();
  if (recode.conversion.toKamenicky) {
    recodePiece(recode.asKamenicky, piece, recode.unused);
    recode.unused.clear();
  }
}

void hintedEnd(HintedRecode& recode, std::string& output) {
  recodeEnd(recode.conversion, output);
  recodeEnd(recode.asUtf8WithCrLf, recode.unused);
  if (recode.conversion.toKamenicky) recodeEnd(recode.asKamenicky, recode.unused);
  recode.unused.clear();
}

InputLooks lookOfRefusedInput(const HintedRecode& recode) {
  const bool cleanAsUtf8 = recode.asUtf8WithCrLf.problemCount == 0;
  if (!recode.conversion.toKamenicky) return cleanAsUtf8 ? InputLooks::utf8 : InputLooks::unclear;
  if (cleanAsUtf8) return InputLooks::utf8WithCrLf;
  // A UTF-8 text with a stray byte holds more good sequences than bad bytes; Czech Kamenický
  // text is nearly all bad bytes, as its letters stand alone between ASCII characters.
  const RecodeStream& kamenicky = recode.asKamenicky;
  const bool readsAsKamenicky = kamenicky.problemCount == 0;
  return readsAsKamenicky && recode.conversion.badBytes > recode.conversion.goodSequences
             ? InputLooks::kamenicky
             : InputLooks::unclear;
}

namespace {

RecodeResult recodeWhole(std::string_view text, bool toKamenicky, bool acceptCrLf) {
  RecodeStream stream = recodeStream(toKamenicky, acceptCrLf, static_cast<std::size_t>(-1));
  RecodeResult result;
  recodePiece(stream, text, result.output);
  recodeEnd(stream, result.output);
  result.problems = std::move(stream.problems);
  return result;
}

}  // namespace

RecodeResult recodeToKamenicky(std::string_view utf8Text, bool acceptCrLf) {
  return recodeWhole(utf8Text, true, acceptCrLf);
}

RecodeResult recodeToUtf8(std::string_view kamenickyText) {
  return recodeWhole(kamenickyText, false, false);
}

InputLooks lookOfRefusedInput(std::string_view input, bool toKamenicky) {
  HintedRecode recode = hintedRecode(toKamenicky, false, 0);
  std::string unused;
  hintedPiece(recode, input, unused);
  hintedEnd(recode, unused);
  return lookOfRefusedInput(recode);
}
