// The Kamenický (KEYBCS2) code page: bytes 0x00-0x7F are ASCII, the upper half holds the
// Czech letters and the box-drawing and block characters of code page 437.
//
// Inside the program every text is Kamenický bytes. UTF-8 appears only at the edges: typed
// input and output at a terminal, result-file names on disk, and the UTF-8 literals in the
// source that `kamenicky()` turns into bytes at compile time.
//
//   constexpr auto question = kamenicky(u8"věk");             // Kamenický bytes
//   const int byte = unicodeToKamenicky(U'ř');                // -1 when the page lacks it
//   char utf8[4];
//   const int length = encodeUtf8(kamenickyToUnicode(0x87), utf8);  // "č"
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/text.h"

inline constexpr std::array<char32_t, 128> kamenickyUpperHalf = {
#include "keybcs2_table.inc"
};

// The Unicode character of a Kamenický byte.
constexpr char32_t kamenickyToUnicode(unsigned char byte) {
  return byte < 0x80 ? char32_t{byte} : kamenickyUpperHalf[byte - 0x80];
}

// The glyphs of the control bytes 0x00-0x1F in code page 437, as the PC console showed them;
// BEL, BS, TAB, LF and CR stand for themselves (shownCharacter keeps them).
inline constexpr std::array<char32_t, 32> controlGlyphs = {
    U' ', U'☺', U'☻',  U'♥', U'♦', U'♣', U'♠', U'\a', U'\b', U'\t', U'\n',
    U'♂', U'♀', U'\r', U'♫', U'☼', U'►', U'◄', U'↕',  U'‼',  U'¶',  U'§',
    U'▬', U'↨', U'↑',  U'↓', U'→', U'←', U'∟', U'↔',  U'▲',  U'▼'};

// What a terminal shows for a byte of shown text: control bytes other than BEL, BS, TAB, LF
// and CR as their glyphs (0x01 ☺ ... 0x1B ← ... 0x7F ⌂; 0x00 blank), so that no escape sequence
// from a data file reaches the terminal; every other byte as its Kamenický character.
constexpr char32_t shownCharacter(unsigned char byte) {
  if (byte < 0x20) return controlGlyphs[byte];
  if (byte == 0x7F) return U'⌂';
  return kamenickyToUnicode(byte);
}

// The Kamenický byte of a Unicode character, or -1 when the code page lacks it.
constexpr int unicodeToKamenicky(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  for (int i = 0; i < 128; ++i) {
    if (kamenickyUpperHalf[i] == character) return 0x80 + i;
  }
  return -1;
}

// One step of UTF-8 decoding: the character at the start of `bytes` and how many bytes it
// takes. A malformed or cut sequence is reported as invalid and takes one byte.
struct Utf8Character {
  char32_t character;  // the decoded character (meaningless when !valid)
  int length;          // bytes consumed, 1 to 4
  bool valid;          // false for a malformed, overlong or cut sequence
};

constexpr Utf8Character decodeUtf8(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  int length = 0;
  char32_t character = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    character = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    character = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    character = lead & 0x07;
  } else {
    return {0, 1, false};
  }
  if (bytes.size() < static_cast<std::size_t>(length)) return {0, 1, false};
  for (int i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 1, false};
    character = (character << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (character < smallest[length] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF)) {
    return {0, 1, false};
  }
  return {character, length, true};
}

// How many bytes a UTF-8 sequence has, judged by its first byte (0 for a byte that cannot
// start one).
constexpr int utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The characters of a UTF-8 text, as a terminal gives them columns: every byte but the
// continuation bytes counts.
constexpr std::size_t utf8CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Writes the UTF-8 form of `character` into `out` and returns its length (1 to 4).
constexpr int encodeUtf8(char32_t character, char* out) {
  if (character < 0x80) {
    out[0] = static_cast<char>(character);
    return 1;
  }
  if (character < 0x800) {
    out[0] = static_cast<char>(0xC0 | (character >> 6));
    out[1] = static_cast<char>(0x80 | (character & 0x3F));
    return 2;
  }
  if (character < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (character >> 12));
    out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (character & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (character >> 18));
  out[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (character & 0x3F));
  return 4;
}

// The longest UTF-8 form of a shown byte: every character of the code page and every glyph
// lies below U+10000.
inline constexpr int longestShownUtf8 = [] {
  int longest = 0;
  for (int byte = 0; byte < 256; ++byte) {
    char encoded[4] = {};
    const int length = encodeUtf8(shownCharacter(static_cast<unsigned char>(byte)), encoded);
    if (length > longest) longest = length;
  }
  return longest;
}();

// The UTF-8 form of a Kamenický text, as much of it as fits in 255 bytes.
constexpr Text255 kamenickyToUtf8(std::string_view kamenickyText) {
  Text255 result;
  for (char c : kamenickyText) {
    char encoded[4] = {};
    const int length = encodeUtf8(kamenickyToUnicode(static_cast<unsigned char>(c)), encoded);
    if (result.size() + length > Text255::capacity()) break;
    result.append(std::string_view(encoded, static_cast<std::size_t>(length)));
  }
  return result;
}

// A text literal written in UTF-8 in the source and held as Kamenický bytes.
template <std::size_t N>
struct KamenickyLiteral {
  std::array<char, N> bytes{};  // the Kamenický bytes; only the first `length` count
  std::size_t length = 0;       // number of characters

  constexpr std::string_view view() const { return {bytes.data(), length}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
};

// Converts a UTF-8 literal to Kamenický at compile time; a character that the code page
// lacks stops the compilation.
template <std::size_t N>
consteval KamenickyLiteral<N> kamenicky(const char8_t (&utf8)[N]) {
  KamenickyLiteral<N> result;
  std::array<char, N> raw{};
  for (std::size_t i = 0; i < N; ++i) raw[i] = static_cast<char>(utf8[i]);
  std::string_view rest(raw.data(), N - 1);  // without the terminating NUL
  while (!rest.empty()) {
    const Utf8Character step = decodeUtf8(rest);
    if (!step.valid) throw "malformed UTF-8 in a text literal";
    const int byte = unicodeToKamenicky(step.character);
    if (byte < 0) throw "a text literal holds a character outside the Kamenický code page";
    result.bytes[result.length++] = static_cast<char>(byte);
    rest.remove_prefix(static_cast<std::size_t>(step.length));
  }
  return result;
}
